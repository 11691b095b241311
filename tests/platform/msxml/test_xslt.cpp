// transformNode and the XSLTemplate / XSLProcessor pair; stylesheets that try
// to reach files.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kora/msxml_dom.h"
#include "kora/msxml_xslt.h"
#include "msxml_test_util.h"

using namespace kora::com;
using namespace MSXML2;
using msxml_test::Utf8;

namespace {

// A marker planted in a file. Searching an error description for it shows whether any of the
// file's content got out.
constexpr const char* kSecret = "TOPSECRET-c41d";

const char* const kLog =
    "<?xml version=\"1.0\"?><?xml-stylesheet href=\"file://log.xsl\" "
    "type=\"text/xsl\"?><source><TestCollection>"
    "<Name>Tx</Name><Test I=\"2\"><Name>MaxPower</Name></Test><Test I=\"3\"><Name>ACLR</Name></Test>"
    "</TestCollection><Transformed/></source>";

// Wraps templates into a complete stylesheet, with the output element ahead of the body. The body
// is inserted as it is, so it must already be well-formed XML.
std::string Stylesheet(const std::string& body, const std::string& output = "<xsl:output method=\"text\"/>") {
    return "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">" + output +
           body + "</xsl:stylesheet>";
}

// The text is converted from UTF-8 because some stylesheets contain characters beyond ASCII. A
// failed load is reported with the parser's reason, but the document is still returned and the
// test goes on.
IXMLDOMDocument2Ptr Load(const std::string& text) {
    IXMLDOMDocument2Ptr doc = msxml_test::NewDocument();
    EXPECT_EQ(doc->loadXML(_bstr_t::FromUtf8(text)), VARIANT_TRUE) << Utf8(doc->parseError()->reason());
    return doc;
}

// Turns the exception into a code so that one line can check it; S_OK means nothing was thrown. On
// success the description is left as it was, so a caller that uses the string again has to clear
// it first.
HRESULT TransformCode(IXMLDOMDocument2Ptr source, IXMLDOMDocument2Ptr style,
                      std::string* description = nullptr) {
    try {
        source->transformNode(style);
    } catch (const _com_error& e) {
        if (description)
            *description = Utf8(e.Description());
        return e.Error();
    }
    return S_OK;
}

TEST(MsxmlXslt, TransformNodeGivesTheOutputText) {
    IXMLDOMDocument2Ptr source = Load(kLog);
    IXMLDOMDocument2Ptr text = Load(
        Stylesheet("<xsl:template match=\"/\"><xsl:for-each select=\"//Test\"><xsl:value-of select=\"@I\"/>="
                   "<xsl:value-of select=\"Name\"/>;</xsl:for-each></xsl:template>"));
    // The loop visits the Test elements in document order and writes I, "=", the Name and ";" for
    // each, giving "2=MaxPower;" and then "3=ACLR;".
    EXPECT_EQ(Utf8(source->transformNode(text)), "2=MaxPower;3=ACLR;");
    IXMLDOMDocument2Ptr xml = Load(Stylesheet(
        "<xsl:template match=\"/\"><tests><xsl:copy-of select=\"//Test[@I='3']\"/></tests></xsl:template>",
        "<xsl:output method=\"xml\" omit-xml-declaration=\"yes\"/>"));
    EXPECT_EQ(Utf8(source->transformNode(xml)), "<tests><Test I=\"3\"><Name>ACLR</Name></Test></tests>\n");
    // The output is text: an encoding named by the stylesheet goes into the
    // declaration only.
    IXMLDOMDocument2Ptr encoded =
        Load(Stylesheet("<xsl:template match=\"/\"><v>\xE2\x82\xAC<xsl:value-of "
                        "select=\"count(//Test)\"/></v></xsl:template>",
                        "<xsl:output method=\"xml\" encoding=\"Windows-1252\"/>"));
    // The euro sign stays a character and is not turned into the Windows-1252 byte. The literal is
    // split before the 2 because a hex escape takes every hex digit that follows it, so \xAC2
    // would be read as one escape.
    EXPECT_EQ(Utf8(source->transformNode(encoded)),
              "<?xml version=\"1.0\" encoding=\"Windows-1252\"?>\n<v>\xE2\x82\xAC"
              "2</v>\n");
    // A node other than the document: its subtree is the input.
    IXMLDOMNodePtr second = source->selectSingleNode("//Test[2]");
    // The first Test is a sibling outside the chosen subtree, so even the "//Test" in the
    // stylesheet must not find it.
    EXPECT_EQ(Utf8(second->transformNode(text)), "3=ACLR;");
    // The stylesheet may be given by any of its nodes.
    EXPECT_EQ(Utf8(source->transformNode(text->documentElement())), "2=MaxPower;3=ACLR;");
}

TEST(MsxmlXslt, TemplateAndProcessorTakeStringParameters) {
    IXSLTemplatePtr xslTemplate;
    ASSERT_EQ(xslTemplate.CreateInstance("Msxml2.XSLTemplate.6.0"), S_OK);
    IXMLDOMDocumentPtr style;
    // MSXML takes a stylesheet for a template only from a free-threaded document, so the usual
    // document helper is not used here.
    ASSERT_EQ(style.CreateInstance("Msxml2.FreeThreadedDOMDocument.6.0"), S_OK);
    // The inner quotes make the default value a string. Without them, nobody would be read as a
    // path to child elements.
    ASSERT_EQ(
        style->loadXML(Stylesheet("<xsl:param name=\"who\" select=\"'nobody'\"/><xsl:template match=\"/\">"
                                  "<xsl:value-of select=\"$who\"/>:<xsl:value-of select=\"count(//Test)\"/>"
                                  "</xsl:template>")
                           .c_str()),
        VARIANT_TRUE);
    try {
        // A template without a stylesheet cannot create a processor, so this call has to come
        // before the stylesheet is set.
        xslTemplate->createProcessor();
        ADD_FAILURE();
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_FAIL);
    }
    xslTemplate->putref_stylesheet(style);
    IXSLProcessorPtr processor = xslTemplate->createProcessor();
    processor->put_input(_variant_t(Load(kLog)));
    EXPECT_EQ(processor->transform(), VARIANT_TRUE);
    EXPECT_EQ(Utf8(processor->output().bstr()), "nobody:2");
    // The value is text, never an expression.
    processor->addParameter("who", "O'Brien & count(//Test)");
    processor->transform();
    EXPECT_EQ(Utf8(processor->output().bstr()), "O'Brien & count(//Test):2");
    // Reset drops the parameter, so the default returns, but it keeps the input: the count is
    // still 2.
    processor->reset();
    processor->transform();
    EXPECT_EQ(Utf8(processor->output().bstr()), "nobody:2");
    EXPECT_EQ(processor->ownerTemplate().GetInterfacePtr(), xslTemplate.GetInterfacePtr());
}

TEST(MsxmlXslt, StylesheetsCannotWriteOrReadFiles) {
    const std::string folder = msxml_test::Folder("xslt");
    const std::string secretPath = folder + "/secret.xml";
    // The root element is s, the one the stylesheets below ask for, so a read that was let through
    // would really return the marker.
    kora_test::WriteFileBytes(secretPath, std::string("<s>") + kSecret + "</s>");
    IXMLDOMDocument2Ptr source = Load(kLog);

    const std::string written = folder + "/written.txt";
    const std::string writer = Stylesheet("<xsl:template match=\"/\"><xsl:document href=\"" + written +
                                              "\" method=\"text\">leaked</xsl:document>done</xsl:template>",
                                          "");
    std::string description;
    EXPECT_EQ(TransformCode(source, Load("<?xml version=\"1.0\"?>" + writer), &description), E_ACCESSDENIED)
        << description;
    // The error code alone would not show whether a file had been written before the failure, so
    // the disk is checked too.
    EXPECT_FALSE(std::filesystem::exists(written));

    // Neither of the two parent folders exists. The check below looks for the upper one, since
    // creating folders already counts as writing.
    const std::string nested = folder + "/made/below/out.txt";
    const std::string maker =
        "<xsl:stylesheet version=\"1.1\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:template match=\"/\"><xsl:document href=\"" +
        nested + "\">x</xsl:document></xsl:template></xsl:stylesheet>";
    EXPECT_EQ(TransformCode(source, Load(maker)), E_ACCESSDENIED);
    EXPECT_FALSE(std::filesystem::exists(folder + "/made"));

    // The same file as a file URL, as an absolute path and as a bare relative name. Each form has
    // to be refused with the same code.
    for (const std::string& uri : {"file://" + secretPath, secretPath, std::string("secret.xml")}) {
        const std::string reader = Stylesheet("<xsl:template match=\"/\"><xsl:value-of select=\"document('" +
                                              uri + "')/s\"/></xsl:template>");
        description.clear();
        EXPECT_EQ(TransformCode(source, Load(reader), &description), E_ACCESSDENIED) << uri;
        EXPECT_EQ(description.find(kSecret), std::string::npos);
    }

    // A valid stylesheet, so the import below cannot fail because of what it contains.
    kora_test::WriteFileBytes(folder + "/other.xsl", Stylesheet(""));
    // Built by hand because xsl:import must come before all other children of the stylesheet
    // element, while Stylesheet() puts the output element first.
    const std::string importer =
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:import href=\"file://" +
        folder + "/other.xsl\"/></xsl:stylesheet>";
    EXPECT_EQ(TransformCode(source, Load(importer)), E_ACCESSDENIED);
}

TEST(MsxmlXslt, BadStylesheetsAndFailedTransformationsThrow) {
    IXMLDOMDocument2Ptr source = Load(kLog);
    std::string description;
    // This is well-formed XML and loads without trouble. The failure comes only when it is used as
    // a stylesheet.
    EXPECT_EQ(TransformCode(source, Load("<not-a-stylesheet/>"), &description), E_FAIL);
    EXPECT_NE(description, "");
    EXPECT_EQ(TransformCode(source, Load(Stylesheet("<xsl:template match=\"/\"><xsl:value-of select=\"((\"/>"
                                                    "</xsl:template>"))),
              E_FAIL);
    // With terminate set to yes the message ends the transformation, and its text has to reach the
    // caller in the error description.
    EXPECT_EQ(TransformCode(source,
                            Load(Stylesheet("<xsl:template match=\"/\"><xsl:message terminate=\"yes\">stop"
                                            "</xsl:message></xsl:template>")),
                            &description),
              E_FAIL);
    EXPECT_NE(description.find("stop"), std::string::npos) << description;
    // Endless recursion is stopped by the processor.
    EXPECT_EQ(
        TransformCode(source, Load(Stylesheet("<xsl:template match=\"/\"><xsl:call-template name=\"r\"/>"
                                              "</xsl:template><xsl:template name=\"r\">"
                                              "<xsl:call-template name=\"r\"/></xsl:template>"))),
        E_FAIL);
    try {
        // A null stylesheet is reported as a bad argument, which sets it apart from the E_FAIL
        // that a faulty stylesheet gives.
        source->transformNode(nullptr);
        ADD_FAILURE();
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_INVALIDARG);
    }
}

}  // namespace
