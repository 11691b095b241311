// The radio configuration against the simulator: the carrier list, the
// recommended-allocation query with its expected count and distribution, the
// failure texts, the write-back into the inputs, the calibration-path keys,
// the multiplexer calls of every caller, and requests refused for their size.
#include <gtest/gtest.h>

#include <string>

#include "KORA_Exception.h"
#include "ftm_manager_fixture.h"

namespace {

using ftm_test::ManagerTest;
using ftm_test::Properties;
using ftm_test::S;
using ftm_test::Sent;
using Calls = std::vector<std::pair<std::vector<int>, std::vector<int>>>;

// The tests change the default inputs, configure the radio against the simulated handset, and then
// look at three places: the messages sent since a mark, the manager's carrier list, and the
// inputs, into which the chosen allocation is written back. With the recommended allocation
// switched on, a query (command 4) goes out before the configuration (command 1). Otherwise the
// allocation already in the inputs is used and only the configuration is sent.
class RadioConfiguration : public ManagerTest {
  protected:
    bool ConfigureAndSend(bool configureTx = true) {
        // Neither success nor a simulated failure uses 9 here, so a 0 afterwards was written by
        // the call.
        error_ = 9;
        return manager_->ConfigureRadio(handle_, *inputs_, adjustment_, configureTx, response_.get(), &error_, true);
    }
    // The value of `id` in each block of a request opened by `opener`.
    static std::vector<std::uint64_t> PerBlock(const Properties& list, std::uint32_t opener, std::uint32_t id) {
        // Each opener adds a placeholder, which the block's value then replaces. A block without
        // the property thus shows up as 0xDEAD and does not shift the later ones. Values before
        // the first opener are ignored, and within a block the last value counts.
        std::vector<std::uint64_t> values;
        for (const auto& [type, value] : list) {
            if (type == opener)
                values.push_back(0xDEAD);
            if (type == id && !values.empty())
                values.back() = value;
        }
        return values;
    }
    // Returns the text of the exception, or "no exception" when none is thrown. In that case code
    // keeps the value the caller gave it.
    std::string ExceptionText(int& code) {
        try {
            ConfigureAndSend();
        } catch (const KORA_Exception& e) {
            code = e.get_ExceptionCode();
            return e.get_ExceptionText();
        }
        return "no exception";
    }

    std::uint32_t error_ = 9;
};

TEST_F(RadioConfiguration, OneCarrierOneChainWithoutUplinkAsksForOneBlock) {
    inputs_->m_UseRecommendedRadioAllocation = 1;
    inputs_->m_CarrierData[0].m_UplinkActive = false;
    // The simulator's log also holds earlier traffic, so only what follows the mark is compared.
    const std::size_t mark = Mark();
    ASSERT_TRUE(ConfigureAndSend());
    EXPECT_EQ(error_, 0u);
    const std::vector<Sent> sent = SentSince(mark);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].command, 4);
    // One block, for reception: property 6 is 1 here, and a transmitter's block carries 2. Without
    // an uplink no such block is asked for.
    EXPECT_EQ(sent[0].properties,
              (Properties{{1, 0}, {2, 7}, {8, 0}, {3, 78}, {4, 636666}, {5, 20000}, {6, 1}, {7, 0}, {9, 1}, {10, 1}}));
    // The simulator's first block: device 1, signal path 10, antenna path 20,
    // antenna number 0, PLL id 0.
    ASSERT_EQ(manager_->GetCarriers().size(), 1u);
    const RadioCarrierEntry& carrier = manager_->GetCarriers()[0];
    EXPECT_TRUE(carrier.receiveOnly);
    EXPECT_EQ(carrier.rx[0].device, 1);
    EXPECT_EQ(carrier.rx[0].antennaNumber, 0);
    // 999 stands for an unset entry. It is written back like a real one, so the transmit device in
    // the inputs becomes 999 too.
    EXPECT_EQ(carrier.tx.device, 999);
    // The allocation goes to two places, the carrier's own data and the current fields that show
    // the active carrier.
    EXPECT_EQ(inputs_->m_CarrierData[0].m_RxDevice[0], 1);
    EXPECT_EQ(inputs_->m_CarrierData[0].m_RxSignalPath[0], 10);
    EXPECT_EQ(inputs_->m_RxAntennaPath[0], 20) << "written into the active-carrier fields";
    EXPECT_EQ(inputs_->m_RxAntennaNumber[0], 0);
    EXPECT_EQ(inputs_->m_TxDevice, 999);
    ASSERT_EQ(manager_->GetRadioConfigEntries().size(), 2u) << "one receive entry, the uplink carrier's transmit entry";
    EXPECT_EQ(manager_->GetRadioConfigEntries()[0].bandId, 1577);
    EXPECT_EQ(sent[1].command, 1);
    EXPECT_TRUE(manager_->GetRecommendedAllocationFlag());
}

TEST_F(RadioConfiguration, ConfigureTransmitFalseMakesEveryCarrierReceiveOnly) {
    inputs_->m_DLCAType = KORA_NR_CA_2DLCA;
    inputs_->m_ULCAType = KORA_NR_UL_CA_2ULCA;
    inputs_->m_CarrierData[1] = ftm_test::Carrier();
    ftm_test::Allocate(inputs_->m_CarrierData[0]);
    ftm_test::Allocate(inputs_->m_CarrierData[1], 100);
    // Both carriers have an uplink and an allocated transmitter. The false argument overrides
    // that, which leaves one receive entry per carrier.
    Configure(*inputs_, false);
    for (const RadioCarrierEntry& c : manager_->GetCarriers())
        EXPECT_TRUE(c.receiveOnly);
    ASSERT_EQ(manager_->GetRadioConfigEntries().size(), 2u);
    for (const RadioConfigEntry& e : manager_->GetRadioConfigEntries())
        EXPECT_EQ(e.kind, RadioConfigEntry::Kind::ReceiveChain);
    // The allocation came from the inputs and not from a query, so the flag, which starts as true,
    // is cleared.
    EXPECT_FALSE(manager_->GetRecommendedAllocationFlag());
}

TEST_F(RadioConfiguration, ThreeChainsAndASecondCarrier) {
    // With this value in the repository each block also carries the subcarrier spacing, property
    // 22. Without it, as in the first test, the block has ten properties.
    GetGlobalRepository()->SetLong("SCS_KHz_Info", 1, 3);
    // The flag makes the request end with property 17, and the time in the answer can then be read
    // per carrier.
    manager_->SetExecutionTimeFlag(true);
    inputs_->m_UseRecommendedRadioAllocation = 1;
    inputs_->m_DLCAType = KORA_NR_CA_2DLCA;
    inputs_->m_CarrierData[0].m_TuneRxChainMask = 0x7;
    inputs_->m_CarrierData[1] = ftm_test::Carrier(KORA_NR_BAND_N1);
    inputs_->m_CarrierData[1].m_UplinkActive = false;
    const std::size_t mark = Mark();
    ASSERT_TRUE(ConfigureAndSend());
    const std::vector<Sent> sent = SentSince(mark);
    ASSERT_EQ(sent.size(), 2u);
    const Properties& request = sent[0].properties;
    // Carrier 0: chains 0-3 (the two extra blocks for three chains) and its
    // transmitter; carrier 1: chain 0 with the next request index.
    EXPECT_EQ(PerBlock(request, 1, 6), (std::vector<std::uint64_t>{1, 1, 1, 1, 2, 1}));
    EXPECT_EQ(PerBlock(request, 1, 7), (std::vector<std::uint64_t>{0, 1, 2, 3, 0, 0}));
    // Chain 0 and the transmitter carry 1, the further chains 2.
    EXPECT_EQ(PerBlock(request, 1, 9), (std::vector<std::uint64_t>{1, 2, 2, 2, 1, 1}));
    EXPECT_EQ(PerBlock(request, 1, 8), (std::vector<std::uint64_t>{0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(PerBlock(request, 1, 3), (std::vector<std::uint64_t>{78, 78, 78, 78, 78, 1}));
    EXPECT_EQ(PerBlock(request, 1, 22), (std::vector<std::uint64_t>(6, 30000)));
    ASSERT_FALSE(request.empty());
    EXPECT_EQ(request.back(), (std::pair<std::uint32_t, std::uint64_t>{17, 0}));

    // Four blocks are expected (the count is a lower bound); all six are
    // distributed: devices 1 to 6 in block order.
    const std::vector<RadioCarrierEntry>& carriers = manager_->GetCarriers();
    ASSERT_EQ(carriers.size(), 2u);
    // The count follows the three bits of mask 0x7, although a fourth chain was asked for and
    // received device 4.
    EXPECT_EQ(carriers[0].chainCount, 3u);
    EXPECT_EQ(carriers[0].rx[0].device, 1);
    EXPECT_EQ(carriers[0].rx[1].device, 2);
    EXPECT_EQ(carriers[0].rx[2].device, 3);
    EXPECT_EQ(carriers[0].rx[3].device, 4);
    EXPECT_EQ(carriers[0].tx.device, 5);
    EXPECT_EQ(carriers[1].rx[0].device, 6);
    EXPECT_EQ(carriers[1].requestIndex, 1u);
    EXPECT_DOUBLE_EQ(manager_->GetCarrierStoredValueMilli(0), 0.9);
    EXPECT_TRUE(GetGlobalRepository()->Exists("PLL_ID_info"));
    // Three receive entries of carrier 0, one of carrier 1, the transmitter.
    EXPECT_EQ(manager_->GetRadioConfigEntries().size(), 5u);
    RadioAllocationSummary summary;
    ASSERT_TRUE(manager_->GetRadioAllocationSummary(0, summary));
    EXPECT_EQ(summary.values[0], 5);   // transmit device
    EXPECT_EQ(summary.values[5], 1);   // device of chain 0
    EXPECT_EQ(summary.values[8], 4);   // device of chain 3
    EXPECT_EQ(summary.values[9], 10);  // signal path of chain 0
    // Two carriers are configured, so index 2 has no summary and the call reports false.
    EXPECT_FALSE(manager_->GetRadioAllocationSummary(2, summary));
}

TEST_F(RadioConfiguration, EachCarriersEntriesTakeItsOwnChannelBandwidthAndSpacing) {
    // PCC 100 MHz at 30 kHz, SCC1 40 MHz at 60 kHz, both transmitting; the
    // current fields show the PCC (the active carrier).
    GetGlobalRepository()->SetLong("SCS_KHz_Info", 1, 3);
    inputs_->m_DLCAType = KORA_NR_CA_2DLCA;
    inputs_->m_ULCAType = KORA_NR_UL_CA_2ULCA;
    KORA_SUB6_CC_Data& pcc = inputs_->m_CarrierData[0];
    // The current fields get the bandwidth of the PCC as well. If the entries of SCC1 were built
    // from the current fields, they would show 100000 where 40000 is expected.
    pcc.m_Bandwidth = inputs_->m_Bandwidth = NR5G_BW_100MHZ;
    pcc.m_DLChannel = pcc.m_ULChannel = 623334;
    KORA_SUB6_CC_Data& scc = inputs_->m_CarrierData[1];
    // The assignment replaces the whole carrier, so its own channel, bandwidth and spacing have to
    // be set after it.
    scc = ftm_test::Carrier();
    scc.m_Bandwidth = NR5G_BW_40MHZ;
    scc.m_SubCarrierSpacing = NR5G_SCS_60KHZ;
    scc.m_DLChannel = scc.m_ULChannel = 652000;
    scc.m_BandwidthPartOffset = 0;
    ftm_test::Allocate(pcc);
    ftm_test::Allocate(scc, 100);
    const std::size_t mark = Mark();
    ASSERT_TRUE(ConfigureAndSend());
    const std::vector<Sent> sent = SentSince(mark);
    // The allocation is already in the inputs, so no query precedes the configuration.
    ASSERT_EQ(sent.size(), 1u);
    const Properties& request = sent[0].properties;
    // Blocks: PCC receive, SCC1 receive (opened by 1), PCC and SCC1 transmit
    // (opened by 2).
    const auto both = [&](std::uint32_t id) {
        std::vector<std::uint64_t> values = PerBlock(request, 1, id);
        const std::vector<std::uint64_t> transmit = PerBlock(request, 2, id);
        values.insert(values.end(), transmit.begin(), transmit.end());
        return values;
    };
    // The values run receive first, then transmit, each with the PCC before SCC1. Bandwidth is
    // sent in kHz and spacing in Hz: 40 MHz is 40000 and 60 kHz is 60000.
    EXPECT_EQ(both(6), (std::vector<std::uint64_t>{623334, 652000, 623334, 652000}));
    EXPECT_EQ(both(7), (std::vector<std::uint64_t>{100000, 40000, 100000, 40000}));
    EXPECT_EQ(both(26), (std::vector<std::uint64_t>{30000, 60000, 30000, 60000}));
}

TEST_F(RadioConfiguration, AFailedAllocationQueryThrowsWithItsBands) {
    inputs_->m_UseRecommendedRadioAllocation = 1;
    ftm_.SetRfTestErrorCode(5);
    int code = -1;
    EXPECT_EQ(ExceptionText(code), "RF Test failed to get recommended radio allocations for NR5G Band n78");
    // The error code of the handset becomes the code of the exception.
    EXPECT_EQ(code, 5);

    inputs_->m_DLCAType = KORA_NR_CA_2DLCA;
    inputs_->m_CarrierData[0].m_Band = KORA_NR_BAND_N1;
    inputs_->m_CarrierData[1] = ftm_test::Carrier(KORA_NR_BAND_N78);
    // Several bands are listed in carrier order without the "n" that a single band gets.
    EXPECT_EQ(ExceptionText(code), "RF Test failed to get recommended radio allocations for NR5G Bands 1, 78");

    // A short answer: one block for a carrier that needs two; the markers stay.
    ftm_.SetRfTestErrorCode(0);
    // Back to one carrier. The data of the second is still in the inputs but no longer counts, so
    // the text names band n1 alone.
    inputs_->m_DLCAType = KORA_NR_CA_DLPCC;
    ftm_.SetRfTestProperties(4, Properties{{12, 1}, {13, 10}, {14, 20}, {15, 0}, {16, 0}});
    EXPECT_EQ(ExceptionText(code), "RF Test failed to get recommended radio allocations for NR5G Band n1");
    // The handset reported success. The missing block alone causes the exception, so its code is
    // 0.
    EXPECT_EQ(code, 0);
    // The count is checked before anything is distributed, so even the block that did arrive is
    // not used.
    EXPECT_EQ(manager_->GetCarriers()[0].rx[0].device, 999);
    EXPECT_EQ(manager_->GetCarriers()[0].tx.device, 999);
}

// The blocks a receive-only carrier's answer must hold: two for more than one
// chain, and two more only when all four chains are tuned; three chains ask
// for four blocks but are content with two (chains 2 and 3 then keep 999).
TEST_F(RadioConfiguration, TheExpectedBlockCountOfThreeAndFourChains) {
    struct CountCase {
        std::uint16_t chainMask;
        std::size_t blocks;  // in the answer
        bool accepted;
    };
    for (const CountCase& c : {CountCase{0x7, 1, false}, CountCase{0x7, 2, true}, CountCase{0xF, 3, false},
                               CountCase{0xF, 4, true}}) {
        SCOPED_TRACE(std::to_string(c.chainMask) + " with " + std::to_string(c.blocks) + " blocks");
        // New inputs for each case, because a successful run writes its allocation back into them.
        inputs_ = ftm_test::DefaultInputs();
        inputs_->m_UseRecommendedRadioAllocation = 1;
        inputs_->m_CarrierData[0].m_UplinkActive = false;
        inputs_->m_CarrierData[0].m_TuneRxChainMask = c.chainMask;
        Properties answer;
        for (std::size_t b = 0; b < c.blocks; ++b) {
            // Property 12 opens a block and names its device. Numbering from 1 makes the device
            // tell which block a chain received: chain 1 gets 2 and chain 2 gets 3.
            answer.push_back({12, 1 + b});
            answer.push_back({13, 10 + b});
        }
        ftm_.SetRfTestProperties(4, answer);
        int code = -1;
        const std::string text = ExceptionText(code);
        EXPECT_EQ(text == "no exception", c.accepted) << text;
        // The carrier list is built before the query, so it exists after the exception too, with
        // its entries still at 999.
        const RadioCarrierEntry& carrier = manager_->GetCarriers().at(0);
        EXPECT_EQ(carrier.rx[1].device, c.accepted ? 2 : 999);
        // Three chains with two blocks are accepted, yet chain 2 stays at 999. Only the case with
        // four blocks fills it.
        EXPECT_EQ(carrier.rx[2].device, c.accepted && c.blocks == 4 ? 3 : 999);
    }
}

TEST_F(RadioConfiguration, UnsetAntennaNumbersComeFromTheCalibrationPaths) {
    kora::sim::CalPathProfile profile;
    kora::sim::CalPathProfile::Band band;
    band.band = 78;
    kora::sim::CalPathProfile::Path path;
    path.id = 1;
    // Device, signal path and antenna path come first and are what the lookup below is asked for.
    // The fourth number becomes the word of the key.
    path.rfm = {1, 10, 20, 0x1234, 0};
    path.twoBytes = {0x55, 7};  // the antenna number is the byte sent second
    band.paths.push_back(path);
    path.rfm = {3, 10, 20, 0, 0};
    path.twoBytes = {0, 9};
    band.paths.push_back(path);
    profile.bands.push_back(band);
    ftm_.SetCalPathProfile(profile);
    ASSERT_TRUE(manager_->LoadCalPathKeys(handle_));
    ASSERT_EQ(manager_->GetCalPathKeys().size(), 2u);
    EXPECT_EQ(manager_->GetCalPathKeys().begin()->word, 0x1234);
    std::size_t mark = Mark();
    EXPECT_FALSE(manager_->LoadCalPathKeys(handle_)) << "loaded once";
    EXPECT_TRUE(SentSince(mark).empty());
    EXPECT_EQ(manager_->LookupAntennaNumber(3, 10, 20), 9);
    // All three numbers must match. Antenna path 21 in place of 20 is enough to give 999.
    EXPECT_EQ(manager_->LookupAntennaNumber(3, 10, 21), 999);

    inputs_->m_UseRecommendedRadioAllocation = 1;
    // Both blocks answer with antenna number 999, so it has to come from the keys. (1, 10, 20)
    // finds 7, while (2, 11, 21) has no key.
    ftm_.SetRfTestProperties(4, Properties{{12, 1}, {13, 10}, {14, 20}, {15, 999}, {16, 0},
                                           {12, 2}, {13, 11}, {14, 21}, {15, 999}, {16, 1}});
    ASSERT_TRUE(ConfigureAndSend());
    EXPECT_EQ(manager_->GetCarriers()[0].rx[0].antennaNumber, 7);
    EXPECT_EQ(manager_->GetCarriers()[0].tx.antennaNumber, 999) << "no key for (2, 11, 21)";
    // The write-back follows the lookup, so the inputs show the number that was found and not the
    // 999 of the answer.
    EXPECT_EQ(inputs_->m_RxAntennaNumber[0], 7);
    EXPECT_EQ(inputs_->m_TxAntennaNumber, 999);
}

TEST_F(RadioConfiguration, AFailedCalibrationPathQueryLeavesTheKeysToTheNextTry) {
    ftm_.FaultCalPath(kora::sim::FtmHandset::CalPathFault::BadZlib);
    EXPECT_FALSE(manager_->LoadCalPathKeys(handle_));
    EXPECT_TRUE(manager_->GetCalPathKeys().empty());
    ftm_.FaultCalPath(kora::sim::FtmHandset::CalPathFault::None);
    // A failed query does not count as loaded. After a success a further call would return false
    // without sending anything, but here it asks again.
    EXPECT_TRUE(manager_->LoadCalPathKeys(handle_));
    EXPECT_FALSE(manager_->GetCalPathKeys().empty());
}

TEST_F(RadioConfiguration, AnActiveCarrierBeyondTheListIsNotWrittenBack) {
    ftm_test::Allocate(inputs_->m_CarrierData[0]);
    inputs_->m_ActiveCarrier = 3;
    // A value the allocation does not contain, so it shows whether the write-back touched the
    // field.
    inputs_->m_RxDevice[0] = 77;
    Configure(*inputs_);
    EXPECT_EQ(inputs_->m_RxDevice[0], 77);
    inputs_->m_ActiveCarrier = 0;
    Configure(*inputs_);
    EXPECT_EQ(inputs_->m_RxDevice[0], 10);
    EXPECT_EQ(inputs_->m_TxAntennaNumber, 5);
}

TEST_F(RadioConfiguration, RequestsTooLargeAreRefusedUnsent) {
    inputs_->m_DLCAType = KORA_NR_CA_10DLCA;
    for (int i = 0; i < 10; ++i) {
        inputs_->m_CarrierData[i] = ftm_test::Carrier();
        inputs_->m_CarrierData[i].m_TuneRxChainMask = 0xF;
        ftm_test::Allocate(inputs_->m_CarrierData[i], static_cast<std::int16_t>(10 * i));
    }
    // 40 receive entries of 11 properties: more than the working list.
    std::size_t mark = Mark();
    // 40 times 11 makes 440 properties, and the working list takes 256. This refusal comes back as
    // false with a logged line, while the allocation query further down throws.
    EXPECT_FALSE(ConfigureAndSend());
    EXPECT_TRUE(SentSince(mark).empty());
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("SendRadioConfigure"), std::string::npos) << Errors()[0];

    // The allocation request of ten transmitting carriers of four chains with
    // their subcarrier spacings: 550 properties, more than 512.
    GetGlobalRepository()->SetLong("SCS_KHz_Info", 1, 3);
    // The base ten properties and the spacing make 11 per block. Ten carriers with four receive
    // blocks and one transmit block each give 50 blocks, hence 550. Without the spacing the 500
    // would fit.
    inputs_->m_UseRecommendedRadioAllocation = 1;
    mark = Mark();
    int code = -1;
    EXPECT_EQ(ExceptionText(code), "RF Test failed to get recommended radio allocations for NR5G Bands "
                                   "78, 78, 78, 78, 78, 78, 78, 78, 78, 78");
    EXPECT_TRUE(SentSince(mark).empty());
    // The log keeps the line of the first refusal, and the second adds one more.
    EXPECT_EQ(Errors().size(), 2u);
}

// --- the multiplexer, per caller

class Multiplexing : public RadioConfiguration {
  protected:
    void SetUp() override {
        // The base set-up has to run first, since the lines after it use the inputs and the
        // multiplexer.
        RadioConfiguration::SetUp();
        Multiplexer().SetEnabled(true);
        ftm_test::Allocate(inputs_->m_CarrierData[0]);  // antennas: chains 50-53, transmitter 5
        inputs_->m_CarrierData[0].m_TuneRxChainMask = 0x3;
        inputs_->m_CarrierData[0].m_SelectedRxChainMask = 0x3;
    }
    // Copies the calls recorded after mark, which must be a size of the log taken earlier in the
    // same test.
    Calls CallsSince(std::size_t mark) {
        const Calls& all = Multiplexer().GetSwitchCalls();
        return Calls(all.begin() + static_cast<long>(mark), all.end());
    }
};

TEST_F(Multiplexing, TheFirstCarriersAllocationSwitchesOnceForTransmission) {
    ASSERT_TRUE(ConfigureAndSend());
    // The antennas of all four chains are passed, although mask 0x3 tunes only two of them.
    EXPECT_EQ(Multiplexer().GetSwitchCalls(), (Calls{{{5}, {50, 51, 52, 53}}}));
}

TEST_F(Multiplexing, AReceiveOnlyFirstCarrierWithTheRecommendedAllocationSwitchesForReception) {
    inputs_->m_UseRecommendedRadioAllocation = 1;
    inputs_->m_CarrierData[0].m_UplinkActive = false;
    ftm_.SetRfTestProperties(4, Properties{{12, 1}, {13, 10}, {14, 20}, {15, 3}, {16, 0},
                                           {12, 2}, {13, 11}, {14, 21}, {15, 999}, {16, 1}});
    ASSERT_TRUE(ConfigureAndSend());
    // Without a transmitter the receive antenna takes its place, so 3 appears in both lists. The
    // second chain has no antenna number and is left out.
    EXPECT_EQ(Multiplexer().GetSwitchCalls(), (Calls{{{3}, {3}}}));

    // No chain with an antenna: no switch, and a line says so.
    ftm_.SetRfTestProperties(4, Properties{{12, 1}, {13, 10}, {14, 20}, {15, 999}, {16, 0},
                                           {12, 2}, {13, 11}, {14, 21}, {15, 999}, {16, 1}});
    ASSERT_TRUE(ConfigureAndSend());
    // Still the one call from before: the second configuration succeeds without switching.
    EXPECT_EQ(Multiplexer().GetSwitchCalls().size(), 1u);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("not switched"), std::string::npos) << Errors()[0];
}

TEST_F(Multiplexing, EveryCallersArguments) {
    inputs_->m_DLCAType = KORA_NR_CA_2DLCA;
    inputs_->m_CarrierData[1] = ftm_test::Carrier();
    ftm_test::Allocate(inputs_->m_CarrierData[1], 100);  // antennas 150-153, transmitter 105
    inputs_->m_CarrierData[1].m_TuneRxChainMask = 0x3;
    // Mask 0x2 selects chain 1 alone, which is why the receive measurement below switches to
    // antenna 151 only.
    inputs_->m_CarrierData[1].m_SelectedRxChainMask = 0x2;
    // An unset number is left out of the receive list, so three antennas remain for this carrier.
    inputs_->m_CarrierData[1].m_RxAntennaNumber[3] = 999;
    inputs_->m_CarrierData[1].m_MeasRxLevel = true;
    // The transmit antenna follows the highest uplink carrier and not the active one. The calls
    // below therefore carry 5 from carrier 0 and not 105.
    inputs_->m_ActiveCarrier = 1;  // the highest uplink index is 0
    ASSERT_TRUE(ConfigureAndSend());
    EXPECT_EQ(Multiplexer().GetSwitchCalls(), (Calls{{{5}, {50, 51, 52, 53}}, {{5}, {150, 151, 152}}}))
        << "the first carrier's step, then the active carrier's";

    std::size_t mark = Multiplexer().GetSwitchCalls().size();
    ASSERT_TRUE(manager_->ControlTx(handle_, *inputs_, 1, response_.get(), &result_));
    EXPECT_EQ(CallsSince(mark), (Calls{{{5}, {150, 151, 152}}})) << "transmit control: the current path list";

    const std::int32_t selection[10] = {};
    mark = Multiplexer().GetSwitchCalls().size();
    ASSERT_TRUE(manager_->MeasureRx(handle_, selection, *inputs_, 0, response_.get(), &result_));
    EXPECT_EQ(CallsSince(mark), (Calls{{{5}, {151}}})) << "receive levels: the measured chains";

    mark = Multiplexer().GetSwitchCalls().size();
    // The two numbers after the handle are the carrier and the chain: chain 0 of carrier 1 has
    // antenna 150.
    ASSERT_TRUE(manager_->SendWaitTrigger(handle_, 1, 0, 1.0, 2000000, response_.get(), &result_));
    EXPECT_EQ(CallsSince(mark), (Calls{{{5}, {150}}})) << "wait for trigger: its chain of its carrier";

    // Unset antenna numbers go as 999; the frequency error and the transmit
    // measurement do not switch.
    inputs_->m_CarrierData[0].m_TxAntennaNumber = 999;
    inputs_->m_ActiveCarrier = 0;
    ASSERT_TRUE(ConfigureAndSend());
    // Taken after the configuration, so its own switching is not counted. The single call expected
    // below comes from the transmit control.
    mark = Multiplexer().GetSwitchCalls().size();
    ASSERT_TRUE(manager_->ControlTx(handle_, *inputs_, 1, response_.get(), &result_));
    ASSERT_TRUE(manager_->MeasureRxFrequencyError(handle_, *inputs_, true, response_.get(), &result_));
    KORA_Algorithm_Vantor_SUB6_Base_Inputs base;
    ASSERT_TRUE(manager_->MeasureTx(handle_, *inputs_, base, response_.get(), &result_));
    // An unset transmit antenna is passed on as 999, whereas an unset receive antenna is dropped
    // from its list.
    EXPECT_EQ(CallsSince(mark), (Calls{{{999}, {50, 51, 52, 53}}}));
}

TEST_F(Multiplexing, DisabledOrFailing) {
    Multiplexer().SetEnabled(false);
    ASSERT_TRUE(ConfigureAndSend());
    ASSERT_TRUE(manager_->ControlTx(handle_, *inputs_, 1, response_.get(), &result_));
    EXPECT_TRUE(Multiplexer().GetSwitchCalls().empty());

    Multiplexer().SetEnabled(true);
    // A failed switch is reported in the log only. The transmit control still returns true and
    // sends its one command.
    Multiplexer().SetSwitchResult(false);
    const std::size_t mark = Mark();
    ASSERT_TRUE(manager_->ControlTx(handle_, *inputs_, 1, response_.get(), &result_));
    EXPECT_EQ(SentSince(mark).size(), 1u) << "the command still goes";
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("failed to switch to antenna 5"), std::string::npos) << Errors()[0];
}

}  // namespace
