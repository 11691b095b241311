// The tester models: common commands and the error queue, identity and
// options per profile, what the list commands store and refuse, the modelled
// run, the fetch answers, each fault, the latency model and the transcript.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "kora/win32_time.h"
#include "tester_fixture.h"

namespace {

using namespace tester_test;

// The model takes the profile over by move. Callers that write Ask(*Model(profile), ...) hold the
// model only as a temporary, which is gone at the end of that statement, so the answer has to be
// used or copied there.
std::shared_ptr<TesterModel> Model(TesterProfile profile) {
    return std::make_shared<TesterModel>(std::move(profile));
}

// --- protocol -----------------------------------------------------------------

TEST(TesterProtocol, QueriesOfOneMessageAnswerInOneReply) {
    // The two answers are joined by a semicolon, giving 1;0,"No error". Commands without an
    // answer, such as *RST and *CLS in the next message, leave no empty field between them, and
    // neither does the semicolon at the end.
    TesterModel cmw(CmwProfile());
    EXPECT_EQ(Ask(cmw, "*OPC?;:SYST:ERR?;"), kBlockPasses);
    EXPECT_EQ(Ask(cmw, "*RST;*CLS;*OPC?;:SYST:ERR?;"), kBlockPasses);
    EXPECT_EQ(Ask(cmw, "*OPC?;*OPC?;*IDN?"), "1;1;Rohde&Schwarz,CMW,SIM100001,3.7.171");
    // A message without a query gets no reply.
    EXPECT_EQ(Ask(cmw, "*CLS;:CONF:NRS:MEAS:MEV:DMOD TDD"), "<none>");
}

TEST(TesterProtocol, TheErrorQueueGivesItsOldestEntryFirst) {
    TesterModel cmw(CmwProfile());
    // Neither unit is a query, so the message gets no reply, and its two errors stay queued for
    // the reads below. The unknown header does not stop the second unit from being parsed and
    // refused for its own reason.
    EXPECT_EQ(Ask(cmw, "NO:SUCH:HEADER;:CONF:NRS:MEAS:MEV:DMOD XYZ"), "<none>");
    EXPECT_EQ(Ask(cmw, ":SYST:ERR?"), "-113,\"Undefined header\"");
    // The long form with NEXT reads the same queue as the short form. Each read takes one entry
    // away, so the third read finds nothing left and answers code 0.
    EXPECT_EQ(Ask(cmw, "SYSTem:ERRor:NEXT?"), "-224,\"Illegal parameter value\"");
    EXPECT_EQ(Ask(cmw, ":SYST:ERR?"), "0,\"No error\"");
    // *CLS empties it; 100 entries at most, the last one reporting the overflow.
    Ask(cmw, "X1;X2");
    Ask(cmw, "*CLS");
    EXPECT_EQ(Ask(cmw, ":SYST:ERR?"), "0,\"No error\"");
    for (int i = 0; i < 120; ++i)
        cmw.Handle("UNKNOWN");
    // The queue is looked at from C++ here, because reading it with :SYST:ERR? would take entries
    // out one by one.
    const auto errors = cmw.PendingErrors();
    ASSERT_EQ(errors.size(), 100u);
    EXPECT_EQ(errors.front().first, kUndefinedHeader);
    EXPECT_EQ(errors.back().first, kQueueOverflow);
}

TEST(TesterProtocol, AMistypedCommandFailsItsBlock) {
    TesterModel t6290(T6290Profile());
    // The block's answer keeps its '1' but its third character is no longer '0'.
    const std::string answer =
        Ask(t6290, ":CONF:NRS:MEAS:MEV:DMOD FDD;:CONF:NRS:MEAS:BNAD OB1;*OPC?;:SYST:ERR?;");
    // BNAD matches no header, so that unit only queues -113 while *OPC? still answers 1. In
    // 1;-113,... index 0 is the 1, index 1 the semicolon and index 2 the first character of the
    // error code, which is 0 in a passing block. A client can therefore judge a block by that one
    // character.
    EXPECT_EQ(answer, "1;-113,\"Undefined header\"");
    EXPECT_EQ(answer[0], '1');
    EXPECT_EQ(answer[2], '-');
    // The units before and after the bad one ran.
    EXPECT_EQ(t6290.Inspect<NrListState>([](const NrListState& s) { return s.measurement.duplex; }), "FDD");
}

TEST(TesterProtocol, HeadersTakeLongAndShortFormsWithOrWithoutTheColon) {
    // The spellings cover short and long mnemonics, lower and mixed case, and a header without its
    // colon both at the start of a message and after another unit. All have to reach the same
    // command.
    for (const char* command :
         {":CONF:NRS:MEAS:MEV:DMOD TDD", "CONF:NRS:MEAS:MEV:DMOD TDD",
          "configure:nrsub:measurement:mevaluation:dmode tdd",
          "CONFigure:NRSub:MEASurement:MEValuation:DMODe TDD", "*CLS;CONF:NRS:MEAS:MEV:DMOD TDD"}) {
        // Each spelling gets a fresh model, so a TDD left by the one before cannot make a header
        // that was ignored look accepted.
        TesterModel cmw(CmwProfile());
        EXPECT_EQ(Ask(cmw, std::string(command) + ";*OPC?;:SYST:ERR?;"), kBlockPasses) << command;
        EXPECT_EQ(cmw.Inspect<NrListState>([](const NrListState& s) { return s.measurement.duplex; }), "TDD");
    }
    TesterModel cmw(CmwProfile());
    // CONFIG lies between the short form CONF and the long form CONFIGURE. Only these two
    // spellings count, so a partly written mnemonic is an undefined header and not a match by
    // prefix.
    EXPECT_EQ(Ask(cmw, "CONFIG:NRS:MEAS:MEV:DMOD TDD;:SYST:ERR?"), "-113,\"Undefined header\"");
}

// Every case sends one bad command followed by *OPC? and the error query. The cases separate kinds
// of refusal that are easy to mix up: for a count, 0 is a number outside the range, but 2.5 is an
// illegal value since it is not whole. Segment suffixes 0 and 2001 lie outside the accepted range
// and give a suffix error, not a parameter error.
TEST(TesterProtocol, BadParametersQueueTheirErrorsAndChangeNothing) {
    struct Case {
        const char* command;
        int error;
    } cases[] = {
        {":CONF:NRS:MEAS:MEV:DMOD ", kMissingParameter},
        {":CONF:NRS:MEAS:MEV:DMOD FDD,TDD", kParameterNotAllowed},
        {":CONF:NRS:MEAS:MEV:DMOD XYZ", kIllegalParameterValue},
        {":CONF:NRS:MEAS:MEV:SCO:MOD 0", kDataOutOfRange},
        {":CONF:NRS:MEAS:MEV:SCO:MOD 2.5", kIllegalParameterValue},
        {":CONF:NRS:MEAS:MEV:BWC S30K,", kMissingParameter},
        {":CONF:NRS:MEAS:BAND BAND", kIllegalParameterValue},
        {":SOUR:GPRF:GEN:ARB:FILE D:\\x.wv", kIllegalParameterValue},
        {":TRIG:NRS:MEAS:MEV:SOUR 'IF Pwr'", kIllegalParameterValue},
        {":CONF:NRS:MEAS:MEV:LIST:SEGM0:SEM 1,ON,ON,ON", kSuffixOutOfRange},
        {":CONF:NRS:MEAS:MEV:LIST:SEGM2001:SEM 1,ON,ON,ON", kSuffixOutOfRange},
        {":CONF:NRS:MEAS:MEV:LIST:LRAN 1,0", kDataOutOfRange},
        {":SOUR:GPRF:GEN:LIST:STOP 0", kDataOutOfRange},
        {":ROUT:GPRF:GEN:SCEN:SAL UNKNOWN,UNKNOWN", kIllegalParameterValue},
        {":ROUT:GPRF:GEN:SCEN:SAL RA18,TX1", kHardwareMissing},
    };
    for (const Case& c : cases) {
        // A fresh model for each case keeps an earlier error out of the queue. Otherwise
        // :SYST:ERR? would return that older entry first and the case would be judged by the wrong
        // code.
        TesterModel cmw(CmwProfile());
        const auto before =
            cmw.Inspect<NrListState>([](const NrListState& s) { return s.measurement.duplex; });
        // *OPC? still answers 1 after a refused command, so only the second field tells of the
        // failure. The expected text is built from the code, which keeps the table above to one
        // number per case.
        EXPECT_EQ(Ask(cmw, std::string(c.command) + ";*OPC?;:SYST:ERR?;"),
                  "1;" + std::to_string(c.error) + "," + QuoteString(StandardErrorText(c.error)))
            << c.command;
        EXPECT_EQ(cmw.Inspect<NrListState>([](const NrListState& s) { return s.measurement.duplex; }),
                  before);
    }
}

// A model family of its own: its profile brings its table and its state;
// the engine's commands come with it.
struct CounterState final : ModelState {
    // Starts at zero and returns there through Reset, which *RST reaches: the query gives 4 after
    // an accepted ADD 4 and 0 after *RST.
    long count = 0;
    void Reset() override { count = 0; }
};

TEST(TesterProtocol, AnotherFamilyPlugsInWithItsTableAndState) {
    // A profile is all a new family has to supply: names, the four identity fields that *IDN?
    // joins with commas, a maker for its state and a function that adds its commands. The engine
    // itself provides *IDN?, *RST and :SYST:ERR?, so they are not added here.
    TesterProfile profile;
    profile.name = "counter";
    profile.family = "counter";
    profile.identity = {"Maker", "Counter", "1", "1.0"};
    // The maker has to return the same type that the handlers name in StateAs and the test names
    // in Inspect. It builds a new object at each call, so models made from one profile do not
    // share a count.
    profile.makeState = [] { return std::make_unique<CounterState>(); };
    profile.addCommands = [](CommandTable& table, const TesterProfile&) {
        // Capitals mark the short form, so both COUN:ADD and COUNTER:ADD reach this handler.
        table.Add("COUNter:ADD", [](CommandContext& c) {
            if (c.ParameterCount(1, 1)) {
                // Parameter 0 has to be a whole number from 1 to 10. For 11 the result is empty
                // and the error is already queued by the check, so the handler reports nothing
                // itself and leaves the count as it was.
                if (const auto n = c.Integer(0, 1, 10))
                    c.StateAs<CounterState>().count += *n;
            }
        });
        table.Add("COUNter?",
                  [](CommandContext& c) { c.Answer(std::to_string(c.StateAs<CounterState>().count)); });
    };
    TesterModel model(profile);
    // ADD 4 brings the count to 4, and ADD 11 is refused with -222 and adds nothing. The answers
    // are therefore the identity, 4 and that one error, in the order of the queries.
    EXPECT_EQ(Ask(model, "*IDN?;:COUN:ADD 4;COUNTER:ADD 11;:COUN?;:SYST:ERR?"),
              "Maker,Counter,1,1.0;4;-222,\"Data out of range\"");
    // The NR command is undefined here because this profile's table never had it added: commands
    // belong to a family, not to the engine.
    EXPECT_EQ(Ask(model, "*RST;COUN?;:CONF:NRS:MEAS:MEV:DMOD FDD;:SYST:ERR?"), "0;-113,\"Undefined header\"");
    EXPECT_EQ(model.Inspect<CounterState>([](const CounterState& s) { return s.count; }), 0);
    TesterProfile stateless = profile;
    stateless.makeState = nullptr;
    // A profile without a state maker is refused when the model is built, before a handler could
    // ask for a state that is not there.
    EXPECT_THROW(TesterModel{stateless}, std::logic_error);
}

// --- identity and options -------------------------------------------------------

// The option names of an option-list answer, split at blanks, commas, line
// feeds and double quotes as a client reads them.
std::vector<std::string> OptionNames(const std::string& answer) {
    std::vector<std::string> names;
    std::string name;
    // The added comma ends the last name, which would otherwise stay in the buffer when the answer
    // does not end with a separator.
    for (char c : answer + ",") {
        if (c == ' ' || c == ',' || c == '\n' || c == '"') {
            // Separators often stand side by side, as a quote after a comma does. Skipping empty
            // names makes an answer of just two quotes come out as an empty list and not as a list
            // of blanks.
            if (!name.empty())
                names.push_back(name);
            name.clear();
        } else {
            name.push_back(c);
        }
    }
    return names;
}

TEST(TesterIdentity, EachProfileAnswersItsIdentityAndOptions) {
    TesterModel cmw(CmwProfile());
    EXPECT_EQ(Ask(cmw, "*IDN?"), "Rohde&Schwarz,CMW,SIM100001,3.7.171");
    EXPECT_EQ(Ask(cmw, "*OPT?").find("CMW-H1"), std::string::npos);
    // No switch unit: the usage query is refused, so its answer cannot start with 'O'.
    EXPECT_EQ(Ask(cmw, ":CONF:GPRF:GEN:CMWS:USAG:TX:ALL? RA18;:SYST:ERR?;"), "-241,\"Hardware missing\"");
    // The comparison is for the whole vector, so it fixes the order of the names as well as their
    // presence. The *CLS in front drops errors left by earlier queries on the same model.
    EXPECT_EQ(OptionNames(Ask(cmw, "*CLS;:SYST:BASE:OPT:LIST? SWOP,VAL")),
              (std::vector<std::string>{"KM012", "KM6000", "KV110", "KV110A"}));
    EXPECT_EQ(OptionNames(Ask(cmw, "*CLS;:SYST:BASE:OPT:LIST? HWOP")), std::vector<std::string>{"H110A"});
    EXPECT_EQ(OptionNames(Ask(cmw, "*CLS;:SYST:BASE:OPT:LIST? SWP")),
              (std::vector<std::string>{"CMW_BASE", "CMW_GPRF_Gen", "CMW_NRSub6G_Meas"}));
    EXPECT_EQ(Ask(cmw, "*CLS;:SYST:OPT:VERS? 'CMW_BASE'"), "\"V3.7.171\"");
    // A component this profile does not carry is answered with an empty quoted text and not with
    // an error, so a client tells the two base packages apart by which of them has a version. The
    // H1 profile below gives the opposite pair.
    EXPECT_EQ(Ask(cmw, "*CLS;:SYST:OPT:VERS? 'CMW1xx_BASE'"), "\"\"");

    TesterProfile withSwitch = CmwProfile();
    // This flag alone opens the CMWS commands on the plain profile: the query refused with -241
    // above now answers, with all eight connectors off at the start.
    withSwitch.switchUnit = true;
    TesterModel switched(withSwitch);
    EXPECT_EQ(Ask(switched, ":CONF:GPRF:GEN:CMWS:USAG:TX:ALL? RA18;:SYST:ERR?;"),
              std::string("OFF,OFF,OFF,OFF,OFF,OFF,OFF,OFF;") + "0,\"No error\"");

    TesterModel h1(CmwH1Profile());
    EXPECT_NE(Ask(h1, "*OPT?").find("CMW-H1"), std::string::npos);
    EXPECT_EQ(Ask(h1, "*CLS;:SYST:OPT:VERS? 'CMW1xx_BASE'"), "\"V3.7.171\"");
    EXPECT_EQ(Ask(h1, "*CLS;:SYST:OPT:VERS? 'CMW_BASE'"), "\"\"");
    EXPECT_EQ(OptionNames(Ask(h1, "*CLS;:SYST:BASE:OPT:LIST? HWOP")), std::vector<std::string>{});
    // The ALL form first sets the eight connectors of group RA18, then the single form turns on
    // RA3. The answer lists them in connector order, so ON stands in third place. The blank before
    // the last ON is accepted.
    EXPECT_EQ(Ask(h1,
                  "CONFigure:GPRF:GEN:CMWS:USAGe:TX:ALL RA18,OFF,OFF,OFF,OFF,OFF,OFF,OFF,OFF;"
                  ":CONFigure:GPRF:GEN:CMWS:USAGe:TX RA3, ON;:CONF:GPRF:GEN:CMWS:USAG:TX:ALL? RA18"),
              "OFF,OFF,ON,OFF,OFF,OFF,OFF,OFF");

    TesterModel t6290(T6290Profile());
    EXPECT_EQ(Ask(t6290, "*IDN?"), "Welzek,T6290,SIM200001,2.4.1");
    EXPECT_EQ(Ask(t6290, "*RST;*CLS;*OPC?;:SYST:ERR?;"), kBlockPasses);
    EXPECT_EQ(Ask(t6290, ":SYST:BASE:OPT:LIST? SWOP,VAL;:SYST:ERR?"), "-113,\"Undefined header\"");
}

TEST(TesterIdentity, FirmwareAndComponentVersionsFollowTheProfile) {
    for (const char* firmware : {"2.1.24", "2.1.25", "3.7.171", "3.8.10", "4.0.5"}) {
        TesterProfile profile = CmwProfile();
        profile.WithFirmware(firmware);
        TesterModel cmw(profile);
        EXPECT_EQ(Ask(cmw, "*IDN?"), std::string("Rohde&Schwarz,CMW,SIM100001,") + firmware);
        // A client drops the answer's first two characters and reads the version.
        const std::string version = Ask(cmw, "*CLS;:SYST:OPT:VERS? 'CMW_NRSub6G_Meas'");
        EXPECT_EQ(version.substr(2, std::string(firmware).size()), firmware);
        // Here the rest of the answer is compared up to the closing quote, so a longer version
        // that merely starts with the right digits would fail.
        EXPECT_EQ(Ask(cmw, "*CLS;:SYST:OPT:VERS? 'CMW_GPRF_Gen'").substr(2), std::string(firmware) + "\"");
    }
    TesterProfile mixed = CmwProfile();
    // A version set for one component wins over the firmware version for that component: the
    // profile keeps its own firmware while this package reports 3.8.1.
    mixed.componentVersions["CMW_NRSub6G_Meas"] = "3.8.1";
    EXPECT_EQ(Ask(*Model(mixed), "*CLS;:SYST:OPT:VERS? 'CMW_NRSub6G_Meas'"), "\"V3.8.1\"");
}

TEST(TesterIdentity, OptionsCanBeTakenAway) {
    for (const char* option : {"KM6000", "KV110A", "KM012"}) {
        TesterProfile profile = CmwProfile();
        profile.Without(option);
        // The profile starts with four software options, so taking one away leaves three. Names
        // are compared whole: removing KV110A must leave KV110 in place although one name begins
        // with the other.
        const std::vector<std::string> names =
            OptionNames(Ask(*Model(profile), ":SYST:BASE:OPT:LIST? SWOP,VAL"));
        EXPECT_EQ(std::count(names.begin(), names.end(), option), 0) << option;
        EXPECT_EQ(names.size(), 3u);
    }
    TesterProfile noH1 = CmwH1Profile();
    noH1.Without("CMW-H1");
    EXPECT_EQ(Ask(*Model(noH1), "*OPT?").find("CMW-H1"), std::string::npos);
    TesterProfile none = CmwProfile();
    none.softwareOptions.clear();
    none.hardwareOptions.clear();
    // With both option lists empty the two queries differ: *OPT? answers a bare 0, while the
    // option list answers an empty quoted text.
    EXPECT_EQ(Ask(*Model(none), "*OPT?"), "0");
    EXPECT_EQ(Ask(*Model(none), ":SYST:BASE:OPT:LIST? SWOP,VAL"), "\"\"");
}

TEST(TesterIdentity, SubInstrumentsCanBeCountedAndSet) {
    TesterModel one(CmwProfile());
    // The first number is the count in use and the second the most the profile offers. COUN
    // changes the first up to the second, so 2 is refused with -222 on a profile with one
    // sub-instrument and accepted on one with two.
    EXPECT_EQ(Ask(one, "SYST:BASE:DEV:SUB?"), "1,1");
    EXPECT_EQ(Ask(one, ":SYST:BASE:DEV:COUN 2;*OPC?;:SYST:ERR?"), "1;-222,\"Data out of range\"");
    TesterProfile two = CmwProfile();
    two.subInstruments = 2;
    TesterModel model(two);
    EXPECT_EQ(Ask(model, "SYST:BASE:DEV:SUB?"), "1,2");
    EXPECT_EQ(Ask(model, ":SYST:BASE:DEV:COUN 2;*OPC?"), "1");
    EXPECT_EQ(Ask(model, "*RST;SYST:BASE:DEV:SUB?"), "2,2");  // a system setting: *RST keeps it
}

// --- what the list commands store -----------------------------------------------

TEST(TesterLists, SegmentBlocksOfEachFormAreStored) {
    // Each profile is paired with the block form it is sent. The newer form goes with the higher
    // firmware, and the newForm flag of the stored segment later shows which of the two was
    // parsed.
    struct Case {
        TesterProfile profile;
        Form form;
    } cases[] = {{T6290Profile(), Form::T6290},
                 {CmwProfile(), Form::Cmw},
                 {CmwProfile().WithFirmware("4.0.5"), Form::Cmw38}};
    for (const Case& c : cases) {
        TesterModel model(c.profile);
        SegmentSpec spec;
        spec.levelDbm = -7.5;
        spec.duplex = "TDD";
        spec.band = "OB78";
        spec.ulMhz = 3550;
        spec.bandwidth = "B100";
        spec.rbCount = 1;
        spec.rbStart = 5;
        spec.modulation = "Q256";
        spec.mod = "ON,OFF,OFF,OFF,ON,OFF";
        spec.power = "ON";
        // This has to stop the test on failure, since everything below reads the segment that the
        // block was to store.
        ASSERT_EQ(Ask(model, SegmentBlock(c.form, 3, spec)), kBlockPasses) << static_cast<int>(c.form);
        model.Inspect<NrListState>([&](const NrListState& s) {
            // Inside a lambda a failed ASSERT only returns from the lambda, which is enough here:
            // it keeps at(3) from throwing for a missing segment. It also means the lambda has to
            // return void.
            ASSERT_EQ(s.segments.count(3), 1u);
            const Segment& g = s.segments.at(3);
            EXPECT_TRUE(g.set);
            EXPECT_EQ(g.newForm, c.form == Form::Cmw38);
            EXPECT_EQ(g.durationMs, 10);
            EXPECT_DOUBLE_EQ(g.expectedLevelDbm, -7.5);
            EXPECT_EQ(g.duplex, "TDD");
            EXPECT_EQ(g.band, "OB78");
            // Frequencies are stored in Hz whatever the unit in the text: 3550 MHz in the spec
            // becomes 3550e6.
            EXPECT_DOUBLE_EQ(g.ulFrequencyHz, 3550e6);
            EXPECT_EQ(g.bandwidth, "B100");
            EXPECT_EQ(g.scs, "S30K");
            EXPECT_EQ(g.rbCount, 1);
            EXPECT_EQ(g.rbStart, 5);
            EXPECT_EQ(g.modulation, "Q256");
            // The T6290 form sends no NS value, since that model takes only twelve values for SET,
            // so its field stays empty. Both CMW forms carry NS01.
            EXPECT_EQ(g.nsValue, c.form == Form::T6290 ? "" : "NS01");
            // The six switches are told apart by position. In ON,OFF,OFF,OFF,ON,OFF the first
            // enables the group, the second is EVM and the fifth is IBE, so a handler that shifted
            // them by one would fail here.
            EXPECT_TRUE(g.mod.enable);
            EXPECT_FALSE(g.mod.evm);
            EXPECT_TRUE(g.mod.ibe);
            EXPECT_EQ(g.mod.count, 3);
            EXPECT_TRUE(g.spectrum.sem);
            EXPECT_TRUE(g.aclr.nr);
            EXPECT_TRUE(g.power.enable);
            // One block fills two places under the same index: the measured segment and the
            // generator's list entry. The entry's values are read through a dereference, so the
            // block must have set each of them.
            const GeneratorEntry& e = s.generator.list.at(3);
            EXPECT_DOUBLE_EQ(*e.levelDbm, -60);
            EXPECT_DOUBLE_EQ(*e.frequencyHz, 2110e6);
            EXPECT_TRUE(*e.modulation);
        });
    }
}

// The two models speak closely related dialects. A client that mixes them has to be stopped by an
// error, not silently accepted, so each case fixes which code the refusal gives.
TEST(TesterLists, EachModelRefusesTheOtherModelsForms) {
    struct Case {
        bool t6290;
        std::string command;
        int error;
    } cases[] = {
        // The T6290: 12 SET values, PMON, no CMWS, no NSV/MSL, no newer segment form.
        {true,
         ":CONF:NRS:MEAS:MEV:LIST:SEGM1:SET 10, -5.00,FDD,OB1,1920.00e+6,S30K,B020,NORM,PUSC,OFF,OFF,0,NS01",
         kParameterNotAllowed},
        {true, ":CONF:NRS:MEAS:MEV:LIST:SEGM1:POW 3,OFF", kUndefinedHeader},
        {true, ":CONF:NRS:MEAS:MEV:NSV NS01", kUndefinedHeader},
        {true, ":CONF:NRS:MEAS:LIST:SEGM1:TAP 3", kUndefinedHeader},
        {true, "CONFigure:GPRF:GEN:CMWS:USAGe:TX:ALL RA18,OFF,OFF,OFF,OFF,OFF,OFF,OFF,OFF", kUndefinedHeader},
        {true, "CONF:FDC:ACT RF1C,'t', TX", kUndefinedHeader},
        // The CMW: PMON and the switch-unit forms without CMWS are not its own.
        {false, ":CONF:NRS:MEAS:MEV:LIST:SEGM1:PMON OFF", kUndefinedHeader},
        {false, "CONFigure:GPRF:GEN:USAGe:TX:ALL RA18,OFF,OFF,OFF,OFF,OFF,OFF,OFF,OFF", kUndefinedHeader},
        {false, ":CONF:FDC:ACT:TX RF1C,'t'", kUndefinedHeader},
        {false, "CONF:NRS:MEAS:MEV:LIST:CMWS:CMOD LIST", kHardwareMissing},
        // Texts no tester takes: an empty or unknown duplex, no bandwidth mnemonic.
        {true, ":CONF:NRS:MEAS:MEV:DMOD ", kMissingParameter},
        {false,
         ":CONF:NRS:MEAS:MEV:LIST:SEGM1:SET 10, -5.00,?,OB1,1920.000e+6,S30K,B020,NORM,PUSC,OFF,OFF,0,NS01",
         kIllegalParameterValue},
        {false, ":CONF:NRS:MEAS:MEV:LIM:SEM:AREA1:CBAN ON,0.02e+6,0.98e+6,-13.00,K030", kUndefinedHeader},
        {false, ":CONF:NRS:MEAS:MEV:LIM:SEM:AREA1:CBAN70 ON,0.02e+6,0.98e+6,-13.00,K030", kSuffixOutOfRange},
    };
    for (const Case& c : cases) {
        TesterModel model(c.t6290 ? T6290Profile() : CmwProfile());
        // The table is created first so that an activation in the wrong form fails for its header
        // and not for an unknown table. This command has to succeed itself, because an error of
        // its own would be read before the one under test.
        Ask(model, ":CONF:BASE:FDC:CTAB:CRE 't',1950.000e+6,1.23");
        EXPECT_EQ(Ask(model, c.command + ";:SYST:ERR?"),
                  std::to_string(c.error) + "," + QuoteString(StandardErrorText(c.error)))
            << (c.t6290 ? "t6290: " : "cmw: ") << c.command;
    }
}

TEST(TesterLists, EmissionMaskAreasAreKeptPerBandwidth) {
    TesterModel cmw(CmwProfile());
    EXPECT_EQ(Ask(cmw,
                  ":CONF:NRS:MEAS:MEV:LIM:SEM:AREA2:CBAN100 ON,5.50e+6,9.50e+6,-13.00,M1;"
                  ":CONF:NRS:MEAS:MEV:LIM:SEM:AREA1:CBAN40 ON,0.02e+6,0.98e+6,-13.00,PC1;*OPC?;:SYST:ERR?;"),
              kBlockPasses);
    cmw.Inspect<NrListState>([](const NrListState& s) {
        // The key is the area number and then the channel bandwidth in MHz, so the same area can
        // hold other limits for another bandwidth. Start and stop are stored in Hz.
        const SemArea& area = s.semAreas.at({2, 100});
        EXPECT_TRUE(area.enabled);
        EXPECT_DOUBLE_EQ(area.startHz, 5.5e6);
        EXPECT_DOUBLE_EQ(area.stopHz, 9.5e6);
        EXPECT_DOUBLE_EQ(area.limitDbm, -13);
        EXPECT_EQ(area.rbw, "M1");
        EXPECT_EQ(s.semAreas.at({1, 40}).rbw, "PC1");
    });
    // A start above its stop is refused, here 9.5 MHz against 5.5 MHz. Equal values are allowed,
    // as the next block shows with 5.5 MHz for both.
    EXPECT_EQ(Ask(cmw, ":CONF:NRS:MEAS:MEV:LIM:SEM:AREA3:CBAN100 ON,9.5e+6,5.5e+6,-13,M1;:SYST:ERR?"),
              "-222,\"Data out of range\"");
    // An area as wide as its measurement bandwidth is one point; 30 MHz is a
    // bandwidth of the list like the others.
    EXPECT_EQ(Ask(cmw,
                  ":CONF:NRS:MEAS:MEV:LIM:SEM:AREA3:CBAN5 ON,5.50e+6,5.50e+6,-13.00,M1;"
                  ":CONF:NRS:MEAS:MEV:LIM:SEM:AREA1:CBAN30 ON,0.02e+6,0.98e+6,-13.00,PC1;"
                  ":CONF:NRS:MEAS:MEV:BWC S15K,B030;*OPC?;:SYST:ERR?;"),
              kBlockPasses);
    cmw.Inspect<NrListState>([](const NrListState& s) {
        EXPECT_DOUBLE_EQ(s.semAreas.at({3, 5}).startHz, s.semAreas.at({3, 5}).stopHz);
        EXPECT_TRUE(s.semAreas.at({1, 30}).enabled);
        EXPECT_EQ(s.measurement.bandwidth, "B030");
    });
}

TEST(TesterLists, CorrectionTablesAndActivationsFollowTheModelsForms) {
    const std::string table =
        ":CONF:BASE:FDC:CTAB:CRE 'KORA_PathLoss__RF_Generator_RF1C',1950.000e+6,1.23,"
        "1960.000e+6,1.30";
    struct Case {
        TesterProfile profile;
        std::string activation;
        std::string connector;
        std::string direction;
    } cases[] = {
        {CmwProfile(), ";:CONF:FDC:ACT RF1C,'KORA_PathLoss__RF_Generator_RF1C', TX", "RF1C", "TX"},
        {CmwH1Profile(), ";:CONF:CMWS:FDC:ACT:TX R11,'KORA_PathLoss__RF_Generator_RF1C'", "R11", "TX"},
        {T6290Profile(), ";:CONF:FDC:ACT:RX RA2,'KORA_PathLoss__RF_Generator_RF1C'", "RA2", "RX"},
    };
    for (const Case& c : cases) {
        TesterModel model(c.profile);
        // The table comes before the activation in the message because units run in order and an
        // activation may only name a table that already exists.
        EXPECT_EQ(Ask(model, table + c.activation + ";*OPC?;:SYST:ERR?;"), kBlockPasses) << c.activation;
        model.Inspect<NrListState>([&](const NrListState& s) {
            const auto& points = s.correctionTables.at("KORA_PathLoss__RF_Generator_RF1C");
            ASSERT_EQ(points.size(), 2u);
            EXPECT_DOUBLE_EQ(points[0].first, 1950e6);
            EXPECT_DOUBLE_EQ(points[0].second, 1.23);
            // The key is the connector together with the direction. The direction comes from a
            // parameter in the first case and from the header in the other two, but ends up in the
            // same place.
            EXPECT_EQ(s.activations.at({c.connector, c.direction}), "KORA_PathLoss__RF_Generator_RF1C");
        });
        // Tables stay over *RST (the activations do not); an unknown table is refused.
        Ask(model, "*RST");
        model.Inspect<NrListState>([](const NrListState& s) {
            EXPECT_EQ(s.correctionTables.size(), 1u);
            EXPECT_TRUE(s.activations.empty());
        });
        // The first character is the semicolon that joined the activation to the table command, so
        // it is dropped. Swapping KORA for NONE keeps the text well formed, which leaves the
        // unknown table name as the reason for the error.
        std::string unknown = c.activation.substr(1);
        unknown.replace(unknown.find("KORA_"), 4, "NONE");
        EXPECT_EQ(Ask(model, unknown + ";*OPC?;:SYST:ERR?")[2], '-') << unknown;
    }
    TesterModel cmw(CmwProfile());
    // No table named t exists on this model either, yet the missing switch unit is the error that
    // is reported first.
    EXPECT_EQ(Ask(cmw, ":CONF:CMWS:FDC:ACT:TX RF1C,'t';:SYST:ERR?"), "-241,\"Hardware missing\"");
    // Points come in pairs of frequency and loss, so a frequency without its loss is a missing
    // parameter.
    EXPECT_EQ(Ask(cmw, ":CONF:BASE:FDC:CTAB:CRE 't',1950.000e+6;:SYST:ERR?"), "-109,\"Missing parameter\"");
}

TEST(TesterLists, TheWaveformFileIsAnsweredQuoted) {
    TesterModel cmw(CmwProfile());
    EXPECT_EQ(Ask(cmw, ":SOUR:GPRF:GEN:ARB:FILE?;"), "\"\"");
    const std::string path = "C:\\ProgramData\\Rohde-Schwarz\\CMW\\data\\waveform\\library1\\x.wv";
    EXPECT_EQ(Ask(cmw, ":SOUR:GPRF:GEN:BBM ARB;:SOUR:GPRF:GEN:ARB:FILE '" + path + "';*OPC?;:SYST:ERR?;"),
              kBlockPasses);
    // The path went in between single quotes and comes back between double quotes. Its backslashes
    // pass through unchanged, neither doubled nor read as escapes.
    EXPECT_EQ(Ask(cmw, ":SOUR:GPRF:GEN:ARB:FILE?;"), "\"" + path + "\"");
    Ask(cmw, "*RST");
    EXPECT_EQ(Ask(cmw, ":SOUR:GPRF:GEN:ARB:FILE?;"), "\"\"");
}

TEST(TesterLists, TheSwitchUnitKeepsConnectorUsage) {
    TesterModel t6290(T6290Profile());
    // Two kinds of usage are set here. The USAGe:TX commands set the connectors as they are now,
    // while LIST:USAG:TX stores eight switches for generator entry 1. The entry turns on slots 1,
    // 4 and 8, yet the query still answers only RA1 and RA2, so storing an entry does not touch
    // the current usage.
    EXPECT_EQ(Ask(t6290,
                  "CONFigure:GPRF:GEN:USAGe:TX:ALL RA18,OFF,OFF,OFF,OFF,OFF,OFF,OFF,OFF;"
                  ":CONFigure:GPRF:GEN:USAGe:TX RA1, ON;:CONFigure:GPRF:GEN:USAGe:TX RA2, ON;"
                  ":CONF:NRS:MEAS:MEV:LIST:SEGM1:CONN R25;"
                  ":SOUR:GPRF:GEN:LIST:USAG:TX 1,ON,OFF,OFF,ON,OFF,OFF,OFF,ON;"
                  ":CONF:GPRF:GEN:USAG:TX:ALL? RA18;:SYST:ERR?"),
              "ON,ON,OFF,OFF,OFF,OFF,OFF,OFF;0,\"No error\"");
    t6290.Inspect<NrListState>([](const NrListState& s) {
        EXPECT_EQ(s.segments.at(1).connector, "R25");
        EXPECT_EQ(*s.generator.list.at(1).usage,
                  (std::array<bool, 8>{true, false, false, true, false, false, false, true}));
    });
    // R25 is slot 5 of group R258; RB4 slot 4 of RB14; RB5 is no connector.
    EXPECT_EQ(SwitchSlot("R25"), std::make_pair(std::string("R258"), 5));
    EXPECT_EQ(SwitchSlot("rb4"), std::make_pair(std::string("RB14"), 4));
    EXPECT_FALSE(SwitchSlot("RB5"));
    EXPECT_FALSE(SwitchSlot("RF1C"));
}

// --- the run ------------------------------------------------------------------

TEST(TesterRun, TheListRunsForItsSegmentDurationsTimesTheFactor) {
    // The clock is not handed to the model but still governs its time, so it has to stay in scope
    // for the whole test. Time then moves only through Advance, which makes the boundaries below
    // exact.
    kora::win32::ManualClock clock(1000);
    TesterModel model(CmwProfile());
    SegmentSpec first, second;
    first.durationMs = 10;
    second.durationMs = 20;
    Ask(model, SegmentBlock(Form::Cmw, 1, first));
    Ask(model, SegmentBlock(Form::Cmw, 2, second));
    EXPECT_EQ(Ask(model, ":FETC:NRS:MEAS:MEV:STAT:ALL?;"), "OFF,INV,INV");
    // The two segments last 10 and 20 ms, so the run takes 30 ms in all. Segment 1 is measured at
    // 10 ms, the state is still RUN at 29 ms and becomes RDY at 30 ms.
    ASSERT_EQ(Ask(model, ArmBlock(2)), kBlockPasses);
    EXPECT_EQ(Ask(model, ":FETC:NRS:MEAS:MEV:STAT:ALL?;"), "RUN,ADJ,ACT");
    clock.Advance(10);
    // Segment 1 is measured, segment 2 not yet: its fetch says so.
    EXPECT_EQ(Numbers(Ask(model, FetchQuery(1, "MOD:AVER")))[0], 0);
    // The fetch of an unmeasured segment still answers, with 1 in front and -999 for values, and
    // queues an error as well. The error query in the same message takes that entry out.
    EXPECT_EQ(Ask(model, FetchQuery(2, "MOD:AVER") + ":SYST:ERR?").substr(0, 8), "1,1,-999");
    EXPECT_EQ(model.PendingErrors().size(), 0u);  // the -230 was read above
    EXPECT_EQ(Ask(model, ":FETC:NRS:MEAS:MEV:STAT:ALL?;"), "RUN,ADJ,ACT");
    clock.Advance(19);
    // The third character is enough to tell the states apart: N in RUN and Y in RDY.
    EXPECT_EQ(Ask(model, ":FETC:NRS:MEAS:MEV:STAT:ALL?;")[2], 'N');
    clock.Advance(1);
    EXPECT_EQ(Ask(model, ":FETC:NRS:MEAS:MEV:STAT:ALL?;"), "RDY,ADJ,INV");
    EXPECT_EQ(Ask(model, ":ABORT:NRS:MEAS:MEV;*OPC?;:SYST:ERR?;"), kBlockPasses);
    EXPECT_EQ(Ask(model, ":FETC:NRS:MEAS:MEV:STAT:ALL?;"), "OFF,INV,INV");
    EXPECT_EQ(Numbers(Ask(model, FetchQuery(2, "MOD:AVER")))[0], 0);  // measured before the abort

    // The factor scales the whole list, so 30 ms become 3 ms: still running after 2 ms and ready
    // after one more.
    model.SetDurationFactor(0.1);
    ASSERT_EQ(Ask(model, ArmBlock(2)), kBlockPasses);
    clock.Advance(2);
    EXPECT_EQ(Ask(model, ":FETC:NRS:MEAS:MEV:STAT:ALL?;")[2], 'N');
    clock.Advance(1);
    EXPECT_EQ(Ask(model, ":FETC:NRS:MEAS:MEV:STAT:ALL?;")[2], 'Y');
}

TEST(TesterRun, AListOverSegmentsNotSetUpDoesNotStart) {
    TesterModel model(T6290Profile());
    Ask(model, SegmentBlock(Form::T6290, 1));
    // Only segment 1 is set up while the list covers two. The start is refused with -221 and the
    // state stays OFF, so a client polling for the end of a run would never see one.
    EXPECT_EQ(Ask(model, ArmBlock(2)).substr(0, 6), "1;-221");
    EXPECT_EQ(Ask(model, ":FETC:NRS:MEAS:MEV:STAT:ALL?;"), "OFF,INV,INV");
    // Switching the list on and starting without the arm block meets the same refusal.
    EXPECT_EQ(Ask(model, ":CONF:NRS:MEAS:MEV:LIST ON;:INIT:NRS:MEAS:MEV;*OPC?;:SYST:ERR?;").substr(0, 6),
              "1;-221");
}

TEST(TesterRun, ASingleMeasurementIsReadyAtOnce) {
    TesterModel cmw(CmwProfile());
    // With the list switched off, the values come from the settings of the single measurement and
    // not from a segment. No clock is moved after INIT, so the answer has to be there at once.
    ASSERT_EQ(
        Ask(cmw,
            ":CONF:NRS:MEAS:MEV:DMOD FDD;:CONF:NRS:MEAS:BAND OB3;:CONF:NRS:MEAS:MEV:BWC S15K,B010;"
            ":CONF:NRS:MEAS:MEV:PUSC QPSK,A,OFF,12,0,14,0,T1,SING,0,3;:CONF:NRS:MEAS:RFS:FREQ 1747.500e6;"
            ":CONF:NRS:MEAS:RFS:ENP 10.00;:CONF:NRS:MEAS:MEV:REP CONT;:TRIG:NRS:MEAS:MEV:SOUR 'Free Run "
            "(Fast Sync)';:TRIG:NRS:MEAS:MEV:SMOD ENHanced;:CONF:NRS:MEAS:MEV:LIST OFF;"
            ":CONF:NRS:MEAS:MEV:RES:ALL ON,OFF,ON,OFF,OFF,OFF,OFF,ON,OFF,OFF;:INIT:NRS:MEAS:MEV;*OPC?;"
            ":SYST:ERR?;"),
        kBlockPasses);
    const std::vector<double> a = Numbers(Ask(cmw, ":FETC:NRS:MEAS:MEV:MOD:AVER?;"));
    // A single measurement answers 26 values where a list segment answers 28. The values sit two
    // places earlier: the frequency error is at 15 and not 17, the TX power at 17 and not 19.
    ASSERT_EQ(a.size(), 26u);
    EXPECT_EQ(a[0], 0);
    EXPECT_DOUBLE_EQ(a[15], 12);    // the frequency error (Hz)
    EXPECT_NEAR(a[17], 10.0, 0.5);  // the TX power near the expected power
    TesterModel idle(CmwProfile());
    // Without a start there is nothing to fetch: the first value is 1 and the values that follow
    // begin with -999.
    EXPECT_EQ(Ask(idle, ":FETC:NRS:MEAS:MEV:MOD:AVER?;").substr(0, 7), "1,-999,");
}

// --- the fetch answers ------------------------------------------------------------

class TesterFetch : public ::testing::TestWithParam<const char*> {
  protected:
    // A measured segment 1 with everything on, and segment 2 with nothing.
    void SetUp() override {
        model = MakeTester(GetParam());
        // With a factor of 0 the run is over as soon as it starts, so these tests need no clock.
        // It has to be set before the list is armed below.
        model->SetDurationFactor(0);
        const Form form = FormOf(*model);
        spec.levelDbm = -3;
        spec.bandwidth = "B100";
        spec.rbCount = 273;
        spec.mod = "ON,ON,ON,ON,ON,ON";
        spec.power = "ON";
        SegmentSpec off;
        off.mod = "OFF,OFF,OFF,OFF,OFF,OFF";
        off.sem = "OFF,OFF,OFF";
        off.aclr = "OFF,OFF,OFF,OFF";
        // Area n spans 5n to 5n+4 MHz: 5 to 9 for the first and 20 to 24 for the fourth. They are
        // set for 100 MHz because segment 1 uses that bandwidth. Area 5 is left out on purpose, so
        // that a test can see how an area without limits is answered.
        for (int area = 1; area <= 4; ++area) {
            Ask(*model, ":CONF:NRS:MEAS:MEV:LIM:SEM:AREA" + std::to_string(area) + ":CBAN100 ON," +
                            std::to_string(area * 5) + "e+6," + std::to_string(area * 5 + 4) +
                            "e+6,-13.00,M1;");
        }
        // The segments have to be stored before the list is armed, or the start is refused. A
        // failed ASSERT in SetUp also keeps the test body from running on a half prepared model.
        ASSERT_EQ(Ask(*model, SegmentBlock(form, 1, spec)), kBlockPasses);
        ASSERT_EQ(Ask(*model, SegmentBlock(form, 2, off)), kBlockPasses);
        ASSERT_EQ(Ask(*model, ArmBlock(2)), kBlockPasses);
        ASSERT_EQ(Ask(*model, ":FETC:NRS:MEAS:MEV:STAT:ALL?;").substr(0, 3), "RDY");
    }
    std::vector<double> Get(int segment, const char* tail) {
        return Numbers(Ask(*model, FetchQuery(segment, tail)));
    }

    std::shared_ptr<TesterModel> model;
    // Kept as a member so that the tests can compare answers with what was set up, and derive
    // further segments from it.
    SegmentSpec spec;
};

TEST_P(TesterFetch, ValuesArePlausibleForTheSegment) {
    const std::vector<double> average = Get(1, "MOD:AVER"), extreme = Get(1, "MOD:EXTR");
    ASSERT_EQ(average.size(), 28u);
    ASSERT_EQ(extreme.size(), 28u);
    EXPECT_EQ(average[0], 0);
    EXPECT_EQ(average[1], 0);
    EXPECT_EQ(average[2], 3);                      // the statistic count set up
    EXPECT_NEAR(average[19], spec.levelDbm, 0.5);  // power near the expected level
    EXPECT_GE(extreme[20], average[19]);           // the maximum above the average
    // EVM values stand at 4 and 5 and again at 22 and 23. They must be above zero, which also
    // rules out the -999 of a value that is not available.
    for (double evm : {average[4], average[5], extreme[4], extreme[5], average[22], average[23]})
        EXPECT_TRUE(evm > 0 && evm < 3.5) << evm;    // inside the 256QAM limit even
    // An error in Hz divided by a carrier in MHz is in ppm. At 1920 MHz the limit of 0.1 ppm
    // allows 192 Hz.
    EXPECT_LT(std::abs(average[17]) / 1920.0, 0.1);  // frequency error below 0.1 ppm
    EXPECT_LT(average[16], -25);                     // origin offset below -25 dBc
    const std::vector<double> flatness = Get(1, "ESFL:AVER");
    ASSERT_EQ(flatness.size(), 12u);
    for (std::size_t i = 4; i < 12; ++i)
        EXPECT_TRUE(flatness[i] > 0 && flatness[i] < 5.4);
    EXPECT_GT(Get(1, "IEM:MARG:CURR").at(4), 0);
    EXPECT_GE(Get(1, "IEM:MARG:CURR:RBIN").at(4), 0);
    const std::vector<double> obw = Get(1, "SEM:AVER");
    ASSERT_EQ(obw.size(), 6u);
    EXPECT_TRUE(obw[4] > 90e6 && obw[4] < 100e6) << obw[4];  // below the bandwidth
    const std::vector<double> aclr = Get(1, "ACLR:AVER");
    ASSERT_EQ(aclr.size(), 11u);
    // The entry for value i is at i - 4, so value 4 is held against 36 dB and value 6 against 30
    // dB, mirrored on the other side. Value 7 is the carrier's power and not a ratio, so the loop
    // skips it and the check after it compares it with the level.
    const double limits[] = {36, 33, 30, 0, 30, 33, 36};  // UTRA2, UTRA1, NR (dB), carrier, ...
    for (std::size_t i = 4; i <= 10; ++i) {
        if (i != 7) {
            EXPECT_GT(aclr[i], limits[i - 4]) << i;
        }
    }
    EXPECT_NEAR(aclr[7], spec.levelDbm, 0.5);
    for (const char* side : {"SEM:MARG:MIN:NEG", "SEM:MARG:MIN:POS"}) {
        const std::vector<double> sem = Get(1, side);
        ASSERT_EQ(sem.size(), 28u);
        for (int area = 1; area <= 4; ++area) {
            // Each area takes two values, its frequency and then its margin, starting at index 4.
            // Area 1 is at 4 and 5, area 4 at 10 and 11. For area 1 the frequency expected is 50 +
            // 5 + 2 = 57 MHz from the centre, for area 4 it is 50 + 20 + 2 = 72 MHz.
            const double frequency = sem[static_cast<std::size_t>(2 + 2 * area)];
            EXPECT_GT(sem[static_cast<std::size_t>(3 + 2 * area)], 0)
                << side << area;  // margin inside the limit
            // From the carrier centre: half the bandwidth plus the area's middle.
            EXPECT_DOUBLE_EQ(std::abs(frequency), 50e6 + (area * 5 + 2) * 1e6) << side << area;
            // The side shows in the sign: frequencies below the carrier are negative, so the check
            // above compares only their size.
            EXPECT_EQ(frequency < 0, std::string(side).find("NEG") != std::string::npos);
        }
        EXPECT_EQ(sem[12], -999);  // area 5 was not set up
    }
}

TEST_P(TesterFetch, WhatTheSegmentDidNotEnableIsNotAvailable) {
    for (const char* tail : {"MOD:AVER", "MOD:EXTR", "ESFL:AVER", "IEM:MARG:CURR", "IEM:MARG:CURR:RBIN",
                             "SEM:AVER", "SEM:MARG:MIN:NEG", "SEM:MARG:MIN:POS", "ACLR:AVER"}) {
        const std::vector<double> values = Get(2, tail);
        // The fetch itself succeeds, with 0 in front. That is what tells a measurement that was
        // not enabled from a segment that was not measured yet, which answers 1.
        EXPECT_EQ(values[0], 0) << tail;
        for (std::size_t i = 4; i < values.size(); ++i)
            EXPECT_EQ(values[i], -999) << tail << " [" << i << "]";
    }
    // Segment 1 has EVM, magnitude and phase on; a segment with EVM alone
    // blanks the others.
    SegmentSpec evmOnly = spec;
    evmOnly.mod = "ON,ON,OFF,OFF,OFF,OFF";
    // Segment 3 is stored and the longer list armed in one message, so the reply holds the two
    // passing answers one after the other.
    ASSERT_EQ(Ask(*model, SegmentBlock(FormOf(*model), 3, evmOnly) + ArmBlock(3)),
              std::string(kBlockPasses) + ";" + kBlockPasses);
    const std::vector<double> a = Get(3, "MOD:AVER");
    EXPECT_NE(a[4], -999);
    EXPECT_EQ(a[8], -999);
    EXPECT_EQ(a[12], -999);
    // The frequency error does not hang on the magnitude and phase switches, so it stays available
    // while those values are blanked.
    EXPECT_NE(a[17], -999);
    EXPECT_EQ(Get(3, "ESFL:AVER")[4], -999);
}

TEST_P(TesterFetch, TheUePowerComesFromTheModelsOwnQuery) {
    if (FormOf(*model) == Form::T6290) {
        const std::vector<double> monitor = Get(1, "PMON:RMS");
        // Two leading values, ten samples and two closing values make 14. The last one, at index
        // 13, is the number of samples, which is 10 here and 0 for the segment that did not enable
        // the monitor.
        ASSERT_EQ(monitor.size(), 2u + 10 + 2);  // one sample per ms of the 10 ms segment
        for (std::size_t i = 2; i < 12; ++i)
            EXPECT_NEAR(monitor[i], spec.levelDbm, 0.5);
        EXPECT_EQ(monitor[13], 10);
        const std::vector<double> off = Get(2, "PMON:RMS");
        EXPECT_EQ(off[2], -999);
        EXPECT_EQ(off.back(), 0);
        // The refused query leaves no field in the reply, so the error is all there is. The other
        // branch checks the same in the opposite direction.
        EXPECT_EQ(Ask(*model, FetchQuery(1, "POW:AVER") + ":SYST:ERR?"), "-113,\"Undefined header\"");
    } else {
        EXPECT_NEAR(Get(1, "POW:AVER").at(4), spec.levelDbm, 0.5);
        EXPECT_LT(Get(1, "POW:MIN").at(4), Get(1, "POW:AVER").at(4));
        EXPECT_GT(Get(1, "POW:MAX").at(4), Get(1, "POW:AVER").at(4));
        EXPECT_EQ(Get(2, "POW:AVER").at(4), -999);
        EXPECT_EQ(Ask(*model, FetchQuery(1, "PMON:RMS") + ":SYST:ERR?"), "-113,\"Undefined header\"");
    }
}

TEST_P(TesterFetch, ValueFaultsChangeOnlyWhatTheyName) {
    // The three faults differ in reach: one value of one fetch of segment 1, the values of every
    // fetch of segment 2, and the reliability that every fetch of segment 1 reports.
    model->OverrideValue(1, "ACLR:AVER", 5, 20.0);
    model->OverrideValue(2, "", kEveryValue, 1.5);
    model->SetReliability(1, 0, 3);
    const std::vector<double> aclr = Get(1, "ACLR:AVER");
    EXPECT_EQ(aclr[5], 20.0);
    EXPECT_NE(aclr[6], 20.0);
    EXPECT_EQ(aclr[1], 3);
    EXPECT_EQ(Get(1, "MOD:AVER")[1], 3);  // every fetch of the segment
    EXPECT_NE(Get(1, "MOD:AVER")[5], 20.0);
    const std::vector<double> other = Get(2, "SEM:AVER");
    EXPECT_EQ(other[1], 0);
    EXPECT_EQ(other[2], 1);  // the fixed fields stay
    EXPECT_EQ(other[4], 1.5);
    // The query text separates average from extreme, so the same index in MOD:EXTR keeps its
    // modelled value even though the fault covers every segment.
    model->OverrideValue(kEverySegment, "MOD:AVER", 17, -999);
    EXPECT_EQ(Get(1, "MOD:AVER")[17], -999);
    EXPECT_NE(Get(1, "MOD:EXTR")[17], -999);
    model->ClearFaults();
    EXPECT_EQ(Get(1, "ACLR:AVER")[1], 0);
}

INSTANTIATE_TEST_SUITE_P(Models, TesterFetch, ::testing::Values("cmw", "t6290"));

// --- faults -------------------------------------------------------------------

TEST(TesterFaults, AnErrorFollowsTheMatchingCommandOnly) {
    TesterModel cmw(CmwProfile());
    // The text selects the command by a part of its header, so the block for segment 1 passes
    // untouched. The semicolon inside the message text must survive, since a client that splits a
    // reply at semicolons has to respect the quotes.
    cmw.AddErrorAfter("SEGM2:SET", -222, "Data out of range;level", 1);
    EXPECT_EQ(Ask(cmw, SegmentBlock(Form::Cmw, 1)), kBlockPasses);
    EXPECT_EQ(Ask(cmw, SegmentBlock(Form::Cmw, 2)), "1;-222,\"Data out of range;level\"");
    EXPECT_EQ(Ask(cmw, SegmentBlock(Form::Cmw, 2)), kBlockPasses);  // served its count
    cmw.AddErrorAfter("*OPC?", 100, "", kEveryTime);
    // The error is queued right after *OPC? has answered, so the error query later in the same
    // message already sees it. This fault has no count to use up and returns each time.
    EXPECT_EQ(Ask(cmw, "*OPC?;:SYST:ERR?"), "1;100,\"Device-specific error\"");
    EXPECT_EQ(Ask(cmw, "*OPC?;:SYST:ERR?"), "1;100,\"Device-specific error\"");
}

TEST(TesterFaults, ASilencedQueryGetsNoReplyAtAll) {
    TesterModel cmw(CmwProfile());
    cmw.SilenceQueries("STAT:ALL", 2);
    // One silenced query takes the whole reply with it: *OPC? in the same message would have
    // answered but is lost too. These two messages use up the count of 2, and *IDN? below does not
    // draw on it.
    const Response silenced = cmw.Handle(":FETC:NRS:MEAS:MEV:STAT:ALL?;*OPC?");
    EXPECT_FALSE(silenced.hasReply);
    EXPECT_FALSE(cmw.Handle(":FETC:NRS:MEAS:MEV:STAT:ALL?;").hasReply);
    EXPECT_EQ(Ask(cmw, "*IDN?").substr(0, 13), "Rohde&Schwarz");  // other queries answer
    EXPECT_EQ(Ask(cmw, ":FETC:NRS:MEAS:MEV:STAT:ALL?;"), "OFF,INV,INV");
}

TEST(TesterFaults, AnswerFaultsAlterTheMatchingAnswer) {
    // Each fault is tried on the same two queries. Garble turns the 0 into a tilde and flips the
    // case of the letters, Shorten cuts the 1 down to nothing but leaves the separator, and
    // Replace puts its own text in. Unterminated leaves the text whole and only clears the flag
    // for the line end.
    struct Case {
        AnswerFault fault;
        std::string reply;
        bool terminated;
    } cases[] = {
        {{AnswerFault::Kind::Garble, "SYST:ERR", 1, "", 0}, "1;~,\"nO ERROR\"", true},
        {{AnswerFault::Kind::Shorten, "OPC", 1, "", 0}, ";0,\"No error\"", true},
        {{AnswerFault::Kind::Replace, "OPC", 1, "0", 0}, "0;0,\"No error\"", true},
        {{AnswerFault::Kind::Unterminated, "", 1, "", 0}, "1;0,\"No error\"", false},
    };
    for (const Case& c : cases) {
        TesterModel cmw(CmwProfile());
        cmw.AddAnswerFault(c.fault);
        const Response response = cmw.Handle("*OPC?;:SYST:ERR?;");
        EXPECT_EQ(response.reply, c.reply);
        EXPECT_EQ(response.terminated, c.terminated);
        // Each fault has a count of 1, so the same message sent again has to come back unaltered.
        const Response next = cmw.Handle("*OPC?;:SYST:ERR?;");
        EXPECT_EQ(next.reply, kBlockPasses);
        EXPECT_TRUE(next.terminated);
    }
}

TEST(TesterFaults, TheConnectionDropsAfterTheNamedSegmentOnce) {
    // The default CMW profile takes the newer block form as well, so no other firmware is set for
    // it here.
    for (Form form : {Form::T6290, Form::Cmw38}) {
        TesterModel model(form == Form::T6290 ? T6290Profile() : CmwProfile());
        model.DropAfterSegment(2);
        EXPECT_FALSE(model.Handle(SegmentBlock(form, 1)).dropConnection);
        const Response second = model.Handle(SegmentBlock(form, 2));
        EXPECT_TRUE(second.dropConnection);
        EXPECT_EQ(second.reply, kBlockPasses);  // the reply still goes out first
        // The same segment sent again does not drop the connection, so a client that reconnects
        // and repeats its block can go on.
        EXPECT_FALSE(model.Handle(SegmentBlock(form, 2)).dropConnection);
    }
    // A generator entry alone (the Rx trigger's lists) counts as the segment too.
    TesterModel t6290(T6290Profile());
    t6290.DropAfterSegment(1);
    EXPECT_TRUE(t6290
                    .Handle(":SOUR:GPRF:GEN:LIST:RFL 1,-60.00;:SOUR:GPRF:GEN:LIST:FREQ 1,2110.00e6;"
                            ":SOUR:GPRF:GEN:LIST:DTime 1,10e-3;*OPC?;:SYST:ERR?;")
                    .dropConnection);
}

TEST(TesterFaults, ARunThatNeverCompletesServesItsCount) {
    kora::win32::ManualClock clock;
    TesterModel cmw(CmwProfile());
    // With a factor of 0 the run would end at once. Whatever keeps it going below is therefore the
    // fault and not a duration that has yet to pass.
    cmw.SetDurationFactor(0);
    cmw.NeverCompleteRuns(1);
    Ask(cmw, SegmentBlock(Form::Cmw, 1));
    Ask(cmw, ArmBlock(1));
    clock.Advance(1000000);
    EXPECT_EQ(Ask(cmw, ":FETC:NRS:MEAS:MEV:STAT:ALL?;"), "RUN,ADJ,ACT");
    EXPECT_EQ(Numbers(Ask(cmw, FetchQuery(1, "MOD:AVER")))[0], 1);
    // The stuck run has to be aborted before the next one is armed. The count of 1 was spent on
    // it, so the second run ends at once.
    Ask(cmw, ":ABORT:NRS:MEAS:MEV;*OPC?");
    Ask(cmw, ArmBlock(1));  // the next run ends
    EXPECT_EQ(Ask(cmw, ":FETC:NRS:MEAS:MEV:STAT:ALL?;"), "RDY,ADJ,INV");
}

// --- latency ------------------------------------------------------------------

TEST(TesterLatency, DelaysAddUpPerCommandAndPerAnswer) {
    TesterModel cmw(CmwProfile());
    EXPECT_EQ(cmw.Handle("*RST;*CLS;*OPC?;:SYST:ERR?;").delayMs, 0u);
    cmw.SetCommandDelayMs(2);
    cmw.SetAnswerDelayMs(5);
    cmw.AddCommandDelay(":INIT", 100);
    // Four commands at 2 ms and one reply at 5 ms make 13 ms. The message holds two queries, but
    // the answer delay is added once for their common reply.
    EXPECT_EQ(cmw.Handle("*RST;*CLS;*OPC?;:SYST:ERR?;").delayMs, 4 * 2 + 5u);
    EXPECT_EQ(cmw.Handle("*CLS").delayMs, 2u);  // no answer, no answer delay
    // Two commands give 4 ms, the delay tied to :INIT adds 100 and the reply 5, which makes 109
    // ms.
    EXPECT_EQ(cmw.Handle(":INIT:NRS:MEAS:MEV;*OPC?").delayMs, 2 * 2 + 100 + 5u);
}

// --- transcript ---------------------------------------------------------------

TEST(TesterTranscript, EveryMessageAndReplyIsKeptInOrder) {
    TesterModel t6290(T6290Profile());
    // No count is given, and one query is silenced: the first *IDN? below gets no reply and the
    // second one does.
    t6290.SilenceQueries("*IDN?");
    Ask(t6290, "*RST;*CLS;*OPC?;:SYST:ERR?;");
    Ask(t6290, "*IDN?");
    Ask(t6290, ":CONF:NRS:MEAS:MEV:DMOD TDD");
    Ask(t6290, "*IDN?");
    // Messages that got no reply show only their own line. In this form a silenced query looks
    // just like a command without an answer; the form with notes, checked next, tells them apart.
    EXPECT_EQ(t6290.TranscriptText(),
              "> *RST;*CLS;*OPC?;:SYST:ERR?;\n"
              "< 1;0,\"No error\"\n"
              "> *IDN?\n"
              "> :CONF:NRS:MEAS:MEV:DMOD TDD\n"
              "> *IDN?\n"
              "< Welzek,T6290,SIM200001,2.4.1\n");
    EXPECT_NE(t6290.TranscriptText(true).find("# silenced: no reply\n"), std::string::npos);
    EXPECT_EQ(t6290.ReceivedMessages(), (std::vector<std::string>{"*RST;*CLS;*OPC?;:SYST:ERR?;", "*IDN?",
                                                                  ":CONF:NRS:MEAS:MEV:DMOD TDD", "*IDN?"}));
    std::vector<std::string> seen;
    // The sink is called for each entry as it arrives and sees only what comes after it was set.
    // It holds a reference to the vector, so the vector has to be alive whenever the model handles
    // a message.
    t6290.SetTranscriptSink(
        [&](const TranscriptEntry& entry) { seen.push_back(FormatTranscriptEntry(entry)); });
    Ask(t6290, "*OPC?");
    EXPECT_EQ(seen, (std::vector<std::string>{"> *OPC?\n", "< 1\n"}));
    // This stops the model's own record but not the sink: the message and its reply bring the sink
    // from two entries to four, while the last message kept is still *OPC?.
    t6290.KeepTranscript(false);
    Ask(t6290, "*IDN?");
    EXPECT_EQ(seen.size(), 4u);  // the sink still gets them
    EXPECT_EQ(t6290.ReceivedMessages().back(), "*OPC?");
    t6290.KeepTranscript(true);
    // Clearing drops what was recorded before, including entries from before the pause.
    t6290.ClearTranscript();
    EXPECT_EQ(t6290.TranscriptText(), "");
}

}  // namespace
