// The CMW identity and installed-option check for the testers it meets, and
// the readers of its answers (built into the CMW plug-in's test only).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "TesterIdentity.h"
#include "tester_station.h"

namespace {

using namespace cmw_t6290_test;
using Lines = std::vector<std::string>;

// The match is on the whole string, so a message that only contains the text does not count. The
// same helper searches the log lines as well as the sent messages.
bool Sent(const Lines& messages, const std::string& message) {
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}

// The version queries are compared, and used as script keys, as whole messages, so the leading
// *CLS belongs to each. A case can therefore change the reported version with {kNrVersion,
// "\"V4.0.12\""}.
const std::string kNrVersion = "*CLS;:SYST:OPT:VERS? 'CMW_NRSub6G_Meas'";
const std::string kGeneratorVersion = "*CLS;:SYST:OPT:VERS? 'CMW_GPRF_Gen'";
const std::string kBaseVersion = "*CLS;:SYST:OPT:VERS? 'CMW_BASE'";
const std::string kH1BaseVersion = "*CLS;:SYST:OPT:VERS? 'CMW1xx_BASE'";
// The switch unit is recognised by the answer to this query: a reply that carries error -241
// leaves SWITCH out of the expected flags, while the message itself is still sent.
const std::string kUsage = ":CONF:GPRF:GEN:CMWS:USAG:TX:ALL? RA18;:SYST:ERR?;";
// Expected once the sub-instrument query answers "1,2". The first case, with the default script,
// requires that it is not sent.
const std::string kCount = ":SYST:BASE:DEV:COUN 2;*OPC?";
const std::string kIdentityError = "Equipment Expected Rohde&Schwarz CMW";
const std::string kWaveformWarning =
    "DeviceInfo: Equipment: 5GNR Sub6: ***WARNING*** KV110A(WaveformLib) is not available.";
// Expected when the software option list answers 0. An empty list also leaves KM012 missing, but
// must not log this line.
const std::string kSoftwareError =
    "Failed to load software options from the CMW, please check setup and installed software.";

// Each case lays its replies over the simulator's default script. The message and info lists are
// partial checks, so an empty one checks nothing, whereas errors and flags are compared whole.
struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> replies;  // changes to the default script
    Lines sent;                                                // among the messages
    Lines notSent;
    Lines infos;   // among the Log lines
    // Compared for content, order and count, so an empty list demands that no error at all was
    // logged.
    Lines errors;  // all of them
    // The complete text SetFlags gives for the state, in its order. A flag that is set without
    // being listed fails the case just as a missing one does.
    const char* flags;
};

// Pins which queries the identity check sends, what it logs and which flags it leaves for a given
// set of answers. Most rows change one or two answers, so a failing row points at the decision
// that depends on them.
TEST(CmwIdentity, TheChecksFollowWhatTheTesterReports) {
    // Built at run time because the class name comes from the model. The errors are compared
    // whole, so the trailing space is part of the expected text.
    const std::string subInstrumentError =
        "Error [0]," + std::string(cmw_t6290::kModel.sequenceControlClass) + "::Initialize, 185 ";
    // The first rows fix a version boundary: an identity of 2.1.24 gets none of the three version
    // queries, 2.1.25 gets them. FW3.8 depends on the NR version answer, so it is absent at
    // 2.1.24, and absent again at 2.1.25 when KM6000 is not in the option list, because that query
    // is then skipped.
    const Case cases[] = {
        {"firmware 3.7.171 with every option",
         {},
         {kUsage, kNrVersion, kGeneratorVersion, kBaseVersion},
         {kH1BaseVersion, kCount},
         {},
         {},
         "KM012 KV110 KM6000 KV110A H110A H100H CMW_BASE SWITCH FW3.8"},
        {"firmware 2.1.24: no component versions",
         {{"*IDN?", "Rohde&Schwarz,CMW,101234,2.1.24"}},
         {},
         {kNrVersion, kGeneratorVersion, kBaseVersion},
         {},
         {},
         "KM012 KV110 KM6000 KV110A H110A H100H CMW_BASE SWITCH"},
        {"firmware 2.1.25 with KM6000",
         {{"*IDN?", "Rohde&Schwarz,CMW,101234,2.1.25"}},
         {kNrVersion, kGeneratorVersion, kBaseVersion},
         {},
         {"DeviceInfo: Equipment: KM600_5GNR_Sub6: \"V3.8.20\"",
          "DeviceInfo: Equipment: CMW_GPRF_Gen: \"V3.7.30\""},
         {},
         "KM012 KV110 KM6000 KV110A H110A H100H CMW_BASE SWITCH FW3.8"},
        {"firmware 2.1.25 without KM6000",
         {{"*IDN?", "Rohde&Schwarz,CMW,101234,2.1.25"},
          {"*CLS;:SYST:BASE:OPT:LIST? SWOP,VAL", "KM012,KV110,KV110A"}},
         {kGeneratorVersion, kBaseVersion},
         {kNrVersion},
         {"DeviceInfo: Equipment: KM600_5GNR_Sub6: <system option not present>"},
         {},
         "KM012 KV110 KV110A H110A H100H CMW_BASE SWITCH"},
        {"an identity without version pieces",
         {{"*IDN?", "Rohde&Schwarz,CMW,101234"}},
         {},
         {kNrVersion, kGeneratorVersion, kBaseVersion},
         {"DeviceInfo: Equipment: Rohde&Schwarz,CMW,101234"},
         {},
         "KM012 KV110 KM6000 KV110A H110A H100H CMW_BASE SWITCH"},
        {"model CMW500: an error, and the rest of the check runs",
         {{"*IDN?", "Rohde&Schwarz,CMW500,101234,3.7.171"}},
         {kNrVersion, "*CLS;:SYST:BASE:OPT:LIST? SWP"},
         {},
         {},
         {kIdentityError},
         "KM012 KV110 KM6000 KV110A H110A H100H CMW_BASE SWITCH FW3.8"},
        {"another maker",
         {{"*IDN?", "Welzek,CMW,101234,3.7.171"}},
         {},
         {},
         {},
         {kIdentityError},
         "KM012 KV110 KM6000 KV110A H110A H100H CMW_BASE SWITCH FW3.8"},
        {"the software options answer 0",
         {{"*CLS;:SYST:BASE:OPT:LIST? SWOP,VAL", "0"}},
         {kGeneratorVersion},
         {kNrVersion},
         {kWaveformWarning},
         {kSoftwareError, "CMW500 Required Components are missing: KM012(MELM)"},
         "H110A H100H CMW_BASE SWITCH"},
        {"KV110A without KV110",
         {{"*CLS;:SYST:BASE:OPT:LIST? SWOP,VAL", "KM012,KV110A"}},
         {},
         {},
         {},
         {},
         "KM012 KV110A H110A H100H CMW_BASE SWITCH"},
        {"no KM012 and no baseband generator",
         {{"*CLS;:SYST:BASE:OPT:LIST? SWOP,VAL", "KV110A,KM6000"},
          {"*CLS;:SYST:BASE:OPT:LIST? HWOP", "B100A"}},
         {},
         {},
         {},
         {"CMW500 Required Components are missing: KM012(MELM) H110A , H110D or H100H (BBGenerator)"},
         "KM6000 KV110A CMW_BASE SWITCH FW3.8"},
        {"H110D alone is a baseband generator; the lists quoted as the tester sends them",
         {{"*CLS;:SYST:BASE:OPT:LIST? HWOP", "\"H110D\"\n"},
          {"*CLS;:SYST:BASE:OPT:LIST? SWP", "\"CMW_GPRF_Gen\",\"CMW_NRSub6G_Meas\""}},
         {},
         {},
         {},
         {},
         "KM012 KV110 KM6000 KV110A H110D SWITCH FW3.8"},
        {"an empty option list sets nothing and reports no load failure",
         {{"*CLS;:SYST:BASE:OPT:LIST? SWOP,VAL", ""}},
         {},
         {kNrVersion},
         {kWaveformWarning},
         {"CMW500 Required Components are missing: KM012(MELM)"},
         "H110A H100H CMW_BASE SWITCH"},
        {"a CMW-H1: no switch-unit query, its own base component, a generator of its own",
         {{"*OPT?", "CMW-H1,KB036"}, {"*CLS;:SYST:BASE:OPT:LIST? HWOP", ""}},
         {kH1BaseVersion},
         {kUsage, kBaseVersion},
         {"DeviceInfo: Equipment: CMW1xx_BASE: \"V1.0.15\""},
         {},
         "KM012 KV110 KM6000 KV110A CMW_BASE CMW-H1 FW3.8"},
        {"no switch unit",
         {{kUsage, ";-241,\"Hardware missing\""}},
         {kUsage},
         {},
         {},
         {},
         "KM012 KV110 KM6000 KV110A H110A H100H CMW_BASE FW3.8"},
        {"two sub-instruments, counted",
         {{"SYST:BASE:DEV:SUB?", "1,2"}},
         {kCount},
         {},
         {},
         {},
         "KM012 KV110 KM6000 KV110A H110A H100H CMW_BASE SWITCH FW3.8"},
        {"two sub-instruments, the count refused",
         {{"SYST:BASE:DEV:SUB?", "1,2"}, {kCount, "0"}},
         {kCount},
         {},
         {},
         {subInstrumentError},
         "KM012 KV110 KM6000 KV110A H110A H100H CMW_BASE SWITCH FW3.8"},
        {"NR measurement firmware 4.0 counts as 3.8 or later",
         {{kNrVersion, "\"V4.0.12\""}},
         {},
         {},
         {"DeviceInfo: Equipment: KM600_5GNR_Sub6: \"V4.0.12\""},
         {},
         "KM012 KV110 KM6000 KV110A H110A H100H CMW_BASE SWITCH FW3.8"},
        {"NR measurement firmware 3.7",
         {{kNrVersion, "\"V3.7.99\""}},
         {},
         {},
         {},
         {},
         "KM012 KV110 KM6000 KV110A H110A H100H CMW_BASE SWITCH"},
    };
    // A new station per case keeps the replies, the transcript and the flags of one case from
    // reaching the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TesterStation station;
        // The replies must be in the script before Initialize, which is where the queries go out.
        // Assigning by key replaces a default answer or adds one that the script lacks.
        for (const auto& [message, reply] : c.replies)
            station.tester.script()[message] = reply;
        KORA_Algorithm* control = station.Create(cmw_t6290::kSequenceControlName);
        // Initialize returns true even in the rows that expect errors, such as another maker or
        // missing components; those problems show only in the log and the flags.
        ASSERT_TRUE(control->Initialize());
        const Lines messages = station.tester.Messages();
        for (const std::string& message : c.sent)
            EXPECT_TRUE(Sent(messages, message)) << "not sent: " << message;
        for (const std::string& message : c.notSent)
            EXPECT_FALSE(Sent(messages, message)) << "sent: " << message;
        // The closing clear and error check must be the last message in every row, also after an
        // identity error, which shows that the check ran to its end.
        EXPECT_EQ(messages.back(), "*CLS;*OPC?;:SYST:ERR?;");
        const Lines infos = station.Infos();
        for (const std::string& info : c.infos)
            EXPECT_TRUE(Sent(infos, info)) << "not logged: " << info;
        EXPECT_EQ(station.Errors(), c.errors);
        EXPECT_EQ(SetFlags(*station.StateInSession()), c.flags);
    }
}

// The counterpart of the 2.1.24 row above: with no version query sent, nothing decides the flag,
// so an earlier value has to survive Initialize.
TEST(CmwIdentity, TheFirmwareFlagOfAnOldTesterKeepsItsValue) {
    TesterStation station;
    station.tester.script()["*IDN?"] = "Rohde&Schwarz,CMW,101234,2.1.24";
    KORA_Algorithm* control = station.Create(cmw_t6290::kSequenceControlName);
    // The state is fetched through the device before Initialize and read again through the same
    // reference afterwards, so the check must work on this object and not on a new one.
    cmw_t6290::AlgorithmState& state = *cmw_t6290::AlgorithmState::State_Get(&station.device);
    // Set to true because a fresh state gives no FW3.8 in the 2.1.24 row; starting from false
    // could not tell a kept value from a cleared one.
    state.m_Firmware38 = true;
    ASSERT_TRUE(control->Initialize());
    EXPECT_TRUE(state.m_Firmware38);
}

// A number that cannot be read stays -1, and reading stops at the first mismatch. White space
// before a number is skipped, so " 1, 2" gives 1 and 2, but the comma must follow the first number
// directly: "1 ,2" gives 1 and -1. In "x,2" the first number fails, so the 2 is not reached
// either.
TEST(CmwIdentity, ReadIntegerPairReadsAsPercentDComma) {
    const struct {
        const char* text;
        int first;
        int second;
    } cases[] = {{"1,2", 1, 2},  {" 1, 2", 1, 2},  {"1", 1, -1},  {"", -1, -1},   {"x,2", -1, -1},
                 {"1;2", 1, -1}, {"-3,+4", -3, 4}, {"1,", 1, -1}, {"1 ,2", 1, -1}};
    for (const auto& c : cases) {
        const cmw_t6290::IntegerPair pair = cmw_t6290::ReadIntegerPair(c.text);
        EXPECT_EQ(pair.first, c.first) << c.text;
        EXPECT_EQ(pair.second, c.second) << c.text;
    }
}

// The pieces are compared as numbers: 3.10 passes because 10 is above 8, which a text comparison
// would get wrong, and 4.0 passes on its major alone. A major without a minor ("V4") does not
// pass. Text before the major and after the minor is ignored, so "xx3.8x.1" passes, while "xx3..8"
// has no minor next to its dot and fails.
TEST(CmwIdentity, Firmware38ComparesMajorThenMinor) {
    const std::pair<const char*, bool> cases[] = {
        {"\"V3.8.20\"", true},  {"\"V3.8\"", true},
        {"\"V3.9.1\"", true},   {"\"V3.10.2\"", true},
        {"\"V4.0.12\"", true},  {"\"V4.9\"", true},
        {"\"V3.7.99\"", false}, {"\"V2.9.0\"", false},
        {"\"V4\"", false},      {"", false},
        {"V", false},           {"<system option not present>", false},
        {"xx3..8", false},      {"xx3.8x.1", true}};
    for (const auto& [text, passes] : cases)
        EXPECT_EQ(cmw_t6290::Firmware38OrLater(text), passes) << text;
}

}  // namespace
