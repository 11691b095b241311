// The NR attribute table: what each kind of row writes for a value, the
// markers and messages of refused values, and the texts of the table.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "algorithm_station.h"

using namespace algorithm_test;

namespace {

using Inputs = KORA_Algorithm_Vantor_SUB6_Inputs;

// One row of the table test: an attribute name and value, the state to start from, and what must
// hold afterwards. RunCase gives each row its own session, so a row without presets starts from
// the defaults of the record and does not depend on its neighbours. The check in fields runs for
// taken and for refused values alike, so a row has to supply it: calling an empty std::function
// throws std::bad_function_call.
struct Case {
    const char* name;
    // The row owns its text because some values are built in place, such as label63 + "L". A plain
    // pointer into such a temporary would dangle once the table is built.
    std::string value;
    std::function<void(Inputs&)> before;        // fields set first (may be empty)
    std::function<bool(const Inputs&)> fields;  // what the record holds afterwards
    // Compared as a whole, so punctuation and trailing blanks count, as in "Invalid
    // NR_RB_ALLOCATION (ALL). ".
    std::string thrown;                         // the message; "" when the value is taken
};

// Stands in the thrown column for an exception that is no KORA_Exception. It names the type and is
// not a text that the library produces.
const std::string kOutOfRange = "std::out_of_range";

// Runs one case through the attribute chain of a fresh session's RFDAX object.
void RunCase(const Case& c) {
    Station station;
    // Built on the session of the station, so it is declared after the station and, as a local,
    // destroyed before it.
    Measure measure(&station.session);
    // A reference into the record itself: the presets go in through it, and the check at the end
    // reads through it what AddAttribute wrote, without fetching the record again.
    Inputs& in = measure.Inputs();
    // A preset differs from the expected value where a row has to prove a write, as with "off" on
    // a flag that was true. It equals the expected value where a row has to prove that a refusal
    // leaves the field alone, as with NR_NUM_DL_CARRIERS "11".
    if (c.before) {
        c.before(in);
    }
    std::string thrown;
    // Stays false when AddAttribute throws, since the assignment is then not reached. That is why
    // it is checked only for values that raised nothing.
    bool taken = false;
    try {
        // An exception of a type not caught below leaves RunCase, so the test fails there and the
        // rows after it do not run.
        taken = measure.AddAttribute(c.name, c.value.c_str());
    } catch (const KORA_Exception& e) {
        thrown = e.get_ExceptionText();
        // Refusals of a value share the code 0; only the text tells them apart.
        EXPECT_EQ(e.get_ExceptionCode(), 0) << c.name << "=" << c.value;
    } catch (const std::out_of_range&) {
        // Only the type is noted, because the wording of what() is up to the standard library in
        // use.
        thrown = kOutOfRange;
    }
    // An empty expected text means that no exception may come. EXPECT instead of ASSERT lets the
    // field check below run as well, so one run shows a wrong text and a wrong field together.
    EXPECT_EQ(thrown, c.thrown) << c.name << "=" << c.value;
    // The library's own parsers bound their messages; the host's converters
    // show at most 48 bytes of the value.
    if (thrown.find(" expected") == std::string::npos) {
        // The limit applies to texts without " expected". The refusal of NR_OVERRIDE_LNA_STATE
        // "1,x", for instance, spells out both ranges and comes to 110 characters.
        EXPECT_LE(thrown.size(), 79u) << c.name;
    }
    if (thrown.empty()) {
        // A false return without an exception fails the row too: AddAttribute answers that way to
        // a name the algorithm does not take.
        EXPECT_TRUE(taken) << c.name << "=" << c.value;
    }
    // Runs after a refusal as well, because attributes differ in what they leave behind.
    // NR_CH_BANDWIDTH "45" leaves the marker 400001, NR_UL_MODULATION_TYPE "8PSK" leaves the old
    // value 2, and NR_CA_TYPE "4DLCA,BAD" leaves the downlink type 3 that its first piece had
    // already written.
    EXPECT_TRUE(c.fields(in)) << c.name << "=" << c.value;
}

}  // namespace

// Many expected numbers are shifted against the text. A carrier count n is stored as n - 1, so
// "3DLCA" gives 2 and "10DLCA" gives 9, and an uplink piece alone raises the downlink type with
// it: "3ULCA" gives 2 for both. Labels and numbers may share an attribute: "NS_03U" is stored as
// 1003 but "35" as 35. Number parsing in such attributes stops at the first character that does
// not fit, so "0x10" gives 0 and " +9th" gives carrier 9.
TEST(NrAttributes, ValuesMarkersAndMessages) {
    // The longest label that is taken. With one more character it is refused, and the message
    // shows only 28 of the 64: a head of 23 characters, 28 of the value and an ending of 28 make
    // exactly 79.
    const std::string label63(63, 'L');
    // The longest file name that is taken. One more character is refused and the field stays
    // empty. The longer attribute name and limit leave less room for the value: 33 + 16 + 30 = 79.
    const std::string file1023(1023, 'F');
    // Two rows capture label63 and file1023 by reference, so both strings must outlive this
    // vector. Chain lists become bit masks: "0,2" gives 1 + 4 = 5, "1,,3" gives 2 + 8 = 10 because
    // the empty piece adds nothing, and "x,3" gives 1 + 8 = 9 because a text counts as chain 0. Of
    // "16,-1,15,99999999999999999999" only bit 15 remains, 0x8000. NR_TUNE_NUM_RX_CHAIN takes a
    // number of chains instead: 4 sets the lowest four bits, 15, and 3 is refused.
    const std::vector<Case> cases = {
        // Channel bandwidth: exact texts of MHz; a refused one leaves the marker.
        {"NR_CH_BANDWIDTH", "100", {}, [](const Inputs& in) { return in.m_Bandwidth == 100000; }, ""},
        {"NR_CH_BANDWIDTH",
         "45",
         {},
         [](const Inputs& in) { return in.m_Bandwidth == 400001; },
         "Invalid NR_CH_BANDWIDTH (45)"},
        {"NR_CH_BANDWIDTH",
         "20MHz",
         {},
         [](const Inputs& in) { return in.m_Bandwidth == 400001; },
         "Invalid NR_CH_BANDWIDTH (20MHz)"},
        {"NR_SUB_CARRIER_SPACING",
         "60",
         {},
         [](const Inputs& in) { return in.m_SubCarrierSpacing == 2; },
         ""},
        {"NR_SUB_CARRIER_SPACING",
         "120",
         {},
         [](const Inputs& in) { return in.m_SubCarrierSpacing == 5; },
         "Invalid NR_SUB_CARRIER_SPACING (120)"},
        // The optional channel: a number is the point-A channel, a text the range.
        {"NR_OPT_CHANNEL", "636074",
         [](Inputs& in) {
             // A number replaces this channel, while the "MID" row below starts from the same 5
             // and expects it untouched. Together they show that one value writes either the
             // channel or only the range.
             in.m_PointAChannel = 5;
             // Starting from a named range makes the 4 afterwards meaningful: a number also takes
             // the range away. The refused text "SIDE" ends in the same 4, whereas "MIDDLE" is
             // accepted and counts as "MID".
             in.m_ChannelRange = CHANNEL_RANGE_MID;
         },
         [](const Inputs& in) { return in.m_PointAChannel == 636074 && in.m_ChannelRange == 4; }, ""},
        {"NR_OPT_CHANNEL", "MID", [](Inputs& in) { in.m_PointAChannel = 5; },
         [](const Inputs& in) { return in.m_PointAChannel == 5 && in.m_ChannelRange == 1; }, ""},
        {"NR_OPT_CHANNEL", "MIDDLE", {}, [](const Inputs& in) { return in.m_ChannelRange == 1; }, ""},
        {"NR_OPT_CHANNEL", "SIDE", [](Inputs& in) { in.m_ChannelRange = CHANNEL_RANGE_LOW; },
         [](const Inputs& in) { return in.m_ChannelRange == 4; }, "Invalid Range (SIDE)"},
        // Power class n is stored as n - 1; a text counts as class 3; 0 is no change.
        {"NR_UL_POWER_CLASS_OVERRIDE",
         "3",
         {},
         [](const Inputs& in) { return in.m_ULPowerClassOverride == 2; },
         ""},
        {"NR_UL_POWER_CLASS_OVERRIDE", "0", [](Inputs& in) { in.m_ULPowerClassOverride = 1; },
         [](const Inputs& in) { return in.m_ULPowerClassOverride == -1; }, ""},
        {"NR_UL_POWER_CLASS_OVERRIDE",
         "X",
         {},
         [](const Inputs& in) { return in.m_ULPowerClassOverride == 2; },
         ""},
        {"NR_UL_POWER_CLASS_OVERRIDE",
         "99999999999",
         {},  // no 32-bit number: the text form
         [](const Inputs& in) { return in.m_ULPowerClassOverride == 2; },
         ""},
        {"NR_UL_POWER_CLASS_OVERRIDE", "7", [](Inputs& in) { in.m_ULPowerClassOverride = 1; },
         [](const Inputs& in) { return in.m_ULPowerClassOverride == -1; },
         "Invalid NR_UL_POWER_CLASS_OVERRIDE (7). Valid Options: 0, 1, 2, 3 and 4"},
        // The active carrier: a label or a number 0 to 9; anything else is refused.
        {"NR_CARRIER", "SCC3", {}, [](const Inputs& in) { return in.m_ActiveCarrier == 3; }, ""},
        {"NR_CARRIER", "3", {}, [](const Inputs& in) { return in.m_ActiveCarrier == 3; }, ""},
        {"NR_CARRIER", " +9th", {}, [](const Inputs& in) { return in.m_ActiveCarrier == 9; }, ""},
        {"NR_CARRIER",
         "SCC10",
         {},
         [](const Inputs& in) { return in.m_ActiveCarrier == 0; },
         "Invalid NR Active Carrier Type (SCC10)"},
        {"NR_CARRIER",
         "10",
         {},
         [](const Inputs& in) { return in.m_ActiveCarrier == 0; },
         "Invalid NR Active Carrier Type (10)"},
        {"NR_CARRIER",
         "-1",
         {},
         [](const Inputs& in) { return in.m_ActiveCarrier == 0; },
         "Invalid NR Active Carrier Type (-1)"},
        {"NR_INTRA_ASSOC_CARRIER",
         "SCC2",
         {},
         [](const Inputs& in) { return in.m_IntraAssocCarrierSet && in.m_IntraAssocCarrier == 2; },
         ""},
        {"NR_INTRA_ASSOC_CARRIER",
         "12",
         {},  // the flag stays set, the carrier unchanged
         [](const Inputs& in) { return in.m_IntraAssocCarrierSet && in.m_IntraAssocCarrier == -1; },
         "Invalid NR Active Carrier Type (12)"},
        // Carrier aggregation: one or two pieces.
        {"NR_CA_TYPE",
         "3DLCA,2ULCA",
         {},
         [](const Inputs& in) { return in.m_DLCAType == 2 && in.m_ULCAType == 1; },
         ""},
        {"NR_CA_TYPE",
         "2ULCA",
         {},
         [](const Inputs& in) { return in.m_DLCAType == 1 && in.m_ULCAType == 1; },
         ""},
        {"NR_CA_TYPE",
         "3ULCA",
         {},
         [](const Inputs& in) { return in.m_DLCAType == 2 && in.m_ULCAType == 2; },
         ""},
        {"NR_CA_TYPE",
         "SCC",
         {},
         [](const Inputs& in) { return in.m_DLCAType == 1 && in.m_ULCAType == 0; },
         ""},
        {"NR_CA_TYPE", "10DLCA,ULPCC", [](Inputs& in) { in.m_ULCAType = KORA_NR_UL_CA_2ULCA; },
         [](const Inputs& in) { return in.m_DLCAType == 9 && in.m_ULCAType == 0; }, ""},
        {"NR_CA_TYPE",
         "2DLCA,2ULCA,3ULCA",
         {},
         [](const Inputs& in) { return in.m_DLCAType == 0; },
         "Invalid NR5G CA type input: Input only allows 1 or 2 arguments comma separated"},
        {"NR_CA_TYPE",
         "",
         {},
         [](const Inputs& in) { return in.m_DLCAType == 0; },
         "Invalid NR5G CA type input: Input only allows 1 or 2 arguments comma separated"},
        {"NR_CA_TYPE",
         "4DLCA,BAD",
         {},  // the piece before took effect
         [](const Inputs& in) { return in.m_DLCAType == 3 && in.m_ULCAType == 0; },
         "Invalid NR CA Type (4DLCA,BAD)"},
        {"NR_NUM_DL_CARRIERS", "3", {}, [](const Inputs& in) { return in.m_DLCAType == 2; }, ""},
        // A value that starts with digits is a number, whatever follows.
        {"NR_NUM_DL_CARRIERS",
         "2ULCA",
         {},
         [](const Inputs& in) { return in.m_DLCAType == 1 && in.m_ULCAType == 0; },
         ""},
        {"NR_NUM_DL_CARRIERS", "SCC", {}, [](const Inputs& in) { return in.m_DLCAType == 1; }, ""},
        {"NR_NUM_UL_CARRIERS", "2", {}, [](const Inputs& in) { return in.m_ULCAType == 1; }, ""},
        {"NR_NUM_UL_CARRIERS",
         "XULCA",
         {},
         [](const Inputs& in) { return in.m_ULCAType == 0; },
         "Invalid NR CA Type (XULCA)"},
        // Receive chains: bit n per piece; a piece outside 0 to 15 is left out.
        {"NR_TUNE_NUM_RX_CHAIN",
         "2",
         {},
         [](const Inputs& in) { return in.m_TuneRxChainMask == 3 && in.m_SelectedRxChainMask == 3; },
         ""},
        {"NR_TUNE_NUM_RX_CHAIN",
         "4",
         {},
         [](const Inputs& in) { return in.m_TuneRxChainMask == 15 && in.m_SelectedRxChainMask == 15; },
         ""},
        {"NR_TUNE_NUM_RX_CHAIN",
         "3",
         {},
         [](const Inputs& in) { return in.m_TuneRxChainMask == 0 && in.m_SelectedRxChainMask == 1; },
         "Invalid NR_TUNE_NUM_RX_CHAIN (3). Valid Options: 1, 2, and 4"},
        {"NR_TUNE_NUM_RX_CHAIN",
         "ALL",
         {},
         [](const Inputs& in) { return in.m_TuneRxChainMask == 0; },
         "Invalid NR_TUNE_NUM_RX_CHAIN (ALL). Valid Options: 1, 2, and 4"},
        {"NR_SELECTED_RX_CHAIN_LIST",
         "0,2",
         {},
         [](const Inputs& in) { return in.m_SelectedRxChainMask == 5; },
         ""},
        {"NR_SELECTED_RX_CHAIN_LIST",
         "1,,3",
         {},
         [](const Inputs& in) { return in.m_SelectedRxChainMask == 10; },
         ""},
        {"NR_SELECTED_RX_CHAIN_LIST",
         "x,3",
         {},
         [](const Inputs& in) { return in.m_SelectedRxChainMask == 9; },
         ""},
        {"NR_SELECTED_RX_CHAIN_LIST",
         "16,-1,15,99999999999999999999",
         {},
         [](const Inputs& in) { return in.m_SelectedRxChainMask == 0x8000; },
         ""},
        {"NR_MEAS_RX_CHAIN", "3", {}, [](const Inputs& in) { return in.m_SelectedRxChainMask == 8; }, ""},
        {"NR_TUNE_RX_CHAIN_LIST",
         "1,2",
         {},
         [](const Inputs& in) { return in.m_TuneRxChainMask == 6 && in.m_SelectedRxChainMask == 6; },
         ""},
        // The band: its duplex mode, the full sub-band and no channel range.
        {"NR_BAND", "n41",
         [](Inputs& in) {
             // Starts away from the full sub-band, so that the 5 below can only come from the band
             // change. The row for the refused band "99" uses the same preset the other way round
             // and expects it to survive.
             in.m_SubBandId = KORA_NR_SUB_BAND_C;
             // A channel range belongs to the band it was given for, so taking a new band has to
             // clear this flag. For that reason NR_SUB_BAND_UL_CHANNEL_RANGE must be delivered
             // after NR_BAND.
             in.m_SubBandULChannelRangeSet = true;
         },
         [](const Inputs& in) {
             // The duplex mode follows from the band number alone: 41 gives TDD and 1 gives FDD.
             // The prefix is case-sensitive: "n41" is read as 41, but "N78" is refused and leaves
             // 87 in the field. A refused number such as "99" leaves the default band 78 instead.
             return in.m_Band == 41 && in.m_DuplexMode == KORA_NR_DUPLEX_TDD && in.m_SubBandId == 5 &&
                    !in.m_SubBandULChannelRangeSet;
         },
         ""},
        {"NR_BAND",
         "1",
         {},
         [](const Inputs& in) { return in.m_Band == 1 && in.m_DuplexMode == KORA_NR_DUPLEX_FDD; },
         ""},
        {"NR_BAND", "N78", {}, [](const Inputs& in) { return in.m_Band == 87; }, "Invalid Band (N78)"},
        // A band number is taken only when the band tables hold that NR FR1
        // band (n75 and n76 have downlink channels only, n50 uplink ones).
        {"NR_BAND", "75", {}, [](const Inputs& in) { return in.m_Band == 75; }, ""},
        {"NR_BAND", "50", {}, [](const Inputs& in) { return in.m_Band == 50; }, ""},
        {"NR_BAND", "95", {}, [](const Inputs& in) { return in.m_Band == 95; }, ""},
        {"NR_BAND", "99", [](Inputs& in) { in.m_SubBandId = KORA_NR_SUB_BAND_C; },
         [](const Inputs& in) { return in.m_Band == 78 && in.m_SubBandId == KORA_NR_SUB_BAND_C; },
         "Invalid NR_BAND (99): no NR FR1 band of the band tables"},
        {"NR_BAND",
         "4",
         {},
         [](const Inputs& in) { return in.m_Band == 78; },
         "Invalid NR_BAND (4): no NR FR1 band of the band tables"},
        {"NR_BAND",
         "257",
         {},
         [](const Inputs& in) { return in.m_Band == 78; },
         "Invalid NR_BAND (257): no NR FR1 band of the band tables"},
        {"NR_BAND",
         "0",
         {},
         [](const Inputs& in) { return in.m_Band == 78; },
         "Invalid NR_BAND (0): no NR FR1 band of the band tables"},
        {"NR_BAND",
         "-1499",
         {},
         [](const Inputs& in) { return in.m_Band == 78; },
         "Invalid NR_BAND (-1499): no NR FR1 band of the band tables"},
        // Network signalling: a number as it is, or a label.
        {"NR_NS_VALUE", "NS_03U", {}, [](const Inputs& in) { return in.m_NSValue == 1003; }, ""},
        {"NR_NS_VALUE", "35", {}, [](const Inputs& in) { return in.m_NSValue == 35; }, ""},
        {"NR_NS_VALUE",
         "0x10",
         {},
         [](const Inputs& in) { return in.m_NSValue == 0; },
         ""},  // decimal, not hex
        {"NR_NS_VALUE",
         "NS_99",
         {},
         [](const Inputs& in) { return in.m_NSValue == 1; },
         "Invalid NR_NS_VALUE (NS_99). Valid Options: NS_%value%"},
        // The sub-band and its uplink channel range.
        {"NR_SUB_BAND_ID", "B", {}, [](const Inputs& in) { return in.m_SubBandId == 1; }, ""},
        {"NR_SUB_BAND_ID",
         "G",
         {},
         [](const Inputs& in) { return in.m_SubBandId == 5; },
         "Invalid NR_SUB_BAND_ID (G). Supported Values: A/B/C/D/E/FULL"},
        {"NR_SUB_BAND_UL_CHANNEL_RANGE",
         "10,20,30",
         {},
         [](const Inputs& in) {
             // The first two pieces become the low and the high channel; the third, 30, has no
             // effect on the result. With a single piece the high channel is missing and
             // std::out_of_range comes out. The next row shows that the flag is already cleared by
             // then, so an earlier range does not stay marked as set.
             return in.m_SubBandULChannelLow == 10 && in.m_SubBandULChannelHigh == 20 &&
                    in.m_SubBandULChannelRangeSet;
         },
         ""},
        {"NR_SUB_BAND_UL_CHANNEL_RANGE", "10", [](Inputs& in) { in.m_SubBandULChannelRangeSet = true; },
         [](const Inputs& in) { return !in.m_SubBandULChannelRangeSet; }, kOutOfRange},
        // Modulation, waveform, duty cycle, initial mode, secondary position.
        {"NR_UL_MODULATION_TYPE",
         "256-QAM",
         {},
         [](const Inputs& in) { return in.m_ULModulationType == 3; },
         ""},
        {"NR_DL_MODULATION_TYPE",
         "PI/2-BPSK",
         {},
         [](const Inputs& in) { return in.m_DLModulationType == 4; },
         ""},
        {"NR_UL_MODULATION_TYPE", "8PSK", [](Inputs& in) { in.m_ULModulationType = 2; },
         [](const Inputs& in) { return in.m_ULModulationType == 2; }, "Invalid NR5G Modulation Type (8PSK)"},
        {"NR_TX_WAVEFORM_TYPE",
         "CW_OFFSET",
         {},
         [](const Inputs& in) { return in.m_TxWaveformType == 2; },
         ""},
        {"NR_TX_WAVEFORM_TYPE",
         "SRS",
         {},
         [](const Inputs& in) { return in.m_TxWaveformType == 999; },
         "Invalid NR Waveform Type (SRS)"},
        {"NR_TX_DUTY_CYCLE",
         "25",
         {},
         [](const Inputs& in) { return in.m_TxDutyCycleContinuous == 0 && in.m_TxDutyCyclePattern == 2; },
         ""},
        {"NR_TX_DUTY_CYCLE", "33",
         [](Inputs& in) {
             // An accepted "25" is stored as continuous 0 with pattern 2. This preset keeps the
             // refused "33" from passing by accident: the 1 expected afterwards must have been
             // written by the refusal itself.
             in.m_TxDutyCycleContinuous = 0;
             // Likewise unequal to the 10 that a refused duty cycle leaves, so both fields are
             // seen to change although the value is turned down.
             in.m_TxDutyCyclePattern = 0;
         },
         [](const Inputs& in) { return in.m_TxDutyCycleContinuous == 1 && in.m_TxDutyCyclePattern == 10; },
         "Invalid NR_TX_DUTY_CYCLE (33). Supported Values: 50/20/25/40/100"},
        {"NR_INIT_MODE",
         "FREQ_OFFSET_SET_EQUIP",
         {},
         [](const Inputs& in) { return in.m_InitMode == 5; },
         ""},
        {"NR_INIT_MODE", "SET_VALUE", [](Inputs& in) { in.m_InitMode = 3; },
         [](const Inputs& in) { return in.m_InitMode == 1; }, ""},
        {"NR_INIT_MODE",
         "OTHER",
         {},
         [](const Inputs& in) { return in.m_InitMode == 0; },
         "Invalid NR_INIT_MODE (OTHER)"},
        {"NR_INTRA_SCC_POSITION", "LOW", {}, [](const Inputs& in) { return in.m_IntraSccPosition == 1; }, ""},
        {"NR_INTRA_SCC_POSITION",
         "MIDDLE",
         {},
         [](const Inputs& in) { return in.m_IntraSccPosition == 0; },
         "Invalid NR_INTRA_SCC_POSITION (MIDDLE). Supported Values: HIGH or LOW"},
        {"NR_OFDM_TYPE", "DFT-S-OFDM", {}, [](const Inputs& in) { return in.m_OfdmType == 3; }, ""},
        {"NR_OFDM_TYPE", "1", {}, [](const Inputs& in) { return in.m_OfdmType == 1; }, ""},
        {"NR_OFDM_TYPE",
         "OFDM",
         {},
         [](const Inputs& in) { return in.m_OfdmType == 2; },
         "Invalid NR_OFDM_TYPE (OFDM). Valid Options: 0(CP) or 1(DFTs)"},
        {"NR_RB_ALLOCATION",
         "OUTER_1RB_RIGHT",
         {},
         [](const Inputs& in) { return in.m_RBAllocation == 4; },
         ""},
        {"NR_RB_ALLOCATION", "54", {}, [](const Inputs& in) { return in.m_RBAllocation == 54; }, ""},
        {"NR_RB_ALLOCATION",
         "ALL",
         {},
         [](const Inputs& in) { return in.m_RBAllocation == 0; },
         "Invalid NR_RB_ALLOCATION (ALL). "},
        // Host converters with the field's width, and the two exceptions.
        {"NR_CA_NS_VALUE", "255", [](Inputs& in) { in.m_CANSValue = 0x12345601; },
         [](const Inputs& in) { return in.m_CANSValue == 0x123456FF; }, ""},
        {"NR_OVERRIDE_LNA_STATE",
         "1,3",
         {},
         [](const Inputs& in) { return in.m_OverrideLnaState == 1 && in.m_LnaState == 3; },
         ""},
        {"NR_HANDOFF", "65535", {}, [](const Inputs& in) { return in.m_Handoff == 65535; }, ""},
        {"NR_RX2_PLL_ID",
         "-4",
         {},
         [](const Inputs& in) { return in.m_RxPllId[2] == -4 && in.m_RxPllId[1] == 999; },
         ""},
        {"NR_SEGMENT_OFFSET_SEGMENT_ID",
         "-2",
         {},
         [](const Inputs& in) { return in.m_SegmentOffsetSegmentId == -2; },
         ""},
        {"NR_UL_POWER", "-3.5", {}, [](const Inputs& in) { return in.m_ULPower == -3.5; }, ""},
        // A station value is read whole or refused, the field unchanged.
        {"NR_MEAS_ACLR", "TRUE", {}, [](const Inputs& in) { return in.m_MeasAclr; }, ""},
        {"NR_MEAS_ACLR", "off", [](Inputs& in) { in.m_MeasAclr = true; },
         [](const Inputs& in) { return !in.m_MeasAclr; }, ""},
        {"NR_MEAS_ACLR", "TURE", [](Inputs& in) { in.m_MeasAclr = true; },
         [](const Inputs& in) { return in.m_MeasAclr; },
         "Invalid NR_MEAS_ACLR (TURE): TRUE/FALSE, YES/NO, ON/OFF or a whole number expected"},
        {"NR_UL_POWER", " 23.5 ", {}, [](const Inputs& in) { return in.m_ULPower == 23.5; }, ""},
        {"NR_UL_POWER",
         "high",
         {},
         [](const Inputs& in) { return in.m_ULPower == 23.0; },
         "Invalid NR_UL_POWER (high): a finite number with '.' as decimal point expected"},
        {"NR_UL_POWER",
         "23,5",
         {},
         [](const Inputs& in) { return in.m_ULPower == 23.0; },
         "Invalid NR_UL_POWER (23,5): a finite number with '.' as decimal point expected"},
        {"NR_UL_POWER",
         "NaN",
         {},
         [](const Inputs& in) { return in.m_ULPower == 23.0; },
         "Invalid NR_UL_POWER (NaN): a finite number with '.' as decimal point expected"},
        {"NR_UL_POWER",
         "1e999",
         {},
         [](const Inputs& in) { return in.m_ULPower == 23.0; },
         "Invalid NR_UL_POWER (1e999): a finite number with '.' as decimal point expected"},
        {"NR_HANDOFF",
         "65537",
         {},
         [](const Inputs& in) { return in.m_Handoff == 0; },
         "Invalid NR_HANDOFF (65537): a whole number from 0 to 65535 expected"},
        {"NR_SEGMENT_DURATION_MS",
         "-1",
         {},
         [](const Inputs& in) { return in.m_SegmentDurationMs == 0; },
         "Invalid NR_SEGMENT_DURATION_MS (-1): a whole number from 0 to 4294967295 expected"},
        {"NR_CA_NS_VALUE", "256", [](Inputs& in) { in.m_CANSValue = 0x12345601; },
         [](const Inputs& in) { return in.m_CANSValue == 0x12345601; },
         "Invalid NR_CA_NS_VALUE (256): a whole number from 0 to 255 expected"},
        {"NR_OVERRIDE_LNA_STATE",
         "1,x",
         {},
         [](const Inputs& in) { return in.m_OverrideLnaState == 0 && in.m_LnaState == 0; },
         "Invalid NR_OVERRIDE_LNA_STATE (1,x): \"a,b\" (a from 0 to 255, b from 0 to 65535) or one whole "
         "number b expected"},
        // Carrier counts 1 to 10 only: any other number names blocks the record
        // has not, and would overflow the test numbers.
        {"NR_NUM_UL_CARRIERS", "1", [](Inputs& in) { in.m_ULCAType = static_cast<KORA_NR_UL_CA_TYPE>(2); },
         [](const Inputs& in) { return in.m_ULCAType == 0; }, ""},
        {"NR_NUM_DL_CARRIERS", "10", {}, [](const Inputs& in) { return in.m_DLCAType == 9; }, ""},
        {"NR_NUM_UL_CARRIERS",
         "-2147483648",
         {},
         [](const Inputs& in) { return in.m_ULCAType == 0; },
         "Invalid NR_NUM_UL_CARRIERS (-2147483648). Valid Options: 1 to 10"},
        {"NR_NUM_UL_CARRIERS",
         "0",
         {},
         [](const Inputs& in) { return in.m_ULCAType == 0; },
         "Invalid NR_NUM_UL_CARRIERS (0). Valid Options: 1 to 10"},
        {"NR_NUM_DL_CARRIERS", "11", [](Inputs& in) { in.m_DLCAType = static_cast<KORA_NR_CA_TYPE>(1); },
         [](const Inputs& in) { return in.m_DLCAType == 1; },
         "Invalid NR_NUM_DL_CARRIERS (11). Valid Options: 1 to 10"},
        {"NR_NUM_DL_CARRIERS",
         "0",
         {},
         [](const Inputs& in) { return in.m_DLCAType == 0; },
         "Invalid NR_NUM_DL_CARRIERS (0). Valid Options: 1 to 10"},
        {"NR_PATH_LABEL",
         label63,
         {},
         [&](const Inputs& in) { return std::string(in.m_PathLabel) == label63; },
         ""},
        {"NR_PATH_LABEL",
         label63 + "L",
         {},
         [](const Inputs& in) { return std::string(in.m_PathLabel) == "5GNR_SUB6"; },
         "Invalid NR_PATH_LABEL (" + std::string(28, 'L') + "): longer than 63 characters"},
        {"NR_RF_GEN_WAVEFORM_FILE",
         file1023,
         {},
         [&](const Inputs& in) { return std::string(in.m_RFGenWaveformFile) == file1023; },
         ""},
        {"NR_RF_GEN_WAVEFORM_FILE",
         file1023 + "F",
         {},
         [](const Inputs& in) { return in.m_RFGenWaveformFile[0] == 0; },
         "Invalid NR_RF_GEN_WAVEFORM_FILE (" + std::string(16, 'F') + "): longer than 1023 characters"},
    };
    // A failed expectation does not end the loop, so one run reports all mismatching rows. The
    // converter rows at the end of the table depend on the width of a field. NR_CA_NS_VALUE writes
    // only the lowest byte, so 0x12345601 with "255" becomes 0x123456FF. For NR_HANDOFF, 65537 cut
    // to 16 bits would be 1; the expected 0 shows that the value is refused and not wrapped.
    for (const Case& c : cases) {
        RunCase(c);
    }
}

// A message keeps its fixed parts whole: a long value is cut to fit 79
// characters, never within a UTF-8 character.
TEST(NrAttributes, MessagesOfLongValuesAreCut) {
    // One session serves both values, because this test looks only at the texts and not at the
    // fields they leave.
    Station station;
    Measure measure(&station.session);
    // The head "Invalid NR_SUB_BAND_ID (" takes 24 characters and the ending 35, so 20 of the 500
    // remain. The temporary string lives until AddAttribute is done with its pointer.
    const std::string text =
        ThrownText([&] { measure.AddAttribute("NR_SUB_BAND_ID", std::string(500, 'x').c_str()); });
    // Exactly 79, since one-byte characters let the cut use all the room there is.
    EXPECT_EQ(text.size(), 79u);
    // rfind with position 0 can match only at the start, so this checks the beginning of the text.
    EXPECT_EQ(text.rfind("Invalid NR_SUB_BAND_ID (xxx", 0), 0u);
    const std::string suffix = "). Supported Values: A/B/C/D/E/FULL";
    // The list of valid values comes after the long value. Cutting the finished message at 79
    // would lose it, so this fails unless the value alone is shortened.
    EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix);

    // 40 characters of two bytes are 80 bytes, more than a whole message may hold, so this value
    // has to be cut.
    std::string umlauts;
    for (int i = 0; i < 40; ++i) {
        umlauts += "\xC3\xBC";  // two bytes each
    }
    // The head takes 25 bytes and the closing parenthesis one, which leaves 53. That is an odd
    // number, so a cut by bytes alone would split the 27th character; 26 whole ones take 52 bytes.
    const std::string cut = ThrownText([&] { measure.AddAttribute("NR_CH_BANDWIDTH", umlauts.c_str()); });
    // An upper bound and no exact size, because keeping the last character whole leaves a byte
    // unused: 25 + 52 + 1 = 78.
    EXPECT_LE(cut.size(), 79u);
    // Everything after the head: the bytes of the shortened value and the parenthesis.
    const std::string shown = cut.substr(std::string("Invalid NR_CH_BANDWIDTH (").size());
    // Whole characters give an even number of bytes and the parenthesis makes it odd, here 53.
    // Half a character at the end would make the count even.
    EXPECT_EQ(shown.size() % 2, 1u) << "whole characters and the closing parenthesis";
    EXPECT_EQ(cut.back(), ')');
}

// The table holds the 169 names, each registered with a converter that fits
// its field (a host converter refuses a field of another width when it runs).
TEST(NrAttributes, TheTableHas169Rows) {
    // A bare engine without session or algorithm is enough, since registering only fills the table
    // and no converter runs here.
    KORA_AttributeEngine engine;
    KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Register_NR_Attributes(&engine);
    // The same number as the list kNrAttributes in the plug-in test, so a new attribute changes
    // both places.
    EXPECT_EQ(engine.GetMapSize(), 169u);
    // A null engine must be accepted without effect; the call passes if it simply returns.
    KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Register_NR_Attributes(nullptr);
    // Names match exactly: neither a trailing blank nor lower case finds NR_CARRIER.
    EXPECT_FALSE(engine.HasAttribute("NR_CARRIER "));
    EXPECT_FALSE(engine.HasAttribute("nr_carrier"));
    // Mixed case and leading underscores belong to the names, so these two must be registered
    // exactly as written.
    EXPECT_TRUE(engine.HasAttribute("NR_TDD_Special_SubFNPatterns"));
    EXPECT_TRUE(engine.HasAttribute("_SUB6_SELECTIVE_SAMPLE_INDEX_"));
}
