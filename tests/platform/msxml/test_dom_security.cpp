// Hostile documents: entity bombs, deep nesting, huge input, external
// entities and DTDs that must never be fetched.

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "kora/msxml_dom.h"
#include "msxml_test_util.h"

using namespace kora::com;
using namespace MSXML2;
using msxml_test::NewLenientDocument;
using msxml_test::Utf8;

namespace {

constexpr const char* kSecret = "TOPSECRET-7f3a";

std::string Nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

std::string Laughs() {
    std::string text = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    std::string previous = "lol";
    for (int level = 1; level <= 9; ++level) {
        const std::string name = "lol" + std::to_string(level);
        text += "<!ENTITY " + name + " \"";
        for (int i = 0; i < 10; ++i)
            text += "&" + previous + ";";
        text += "\">";
        previous = name;
    }
    return text + "]><lolz>&" + previous + ";</lolz>";
}

std::string Quadratic() {
    std::string text = "<!DOCTYPE q [<!ENTITY big \"" + std::string(50000, 'x') + "\">]><q>";
    for (int i = 0; i < 20000; ++i)
        text += "&big;";
    return text + "</q>";
}

void ExpectSecretAbsent(IXMLDOMDocument2Ptr doc) {
    EXPECT_EQ(Utf8(doc->xml()).find(kSecret), std::string::npos);
    EXPECT_EQ(Utf8(doc->text()).find(kSecret), std::string::npos);
    IXMLDOMParseErrorPtr error = doc->parseError();
    EXPECT_EQ(Utf8(error->reason()).find(kSecret), std::string::npos);
    EXPECT_EQ(Utf8(error->srcText()).find(kSecret), std::string::npos);
}

TEST(MsxmlSecurity, EntityBombsFailWithAParseError) {
    for (const std::string& bomb : {Laughs(), Quadratic()}) {
        IXMLDOMDocument2Ptr doc = NewLenientDocument();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(doc->loadXML(bomb.c_str()), VARIANT_FALSE);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        EXPECT_NE(Utf8(doc->parseError()->reason()).find("entity reference loop"), std::string::npos)
            << Utf8(doc->parseError()->reason());
        EXPECT_FALSE(doc->documentElement());
    }
    // With the default settings a DOCTYPE is refused before any entity is read.
    IXMLDOMDocument2Ptr strict = msxml_test::NewDocument();
    EXPECT_EQ(strict->loadXML(Laughs().c_str()), VARIANT_FALSE);
    EXPECT_EQ(Utf8(strict->parseError()->reason()), "DTD is prohibited.");
}

TEST(MsxmlSecurity, NestingIsLimitedTo256Levels) {
    IXMLDOMDocument2Ptr doc = NewLenientDocument();
    EXPECT_EQ(doc->loadXML(Nested(256).c_str()), VARIANT_TRUE) << Utf8(doc->parseError()->reason());
    EXPECT_EQ(doc->loadXML(Nested(257).c_str()), VARIANT_FALSE);
    EXPECT_NE(Utf8(doc->parseError()->reason()).find("Excessive depth"), std::string::npos);
    EXPECT_EQ(doc->loadXML(Nested(100000).c_str()), VARIANT_FALSE);
}

TEST(MsxmlSecurity, DeepTreesBuiltInMemoryAreHandledWithoutRecursion) {
    IXMLDOMDocument2Ptr doc = NewLenientDocument();
    IXMLDOMNodePtr parent = doc;
    for (int i = 0; i < 200000; ++i) {
        IXMLDOMElementPtr child = doc->createElement("d");
        parent->appendChild(child);
        parent = child;
    }
    parent->appendChild(doc->createTextNode("bottom"));
    EXPECT_EQ(Utf8(doc->text()), "bottom");
    EXPECT_EQ(doc->getElementsByTagName("d")->length(), 200000);
    const std::string xml = Utf8(doc->documentElement()->xml());
    EXPECT_EQ(xml.size(), 200000u * 7 + 6);
}

TEST(MsxmlSecurity, HugeInputFailsCleanly) {
    // A text node beyond the parser's limit.
    std::string big = "<a>" + std::string(11 * 1000 * 1000, 'x') + "</a>";
    IXMLDOMDocument2Ptr doc = msxml_test::NewDocument();
    EXPECT_EQ(doc->loadXML(big.c_str()), VARIANT_FALSE);
    EXPECT_NE(Utf8(doc->parseError()->reason()), "");
    // A file beyond the document limit is refused before it is read.
    const std::string path = msxml_test::Folder("huge") + "/huge.xml";
    kora_test::WriteFileBytes(path, "<a>");
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kMaxDocumentBytes + 1)), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(doc->load(_variant_t(path)), VARIANT_FALSE);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(doc->parseError()->errorCode(), HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE));
}

class MsxmlExternal : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = msxml_test::Folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        kora_test::WriteFileBytes(folder_ + "/secret.txt", kSecret);
        kora_test::WriteFileBytes(folder_ + "/secret.dtd", std::string("<!ENTITY leak \"") + kSecret + "\">");
    }
    std::string folder_;
};

TEST_F(MsxmlExternal, EntitiesDtdsAndParameterEntitiesAreNeverFetched) {
    const std::string url = "file://" + folder_;
    const std::string documents[] = {
        "<!DOCTYPE a [<!ENTITY x SYSTEM \"" + url + "/secret.txt\">]><a>[&x;]</a>",
        "<!DOCTYPE a [<!ENTITY x SYSTEM \"secret.txt\">]><a>[&x;]</a>",
        "<!DOCTYPE a SYSTEM \"" + url + "/secret.dtd\"><a>[&leak;]</a>",
        "<!DOCTYPE a [<!ENTITY % p SYSTEM \"" + url + "/secret.dtd\"> %p;]><a>[&leak;]</a>",
        "<!DOCTYPE a [<!ENTITY x SYSTEM \"http://127.0.0.1:9/secret\">]><a>[&x;]</a>",
    };
    int i = 0;
    for (const std::string& text : documents) {
        SCOPED_TRACE(text);
        IXMLDOMDocument2Ptr fromText = NewLenientDocument();
        fromText->loadXML(text.c_str());
        ExpectSecretAbsent(fromText);
        // The same from a file beside the secret (relative names resolve there).
        const std::string path = folder_ + "/doc" + std::to_string(i++) + ".xml";
        kora_test::WriteFileBytes(path, text);
        IXMLDOMDocument2Ptr fromFile = NewLenientDocument();
        fromFile->load(_variant_t(path));
        ExpectSecretAbsent(fromFile);
        // Validation does not fetch the external subset either.
        IXMLDOMDocument2Ptr validating = msxml_test::NewDocument();
        validating->setProperty("ProhibitDTD", _variant_t(false));
        validating->load(_variant_t(path));
        ExpectSecretAbsent(validating);
    }
    // A refused entity reads as nothing; the rest of the document loads.
    IXMLDOMDocument2Ptr doc = NewLenientDocument();
    ASSERT_EQ(doc->loadXML(documents[0].c_str()), VARIANT_TRUE);
    EXPECT_EQ(Utf8(doc->documentElement()->text()), "[]");
}

TEST_F(MsxmlExternal, OtherLibxml2UsersStillOpenTheirOwnFiles) {
    IXMLDOMDocument2Ptr doc = NewLenientDocument();  // installs the process-wide loader
    ASSERT_EQ(doc->loadXML("<a/>"), VARIANT_TRUE);
    const std::string path = folder_ + "/station.xml";
    kora_test::WriteFileBytes(path,
                              "<!DOCTYPE s [<!ENTITY x SYSTEM \"secret.txt\">]><station>[&x;]</station>");
    xmlDocPtr own =
        xmlReadFile(path.c_str(), nullptr, XML_PARSE_NOENT | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    ASSERT_NE(own, nullptr);
    xmlChar* content = xmlNodeGetContent(xmlDocGetRootElement(own));
    EXPECT_STREQ(reinterpret_cast<const char*>(content), "[]");
    xmlFree(content);
    xmlFreeDoc(own);
}

}  // namespace
