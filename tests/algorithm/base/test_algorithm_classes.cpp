// The class tree, its construction, copy and destruction, and the session
// records the objects of one session share.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "algorithm_station.h"
#include "kora_test/scoped_library.h"

using namespace algorithm_test;

namespace {

// The keys of the shared records, as another library spells them.
const char* const kBaseInputsKey =
    "KORA_Algorithm_Vantor_RFDAX_NR5G_Base::KORA_Algorithm_Vantor_SUB6_Base_Inputs";
const char* const kSequenceModeKey =
    "KORA_Algorithm_Vantor_SUB6_Common_SequenceControl::KORA_Algorithm_Vantor_SUB6_Common_SequenceControl_"
    "Inputs";
const char* const kInputsKey = "KORA_Algorithm_Vantor_RFDAX_SUB6_Base::KORA_Algorithm_Vantor_SUB6_Inputs";
const char* const kConfigKey = "KORA_Algorithm_Vantor_RFDAX_SUB6_Base::KORA_Algorithm_Vantor_SUB6_Config";
const char* const kInternalsKey =
    "KORA_Algorithm_Vantor_RFDAX_SUB6_Base::KORA_Algorithm_Vantor_SUB6_Internals";
const char* const kCacheKey = "KORA_Algorithm_Vantor_RFDAX_SUB6_Base::KORA_Algorithm_Vantor_SUB6_Cache";
const char* const kEngineKey = "KORA_AttributeEngine_SUB6";

}  // namespace

// The first RFDAX object of a session registers the base inputs and then its
// five shared objects, in this order and under these keys; a second object
// finds the very same objects, and a second session shares none of them.
TEST(AlgorithmClasses, SessionRecordsAreRegisteredOnceUnderTheirKeys) {
    Station station;
    Measure first(&station.session);
    EXPECT_EQ(station.session.GetObjectKeys(),
              (std::vector<std::string>{kBaseInputsKey, kInputsKey, kConfigKey, kInternalsKey, kCacheKey,
                                        kEngineKey}));
    EXPECT_EQ(station.session.GetObjectA(kInputsKey), &first.Inputs());
    EXPECT_EQ(station.session.GetObjectA(KORA_Algorithm_Vantor_SUB6_Base::m_Inputs_Base_ID),
              &first.BaseInputs());
    EXPECT_EQ(KORA_Algorithm_Vantor_SUB6_Base::m_Inputs_Base_ID, kBaseInputsKey);

    SequenceControl control(&station.session);
    Start second(&station.session);
    EXPECT_EQ(station.session.GetObjectKeys().size(), 7u);
    EXPECT_EQ(station.session.GetObjectKeys()[6], kSequenceModeKey);
    EXPECT_EQ(&second.Inputs(), &first.Inputs());
    EXPECT_EQ(&second.Cache(), &first.Cache());
    EXPECT_EQ(&second.Config(), &first.Config());
    EXPECT_EQ(&second.Internals(), &first.Internals());
    EXPECT_EQ(second.Engine(), first.Engine());
    EXPECT_EQ(&control.BaseInputs(), &first.BaseInputs());
    EXPECT_EQ(second.ErrorCodes(), ErrorCodeLogger::getErrorCodeLogger(&station.session));

    // A value written through one object is read through the other.
    second.Deliver({{"NR_UL_POWER", "12.5"}});
    EXPECT_DOUBLE_EQ(first.Inputs().m_ULPower, 12.5);

    Station other;
    Measure elsewhere(&other.session);
    EXPECT_NE(&elsewhere.Inputs(), &first.Inputs());
    EXPECT_NE(&elsewhere.BaseInputs(), &first.BaseInputs());
    EXPECT_NE(elsewhere.Engine(), first.Engine());
    EXPECT_NE(&elsewhere.Cache(), &first.Cache());
    EXPECT_DOUBLE_EQ(elsewhere.Inputs().m_ULPower, 23.0);
}

// The defaults a construction writes, against what it leaves alone.
TEST(AlgorithmClasses, EveryRfdaxConstructionResetsTheInputsButNotTheFieldsWithoutDefault) {
    Station station;
    Measure first(&station.session);
    KORA_Algorithm_Vantor_SUB6_Inputs& in = first.Inputs();
    // A new record: the fields without a default read zero.
    EXPECT_EQ(in.m_MeasObwUpperLimit, 0.0);
    EXPECT_EQ(in.m_RxPathIndex[2], 0);
    EXPECT_FALSE(in.m_DownlinkOnly);

    first.Deliver({{"NR_BAND", "n41"},
                   {"NR_UL_POWER", "10"},
                   {"NR_MEAS_OBW_UPPER_LIMIT", "99.5"},
                   {"NR_RX2_PATH_INDEX", "7"},
                   {"NR_DOWNLINK_ONLY", "TRUE"},
                   {"NR_UL_MCS_OVERRIDE", "12"},
                   {"NR_SUB_BAND_UL_CHANNEL_RANGE", "10,20"},
                   {"NR_CARRIER", "SCC3"},
                   {"BASE_COMMON_TRIGGER_TYPE", "Rx"},
                   {"BASE_COMMON_RX_TRIGGER_THRESHOLD", "-12.5"}});
    first.Inputs().m_CarrierData[4].m_DLFrequencyMHz = 1234.5;  // a derived field of a block
    first.Internals().m_RxFreqError = 77;
    first.Cache().m_CheckVerdicts[3] = 1;
    first.Config() = 9;
    ASSERT_EQ(in.m_ActiveCarrier, 3);

    Measure second(&station.session);
    EXPECT_EQ(in.m_Band, 78);
    EXPECT_EQ(in.m_PointAChannel, 636074u);
    EXPECT_EQ(in.m_DLChannel, 636686u);
    EXPECT_EQ(in.m_ULChannel, 636686u);
    EXPECT_EQ(in.m_CarrierData[0].m_DLChannel, 636074u);
    EXPECT_EQ(in.m_CarrierData[9].m_ULChannel, 636074u);
    EXPECT_EQ(in.m_ActiveCarrier, 0);
    EXPECT_DOUBLE_EQ(in.m_ULPower, 23.0);
    EXPECT_STREQ(in.m_PathLabel, "5GNR_SUB6");
    EXPECT_FALSE(in.m_SubBandULChannelRangeSet);
    EXPECT_EQ(second.Config(), 0);
    EXPECT_EQ(second.Cache().m_AppliedCarrier, 0);
    for (int carrier = 0; carrier < 10; ++carrier) {
        EXPECT_EQ(in.m_CarrierData[carrier].m_UplinkActive, carrier == 0) << carrier;
        EXPECT_EQ(second.Cache().m_CarrierMarks[carrier], 1) << carrier;
        EXPECT_EQ(in.m_CarrierData[carrier].m_CarrierSpare1, 9999) << carrier;
        EXPECT_EQ(in.m_CarrierData[carrier].m_CarrierSpare3, 1023) << carrier;
        EXPECT_EQ(in.m_CarrierData[carrier].m_RxAntennaNumber[3], 999) << carrier;
    }
    // The base attributes went too, but the threshold has no default.
    EXPECT_EQ(second.BaseInputs().m_TriggerType, 0);
    EXPECT_DOUBLE_EQ(second.BaseInputs().m_RxTriggerThreshold, -12.5);

    // Kept: the fields without a default, a block's derived fields, the
    // Internals record and the Cache's check verdicts.
    EXPECT_DOUBLE_EQ(in.m_MeasObwUpperLimit, 99.5);
    EXPECT_EQ(in.m_RxPathIndex[2], 7);
    EXPECT_TRUE(in.m_DownlinkOnly);
    EXPECT_EQ(in.m_ULMcsOverride, 12);
    EXPECT_EQ(in.m_SubBandULChannelLow, 10u);
    EXPECT_EQ(in.m_SubBandULChannelHigh, 20u);
    EXPECT_DOUBLE_EQ(in.m_CarrierData[4].m_DLFrequencyMHz, 1234.5);
    EXPECT_EQ(second.Internals().m_RxFreqError, 77);
    EXPECT_EQ(second.Cache().m_CheckVerdicts[3], 1);
}

TEST(AlgorithmClasses, TheBaseInputsAreResetByEveryConstructionAndTheSequenceModeByNone) {
    Station station;
    SequenceControl control(&station.session);
    control.AddAttribute("ACTIVATE_SEQUENCE_MODE", "TRUE");
    control.AddAttribute("TX_SELF_TEST_MODE", "DUAL");
    control.AddAttribute("SELF_TEST_MEASUREMENTS", "EVM");
    EXPECT_TRUE(KORA_Algorithm_Vantor_SUB6_Common_SequenceControl::SequenceModeEnabled(&station.session));

    SequenceControl again(&station.session);
    EXPECT_TRUE(again.SequenceMode()) << "the flag keeps its value";
    EXPECT_EQ(again.BaseInputs().m_TxSelfTestMode, KORA_TX_SELF_TEST_MODE_OFF);
    EXPECT_EQ(again.BaseInputs().m_TxSelfTestMeasurements.size(), 12u);
    EXPECT_EQ(again.BaseInputs().m_TxSelfTestMeasurements.front(), "POWER");
    EXPECT_EQ(again.BaseInputs().m_RxSelfTestMeasurements, std::vector<std::string>{"EST_SENS"});
    EXPECT_EQ(again.BaseInputs().m_EquipSeqTimeoutMs, 25000u);
    EXPECT_TRUE(again.BaseInputs().m_EquipIdentityPending);
    EXPECT_TRUE(again.BaseInputs().m_EquipStartupResetInhibit);
    EXPECT_EQ(again.BaseInputs().m_FtmSeqCmdBufferSize, 2000);
    EXPECT_DOUBLE_EQ(again.BaseInputs().m_SelfTestTxPowerLimit, -20.0);

    // An RFDAX construction resets the base inputs as well.
    again.AddAttribute("TX_SELF_TEST_MODE", "ON");
    Measure measure(&station.session);
    EXPECT_EQ(measure.GetSelfTestMode(&station.session), KORA_TX_SELF_TEST_MODE_OFF);
    EXPECT_TRUE(KORA_Algorithm_Vantor_SUB6_Common_SequenceControl::SequenceModeEnabled(&station.session));
}

// The attribute map of a session is filled by its first RFDAX construction
// only; later constructions do not register the rows again.
TEST(AlgorithmClasses, TheAttributeMapIsFilledOnce) {
    Station station;
    Measure first(&station.session);
    ASSERT_EQ(first.Engine()->GetMapSize(), 169u);
    // A row the session's engine took later stays as it is.
    first.Engine()->AddAttributeToMap("NR_UL_POWER", KORA_StringHelper::AtoF_double,
                                      KORA_ATTRIBUTE_FIELD(KORA_Algorithm_Vantor_SUB6_Inputs, m_DLPower));
    Measure second(&station.session);
    EXPECT_EQ(second.Engine()->GetMapSize(), 169u);
    second.Deliver({{"NR_UL_POWER", "5"}});
    EXPECT_DOUBLE_EQ(second.Inputs().m_DLPower, 5.0);
}

// Destroying one RFDAX object empties the whole result list of the Cache;
// objects constructed afterwards add their own entries again. A copy shares
// the session records and adds no entry.
TEST(AlgorithmClasses, TheCacheListsTheResultsOfEveryObjectUntilOneIsDestroyed) {
    Station station;
    Measure first(&station.session);
    KORA_Algorithm_Vantor_SUB6_Cache& cache = first.Cache();
    EXPECT_EQ(cache.m_Results, (std::vector<KORA_Algorithm_Vantor_SUB6_Outputs_Mobile*>{first.Mobile()}));
    {
        Start second(&station.session);
        EXPECT_EQ(cache.m_Results,
                  (std::vector<KORA_Algorithm_Vantor_SUB6_Outputs_Mobile*>{first.Mobile(), second.Mobile()}));
        Measure copy(first);
        EXPECT_EQ(cache.m_Results.size(), 2u);
        EXPECT_EQ(&copy.Inputs(), &first.Inputs());
        copy.Deliver({{"NR_DL_POWER", "-61"}});
        EXPECT_DOUBLE_EQ(first.Inputs().m_DLPower, -61.0);
    }
    EXPECT_TRUE(cache.m_Results.empty());
    Measure third(&station.session);
    EXPECT_EQ(cache.m_Results, (std::vector<KORA_Algorithm_Vantor_SUB6_Outputs_Mobile*>{third.Mobile()}));
}

// A kept selective sample never points into a destroyed object.
TEST(AlgorithmClasses, TheKeptSampleIsForgottenWithItsObject) {
    Station station;
    Measure keeper(&station.session);
    {
        auto sample = std::make_unique<Measure>(&station.session);
        keeper.Cache().m_SelectiveSampleKept = sample.get();
        Measure other(&station.session);
        other.Cache().m_SelectiveSampleKept = sample.get();
    }
    EXPECT_EQ(keeper.Cache().m_SelectiveSampleKept, nullptr);
    keeper.Cache().m_SelectiveSampleKept = &keeper;
    { Measure unrelated(&station.session); }
    EXPECT_EQ(keeper.Cache().m_SelectiveSampleKept, &keeper);
}

// The results of a copy are its own: records and lists are copied deeply, and
// an assignment copies the results of its source.
TEST(AlgorithmClasses, CopiesHaveResultsOfTheirOwn) {
    Station station;
    Measure source(&station.session);
    source.AddCmdExeTime(4.0, KORA_FTM_RFT_CMD_TX_ON, KORA_SEGMENT_MEASURE);
    source.Mobile()[0].m_RxResults.m_RxValueListsB[2] = {1.0, 2.0};
    source.Equipment()[3].m_PowerAvg = 21.5;
    source.ULModulationName() = "QPSK";

    Measure copy(source);
    EXPECT_EQ(copy.Mobile()[0].m_CmdExeTimes.size(), 1u);
    EXPECT_DOUBLE_EQ(copy.Equipment()[3].m_PowerAvg, 21.5);
    EXPECT_EQ(copy.ULModulationName(), "QPSK");
    copy.AddCmdExeTime(2.0, KORA_FTM_RFT_CMD_TX_OFF, KORA_SEGMENT_MEASURE);
    copy.Mobile()[0].m_RxResults.m_RxValueListsB[2].push_back(3.0);
    EXPECT_EQ(source.Mobile()[0].m_CmdExeTimes.size(), 1u);
    EXPECT_DOUBLE_EQ(source.Mobile()[0].m_TotalCmdExeTime, 4.0);
    EXPECT_EQ(source.Mobile()[0].m_RxResults.m_RxValueListsB[2].size(), 2u);

    Measure target(&station.session);
    target = copy;
    EXPECT_EQ(target.Mobile()[0].m_CmdExeTimes.size(), 2u);
    EXPECT_DOUBLE_EQ(target.Mobile()[0].m_TotalCmdExeTime, 6.0);
    EXPECT_DOUBLE_EQ(target.Equipment()[3].m_PowerAvg, 21.5);
}

// A fresh object's results: the instrument records are zero, the handset
// records read 999.0 dBm of sensitivity on every chain and nothing available.
TEST(AlgorithmClasses, FreshResults) {
    Station station;
    Measure measure(&station.session);
    const KORA_Algorithm_Vantor_SUB6_Outputs_Equipment zero{};
    for (int carrier = 0; carrier < 10; ++carrier) {
        EXPECT_EQ(std::memcmp(&measure.Equipment()[carrier], &zero, sizeof zero), 0) << carrier;
        const KORA_Algorithm_Vantor_SUB6_Outputs_Mobile& mobile = measure.Mobile()[carrier];
        for (double sensitivity : mobile.m_RxResults.m_EstSensitivity) {
            EXPECT_DOUBLE_EQ(sensitivity, 999.0);
        }
        for (bool available : mobile.m_SelfTestAvailable) {
            EXPECT_FALSE(available);
        }
        EXPECT_TRUE(mobile.m_CmdExeTimes.empty());
        EXPECT_EQ(mobile.m_TotalCmdExeTime, 0.0);
    }
    EXPECT_TRUE(measure.ULModulationName().empty());
}

// The release callbacks accept null; the session frees what it holds when it
// ends (the sanitizer run sees any leak).
TEST(AlgorithmClasses, ReleaseCallbacksAcceptNull) {
    KORA_Algorithm_Vantor_SUB6_Base::Release_Inputs_Base_Data(nullptr);
    KORA_Algorithm_Vantor_SUB6_Common_SequenceControl::Release_Inputs_Data(nullptr);
    KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Release_Inputs_Data(nullptr);
    KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Release_Config_Data(nullptr);
    KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Release_Internals_Data(nullptr);
    KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Release_Cache_Data(nullptr);
    KORA_AttributeEngine::Release_AttributeEngine(nullptr);
    Station station;
    { Measure measure(&station.session); }
    station.session.ReleaseObjects();
    EXPECT_EQ(station.session.GetObjectCount(), 0u);
}

// GetSelfTestMode and SequenceModeEnabled on a session no algorithm of the
// library has seen create the records under the keys the constructors use.
TEST(AlgorithmClasses, QueriesCreateTheRecordsAConstructorThenFinds) {
    Station station;
    EXPECT_EQ(station.session.GetObjectA(kBaseInputsKey), nullptr);
    Measure probe(&station.session);  // any object: the one called on plays no part
    Station fresh;
    EXPECT_EQ(probe.GetSelfTestMode(&fresh.session), KORA_TX_SELF_TEST_MODE_OFF);
    void* created = fresh.session.GetObjectA(kBaseInputsKey);
    ASSERT_NE(created, nullptr);
    EXPECT_FALSE(KORA_Algorithm_Vantor_SUB6_Common_SequenceControl::SequenceModeEnabled(&fresh.session));
    void* flag = fresh.session.GetObjectA(kSequenceModeKey);
    ASSERT_NE(flag, nullptr);
    SequenceControl control(&fresh.session);
    EXPECT_EQ(&control.BaseInputs(), created);
    EXPECT_EQ(&control.SequenceMode(), flag);
    EXPECT_EQ(probe.GetSelfTestMode(nullptr), KORA_TX_SELF_TEST_MODE_OFF);
    EXPECT_FALSE(KORA_Algorithm_Vantor_SUB6_Common_SequenceControl::SequenceModeEnabled(nullptr));
}

TEST(AlgorithmClasses, ANullSessionIsRefused) {
    EXPECT_EQ(ThrownText([] { Measure measure(nullptr); }),
              "An algorithm of the library needs a host session");
    EXPECT_EQ(ThrownText([] { SequenceControl control(nullptr); }),
              "An algorithm of the library needs a host session");
}

// The two static members are exported as data: a plug-in that has only the
// session at hand looks the base inputs up with the key, and callers size
// their verdict buffers with the constant.
TEST(AlgorithmClasses, TheKeyAndTheBufferSizeAreExportedData) {
    const kora_test::ScopedLibrary library(KORA_ALGORITHM_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_TRUE(library.loaded()) << library.error();
    EXPECT_TRUE(library.Exports("_ZN31KORA_Algorithm_Vantor_SUB6_Base16m_Inputs_Base_IDB5cxx11E"));
    EXPECT_TRUE(library.Exports("_ZN31KORA_Algorithm_Vantor_SUB6_Base25MAX_PASS_FAIL_STRING_SIZEE"));
    // Read through the program's own references, which the loader binds.
    const int* size = &KORA_Algorithm_Vantor_SUB6_Base::MAX_PASS_FAIL_STRING_SIZE;
    EXPECT_EQ(*size, 30);
    EXPECT_EQ(KORA_Algorithm_Vantor_SUB6_Base::m_Inputs_Base_ID, kBaseInputsKey);
}
