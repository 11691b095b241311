// The start configuration and the list configuration against the tester
// simulator: the exact texts both plug-ins send, from one table of cases with
// a column per model, and how refused blocks and bad inputs end.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "KORA_Exception.h"
#include "list_station.h"

namespace {

using namespace cmw_t6290_test;

// The one message of `sent` that contains `piece` ("" when none does).
std::string MessageWith(const std::vector<std::string>& sent, const std::string& piece) {
    // The first match wins, so the piece has to be specific to the block wanted. A block that was
    // not sent gives "", in which any non-empty piece is then not found, so the check fails
    // instead of being skipped.
    for (const std::string& message : sent) {
        if (message.find(piece) != std::string::npos)
            return message;
    }
    return {};
}

// Compared as one whole string, so the order of the commands and every space and decimal count.
// The block ends with *OPC? and :SYST:ERR?, so a single answer covers all the commands before
// them.
const char* const kCmwStartBlock =
    ":ROUT:GPRF:GEN:SCEN:SAL RF1C,TX1;:SOUR:GPRF:GEN:RFS:EATT 0.0;:SOUR:GPRF:GEN:BBM ARB;"
    ":SOUR:GPRF:GEN:ARB:FILE "
    "'D:\\Rohde-Schwarz\\CMW\\data\\waveform\\library1\\KV110A_NRSub6G_20MHz_64QAM_full_DL.wv';"
    ":SOUR:GPRF:GEN:ARB:REP CONT;:SOUR:GPRF:GEN:ARB:CYCL 1;:TRIG:GPRF:GEN:ARB:RETR ON;:TRIG:GPRF:GEN:ARB:AUT "
    "ON;"
    ":TRIG:GPRF:GEN:ARB:SEGM:MODE CSE;:SOUR:GPRF:GEN:LIST:REP SING;:SOUR:GPRF:GEN:LIST "
    "OFF;:SOUR:GPRF:GEN:STAT OFF;"
    ":CONF:NRS:MEAS:MEV:DMOD FDD;:ROUT:NRS:MEAS:SCEN:SAL RF1C,RX1;:CONF:NRS:MEAS:BAND OB1;"
    ":CONF:NRS:MEAS:MEV:BWC S15K,B020;:CONF:NRS:MEAS:MEV:DFTP OFF;:CONF:NRS:MEAS:MEV:PCOM OFF, 1950E+6;"
    ":CONF:NRS:MEAS:MEV:PLC 3;:CONF:NRS:MEAS:MEV:PUSC AUTO,A,OFF,106,0,14,0,T1,SING,0,3;"
    ":CONF:NRS:MEAS:RFS:EATT 0.0;:CONF:NRS:MEAS:RFS:UMAR 3.00;:CONF:NRS:MEAS:MEV:SCON NONE;"
    ":CONF:NRS:MEAS:MEV:NVF OFF;:CONF:NRS:MEAS:MEV:SCO:MOD 5;:CONF:NRS:MEAS:MEV:SCO:SPEC:ACLR 5;"
    ":CONF:NRS:MEAS:MEV:SCO:SPEC:SEM 5;:CONF:NRS:MEAS:MEV:MOEX OFF;:CONF:NRS:MEAS:MEV:LIST ON;"
    ":CONF:NRS:MEAS:MEV:TOUT 0;:CONF:NRS:MEAS:MEV:NSV NS01;:CONF:NRS:MEAS:MEV:MSL MS0;"
    ":TRIG:NRS:MEAS:MEV:SOUR 'IF Power';:TRIG:NRS:MEAS:MEV:SLOP REDG;:TRIG:NRS:MEAS:MEV:SMOD NORM;"
    ":TRIG:NRS:MEAS:MEV:THR -30.00;:TRIG:NRS:MEAS:MEV:TOUT 10.00;:TRIG:NRS:MEAS:MEV:MGAP 500E-6;"
    ":TRIG:NRS:MEAS:MEV:DEL 0;:TRIG:NRS:MEAS:MEV:LIST:MODE ONCE;*OPC?;:SYST:ERR?;";

// Differs from the CMW's block in more than the port names: the generator is routed to RA18 while
// the analyzer stays on RA1, the baseband mode is CW with no ARB file, MOEX is ON, and there are
// no NSV and MSL commands.
const char* const kT6290StartBlock =
    ":ROUT:GPRF:GEN:SCEN:SAL RA18,TX1;:SOUR:GPRF:GEN:RFS:EATT 0.0;:SOUR:GPRF:GEN:BBM CW;"
    ":SOUR:GPRF:GEN:ARB:REP CONT;:SOUR:GPRF:GEN:ARB:CYCL 1;:TRIG:GPRF:GEN:ARB:RETR ON;:TRIG:GPRF:GEN:ARB:AUT "
    "ON;"
    ":TRIG:GPRF:GEN:ARB:SEGM:MODE CSE;:SOUR:GPRF:GEN:LIST:REP SING;:SOUR:GPRF:GEN:LIST "
    "OFF;:SOUR:GPRF:GEN:STAT OFF;"
    ":CONF:NRS:MEAS:MEV:DMOD FDD;:ROUT:NRS:MEAS:SCEN:SAL RA1,RX1;:CONF:NRS:MEAS:BAND OB1;"
    ":CONF:NRS:MEAS:MEV:BWC S15K,B020;:CONF:NRS:MEAS:MEV:DFTP OFF;:CONF:NRS:MEAS:MEV:PCOM OFF, 1950E+6;"
    ":CONF:NRS:MEAS:MEV:PLC 3;:CONF:NRS:MEAS:MEV:PUSC AUTO,A,OFF,106,0,14,0,T1,SING,0,3;"
    ":CONF:NRS:MEAS:RFS:EATT 0.0;:CONF:NRS:MEAS:RFS:UMAR 3.00;:CONF:NRS:MEAS:MEV:SCON NONE;"
    ":CONF:NRS:MEAS:MEV:NVF OFF;:CONF:NRS:MEAS:MEV:SCO:MOD 5;:CONF:NRS:MEAS:MEV:SCO:SPEC:ACLR 5;"
    ":CONF:NRS:MEAS:MEV:SCO:SPEC:SEM 5;:CONF:NRS:MEAS:MEV:MOEX ON;:CONF:NRS:MEAS:MEV:LIST ON;"
    ":CONF:NRS:MEAS:MEV:TOUT 0;"
    ":TRIG:NRS:MEAS:MEV:SOUR 'IF Power';:TRIG:NRS:MEAS:MEV:SLOP REDG;:TRIG:NRS:MEAS:MEV:SMOD NORM;"
    ":TRIG:NRS:MEAS:MEV:THR -30.00;:TRIG:NRS:MEAS:MEV:TOUT 10.00;:TRIG:NRS:MEAS:MEV:MGAP 500E-6;"
    ":TRIG:NRS:MEAS:MEV:DEL 0;:TRIG:NRS:MEAS:MEV:LIST:MODE ONCE;*OPC?;:SYST:ERR?;";

// The 20 MHz template's four upper areas.
const std::vector<std::string> kAreas20 = {
    ":CONF:NRS:MEAS:MEV:LIM:SEM:AREA1:CBAN20 ON,0.10e+6,0.90e+6,-13.00,PC1;",
    ":CONF:NRS:MEAS:MEV:LIM:SEM:AREA2:CBAN20 ON,1.50e+6,4.50e+6,-10.00,M1;",
    ":CONF:NRS:MEAS:MEV:LIM:SEM:AREA3:CBAN20 ON,5.50e+6,19.50e+6,-13.00,M1;",
    ":CONF:NRS:MEAS:MEV:LIM:SEM:AREA4:CBAN20 ON,20.50e+6,24.50e+6,-25.00,M1;",
};

// Runs the start configuration and then one measurement configuration on the same station, because
// the segment's numbering and totals live in the state both share. Each exchange is compared in
// full, so an extra, absent or reordered message fails the test.
TEST(StartConfigure, TheWholeExchangeOfATxStartAndItsFirstSegment) {
    ListStation station;
    ASSERT_TRUE(station.start->Configure());
    // The reset goes out as a message of its own ahead of the block; sent after it, it would undo
    // the settings.
    std::vector<std::string> expected = {"*RST;*CLS;*OPC?;:SYST:ERR?;",
                                         kCmw ? kCmwStartBlock : kT6290StartBlock};
    // The CMW's block selects a waveform file, and its name is queried afterwards. The T6290's
    // block names no file, so there is nothing to query.
    if (kCmw)
        expected.push_back(":SOUR:GPRF:GEN:ARB:FILE?;");
    expected.insert(expected.end(), kAreas20.begin(), kAreas20.end());
    // The T6290 alone ends with its connector usage, both commands in one message: eight OFFs for
    // the generator's RA18 first, then RA1 switched on.
    if (!kCmw) {
        expected.push_back(
            "CONFigure:GPRF:GEN:USAGe:TX:ALL "
            "RA18,OFF,OFF,OFF,OFF,OFF,OFF,OFF,OFF;:CONFigure:GPRF:GEN:USAGe:TX RA1, ON;");
    }
    EXPECT_EQ(station.Sent(), expected);
    EXPECT_TRUE(station.Errors().empty());
    // The tester's level limits for the path-loss checks.
    const KORA_Algorithm_Vantor_SUB6_Inputs& in = station.Inputs();
    // Packed into vectors so that one check covers the six limits and a failure prints them all.
    // The order in both lists is DL lower and upper, UL lower and upper, UL peak, margin.
    EXPECT_EQ(std::vector<double>({in.m_DLLevelLowerLimit, in.m_DLLevelUpperLimit, in.m_ULLevelLowerLimit,
                                   in.m_ULLevelUpperLimit, in.m_ULPeakLevelLimit, in.m_LevelMargin}),
              std::vector<double>({-145.0, 0.0, -64.0, 35.0, 35.0, 5.0}));
    // The state keeps the areas as sent.
    EXPECT_EQ(station.State().m_SemAreaCount, 8);
    // The arrays count from 0 and the commands from 1: index 2 is AREA3 with 5.50 to 19.50 MHz,
    // and index 3 below is AREA4 with its limit of -25.00.
    EXPECT_DOUBLE_EQ(station.State().m_SemAreaStart[2], 5.5);
    EXPECT_DOUBLE_EQ(station.State().m_SemAreaStop[2], 19.5);
    EXPECT_DOUBLE_EQ(station.State().m_SemAreaLimit[3], -25.0);

    // Clear drops the messages recorded so far, so Sent() below holds the segment's exchange
    // alone. The state's segment count is kept: the refused-block test gets SEGM2 after the same
    // call.
    station.Clear();
    // These two switches account for the ONs expected below: EVM for those in MOD, ACLR for the
    // four in ACLR. SEM and the separate power measurement stay OFF.
    station.Inputs().m_MeasTxEvm = true;
    station.Inputs().m_MeasAclr = true;
    ASSERT_TRUE(station.measure->Configure());
    // The CMW writes frequencies and generator levels with three decimals, closes SET with NS01
    // and switches power with POW. In SET, 10 is the duration in ms and " 23.00" is the expected
    // level padded to six characters.
    const std::string cmwSegment =
        ":CONF:NRS:MEAS:MEV:LIST:SEGM1:SET 10, 23.00,FDD,OB1,1950.000e+6,S15K,B020,NORM,PUSC,OFF,OFF,0,NS01;"
        ":CONF:NRS:MEAS:MEV:LIST:SEGM1:PUSC QPSK,A,OFF,106,0,14,0,T1,SING,0,3;"
        ":CONF:NRS:MEAS:MEV:LIST:SEGM1:MOD 3,ON,ON,OFF,OFF,OFF,OFF;:CONF:NRS:MEAS:MEV:LIST:SEGM1:SEM "
        "1,OFF,OFF,OFF;"
        ":CONF:NRS:MEAS:MEV:LIST:SEGM1:ACLR 1,ON,ON,ON,ON;:CONF:NRS:MEAS:MEV:LIST:SEGM1:POW 3,OFF;"
        ":SOUR:GPRF:GEN:LIST:RFL 1,-60.000;:SOUR:GPRF:GEN:LIST:FREQ 1,2140.000e6;:SOUR:GPRF:GEN:LIST:MOD "
        "1,ON;"
        "*OPC?;:SYST:ERR?;";
    // The same segment in the T6290's form: two decimals, no NS01 at the end of SET, and PMON in
    // place of POW.
    const std::string t6290Segment =
        ":CONF:NRS:MEAS:MEV:LIST:SEGM1:SET 10, 23.00,FDD,OB1,1950.00e+6,S15K,B020,NORM,PUSC,OFF,OFF,0;"
        ":CONF:NRS:MEAS:MEV:LIST:SEGM1:PUSC QPSK,A,OFF,106,0,14,0,T1,SING,0,3;"
        ":CONF:NRS:MEAS:MEV:LIST:SEGM1:MOD 3,ON,ON,OFF,OFF,OFF,OFF;:CONF:NRS:MEAS:MEV:LIST:SEGM1:SEM "
        "1,OFF,OFF,OFF;"
        ":CONF:NRS:MEAS:MEV:LIST:SEGM1:ACLR 1,ON,ON,ON,ON;:CONF:NRS:MEAS:MEV:LIST:SEGM1:PMON OFF;"
        ":SOUR:GPRF:GEN:LIST:RFL 1,-60.00;:SOUR:GPRF:GEN:LIST:FREQ 1,2140.00e6;:SOUR:GPRF:GEN:LIST:MOD 1,ON;"
        "*OPC?;:SYST:ERR?;";
    // The whole segment, generator entry included, has to be one message with one error check at
    // its end.
    EXPECT_EQ(station.Sent(), std::vector<std::string>({kCmw ? cmwSegment : t6290Segment}));
    EXPECT_TRUE(station.Errors().empty());
    // Looks at the simulator's own error queue as well as the station's list, so an error that was
    // raised there but not collected would also show.
    EXPECT_TRUE(station.tester.Model().PendingErrors().empty());
    const cmw_t6290::AlgorithmState& state = station.State();
    // The start configuration counts no segment, so this first one is number 1 and both times
    // equal its 10 ms. The subframe total is kept for the CMW, 10 subframes of 1 ms, and stays 0
    // for the T6290.
    EXPECT_EQ(state.m_SegmentNumber, 1);
    EXPECT_EQ(state.m_SegmentTotal, 1);
    EXPECT_EQ(state.m_SegmentDurationTotalMs, 10);
    EXPECT_EQ(state.m_MeasurementTimeTotalMs, 10);
    EXPECT_EQ(state.m_SubframeTotal, kCmw ? 10 : 0);
    // One point per direction on the one port.
    ASSERT_EQ(state.m_PathLossPoints.size(), 1u);
    // Dereferencing begin() relies on the size check just above, which ends the test when the map
    // is empty.
    const auto& [port, table] = *state.m_PathLossPoints.begin();
    // On the T6290 the table is filed under RA1, the analyzer's port, although the generator is
    // routed to RA18. Both directions share this one entry.
    EXPECT_EQ(port, kCmw ? "RF1C" : "RA1");
    EXPECT_EQ(table.m_GeneratorPointCount, 1);
    EXPECT_EQ(table.m_AnalyzerPointCount, 1);
    // One row carries a column for each direction, so row 0 holds both the generator's 2140 MHz
    // and the analyzer's 1950 MHz, the frequencies sent in LIST:FREQ and SET.
    EXPECT_DOUBLE_EQ(table.m_Rows[0][cmw_t6290::PathLossTable::GeneratorFrequencyMHz], 2140.0);
    EXPECT_DOUBLE_EQ(table.m_Rows[0][cmw_t6290::PathLossTable::AnalyzerFrequencyMHz], 1950.0);
}

}  // namespace

namespace {

// One row of the table: setUp changes a new station's inputs before Configure, and then each piece
// listed for the model under test must occur somewhere in the block. The pieces are looked up one
// by one, so their order is not checked.
struct SegmentCase {
    const char* name;
    std::function<void(ListStation&)> setUp;
    std::vector<std::string> cmw;    // pieces of the CMW's segment block
    std::vector<std::string> t6290;  // and of the T6290's
    // Both default to true so that a row can end after its pieces; modulation 4 is the case that
    // sets them, as the T6290 must report failure there.
    bool cmwPasses = true;
    bool t6290Passes = true;
};

// A run checks one column, chosen by kCmw, so a changed row needs both builds of the test to be
// covered.
TEST(MeasureConfigure, TheSegmentBlockForEachCase) {
    using Inputs = KORA_Algorithm_Vantor_SUB6_Inputs;
    const SegmentCase cases[] = {
        {"an expected level below the floor is raised",
         [](ListStation& s) {
             s.Inputs().m_MeasTxEvm = true;
             s.Inputs().m_ULPower = -45.0;
         },
         {":SET 10,-40.00,FDD"},
         {":SET 10,-40.00,FDD"}},
        {"the CMW's floor follows the bandwidth",
         [](ListStation& s) {
             // At 100 MHz the CMW raises -45 to -33.00 instead of the -40.00 it uses at 20 MHz,
             // while the T6290 stays at -40.00. The cast values come out as B100 and S30K, and 273
             // is the full RB count for that pair.
             s.Inputs().m_MeasTxEvm = true;
             s.Inputs().m_ULPower = -45.0;
             s.Inputs().m_CarrierData[0].m_Bandwidth = static_cast<NR5G_Bandwidth>(100000);
             s.Inputs().m_CarrierData[0].m_SubCarrierSpacing = static_cast<NR5G_SCS>(1);
             s.Inputs().m_CarrierData[0].m_ULRBNumberOf = 273;
         },
         {":SET 10,-33.00,FDD,OB1,1950.000e+6,S30K,B100,"},
         {":SET 10,-40.00,FDD,OB1,1950.00e+6,S30K,B100,"}},
        {"a level of two digits is padded to six characters",
         [](ListStation& s) {
             // "5.00" has four characters, so two spaces fill it up to six; "-40.00" already has
             // six and follows its comma directly.
             s.Inputs().m_MeasTxEvm = true;
             s.Inputs().m_ULPower = 5.0;
         },
         {":SET 10,  5.00,FDD"},
         {":SET 10,  5.00,FDD"}},
        {"a segment with no measurement switch measures nothing",
         [](ListStation&) {},
         {":MOD 3,OFF,OFF,OFF,OFF,OFF,OFF;", ":SEM 1,OFF,OFF,OFF;", ":ACLR 1,OFF,OFF,OFF,OFF;",
          ":POW 3,OFF;"},
         {":MOD 3,OFF,OFF,OFF,OFF,OFF,OFF;", ":SEM 1,OFF,OFF,OFF;", ":ACLR 1,OFF,OFF,OFF,OFF;",
          ":PMON OFF;"}},
        // The modulation measurement carries the reliability of the in-band
        // emission and of the flatness: either alone switches it on.
        {"in-band emission alone",
         [](ListStation& s) { s.Inputs().m_MeasTxIbe = true; },
         {":MOD 3,ON,OFF,OFF,OFF,ON,OFF;"},
         {":MOD 3,ON,OFF,OFF,OFF,ON,OFF;"}},
        {"spectral flatness alone",
         [](ListStation& s) { s.Inputs().m_MeasTxSpecFlatness = true; },
         {":MOD 3,ON,OFF,OFF,OFF,OFF,ON;"},
         {":MOD 3,ON,OFF,OFF,OFF,OFF,ON;"}},
        {"the spectrum switches and the average count",
         [](ListStation& s) {
             // The average count replaces the leading 1 of the SEM command, giving SEM 4.
             s.Inputs().m_MeasSem = true;
             s.Inputs().m_MeasSemNumAverage = 4;
         },
         {":SEM 4,ON,OFF,ON;"},
         {":SEM 4,ON,OFF,ON;"}},
        {"the minimum-power case",
         [](ListStation& s) {
             // The level equals the lower limit, -40 against -40, so modulation stays off and the
             // power is measured by POW or PMON.
             s.Inputs().m_MeasULPower = true;
             s.Inputs().m_ULPower = -40.0;
             s.Inputs().m_MeasULPowerLevelLimitMin = -40.0;
         },
         {":MOD 3,OFF,", ":POW 3,ON;"},
         {":MOD 3,OFF,", ":PMON ON;"}},
        {"0.0001 dB above the lower limit is power via modulation",
         [](ListStation& s) {
             // The other side of that boundary: any tolerance in the comparison has to be smaller
             // than 0.0001 dB, or this level would still count as the minimum.
             s.Inputs().m_MeasULPower = true;
             s.Inputs().m_ULPower = -39.9999;
             s.Inputs().m_MeasULPowerLevelLimitMin = -40.0;
         },
         {":MOD 3,ON,", ":POW 3,OFF;"},
         {":MOD 3,ON,", ":PMON OFF;"}},
        {"one RB",
         [](ListStation& s) { s.Inputs().m_CarrierData[0].m_ULRBNumberOf = 1; },
         {":PUSC QPSK,A,OFF,1,0,14,0,T1,SING,2,3;"},
         {":PUSC QPSK,A,OFF,1,0,14,0,T1,SING,0,3;"}},
        {"DFT-s-OFDM, retrigger, 64QAM",
         [](ListStation& s) {
             // Waveform 3 turns on the first switch after PUSC and modulation 2 becomes Q64. The
             // retrigger shows as the second switch on the CMW; the T6290 leaves it OFF.
             s.Inputs().m_CarrierData[0].m_OfdmType = static_cast<NR5G_UL_WAVEFORM>(3);
             s.Inputs().m_CarrierData[0].m_ULModulationType = 2;
             s.Inputs().m_ActionMevRetrigger = true;
         },
         {",NORM,PUSC,ON,ON,0,NS01;", ":PUSC Q64,A,"},
         {",NORM,PUSC,ON,OFF,0;", ":PUSC Q64,A,"}},
        {"modulation 4 is the CMW's BPSK; the T6290 has no text for it",
         [](ListStation& s) { s.Inputs().m_CarrierData[0].m_ULModulationType = 4; },
         {":PUSC BPSK,A,"},
         {":PUSC ,A,"},
         true,
         false},
        {"the band-78 switch",
         [](ListStation& s) { s.Internals().m_ForceBand78 = 1; },
         {":SET 10, 30.00,TDD,OB78,3550.000e+6,"},
         {":SET 10, 30.00,TDD,OB78,3550.00e+6,"}},
        {"the handset's transmitter started: a CW for this segment",
         [](ListStation& s) {
             // The CMW follows both inputs: 2140 MHz plus 75 kHz is 2140.075, at -80. The T6290
             // sends the same -85.00 and 2140.10 as in the next case, where these inputs are left
             // alone.
             s.BaseInputs().m_EquipSegmentFlag = true;
             s.Inputs().m_RxFreqErrCwOffsetKHz = 75.0;
             s.Inputs().m_RxFreqErrCwDLLevel = -80.0;
         },
         {":SOUR:GPRF:GEN:LIST:RFL 1,-80.000;:SOUR:GPRF:GEN:LIST:FREQ 1,2140.075e6;:SOUR:GPRF:GEN:LIST:MOD "
          "1,OFF;"},
         {":SOUR:GPRF:GEN:LIST:RFL 1,-85.00;:SOUR:GPRF:GEN:LIST:FREQ 1,2140.10e6;:SOUR:GPRF:GEN:LIST:MOD "
          "1,OFF;"}},
        {"the transmitter started and the estimated sensitivity: the started CW",
         [](ListStation& s) {
             // With both set, the started CW wins: -85 at 2140.050 on the CMW, not the -60 at
             // 2142.000 that the estimated sensitivity gives alone in the next case.
             s.BaseInputs().m_EquipSegmentFlag = true;
             s.Inputs().m_CarrierData[0].m_MeasEstSen = true;
         },
         {":SOUR:GPRF:GEN:LIST:RFL 1,-85.000;:SOUR:GPRF:GEN:LIST:FREQ 1,2140.050e6;:SOUR:GPRF:GEN:LIST:MOD "
          "1,OFF;"},
         {":SOUR:GPRF:GEN:LIST:RFL 1,-85.00;:SOUR:GPRF:GEN:LIST:FREQ 1,2140.10e6;:SOUR:GPRF:GEN:LIST:MOD "
          "1,OFF;"}},
        {"the estimated sensitivity alone: a CW offset by the DL CW offset",
         [](ListStation& s) { s.Inputs().m_CarrierData[0].m_MeasEstSen = true; },
         {":SOUR:GPRF:GEN:LIST:RFL 1,-60.000;:SOUR:GPRF:GEN:LIST:FREQ 1,2142.000e6;:SOUR:GPRF:GEN:LIST:MOD "
          "1,OFF;"},
         {":SOUR:GPRF:GEN:LIST:RFL 1,-60.00;:SOUR:GPRF:GEN:LIST:FREQ 1,2142.00e6;:SOUR:GPRF:GEN:LIST:MOD "
          "1,OFF;"}},
        {"the generator CW switch off: the modulated entry",
         [](ListStation& s) {
             // Start mode 0 overrules the segment flag, so the entry stays modulated on the plain
             // carrier frequency. The flag is still used up, as the loop below checks.
             s.BaseInputs().m_EquipSegmentFlag = true;
             s.Inputs().m_EquipmentStartMode = 0;
         },
         {":SOUR:GPRF:GEN:LIST:FREQ 1,2140.000e6;:SOUR:GPRF:GEN:LIST:MOD 1,ON;"},
         {":SOUR:GPRF:GEN:LIST:FREQ 1,2140.00e6;:SOUR:GPRF:GEN:LIST:MOD 1,ON;"}},
        {"no waveform: the CMW's entry is a CW",
         [](ListStation& s) { s.Inputs().m_RFGenEnableWaveform = false; },
         {":SOUR:GPRF:GEN:LIST:FREQ 1,2142.000e6;:SOUR:GPRF:GEN:LIST:MOD 1,OFF;"},
         {":SOUR:GPRF:GEN:LIST:FREQ 1,2140.00e6;:SOUR:GPRF:GEN:LIST:MOD 1,ON;"}},
        {"the RX self-test: no generator entry",
         [](ListStation& s) { s.BaseInputs().m_RxSelfTestMode = KORA_RX_SELF_TEST_MODE_ON; },
         {":POW 3,OFF;*OPC?;:SYST:ERR?;"},
         {":PMON OFF;*OPC?;:SYST:ERR?;"}},
    };
    for (const SegmentCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new station for each case keeps the segment number at 1, which the search for SEGM1
        // depends on, and stops one case's inputs from reaching the next.
        ListStation station;
        c.setUp(station);
        // A copy taken after setUp, so the comparisons below show what Configure changed and not
        // what the case set.
        const Inputs before = station.Inputs();
        EXPECT_EQ(station.measure->Configure(), kCmw ? c.cmwPasses : c.t6290Passes);
        // Searched for even when Configure is expected to fail: the T6290's block with the empty
        // modulation text is still sent.
        const std::string block = MessageWith(station.Sent(), ":CONF:NRS:MEAS:MEV:LIST:SEGM1:");
        for (const std::string& piece : kCmw ? c.cmw : c.t6290)
            EXPECT_NE(block.find(piece), std::string::npos) << piece << "\nin " << block;
        // The flag is handed on once; the CW leaves the inputs as they were.
        EXPECT_FALSE(station.BaseInputs().m_EquipSegmentFlag);
        EXPECT_EQ(station.Inputs().m_DLCwOffset, before.m_DLCwOffset);
        EXPECT_EQ(station.Inputs().m_RxFreqErrCwDLLevel, before.m_RxFreqErrCwDLLevel);
    }
}

// A failed block must still use up its segment number, its times and the flag, so that the next
// segment neither reuses the number nor inherits the started CW.
TEST(MeasureConfigure, ARefusedBlockFailsButTheSegmentStillCounts) {
    ListStation station;
    station.BaseInputs().m_EquipSegmentFlag = true;
    station.Inputs().m_MeasTxEvm = true;
    // The error is tied to SEGM1:MOD, so the second Configure, which sends SEGM2, runs into no
    // error.
    station.tester.Model().AddErrorAfter("SEGM1:MOD", -222, "Data out of range");
    EXPECT_FALSE(station.measure->Configure());
    ASSERT_EQ(station.Errors().size(), 1u);
    // rfind with position 0 tests for a prefix: the text must begin with the tester's answer,
    // where 1 is the reply to *OPC?, followed by the model's class and the method. What comes
    // after that is left open.
    EXPECT_EQ(
        station.Errors()[0].rfind(std::string("Error [1;-222,\"Data out of range\"],") +
                                      cmw_t6290::kModel.programsClass + "::SUB6_Measurement_Configure, ",
                                  0),
        0u)
        << station.Errors()[0];
    EXPECT_FALSE(station.BaseInputs().m_EquipSegmentFlag);
    EXPECT_EQ(station.State().m_SegmentNumber, 1);
    EXPECT_EQ(station.State().m_SegmentDurationTotalMs, 10);
    EXPECT_EQ(station.State().m_MeasurementTimeTotalMs, 10);
    // The next segment is numbered on.
    station.Clear();
    EXPECT_TRUE(station.measure->Configure());
    EXPECT_NE(MessageWith(station.Sent(), "SEGM2:SET"), "");
}

TEST(MeasureConfigure, AnRxSegmentIsAGeneratorEntryAlone) {
    ListStation station;
    // Trigger type 1 makes this an Rx segment: no analyzer commands are sent, and the generator
    // entry gains a DTime of 10e-3, the segment's 10 ms.
    station.BaseInputs().m_TriggerType = 1;
    station.BaseInputs().m_EquipSegmentFlag = true;
    ASSERT_TRUE(station.measure->Configure());
    // The T6290 takes the frequency from the active carrier and the DL CW
    // offset; the CMW works out its CW itself, and keeps it in the inputs.
    EXPECT_EQ(station.Sent(),
              std::vector<std::string>(
                  {kCmw ? ":SOUR:GPRF:GEN:LIST:RFL 1,-85.000;:SOUR:GPRF:GEN:LIST:FREQ 1,2140.050e6;"
                          ":SOUR:GPRF:GEN:LIST:DTime 1,10e-3;:SOUR:GPRF:GEN:LIST:MOD 1,OFF;"
                          "*OPC?;:SYST:ERR?;"
                        : ":SOUR:GPRF:GEN:LIST:RFL 1,-60.00;:SOUR:GPRF:GEN:LIST:FREQ 1,2142.00e6;"
                          ":SOUR:GPRF:GEN:LIST:DTime 1,10e-3;*OPC?;:SYST:ERR?;"}));
    // Unlike the Tx cases above, which must leave the inputs alone, the CMW writes its CW back
    // here: an offset of 50 kHz, which makes 2140.050 MHz, and a level of -85.
    if (kCmw) {
        EXPECT_EQ(station.Inputs().m_DLCwOffset, 50.0);
        EXPECT_EQ(station.Inputs().m_CarrierData[0].m_DLPower, -85.0);
    }
    EXPECT_FALSE(station.BaseInputs().m_EquipSegmentFlag);

    // With the RX self-test on nothing is sent, and the segment counts.
    station.Clear();
    station.BaseInputs().m_RxSelfTestMode = KORA_RX_SELF_TEST_MODE_ON;
    EXPECT_TRUE(station.measure->Configure());
    EXPECT_TRUE(station.Sent().empty());
    // The silent segment still advances the number to 2 and the duration to 10 + 10 = 20 ms.
    // Measurement time stays 0 because neither Rx segment adds to it, whereas a Tx segment adds
    // its 10 ms.
    EXPECT_EQ(station.State().m_SegmentNumber, 2);
    EXPECT_EQ(station.State().m_SegmentDurationTotalMs, 20);
    EXPECT_EQ(station.State().m_MeasurementTimeTotalMs, 0);
}

}  // namespace
