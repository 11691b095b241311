#pragma once
// Writing and reading the repeated elements of a log element.

#include <utility>
#include <vector>

#include "XMLDomHelper.h"

namespace datalog_detail {

// Each element under the parent, in order.
template <class Element>
void WriteEach(CXMLDomHelper& document, MSXML2::IXMLDOMNode* parent, std::vector<Element>& elements) {
    for (Element& element : elements)
        element.Write(document, parent);
}

// A fresh element read from each child of the element's name, appended in
// document order (what the vector held stays).
template <class Element>
void ReadEach(CXMLDomHelper& document, MSXML2::IXMLDOMNode* node, std::vector<Element>& into) {
    for (const MSXML2::IXMLDOMElementPtr& child : document.ChildrenByName(node, Element::ElementName)) {
        Element element;
        element.Read(document, child);
        into.push_back(std::move(element));
    }
}

}  // namespace datalog_detail
