// selectNodes / selectSingleNode with XPath 1.0.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kora/msxml_dom.h"
#include "msxml_test_util.h"

using namespace kora::com;
using namespace MSXML2;
using msxml_test::Utf8;

namespace {

// Has no whitespace between elements. Streams occur at several depths, and a comment stands
// between two element siblings, so a step that selects elements has to pass over it.
const char* const kDocument =
    "<Storage Name=\"root\"><Storage Name=\"00000000\"><Storage Name=\"default\">"
    "<Storage Name=\"NV_NUMBERED_ITEMS\"><Stream Length=\"0\" Name=\"NV_ITEM_ARRAY\" Value=\"\"/>"
    "<Stream Length=\"0\" Name=\"NV_ITEM_ARRAY_SIM_1\" Value=\"\"/></Storage>"
    "<Storage Name=\"EFS_Backup\"><Storage Name=\"EFS_Dir\"/><Storage Name=\"EFS_Data\"/></Storage>"
    "<!-- note --><Stream Length=\"1\" Name=\"Feature_Mask\" Value=\"01 \"/>"
    "</Storage></Storage><Stream Length=\"6\" Name=\"File_Version\" Value=\"02 00 00 00 00 00 \"/></Storage>";

// Keeps the order of the node list, so comparing the result checks the order of selection as well
// as which nodes were found. Each node must be an element.
std::vector<std::string> Attribute(IXMLDOMNodeListPtr nodes, const char* name) {
    std::vector<std::string> values;
    for (int32_t i = 0; i < nodes->length(); ++i) {
        values.push_back(Utf8(IXMLDOMElementPtr(nodes->item(i))->getAttribute(name).bstr()));
    }
    return values;
}

class MsxmlXPath : public ::testing::Test {
  protected:
    // Every test gets a document of its own, so one that loads other content or sets properties
    // does not affect the rest.
    void SetUp() override {
        doc_ = msxml_test::NewDocument();
        ASSERT_EQ(doc_->loadXML(kDocument), VARIANT_TRUE) << Utf8(doc_->parseError()->reason());
    }
    IXMLDOMDocument2Ptr doc_;
};

TEST_F(MsxmlXPath, ChildElementsAndPathsInDocumentOrder) {
    IXMLDOMElementPtr root = doc_->documentElement();
    EXPECT_EQ(Attribute(root->selectNodes("*"), "Name"),
              (std::vector<std::string>{"00000000", "File_Version"}));
    // Of all grandchildren the first in document order is returned, which is the "default"
    // storage. The comment among its children is not matched by "*".
    IXMLDOMNodePtr deflt = root->selectSingleNode("*/*");
    EXPECT_EQ(Attribute(deflt->selectNodes("*"), "Name"),
              (std::vector<std::string>{"NV_NUMBERED_ITEMS", "EFS_Backup", "Feature_Mask"}));
    EXPECT_EQ(Attribute(doc_->selectNodes("//Stream[@Length!='0']"), "Name"),
              (std::vector<std::string>{"Feature_Mask", "File_Version"}));
    EXPECT_EQ(Attribute(root->selectNodes(".//Storage[@Name='EFS_Backup']/*"), "Name"),
              (std::vector<std::string>{"EFS_Dir", "EFS_Data"}));
    // The path takes only a Stream directly under the root, so File_Version is the one match,
    // although the streams deeper down come earlier in the document.
    IXMLDOMNodePtr value = doc_->selectSingleNode("/Storage/Stream/@Value");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->nodeType(), NODE_ATTRIBUTE);
    EXPECT_EQ(Utf8(value->text()), "02 00 00 00 00 00 ");
    EXPECT_EQ(doc_->selectNodes("//comment()")->length(), 1);
    EXPECT_EQ(Utf8(doc_->selectSingleNode("//comment()")->text()), " note ");
    // Finding nothing is no error: a single selection gives a null pointer and a list selection
    // gives a list of length zero.
    EXPECT_FALSE(doc_->selectSingleNode("//Nothing"));
    EXPECT_EQ(doc_->selectNodes("//Nothing")->length(), 0);
    // The document itself.
    EXPECT_EQ(doc_->selectSingleNode("/")->nodeType(), NODE_DOCUMENT);
}

TEST_F(MsxmlXPath, ExpressionsThatDoNotSelectNodesFail) {
    // The first three are valid XPath but yield a number or a string. "///" and "Stream[" do not
    // parse, and the last one calls a function that does not exist. All of them give the same
    // error code.
    for (const char* expression :
         {"count(*)", "string(/Storage/@Name)", "1 + 1", "///", "Stream[", "foo(bar)"}) {
        try {
            doc_->selectNodes(expression);
            ADD_FAILURE() << expression;
        } catch (const _com_error& e) {
            EXPECT_EQ(e.Error(), E_FAIL) << expression;
            EXPECT_NE(Utf8(e.Description()), "") << expression;
        }
    }
}

TEST_F(MsxmlXPath, SelectionNamespacesBindPrefixes) {
    ASSERT_EQ(doc_->loadXML("<r xmlns=\"urn:log\" xmlns:k=\"urn:kora\"><k:a>1</k:a><b>2</b></r>"),
              VARIANT_TRUE);
    EXPECT_EQ(doc_->selectNodes("/r/b")->length(), 0);  // XPath 1.0 has no default namespace
    try {
        // A prefix without a binding is an error and not an empty result, even though the
        // namespace it is meant for is in the document.
        doc_->selectNodes("//q:a");
        ADD_FAILURE();
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_FAIL);
    }
    // Both quote styles and repeated spaces between the declarations are accepted, and the
    // property reads back exactly as it was set.
    doc_->setProperty("SelectionNamespaces", "xmlns:l='urn:log'  xmlns:q=\"urn:kora\"");
    EXPECT_EQ(Utf8(doc_->getProperty("SelectionNamespaces").bstr()),
              "xmlns:l='urn:log'  xmlns:q=\"urn:kora\"");
    // The document uses urn:log as its default namespace, so b can only be reached through a
    // prefix bound to that name.
    EXPECT_EQ(Utf8(doc_->selectSingleNode("/l:r/l:b")->text()), "2");
    EXPECT_EQ(Utf8(doc_->selectSingleNode("//q:a")->text()), "1");
    // Prefixes in the query are matched by namespace name. The node keeps the prefix it has in the
    // document, k, although it was found with q.
    EXPECT_EQ(Utf8(doc_->selectSingleNode("//q:a")->nodeName()), "k:a");
}

}  // namespace
