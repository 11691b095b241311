// A plug-in built on the exported headers (plugin/PhasesPlugin.cpp) derives
// its algorithms from the library's classes and takes every attribute the
// library defines, the 32 base names and the 169 NR names, into the shared
// records of the session.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "algorithm_station.h"
#include "kora_test/scoped_library.h"

using namespace algorithm_test;

namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

// Completes the short names used in the tests. Create puts it in front of both the name of the
// factory and the name of the algorithm.
const std::string kPrefix = "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_";

// The base attribute names, in the order the rows compare them, with a value
// each row takes.
const Attributes kBaseAttributes = {
    {"BASE_COMMON_TRIGGER_TYPE", "Rx"},
    {"BASE_COMMON_RX_TRIGGER_THRESHOLD", "1"},
    {"BASE_COMMON_FREQ_OFFSET_MODE_TYPE", "SEQUENCE"},
    {"BASE_COMMON_FREQ_OFFSET_SEQUENCE_DURATION_MS", "1"},
    {"BASE_MOBILE_MSGS_F3", "1"},
    {"BASE_MOBILE_MSGS_L1", "1"},
    {"BASE_MOBILE_FTM_SEQ_TIMEOUT_MS", "1"},
    {"BASE_MOBILE_FTM_SEQ_TIMEOUT_AUTO", "1"},
    {"BASE_MOBILE_FTM_SEQ_TIMEOUT_START_MS", "1"},
    {"BASE_MOBILE_FTM_SEQ_TIMEOUT_STOP_MS", "1"},
    {"BASE_MOBILE_FTM_SEQ_COMMAND_BUFFER_SIZE", "1"},
    {"SELF_TEST_MODE", "ON"},
    {"TX_SELF_TEST_MODE", "DUAL"},
    {"RX_SELF_TEST_MODE", "ON"},
    {"SELF_TEST_MEASUREMENTS", "POWER,EVM"},
    {"TX_SELF_TEST_MEASUREMENTS", "EVM,SEM"},
    {"RX_SELF_TEST_MEASUREMENTS", "EST_SENS"},
    {"SELF_TEST_MEAS_NUMBER_OF_AVERAGE", "1"},
    {"SELF_TEST_MEAS_CAPTURE_OFFSET", "1"},
    {"SELF_TEST_MEAS_Tx_POWER_LIMIT", "1"},
    {"SELF_TEST_MEAS_Tx_POWER_EVM_LIMIT", "1"},
    {"SELF_TEST_MEAS_Tx_POWER_ACLR_LIMIT", "1"},
    {"SELF_TEST_MEAS_Tx_POWER_VSWR_LIMIT", "1"},
    {"SELF_TEST_MEAS_Tx_POWER_SPECFLAT_LIMIT", "1"},
    {"SELF_TEST_MEAS_Tx_POWER_MODULATION_LIMIT", "1"},
    {"SELF_TEST_MEAS_Tx_POWER_SEM_LIMIT", "1"},
    {"SELF_TEST_MEAS_Tx_POWER_OBW_LIMIT", "1"},
    {"FTM_COMMAND_TIMING_PROFILE", "1"},
    {"BASE_EQUIP_SEQ_TIMEOUT_MS", "30000"},
    {"BASE_EQUIP_STARTUP_RESET_INHIBIT", "1"},
    {"WENK_DMC_FILE_PATH", "C:\\dmc.xml"},
    {"WENK_SHRINK_FILE_PATH", "C:\\hash.bin"},
};

// The NR attribute names, in the order the table registers them, with a value
// each row takes.
const Attributes kNrAttributes = {
    {"NR_PATH_LABEL", "NR_TEST"},
    {"NR_PATH_NUM_FL", "1"},
    {"NR_PATH_NUM_RL", "1"},
    {"NR_BAND", "n41"},
    {"NR_POINT_A_CHANNEL", "1"},
    {"NR_BANDWIDTH_PART_OFFSET", "1"},
    {"NR_RB_ALLOCATION", "OUTER_FULL"},
    {"NR_OFDM_TYPE", "DFTs"},
    {"NR_UL_POWER_CLASS_OVERRIDE", "3"},
    {"NR_HANDOFF", "1"},
    {"NR_NS_VALUE", "NS_05U"},
    {"NR_CA_NS_VALUE", "7"},
    {"NR_DL_CW_OFFSET", "1"},
    {"NR_OPT_CHANNEL", "HIGH"},
    {"NR_SUB_BAND_ID", "B"},
    {"NR_SUB_BAND_UL_CHANNEL_RANGE", "500,600"},
    {"NR_SEGMENT_DURATION_MS", "1"},
    {"NR_SEGMENT_TIMING_PAD_BEGIN_MS", "1"},
    {"NR_SEGMENT_TIMING_PAD_END_MS", "1"},
    {"SUB6_SELECTIVE_SAMPLE_COUNT", "1"},
    {"_SUB6_SELECTIVE_SAMPLE_INDEX_", "1"},
    {"NR_SEGMENT_OFFSET_SEGMENT_ID", "1"},
    {"NR_SEGMENT_OFFSET_MS", "1"},
    {"NR_CH_BANDWIDTH", "40"},
    {"NR_SUB_CARRIER_SPACING", "15"},
    {"NR_TDD_UL_DL_CONFIG", "1"},
    {"NR_TDD_TX_MODE", "1"},
    {"NR_UL_MODULATION_TYPE", "64-QAM"},
    {"NR_DL_MODULATION_TYPE", "16-QAM"},
    {"NR_TX_WAVEFORM_TYPE", "NR5G"},
    {"NR_UL_POWER", "17.5"},
    {"NR_UL_POWER_MAX", "1"},
    {"NR_UL_RB_START", "1"},
    {"NR_UL_RB_NUMBER_OF", "1"},
    {"NR_UL_MCS_OVERRIDE", "1"},
    {"NR_UL_MODULATION_CODING_SCHEME", "1"},
    {"NR_TDD_Special_SubFNPatterns", "1"},
    {"NR_TX_DUTY_CYCLE", "50"},
    {"NR_CA_TYPE", "3DLCA"},
    {"NR_NUM_DL_CARRIERS", "2"},
    {"NR_NUM_UL_CARRIERS", "2"},
    {"NR_CARRIER", "PCC"},
    {"NR_INTRA_CHAN_SPACING", "1"},
    {"NR_INTRA_SCC_POSITION", "LOW"},
    {"NR_UPLINK_ACTIVE", "1"},
    {"NR_INTRA_CONT", "1"},
    {"NR_INTRA_ASSOC_CARRIER", "SCC1"},
    {"NR_SELF_TEST_MEAS_UL_POWER", "1"},
    {"NR_SELF_TEST_MEAS_ACLR", "1"},
    {"NR_SELF_TEST_MEAS_EVM", "1"},
    {"NR_SELF_TEST_MEAS_VSWR", "1"},
    {"NR_SELF_TEST_MEAS_SPECFLAT", "1"},
    {"NR_SELF_TEST_MEAS_SEM", "1"},
    {"NR_SELF_TEST_MEAS_OBW", "1"},
    {"NR_SELF_TEST_DELTA_UL_POWER_LIMIT", "1"},
    {"NR_SELF_TEST_DELTA_EVM_LIMIT", "1"},
    {"NR_SELF_TEST_DELTA_ACLR_LIMIT", "1"},
    {"NR_SELF_TEST_DELTA_SPECFLAT_LIMIT", "1"},
    {"NR_SELF_TEST_DELTA_OBW_LIMIT", "1"},
    {"NR_TUNE_RX_CHAIN_LIST", "0,1"},
    {"NR_TUNE_NUM_RX_CHAIN", "4"},
    {"NR_SELECTED_RX_CHAIN_LIST", "2"},
    {"NR_MEAS_RX_CHAIN", "3"},
    {"NR_RX_MEASUREMENT_OFFSET_MS", "1"},
    {"NR_ACTION_DROOP_COMPENSATION", "1"},
    {"NR_MEAS_RX_LEVEL", "1"},
    {"NR_MEAS_RX_LEVEL_LOWER_DELTA", "1"},
    {"NR_MEAS_RX_LEVEL_UPPER_DELTA", "1"},
    {"NR_ANT_PORT_STATE", "1"},
    {"NR_FORCE_LEGACY_FREQ_ADJUST", "1"},
    {"NR_APPLY_POINTA_CHANNEL", "1"},
    {"NR_RX_FREQ_ADJUST_BY_CHANNEL", "1"},
    {"NR_RX_FREQ_ERR_CW_OFFSET_KHZ", "1"},
    {"NR_RX_FREQ_ERR_CW_DL_LEVEL", "1"},
    {"NR_ACTION_CALL_RELEASE", "1"},
    {"NR_OVERRIDE_LNA_STATE", "1,2"},
    {"NR_SET_NON_CONT_LNA_OVERRIDE", "1"},
    {"NR_TX_POWER_AFTER_RADIO_TUNE", "1"},
    {"NR_QUERY_UNIFIED_TX_INFO", "1"},
    {"NR_DOWNLINK_ONLY", "1"},
    {"NR_RF_GEN_ENABLE_WAVEFORM", "1"},
    {"NR_RF_GEN_WAVEFORM_FILE", "C:\\Waveforms\\nr.wv"},
    {"NR_DL_POWER", "-62"},
    {"NR_UL_POWER_REF_LEVEL", "1"},
    {"NR_RF_ANALYZER_TRIGGER_THRESHOLD", "1"},
    {"NR_UL_POWER_REF_HEADROOM", "1"},
    {"NR_RF_ANALYZER_TRIGGER_TIMEOUT", "1"},
    {"NR_MEAS_UL_POWER", "1"},
    {"NR_MEAS_UL_POWER_LEVEL_LIMIT_MAX", "1"},
    {"NR_MEAS_UL_POWER_LEVEL_LIMIT_MIN", "1"},
    {"NR_MEAS_UL_POWER_LOWER_DELTA", "1"},
    {"NR_MEAS_UL_POWER_UPPER_DELTA", "1"},
    {"NR_MEAS_TX_FREQERROR", "1"},
    {"NR_MEAS_TX_FREQERROR_LOWER_LIMIT", "1"},
    {"NR_MEAS_TX_FREQERROR_UPPER_LIMIT", "1"},
    {"NR_MEAS_TX_EVM", "1"},
    {"NR_MEAS_TX_EVM_UPPER_LIMIT", "1"},
    {"NR_MEAS_TX_ORIGOFFSET", "1"},
    {"NR_MEAS_TX_ORIGOFFSET_UPPER_LIMIT", "1"},
    {"NR_MEAS_TX_SPECFLATNESS", "1"},
    {"NR_MEAS_TX_SPECFLATNESS_R1_UPPER_LIMIT", "1"},
    {"NR_MEAS_TX_SPECFLATNESS_R2_UPPER_LIMIT", "1"},
    {"NR_MEAS_TX_SPECFLATNESS_R12_UPPER_LIMIT", "1"},
    {"NR_MEAS_TX_SPECFLATNESS_R21_UPPER_LIMIT", "1"},
    {"NR_MEAS_TX_IBE", "1"},
    {"NR_MEAS_TX_IBE_WORST_MARG_LOWER_LIMIT", "1"},
    {"NR_MEAS_TX_IBE_GEN_MARG_LOWER_LIMIT", "1"},
    {"NR_MEAS_TX_IBE_GEN_PWR_UPPER_LIMIT", "1"},
    {"NR_MEAS_TX_IBE_IQIMG_MARG_LOWER_LIMIT", "1"},
    {"NR_MEAS_TX_IBE_IQIMG_PWR_UPPER_LIMIT", "1"},
    {"NR_MEAS_TX_IBE_CARRLEAK_PWR_UPPER_LIMIT", "1"},
    {"NR_MEAS_SEM", "1"},
    {"NR_MEAS_SEM_NUM_AVERAGE", "1"},
    {"NR_MEAS_SEM_DELTA_LIMIT", "1"},
    {"NR_MEAS_OBW", "1"},
    {"NR_MEAS_OBW_UPPER_LIMIT", "1"},
    {"NR_MEAS_ACLR", "1"},
    {"NR_MEAS_TX_ACLR_UTRA_OFFSET_NEG2_LOWER_LIMIT", "1"},
    {"NR_MEAS_TX_ACLR_UTRA_OFFSET_NEG1_LOWER_LIMIT", "1"},
    {"NR_MEAS_TX_ACLR_NR_OFFSET_NEG_LOWER_LIMIT", "1"},
    {"NR_MEAS_TX_ACLR_NR_OFFSET_POS_LOWER_LIMIT", "1"},
    {"NR_MEAS_TX_ACLR_UTRA_OFFSET_POS1_LOWER_LIMIT", "1"},
    {"NR_MEAS_TX_ACLR_UTRA_OFFSET_POS2_LOWER_LIMIT", "1"},
    {"NR_ACTION_RF_GEN_OFF", "1"},
    {"NR_ACTION_MEV_RETRIGGER", "1"},
    {"NR_MEAS_VSWR_MAG_LOWER_LIMIT", "1"},
    {"NR_MEAS_VSWR_MAG_UPPER_LIMIT", "1"},
    {"NR_MEAS_VSWR_RETURN_LOSS_LOWER_LIMIT", "1"},
    {"NR_MEAS_VSWR_RETURN_LOSS_UPPER_LIMIT", "1"},
    {"NR_MEAS_VSWR_LSE_UPPER_LIMIT", "1"},
    {"NR_MEAS_EST_SEN", "1"},
    {"NR_MEAS_EST_SEN_MEAS_COUNT", "1"},
    {"NR_MEAS_EST_SEN_UPPERLIMIT", "1"},
    {"NR_MEAS_EST_SEN_CTON_LOWERLIMIT", "1"},
    {"NR_MEAS_EST_SEN_CTON_MAXTOMIN_DELTA", "1"},
    {"NR_USE_RECOMMENDED_RADIO_ALLOCATION", "1"},
    {"NR_RX0_DEVICE", "1"},
    {"NR_RX0_SIGNAL_PATH", "1"},
    {"NR_RX0_ANTENNA_PATH", "1"},
    {"NR_RX0_PLL_ID", "1"},
    {"NR_RX0_ANTENNA_NUMBER", "1"},
    {"NR_RX1_DEVICE", "1"},
    {"NR_RX1_SIGNAL_PATH", "1"},
    {"NR_RX1_ANTENNA_PATH", "1"},
    {"NR_RX1_PLL_ID", "1"},
    {"NR_RX1_ANTENNA_NUMBER", "1"},
    {"NR_RX2_DEVICE", "1"},
    {"NR_RX2_SIGNAL_PATH", "1"},
    {"NR_RX2_ANTENNA_PATH", "1"},
    {"NR_RX2_PLL_ID", "1"},
    {"NR_RX2_ANTENNA_NUMBER", "1"},
    {"NR_RX3_DEVICE", "1"},
    {"NR_RX3_SIGNAL_PATH", "1"},
    {"NR_RX3_ANTENNA_PATH", "1"},
    {"NR_RX3_PLL_ID", "1"},
    {"NR_RX3_ANTENNA_NUMBER", "1"},
    {"NR_TX_DEVICE", "1"},
    {"NR_TX_SIGNAL_PATH", "1"},
    {"NR_TX_ANTENNA_PATH", "1"},
    {"NR_TX_PLL_ID", "1"},
    {"NR_TX_ANTENNA_NUMBER", "1"},
    {"NR_DROP_RADIO", "1"},
    {"NR_RX0_PATH_INDEX", "1"},
    {"NR_RX1_PATH_INDEX", "1"},
    {"NR_RX2_PATH_INDEX", "1"},
    {"NR_RX3_PATH_INDEX", "1"},
    {"NR_TX_PATH_INDEX", "1"},
    {"NR_INIT_MODE", "FREQ_OFFSET_COMPUTE"},
    {"NR_DUMMY_SEGMENT", "1"},
};

// FNV-1a (64 bits) of the names joined by commas.
std::uint64_t Checksum(const Attributes& attributes) {
    // The starting value that FNV-1a defines for 64 bits; an empty list returns it unchanged.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    bool first = true;
    for (const auto& attribute : attributes) {
        // The comma keeps the borders between names in the hash: without it "AB","C" and "A","BC"
        // would give the same sum. The values are left out, so a row can get another value without
        // a new checksum.
        std::string text = (first ? "" : ",") + attribute.first;
        first = false;
        // Read as unsigned, because a negative char would be widened with set upper bits and
        // change the result.
        for (unsigned char c : text) {
            // FNV-1a mixes the byte in first and multiplies afterwards. The product wraps modulo
            // 2^64, which is well defined for an unsigned type and part of the algorithm.
            hash = (hash ^ c) * 0x100000001b3ull;
        }
    }
    return hash;
}

// Loads the plug-in and lends it the session of the station, so that objects from the library, the
// plug-in and the test meet in one set of records. Tests get algorithms through Create, feed them
// with DeliverAll and read the outcome through Record. The factories own the algorithms, so a test
// must not delete them.
class PhasesPlugin : public ::testing::Test {
  protected:
    // A failed ASSERT here skips the body of the test, so no test runs on a plug-in that is not
    // loaded or has no session. TearDown still runs.
    void SetUp() override {
        ASSERT_TRUE(plugin.loaded()) << plugin.error();
        const auto setSession = plugin.Symbol<KORA_SetSessionFunction>(KORA_SET_SESSION_SYMBOL);
        ASSERT_NE(setSession, nullptr);
        // Has to come before the first Create, which looks for its factory in this session.
        ASSERT_TRUE(setSession(&station.session));
    }
    void TearDown() override {
        // As the host ends a session: the factories delete their algorithms
        // before the session releases the records those algorithms use.
        for (KORA_AlgorithmFactory* factory : KORA_AlgorithmFactoryManager::GetFactories(&station.session)) {
            factory->DeleteAlgorithms();
        }
    }
    // Looks up the factory for the prefixed name, lets it build the algorithm and binds the result
    // to the station. Returns null when the factory is missing or builds nothing, so callers
    // assert the pointer before using it.
    KORA_Algorithm* Create(const std::string& name) {
        KORA_AlgorithmFactory* factory = KORA_AlgorithmFactoryManager::GetFactory(
            &station.session, "KORA_DEVICE_TEST_PHASES", kPrefix + name);
        KORA_Algorithm* algorithm =
            factory != nullptr ? factory->CreateAlgorithm((kPrefix + name).c_str()) : nullptr;
        // Bind takes a reference, so a null result has to bypass it.
        if (algorithm != nullptr) {
            station.Bind(*algorithm);
        }
        return algorithm;
    }
    // The caller must pair the key with the type stored under it, since static_cast converts
    // without a check. The record must already exist because the pointer is dereferenced at once;
    // the tests therefore create an algorithm first.
    template <class T>
    T& Record(const char* key) {
        return *static_cast<T*>(station.session.GetObjectA(key));
    }
    // Delivers the pairs in list order, which matters where several names write one field and the
    // last one wins. A refused value is reported and the loop goes on, so one run lists every name
    // that fails.
    void DeliverAll(KORA_Algorithm& algorithm, const Attributes& attributes) {
        for (const auto& [name, value] : attributes) {
            try {
                EXPECT_TRUE(algorithm.AddAttribute(name.c_str(), value.c_str())) << name;
            } catch (const KORA_Exception& e) {
                // Reports without throwing again; otherwise the first refusal would hide the rest.
                ADD_FAILURE() << name << "=" << value << " refused: " << e.get_ExceptionText();
            }
        }
    }

    // The library outlives the session, whose release calls back into it.
    kora_test::ScopedLibrary plugin{KORA_TEST_PHASES_PLUGIN};
    // Members are destroyed in reverse order of declaration, so this one must stay below plugin
    // for the session to go first.
    Station station;
};

}  // namespace

// The lists of this test are the names as the library defines them.
TEST(PhasesPluginNames, TheListsAreTheDefinedNames) {
    // The sizes are checked apart from the sums to tell a missing or extra name from a renamed or
    // moved one.
    EXPECT_EQ(kBaseAttributes.size(), 32u);
    EXPECT_EQ(kNrAttributes.size(), 169u);
    // Depends on spelling and order, so swapping two rows changes it although the size stays the
    // same.
    EXPECT_EQ(Checksum(kBaseAttributes), 0x7353e4c53df5ee1full);
    EXPECT_EQ(Checksum(kNrAttributes), 0x857997633f7c6f98ull);
}

// All phases share one session, so each round writes the same records again; a name that is taken
// only once would show up in the second round.
TEST_F(PhasesPlugin, EveryPhaseOfThePluginTakesEveryAttribute) {
    for (const char* name : {"INIT", "START", "MEASURE", "STOP"}) {
        KORA_Algorithm* algorithm = Create(name);
        ASSERT_NE(algorithm, nullptr) << name;
        DeliverAll(*algorithm, kBaseAttributes);
        DeliverAll(*algorithm, kNrAttributes);
        // Belongs to the sequence control alone. A phase answers an unknown name with false and
        // does not throw.
        EXPECT_FALSE(algorithm->AddAttribute("ACTIVATE_SEQUENCE_MODE", "TRUE")) << name;
    }
    // The counterpart of the phases: it takes the base names and the sequence mode but no NR name.
    KORA_Algorithm* control = Create("COMMON_SEQUENCE_CONTROL");
    ASSERT_NE(control, nullptr);
    DeliverAll(*control, kBaseAttributes);
    EXPECT_TRUE(control->AddAttribute("ACTIVATE_SEQUENCE_MODE", "TRUE"));
    EXPECT_FALSE(control->AddAttribute("NR_BAND", "n78"));
    // Depends on the sequence mode delivered two steps before, so the order of these calls has to
    // stay.
    EXPECT_TRUE(control->Initialize()) << "the sequence mode, read through the plug-in";
    EXPECT_TRUE(station.Errors().empty());
}

// What the shared records hold after one delivery of every name: the other
// library's objects and this test read the same records.
TEST_F(PhasesPlugin, TheAttributesLandInTheSharedRecords) {
    KORA_Algorithm* measure = Create("MEASURE");
    ASSERT_NE(measure, nullptr);
    // Base names first, then the NR names, each once. The checks below depend on this order
    // wherever two names share a field.
    DeliverAll(*measure, kBaseAttributes);
    DeliverAll(*measure, kNrAttributes);

    const auto& base = Record<KORA_Algorithm_Vantor_SUB6_Base_Inputs>(
        KORA_Algorithm_Vantor_SUB6_Base::m_Inputs_Base_ID.c_str());
    EXPECT_EQ(base.m_TriggerType, 1);
    EXPECT_EQ(base.m_FreqOffsetModeType, 1);
    // TX_SELF_TEST_MODE "DUAL" follows SELF_TEST_MODE "ON" in the list and is what remains.
    EXPECT_EQ(base.m_TxSelfTestMode, KORA_TX_SELF_TEST_MODE_DUAL);
    EXPECT_EQ(base.m_RxSelfTestMode, 1);
    // The text is split at the comma. Only the pieces of TX_SELF_TEST_MEASUREMENTS may be here; a
    // "POWER" left over from SELF_TEST_MEASUREMENTS would fail the comparison.
    EXPECT_EQ(base.m_TxSelfTestMeasurements, (std::vector<std::string>{"EVM", "SEM"}));
    EXPECT_EQ(base.m_EquipSeqTimeoutMs, 30000u);
    // This path is kept by the test manager of the session and not by the base record.
    EXPECT_STREQ(KORA_TestManager::GetTestManager(&station.session)->m_WenkShrinkFilePath, "C:\\hash.bin");

    const auto& in = Record<KORA_Algorithm_Vantor_SUB6_Inputs>(
        "KORA_Algorithm_Vantor_RFDAX_SUB6_Base::KORA_Algorithm_Vantor_SUB6_Inputs");
    EXPECT_STREQ(in.m_PathLabel, "NR_TEST");
    EXPECT_EQ(in.m_Band, 41);
    EXPECT_EQ(in.m_Bandwidth, NR5G_BW_40MHZ);
    EXPECT_EQ(in.m_SubCarrierSpacing, NR5G_SCS_15KHZ);
    EXPECT_DOUBLE_EQ(in.m_ULPower, 17.5);
    EXPECT_DOUBLE_EQ(in.m_DLPower, -62.0);
    // The label "NS_05U" is stored as 1000 + 5.
    EXPECT_EQ(in.m_NSValue, 1005);
    EXPECT_EQ(in.m_CANSValue, 7);
    // Power class 3 is stored as 3 - 1.
    EXPECT_EQ(in.m_ULPowerClassOverride, 2);
    EXPECT_EQ(in.m_OfdmType, NR5G_UL_WAVEFORM_DFT_S_OFDM);
    EXPECT_EQ(in.m_DLCAType, 1);  // "NR_NUM_DL_CARRIERS" 2 came after "NR_CA_TYPE"
    EXPECT_EQ(in.m_ULCAType, 1);
    // NR_TUNE_RX_CHAIN_LIST "0,1" alone would give 3; NR_TUNE_NUM_RX_CHAIN "4" comes next and sets
    // bits 0 to 3, which is 15.
    EXPECT_EQ(in.m_TuneRxChainMask, 15);
    EXPECT_EQ(in.m_SelectedRxChainMask, 8);  // "NR_MEAS_RX_CHAIN" 3 came last
    EXPECT_EQ(in.m_OverrideLnaState, 1);
    EXPECT_EQ(in.m_LnaState, 2);
    EXPECT_EQ(in.m_InitMode, 3);
    EXPECT_STREQ(in.m_RFGenWaveformFile, "C:\\Waveforms\\nr.wv");
    // The digit in NR_RX3_ANTENNA_NUMBER is the index into this array.
    EXPECT_EQ(in.m_RxAntennaNumber[3], 1);
    EXPECT_EQ(in.m_TxPathIndex, 1);
    EXPECT_TRUE(in.m_DummySegment);
    // Every name reached block 0, the active one.
    EXPECT_DOUBLE_EQ(in.m_CarrierData[0].m_ULPower, 17.5);
    EXPECT_EQ(in.m_CarrierData[0].m_Band, 41);
    // The lower end of "500,600". The range stands after NR_BAND in the list, as a band clears the
    // range given before it.
    EXPECT_EQ(in.m_CarrierData[0].m_SubBandULChannelLow, 500u);

    // The plug-in's Collect writes its own results.
    ASSERT_TRUE(measure->Collect());
    const auto& cache = Record<KORA_Algorithm_Vantor_SUB6_Cache>(
        "KORA_Algorithm_Vantor_RFDAX_SUB6_Base::KORA_Algorithm_Vantor_SUB6_Cache");
    // ASSERT, because the next checks index into the results and must not run on an empty
    // container.
    ASSERT_EQ(cache.m_Results.size(), 1u);
    EXPECT_DOUBLE_EQ(cache.m_Results[0][0].m_RxLevel[0], -50.0);
    EXPECT_DOUBLE_EQ(cache.m_Results[0][0].m_TotalCmdExeTime, 5.0);
}

// In self-test mode ON the instrument-style phases give up at once.
TEST_F(PhasesPlugin, APhaseReadsTheSelfTestModeOfTheSession) {
    // A fresh session, with no self-test mode delivered yet.
    KORA_Algorithm* start = Create("START");
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->Configure());
    // Changes the mode between two calls on the same object. The different answers show that
    // Configure reads the mode at each call and does not keep it from creation.
    start->AddAttribute("TX_SELF_TEST_MODE", "ON");
    EXPECT_FALSE(start->Configure());
}
