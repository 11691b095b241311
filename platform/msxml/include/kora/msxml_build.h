#pragma once
// Building a DOM tree from 8-bit text in the system code page (Windows-1252),
// for writers that make large trees of many small elements (the data logs).
//
// Each call makes the same nodes, applies the same checks and raises the same
// failures as the DOM calls it stands for, made with `_bstr_t` texts built
// from the same 8-bit text; it only leaves out the UTF-16 strings between and,
// for an element that just holds a text, the COM object over the new element.
// The fast path is taken when the parent is an element of the document's
// tree; any other parent goes through the DOM calls themselves, so its rules
// and failures are theirs.

#include <string>
#include <string_view>

#include "kora/msxml_dom.h"

namespace kora::msxml {

// document->createElement(name), appended as the last child of `parent`
// (parent->appendChild). A null document or parent raises E_POINTER.
KORA_EXPORT MSXML2::IXMLDOMElementPtr AppendElement(MSXML2::IXMLDOMDocument* document,
                                                    MSXML2::IXMLDOMNode* parent, std::string_view name);

// The same element, then holding one text node with `text`: for an empty text
// an empty text node appended (createTextNode), otherwise put_text(text).
KORA_EXPORT void AppendTextElement(MSXML2::IXMLDOMDocument* document, MSXML2::IXMLDOMNode* parent,
                                   std::string_view name, std::string_view text);

// node->xml(), in UTF-8.
KORA_EXPORT std::string XmlUtf8(MSXML2::IXMLDOMNode* node);

}  // namespace kora::msxml
