// The exact bytes of save, of `xml` and of the SAX writer.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kora/codepage.h"
#include "kora/msxml_dom.h"
#include "kora/msxml_sax.h"
#include "msxml_test_util.h"

using namespace kora::com;
using namespace MSXML2;
using msxml_test::Utf8;

namespace {

// An NV-backup-like tree: element-only content, attributes in order.
IXMLDOMDocument2Ptr BackupDocument(const char* declaration) {
    IXMLDOMDocument2Ptr doc = msxml_test::NewDocument();
    // A null declaration leaves the document without one, which lets a test see what save supplies
    // by itself. The empty variant as reference node means insertion at the end, and since the
    // document is still empty the declaration becomes its first node.
    if (declaration)
        doc->insertBefore(doc->createProcessingInstruction("xml", declaration), _variant_t());
    // Returns the new element so that calls can nest, and adds attributes in the order given. That
    // order must match kBackupBody, where for example Length comes before Name and Value.
    auto element = [&](IXMLDOMNodePtr parent, const char* tag,
                       std::vector<std::pair<const char*, const char*>> attrs) {
        IXMLDOMElementPtr e = doc->createElement(tag);
        for (const auto& [name, value] : attrs) {
            // Attributes are attached as nodes here, while other tests in this file go through
            // setAttribute, so both routes reach the writer.
            IXMLDOMAttributePtr a = doc->createAttribute(name);
            a->put_value(value);
            e->setAttributeNode(a);
        }
        parent->appendChild(e);
        return e;
    };
    // Passing the document itself as the parent makes this the document element. Each later call
    // hangs its element under one returned earlier.
    IXMLDOMElementPtr root = element(doc, "Storage", {{"Name", "C:\\nv\\backup.xnvk"}});
    IXMLDOMElementPtr name = element(root, "Storage", {{"Name", "00000000"}});
    IXMLDOMElementPtr deflt = element(name, "Storage", {{"Name", "default"}});
    element(deflt, "Stream", {{"Length", "0"}, {"Name", "NV_ITEM_ARRAY"}, {"Value", ""}});
    element(deflt, "Storage", {{"Name", "EFS_Dir"}});
    element(root, "Stream", {{"Length", "6"}, {"Name", "File_Version"}, {"Value", "02 00 00 00 00 00 "}});
    return doc;
}

// Expected bytes for the BackupDocument tree after its declaration line, shared by the save test
// and the SAX writer test. Each level of depth adds one tab: the root has none, "default" is two
// levels down and gets two. Elements without children close themselves, and the last line also
// ends in CR LF.
const char* const kBackupBody =
    "<Storage Name=\"C:\\nv\\backup.xnvk\">\r\n"
    "\t<Storage Name=\"00000000\">\r\n"
    "\t\t<Storage Name=\"default\">\r\n"
    "\t\t\t<Stream Length=\"0\" Name=\"NV_ITEM_ARRAY\" Value=\"\"/>\r\n"
    "\t\t\t<Storage Name=\"EFS_Dir\"/>\r\n"
    "\t\t</Storage>\r\n"
    "\t</Storage>\r\n"
    "\t<Stream Length=\"6\" Name=\"File_Version\" Value=\"02 00 00 00 00 00 \"/>\r\n"
    "</Storage>\r\n";

// Declared ahead of its definition because the Windows-1252 test below calls it before the SAX
// section.
std::string WriteIndented(IXMLDOMDocument2Ptr doc);

// Gives back the raw bytes of the file, so line ends, byte order marks and encoded characters are
// compared exactly as written. Callers each pass a different folder name, which keeps their output
// files apart.
std::string Save(IXMLDOMDocument2Ptr doc, const std::string& name) {
    const std::string path = msxml_test::Folder(name) + "/out.xml";
    doc->save(_variant_t(path));
    return kora_test::ReadFileBytes(path);
}

TEST(MsxmlWriter, SaveIndentsWithTabsAndEndsLinesWithCrLf) {
    // The single quotes show that the data of the declaration is written as it was given and not
    // rebuilt with double quotes.
    EXPECT_EQ(Save(BackupDocument("version='1.0' encoding='Windows-1252'"), "backup"),
              std::string("<?xml version='1.0' encoding='Windows-1252'?>\r\n") + kBackupBody);
    // Without a declaration of its own the document is saved as UTF-8 and says so.
    EXPECT_EQ(Save(BackupDocument(nullptr), "plain"),
              std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n") + kBackupBody);
    // `xml` adds neither indentation nor a declaration.
    EXPECT_EQ(Utf8(BackupDocument(nullptr)->documentElement()->selectSingleNode("*/*")->xml()),
              "<Storage Name=\"default\"><Stream Length=\"0\" Name=\"NV_ITEM_ARRAY\" Value=\"\"/>"
              "<Storage Name=\"EFS_Dir\"/></Storage>");
    EXPECT_EQ(Utf8(msxml_test::NewDocument()->xml()), "");
}

TEST(MsxmlWriter, DataLogLayout) {
    IXMLDOMDocument2Ptr doc = msxml_test::NewDocument();
    IXMLDOMElementPtr source = doc->createElement("source");
    doc->appendChild(source);
    // A null text adds no text node, so the element stays empty and is written in the short form,
    // as Transformed is. The element is returned so that a deeper level can use it as parent.
    auto child = [&](IXMLDOMNodePtr parent, const char* tag, const char* text = nullptr) {
        IXMLDOMElementPtr e = doc->createElement(tag);
        parent->appendChild(e);
        if (text)
            e->appendChild(doc->createTextNode(text));
        return e;
    };
    IXMLDOMElementPtr collection = child(source, "TestCollection");
    child(collection, "Name", "Tx & Rx");
    IXMLDOMElementPtr start = child(child(collection, "Time"), "Start");
    child(start, "HH", "09");
    child(start, "MM", "05");
    IXMLDOMElementPtr result = child(collection, "Result");
    result->setAttribute("lp", "1");
    child(child(result, "DI"), "V", "23.1");
    child(source, "Transformed");
    // The root is already in place, so it is named as the reference node to put the instruction in
    // front of it. In the saved file it therefore stands between the declaration and the root
    // element.
    doc->insertBefore(doc->createProcessingInstruction(
                          "xml-stylesheet", "href=\"file://C:\\logs\\HTML_Basic.xsl\" type=\"text/xsl\""),
                      _variant_t(source));
    // An element that holds only text stays on one line, as in the HH element with 09, while an
    // element that holds only elements gets a line for each child and one for its end tag.
    EXPECT_EQ(Save(doc, "log"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<?xml-stylesheet href=\"file://C:\\logs\\HTML_Basic.xsl\" type=\"text/xsl\"?>\r\n"
              "<source>\r\n"
              "\t<TestCollection>\r\n"
              "\t\t<Name>Tx &amp; Rx</Name>\r\n"
              "\t\t<Time>\r\n"
              "\t\t\t<Start>\r\n"
              "\t\t\t\t<HH>09</HH>\r\n"
              "\t\t\t\t<MM>05</MM>\r\n"
              "\t\t\t</Start>\r\n"
              "\t\t</Time>\r\n"
              "\t\t<Result lp=\"1\">\r\n"
              "\t\t\t<DI>\r\n"
              "\t\t\t\t<V>23.1</V>\r\n"
              "\t\t\t</DI>\r\n"
              "\t\t</Result>\r\n"
              "\t</TestCollection>\r\n"
              "\t<Transformed/>\r\n"
              "</source>\r\n");
    // For a whole document, `xml` still puts CR LF after the top-level instruction and after the
    // root element, though it adds nothing inside the root. Asked of an element, as in the test
    // above, it ends without a line break.
    EXPECT_EQ(Utf8(doc->xml()),
              "<?xml-stylesheet href=\"file://C:\\logs\\HTML_Basic.xsl\" type=\"text/xsl\"?>\r\n<source>"
              "<TestCollection><Name>Tx &amp; Rx</Name><Time><Start><HH>09</HH><MM>05</MM></Start></Time>"
              "<Result lp=\"1\"><DI><V>23.1</V></DI></Result></TestCollection><Transformed/></source>\r\n");
}

// Puts nearly the same characters into an attribute and into text, because the two are escaped by
// different rules. The set mixes characters that Windows-1252 has, such as U+20AC, with ones it
// lacks, U+0100 and U+1F600, so one document exercises both raw output and references.
IXMLDOMDocument2Ptr EscapingDocument(const char* declaration) {
    IXMLDOMDocument2Ptr doc = msxml_test::NewDocument();
    doc->appendChild(doc->createProcessingInstruction("xml", declaration));
    IXMLDOMElementPtr e = doc->createElement("e");
    doc->appendChild(e);
    // Tab, line feed and carriage return must be written as references here, since a parser turns
    // the raw characters in an attribute value into spaces and the value would change on
    // reloading.
    e->setAttribute("a", _bstr_t(u"<&>\"'\t\n\r\u20AC"));
    // In text a line feed is written as CR LF, which a parser folds back into one line feed. A
    // real carriage return would be folded as well, so it needs the reference &#13;. The double
    // quote has no special meaning in text and stays as it is.
    e->appendChild(doc->createTextNode(u"<&>\"\n\r\u20AC\u0100\U0001F600"));
    return doc;
}

TEST(MsxmlWriter, EscapesAndEncodes) {
    // U+20AC is the single byte 80 in Windows-1252. U+0100 is not in that code page and becomes
    // &#256;. U+1F600 is held as two UTF-16 units but must give one reference, &#128512;, not one
    // for each unit.
    EXPECT_EQ(
        Save(EscapingDocument("version=\"1.0\" encoding=\"Windows-1252\""), "cp1252"),
        "<?xml version=\"1.0\" encoding=\"Windows-1252\"?>\r\n"
        "<e "
        "a=\"&lt;&amp;&gt;&quot;'&#9;&#10;&#13;\x80\">&lt;&amp;&gt;\"\r\n&#13;\x80&#256;&#128512;</e>\r\n");
    // US-ASCII also lacks U+20AC, so the same character that was one byte above is now &#8364;, in
    // the attribute and in the text alike.
    EXPECT_EQ(Save(EscapingDocument("version=\"1.0\" encoding=\"us-ascii\""), "ascii"),
              "<?xml version=\"1.0\" encoding=\"us-ascii\"?>\r\n"
              "<e "
              "a=\"&lt;&amp;&gt;&quot;'&#9;&#10;&#13;&#8364;\">&lt;&amp;&gt;\"\r\n&#13;&#8364;&#256;&#128512;"
              "</e>\r\n");
    // Kept in a variable because the UTF-16 check below uses this result as its reference text.
    const std::string utf8 = Save(EscapingDocument("version=\"1.0\" encoding=\"UTF-8\""), "utf8");
    EXPECT_EQ(
        utf8,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<e a=\"&lt;&amp;&gt;&quot;'&#9;&#10;&#13;\xE2\x82\xAC\">&lt;&amp;&gt;\"\r\n&#13;\xE2\x82\xAC\xC4\x80"
        "\xF0\x9F\x98\x80</e>\r\n");
    const std::string utf16 = Save(EscapingDocument("version=\"1.0\" encoding=\"UTF-16\""), "utf16");
    // Has to stop the test when it fails: the size minus two below is unsigned and would wrap
    // round to a huge length for a shorter file.
    ASSERT_GE(utf16.size(), 2u);
    // The file starts with the little-endian byte order mark, then '<' as 3C 00. The length is
    // given explicitly because the literal contains a zero byte that would otherwise end the
    // string early.
    EXPECT_EQ(utf16.substr(0, 4), std::string("\xFF\xFE<\0", 4));
    std::u16string units((utf16.size() - 2) / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
        // Joins the low byte and the high byte after the two-byte mark: AC 20 gives 0x20AC. The
        // casts to unsigned char keep bytes from 80 upwards from being sign-extended and spoiling
        // the upper bits.
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(utf16[2 + 2 * i]) |
                                         static_cast<unsigned char>(utf16[3 + 2 * i]) << 8);
    }
    // Both files must hold the same text apart from the encoding name. The first "UTF-8" found is
    // the one in the declaration, so replacing those five characters in a copy gives the expected
    // string.
    EXPECT_EQ(WideToUtf8(units), std::string(utf8).replace(utf8.find("UTF-8"), 5, "UTF-16"));

    // Every value survives the trip through each file.
    for (const char* encoding : {"Windows-1252", "us-ascii", "UTF-8", "UTF-16", "ISO-8859-1"}) {
        const std::string declaration = std::string("version=\"1.0\" encoding=\"") + encoding + "\"";
        const std::string path = msxml_test::Folder(std::string("trip-") + encoding) + "/t.xml";
        IXMLDOMDocument2Ptr original = EscapingDocument(declaration.c_str());
        // ISO-8859-1 is in the list although it has no exact check above. It lacks U+20AC, so the
        // value can only come back if the character was written as a reference.
        original->save(_variant_t(path));
        IXMLDOMDocument2Ptr back = msxml_test::NewDocument();
        // The root element is read right after this, so a failed load has to end the test. The
        // message names the encoding and the parser's reason.
        ASSERT_EQ(back->load(_variant_t(path)), VARIANT_TRUE)
            << encoding << Utf8(back->parseError()->reason());
        IXMLDOMElementPtr e = back->documentElement();
        EXPECT_EQ(e->getAttribute("a").bstr().wstr(), u"<&>\"'\t\n\r\u20AC") << encoding;
        EXPECT_EQ(e->text().wstr(), u"<&>\"\n\r\u20AC\u0100\U0001F600") << encoding;
    }
}

// The system code page maps the five bytes Windows-1252 leaves undefined to
// U+0081, U+008D, U+008F, U+0090 and U+009D; a file that held them as bytes
// would not load again.
TEST(MsxmlWriter, Windows1252FilesCarryTheUndefinedCodePointsAsReferences) {
    // The order matches the references on the next line one to one: U+0081 is 129, U+008D is 141,
    // U+008F is 143, U+0090 is 144 and U+009D is 157.
    const std::u16string undefined = u"\u0081\u008D\u008F\u0090\u009D";
    const std::string references = "&#129;&#141;&#143;&#144;&#157;";
    IXMLDOMDocument2Ptr doc = msxml_test::NewDocument();
    doc->appendChild(doc->createProcessingInstruction("xml", "version=\"1.0\" encoding=\"Windows-1252\""));
    IXMLDOMElementPtr e = doc->createElement("e");
    doc->appendChild(e);
    // The added U+20AC is defined in Windows-1252, so it must still come out as the byte 80 right
    // beside the references.
    e->setAttribute("a", _bstr_t(undefined + u"\u20AC"));
    e->appendChild(doc->createTextNode(undefined.c_str()));
    // A reference is not recognised inside a CDATA section, so the writer has to close the
    // section, write the reference and open a new one for each such character. With nothing but
    // these five characters, six empty sections surround five references.
    e->appendChild(doc->createCDATASection(undefined.c_str()));

    const std::string folder = msxml_test::Folder("cp1252-undefined");
    doc->save(_variant_t(folder + "/u.xml"));
    EXPECT_EQ(kora_test::ReadFileBytes(folder + "/u.xml"),
              "<?xml version=\"1.0\" encoding=\"Windows-1252\"?>\r\n<e a=\"" + references + "\x80\">" +
                  references +
                  "<![CDATA[]]>&#129;<![CDATA[]]>&#141;<![CDATA[]]>&#143;<![CDATA[]]>&#144;<![CDATA[]]>&#157;"
                  "<![CDATA[]]></e>\r\n");
    IXMLDOMDocument2Ptr back = msxml_test::NewDocument();
    ASSERT_EQ(back->load(_variant_t(folder + "/u.xml")), VARIANT_TRUE) << Utf8(back->parseError()->reason());
    EXPECT_EQ(back->documentElement()->getAttribute("a").bstr().wstr(), undefined + u"\u20AC");
    // The sequence appears twice because the text of the element joins the text node and what was
    // the CDATA section, including the references between its pieces.
    EXPECT_EQ(back->documentElement()->text().wstr(), undefined + undefined);

    // The SAX writer follows the same rule.
    e->removeChild(e->lastChild());
    // The CDATA section has been removed by now, so the element holds just the attribute and the
    // text node, and both can be matched in one search of the output.
    const std::string indented = WriteIndented(doc);
    EXPECT_NE(indented.find("<e a=\"" + references + "\x80\">" + references + "</e>"), std::string::npos)
        << indented;
}

TEST(MsxmlWriter, NoWhitespaceIsAddedNextToText) {
    IXMLDOMDocument2Ptr doc = msxml_test::NewDocument();
    // Three kinds of mixed content: m starts with text, t starts with an element and has text
    // after it, and c starts with a CDATA section, which counts as text here.
    ASSERT_EQ(doc->loadXML("<r><m>x<b/>y</m><t><b/>tail</t><c><![CDATA[<raw>]]><!--n--></c></r>"),
              VARIANT_TRUE);
    const std::string saved = Save(doc, "mixed");
    // A line break goes in only while no text has been met in the element. In t the first child b
    // is therefore indented, but nothing is added before "tail" or before the end tag. In m and c
    // the text comes first, so they stay on one line.
    EXPECT_EQ(saved,
              "<?xml version=\"1.0\" "
              "encoding=\"UTF-8\"?>\r\n<r>\r\n\t<m>x<b/>y</m>\r\n\t<t>\r\n\t\t<b/>tail</t>\r\n"
              "\t<c><![CDATA[<raw>]]><!--n--></c>\r\n</r>\r\n");
    IXMLDOMDocument2Ptr back = msxml_test::NewDocument();
    ASSERT_EQ(back->loadXML(_bstr_t::FromUtf8(saved)), VARIANT_TRUE);
    // This holds only if the indentation that save added is dropped again on loading. Whitespace
    // kept in front of b inside t, for example, would show up as a difference.
    EXPECT_EQ(Utf8(back->documentElement()->xml()), Utf8(doc->documentElement()->xml()));
}

TEST(MsxmlWriter, ADoctypeIsSavedAndItsIdsWorkAfterReloading) {
    IXMLDOMDocument2Ptr doc = msxml_test::NewLenientDocument();
    ASSERT_EQ(doc->loadXML("<?xml version=\"1.0\"?><!DOCTYPE G [<!ELEMENT ItemGroup (ConfigItem*)>"
                           "<!ATTLIST ItemGroup id ID #REQUIRED>]><S><ItemGroup id=\"BoolItems\">"
                           "<ConfigItem name=\"forgetUutId\" value=\"0\"/></ItemGroup></S>"),
              VARIANT_TRUE);
    const std::string saved = Save(doc, "doctype");
    // The DTD is written out again from its declarations and not copied: each one gets its own
    // line, and (ConfigItem*) turns into (ConfigItem)*, which allows the same content. The
    // declaration named no encoding, and none is added to it.
    EXPECT_EQ(saved,
              "<?xml version=\"1.0\"?>\r\n<!DOCTYPE G [\r\n<!ELEMENT ItemGroup (ConfigItem)*>\r\n"
              "<!ATTLIST ItemGroup id ID #REQUIRED>\r\n]>\r\n<S>\r\n\t<ItemGroup id=\"BoolItems\">\r\n"
              "\t\t<ConfigItem name=\"forgetUutId\" value=\"0\"/>\r\n\t</ItemGroup>\r\n</S>\r\n");
    IXMLDOMDocument2Ptr back = msxml_test::NewLenientDocument();
    ASSERT_EQ(back->loadXML(_bstr_t::FromUtf8(saved)), VARIANT_TRUE);
    // An attribute called id is not an ID by its name alone. The lookup works only because the
    // ATTLIST was saved and read again and gives it that type.
    EXPECT_TRUE(back->nodeFromID("BoolItems"));
}

TEST(MsxmlWriter, FailedSavesLeaveTheFileAsItWas) {
    const std::string folder = msxml_test::Folder("atomic");
    const std::string path = folder + "/keep.xml";
    // Content that no save would produce, so that any write to the file by a failing save shows up
    // in the comparison.
    kora_test::WriteFileBytes(path, "old content");
    struct Case {
        const char* what;
        const char* declaration;
        const char16_t* comment;
        HRESULT code;
    };
    // The second case needs a comment because character references do not exist inside comments.
    // U+0100 has no byte in Windows-1252, so there is no way to write it and the whole save has to
    // fail.
    const Case cases[] = {
        {"an encoding the writer lacks", "version=\"1.0\" encoding=\"EBCDIC-US\"", u"c", E_FAIL},
        {"a comment the encoding cannot carry", "version=\"1.0\" encoding=\"Windows-1252\"", u"\u0100",
         E_FAIL},
    };
    for (const Case& c : cases) {
        IXMLDOMDocument2Ptr doc = msxml_test::NewDocument();
        doc->appendChild(doc->createProcessingInstruction("xml", c.declaration));
        IXMLDOMElementPtr root = doc->createElement("r");
        doc->appendChild(root);
        root->appendChild(doc->createComment(c.comment));
        try {
            doc->save(_variant_t(path));
            // Reached only when save did not throw. The same pattern is used wherever this file
            // expects an exception.
            ADD_FAILURE() << c.what;
        } catch (const _com_error& e) {
            EXPECT_EQ(e.Error(), c.code) << c.what;
        }
        EXPECT_EQ(kora_test::ReadFileBytes(path), "old content") << c.what;
    }
    IXMLDOMDocument2Ptr doc = BackupDocument(nullptr);
    try {
        doc->save(_variant_t(folder + "/no/such/folder/x.xml"));
        ADD_FAILURE();
    } catch (const _com_error& e) {
        // A missing parent folder is reported as its own error and is not created on the way.
        EXPECT_EQ(e.Error(), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    }
    try {
        doc->save(_variant_t(folder));  // a folder
        ADD_FAILURE();
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_ACCESSDENIED);
    }
    // Nothing but the kept file is left in the folder.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++entries;
    // Counts what the failed saves left behind. A temporary file that was not removed would raise
    // the number. The count has to come before the next save, which adds a second file on purpose.
    EXPECT_EQ(entries, 1);
    // Saving through a Windows path.
    doc->save(_variant_t("C:\\msxml-atomic\\win.xml"));
    // Written through a drive letter and backslashes but read through the folder's own path, so
    // both spellings have to lead to the same place.
    EXPECT_EQ(kora_test::ReadFileBytes(folder + "/win.xml").substr(0, 5), "<?xml");
}

// The handset library's indented writer: a SAX reader walks the document into
// the MXXMLWriter.
std::string WriteIndented(IXMLDOMDocument2Ptr doc) {
    IMXWriterPtr writer;
    // EXPECT is used and not ASSERT because the function returns a string, and the fatal macros
    // can only be used in functions that return void.
    EXPECT_EQ(writer.CreateInstance(uuidof<MXXMLWriter60>(), nullptr, 0x17), S_OK);
    writer->put_omitXMLDeclaration(VARIANT_FALSE);
    writer->put_standalone(VARIANT_TRUE);
    writer->put_indent(VARIANT_TRUE);
    // Settings are made before the parse, because the writer builds its text while the events
    // arrive. The encoding goes into the declaration and decides which characters are written as
    // references.
    writer->put_encoding("Windows-1252");
    ISAXXMLReaderPtr reader;
    EXPECT_EQ(reader.CreateInstance(uuidof<SAXXMLReader60>(), nullptr, 0x17), S_OK);
    // One writer object is handed over under several interfaces, so that all events end up in the
    // same output in the order in which they occur.
    reader->putContentHandler(ISAXContentHandlerPtr(writer));
    reader->putDTDHandler(ISAXDTDHandlerPtr(writer));
    reader->putErrorHandler(ISAXErrorHandlerPtr(writer));
    // Comments and the bounds of CDATA sections do not pass through the content handler. Without
    // this property they would be missing from the output.
    reader->putProperty(u"http://xml.org/sax/properties/lexical-handler", _variant_t(writer));
    reader->putProperty(u"http://xml.org/sax/properties/declaration-handler", _variant_t(writer));
    reader->parse(_variant_t(doc));
    // The writer's output is a UTF-16 string whatever encoding it declares, so the bytes come from
    // this conversion. U+20AC, for example, turns into the byte 80.
    return WideToAnsi(writer->output().bstr().wstr());
}

TEST(MsxmlSaxWriter, WritesTheIndentedDocument) {
    // The declaration comes from the writer's own settings, with double quotes and standalone, and
    // not from the single-quoted one in the document. The body must be the same as the one save
    // produces.
    EXPECT_EQ(WriteIndented(BackupDocument("version='1.0' encoding='Windows-1252'")),
              std::string("<?xml version=\"1.0\" encoding=\"Windows-1252\" standalone=\"yes\"?>\r\n") +
                  kBackupBody);
    // Characters the declared encoding lacks come out as references, so the
    // conversion to 8-bit text loses nothing.
    IXMLDOMDocument2Ptr doc = msxml_test::NewDocument();
    // The root starts with text, so no indentation is added although it is switched on. U+4E2D
    // becomes &#20013;, and inside the CDATA section the section is split around it as in save.
    ASSERT_EQ(doc->loadXML(u"<a n=\"\u0100\">\u20AC\u4E2D<b/><!--c--><![CDATA[\u4E2D]]></a>"), VARIANT_TRUE);
    EXPECT_EQ(WriteIndented(doc),
              "<?xml version=\"1.0\" encoding=\"Windows-1252\" standalone=\"yes\"?>\r\n"
              "<a n=\"&#256;\">\x80&#20013;<b/><!--c--><![CDATA[]]>&#20013;<![CDATA[]]></a>\r\n");
}

TEST(MsxmlSaxWriter, DefaultsAndReuse) {
    IMXWriterPtr writer;
    ASSERT_EQ(writer.CreateInstance("Msxml2.MXXMLWriter.6.0"), S_OK);
    EXPECT_EQ(Utf8(writer->encoding()), "UTF-16");
    EXPECT_EQ(writer->indent(), VARIANT_FALSE);
    ISAXXMLReaderPtr reader;
    ASSERT_EQ(reader.CreateInstance("Msxml2.SAXXMLReader.6.0"), S_OK);
    reader->putContentHandler(ISAXContentHandlerPtr(writer));
    reader->parse(_variant_t(u"<a><b>t</b></a>"));
    // Even with indentation off, a line break follows the declaration and the root element.
    EXPECT_EQ(Utf8(writer->output().bstr()),
              "<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"no\"?>\r\n"
              "<a><b>t</b></a>\r\n");
    reader->parse(_variant_t(u"<c/>"));  // a new document starts the text afresh
    EXPECT_EQ(Utf8(writer->output().bstr()),
              "<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"no\"?>\r\n"
              "<c/>\r\n");
    try {
        // An encoding the writer does not support is refused as soon as it is set, not later
        // during a parse.
        writer->put_encoding("KOI8-R");
        ADD_FAILURE();
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_INVALIDARG);
    }
}

// Counts events and fails at a chosen element.
class Recorder : public ISAXContentHandler, public ISAXErrorHandler {
  public:
    // The class has two interface bases, so the cast has to choose the matching part of the
    // object. IUnknown is answered through the content handler, which gives the object one
    // identity.
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (iid == ISAXContentHandler::kIID || iid == IUnknown::kIID) {
            *object = static_cast<ISAXContentHandler*>(this);
        } else if (iid == ISAXErrorHandler::kIID) {
            *object = static_cast<ISAXErrorHandler*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        return S_OK;
    }
    // The counts are constants because the recorder is a local variable of the test. Releasing it
    // must never delete it.
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    HRESULT startDocument() override { return S_OK; }
    HRESULT endDocument() override { return S_OK; }
    HRESULT startPrefixMapping(const _bstr_t&, const _bstr_t&) override { return S_OK; }
    HRESULT endPrefixMapping(const _bstr_t&) override { return S_OK; }
    HRESULT startElement(const _bstr_t&, const _bstr_t& localName, const _bstr_t&,
                         ISAXAttributes* attributes) override {
        events.push_back(Utf8(localName) + "/" + std::to_string(attributes->getLength()));
        // The event is recorded before the failure is returned, so the element that stops the
        // parse is the last entry in the list.
        return Utf8(localName) == stopAt ? MakeHResult(0x80042016u) : S_OK;
    }
    HRESULT endElement(const _bstr_t&, const _bstr_t&, const _bstr_t&) override { return S_OK; }
    HRESULT characters(const _bstr_t& chars) override {
        // The quotes tell text from elements, which are recorded as name and attribute count, such
        // as a/1.
        events.push_back("'" + Utf8(chars) + "'");
        return S_OK;
    }
    HRESULT ignorableWhitespace(const _bstr_t&) override { return S_OK; }
    HRESULT processingInstruction(const _bstr_t&, const _bstr_t&) override { return S_OK; }
    HRESULT skippedEntity(const _bstr_t&) override { return S_OK; }
    HRESULT error(const _bstr_t&, HRESULT) override { return S_OK; }
    HRESULT fatalError(const _bstr_t& message, HRESULT) override {
        fatal = Utf8(message);
        return S_OK;
    }
    HRESULT ignorableWarning(const _bstr_t&, HRESULT) override { return S_OK; }

    std::string stopAt;
    std::vector<std::string> events;
    std::string fatal;
};

TEST(MsxmlSaxReader, AHandlerFailureStopsTheParse) {
    // Declared before the reader, so it is destroyed after it. The reader holds pointers to the
    // recorder that do not keep it alive.
    Recorder recorder;
    recorder.stopAt = "b";
    ISAXXMLReaderPtr reader;
    ASSERT_EQ(reader.CreateInstance("Msxml2.SAXXMLReader.6.0"), S_OK);
    reader->putContentHandler(&recorder);
    reader->putErrorHandler(&recorder);
    try {
        reader->parse(_variant_t(u"<a x=\"1\">t<b/><c/></a>"));
        ADD_FAILURE();
    } catch (const _com_error& e) {
        // The handler's own code has to reach the caller of parse unchanged.
        EXPECT_EQ(e.Error(), MakeHResult(0x80042016u));
    }
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"a/1", "'t'", "b/0"}));
    try {
        // The same reader is used again after the stopped parse. stopAt is still "b", so getting a
        // parser error here means that the bad nesting is reported in place of the handler's
        // failure at b.
        reader->parse(_variant_t(u"<a><b></a>"));
        ADD_FAILURE();
    } catch (const _com_error& e) {
        // The mask drops the low twelve bits, so any code from 0xC00CE000 to 0xC00CEFFF is
        // accepted.
        EXPECT_EQ(static_cast<uint32_t>(e.Error()) & 0xFFFFF000u, 0xC00CE000u);
    }
    EXPECT_NE(recorder.fatal.find("mismatch"), std::string::npos) << recorder.fatal;
}

}  // namespace
