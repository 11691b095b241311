// The base attributes every algorithm takes, the sequence-mode switch, and the
// small services of the common base: the self-test mode, the path-loss
// manager and the verdict and self-test texts.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "algorithm_station.h"

using namespace algorithm_test;

namespace {

using BaseInputs = KORA_Algorithm_Vantor_SUB6_Base_Inputs;

// One attribute delivery and the proof that it worked. The predicate lets fields of different
// types share one table. A new row should expect a value other than the field's default, since a
// default would satisfy the predicate even if the attribute were ignored.
struct Row {
    const char* name;
    const char* value;
    std::function<bool(const BaseInputs&)> holds;  // what the record shows afterwards
};

}  // namespace

// Every base attribute, through an RFDAX object and through a sequence
// control alike: consumed, and the field takes its value.
TEST(BaseAttributes, EveryRowTakesItsValue) {
    // SELF_TEST_MODE and TX_SELF_TEST_MODE write the same field, as do SELF_TEST_MEASUREMENTS and
    // TX_SELF_TEST_MEASUREMENTS, so each pair shares one predicate target. The decimal values,
    // such as -21.5 and 1.5, are exact in binary, which is why plain == is enough. The command
    // buffer size row wraps: 65537 is 65536 + 1, so its low 16 bits leave 1.
    const std::vector<Row> rows = {
        {"BASE_COMMON_TRIGGER_TYPE", "Rx", [](const BaseInputs& b) { return b.m_TriggerType == 1; }},
        {"BASE_COMMON_RX_TRIGGER_THRESHOLD", "-21.5",
         [](const BaseInputs& b) { return b.m_RxTriggerThreshold == -21.5; }},
        {"BASE_COMMON_FREQ_OFFSET_MODE_TYPE", "SEQUENCE",
         [](const BaseInputs& b) { return b.m_FreqOffsetModeType == 1; }},
        {"BASE_COMMON_FREQ_OFFSET_SEQUENCE_DURATION_MS", "120",
         [](const BaseInputs& b) { return b.m_FreqOffsetSequenceDurationMs == 120; }},
        {"BASE_MOBILE_MSGS_F3", "TRUE", [](const BaseInputs& b) { return b.m_MobileMsgsF3; }},
        {"BASE_MOBILE_MSGS_L1", "1", [](const BaseInputs& b) { return b.m_MobileMsgsL1; }},
        {"BASE_MOBILE_FTM_SEQ_TIMEOUT_MS", "7000",
         [](const BaseInputs& b) { return b.m_FtmSeqTimeoutMs == 7000; }},
        {"BASE_MOBILE_FTM_SEQ_TIMEOUT_AUTO", "FALSE",
         [](const BaseInputs& b) { return !b.m_FtmSeqTimeoutAuto; }},
        {"BASE_MOBILE_FTM_SEQ_TIMEOUT_START_MS", "6000",
         [](const BaseInputs& b) { return b.m_FtmSeqTimeoutStartMs == 6000; }},
        {"BASE_MOBILE_FTM_SEQ_TIMEOUT_STOP_MS", "1500",
         [](const BaseInputs& b) { return b.m_FtmSeqTimeoutStopMs == 1500; }},
        // The low 16 bits of the number.
        {"BASE_MOBILE_FTM_SEQ_COMMAND_BUFFER_SIZE", "65537",
         [](const BaseInputs& b) { return b.m_FtmSeqCmdBufferSize == 1; }},
        {"SELF_TEST_MODE", "ON",
         [](const BaseInputs& b) { return b.m_TxSelfTestMode == KORA_TX_SELF_TEST_MODE_ON; }},
        {"TX_SELF_TEST_MODE", "DUAL",
         [](const BaseInputs& b) { return b.m_TxSelfTestMode == KORA_TX_SELF_TEST_MODE_DUAL; }},
        {"RX_SELF_TEST_MODE", "ON", [](const BaseInputs& b) { return b.m_RxSelfTestMode == 1; }},
        {"SELF_TEST_MEASUREMENTS", "POWER,,EVM,",
         [](const BaseInputs& b) {
             // Empty items are dropped: the doubled comma and the trailing one in "POWER,,EVM,"
             // add nothing, so two names remain.
             return b.m_TxSelfTestMeasurements == std::vector<std::string>{"POWER", "EVM"};
         }},
        {"TX_SELF_TEST_MEASUREMENTS", "SEM",
         [](const BaseInputs& b) { return b.m_TxSelfTestMeasurements == std::vector<std::string>{"SEM"}; }},
        {"RX_SELF_TEST_MEASUREMENTS", ",A,B",
         [](const BaseInputs& b) {
             // A leading comma adds no empty first item either.
             return b.m_RxSelfTestMeasurements == std::vector<std::string>{"A", "B"};
         }},
        {"SELF_TEST_MEAS_NUMBER_OF_AVERAGE", "4",
         [](const BaseInputs& b) { return b.m_SelfTestMeasNumberOfAverage == 4; }},
        {"SELF_TEST_MEAS_CAPTURE_OFFSET", "33",
         [](const BaseInputs& b) { return b.m_SelfTestMeasCaptureOffset == 33; }},
        {"SELF_TEST_MEAS_Tx_POWER_LIMIT", "-10",
         [](const BaseInputs& b) { return b.m_SelfTestTxPowerLimit == -10.0; }},
        {"SELF_TEST_MEAS_Tx_POWER_EVM_LIMIT", "1.5",
         [](const BaseInputs& b) { return b.m_SelfTestEvmLimit == 1.5; }},
        {"SELF_TEST_MEAS_Tx_POWER_ACLR_LIMIT", "2.5",
         [](const BaseInputs& b) { return b.m_SelfTestAclrLimit == 2.5; }},
        {"SELF_TEST_MEAS_Tx_POWER_VSWR_LIMIT", "3.5",
         [](const BaseInputs& b) { return b.m_SelfTestVswrLimit == 3.5; }},
        {"SELF_TEST_MEAS_Tx_POWER_SPECFLAT_LIMIT", "4.5",
         [](const BaseInputs& b) { return b.m_SelfTestSpecFlatLimit == 4.5; }},
        {"SELF_TEST_MEAS_Tx_POWER_MODULATION_LIMIT", "5.5",
         [](const BaseInputs& b) { return b.m_SelfTestModulationLimit == 5.5; }},
        {"SELF_TEST_MEAS_Tx_POWER_SEM_LIMIT", "6.5",
         [](const BaseInputs& b) { return b.m_SelfTestSemLimit == 6.5; }},
        {"SELF_TEST_MEAS_Tx_POWER_OBW_LIMIT", "7.5",
         [](const BaseInputs& b) { return b.m_SelfTestObwLimit == 7.5; }},
        {"FTM_COMMAND_TIMING_PROFILE", "YES", [](const BaseInputs& b) { return b.m_CommandTimingProfile; }},
        {"BASE_EQUIP_SEQ_TIMEOUT_MS", "30000",
         [](const BaseInputs& b) { return b.m_EquipSeqTimeoutMs == 30000; }},
        {"BASE_EQUIP_STARTUP_RESET_INHIBIT", "FALSE",
         [](const BaseInputs& b) { return !b.m_EquipStartupResetInhibit; }},
    };
    for (const Row& row : rows) {
        // A new station for each row keeps the values and logged errors of one row out of the
        // next.
        Station station;
        Measure measure(&station.session);
        // The return value only says that the name was consumed; whether the value arrived is a
        // separate question, answered by the predicate.
        EXPECT_TRUE(measure.AddAttribute(row.name, row.value)) << row.name;
        EXPECT_TRUE(row.holds(measure.BaseInputs())) << row.name;
        SequenceControl control(&station.session);  // resets them
        EXPECT_TRUE(control.AddAttribute(row.name, row.value)) << row.name;
        EXPECT_TRUE(row.holds(control.BaseInputs())) << row.name;
        // Read last, so it covers the delivery through the measure and the one through the
        // control.
        EXPECT_TRUE(station.Errors().empty()) << row.name;
    }
}

// Texts the rows do not know.
TEST(BaseAttributes, UnknownTextsOfTheEnumeratedRows) {
    Station station;
    Measure measure(&station.session);
    // A reference, so each check below sees the effect of the latest delivery.
    BaseInputs& b = measure.BaseInputs();
    // Sets the field to 1 first: without it, an ignored "rx" could not be told from one that was
    // read as 0.
    measure.AddAttribute("BASE_COMMON_TRIGGER_TYPE", "Rx");
    EXPECT_TRUE(measure.AddAttribute("BASE_COMMON_TRIGGER_TYPE", "rx"));  // exact: left unchanged
    EXPECT_EQ(b.m_TriggerType, 1);
    EXPECT_TRUE(measure.AddAttribute("BASE_COMMON_TRIGGER_TYPE", "Tx"));
    EXPECT_EQ(b.m_TriggerType, 0);
    // This row treats an unknown text differently from the trigger type: instead of keeping the
    // old value it stores 2, distinct from 1 for SEQUENCE and 0 for NONSEQUENCE.
    EXPECT_TRUE(measure.AddAttribute("BASE_COMMON_FREQ_OFFSET_MODE_TYPE", "sequence"));
    EXPECT_EQ(b.m_FreqOffsetModeType, 2);
    measure.AddAttribute("BASE_COMMON_FREQ_OFFSET_MODE_TYPE", "NONSEQUENCE");
    EXPECT_EQ(b.m_FreqOffsetModeType, 0);
    // Neither of these two rows logs a text it does not know, unlike the self-test modes below.
    EXPECT_TRUE(station.Errors().empty());

    // A refused self-test mode is OFF, consumed and logged; the other mode stays.
    measure.AddAttribute("TX_SELF_TEST_MODE", "DUAL");
    // GetSelfTestMode reports the Tx mode; the Rx deliveries that follow must not change its
    // answer.
    EXPECT_EQ(measure.GetSelfTestMode(&station.session), KORA_TX_SELF_TEST_MODE_DUAL);
    measure.AddAttribute("RX_SELF_TEST_MODE", "ON");
    // The Rx mode is ON at this point, so the 0 read next comes from the refusal and not from a
    // default.
    EXPECT_TRUE(measure.AddAttribute("RX_SELF_TEST_MODE", "BAD"));
    EXPECT_EQ(b.m_RxSelfTestMode, 0);
    EXPECT_EQ(measure.GetSelfTestMode(&station.session), KORA_TX_SELF_TEST_MODE_DUAL);
    EXPECT_TRUE(measure.AddAttribute("TX_SELF_TEST_MODE", "HALF"));
    EXPECT_EQ(measure.GetSelfTestMode(&station.session), KORA_TX_SELF_TEST_MODE_OFF);
    // The messages come in delivery order, and their lists differ: DUAL is offered for the Tx mode
    // only.
    EXPECT_EQ(station.Errors(),
              (std::vector<std::string>{
                  "Invalid input for Self Test Mode: (BAD). Supported values: OFF, ON",
                  "Invalid input for Self Test Mode: (HALF). Supported values: OFF, ON, DUAL"}));
    for (const KORA_LogLine& line : station.log.Lines()) {
        EXPECT_EQ(line.code, 0);
    }
}

// A number or switch of a base row is read whole: anything else throws a
// KORA_Exception that names the attribute and the value, and the field keeps
// what it held.
TEST(BaseAttributes, NumbersAndSwitchesAreReadWholeOrRefused) {
    // Each value has a tempting partial reading that must not be taken: "30s" as 30, "-1" wrapped
    // round to 4294967295, "-10,5" cut to -10, and the misspelt "TURE" as FALSE.
    const struct {
        const char* name;
        const char* value;
        const char* message;
    } cases[] = {
        {"BASE_EQUIP_SEQ_TIMEOUT_MS", "30s",
         "Invalid BASE_EQUIP_SEQ_TIMEOUT_MS (30s): a whole number from 0 to 4294967295 expected"},
        {"BASE_MOBILE_FTM_SEQ_TIMEOUT_MS", "-1",
         "Invalid BASE_MOBILE_FTM_SEQ_TIMEOUT_MS (-1): a whole number from 0 to 4294967295 expected"},
        {"SELF_TEST_MEAS_Tx_POWER_LIMIT", "-10,5",
         "Invalid SELF_TEST_MEAS_Tx_POWER_LIMIT (-10,5): a finite number with '.' as decimal point expected"},
        {"BASE_MOBILE_MSGS_F3", "TURE",
         "Invalid BASE_MOBILE_MSGS_F3 (TURE): TRUE/FALSE, YES/NO, ON/OFF or a whole number expected"},
    };
    for (const auto& c : cases) {
        Station station;
        Measure measure(&station.session);
        // A copy, not a reference: a reference would follow the record, and the comparisons below
        // could never differ.
        const BaseInputs before = measure.BaseInputs();
        try {
            measure.AddAttribute(c.name, c.value);
            // Reached only when nothing was thrown; without this line an accepted bad value would
            // pass unnoticed.
            ADD_FAILURE() << c.name << " took " << c.value;
        } catch (const KORA_Exception& e) {
            EXPECT_STREQ(e.get_ExceptionText(), c.message);
            EXPECT_EQ(e.get_ExceptionCode(), 0);
        }
        const BaseInputs& after = measure.BaseInputs();
        // All four fields are compared for every case, so a refusal that writes into another row's
        // field shows up as well.
        EXPECT_EQ(after.m_EquipSeqTimeoutMs, before.m_EquipSeqTimeoutMs);
        EXPECT_EQ(after.m_FtmSeqTimeoutMs, before.m_FtmSeqTimeoutMs);
        EXPECT_EQ(after.m_SelfTestTxPowerLimit, before.m_SelfTestTxPowerLimit);
        EXPECT_EQ(after.m_MobileMsgsF3, before.m_MobileMsgsF3);
    }
}

// The two file paths of the session's test manager: a path that fits is
// copied; one of 1024 characters or more is logged and not taken.
TEST(BaseAttributes, ServiceBusPathsGoToTheTestManager) {
    Station station;
    Measure measure(&station.session);
    // Looked up through the same session the measure was built on, so this is the manager that its
    // attributes write to.
    KORA_TestManager* manager = KORA_TestManager::GetTestManager(&station.session);
    EXPECT_TRUE(measure.AddAttribute("WENK_DMC_FILE_PATH", "C:\\Wenk\\dmc.xml"));
    EXPECT_TRUE(measure.AddAttribute("WENK_SHRINK_FILE_PATH", "C:\\Wenk\\hash.txt"));
    EXPECT_STREQ(manager->m_WenkDmcFilePath, "C:\\Wenk\\dmc.xml");
    EXPECT_STREQ(manager->m_WenkShrinkFilePath, "C:\\Wenk\\hash.txt");

    // The longest path that is taken: 1023 characters and the terminating null make 1024 bytes.
    const std::string longest(1023, 'a');
    EXPECT_TRUE(measure.AddAttribute("WENK_DMC_FILE_PATH", longest.c_str()));
    EXPECT_EQ(std::string(manager->m_WenkDmcFilePath), longest);
    const std::string tooLong(1024, 'b');
    // Still consumed although the path is refused: the name is known, and the refusal shows only
    // in the log.
    EXPECT_TRUE(measure.AddAttribute("WENK_SHRINK_FILE_PATH", tooLong.c_str()));
    // The path from the earlier delivery survives whole; the long one is neither cut to fit nor
    // allowed to clear the field.
    EXPECT_STREQ(manager->m_WenkShrinkFilePath, "C:\\Wenk\\hash.txt");
    EXPECT_EQ(station.Errors(),
              (std::vector<std::string>{
                  "WENK_SHRINK_FILE_PATH: the path has 1024 characters, at most 1023 fit; it is "
                  "not taken"}));
}

// The chain: what the host's base consumes never reaches the library, what
// the base attributes consume never reaches the NR table, and a name no layer
// knows is not consumed.
TEST(BaseAttributes, TheFirstLayerThatKnowsANameConsumesIt) {
    Station station;
    // One name from the NR table and one from the base rows, to show that the host comes before
    // both.
    station.session.SetHostConsumedAttributes({"NR_UL_POWER", "TX_SELF_TEST_MODE"});
    Measure measure(&station.session);
    EXPECT_TRUE(measure.AddAttribute("NR_UL_POWER", "5"));
    EXPECT_TRUE(measure.AddAttribute("TX_SELF_TEST_MODE", "ON"));
    // The value held without any delivery; 5 would mean that the attribute had reached the NR
    // table.
    EXPECT_DOUBLE_EQ(measure.Inputs().m_ULPower, 23.0);
    EXPECT_EQ(measure.BaseInputs().m_TxSelfTestMode, KORA_TX_SELF_TEST_MODE_OFF);
    // ASSERT rather than EXPECT, because the next line indexes the list and must not run on an
    // empty one.
    ASSERT_EQ(measure.GetHostConsumedAttributes().size(), 2u);
    EXPECT_EQ(measure.GetHostConsumedAttributes()[0].first, "NR_UL_POWER");

    // A base name in the engine as well: the base row wins, the NR row never runs.
    measure.Engine()->AddAttributeToMap(
        "BASE_EQUIP_SEQ_TIMEOUT_MS", KORA_StringHelper::AtoI_ulong,
        KORA_ATTRIBUTE_FIELD(KORA_Algorithm_Vantor_SUB6_Inputs, m_SegmentDurationMs));
    EXPECT_TRUE(measure.AddAttribute("BASE_EQUIP_SEQ_TIMEOUT_MS", "77"));
    EXPECT_EQ(measure.BaseInputs().m_EquipSeqTimeoutMs, 77u);
    // The same name is now mapped to this field too; 77 here would mean that the engine had also
    // seen the attribute.
    EXPECT_EQ(measure.Inputs().m_SegmentDurationMs, 0u);

    // The sequence control takes its switch; the RFDAX classes do not know it.
    SequenceControl control(&station.session);
    EXPECT_TRUE(control.AddAttribute("ACTIVATE_SEQUENCE_MODE", "TRUE"));
    EXPECT_TRUE(control.SequenceMode());
    EXPECT_TRUE(control.AddAttribute("ACTIVATE_SEQUENCE_MODE", "FALSE"));
    EXPECT_FALSE(control.SequenceMode());
    // The control has no NR table behind its base rows, so an NR name falls through unconsumed.
    EXPECT_FALSE(control.AddAttribute("NR_BAND", "n78"));
    // Names are matched with their case.
    EXPECT_FALSE(control.AddAttribute("activate_sequence_mode", "TRUE"));
    EXPECT_FALSE(measure.AddAttribute("ACTIVATE_SEQUENCE_MODE", "TRUE"));
    // A null name is merely unknown: it returns false and does not throw, unlike the null value
    // below.
    EXPECT_FALSE(measure.AddAttribute(nullptr, "TRUE"));
    // A null value reads as empty, which is no switch: refused, the field unchanged.
    measure.BaseInputs().m_MobileMsgsF3 = true;
    // The field starts at true so that a null value read as FALSE would be noticed.
    EXPECT_THROW(measure.AddAttribute("BASE_MOBILE_MSGS_F3", nullptr), KORA_Exception);
    EXPECT_TRUE(measure.BaseInputs().m_MobileMsgsF3);
    EXPECT_THROW(control.AddAttribute("ACTIVATE_SEQUENCE_MODE", "TURE"), KORA_Exception);
    EXPECT_FALSE(control.SequenceMode());
}

// Covers the three text builders: the verdict, the 32-bit error mask written into a caller's
// buffer, and the 64-bit error code returned in a string.
TEST(BaseAttributes, VerdictTexts) {
    Station station;
    Measure measure(&station.session);
    struct Case {
        bool passed;
        bool valid;
        const char* text;
    };
    // The two flags act independently: invalid data adds its note to either verdict, and the
    // trailing arrows depend on the failure alone.
    const Case cases[] = {{true, true, "PASS"},
                          {true, false, "PASS - Invalid Data"},
                          {false, true, "FAIL   <<<<<<"},
                          {false, false, "FAIL - Invalid Data   <<<<<<"}};
    for (const Case& c : cases) {
        // The buffer has the size the base class prescribes, and the initial text exposes a call
        // that writes nothing.
        char text[KORA_Algorithm_Vantor_SUB6_Base::MAX_PASS_FAIL_STRING_SIZE] = "untouched";
        measure.LogPassFail(c.passed, c.valid, text);
        EXPECT_STREQ(text, c.text);
    }
    // A null destination is allowed and must simply return.
    measure.LogPassFail(true, true, nullptr);
    EXPECT_TRUE(station.Lines().empty());  // builds, logs nothing

    char mask[16];
    // 26 is 0x1A, padded to eight upper-case digits. The last argument turns a non-zero mask into
    // "N/A", but zero gives "0x0" even with it set.
    measure.SelfTest_ErrorBitmask_to_String(26, mask, sizeof mask, false);
    EXPECT_STREQ(mask, "0x0000001A");
    measure.SelfTest_ErrorBitmask_to_String(26, mask, sizeof mask, true);
    EXPECT_STREQ(mask, "N/A");
    measure.SelfTest_ErrorBitmask_to_String(0, mask, sizeof mask, true);
    EXPECT_STREQ(mask, "0x0");
    // Five bytes hold four characters and the terminating null, so "0xABCDEF12" is cut to "0xAB".
    char small[5];
    measure.SelfTest_ErrorBitmask_to_String(0xABCDEF12u, small, sizeof small, false);
    EXPECT_STREQ(small, "0xAB");  // bounded by the size given
    // A null buffer must be left alone even though the size claims ten bytes.
    measure.SelfTest_ErrorBitmask_to_String(1, nullptr, 10, false);

    std::string code;
    // Unlike the mask, the code is padded to sixteen digits in lower case.
    measure.SelfTest_ErrorCode_to_String(26, code);
    EXPECT_EQ(code, "0x000000000000001a");
    measure.SelfTest_ErrorCode_to_String(0, code);
    EXPECT_EQ(code, "0x0");
    // Uses all sixteen digits, so losing the upper 32 bits would show.
    measure.SelfTest_ErrorCode_to_String(0xFEDCBA9876543210ull, code);
    EXPECT_EQ(code, "0xfedcba9876543210");
}

TEST(BaseAttributes, SelfTestDeltaItems) {
    Station station;
    Measure measure(&station.session);
    KORA_XML_Logger& log = station.results;
    // With the same false flag, -999.0 is printed as "-" and passes, while 0.5 in the fourth call
    // fails despite lying within the limits.
    EXPECT_TRUE(measure.LogSelfTestDelta(&log, "Tx Power Delta", "dB", false, -999.0, 2.0, true));
    // The limit is inclusive and applies to both signs: -2.0 passes against 2.0.
    EXPECT_TRUE(measure.LogSelfTestDelta(&log, "Tx Power Delta", "dB", true, -2.0, 2.0, true));
    // Judged before rounding: 2.004 prints as 2.00 yet exceeds 2.0. The last argument, false here,
    // leaves out the limits and the pass/fail entry, but the verdict is still returned.
    EXPECT_FALSE(measure.LogSelfTestDelta(&log, "Tx Power Delta", "dB", true, 2.004, 2.0, false));
    EXPECT_FALSE(measure.LogSelfTestDelta(&log, "Tx Power Delta", "dB", false, 0.5, 2.0, true));
    // Without a logger the verdict is still worked out, and this call adds nothing to the list
    // below.
    EXPECT_FALSE(measure.LogSelfTestDelta(nullptr, "x", "", true, 3.0, 2.0, true));
    EXPECT_EQ(
        log.GetCallStrings(),
        (std::vector<std::string>{"AddTextResult(Tx Power Delta,-,dB,0,10,true)", "SetTextLimits(-2.00,2.00)",
                                  "SetPassFail(true)", "AddTextResult(Tx Power Delta,-2.00,dB,0,10,true)",
                                  "SetTextLimits(-2.00,2.00)", "SetPassFail(true)",
                                  "AddTextResult(Tx Power Delta,2.00,dB,0,10,true)",
                                  "AddTextResult(Tx Power Delta,0.50,dB,0,10,true)",
                                  "SetTextLimits(-2.00,2.00)", "SetPassFail(false)"}));
}

// The path-loss manager of the device group, one the factory makes when the
// group has none, and none without a group.
TEST(BaseAttributes, PathLossManagerOfTheDeviceGroup) {
    Station station;
    Measure measure(&station.session);
    // No group is set yet, so the result is null and the reason is logged.
    EXPECT_EQ(measure.GetPathLossManager(), nullptr);
    EXPECT_EQ(station.Lines(), std::vector<std::string>{"NULL device group handle. Unable to get resource."});
    station.Bind(measure);
    EXPECT_EQ(measure.GetPathLossManager(), station.manager);

    // A group without a path-loss manager on the same session, so the lookup must fall back from
    // the group to the session.
    KORA_DeviceGroup empty(&station.session);
    measure.SetDeviceGroup(&empty);
    EXPECT_EQ(measure.GetPathLossManager(), station.manager) << "the session's resource, made on first use";

    // A second session that was never bound: its manager must be its own, not the one the first
    // station already has.
    Station other;
    KORA_DeviceGroup bare(&other.session);
    Measure elsewhere(&other.session);
    elsewhere.SetDeviceGroup(&bare);
    EXPECT_EQ(elsewhere.GetPathLossManager(), other.manager);
}
