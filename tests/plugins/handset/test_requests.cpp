// Every builder's request as the handset simulator received it: command,
// header words and the property list in its order, one golden list per
// request and per edge case.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "KORA_Exception.h"
#include "XRAL_Api.h"
#include "ftm_manager_fixture.h"

namespace {

using ftm_test::ManagerTest;
using ftm_test::Properties;
using ftm_test::S;
using ftm_test::Sent;

// The execution-time property of each command.
bool HasProperty(const Properties& list, std::uint32_t id) {
    // Compares ids alone and ignores the value, so a property sent with value 0 still counts as
    // present. An empty list gives false.
    return std::any_of(list.begin(), list.end(), [id](const auto& p) { return p.first == id; });
}

// Fixture for the golden-list tests. Each test starts with carrier 0 allocated and the manager
// configured. A test then changes inputs_ and takes a mark, calls one builder and compares what
// the simulator received after that mark.
class Requests : public ManagerTest {
  protected:
    void SetUp() override {
        ManagerTest::SetUp();
        // The allocation has to be in the inputs before Configure hands them to the manager. The
        // device numbers in the golden lists below, 1 for transmit and 10 or 11 for receive, come
        // from here.
        ftm_test::Allocate(inputs_->m_CarrierData[0]);  // Tx device 1; chain c device 10 + c
        Configure(*inputs_);
    }
};

// All three calls share command 1 and the same header words, so the property list alone tells them
// apart: property 25 is 1 for start and 2 for stop, and drop radio sends an empty list.
TEST_F(Requests, TechnologyStartStopAndDropRadio) {
    struct Case {
        const char* what;
        std::function<bool()> call;
        Properties expected;
    } cases[] = {
        {"start", [&] { return manager_->StartStopTechnology(handle_, true, response_.get(), &result_); },
         {{25, 1}, {22, 0}}},
        {"stop", [&] { return manager_->StartStopTechnology(handle_, false, response_.get(), &result_); },
         {{25, 2}, {22, 0}}},
        {"drop radio", [&] { return manager_->DropRadio(handle_, response_.get(), &result_); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new mark for each case keeps the requests of earlier cases out of the count of one
        // checked below.
        const std::size_t mark = Mark();
        // Filled with a nonzero pattern so that the final check for 0 proves this call wrote the
        // error, and not the case before it.
        result_ = 0xEEEEEEEE;
        ASSERT_TRUE(c.call());
        const std::vector<Sent> sent = SentSince(mark);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].command, 1);
        EXPECT_EQ(sent[0].header0, 0u);
        EXPECT_EQ(sent[0].header1, 6u);
        EXPECT_EQ(sent[0].properties, c.expected);
        EXPECT_EQ(result_, 0u) << "the FTM error";
    }
}

// The list holds a receive block, opened by property 1, then a transmit block, opened by property
// 2, then one closing property. Property 5 is the band id, 1499 + 78 = 1577, and property 3 the
// device: 10 for receive chain 0 and 1 for transmit.
TEST_F(Requests, RadioConfigurationWithoutTheOptionalProperties) {
    const std::size_t mark = Mark();
    // Starts at 9 so that the 0 expected below can only come from the call.
    std::uint32_t error = 9;
    ASSERT_TRUE(manager_->SendRadioConfigure(handle_, response_.get(), &error));
    EXPECT_EQ(error, 0u) << "the simulator takes 1499 + 78 as band n78";
    const Properties expected = {
        {1, 0}, {5, 1577}, {6, 636666}, {7, 20000}, {3, 10}, {9, 20}, {18, 40}, {10, 30}, {8, 1}, {17, 0}, {22, 0},
        {2, 0}, {5, 1577}, {6, 636666}, {7, 20000}, {3, 1}, {9, 2}, {18, 4}, {10, 3}, {8, 1}, {17, 0}, {22, 0},
        {30, 1},
    };
    EXPECT_EQ(OnlySentSince(mark), expected);
}

// The path values go with the handset's own allocation only: a configured
// allocation sends no 35 and 36 even where the handset knows them.
TEST_F(Requests, PathValuesOnlyWithTheRecommendedAllocation) {
    GetGlobalRepository()->SetLong("NB_ID_Info", 1, 3);
    // Guards the premise: with the flag set, 35 and 36 could be sent rightly and the two checks
    // below would test something else.
    ASSERT_FALSE(manager_->GetRecommendedAllocationFlag());
    const std::size_t mark = Mark();
    std::uint32_t error = 9;
    ASSERT_TRUE(manager_->SendRadioConfigure(handle_, response_.get(), &error));
    const Properties sent = OnlySentSince(mark);
    EXPECT_FALSE(HasProperty(sent, 35));
    EXPECT_FALSE(HasProperty(sent, 36));
}

TEST_F(Requests, RadioConfigurationWithEveryOptionalProperty) {
    IGlobalRepository* repository = GetGlobalRepository();
    // These are the keys the capability query writes. Setting them by hand puts the handset's
    // capabilities in place without sending that query, which would add a request to the count
    // below.
    for (const char* key : {"SCS_KHz_Info", "NB_ID_Info", "NDRSTATE"})
        repository->SetLong(key, 1, 3);
    // With the flag set, the configuration gains property 19 near its end. It is absent from the
    // list without the optional properties.
    manager_->SetExecutionTimeFlag(true);
    inputs_->m_UseRecommendedRadioAllocation = 1;
    // Property 6 then carries the Point A channel, 636000, in place of the 636666 seen in the
    // configuration without options.
    inputs_->m_ApplyPointAChannel = true;
    inputs_->m_ForceLegacyFreqAdjust = true;
    inputs_->m_ULPowerClassOverride = 2;
    inputs_->m_TxDutyCycleContinuous = 0;
    // A negative offset goes through S in the expected list, because property values are held
    // unsigned. It appears once, as property 11 after both blocks, and not once per direction.
    adjustment_.frequencyOffset = -1234;
    const std::size_t mark = Mark();
    std::uint32_t error = 9;
    ASSERT_TRUE(manager_->ConfigureRadio(handle_, *inputs_, adjustment_, true, response_.get(), &error, true));
    EXPECT_EQ(error, 0u);
    const std::vector<Sent> sent = SentSince(mark);
    // One call makes two requests: the allocation query, whose answer supplies devices and paths,
    // then the configuration built from that answer. The order matters because the second depends
    // on the first.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].command, 4) << "the allocation query first";
    // The simulator recommends devices 1 and 2, signal paths 10 and 11,
    // antenna paths 20 and 21, PLL ids 0 and 1, and no path values.
    const Properties expected = {
        {1, 0}, {5, 1577}, {6, 636000}, {7, 20000}, {26, 30000}, {3, 1}, {9, 10}, {18, 0}, {10, 20},
        {35, 999}, {36, 999}, {8, 0}, {17, 0}, {22, 0}, {28, 1}, {23, 3},
        {2, 0}, {5, 1577}, {6, 636000}, {7, 20000}, {26, 30000}, {3, 2}, {9, 11}, {18, 1}, {10, 21},
        {35, 999}, {36, 999}, {8, 0}, {17, 0}, {22, 0}, {28, 1}, {23, 3},
        {11, S(-1234)}, {19, 0}, {30, 1}, {33, 2},
    };
    EXPECT_EQ(sent[1].properties, expected);
}

// Checks the per-carrier block twice, first with one carrier and the time flag set, then with two
// carriers and the flag clear. Property 16 is the time request, so it ends the first list and is
// missing from the second.
TEST_F(Requests, TransmitControl) {
    manager_->SetExecutionTimeFlag(true);
    KORA_SUB6_CC_Data& cc = inputs_->m_CarrierData[0];
    cc.m_OfdmType = NR5G_UL_WAVEFORM_DFT_S_OFDM;
    // Power is sent in tenths with the rest cut off: 22.97 gives 229.7 and goes out as 229.
    // Rounding would give 230.
    cc.m_ULPower = 22.97;
    cc.m_ULRBStart = 3;
    cc.m_ULRBNumberOf = 12;
    cc.m_TxDutyCycleContinuous = 0;
    cc.m_TxDutyCyclePattern = 2;  // 25 %
    inputs_->m_ULModulationType = 2;
    std::size_t mark = Mark();
    ASSERT_TRUE(manager_->ControlTx(handle_, *inputs_, 1, response_.get(), &result_));
    EXPECT_EQ(OnlySentSince(mark),
              (Properties{{1, 0}, {2, 1}, {3, 1}, {8, 11}, {11, 2}, {4, 229}, {5, 3}, {7, 12}, {9, 1}, {12, 2}, {16, 0}}));
    EXPECT_EQ(result_, 0u);
    EXPECT_EQ(SentSince(mark)[0].command, 3);

    // 100 % duty, transmitter off, a negative power, two uplink carriers.
    manager_->SetExecutionTimeFlag(false);
    // The pattern is still 2 in the carrier data, but property 12 goes out only when the duty
    // cycle is not continuous, so the second list has none.
    cc.m_TxDutyCycleContinuous = 1;
    cc.m_OfdmType = NR5G_UL_WAVEFORM_CP_OFDM;
    // Shows that the cut is towards zero: -55.5 becomes -55, where rounding down would give -56.
    cc.m_ULPower = -5.55;
    inputs_->m_ULCAType = KORA_NR_UL_CA_2ULCA;
    // This carrier never went through Allocate, so its device is sent as 999. It has its own power
    // and resource blocks (230, 0 and 51), while modulation 2 comes from the shared inputs and
    // appears in both blocks.
    inputs_->m_CarrierData[1] = ftm_test::Carrier();
    mark = Mark();
    ASSERT_TRUE(manager_->ControlTx(handle_, *inputs_, 0, response_.get(), &result_));
    EXPECT_EQ(OnlySentSince(mark),
              (Properties{{1, 0}, {2, 1}, {3, 0}, {8, 10}, {11, 2}, {4, S(-55)}, {5, 3}, {7, 12}, {9, 1},
                          {1, 1}, {2, 999}, {3, 0}, {8, 10}, {11, 2}, {4, 230}, {5, 0}, {7, 51}, {9, 1}}));
    EXPECT_TRUE(Errors().empty());
}

// Properties 8 (waveform) and 11 (modulation) drop out one by one, while the rest of the block is
// still sent and the call still returns true. The log is the only sign of the omission, with the
// waveform entry first.
TEST_F(Requests, AWaveformOrModulationWithoutACodeIsLeftOutAndLogged) {
    inputs_->m_CarrierData[0].m_OfdmType = NR5G_UL_WAVEFORM_CW;
    inputs_->m_ULModulationType = 7;
    const std::size_t mark = Mark();
    ASSERT_TRUE(manager_->ControlTx(handle_, *inputs_, 1, response_.get(), &result_));
    EXPECT_EQ(OnlySentSince(mark), (Properties{{1, 0}, {2, 1}, {3, 1}, {4, 230}, {5, 0}, {7, 51}, {9, 1}}));
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("waveform 0 of carrier 0"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("modulation 7 of carrier 0"), std::string::npos) << errors[1];
}

TEST_F(Requests, ReceiveFrequencyError) {
    manager_->SetExecutionTimeFlag(true);
    // 3550.5 MHz is 3550500000 Hz, and property 41 is expected 50000 above that. The value does
    // not fit a signed 32-bit integer.
    inputs_->m_CarrierData[0].m_DLFrequencyMHz = 3550.5;
    std::size_t mark = Mark();
    ASSERT_TRUE(manager_->MeasureRxFrequencyError(handle_, *inputs_, true, response_.get(), &result_));
    const std::vector<Sent> sent = SentSince(mark);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, 2);
    EXPECT_EQ(sent[0].properties, (Properties{{1, 0}, {2, 10}, {26, 1}, {5, 0}, {3, S(-850)}, {40, 0},
                                              {41, 3550550000}, {43, 0}, {24, 0}}));
    EXPECT_EQ(result_, 0u) << "the second status";
    // The same inputs with only the flag argument changed: the list must lose properties 40 and 41
    // and nothing else.
    mark = Mark();
    ASSERT_TRUE(manager_->MeasureRxFrequencyError(handle_, *inputs_, false, response_.get(), &result_));
    EXPECT_EQ(OnlySentSince(mark), (Properties{{1, 0}, {2, 10}, {26, 1}, {5, 0}, {3, S(-850)}, {43, 0}, {24, 0}}));
}

TEST_F(Requests, ReceiveLevelsAndSensitivity) {
    KORA_SUB6_CC_Data& cc = inputs_->m_CarrierData[0];
    cc.m_TuneRxChainMask = 0x7;
    // Only chains in both masks are measured: 0x7 & 0xB = 0x3. That is the 3 in property 26, and
    // it gives one block each for devices 10 and 11.
    cc.m_SelectedRxChainMask = 0xB;  // chains 0 and 1 are tuned and selected
    cc.m_MeasRxLevel = true;
    cc.m_MeasEstSen = true;
    cc.m_OverrideLnaState = 1;
    cc.m_LnaState = 5;
    inputs_->m_MeasEstSenMeasCount = 3;
    inputs_->m_ActionDroopCompensation = true;
    manager_->SetExecutionTimeFlag(true);
    // The masks and measurement flags were changed after SetUp configured the manager, so it is
    // configured again before measuring.
    Configure(*inputs_);
    const std::int32_t selection[10] = {};
    std::size_t mark = Mark();
    ASSERT_TRUE(manager_->MeasureRx(handle_, selection, *inputs_, 0, response_.get(), &result_));
    // The blocks of the two chains differ only in the device. Property 26 holds the mask of both
    // chains in each block, not the bit of its own chain.
    auto block = [](std::uint64_t device) {
        return Properties{{1, 0}, {2, device}, {26, 3}, {4, 1}, {5, 0}, {3, S(-400)}, {10, 0}, {11, 0}, {12, 0},
                          {24, 0}, {65, 1}};
    };
    Properties expected = block(10);
    const Properties second = block(11);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(OnlySentSince(mark), expected);
    EXPECT_EQ(manager_->GetPathList(), (std::vector<int>{0, 1}));

    // The non-contiguous LNA pass comes first when the active carrier is selected.
    inputs_->m_SetNonContLnaOverride = true;
    // Marks entry 0 and leaves the other nine at zero. The first call used an all-zero selection
    // and sent a single request.
    const std::int32_t selected[10] = {1};
    mark = Mark();
    ASSERT_TRUE(manager_->MeasureRx(handle_, selected, *inputs_, 0, response_.get(), &result_));
    const std::vector<Sent> sent = SentSince(mark);
    ASSERT_EQ(sent.size(), 2u);
    // The LNA pass sends a shorter block per chain, without the measurement properties 4, 10, 11,
    // 12 and 65.
    EXPECT_EQ(sent[0].properties, (Properties{{1, 0}, {2, 10}, {26, 1}, {5, 0}, {3, S(-400)}, {24, 0},
                                              {1, 0}, {2, 11}, {26, 1}, {5, 0}, {3, S(-400)}, {24, 0}}));
    // The measurement itself must be the same list as without the LNA pass.
    EXPECT_EQ(sent[1].properties, expected);

    // Neither measurement: an empty list still goes; the skip flag sends nothing.
    cc.m_MeasRxLevel = cc.m_MeasEstSen = false;
    inputs_->m_SetNonContLnaOverride = false;
    mark = Mark();
    ASSERT_TRUE(manager_->MeasureRx(handle_, selection, *inputs_, 0, response_.get(), &result_));
    EXPECT_EQ(OnlySentSince(mark), Properties{});
    // The path list is rebuilt by each call, so the 0 and 1 of the earlier measurements must not
    // linger here.
    EXPECT_TRUE(manager_->GetPathList().empty());
    mark = Mark();
    // Unlike the empty request above, the skip makes the call return false and leaves the
    // simulator untouched.
    EXPECT_FALSE(manager_->MeasureRx(handle_, selection, *inputs_, 1, response_.get(), &result_));
    EXPECT_TRUE(SentSince(mark).empty());
}

// A measurement is asked only if its flag is set and its limit is not above the carrier's power of
// 23 dBm. All six flags are set here, so the limits alone decide, and only the one at 25.0 is left
// out.
TEST_F(Requests, TransmitMeasurementAsksWhatThePowerAllows) {
    KORA_Algorithm_Vantor_SUB6_Base_Inputs base;
    base.m_SelfTestMeasNumberOfAverage = 5;
    base.m_SelfTestTxPowerLimit = -20.0;
    base.m_SelfTestEvmLimit = 0.0;
    base.m_SelfTestAclrLimit = 25.0;  // above the carrier's 23 dBm
    base.m_SelfTestSemLimit = 23.0;   // equal: asked
    base.m_SelfTestObwLimit = 20.0;
    base.m_SelfTestSpecFlatLimit = 0.0;
    inputs_->m_SelfTestMeasULPower = inputs_->m_SelfTestMeasEvm = inputs_->m_SelfTestMeasAclr = true;
    inputs_->m_SelfTestMeasSem = inputs_->m_SelfTestMeasObw = inputs_->m_SelfTestMeasSpecFlat = true;
    manager_->SetExecutionTimeFlag(true);
    const std::size_t mark = Mark();
    ASSERT_TRUE(manager_->MeasureTx(handle_, *inputs_, base, response_.get(), &result_));
    const std::vector<Sent> sent = SentSince(mark);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, 7);
    EXPECT_EQ(sent[0].properties, (Properties{{2, 0}, {3, 1}, {1, 5}, {42, 7}, {43, 0}, {4, 0}, {5, 0}, {178, 0},
                                              {183, 0}, {10, 0}, {128, 0}}));
    EXPECT_EQ(result_, 0u);
}

// The path argument 1 picks device 10 + 1 = 11 for property 5 and becomes the only entry of the
// path list. The level loses its fraction before it is scaled: 2.7 becomes 2, then 20, not 27.
TEST_F(Requests, WaitForTrigger) {
    const std::size_t mark = Mark();
    ASSERT_TRUE(manager_->SendWaitTrigger(handle_, 0, 1, 2.7, 2000000, response_.get(), &result_));
    const std::vector<Sent> sent = SentSince(mark);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, 10);
    EXPECT_EQ(sent[0].properties,
              (Properties{{1, 0}, {2, 7}, {4, 0}, {5, 11}, {6, 20}, {7, 0}, {8, 2000000}}))
        << "2.7 is sent as 20";
    EXPECT_EQ(manager_->GetPathList(), std::vector<int>{1});
}

// This request carries plain band numbers, 78 and 1, not the 1499 + n ids of the radio
// configuration. Bandwidth goes in kHz, so 10 MHz is 10000, and the channel is the Point A channel
// of each carrier.
TEST_F(Requests, UnifiedTransmitInformation) {
    inputs_->m_ULCAType = KORA_NR_UL_CA_2ULCA;
    inputs_->m_CarrierData[1] = ftm_test::Carrier(KORA_NR_BAND_N1);
    inputs_->m_CarrierData[1].m_ULPointAChannel = 384000;
    inputs_->m_CarrierData[1].m_Bandwidth = NR5G_BW_10MHZ;
    ftm_.SetUnifiedTxInfoWord(0x5A);  // a word of its own, to see it copied
    const std::size_t mark = Mark();
    ASSERT_TRUE(manager_->QueryUnifiedTxInfo(handle_, *inputs_, response_.get(), &result_, &status_));
    const std::vector<Sent> sent = SentSince(mark);
    ASSERT_EQ(sent.size(), 1u);
    // Command 3 is also the number of the transmit control request, so the command alone does not
    // identify this one.
    EXPECT_EQ(sent[0].mode, 122);
    EXPECT_EQ(sent[0].command, 3);
    EXPECT_EQ(sent[0].properties,
              (Properties{{1, 0}, {2, 7}, {3, 78}, {4, 636000}, {8, 0}, {5, 20000}, {24, 1}, {19, 0},
                          {1, 0}, {2, 7}, {3, 1}, {4, 384000}, {8, 1}, {5, 10000}, {24, 1}, {19, 0}}));
    EXPECT_EQ(result_, 0u);
    EXPECT_EQ(status_, 0x5Au);
    // Both outputs start at values other than the expected 23.0 and 3, so the reader must have
    // written them. It decodes the response the query above has just filled.
    double power = 0;
    std::uint8_t powerClass = 0;
    ASSERT_TRUE(manager_->ReadUnifiedTxInfo(1, *response_, power, powerClass));
    EXPECT_DOUBLE_EQ(power, 23.0);
    EXPECT_EQ(powerClass, 3);
}

// A nonzero error word leaves the return value true but must keep the repository unchanged. The
// second half clears the error and checks which bit of property 4 sets which key.
TEST_F(Requests, CapabilityQueryWritesTheKeysOnlyWhenBothWordsAreZero) {
    IGlobalRepository* repository = GetGlobalRepository();
    ftm_.SetRfTestErrorCode(3);
    std::size_t mark = Mark();
    EXPECT_TRUE(manager_->QueryRadioConfigureCapability(handle_)) << "the call went through";
    const std::vector<Sent> sent = SentSince(mark);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, 12);
    EXPECT_EQ(sent[0].header1, 7u);
    EXPECT_EQ(sent[0].properties, (Properties{{1, 1}, {2, 0xFFFF}}));
    for (const char* key : {"SCS_KHz_Info", "NB_ID_Info", "NDRSTATE"})
        EXPECT_FALSE(repository->Exists(key)) << key;

    ftm_.SetRfTestErrorCode(0);
    // Each key follows its own bit of property 4.
    struct BitCase {
        std::uint64_t bits;
        bool scs;
        bool nbId;
        bool ndr;
    };
    // Bit 26 stands for SCS_KHz_Info, 28 for NDRSTATE and 35 for NB_ID_Info. The last case sets
    // the neighbours 27, 34 and 36, which would expose a bit position that is off by one.
    for (const BitCase& c : {BitCase{(1ull << 26) | (1ull << 28), true, false, true},
                             BitCase{1ull << 35, false, true, false}, BitCase{1ull << 26, true, false, false},
                             BitCase{(1ull << 27) | (1ull << 34) | (1ull << 36), false, false, false}}) {
        SCOPED_TRACE(c.bits);
        // Without this, a key written by an earlier case would still exist and fail the cases that
        // expect it to be absent.
        ftm_test::ClearCapabilityKeys();
        ftm_.SetRfTestProperties(12, Properties{{3, 7}, {4, c.bits}, {5, 0}, {6, 0}});
        EXPECT_TRUE(manager_->QueryRadioConfigureCapability(handle_));
        EXPECT_EQ(repository->Exists("SCS_KHz_Info"), c.scs);
        EXPECT_EQ(repository->Exists("NB_ID_Info"), c.nbId);
        EXPECT_EQ(repository->Exists("NDRSTATE"), c.ndr);
        if (c.nbId) {
            EXPECT_EQ(repository->GetLong("NB_ID_Info"), 1);
        }
    }
    EXPECT_EQ(manager_->GetCapability().property3, 7u);
}

// Relies on the flag being clear after SetUp, since nothing here sets it.
TEST_F(Requests, WithTheExecutionTimeFlagClearNoRequestAsksForATime) {
    // Makes ConfigureRadio send its allocation query too, so the five calls below yield six
    // requests and command 4 is covered.
    inputs_->m_UseRecommendedRadioAllocation = 1;
    inputs_->m_CarrierData[0].m_MeasRxLevel = true;
    inputs_->m_SelfTestMeasULPower = true;
    KORA_Algorithm_Vantor_SUB6_Base_Inputs base;
    const std::int32_t selection[10] = {};
    std::uint32_t error = 0;
    const std::size_t mark = Mark();
    ASSERT_TRUE(manager_->ConfigureRadio(handle_, *inputs_, adjustment_, true, response_.get(), &error, true));
    ASSERT_TRUE(manager_->ControlTx(handle_, *inputs_, 1, response_.get(), &result_));
    ASSERT_TRUE(manager_->MeasureRx(handle_, selection, *inputs_, 0, response_.get(), &result_));
    ASSERT_TRUE(manager_->MeasureRxFrequencyError(handle_, *inputs_, true, response_.get(), &result_));
    ASSERT_TRUE(manager_->MeasureTx(handle_, *inputs_, base, response_.get(), &result_));
    // The execution-time property of each command (17 of the radio
    // configuration is a fixed property, not its time).
    const std::map<std::uint16_t, std::uint32_t> timeProperty = {{4, 17}, {1, 19}, {3, 16}, {2, 24}, {7, 128}};
    const std::vector<Sent> sent = SentSince(mark);
    ASSERT_EQ(sent.size(), 6u);
    for (const Sent& s : sent) {
        SCOPED_TRACE(s.command);
        // at() throws for a command that is not in the table, so an unexpected request fails the
        // test instead of passing unchecked.
        EXPECT_FALSE(HasProperty(s.properties, timeProperty.at(s.command)));
    }
}

// Command 7 is also used by the transmit measurement, so the mode is checked along with it.
TEST_F(Requests, CalibrationPathQuery) {
    const std::size_t mark = Mark();
    ASSERT_TRUE(manager_->LoadCalPathKeys(handle_));
    const std::vector<Sent> sent = SentSince(mark);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].mode, 122);
    EXPECT_EQ(sent[0].command, 7);
    EXPECT_EQ(sent[0].properties, (Properties{{0, 18}, {1, 1}, {13, 0xFFFF}}));
}

}  // namespace

namespace {

// The exception must reach the caller from both the query and Configure. The mark is taken before
// either, so the last check shows that both throw before anything is sent.
TEST_F(Requests, AnUnknownBandPassesItsExceptionToTheCaller) {
    inputs_->m_CarrierData[0].m_Band = KORA_NR_BAND_INVALID;
    const std::size_t mark = Mark();
    EXPECT_THROW(manager_->QueryUnifiedTxInfo(handle_, *inputs_, response_.get(), &result_, &status_),
                 KORA_Exception);
    EXPECT_THROW(Configure(*inputs_), KORA_Exception);
    EXPECT_TRUE(SentSince(mark).empty());
}

// Sends a hand-built request past the manager, to show that the simulator really checks property
// 5. Without that check, the error of 0 in the configuration tests would say nothing about the
// band id.
TEST_F(Requests, TheSimulatorTakesBandIdsOnly) {
    auto request = handset_test::PropertyList({{1, 0}, {5, 78}, {6, 636666}});
    std::uint32_t error = 0;
    // The call itself returns 1 because it went through. The refusal shows only in the error word,
    // which starts at 0 so that the 1 must come from the simulator.
    ASSERT_EQ(XRAL_FTM_RF_TEST_CMD_RADIO_CONFIGURE(handle_, 0, 6, request.get(), response_.get(), &error, &status_), 1);
    EXPECT_EQ(error, 1u) << "a band number where the band id 1499 + n belongs";
}

}  // namespace
