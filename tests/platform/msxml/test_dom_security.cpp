// Hostile documents: entity bombs, deep nesting, huge input, external
// entities and DTDs that must never be fetched.

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "kora/msxml_dom.h"
#include "kora_test/planted_files.h"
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
    // Every node is selected, however far down (plain paths included, which
    // libxml2 would evaluate as a stream that stops 10,000 levels down).
    const std::pair<const char*, int32_t> selections[] = {
        {"//d", 200000}, {"//d | //e", 200000}, {"/d//d", 199999}, {"//d[1]", 200000}};
    for (const auto& [path, count] : selections)
        EXPECT_EQ(doc->selectNodes(path)->length(), count) << path;
    EXPECT_EQ(Utf8(doc->selectSingleNode("//d[not(d)]")->text()), "bottom");
}

// A chain of `depth` elements "d" under the document.
IXMLDOMElementPtr Chain(IXMLDOMDocument2Ptr doc, IXMLDOMNodePtr parent, int depth) {
    IXMLDOMElementPtr top;
    for (int i = 0; i < depth; ++i) {
        IXMLDOMElementPtr child = doc->createElement("d");
        parent->appendChild(child);
        if (!top)
            top = child;
        parent = child;
    }
    return top;
}

// libxml2 copies trees recursively (a deep enough tree ends the process), and
// a saved file deeper than a load accepts would not load again: what copies or
// saves a tree refuses one deeper than the load limit.
TEST(MsxmlSecurity, TreesDeeperThanTheLoadLimitAreNotCopiedSavedOrTransformed) {
    const std::string folder = msxml_test::Folder("deep-refusals");
    const char* const kCopy =
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:template match=\"/\"><n><xsl:value-of select=\"count(//d)\"/></n></xsl:template>"
        "</xsl:stylesheet>";
    for (const int depth :
         {static_cast<int>(kMaxElementDepth), static_cast<int>(kMaxElementDepth) + 1, 60000}) {
        const bool accepted = depth <= static_cast<int>(kMaxElementDepth);
        IXMLDOMDocument2Ptr doc = msxml_test::NewDocument();
        Chain(doc, doc, depth);
        IXMLDOMDocument2Ptr style = msxml_test::NewDocument();
        ASSERT_EQ(style->loadXML(kCopy), VARIANT_TRUE);
        // A stylesheet as deep: stylesheet, template, result element and the chain.
        IXMLDOMDocument2Ptr deepStyle = msxml_test::NewDocument();
        ASSERT_EQ(deepStyle->loadXML(kCopy), VARIANT_TRUE);
        Chain(deepStyle, deepStyle->selectSingleNode("//n"), depth - 3);
        const std::string path = folder + "/deep-" + std::to_string(depth) + ".xml";

        const std::pair<const char*, std::function<void()>> operations[] = {
            {"cloneNode of the document", [&] { doc->cloneNode(VARIANT_TRUE); }},
            {"cloneNode of the root", [&] { doc->documentElement()->cloneNode(VARIANT_TRUE); }},
            {"transformNode of the document", [&] { doc->transformNode(style); }},
            {"transformNode of the root", [&] { doc->documentElement()->transformNode(style); }},
            {"transformNode with the stylesheet", [&] { style->transformNode(deepStyle); }},
            {"save", [&] { doc->save(_variant_t(path)); }},
        };
        for (const auto& [what, operation] : operations) {
            try {
                operation();
                EXPECT_TRUE(accepted) << what << " of " << depth << " levels";
            } catch (const _com_error& e) {
                EXPECT_FALSE(accepted) << what << " of " << depth << " levels";
                EXPECT_EQ(e.Error(), E_FAIL) << what;
                EXPECT_NE(Utf8(e.Description()).find("more than 256 levels"), std::string::npos) << what;
            }
        }
        EXPECT_EQ(std::filesystem::exists(path), accepted) << depth;
        if (accepted) {
            IXMLDOMDocument2Ptr back = msxml_test::NewDocument();
            EXPECT_EQ(back->load(_variant_t(path)), VARIANT_TRUE) << Utf8(back->parseError()->reason());
        }
        // A shallow copy copies one node.
        EXPECT_EQ(Utf8(doc->documentElement()->cloneNode(VARIANT_FALSE)->xml()), "<d/>");
    }
}

// save writes beside its destination and renames: a link, a FIFO or a
// folder at the name fails the save with the name and why (access denied),
// and what stands there is left as it was.
TEST(MsxmlSecurity, SaveRefusesWhatIsPlantedAtItsName) {
    const kora_test::ScratchFolder folder;
    IXMLDOMDocument2Ptr doc = msxml_test::NewDocument();
    ASSERT_EQ(doc->loadXML(_bstr_t("<a/>")), VARIANT_TRUE);
    for (const kora_test::Planted planted : kora_test::AllPlanted()) {
        SCOPED_TRACE(kora_test::PlantedName(planted));
        const std::filesystem::path path = folder / "saved.xml";
        const kora_test::PlantedFile plant(planted, path);
        const kora_test::HangGuard guard(5);
        try {
            doc->save(_variant_t(path.string()));
            ADD_FAILURE() << "saved";
        } catch (const _com_error& e) {
            EXPECT_EQ(e.Error(), E_ACCESSDENIED);
            EXPECT_NE(Utf8(e.Description()).find(path.string()), std::string::npos) << Utf8(e.Description());
            EXPECT_NE(Utf8(e.Description()).find(kora_test::PlantedReason(planted)), std::string::npos);
        }
        EXPECT_TRUE(plant.Untouched());
        std::filesystem::remove(path);
        EXPECT_TRUE(std::filesystem::is_empty(folder.Root()));
    }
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

    // Text whose UTF-8 form is beyond the document limit is refused before it
    // is converted: the refusal names the size, though the text also holds an
    // unpaired surrogate (which only the conversion would find).
    std::u16string text(kMaxDocumentBytes / 3 + 1, u'\u4E00');  // 3 bytes each in UTF-8
    text.back() = u'\xD800';
    EXPECT_EQ(doc->loadXML(_bstr_t(std::move(text))), VARIANT_FALSE);
    EXPECT_EQ(doc->parseError()->errorCode(), HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE));
    EXPECT_EQ(Utf8(doc->parseError()->reason()),
              "The document is larger than " + std::to_string(kMaxDocumentBytes) + " bytes.");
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
