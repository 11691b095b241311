#pragma once
// An iterative walk of a libxml2 subtree in document order (no recursion, so
// a deep tree cannot exhaust the stack).

#include <libxml/tree.h>

namespace kora::msxml::detail {

inline bool IsContainer(const xmlNode* node) {
    return node->type == XML_ELEMENT_NODE || node->type == XML_DOCUMENT_NODE;
}

// visitor.Enter(node) is called for every node; for an element or a document
// it returns whether to visit the children, and visitor.Leave(node) follows
// them. Attributes are not visited (they are not children).
template <class Visitor>
void WalkTree(const xmlNode* root, Visitor& visitor) {
    const xmlNode* node = root;
    while (true) {
        const bool descend = visitor.Enter(node) && IsContainer(node) && node->children != nullptr;
        if (descend) {
            node = node->children;
            continue;
        }
        if (IsContainer(node))
            visitor.Leave(node);
        while (node != root && node->next == nullptr) {
            node = node->parent;
            visitor.Leave(node);
        }
        if (node == root)
            break;
        node = node->next;
    }
}

}  // namespace kora::msxml::detail
