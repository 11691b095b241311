// The README's reference of the station attributes against the attribute
// tables the libraries take them from: every attribute of the tables is listed
// (and nothing else), and the default the README gives is the default, that
// is, delivering it to a fresh test changes nothing.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "algorithm_station.h"
#include "kora_test/test_files.h"

using namespace algorithm_test;

namespace {

std::string ReadFile(const std::string& path) {
    const std::string text = kora_test::ReadFileBytes(path);
    EXPECT_FALSE(text.empty()) << path;
    return text;
}

// The names of the rows of a table in a source file: the quoted text that opens
// each row ({"NAME", ...) between the line that names the table and its end.
std::vector<std::string> TableNames(const std::string& source, const std::string& table) {
    const std::size_t begin = source.find(table);
    EXPECT_NE(begin, std::string::npos) << table;
    const std::size_t end = source.find("\n};", begin);
    const std::string rows = source.substr(begin, end - begin);
    std::vector<std::string> names;
    const std::regex opener(R"re(\n\s*\{"([^"]+)",)re");
    for (std::sregex_iterator it(rows.begin(), rows.end(), opener), last; it != last; ++it)
        names.push_back((*it)[1]);
    return names;
}

// The README's rows "| `NAME` | meaning | unit | default | accepted |" in its
// section on the station attributes: name -> default (nothing for "—").
std::map<std::string, std::optional<std::string>> ReadmeAttributes() {
    const std::string readme = ReadFile(KORA_README);
    const std::size_t begin = readme.find("\n## Station attributes");
    EXPECT_NE(begin, std::string::npos);
    const std::size_t end = readme.find("\n## ", begin + 1);
    std::istringstream lines(readme.substr(begin, end - begin));
    std::map<std::string, std::optional<std::string>> attributes;
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("| `", 0) != 0)
            continue;
        std::vector<std::string> cells;
        std::istringstream pieces(line.substr(1));
        for (std::string cell; std::getline(pieces, cell, '|');)
            cells.push_back(cell.substr(1, cell.size() >= 2 ? cell.size() - 2 : 0));  // " x " -> "x"
        if (cells.size() < 5 || cells[0].size() < 3 || cells[0].front() != '`')
            continue;
        const std::string name = cells[0].substr(1, cells[0].size() - 2);
        if (name.find('`') != std::string::npos || name.find(".xml") != std::string::npos)
            continue;  // another table of the section
        const std::string& cell = cells[3];
        std::optional<std::string> value;
        if (cell == "`\"\"`")
            value = "";
        else if (cell.size() >= 2 && cell.front() == '`' && cell.back() == '`')
            value = cell.substr(1, cell.size() - 2);
        else
            EXPECT_EQ(cell, "—") << name << ": a default is a value in backticks or —";
        EXPECT_TRUE(attributes.emplace(name, value).second) << name << " is listed twice";
    }
    return attributes;
}

// Every field of the base inputs that an attribute sets.
auto BaseFields(const KORA_Algorithm_Vantor_SUB6_Base_Inputs& b) {
    return std::make_tuple(
        b.m_TriggerType, b.m_RxTriggerThreshold, b.m_FreqOffsetModeType, b.m_FreqOffsetSequenceDurationMs,
        b.m_MobileMsgsF3, b.m_MobileMsgsL1, b.m_CommandTimingProfile, b.m_RxSelfTestMode, b.m_TxSelfTestMode,
        b.m_TxSelfTestMeasurements, b.m_RxSelfTestMeasurements, b.m_SelfTestMeasNumberOfAverage,
        b.m_SelfTestMeasCaptureOffset, b.m_SelfTestTxPowerLimit, b.m_SelfTestAclrLimit, b.m_SelfTestEvmLimit,
        b.m_SelfTestVswrLimit, b.m_SelfTestSpecFlatLimit, b.m_SelfTestModulationLimit, b.m_SelfTestSemLimit,
        b.m_SelfTestObwLimit, b.m_FtmSeqTimeoutMs, b.m_FtmSeqTimeoutAuto, b.m_FtmSeqTimeoutStartMs,
        b.m_FtmSeqTimeoutStopMs, b.m_FtmSeqCmdBufferSize, b.m_EquipSeqTimeoutMs,
        b.m_EquipStartupResetInhibit);
}

static_assert(std::is_trivially_copyable_v<KORA_Algorithm_Vantor_SUB6_Inputs>);

std::vector<unsigned char> Bytes(const KORA_Algorithm_Vantor_SUB6_Inputs& in) {
    std::vector<unsigned char> bytes(sizeof in);
    std::memcpy(bytes.data(), &in, sizeof in);
    return bytes;
}

TEST(ReadmeAttributes, EveryAttributeOfTheTablesIsListedAndNothingElse) {
    const std::string source = KORA_ALGORITHM_BASE_SOURCES;
    const std::vector<std::string> nr =
        TableNames(ReadFile(source + "/NR_Attributes_tables.cpp"), "NR_AttributeRow kRows[]");
    // The table read here is the engine's.
    KORA_AttributeEngine engine;
    KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Register_NR_Attributes(&engine);
    ASSERT_EQ(nr.size(), engine.GetMapSize());
    std::set<std::string> tables(nr.begin(), nr.end());
    for (const std::string& name : nr)
        EXPECT_TRUE(engine.HasAttribute(name.c_str())) << name;
    const std::vector<std::string> base =
        TableNames(ReadFile(source + "/KORA_Algorithm_Vantor_SUB6_Base.cpp"), "BaseRow kBaseRows[]");
    EXPECT_GE(base.size(), 30u);
    tables.insert(base.begin(), base.end());
    tables.insert("ACTIVATE_SEQUENCE_MODE");

    const auto readme = ReadmeAttributes();
    for (const std::string& name : tables)
        EXPECT_EQ(readme.count(name), 1u) << name << " is missing from the README";
    for (const auto& [name, value] : readme)
        EXPECT_EQ(tables.count(name), 1u) << name << " is in the README but no table takes it";
}

TEST(ReadmeAttributes, TheDefaultsAreTheDefaults) {
    const auto readme = ReadmeAttributes();
    ASSERT_GT(readme.size(), 190u);
    for (const auto& [name, value] : readme) {
        if (!value)
            continue;
        SCOPED_TRACE(name + " = " + *value);
        Station station;
        if (name == "ACTIVATE_SEQUENCE_MODE") {
            SequenceControl control(&station.session);
            station.Bind(control);
            const bool before = SequenceControl::SequenceModeEnabled(&station.session);
            EXPECT_TRUE(control.AddAttribute(name.c_str(), value->c_str()));
            EXPECT_EQ(SequenceControl::SequenceModeEnabled(&station.session), before);
            continue;
        }
        Measure measure(&station.session);
        station.Bind(measure);
        // An attribute nobody takes brings the first carrier's block in line
        // with the current fields, as every attribute does.
        measure.AddAttribute("NOT_AN_ATTRIBUTE", "");
        const std::vector<unsigned char> before = Bytes(measure.Inputs());
        const auto baseBefore = BaseFields(measure.BaseInputs());
        bool taken = false;
        try {
            taken = measure.AddAttribute(name.c_str(), value->c_str());
        } catch (const std::exception& e) {
            ADD_FAILURE() << "refused: " << e.what();
        } catch (const KORA_Exception& e) {
            ADD_FAILURE() << "refused: " << e.get_ExceptionText();
        }
        EXPECT_TRUE(taken);
        EXPECT_TRUE(Bytes(measure.Inputs()) == before) << "the default changed the test's inputs";
        EXPECT_TRUE(BaseFields(measure.BaseInputs()) == baseBefore) << "the default changed the base inputs";
        EXPECT_TRUE(station.Errors().empty()) << station.Errors().front();
    }
}

}  // namespace
