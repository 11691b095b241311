// Whole sessions in the testers' command forms, as a plug-in sends them for
// a sequence (identity, reset, start configuration, segments, correction
// tables, arming, the wait, the fetches, the abort; the Rx trigger's
// generator lists; the Init step's single and list measurements): every
// block passes and every write leaves the error queue empty.
#include <gtest/gtest.h>

#include "tester_fixture.h"

namespace {

using namespace tester_test;

// Block fits messages that end in *OPC?;:SYST:ERR?;, where the 1 answers the first query and the
// error text the second. Write fits messages without any query, whose errors have to be asked for
// separately.
enum class Expect {
    Block,   // the reply ends in "1;0,"No error""
    Write,   // no reply, and no error queued
    Answer,  // a reply starting with `text`
};

// The text field is read for Answer steps alone; the other kinds leave it empty.
struct Step {
    std::string message;
    Expect expect;
    std::string text;
};

// Sends the steps in order to one model, so each step builds on the state left by those before it.
// The ASSERT macros need a void function and return from this one only: a missing reply ends the
// session, but the calling test goes on to its own checks afterwards.
void RunSession(TesterModel& model, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        const Response response = model.Handle(step.message);
        switch (step.expect) {
            case Expect::Block:
                ASSERT_TRUE(response.hasReply) << step.message;
                EXPECT_GE(response.reply.size(), std::string(kBlockPasses).size());
                // Only the tail is compared, so a message may carry further queries whose answers
                // come before the closing pair.
                EXPECT_EQ(response.reply.substr(response.reply.size() - std::string(kBlockPasses).size()),
                          kBlockPasses)
                    << step.message << "\n-> " << response.reply;
                break;
            case Expect::Write:
                EXPECT_FALSE(response.hasReply) << step.message;
                // The write has no answer that could carry its error, so the queue is asked in a
                // message of its own. Doing this straight after the write ties an error to the
                // step that caused it, which the failure text then names.
                EXPECT_EQ(Ask(model, ":SYST:ERR?"), "0,\"No error\"") << step.message;
                break;
            case Expect::Answer:
                ASSERT_TRUE(response.hasReply) << step.message;
                // A prefix is enough, which leaves measured values, version numbers and the rest
                // of long replies free to vary. These steps do not look at the error queue, so an
                // error raised by one of them shows up in a later Block or Write step, or in the
                // test's final check of pending errors.
                EXPECT_EQ(response.reply.substr(0, step.text.size()), step.text) << step.message;
                break;
        }
    }
}

// The doubled backslashes are single ones in the message. The same constant is sent in the start
// configuration and expected back, in double quotes, from the ARB:FILE? query, so both stay in
// step if the path changes.
const std::string kWaveform =
    "D:\\Rohde-Schwarz\\CMW\\data\\waveform\\library1\\KV110A_NRSub6G_20MHz_64QAM_full_DL.wv";

// The firmware38 flag changes two things: an extra PLC:MODE command in the start configuration and
// the form of the segment blocks. The caller has to give the model's profile a firmware that goes
// with the flag.
std::vector<Step> CmwTxSession(bool firmware38) {
    // The empty string drops out of the concatenation below, leaving the start block otherwise the
    // same for both firmware variants.
    const std::string plc = firmware38 ? ":CONF:NRS:MEAS:LIST:PLC:MODE GLOB;" : "";
    const Form form = firmware38 ? Form::Cmw38 : Form::Cmw;
    // Each segment gets its connector and generator usage before its SegmentBlock, and the 2 given
    // to both arm blocks equals the number of segments set up; change them together. Each
    // correction table is created before the same message activates it by name. The start
    // configuration sends 5 for SCO:MOD, SCO:SPEC:ACLR and SCO:SPEC:SEM, while the fetches expect
    // 3 or 1 in their third field, so replies that fell back on those general settings would fail.
    return {
        {"*OPT?", Expect::Answer, "H110A"},
        {":CONF:GPRF:GEN:CMWS:USAG:TX:ALL? RA18;:SYST:ERR?;", Expect::Answer, "OFF,OFF,"},
        {"*IDN?", Expect::Answer, "Rohde&Schwarz,CMW,"},
        {"SYST:BASE:DEV:SUB?", Expect::Answer, "1,"},
        {"*CLS;:SYST:BASE:OPT:LIST? SWOP,VAL", Expect::Answer, "\"KM012\""},
        {"*CLS;:SYST:OPT:VERS? 'CMW_NRSub6G_Meas'", Expect::Answer, "\"V"},
        {"*CLS;:SYST:OPT:VERS? 'CMW_GPRF_Gen'", Expect::Answer, "\"V"},
        {"*CLS;:SYST:OPT:VERS? 'CMW_BASE'", Expect::Answer, "\"V"},
        {"*CLS;:SYST:BASE:OPT:LIST? HWOP", Expect::Answer, "\"H110A\""},
        {"*CLS;:SYST:BASE:OPT:LIST? SWP", Expect::Answer, "\"CMW_BASE\""},
        {"*CLS;*OPC?;:SYST:ERR?;", Expect::Block, ""},
        {"*CLS;*OPC?", Expect::Answer, "1"},
        {"*RST;*CLS;*OPC?;:SYST:ERR?;", Expect::Block, ""},
        {"CONF:NRS:MEAS:MEV:LIST:CMWS:CMOD LIST;", Expect::Write, ""},
        {"SOUR:GPRF:GEN:LIST:CMWS:CSET LIST;", Expect::Write, ""},
        {":ROUT:GPRF:GEN:SCEN:SAL RA18,TX1;:SOUR:GPRF:GEN:RFS:EATT 0.0;:SOUR:GPRF:GEN:BBM ARB;"
         ":SOUR:GPRF:GEN:ARB:FILE '" +
             kWaveform +
             "';:SOUR:GPRF:GEN:ARB:REP CONT;:SOUR:GPRF:GEN:ARB:CYCL 1;"
             ":TRIG:GPRF:GEN:ARB:RETR ON;:TRIG:GPRF:GEN:ARB:AUT ON;:TRIG:GPRF:GEN:ARB:SEGM:MODE CSE;"
             ":SOUR:GPRF:GEN:LIST:REP SING;:SOUR:GPRF:GEN:LIST OFF;:SOUR:GPRF:GEN:STAT OFF;"
             ":CONF:NRS:MEAS:MEV:DMOD FDD;:ROUT:NRS:MEAS:SCEN:SAL R11,RX1;:CONF:NRS:MEAS:BAND OB1;"
             ":CONF:NRS:MEAS:MEV:BWC S30K,B020;:CONF:NRS:MEAS:MEV:DFTP OFF;:CONF:NRS:MEAS:MEV:PCOM OFF, "
             "1950E+6;" +
             plc +
             ":CONF:NRS:MEAS:MEV:PLC 3;:CONF:NRS:MEAS:MEV:PUSC AUTO,A,OFF,51,0,14,0,T1,SING,0,3;"
             ":CONF:NRS:MEAS:RFS:EATT 0.0;:CONF:NRS:MEAS:RFS:UMAR 10.00;:CONF:NRS:MEAS:MEV:SCON NONE;"
             ":CONF:NRS:MEAS:MEV:NVF OFF;:CONF:NRS:MEAS:MEV:SCO:MOD 5;:CONF:NRS:MEAS:MEV:SCO:SPEC:ACLR 5;"
             ":CONF:NRS:MEAS:MEV:SCO:SPEC:SEM 5;:CONF:NRS:MEAS:MEV:MOEX OFF;:CONF:NRS:MEAS:MEV:LIST ON;"
             ":CONF:NRS:MEAS:MEV:TOUT 0;:CONF:NRS:MEAS:MEV:NSV NS01;:CONF:NRS:MEAS:MEV:MSL MS0;"
             ":TRIG:NRS:MEAS:MEV:SOUR 'IF Power';:TRIG:NRS:MEAS:MEV:SLOP REDG;:TRIG:NRS:MEAS:MEV:SMOD NORM;"
             ":TRIG:NRS:MEAS:MEV:THR -20.00;:TRIG:NRS:MEAS:MEV:TOUT 5.00;:TRIG:NRS:MEAS:MEV:MGAP 500E-6;"
             ":TRIG:NRS:MEAS:MEV:DEL 0;:TRIG:NRS:MEAS:MEV:LIST:MODE ONCE;*OPC?;:SYST:ERR?;",
         Expect::Block, ""},
        {":SOUR:GPRF:GEN:ARB:FILE?;", Expect::Answer, "\"" + kWaveform + "\""},
        {":CONF:NRS:MEAS:MEV:LIM:SEM:AREA1:CBAN20 ON,0.02e+6,0.98e+6,-13.00,PC1;", Expect::Write, ""},
        {":CONF:NRS:MEAS:MEV:LIM:SEM:AREA2:CBAN20 ON,1.50e+6,4.50e+6,-10.00,M1;", Expect::Write, ""},
        {"CONFigure:GPRF:GEN:CMWS:USAGe:TX:ALL RA18,OFF,OFF,OFF,OFF,OFF,OFF,OFF,OFF;"
         ":CONFigure:GPRF:GEN:CMWS:USAGe:TX RA1, ON;",
         Expect::Write, ""},
        {":CONF:NRS:MEAS:MEV:LIST:SEGM1:CMWS:CONN R11;:SOUR:GPRF:GEN:LIST:CMWS:USAG:TX "
         "1,ON,OFF,OFF,OFF,OFF,OFF,OFF,OFF;",
         Expect::Write, ""},
        {SegmentBlock(form, 1), Expect::Block, ""},
        {":CONF:NRS:MEAS:MEV:LIST:SEGM2:CMWS:CONN R11;:SOUR:GPRF:GEN:LIST:CMWS:USAG:TX "
         "2,ON,OFF,OFF,OFF,OFF,OFF,OFF,OFF;",
         Expect::Write, ""},
        {SegmentBlock(form, 2), Expect::Block, ""},
        {":CONF:BASE:FDC:CTAB:CRE 'KORA_PathLoss__RF_Analyzer_R11',1920.000e+6,0.50;"
         ":CONF:CMWS:FDC:ACT:RX R11,'KORA_PathLoss__RF_Analyzer_R11';*OPC?;:SYST:ERR?;",
         Expect::Block, ""},
        {":CONF:BASE:FDC:CTAB:CRE 'KORA_PathLoss__RF_Generator_RF1C',2110.000e+6,0.75;"
         ":CONF:FDC:ACT RF1C,'KORA_PathLoss__RF_Generator_RF1C', TX;*OPC?;:SYST:ERR?;",
         Expect::Block, ""},
        {GeneratorArmBlock(2), Expect::Block, ""},
        {ArmBlock(2), Expect::Block, ""},
        {":FETC:NRS:MEAS:MEV:STAT:ALL?;", Expect::Answer, "RDY"},
        {"*OPC?;:SYST:ERR?;", Expect::Block, ""},
        {FetchQuery(1, "MOD:AVER"), Expect::Answer, "0,0,3,0,"},
        {FetchQuery(1, "MOD:EXTR"), Expect::Answer, "0,0,3,0,"},
        {FetchQuery(1, "ESFL:AVER"), Expect::Answer, "0,0,3,0,"},
        {FetchQuery(1, "IEM:MARG:CURR"), Expect::Answer, "0,0,3,0,"},
        {FetchQuery(1, "IEM:MARG:CURR:RBIN"), Expect::Answer, "0,0,3,0,"},
        {FetchQuery(2, "SEM:AVER"), Expect::Answer, "0,0,1,0,"},
        {FetchQuery(2, "SEM:MARG:MIN:NEG"), Expect::Answer, "0,0,1,0,"},
        {FetchQuery(2, "SEM:MARG:MIN:POS"), Expect::Answer, "0,0,1,0,"},
        {FetchQuery(2, "ACLR:AVER"), Expect::Answer, "0,0,1,0,"},
        {FetchQuery(2, "POW:AVER"), Expect::Answer, "0,0,3,0,"},
        {FetchQuery(2, "POW:MIN"), Expect::Answer, "0,0,3,0,"},
        {FetchQuery(2, "POW:MAX"), Expect::Answer, "0,0,3,0,"},
        {"*OPC?;:SYST:ERR?;", Expect::Block, ""},
        {":SOUR:GPRF:GEN:STAT OFF;:ABORT:NRS:MEAS:MEV;:CONF:NRS:MEAS:MEV:LIST OFF;*OPC?;:SYST:ERR?;",
         Expect::Block, ""},
    };
}

// The same course as the CMW session but with one segment, so both arm blocks take 1. The commands
// carry no CMWS node: SEGM1:CONN stands where the other session has SEGM1:CMWS:CONN. The generator
// runs in CW mode, so no waveform file is named or read back. The first correction table holds two
// frequency and loss pairs, which covers tables longer than a single point. The PMON:RMS reply is
// checked by its first two fields alone, unlike the MOD:AVER reply before it.
std::vector<Step> T6290TxSession() {
    return {
        {"*RST;*CLS;*OPC?;:SYST:ERR?;", Expect::Block, ""},
        {"*CLS;*OPC?", Expect::Answer, "1"},
        {"*IDN?", Expect::Answer, "Welzek,T6290,"},
        {"*CLS;*OPC?;:SYST:ERR?;", Expect::Block, ""},
        {"*RST;*CLS;*OPC?;:SYST:ERR?;", Expect::Block, ""},
        {"CONF:NRS:MEAS:MEV:LIST:CMOD LIST;", Expect::Write, ""},
        {"SOUR:GPRF:GEN:LIST:CSET LIST;", Expect::Write, ""},
        {":ROUT:GPRF:GEN:SCEN:SAL RA18,TX1;:SOUR:GPRF:GEN:RFS:EATT 0.0;:SOUR:GPRF:GEN:BBM CW;"
         ":SOUR:GPRF:GEN:ARB:REP CONT;:SOUR:GPRF:GEN:ARB:CYCL 1;:TRIG:GPRF:GEN:ARB:RETR ON;"
         ":TRIG:GPRF:GEN:ARB:AUT ON;:TRIG:GPRF:GEN:ARB:SEGM:MODE CSE;:SOUR:GPRF:GEN:LIST:REP SING;"
         ":SOUR:GPRF:GEN:LIST OFF;:SOUR:GPRF:GEN:STAT OFF;:CONF:NRS:MEAS:MEV:DMOD TDD;"
         ":ROUT:NRS:MEAS:SCEN:SAL R11,RX1;:CONF:NRS:MEAS:BAND OB78;:CONF:NRS:MEAS:MEV:BWC S30K,B100;"
         ":CONF:NRS:MEAS:MEV:DFTP ON;:CONF:NRS:MEAS:MEV:PCOM OFF, 1950E+6;:CONF:NRS:MEAS:MEV:PLC 3;"
         ":CONF:NRS:MEAS:MEV:PUSC AUTO,A,OFF,273,0,14,0,T1,SING,0,3;:CONF:NRS:MEAS:RFS:EATT 0.0;"
         ":CONF:NRS:MEAS:RFS:UMAR 10.00;:CONF:NRS:MEAS:MEV:SCON NONE;:CONF:NRS:MEAS:MEV:NVF OFF;"
         ":CONF:NRS:MEAS:MEV:SCO:MOD 5;:CONF:NRS:MEAS:MEV:SCO:SPEC:ACLR 5;:CONF:NRS:MEAS:MEV:SCO:SPEC:SEM 5;"
         ":CONF:NRS:MEAS:MEV:MOEX ON;:CONF:NRS:MEAS:MEV:LIST ON;:CONF:NRS:MEAS:MEV:TOUT 0;"
         ":TRIG:NRS:MEAS:MEV:SOUR 'IF Power';:TRIG:NRS:MEAS:MEV:SLOP REDG;:TRIG:NRS:MEAS:MEV:SMOD NORM;"
         ":TRIG:NRS:MEAS:MEV:THR -20.00;:TRIG:NRS:MEAS:MEV:TOUT 5.00;:TRIG:NRS:MEAS:MEV:MGAP 500E-6;"
         ":TRIG:NRS:MEAS:MEV:DEL 0;:TRIG:NRS:MEAS:MEV:LIST:MODE SEGM;*OPC?;:SYST:ERR?;",
         Expect::Block, ""},
        {":CONF:NRS:MEAS:MEV:LIM:SEM:AREA1:CBAN100 ON,0.02e+6,0.98e+6,-13.00,K030;", Expect::Write, ""},
        {"CONFigure:GPRF:GEN:USAGe:TX:ALL RA18,OFF,OFF,OFF,OFF,OFF,OFF,OFF,OFF;:CONFigure:GPRF:GEN:USAGe:TX "
         "RA1, ON;"
         ":CONFigure:GPRF:GEN:USAGe:TX RA2, ON;",
         Expect::Write, ""},
        {":CONF:NRS:MEAS:MEV:LIST:SEGM1:CONN R11;:SOUR:GPRF:GEN:LIST:USAG:TX "
         "1,ON,ON,OFF,OFF,OFF,OFF,OFF,OFF;",
         Expect::Write, ""},
        {SegmentBlock(Form::T6290, 1), Expect::Block, ""},
        {":CONF:BASE:FDC:CTAB:CRE 'KORA_PathLoss__RF_Generator_RA1',2110.000e+6,0.75,2120.000e+6,0.80;"
         ":CONF:FDC:ACT:TX RA1,'KORA_PathLoss__RF_Generator_RA1';*OPC?;:SYST:ERR?;",
         Expect::Block, ""},
        {":CONF:BASE:FDC:CTAB:CRE 'KORA_PathLoss__RF_Analyzer_R11',1920.000e+6,0.50;"
         ":CONF:FDC:ACT:RX R11,'KORA_PathLoss__RF_Analyzer_R11';*OPC?;:SYST:ERR?;",
         Expect::Block, ""},
        {GeneratorArmBlock(1), Expect::Block, ""},
        {ArmBlock(1), Expect::Block, ""},
        {":FETC:NRS:MEAS:MEV:STAT:ALL?;", Expect::Answer, "RDY"},
        {FetchQuery(1, "MOD:AVER"), Expect::Answer, "0,0,3,0,"},
        {FetchQuery(1, "PMON:RMS"), Expect::Answer, "0,0,"},
        {":ABORT:NRS:MEAS:MEV;*OPC?;:SYST:ERR?;", Expect::Block, ""},
    };
}

// The Rx trigger: generator entries alone, then the generator list runs on
// its dwell times.
std::vector<Step> RxSession(bool cmw) {
    // The two variants differ in the output connector alone, RF1C or RA18. Both switch list mode
    // on while the generator output stays off, so that the entries can be written before anything
    // runs.
    const char* gen =
        cmw ? ":ROUT:GPRF:GEN:SCEN:SAL RF1C,TX1;:SOUR:GPRF:GEN:RFS:EATT 0.0;:SOUR:GPRF:GEN:BBM CW;"
              ":SOUR:GPRF:GEN:LIST:REP SING;:SOUR:GPRF:GEN:LIST ON;:SOUR:GPRF:GEN:STAT OFF;*OPC?;:SYST:ERR?;"
            : ":ROUT:GPRF:GEN:SCEN:SAL RA18,TX1;:SOUR:GPRF:GEN:RFS:EATT 0.0;:SOUR:GPRF:GEN:BBM CW;"
              ":SOUR:GPRF:GEN:LIST:REP SING;:SOUR:GPRF:GEN:LIST ON;:SOUR:GPRF:GEN:STAT OFF;*OPC?;:SYST:ERR?;";
    std::vector<Step> steps{{"*RST;*CLS;*OPC?;:SYST:ERR?;", Expect::Block, ""}, {gen, Expect::Block, ""}};
    // Entry numbers start at 1, and the bound of 2 has to agree with LIST:STOP 2 below and with
    // the entry that the receiver test reads back.
    for (int k = 1; k <= 2; ++k) {
        const std::string n = std::to_string(k);
        // Every command names its entry: for k = 2 the level goes out as RFL 2,-60.000 in the CMW
        // form. That form also writes a third decimal and switches the entry's modulation off.
        // DTime is the long form in mixed case, and 10e-3 is a dwell time of 0.01 s.
        steps.push_back({cmw ? ":SOUR:GPRF:GEN:LIST:RFL " + n + ",-60.000;:SOUR:GPRF:GEN:LIST:FREQ " + n +
                                   ",2110.100e6;:SOUR:GPRF:GEN:LIST:DTime " + n +
                                   ",10e-3;:SOUR:GPRF:GEN:LIST:MOD " + n + ",OFF;*OPC?;:SYST:ERR?;"
                             : ":SOUR:GPRF:GEN:LIST:RFL " + n + ",-60.00;:SOUR:GPRF:GEN:LIST:FREQ " + n +
                                   ",2110.10e6;:SOUR:GPRF:GEN:LIST:DTime " + n + ",10e-3;*OPC?;:SYST:ERR?;",
                         Expect::Block, ""});
    }
    // The start and stop numbers span exactly the two entries written above. The generator state
    // differs here: the T6290 form already switches the output on, while the CMW form keeps it off
    // until the next step. The std::string around the literal is needed because two character
    // pointers cannot be added.
    steps.push_back(
        {std::string(":SOUR:GPRF:GEN:LIST:REP SING;:SOUR:GPRF:GEN:LIST:INCR 'Dwell Time';"
                     ":SOUR:GPRF:GEN:LIST:STAR 1;:SOUR:GPRF:GEN:LIST:STOP 2;:SOUR:GPRF:GEN:STAT ") +
             (cmw ? "OFF" : "ON") + ";*OPC?;:SYST:ERR?;",
         Expect::Block, ""});
    // ESIN starts the single run of the list, so the output has to be on by then. The CMW form
    // switches it on earlier in this same message; the T6290 form did so in the step before.
    steps.push_back({cmw ? ":SOUR:GPRF:GEN:STAT ON;:SOUR:GPRF:GEN:LIST:ESIN;*OPC?;:SYST:ERR?;"
                         : ":SOUR:GPRF:GEN:LIST:ESIN;*OPC?;:SYST:ERR?;",
                     Expect::Block, ""});
    // The T6290 form closes with an abort of the NR measurement, although this session never
    // started one. The step still expects no error, so an abort with nothing running has to be
    // accepted.
    steps.push_back({cmw ? "*OPC?;:SYST:ERR?;" : ":ABORT:NRS:MEAS:MEV;*OPC?;:SYST:ERR?;", Expect::Block, ""});
    return steps;
}

// The Init step: a single measurement, then one list segment of its own.
std::vector<Step> InitSession(bool cmw) {
    // Used in both messages below, so the single and the list measurement get the same setting.
    const std::string moex = cmw ? "OFF" : "ON";
    // Shared by both messages as well, because the reset between them means that the route has to
    // be sent again.
    const std::string route = std::string(":ROUT:NRS:MEAS:SCEN:SAL ") + (cmw ? "RF1C" : "R11") + ", RX1;";
    // The single measurement takes its frequency and expected power from the RFS commands, as
    // there is no segment to hold them, and names Q64 directly in PUSC. LIST OFF and the choice of
    // results come before INIT, which starts the measurement and therefore follows all of its
    // configuration. The closing *OPC? and error query then cover the whole message.
    const std::string single =
        ":CONF:NRS:MEAS:MEV:DMOD FDD;:CONF:NRS:MEAS:BAND OB1;:CONF:NRS:MEAS:MEV:BWC S30K,B020;"
        ":CONF:NRS:MEAS:RFS:EATT 0;:CONF:NRS:MEAS:MEV:DFTP OFF;:CONF:NRS:MEAS:MEV:PCOM OFF, 1950E+6;" +
        std::string(cmw ? ":CONF:NRS:MEAS:LIST:PLC:MODE GLOB;" : "") +
        ":CONF:NRS:MEAS:MEV:PLC 3;:CONF:NRS:MEAS:MEV:PUSC Q64,A,OFF,51,0,14,0,T1,SING,0,3;"
        ":CONF:NRS:MEAS:RFS:UMAR 10.00;:CONF:NRS:MEAS:RFS:FREQ " +
        (cmw ? "1920.000e6" : "1920.00e6") + ";:CONF:NRS:MEAS:RFS:ENP 20.00;" + route +
        ":CONF:NRS:MEAS:MEV:MOEX " + moex +
        ";:CONF:NRS:MEAS:MEV:REP CONT;:CONF:NRS:MEAS:MEV:SCON NONE;:CONF:NRS:MEAS:MEV:NVF OFF;"
        ":CONF:NRS:MEAS:MEV:SCO:MOD 1;:CONF:NRS:MEAS:MEV:PLC 3;" +
        (cmw ? ":CONF:NRS:MEAS:MEV:MSL MS0;" : "") +
        ":TRIG:NRS:MEAS:MEV:SOUR 'Free Run (Fast Sync)';:TRIG:NRS:MEAS:MEV:SLOP REDG;"
        ":TRIG:NRS:MEAS:MEV:SMOD ENHanced;:TRIG:NRS:MEAS:MEV:TOUT 5.00;:TRIG:NRS:MEAS:MEV:MGAP 500E-6;"
        ":TRIG:NRS:MEAS:MEV:DEL 0;:CONF:NRS:MEAS:MEV:LIST OFF;"
        ":CONF:NRS:MEAS:MEV:RES:ALL ON,OFF,ON,OFF,OFF,OFF,OFF,ON,OFF,OFF;:INIT:NRS:MEAS:MEV;" +
        (cmw ? ":SOUR:GPRF:GEN:STAT OFF;" : "") + "*OPC?;:SYST:ERR?;";
    // Here frequency and power are fields of SEGM1:SET, and Q64 moves to SEGM1:MOD while PUSC says
    // AUTO. LIST ON precedes the segment commands. There is no INIT in this message; the arm
    // blocks follow as steps of their own.
    const std::string list =
        ":CONF:NRS:MEAS:MEV:DMOD FDD;:CONF:NRS:MEAS:BAND OB1;:CONF:NRS:MEAS:MEV:BWC S30K,B020;"
        ":CONF:NRS:MEAS:RFS:EATT 0;:CONF:NRS:MEAS:RFS:UMAR 10.00;" +
        route + ":CONF:NRS:MEAS:MEV:MOEX " + moex +
        ";:CONF:NRS:MEAS:MEV:REP CONT;:CONF:NRS:MEAS:MEV:SCON NONE;:CONF:NRS:MEAS:MEV:NVF OFF;"
        ":CONF:NRS:MEAS:MEV:DFTP OFF;:CONF:NRS:MEAS:MEV:PCOM OFF, 1950E+6;" +
        (cmw ? ":CONF:NRS:MEAS:LIST:PLC:MODE GLOB;" : "") +
        ":CONF:NRS:MEAS:MEV:PLC 3;:CONF:NRS:MEAS:MEV:PUSC AUTO,A,OFF,51,0,14,0,T1,SING,0,3;"
        ":CONF:NRS:MEAS:MEV:SCO:MOD 1;:TRIG:NRS:MEAS:MEV:SOUR 'Free Run (Fast Sync)';:TRIG:NRS:MEAS:MEV:SLOP "
        "REDG;"
        ":TRIG:NRS:MEAS:MEV:SMOD ENHanced;:TRIG:NRS:MEAS:MEV:THR -20.00;:TRIG:NRS:MEAS:MEV:TOUT 5.00;"
        ":TRIG:NRS:MEAS:MEV:MGAP 500E-6;:TRIG:NRS:MEAS:MEV:DEL 0;:CONF:NRS:MEAS:MEV:LIST ON;"
        ":CONF:NRS:MEAS:MEV:LIST:SEGM1:SET 20, 20.00,FDD,OB1," +
        (cmw ? "1920.000e+6" : "1920.00e+6") +
        ",S30K,B020,NORM,PUSCH,OFF,ON,50;:CONF:NRS:MEAS:MEV:LIST:SEGM1:MOD 5,ON,OFF,OFF,OFF,OFF,OFF,Q64;"
        "*OPC?;:SYST:ERR?;";
    // The second reset keeps settings of the single measurement, such as LIST OFF, from reaching
    // the list measurement, which is why the list message repeats everything it needs. The 5
    // expected in the last fetch is the one from SEGM1:MOD 5; the general SCO:MOD in the same
    // message is 1, so a reply built from that would fail. The arm blocks take 1 for the one
    // segment.
    return {
        {"*RST;*CLS;*OPC?;:SYST:ERR?;", Expect::Block, ""},
        {single, Expect::Block, ""},
        {":FETC:NRS:MEAS:MEV:MOD:AVER?;", Expect::Answer, "0,0,"},
        {"*RST;*CLS;*OPC?;:SYST:ERR?;", Expect::Block, ""},
        {list, Expect::Block, ""},
        {GeneratorArmBlock(1), Expect::Block, ""},
        {ArmBlock(1), Expect::Block, ""},
        {FetchQuery(1, "MOD:AVER"), Expect::Answer, "0,0,5,0,"},
        {cmw ? "*OPC?;:SYST:ERR?;" : ":ABORT:NRS:MEAS:MEV;*OPC?;:SYST:ERR?;", Expect::Block, ""},
    };
}

TEST(TesterSessions, CmwTransmitterSequence) {
    // The one flag selects both the profile's firmware and the session's commands, so the two
    // cannot drift apart.
    for (bool firmware38 : {false, true}) {
        // A new profile and model for each pass, so nothing set in the first run carries over to
        // the second.
        TesterProfile profile = CmwProfile();
        // The profile is completed before the model is built from it. This session addresses CMWS
        // nodes, which the receiver and Init sessions do not spell out, and their tests leave this
        // setting alone.
        profile.switchUnit = true;
        profile.WithFirmware(firmware38 ? "4.0.5" : "3.7.171");
        TesterModel cmw(profile);
        // Set before the first step, because the session asks for RDY straight after arming and
        // has no waiting step of its own in between.
        cmw.SetDurationFactor(0);
        RunSession(cmw, CmwTxSession(firmware38));
        // Catches errors queued by the Answer steps, which RunSession does not check one by one.
        EXPECT_TRUE(cmw.PendingErrors().empty());
    }
}

TEST(TesterSessions, T6290TransmitterSequence) {
    TesterModel t6290(T6290Profile());
    // The same arrangement as for the CMW: this session too expects RDY in the step right after
    // arming.
    t6290.SetDurationFactor(0);
    RunSession(t6290, T6290TxSession());
    EXPECT_TRUE(t6290.PendingErrors().empty());
}

TEST(TesterSessions, ReceiverSequenceRunsTheGeneratorList) {
    for (bool cmw : {true, false}) {
        // Unlike the other tests here, this one leaves the duration factor as the model has it.
        TesterModel model(cmw ? CmwProfile() : T6290Profile());
        RunSession(model, RxSession(cmw));
        // Replies alone would not show that the list ran, so the model's state is read. The count
        // of 1 matches the one ESIN command, so switching the output on must not count as a run.
        // The increment is stored without its quotes, and the 10e-3 sent for entry 2 is read back
        // as 0.01 seconds.
        model.Inspect<NrListState>([](const NrListState& s) {
            EXPECT_EQ(s.generator.singleExecutions, 1);
            EXPECT_EQ(s.generator.increment, "Dwell Time");
            EXPECT_DOUBLE_EQ(*s.generator.list.at(2).dwellTimeS, 0.01);
        });
    }
}

TEST(TesterSessions, InitStepMeasurements) {
    for (bool cmw : {true, false}) {
        TesterModel model(cmw ? CmwProfile() : T6290Profile());
        // The first fetch follows the INIT message directly, again with no waiting step.
        model.SetDurationFactor(0);
        RunSession(model, InitSession(cmw));
        // The session ends with a Block step, which reads the queue through SYST:ERR?; this checks
        // the model directly that nothing else is left in it.
        EXPECT_TRUE(model.PendingErrors().empty());
    }
}

}  // namespace
