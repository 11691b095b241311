#pragma once
// Small helpers shared by the MSXML tests: folders under the test's KORA_ROOT,
// documents.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kora/msxml_dom.h"
#include "kora_test/test_files.h"

namespace msxml_test {

inline std::string Root() {
    return kora_test::TestRoot().string();
}

// A fresh folder below KORA_ROOT for one test.
inline std::string Folder(const std::string& name) {
    const std::string path = Root() + "/msxml-" + name;
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
}

inline MSXML2::IXMLDOMDocument2Ptr NewDocument() {
    MSXML2::IXMLDOMDocument2Ptr doc;
    EXPECT_EQ(doc.CreateInstance("Msxml2.DOMDocument.6.0"), kora::com::S_OK);
    return doc;
}

// A document that accepts a DOCTYPE and does not validate.
inline MSXML2::IXMLDOMDocument2Ptr NewLenientDocument() {
    MSXML2::IXMLDOMDocument2Ptr doc = NewDocument();
    doc->setProperty("ProhibitDTD", kora::com::_variant_t(false));
    doc->put_validateOnParse(kora::com::VARIANT_FALSE);
    return doc;
}

inline std::string Utf8(const kora::com::_bstr_t& text) {
    return text.utf8();
}

}  // namespace msxml_test
