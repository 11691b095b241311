// Single functional identifiers: the ones other code reads, and the spellings
// and look-alike rows the declarations single out.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "ApplicationException.h"
#include "BandHelper.h"
#include "Common_IDs.h"
#include "FunctionalIDs.h"
#include "FunctionalIDsCatalogue.h"
#include "ValueFormatters.h"

namespace {

namespace F = FunctionalIDs;

// Seeds the output with "previous" and hands both pointers to the record's formatter. A formatter
// that writes replaces the seed, and one that leaves its output alone returns "previous", so the
// two cases can be told apart. The formatter is called without a null check, so pass only records
// that name one; many rows hold a null formatter.
std::string Format(const ParameterIDRecord& record, std::int32_t value) {
    std::string text = "previous";
    record.formatter(&value, &text);
    return text;
}

// Flattens a table into one list, group by group and in record order within each group. The
// entries are the catalogue's own pointers and not copies, so a caller can compare them with the
// address of a named record, as the test of the band rows does. A group of plain texts adds
// nothing.
std::vector<const ParameterIDRecord*> RecordsOf(const F::Catalogue::Table& table) {
    std::vector<const ParameterIDRecord*> out;
    for (const F::Catalogue::Group& g : table.groups) {
        out.insert(out.end(), g.records.begin(), g.records.end());
    }
    return out;
}

// One row of literal expectations. The records hold their texts as strings, so comparing them with
// these pointers compares contents. An empty literal demands an empty text; it does not mean "not
// checked".
struct Expected {
    const ParameterIDRecord* record;
    const char* key;
    const char* displayName;
    const char* unit;
};

// The records that report writers and the handset plug-in read.
TEST(FunctionalIdEntries, RecordsReadByOtherSubsystems) {
    const Expected read[] = {
        {&F::Band, "Band", "Band", ""},
        {&F::SegmentID, "SegmentID", "SegmentID", ""},
        {&F::Device, "Device", "Device", ""},
        {&F::Segment_Duration, "Segment Duration", "Segment Duration", ""},  // the writers add "ms"
        {&F::SCS_KHz_Info, "SCS_KHz_Info", "SCS_KHz_Info", ""},
        {&F::NB_ID_Info, "NB_ID_Info", "NB_ID_Info", ""},
        {&F::NDRSTATE, "NDRSTATE", "NDRSTATE", ""},
        {&F::PLL_ID_info, "PLL_ID_info", "PLL_ID_info", ""},
    };
    for (const Expected& e : read) {
        EXPECT_EQ(e.record->key, e.key);
        EXPECT_EQ(e.record->displayName, e.displayName) << e.key;
        EXPECT_EQ(e.record->unit, e.unit) << e.key;
    }
    // This constant is a plain character text and not a record, so it needs the string comparison;
    // EXPECT_EQ would compare two addresses.
    EXPECT_STREQ(F::StationKeys::StationConfigGPIBTimeout_s, "StationConfigGPIBTimeout_s");

    // The band rows print a band as the band helper names it.
    for (const std::int32_t band : {0, 107, 1576, 20037, 111, 0xFFFF}) {
        // The expected text comes from the helper itself, so a change in its naming is followed
        // here without an edit. The literal "n77" after the loop ties one value down, because the
        // loop alone would also pass if both sides changed together.
        EXPECT_EQ(Format(F::Band, band), CBandHelper::BandToName(band)) << band;
    }
    EXPECT_EQ(Format(F::Band, 1576), "n77");
}

// Holds a whole table to a naming rule: a row whose key contains "Band" uses the band formatter,
// and the others have none. Display name equals key, the unit is empty and the level is 0. A new
// row in this table that breaks the pattern needs its own exception, as Rx_Selected_Chain has.
TEST(FunctionalIdEntries, BandRowsShareTheBandFormatter) {
    for (const ParameterIDRecord* r : RecordsOf(F::Catalogue::TestBandChannelPower)) {
        // This row is left out because its display name differs from its key and its formatter
        // prints receive chains. Its values are checked after the loop.
        if (r == &F::Rx_Selected_Chain) {
            continue;
        }
        // The search is case-sensitive and matches anywhere in the key. "Co-ex GSM Band" contains
        // "Band" and so calls for the formatter, while "WCDMA ILPC exc count C1" does not and must
        // have a null one.
        const bool isBand = r->key.find("Band") != std::string::npos;
        EXPECT_EQ(r->formatter, isBand ? &FormatBandValue : nullptr) << r->key;
        EXPECT_EQ(r->displayName, r->key);
        EXPECT_EQ(r->unit, "");
        EXPECT_EQ(r->level, 0);
    }
    EXPECT_EQ(F::Rx_Selected_Chain.displayName, "Rx Selected Chain");
    // The blank after "DRx" is part of the formatter's text; the comparison is exact, so trimming
    // it would fail here.
    EXPECT_EQ(Format(F::Rx_Selected_Chain, 4), "PRx+DRx ");
    EXPECT_EQ(F::WCDMA_ILPC_exc_count_C1.key, "WCDMA ILPC exc count C1");
    EXPECT_EQ(F::WCDMA_ILPC_SubStep_C1.key, "WCDMA_ILPC_SubStep C1");
    EXPECT_EQ(F::LTE_Tx_Pwr_min_.key, "LTE Tx Pwr(min)");
    EXPECT_EQ(F::Co_ex_GSM_Band.key, "Co-ex GSM Band");

    // Same text as the common repository key, another constant.
    EXPECT_EQ(F::TesterName.key, CommonIDs::TesterName);
    // The record's key is a string with its own storage, so its characters sit at another address
    // than the common constant even though the text is equal. The casts to void pointers make this
    // a comparison of addresses.
    EXPECT_NE(static_cast<const void*>(F::TesterName.key.c_str()), CommonIDs::TesterName);
}

// Some keys name two records, so a key alone does not identify a row and code has to use the
// constant it means. The loop proves that each pair is two objects with one key, and the checks
// after it pin the values by which most pairs differ. Merging a pair, or swapping a constant with
// its "_2" partner, would change units, levels or printed texts.
TEST(FunctionalIdEntries, RowsWithTheSameKeyKeepTheirOwnValues) {
    struct Pair {
        // References keep the identity of the records: taking the address of a member gives the
        // address of the constant itself, which the inequality check in the loop depends on.
        const ParameterIDRecord& first;
        const ParameterIDRecord& second;
        const char* key;
    };
    const Pair pairs[] = {
        {F::PowerSupplyToggleDelay, F::PowerSupplyToggleDelay_2, "PowerSupplyToggleDelay"},
        {F::PowerSupplyPowerUpDelay, F::PowerSupplyPowerUpDelay_2, "PowerSupplyPowerUpDelay"},
        {F::RXChain, F::RXChain_2, "RXChain"},
        {F::Fading_Scenario, F::Fading_Scenario_2, "Fading Scenario"},
        {F::PassFailStatus, F::PassFailStatus_2, "PassFailStatus"},
        {F::VerifyFWVersionResult, F::VerifyFWVersionResult_2, "VerifyFWVersionResult"},
        {F::AptCharTblV3Present, F::AptCharTblV3Present_2, "AptCharTblV3Present"},
    };
    for (const Pair& p : pairs) {
        EXPECT_NE(&p.first, &p.second);
        EXPECT_EQ(p.first.key, p.key);
        EXPECT_EQ(p.second.key, p.key);
    }
    // Set-up rows at level 1000 against the phone-control rows in milliseconds.
    for (const Pair& p : {pairs[0], pairs[1]}) {
        EXPECT_EQ(p.first.unit, "");
        EXPECT_EQ(p.first.level, 1000);
        EXPECT_EQ(p.second.unit, "ms");
        EXPECT_EQ(p.second.level, 0);
    }
    // The two receive-chain rows differ only in the chain types they print.
    EXPECT_EQ(F::RXChain.displayName, "RX Chain");
    EXPECT_EQ(F::RXChain_2.displayName, "RX Chain");
    EXPECT_EQ(Format(F::RXChain, 2), "DIVERSITY");
    EXPECT_EQ(Format(F::RXChain_2, 2), "DUAL");
    EXPECT_EQ(Format(F::RXChain_2, 6), "SHDR");
    // The value 6 is known to the second row's formatter only. The first row's formatter raises an
    // exception for it, so a caller that prints arbitrary values through a record must expect a
    // throw as well as a text.
    EXPECT_THROW(Format(F::RXChain, 6), CApplicationException);
    // The setting and the result "Fading Scenario".
    EXPECT_EQ(F::Fading_Scenario.displayName, "Fading Scenario");
    EXPECT_EQ(F::Fading_Scenario.unit, "");
    EXPECT_EQ(F::Fading_Scenario.level, 1000);
    // Display name and unit are compared character by character, the one-blank unit included. The
    // setting above has an empty unit, so " " and "" are different values here.
    EXPECT_EQ(F::Fading_Scenario_2.displayName, "Fading Scnario");
    EXPECT_EQ(F::Fading_Scenario_2.unit, " ");
    EXPECT_EQ(F::Fading_Scenario_2.level, 0);
    // The firmware result: the call-box row, then the plain one at level 1000.
    EXPECT_EQ(F::VerifyFWVersionResult.displayName, "Call Box FW Version");
    EXPECT_EQ(F::VerifyFWVersionResult.level, 0);
    EXPECT_EQ(F::VerifyFWVersionResult_2.displayName, "VerifyFWVersionResult");
    EXPECT_EQ(F::VerifyFWVersionResult_2.level, 1000);
    EXPECT_EQ(F::PassFailStatus.displayName, "Pass/Fail status of test");
    EXPECT_EQ(F::PassFailStatus_2.displayName, "Pass/Fail status of test");
    // The repeated presence flag repeats its values too.
    EXPECT_EQ(F::AptCharTblV3Present_2.displayName, F::AptCharTblV3Present.displayName);
    EXPECT_EQ(F::AptCharTblV3Present_2.level, 1000);
    EXPECT_EQ(F::AptCharTblV3Present.level, 1000);
}

// Display names cannot be derived from keys or constant names, so these rows are pinned as literal
// texts. "Send KeyPress " ends in a blank in both columns, while "SpurPeakPwr" has the blank in
// its display name only. Tidying a text in the declarations fails here.
TEST(FunctionalIdEntries, BlanksAndSpellingsBelongToTheTexts) {
    const Expected texts[] = {
        {&F::Send_KeyPress_, "Send KeyPress ", "Send KeyPress ", ""},
        {&F::SpurPeakPwr, "SpurPeakPwr", "Spur Peak Power ", "dBm"},
        {&F::Char_XML_File_Name, "Char_XML_File_Name", "", ""},
        {&F::Primary_PCC_Get_Rx_Measurements, "Primary/PCC Get_Rx_Measurements",
         "Primary/PCC Get_Rx_Measurements", ""},
        {&F::Test_with_CW_tone_only, "Test with CW tone only", "Test with CW tone only", ""},
        {&F::PowerReportInteral, "PowerReportInteral", "Power Report Interval", ""},
        {&F::AntSwitching, "AntSwitching", "Enable Antennna Port Switching", ""},
        {&F::GuardBand, "GuardBand", "Guard Band Width", "MHz"},
        {&F::MarkerTime, "MarkerTime", "Marker Time", "millisec"},
        {&F::TemperatureMeasuredPreSoak, "TemperatureMeasuredPreSoak", "Temp Measured", "C"},
        {&F::CTEManagerVoltageSetting, "CTEManagerVoltageSetting", "Voltage", "V"},
        {&F::NVKUploadStatus, "NVKUploadStatus", "NVK Upload Status", "bool"},
        {&F::SweepTimeMS, "SweepTimeMS", "SweepTime", "ms"},
        {&F::SweepTimeSec, "SweepTimeSec", "SweepTime", "sec"},
        {&F::stdevI, "stdevI", "stdev I", ""},
        {&F::maxI, "maxI", "max I", "mA"},
        {&F::LoadTunerFreq, "LoadTunerFreq", "Frequency", "GHz"},
        {&F::MoveTuner_S21_Y, "MoveTuner_S21_Y", "s21 y", ""},
        {&F::MoveTuner_tunerLossAt50ohm, "MoveTuner_tunerLossAt50ohm", "Tuner Loss At 50ohm Position", "dB"},
        {&F::LoadTunerFreqDetermination, "LoadTunerFreqDetermination", "LoadTunerFreqDetermination", ""},
        {&F::ForceClearAPIVersion, "ForceClearAPIVersion", "Version", ""},
        {&F::_bank_, "_bank_", "_bank_", ""},
    };
    for (const Expected& e : texts) {
        EXPECT_EQ(e.record->key, e.key);
        // The quotes around the key make a trailing blank visible in the failure message.
        EXPECT_EQ(e.record->displayName, e.displayName) << '"' << e.key << '"';
        EXPECT_EQ(e.record->unit, e.unit) << '"' << e.key << '"';
    }
    EXPECT_EQ(F::ForceClearAPIVersion.formatter, &FormatPrintOutCheckValue);
    // Two constants whose names differ only by underscores have different number bases: "bank" is
    // shown in base 16 and "_bank_" in base 10.
    EXPECT_EQ(F::bank.radix, 16);
    EXPECT_EQ(F::_bank_.radix, 10);

    // The one record whose display name is empty.
    int empty = 0;
    // Counts over every table, not only the rows above. Char_XML_File_Name has an empty display
    // name, so a second such row anywhere in the catalogue would raise the count to 2.
    for (const F::Catalogue::Table* table : F::Catalogue::Tables()) {
        for (const ParameterIDRecord* r : RecordsOf(*table)) {
            empty += r->displayName.empty() ? 1 : 0;
        }
    }
    EXPECT_EQ(empty, 1);

    EXPECT_STREQ(F::IsFBRxSupported, "IsFBRxSupported");
    EXPECT_STREQ(F::IsFBRxVSWRSupported, "IsFBRxVSWRSupported");
    EXPECT_STREQ(F::UDASAppPathAndName, "UDASAppPathAndName");
    EXPECT_STREQ(F::UDASAppStartTOSec, "UDASAppStartTOSec");
}

TEST(FunctionalIdEntries, StationKeysAreExactTexts) {
    namespace S = F::StationKeys;
    EXPECT_STREQ(S::HWID, "HWID");
    EXPECT_STREQ(S::HWID_2, "HWID");
    // The two constants have equal text but must have different addresses. Separate character
    // arrays guarantee that; two pointers to equal string literals would not, because the compiler
    // may store such literals once.
    EXPECT_NE(static_cast<const void*>(S::HWID), static_cast<const void*>(S::HWID_2));
    EXPECT_STREQ(S::FTMRFTestClearResouceAllocations, "FTMRFTestClearResouceAllocations");
    EXPECT_STREQ(S::Save_UE_log_packets_to_Text, "Save UE log packets to Text");
    EXPECT_STREQ(S::WCDMA_Supported_Applications, "WCDMA Supported Applications");
    const std::string driver = S::C_Windows_SysNative_drivers_vnusbser_sys;
    EXPECT_EQ(driver, "C:\\Windows\\SysNative\\drivers\\vnusbser.sys");
    // The literal doubles each backslash, but the text holds one for each separator: after "C:",
    // "Windows", "SysNative" and "drivers", which makes four.
    EXPECT_EQ(std::count(driver.begin(), driver.end(), '\\'), 4);

    // Texts shared with the common identifiers: the same keys.
    const std::pair<const char*, const char*> shared[] = {
        {S::MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG, CommonIDs::MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG},
        {S::MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG_DUT, CommonIDs::MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG_DUT},
        {S::MULTIPLEX_MANAGER_CONFIG_FILE, CommonIDs::MULTIPLEX_MANAGER_CONFIG_FILE},
        {S::DomainName, CommonIDs::DomainName},
        {S::BRIXLibraryMode, CommonIDs::BRIXLibraryMode},
        {S::BRIX_COM_PORT, CommonIDs::BRIX_COM_PORT},
    };
    // Only the texts have to agree. Two constants with different addresses pass, so nothing here
    // allows code to compare these keys by pointer.
    for (const auto& [here, common] : shared) {
        EXPECT_STREQ(here, common);
    }
}

// The loop holds the whole phone-control table to one shape: the display name repeats the key, and
// the unit is either empty or "ms". The timeouts after it show the "ms" case and the counts the
// empty one.
TEST(FunctionalIdEntries, PhoneControlRowsShowTheirOwnValues) {
    for (const ParameterIDRecord* r : RecordsOf(F::Catalogue::PhoneControl)) {
        EXPECT_EQ(r->displayName, r->key);
        EXPECT_TRUE(r->unit.empty() || r->unit == "ms") << r->key;
    }
    EXPECT_EQ(F::Phone_Comport_Timeout.unit, "ms");
    EXPECT_EQ(F::Phone_Single_Node_Test_Timeout.unit, "ms");
    EXPECT_EQ(F::Max_Num_Attempt.unit, "");
    EXPECT_EQ(F::Num_of_Times_to_Send_the_Keypress.unit, "");
    EXPECT_EQ(Format(F::Phone_Reset_Method, 1), "Soft Reset");
    EXPECT_EQ(Format(F::CallbackEvent, -1), "ForgetAllCallbacks");
    // The value 8 has no event name of its own, and the formatter linked into this program writes
    // a fallback text. A formatter that ignored the value would leave "previous" in place and
    // fail.
    EXPECT_EQ(Format(F::CallbackEvent, 8), "UnknownEvent");
    EXPECT_EQ(Format(F::Technology_2nd_Phone, 18), "NR5G SUB6");
}

TEST(FunctionalIdEntries, CharacterizationLevelsFollowTheirGroups) {
    const auto& groups = F::Catalogue::CharacterizationLoadTuner.groups;
    ASSERT_EQ(groups.size(), 5u);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        // The first and last groups carry level 1000, the three between them level 0. With 20
        // flags and 5 paths that makes 25 rows, the count the table test expects for this table.
        // Inserting a group shifts these indices.
        const bool setUp = g == 0 || g == 4;  // presence flags and file paths
        for (const ParameterIDRecord* r : groups[g].records) {
            EXPECT_EQ(r->level, setUp ? 1000 : 0) << r->key;
        }
    }
    // Scattering parameters: lower-case display names, no unit.
    for (const ParameterIDRecord* r : groups[3].records) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. "MoveTuner_S21_Y" passes it; "MoveTuner_tunerLossAt50ohm" does not and keeps its
        // capitals and its "dB" unit.
        if (r->key.rfind("MoveTuner_S", 0) == 0) {
            // The parameter is an unsigned char because std::isupper is undefined for negative
            // values other than EOF, which a plain char may hold.
            EXPECT_TRUE(std::none_of(r->displayName.begin(), r->displayName.end(), [](unsigned char c) {
                return std::isupper(c);
            })) << r->displayName;
            EXPECT_EQ(r->unit, "") << r->key;
        }
    }
}

TEST(FunctionalIdEntries, RFPathsAndConverterRatesFollowTheirPattern) {
    const auto& groups = F::Catalogue::RFPathConverterSegment.groups;
    ASSERT_EQ(groups.size(), 8u);
    const char* const paths[] = {"Rx0", "Rx1", "Tx", "Tx1", "Rx2", "Rx3"};
    const char* const items[] = {"Device", "SigPath", "AntPath", "AntNum", "PLLID", "NBID", "LaneID"};
    for (std::size_t p = 0; p < std::size(paths); ++p) {
        // The inner loop indexes the group by item number, so a wrong size has to stop the test
        // before that access.
        ASSERT_EQ(groups[p].records.size(), std::size(items));
        for (std::size_t i = 0; i < std::size(items); ++i) {
            const ParameterIDRecord& r = *groups[p].records[i];
            // Key text comes from the position: group 2 with item 3 must give "AntNum Tx". The
            // path list follows the groups' order, in which Tx and Tx1 come before Rx2 and Rx3.
            EXPECT_EQ(r.key, std::string(items[i]) + " " + paths[p]);
            EXPECT_EQ(r.displayName, r.key);
            EXPECT_EQ(r.unit, "");
        }
    }

    // One array; its elements in family order, each carrier in turn.
    ASSERT_EQ(std::size(F::ConverterRates), 21u);
    const char* const carriers[] = {"Pcc", "Scc1", "Scc2", "Scc3", "Scc4", "Scc5", "Scc6"};
    const struct {
        const char* spelling;
        const char* displayName;
    } families[] = {{"Adc", "ADC Rate"}, {"DAC", "DAC Rate"}, {"ETDAC", "ETDAC Rate"}};
    // Runs on across the families and is not reset for each one. ADC takes 0 to 6, DAC 7 to 13 and
    // ETDAC 14 to 20, so index 9 must be "Scc2_DAC_Rate".
    std::size_t n = 0;
    for (const auto& family : families) {
        for (const char* carrier : carriers) {
            const ParameterIDRecord& r = F::ConverterRates[n];
            EXPECT_EQ(r.key, std::string(carrier) + "_" + family.spelling + "_Rate");
            EXPECT_EQ(r.displayName, family.displayName);
            EXPECT_EQ(r.unit, "KHz");
            // The catalogue must point at the array element itself; an equal copy would fail this
            // address comparison.
            EXPECT_EQ(groups[6].records[n], &r);
            ++n;
        }
    }
    // The named rates are other names for array elements. Checking both ends ties the names to the
    // array, so reordering the elements without the names shows up here.
    EXPECT_EQ(&F::Pcc_Adc_Rate, &F::ConverterRates[0]);
    EXPECT_EQ(&F::Scc6_ETDAC_Rate, &F::ConverterRates[20]);
}

TEST(FunctionalIdEntries, TestCasesKeepTheirNamesAndNumbers) {
    namespace T = F::TestCases;
    const struct {
        // A reference, so the table looks at the real constant. NO_TEST_NUMBER in the last column
        // is the marker for a case without a number, and it must match exactly like a real number.
        const TestIDRecord& test;
        const char* name;
        const char* displayName;
        std::int32_t number;
    } cases[] = {
        {T::AddRadiatedCalConfig, "AddRadiatedCalConfig", "AddRadiatedCalConfig",
         TestIDRecord::NO_TEST_NUMBER},
        {T::SBI_Write, "SBI_Write", "SBI_Write", TestIDRecord::NO_TEST_NUMBER},
        {T::SBI_Dump, "SBI Dump", "SBI Dump", -20},
        {T::FadingInitEnvironment, "FadingInitEnvironment", "Initialize Fading Environment", 5},
        {T::Common_CopyFileV2, "Common_CopyFileV2", "Copy File V2", -68},
        {T::CheckSum, "CheckSum", "CheckSum", -10},
        {T::Generic_Diag_Command, "Generic Diag Command", "Generic Diag Command",
         TestIDRecord::NO_TEST_NUMBER},
        {T::IQ_Capture, "IQ Capture", "IQ Capture", 287},
        {T::TxPDMSweep, "TxPDMSweep", "TxPDMSweep", -130},
        {T::PowerAccumulatorV2, "PowerAccumulatorV2", "PowerAccumulatorV2", TestIDRecord::NO_TEST_NUMBER},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.test.name, c.name);
        EXPECT_EQ(c.test.displayName, c.displayName) << c.name;
        EXPECT_EQ(c.test.testNumber, c.number) << c.name;
    }
    // Test cases and parameter rows of the same text are separate constants.
    EXPECT_EQ(T::CheckSum.name, F::CheckSum.key);
    EXPECT_EQ(T::FTMCtoN.name, F::FTMCtoN.key);
    EXPECT_EQ(T::MeasureCurrent.name, F::MeasureCurrent.key);
    EXPECT_EQ(T::NV_Compensation.name, F::NV_Compensation.key);

    // Six display names of their own; all others equal the name.
    std::vector<std::string> own;
    for (const TestIDRecord* t : F::Catalogue::TestCaseList()) {
        if (t->displayName != t->name) {
            own.push_back(t->name);
        }
    }
    // Comparing vectors checks the order as well as the names, so the six must appear in this
    // order in the test case list.
    EXPECT_EQ(own, (std::vector<std::string>{"FadingInitEnvironment", "Common_EFSGroupInfo",
                                             "Common_WriteFileToEFS", "Common_DeleteEFSItem",
                                             "Common_SynctoEFS", "Common_CopyFileV2"}));
    EXPECT_EQ(F::Catalogue::TestCaseList().front(), &T::AddRadiatedCalConfig);
    EXPECT_EQ(F::Catalogue::TestCaseList().back(), &T::PowerAccumulatorV2);
}

}  // namespace
