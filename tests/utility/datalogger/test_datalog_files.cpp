// The files a saved log leaves: the XML file and its gzip copy, both holding
// non-ASCII text, are well-formed for an independent parser (xmllint), follow
// the log's tree (a RELAX NG schema written from the format), and hold the
// same tree; with and without the stylesheet instruction.

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <string>

#include "DataLogger.h"
#include "datalog_test_util.h"
#include "kora_test/test_files.h"

namespace {

using datalog_test::Xmllint;

// Saves a log that holds each kind of element and has the results judged from outside the logger,
// by xmllint against a RELAX NG schema and by libxml2. The first test unpacks the gzip copy,
// validates both files and compares their trees after differences in layout and encoding are
// removed. The second damages a valid log in one place at a time and expects the schema to refuse
// it, which shows that the first test's validation can fail.
const std::string kSchema = KORA_DATALOG_TEST_DATA "/datalog.rng";

std::string Quoted(const std::filesystem::path& path) {
    // The single quotes keep a path with spaces as one argument on the command line; the path
    // itself must not contain a single quote.
    return "'" + path.string() + "'";
}

// The tree of a file: parsed without the blanks between elements and written
// again in UTF-8.
std::string Tree(const std::string& path) {
    // Dropping the blanks lets the indented file and the unindented copy compare equal, and
    // dumping both as UTF-8 evens out their encodings. A file that does not parse gives an empty
    // string.
    xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NOBLANKS | XML_PARSE_NONET);
    if (!doc)
        return {};
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc, &text, &size, "UTF-8");
    std::string tree(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
    // libxml2 hands over the dumped buffer, so it is freed here, after the string has copied it.
    xmlFree(text);
    xmlFreeDoc(doc);
    return tree;
}

class DataLogFiles : public ::testing::TestWithParam<bool> {};

TEST_P(DataLogFiles, TheSavedFileAndItsCopyAreValidAndHoldTheSameTree) {
    const bool withStylesheet = GetParam();
    const kora_test::ScratchFolder folder;
    XmlDataLogger logger;
    if (withStylesheet)
        logger.SetStylesheet("C:\\styles\\log.xsl");
    datalog_test::FillEveryElementKind(logger);
    logger.Save((folder / "run.gz").string(), true, true);

    const std::filesystem::path saved = folder / "run.xml";
    const std::filesystem::path copy = folder.Write("copy.xml", datalog_test::ReadGzip((folder / "run.gz").string()));
    for (const std::filesystem::path& file : {saved, copy}) {
        const datalog_test::CommandResult wellFormed = Xmllint("--noout " + Quoted(file));
        EXPECT_EQ(wellFormed.status, 0) << file << ": " << wellFormed.output;
        const datalog_test::CommandResult valid = Xmllint("--noout --relaxng " + Quoted(kSchema) + " " + Quoted(file));
        EXPECT_EQ(valid.status, 0) << file << ": " << valid.output;
    }
    const std::string tree = Tree(saved.string());
    // Tree returns an empty string on failure, so without this check two unreadable files would
    // count as equal.
    ASSERT_FALSE(tree.empty());
    EXPECT_EQ(Tree(copy.string()), tree);
    EXPECT_NE(tree.find("<Name>Temperature \xC2\xB0" "C</Name>"), std::string::npos);
    EXPECT_NE(tree.find("<U>\xC2\xB5s</U>"), std::string::npos);
    EXPECT_EQ(tree.find("xml-stylesheet") != std::string::npos, withStylesheet);
}

INSTANTIATE_TEST_SUITE_P(StylesheetInstruction, DataLogFiles, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? std::string("With") : std::string("Without");
                         });

TEST(DataLogFilesSchema, RefusesAFileThatLeavesTheTree) {
    const kora_test::ScratchFolder folder;
    XmlDataLogger logger;
    datalog_test::FillEveryElementKind(logger);
    std::string text;
    logger.GetXml(text);
    struct Case {
        const char* what;
        std::string from;
        std::string to;
    } cases[] = {
        {"a day without its leading zero", "<DD>", "<DD>"},
        {"a status other than PASS or FAIL", "<V>PASS</V>", "<V>pass</V>"},
        {"the test's verdict before its collections", "<DataSetCollection>",
         "<PassFail><DI><N>Status</N><V>PASS</V></DI></PassFail><DataSetCollection>"},
        {"no Transformed element", "<Transformed/>", ""},
    };
    const datalog_test::CommandResult original =
        Xmllint("--noout --relaxng " + Quoted(kSchema) + " " + Quoted(folder.Write("original.xml", text)));
    // The unchanged text must be valid first; otherwise a refusal below could have another cause
    // than the change.
    ASSERT_EQ(original.status, 0) << original.output;
    for (const Case& c : cases) {
        std::string changed = text;
        // Only the first match is changed, so each case breaks a single rule.
        const std::size_t at = changed.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.what;
        changed.replace(at, c.from.size(), c.to);
        if (c.from == "<DD>")
            changed.erase(at + c.to.size(), 1);  // "03" becomes "3"
        const datalog_test::CommandResult result =
            Xmllint("--noout --relaxng " + Quoted(kSchema) + " " + Quoted(folder.Write("changed.xml", changed)));
        EXPECT_NE(result.status, 0) << c.what;
    }
}

}  // namespace
