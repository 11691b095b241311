// A station's whole dialogue with the tester for one sequence-mode test
// (identity, frequency-offset compute, reset, generator, segments, run,
// release, collect with captures), in the plain and the combined-module
// forms: every command is one the tester knows, and every query gets the
// answer the station reads.
#include <gtest/gtest.h>

#include <optional>

#include "falvo_client.h"

namespace {

using namespace kora::sim::falvo;
using falvo_test::Client;
using falvo_test::Values;

// The answer to ERR:ALL? when no error is queued. It is a whole reply line on its own, or follows
// "1;" when *OPC? is asked in the same line.
constexpr const char* kNoError = "0,\"No error\"";

// The NR analysis set-up as the frequency-offset compute sends it.
std::string AnalysisSetup(bool withPrefix) {
    // The prefixed form is sent as a line of its own. The short form goes inside the first
    // sequence segment, where the caller has already put "5G;" in front of it.
    std::string text = withPrefix ? "FORM:READ:DATA ASC;5G;MRST;*WAI;" : "MRST;";
    text +=
        "CONF:STAN NR;CONF:NR:FTYP 1;CONF:DIR UL;CONF:BAND:SEL ON;CONF:BAND 78;CONF:SDET:THR -25;"
        "CONF:SDET:GAP 5us;CONF:SDET:SNAC FIRS;CONF:FUNC 100000;CONF:SDET:CCAC ONE;CONF:UL:SFOR CONT;"
        "CONF:NR:ccac:CFR:CENT 3500000000;CONF:CFR:cc1 3500000000;CONF:CCAR:CC1 ON;CONF:NR:NUM:CC1 1;"
        "CONF:NR:CBW:CC1 100000000;CONF:NR:UDSF:CC1 3GPP;CONF:NR:UDSF:3GPP:CC1 1;CONF:NR:RBC:CC1 USER;"
        "CONF:NR:RBC:RBD:CC1 273;CONF:NR:RBC:RBOF:CC1 0;CONF:NR:DMRS:DET:CC1 AUTO;CONF:NR:DMRS:user:SLOT:cc1 0;"
        "CONF:NR:DMRS:USER:SYM:cc1 3;CONF:NR:DMRS:user:CFGT:cc1 1;CONF:NR:DMRS:user:ANT:PORT:cc1 0;"
        "CONF:NR:PUSC:MOD:cc1 QPSK;";
    // The two forms differ only in the case of "cc1", so the tester has to read headers without
    // regard to case.
    text += withPrefix ? "CONF:NR:PUSC:PCOM:cc1 OFF;" : "CONF:NR:PUSC:PCOM:CC1 OFF;";
    text +=
        "CONF:NR:DMRS:user:TFPC:cc1 OFF;CONF:NR:NID:DMRS:cc1 0;CONF:NR:NID:SCID:CC1 3;CONF:NR:SCID:CC1 0;"
        "CONF:REM 0;CONF:NR:SFL:SEL:cc1 AUTO;CONF:TXQ:TRAC:PHAS ON;CONF:TXQ:TRAC:AMPL ON;CONF:TRAC:SCL ON;"
        "CONF:ACLR:SEM:TYPE WIDE;CONF:nr:aclr:sem:CSP 3GPP;5G;CONF:ACLR:CFOF 0;CONF:OBW:SPAN 122880000;";
    return text;
}

struct Step {
    // One line may hold several commands joined by ';', and the answers to its queries come back
    // in a single line joined the same way. Client::Send adds the line feed where the text lacks
    // one.
    std::string command;
    std::optional<std::string> reply;  // nullopt: no reply; "~text": the reply holds the text
};

void Play(Client& c, const std::vector<Step>& steps) {
    for (const auto& step : steps) {
        // Nothing is read here. Should the tester answer such a command after all, the line stays
        // in the client's buffer and the next query reads it and fails there.
        if (!step.reply) {
            // A failed ASSERT leaves Play only, so the remaining steps are skipped but the checks
            // of the calling test still run.
            ASSERT_TRUE(c.Send(step.command));
            continue;
        }
        // When no line comes within five seconds, Query returns "<no reply>", so a silent tester
        // fails the comparison instead of hanging the test.
        const std::string got = c.Query(step.command);
        // The test for an empty text must come first, because front() on an empty string is
        // undefined.
        if (!step.reply->empty() && step.reply->front() == '~')
            EXPECT_NE(got.find(step.reply->substr(1)), std::string::npos) << step.command << " -> " << got;
        else
            EXPECT_EQ(got, *step.reply) << step.command;
    }
}

std::vector<Step> Dialogue(bool combined) {
    const std::string file = "/user/nr5g_ul_fs240p0_mu1_bw100_64qam_cid0_nid0_rb273_1ms.iqvsg";
    const std::string gen = combined ? "MVSGALL;" : "VSG;";
    const std::string ana = combined ? "VSA11" : "VSA";
    // The combined form carries its own ';', so router + ";" gives "ROUT11;;" there. Empty pieces
    // between semicolons are thus part of what the tester has to accept.
    const std::string router = combined ? "ROUT11;" : "ROUT";
    const std::string clear = "CHAN1;*WAI;ERR:ALL?;CRST;FORM:READ:DATA ASC;SEQ:CMEM OFF;SEQ:ABOR:HERR ON;";
    // The first two steps rely on the stored strings that the test puts into Options. One name is
    // the beginning of the other, so deleting "kora_24000" must match the whole name and leave
    // "kora_2400". The syntax query then expects an error in the combined form and none in the
    // plain one. Code further down addresses these steps by index, so keep the list and the delete
    // in places 0 and 1.
    std::vector<Step> reset = {
        {"MEM:STR:LIST?;", "\"kora_2400\",\"kora_24000\""},
        {"MEM:STR:DEL \"kora_24000\";", std::nullopt},
        {"VSG; HELP:SYNT? \"FREQ:LOSC:SOUR\";ERR:ALL?;", combined ? "~-113" : "~No error"},
    };
    // The combined form never sets FREQ:LOSC:SOUR, since the syntax query has just reported it as
    // undefined. It sends FREQ:LINK ON instead, where the plain form selects LO2.
    if (combined) {
        reset.push_back({"VSG11;MRST;VSG12;MRST;VSA11;MRST;VSA12;MRST;ROUT11;MRST;ROUT12;MRST;", std::nullopt});
        reset.push_back({"OPT?;", "~0417-TROSK"});
        reset.push_back({"SYS;MVSG:DEL; MVSG:DEF VSG11; MVSG:DEF VSG12; MVSGALL:LIST:DEF MVSG1,MVSG2;*WAI;",
                         std::nullopt});
        reset.push_back({"ROUT11;; PORT:RES RF2A,VSA11;ROUT11;; PORT:RES:ADD RF3A,VSG11;ROUT12;; PORT:RES:ADD "
                         "RF3B,VSG12;",
                         std::nullopt});
        reset.push_back({"VSG12;*CLS;FREQ:LINK ON;", std::nullopt});
    } else {
        reset.push_back({"VSG;MRST;VSA;MRST;ROUT;MRST;", std::nullopt});
        reset.push_back({"ROUT; PORT:RES RF1A,VSA;ROUT; PORT:RES:ADD RF1A,VSG;", std::nullopt});
        reset.push_back({"VSG;FREQ:LOSC:SOUR LO2;", std::nullopt});
        reset.push_back({"VSG;RFC:STAT ON,RF1A;VSA;RFC:STAT ON,RF1A;", std::nullopt});
    }

    // The name lookup answers 5, and that number is part of the later headers: TOK5:REQ? takes the
    // token and TOK5:REL gives it back. Changing the expected number means changing those texts
    // too.
    std::vector<Step> steps = {
        {"SOCK:KAL:ENAB 1;SOCK:KAL:TIME 10;SOCK:KAL:INT 2;*IDN?\n", "~Falvo-5G"},
        // Init: frequency-offset compute.
        {clear, kNoError},
        {"TOK:NAME:MAP:REQ? \"VantorTools_Generic_Lock\"\n", "5"},
        {"TOK:REQ:TIM 120; TOK5:REQ?\n", "1"},
    };
    // The steps are copied, so the changes made to reset for the second pass leave this first pass
    // as it is.
    steps.insert(steps.end(), reset.begin(), reset.end());
    steps.push_back({AnalysisSetup(true), std::nullopt});
    steps.push_back({ana + ";SRAT 240e6;CAPT:TIME 0.003;RLEV 32.0;FREQ 3500000000;TRIG:SOUR IMM;"
                           "TRIG:OFFS:time -1e-05;INIT;*WAI;ERR:ALL?\n",
                     kNoError});
    steps.push_back({"5G;CALC:TXQ:CC1 0,1;*WAI;ERR:ALL?\n", kNoError});
    steps.push_back({"5G;FETC:TXQ:CFR?\n", "~0,35000"});
    steps.push_back({"5G;FETC:TXQ?\n", "~0,"});
    // Start: the reset again (the token is held), the generator and its check.
    steps.push_back({clear, kNoError});
    // The first pass has deleted "kora_24000", so the list now names one string and there is
    // nothing to delete. The erase removes the delete step at index 1.
    reset[0].reply = "\"kora_2400\"";
    reset.erase(reset.begin() + 1);
    steps.insert(steps.end(), reset.begin(), reset.end());
    if (combined) {
        // Both generators get the same file, each load followed by *WAI before the output is
        // switched on. The expected "1;" answers *OPC? and the rest answers ERR:ALL?.
        steps.push_back({"MVSGALL;WAVE:EXEC OFF;MARK:EXT1 VSGM;VSA11;TIM2:SOUR EXT1;TIM2:TIME 0.005;TIM2:ARM;"
                         "MVSGALL; POW -60;MVSGALL; FREQ 3500000000;VSG11; WAVE:LOAD '" + file +
                             "';*WAI;VSG12; WAVE:LOAD '" + file +
                             "';*WAI;MVSGALL; MOD:STAT ON; WAVE:EXEC ON; *WAI;*OPC?;ERR:ALL?",
                         std::string("1;") + kNoError});
        // The name must come back in double quotes and in the case it was sent in, although it was
        // loaded in single quotes.
        steps.push_back({"VSG11; WAVE:LOAD?", "\"" + file + "\""});
    } else {
        steps.push_back({"VSG;WAVE:EXEC OFF;MARK:EXT1 VSGM;VSA;TIM2:SOUR EXT1;TIM2:TIME 0.005;TIM2:ARM;"
                         "VSG;POW -60;VSG;FREQ 3500000000;VSG; WAVE:LOAD '" + file +
                             "';*WAI; MOD:STAT ON; WAVE:EXEC ON;*WAI;*OPC?;ERR:ALL?",
                         std::string("1;") + kNoError});
        steps.push_back({"VSG; WAVE:LOAD?", "\"" + file + "\""});
    }
    // Measure: the first step's immediate set-up, then the loss tables after each step.
    steps.push_back({ana + ";SRAT 240e6;FREQ 3500000000;MARK:EXT1 VID;TIM1:SOUR VID;QWA:SOUR TIM1;TRIG:TYPE EDGE;"
                           "TRIG:TIM 5;TRIG:GAP DEF;TRIG:LEV -20;QWA:TIM 5;" +
                         (combined ? std::string("MVSGALL;TIM1:SOUR EXT1 ;QWA:TIM 5;") : "VSG;TIM1:SOUR EXT1;QWA:TIM 5;") +
                         ana + ";RLEV 35.0;" + ana + ";TIM4:STOP;TIM4:TIME 0.001;TIM4:SOUR VID;TIM4:ARM;",
                     std::nullopt});
    const std::string table = "kora_ul_Sub6_RF1A_24000";
    // Each table is deleted before it is defined, so the same line can be sent again without
    // piling up points or tables. It goes out three times, and the test still finds just two
    // tables at the end.
    const std::string tables = "TABL \"" + table + "\";MEM:DEL;TABL \"" + table +
                               "\";TABL:DEF \"FREQ, LOSS\";TABL:INS:POIN 3500000000, 1.2500;" +
                               (combined ? "VSA11" : "VSA1;") + ";RFC:USE \"" + table + "\", RF1A;" +
                               "TABL \"kora_dl_Sub6_RF1A_24000\";MEM:DEL;TABL \"kora_dl_Sub6_RF1A_24000\";"
                               "TABL:DEF \"FREQ, LOSS\";TABL:INS:POIN 3500000000, 1.3000;" +
                               (combined ? "VSG11;" : "VSG1;") +
                               ";RFC:USE \"kora_dl_Sub6_RF1A_24000\", RF1A;*OPC?\n";
    steps.push_back({tables, "1"});
    steps.push_back({tables, "1"});
    // Stop: the tables, the sequence of two measuring segments, its start and the release.
    const std::string reroute = router + ";PORT:RES RF2A," + ana + ";;" + router + ";PORT:RES:ADD RF3A,VSG11;;";
    // The frequency steps cancel out: from 3500 MHz down 200 to 3300, up 400 to 3700 and down 200
    // back to 3500, so what follows is again at the centre. The INIT:AINS captures on the way add
    // no segments, as the test expects two in all, one for each plain INIT.
    const std::string first =
        "SEQ:EXEC:TST:STAT ON;" + router + ";" + reroute + ana +
        ";TRIG:SOUR VID;TIM1:TIME 0.01;TIM1:ARM;TRIG:OFFS:TIME 0;CAPT:TIME 0.0035;INIT;TRIG:SOUR TIM4;"
        "FREQ:STEP 200MHZ;FREQ DOWN;INIT:AINS;FREQ:STEP 400MHZ;FREQ UP;INIT:AINS;FREQ:STEP 200MHZ;FREQ DOWN;"
        "FREQ:STEP DEF;TRIG:SOUR TIM1;" +
        gen + "QWA:SOUR EXT1;TIM1:TIME 0.01;TIM1:ARM;MOD:STAT ON;PFR:NBL -60,3500000000;QWA:ARM;QWA:SOUR TIM1;" +
        "5G;" + AnalysisSetup(false) +
        "CONF:CFR:cc1 3500000000;CONF:NR:CBW:CC1 100000000;CONF:NR:RBC:RBD:CC1 273;CONF:NR:RBC:RBOF:CC1 0;"
        "CONF:NR:PUSC:MOD:cc1 QPSK;CONF:ACLR:SEM:TYPE WIDE;CONF:ACLR:BW 100000000;CALC:POW 0, 1;"
        "CALC:SPEC 0, 1;CALC:TXQ 0, 1;";
    // This segment computes POW and SPEC but not TXQ, which is why the collect part asks segment 2
    // for fewer results. Its POW -70 is the last power set, and the test looks for it after the
    // run.
    const std::string second = ana + ";RLEV 30.0;CAPT:TIME 0.005;INIT;" + gen +
                               "MOD:STAT OFF;FREQ 3510000000;POW -70;QWA:ARM;5G;CONF:CFR:cc1 3500000000;"
                               "CONF:NR:CBW:CC1 100000000;CONF:NR:RBC:RBD:CC1 273;CONF:NR:RBC:RBOF:CC1 0;"
                               "CONF:NR:PUSC:MOD:cc1 QPSK;CONF:ACLR:SEM:TYPE NORM;CONF:ACLR:BW 100000000;"
                               "CALC:POW 0, 4;CALC:SPEC 0, 4;";
    steps.push_back({tables, "1"});
    // The segments are full of semicolons, so they travel as one block argument. The closing
    // generator arm has no INIT and does not count as a third step.
    steps.push_back({"SYS; SEQ1:DEF:INP " + WrapBlock(first + second + ";" + (combined ? "VSG11" : "VSG") +
                                                      ";QWA:ARM;"),
                     std::nullopt});
    steps.push_back({"*WAI;ERR:ALL?", kNoError});
    steps.push_back({"SEQ:EXEC:HSN?", "1"});
    // The token is given back before the collect, so everything from here on has to work without
    // holding it.
    steps.push_back({"*WAI; TOK5:REL;\n", std::nullopt});
    // Collect.
    steps.push_back({"*WAI;ERR:ALL?\n", kNoError});
    // The block holds line feeds of its own, so the client must find the end of the reply by the
    // block's length and not by the first line feed. Step 2 starts at 0.01 s, the TIM1 time of the
    // first segment.
    steps.push_back({"SEQ:EXEC:TST?\n", WrapBlock("1,0.000000\n2,0.010000\n")});
    for (const char* query : {":POW?", ":TXQ?", ":IEM:MARG:WORS?", ":IEM:MARG:WORS:RB?", ":IEM:IQG:MARG:WORS?",
                              ":IEM:IQG:MARG:WORS:RB?", ":IEM:CLE?", ":IEM:CLE:MARG:WORS?", ":ACLR:REL?",
                              ":SFL:PPR?", ":SFL:PEAK?", ":SEM:WORS?", ":SEM:WORS:FOOB?", ":OBW?"})
        steps.push_back({std::string("5G;FETC:SEGM1") + query + "\n", "~0,"});
    // This is the only store command of the dialogue, hence the single capture expected at the
    // end.
    steps.push_back({"sys;capt:segm1:stor '/Capture/POW_N78_3500MHz_0@273_QPSK_100M_23dBm_RF1A_24000_3M5D14h7m9s"
                     ".iqvsa';*opc?;",
                     "1"});
    for (const char* query : {":POW?", ":ACLR:REL?", ":SEM:WORS?", ":OBW?"})
        steps.push_back({std::string("5G;FETC:SEGM2") + query + "\n", "~0,"});
    steps.push_back({"*WAI;ERR:ALL?", kNoError});
    return steps;
}

TEST(FalvoDialogue, EveryCommandOfATestIsKnownAndEveryQueryAnswered) {
    for (const bool combined : {false, true}) {
        Options options;
        // The strings are given in the opposite order to the one in which the first list query
        // expects them.
        options.storedStrings = {"kora_24000", "kora_2400"};
        options.faults.combinedModule = combined;
        FalvoSimulator simulator(options);
        ASSERT_TRUE(simulator.Start());
        {
            // The inner scope closes the connection when the dialogue is over, and that produces
            // the Close entry awaited next.
            Client station(simulator.Port());
            Play(station, Dialogue(combined));
        }
        // The simulator runs on its own threads, so the transcript may still grow until this entry
        // is there. The empty text matches any Close entry of connection 1.
        ASSERT_TRUE(falvo_test::AwaitLogged(simulator, EntryKind::Close, "", 1));
        for (const auto& e : simulator.Transcript()) {
            // The combined form asks for the syntax of a header it lacks, so errors naming that
            // header are allowed there. Any other error, or any warning in either form, fails the
            // test.
            const bool expected = combined && e.text.find("FREQ:LOSC:SOUR") != std::string::npos;
            EXPECT_TRUE(e.kind != EntryKind::Error || expected) << e.text;
            EXPECT_NE(e.kind, EntryKind::Warning) << e.text;
        }
        EXPECT_TRUE(falvo_test::Logged(simulator, EntryKind::Event, "2 steps, 2 captured segments"));
        EXPECT_EQ(simulator.Captures().size(), 1u);
        EXPECT_EQ(simulator.TokenHolder(5), 0);
        // The generator was set to -60 before the run, so -70 shows that the commands inside the
        // block were carried out.
        EXPECT_EQ(simulator.Setting(combined ? "MVSGALL" : "VSG", "POW"), "-70");
        EXPECT_EQ(simulator.LossTables().size(), 2u);
    }
}

}  // namespace
