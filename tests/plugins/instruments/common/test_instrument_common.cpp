// The frame the instrument plug-ins share, with a plug-in of the test's own: its
// factory makes algorithms that record their destruction, and its entry row is
// switched by the tests between a keyed and an anonymous factory.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "BoundedText.h"
#include "InstrumentAlgorithm.h"
#include "InstrumentAlgorithmFactory.h"
#include "InstrumentModels.h"
#include "InstrumentPlugin.h"
#include "InstrumentSession.h"
#include "InstrumentText.h"
#include "KORA_Algorithm_Vantor_SUB6_Base.h"
#include "KORA_Core_DLL.h"
#include "Stopwatch.h"
#include "kora/win32_time.h"

// Exercises the code the instrument plug-ins share, from the exported entry down to small text and
// time helpers. The entry asks ThisPlugin for its row, the row's MakeFactory builds a factory over
// kAlgorithms, and the factory makes algorithms through the Make functions. The row, the factory
// counter, the throw switch and the destruction list are globals, so the fixture resets them
// before each of its tests. Later tests cover objects kept once per session, the self-test gate
// built on them, the model table, the stopwatch and the bounded text.
extern "C" bool fnKORA_SetSession(KORA_Session* session);

namespace {

using kora::instrument::AlgorithmRow;
using kora::instrument::FactoryRow;
using kora::instrument::InstrumentAlgorithmFactory;

// The list is made at first use, so it exists whenever an algorithm is destroyed. Its order is the
// order of destruction.
std::vector<std::string>& Destroyed() {
    static std::vector<std::string> destroyed;
    return destroyed;
}

// N ties an object to its table row: each N is a type of its own, which a dynamic_cast can tell
// apart, and it names the entry in the destruction list, A4 for N = 4.
template <int N>
class Recorded : public KORA_Algorithm {
  public:
    explicit Recorded(void* session) : KORA_Algorithm(session) {}
    ~Recorded() override { Destroyed().push_back("A" + std::to_string(N)); }
};

// Gives each N a plain function whose address fits in a table row. The object comes from new, so
// whoever ends up with it must delete it.
template <int N>
KORA_Algorithm* Make(void* session) {
    return new Recorded<N>(session);
}

constexpr const char* kType = "KORA_DEVICE_TEST_INSTRUMENT";
// The row order is checked against kFiveNames, and the position of a row is its N, so a row that
// is moved or added changes the expectations of several tests.
const AlgorithmRow kAlgorithms[] = {
    {"KORA_ALGORITHM_VANTOR_RFDAX_SUB6_COMMON_SEQUENCE_CONTROL", &Make<1>},
    {"KORA_ALGORITHM_VANTOR_RFDAX_SUB6_INIT", &Make<2>},
    {"KORA_ALGORITHM_VANTOR_RFDAX_SUB6_START", &Make<3>},
    {"KORA_ALGORITHM_VANTOR_RFDAX_SUB6_MEASURE", &Make<4>},
    {"KORA_ALGORITHM_VANTOR_RFDAX_SUB6_STOP", &Make<5>},
};
const FactoryRow kFactory{kType, kAlgorithms};

int g_FactoriesMade = 0;
bool g_ThrowInFactory = false;

// The throw comes before the count, so a failed attempt leaves g_FactoriesMade unchanged.
KORA_AlgorithmFactory* MakeFactory(void* session) {
    if (g_ThrowInFactory)
        throw std::runtime_error("no factory");
    ++g_FactoriesMade;
    return new InstrumentAlgorithmFactory(session, kFactory);
}

// Not const, because tests set factoryKey to null to turn the keyed plug-in into an anonymous one.
kora::instrument::PluginRow g_Plugin{"KORA_Device_Test_Instrument_AlgorithmFactory", &MakeFactory};

// Keeps the session's registration order and any repeats, so a comparison with kFiveNames also
// shows that nothing was registered twice for this factory. Entries of other factories and device
// types are left out.
std::vector<std::string> RegisteredNames(void* session, KORA_AlgorithmFactory* factory) {
    std::vector<std::string> names;
    for (const auto& registration : KORA_AlgorithmFactoryManager::GetRegistrations(session)) {
        if (registration.factory == factory && registration.deviceType == kType)
            names.push_back(registration.algorithmName);
    }
    return names;
}

const std::vector<std::string> kFiveNames = {
    "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_COMMON_SEQUENCE_CONTROL", "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_INIT",
    "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_START", "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_MEASURE",
    "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_STOP"};

class InstrumentFrame : public ::testing::Test {
  protected:
    // These globals outlive a test. Without the reset, the null key or the throw switch left by
    // one test would change the next.
    void SetUp() override {
        Destroyed().clear();
        g_FactoriesMade = 0;
        g_ThrowInFactory = false;
        g_Plugin.factoryKey = "KORA_Device_Test_Instrument_AlgorithmFactory";
    }
    KORA_Session session;
};

}  // namespace

// Defined outside the unnamed namespace because the shared entry code has to link to it. It
// returns the variable itself, so a changed key is seen at the next call.
const kora::instrument::PluginRow& kora::instrument::ThisPlugin() {
    return g_Plugin;
}

namespace {

// The constructor already registers the names. Registering makes no algorithm, and repeating it on
// the same factory still succeeds.
TEST_F(InstrumentFrame, AFactoryRegistersEveryNameInTableOrderAsItIsBuilt) {
    InstrumentAlgorithmFactory factory(&session, kFactory);
    EXPECT_EQ(RegisteredNames(&session, &factory), kFiveNames);
    EXPECT_TRUE(factory.CreatedAlgorithms().empty());
    EXPECT_TRUE(factory.RegisterAlgorithms());
}

TEST_F(InstrumentFrame, RegisterTriesEveryNameAndGivesTheirAnd) {
    // The host refuses a null name: the third registration fails.
    const AlgorithmRow rows[] = {
        {"N1", &Make<1>}, {"N2", &Make<2>}, {nullptr, &Make<3>}, {"N4", &Make<4>}, {"N5", &Make<5>}};
    const FactoryRow row{kType, rows};
    InstrumentAlgorithmFactory factory(&session, row);
    // The constructor has no result to give, so the names are registered again here to see the
    // combined answer.
    EXPECT_FALSE(factory.RegisterAlgorithms());
    // N4 and N5 come after the refused row, so finding them shows that the loop does not stop at
    // the first failure.
    for (const char* name : {"N1", "N2", "N4", "N5"})
        EXPECT_EQ(KORA_AlgorithmFactoryManager::GetFactory(&session, kType, name), &factory) << name;
}

TEST_F(InstrumentFrame, CreateMatchesNamesExactlyAndKeepsWhatItMade) {
    InstrumentAlgorithmFactory factory(&session, kFactory);
    KORA_Algorithm* first = factory.CreateAlgorithm("KORA_ALGORITHM_VANTOR_RFDAX_SUB6_MEASURE");
    KORA_Algorithm* second = factory.CreateAlgorithm("KORA_ALGORITHM_VANTOR_RFDAX_SUB6_MEASURE");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // A repeated name gives a new object each time, not the one made before.
    EXPECT_NE(first, second);
    // Shows that the fourth row's function made the object, not just that some algorithm came
    // back.
    EXPECT_NE(dynamic_cast<Recorded<4>*>(first), nullptr);
    // Near misses: other case, a trailing space, a prefix, the empty name and a suffix.
    for (const char* other :
         {"kora_algorithm_vantor_rfdax_sub6_measure", "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_MEASURE ",
          "KORA_ALGORITHM_VANTOR_RFDAX_SUB6", "", "MEASURE"}) {
        EXPECT_EQ(factory.CreateAlgorithm(other), nullptr) << other;
    }
    EXPECT_EQ(factory.CreateAlgorithm(nullptr), nullptr);
    // Refused names leave no entry, not even a null one, in the list.
    EXPECT_EQ(factory.CreatedAlgorithms(), (std::vector<KORA_Algorithm*>{first, second}));
    EXPECT_TRUE(factory.DeleteAlgorithms());
}

TEST_F(InstrumentFrame, DeleteAlgorithmsDestroysInCreationOrderOnce) {
    InstrumentAlgorithmFactory factory(&session, kFactory);
    EXPECT_TRUE(factory.DeleteAlgorithms());  // nothing yet
    factory.CreateAlgorithm("KORA_ALGORITHM_VANTOR_RFDAX_SUB6_STOP");
    factory.CreateAlgorithm("KORA_ALGORITHM_VANTOR_RFDAX_SUB6_COMMON_SEQUENCE_CONTROL");
    factory.CreateAlgorithm("KORA_ALGORITHM_VANTOR_RFDAX_SUB6_MEASURE");
    EXPECT_TRUE(factory.DeleteAlgorithms());
    // Creation order, not table order: rows 5, 1 and 4 were made in that sequence.
    EXPECT_EQ(Destroyed(), (std::vector<std::string>{"A5", "A1", "A4"}));
    EXPECT_TRUE(factory.CreatedAlgorithms().empty());
    // The list was emptied by the first call, so the second one deletes nothing twice and the
    // count stays at 3.
    EXPECT_TRUE(factory.DeleteAlgorithms());
    EXPECT_EQ(Destroyed().size(), 3u);
}

// Releasing the factory does not release what it made. An algorithm not handed to DeleteAlgorithms
// before that must be deleted by its holder, as the test does here.
TEST_F(InstrumentFrame, TheFactoryDestructorLeavesItsAlgorithmsAlive) {
    auto* factory = new InstrumentAlgorithmFactory(&session, kFactory);
    KORA_Algorithm* algorithm = factory->CreateAlgorithm("KORA_ALGORITHM_VANTOR_RFDAX_SUB6_INIT");
    kora::instrument::ReleaseFactory(factory);
    EXPECT_TRUE(Destroyed().empty());
    delete algorithm;
    EXPECT_EQ(Destroyed(), (std::vector<std::string>{"A2"}));
    kora::instrument::ReleaseFactory(nullptr);
}

TEST_F(InstrumentFrame, AKeyedFactoryIsMadeOncePerSession) {
    ASSERT_TRUE(fnKORA_SetSession(&session));
    // Counted after the first call, so the number already includes the factory.
    const size_t objects = session.GetObjectCount();
    KORA_AlgorithmFactory* factory = KORA_AlgorithmFactoryManager::GetFactory(&session, kType, kFiveNames[0]);
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(session.GetObjectA(g_Plugin.factoryKey), factory);

    // The second call finds the factory under its key, so it neither makes one, nor adds an
    // object, nor registers the names again.
    EXPECT_TRUE(fnKORA_SetSession(&session));
    EXPECT_EQ(g_FactoriesMade, 1);
    EXPECT_EQ(session.GetObjectCount(), objects);
    EXPECT_EQ(RegisteredNames(&session, factory), kFiveNames);

    // The key is looked up in the session, so another session gets a factory of its own.
    KORA_Session other;
    EXPECT_TRUE(fnKORA_SetSession(&other));
    EXPECT_EQ(g_FactoriesMade, 2);
}

TEST_F(InstrumentFrame, AnAnonymousFactoryIsMadeAtEveryCallAndRegistersAgain) {
    g_Plugin.factoryKey = nullptr;
    ASSERT_TRUE(fnKORA_SetSession(&session));
    KORA_AlgorithmFactory* first = KORA_AlgorithmFactoryManager::GetFactory(&session, kType, kFiveNames[0]);
    const size_t objects = session.GetObjectCount();
    ASSERT_TRUE(fnKORA_SetSession(&session));
    KORA_AlgorithmFactory* second = KORA_AlgorithmFactoryManager::GetFactory(&session, kType, kFiveNames[0]);
    EXPECT_EQ(g_FactoriesMade, 2);
    // With no key there is nothing to find, so each call adds one more object to the session, and
    // the list of keys stays empty.
    EXPECT_EQ(session.GetObjectCount(), objects + 1);
    // The same lookup now gives the newer factory: the later registration of a name takes over
    // from the earlier one.
    EXPECT_NE(first, second);
    EXPECT_EQ(RegisteredNames(&session, second), kFiveNames);
    EXPECT_TRUE(session.GetObjectKeys().empty());
}

TEST_F(InstrumentFrame, TheExportRefusesANullSessionAndKeepsExceptionsIn) {
    EXPECT_FALSE(fnKORA_SetSession(nullptr));
    g_ThrowInFactory = true;
    // The exception from MakeFactory must end inside the exported C function and come out as
    // false, with nothing left in the session.
    EXPECT_FALSE(fnKORA_SetSession(&session));
    EXPECT_EQ(session.GetObjectCount(), 0u);
}

struct Counted {
    static int made;
    Counted() { ++made; }
};
int Counted::made = 0;

// The session holds its objects as void pointers, and deleting a void pointer is undefined, so the
// release function has to restore the real type first.
void ReleaseCounted(void* object) {
    delete static_cast<Counted*>(object);
}

// The object belongs to the device's session, not to the device: asking twice through one device
// gives one object, and a device of another session gets its own. Three calls therefore make two
// objects.
TEST_F(InstrumentFrame, ASessionObjectIsMadeOncePerSessionUnderItsKey) {
    Counted::made = 0;
    KORA_Device device(&session, kType, "", "SN1", "20260101_000000");
    Counted* first = kora::instrument::SessionObject<Counted>(&device, "KEY", &ReleaseCounted);
    EXPECT_EQ(kora::instrument::SessionObject<Counted>(&device, "KEY", &ReleaseCounted), first);
    EXPECT_EQ(session.GetObjectA("KEY"), first);
    KORA_Session other;
    KORA_Device otherDevice(&other, kType, "", "SN1", "20260101_000000");
    EXPECT_NE(kora::instrument::SessionObject<Counted>(&otherDevice, "KEY", &ReleaseCounted), first);
    EXPECT_EQ(Counted::made, 2);

    KORA_Device orphan(nullptr, kType, "", "SN1", "20260101_000000");
    // A device without a session and a null device both have nowhere to keep the object, so both
    // must throw. The cast gives the two list elements one type, which the braced list needs.
    for (KORA_Device* without : {&orphan, static_cast<KORA_Device*>(nullptr)}) {
        try {
            kora::instrument::SessionObject<Counted>(without, "KEY", &ReleaseCounted);
            // Reached only when the call returns instead of throwing.
            ADD_FAILURE() << "no exception";
        } catch (const KORA_Exception& e) {
            EXPECT_EQ(e.get_ExceptionCode(), 0);
            EXPECT_NE(std::string(e.get_ExceptionText()).find("KEY"), std::string::npos);
        }
    }
}

// ---- texts ------------------------------------------------------------------

TEST(InstrumentText, PiecesSkipDelimitersAndPassOverTheOneThatEndsThem) {
    // One call of Next: the delimiters it is given and the piece it must return, or no value when
    // just delimiters or nothing remain.
    struct Step {
        const char* delimiters;
        std::optional<std::string> piece;
    };
    struct Case {
        const char* text;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        // The comma that ends the serial number is passed over, so the version
        // starts with its major number.
        {"Rohde&Schwarz,CMW,1201.0002k50/101234,3.7.171",
         {{",", "Rohde&Schwarz"},
          {",", "CMW"},
          {",", "1201.0002k50/101234"},
          {" .", "3"},
          {" .", "7"},
          {" .", "171"},
          {" .", std::nullopt}}},
        {",,a,,b", {{",", "a"}, {",", "b"}, {",", std::nullopt}, {",", std::nullopt}}},
        {"", {{",", std::nullopt}}},
        {",,,", {{",", std::nullopt}}},
        {"\"KM012\",\"KV110A\"\n", {{" ,\n\"", "KM012"}, {" ,\n\"", "KV110A"}, {" ,\n\"", std::nullopt}}},
        // Delimiters change: the '.' ends "a" only for the second call.
        {"a.b,c", {{",", "a.b"}, {".", "c"}}},
        {"a.b,c", {{".", "a"}, {",", "b"}, {",", "c"}}},
    };
    for (const Case& c : cases) {
        // One object serves all steps of a case, because each call goes on from where the last one
        // ended. In ",,a,,b" the first call skips two commas, returns "a" and passes over the
        // comma after it; the second skips the remaining comma and returns "b".
        kora::instrument::TextPieces pieces(c.text);
        for (const Step& step : c.steps) {
            const auto piece = pieces.Next(step.delimiters);
            EXPECT_EQ(piece.has_value(), step.piece.has_value()) << c.text;
            // Texts are compared only when both exist; a piece missing on one side has already
            // been reported above.
            if (piece && step.piece) {
                EXPECT_EQ(std::string(*piece), *step.piece) << c.text;
            }
        }
    }
}

// Reading stops at the first character that is not a digit, and a sign or a leading space already
// stops it. No digits give 0, the same as a written zero, and a number too large for an int is
// held at 2147483647.
TEST(InstrumentText, LeadingDigits) {
    const std::pair<const char*, int> cases[] = {{"171", 171},
                                                 {"", 0},
                                                 {"x1", 0},
                                                 {"12ab", 12},
                                                 {"-5", 0},
                                                 {" 7", 0},
                                                 {"007", 7},
                                                 {"2147483647", 2147483647},
                                                 {"99999999999999999999", 2147483647}};
    for (const auto& [text, value] : cases)
        EXPECT_EQ(kora::instrument::LeadingDigits(text), value) << text;
}

// The conversion letters can be worked out at compile time. Flags, width, precision and length are
// dropped, so "%6.2f" gives f and "%-3ld" gives d, while "%%" takes no argument and gives nothing.
TEST(InstrumentText, TableFormatsNameTheirConversionsAndFormat) {
    static_assert(kora::instrument::FormatConversions("CMW Error [%s], %s %d") == "ssd");
    static_assert(kora::instrument::FormatConversions("100%% of %6.2f and %-3ld") == "fd");
    static_assert(kora::instrument::FormatConversions("none").empty());
    EXPECT_EQ(kora::instrument::FormatTableText("T6290D Error [%s], %s %d", "0;-222", "X::Y", 42),
              "T6290D Error [0;-222], X::Y 42");
    EXPECT_EQ(kora::instrument::FormatTableText("%s", ""), "");
    // Long enough to show that the result is not cut to a small fixed buffer.
    const std::string longText(5000, 'x');
    EXPECT_EQ(kora::instrument::FormatTableText("[%s]", longText.c_str()), "[" + longText + "]");
}

// ---- algorithm base: gate and state -----------------------------------------

struct GateState {
    static int made;
    GateState() { ++made; }
    // Keeps one state per session under GATE_STATE, so all algorithms of a session that ask for it
    // share it.
    static GateState* State_Get(KORA_Device* device) {
        return kora::instrument::SessionObject<GateState>(device, "GATE_STATE", &Release);
    }
    static void Release(void* object) { delete static_cast<GateState*>(object); }
};
int GateState::made = 0;

// A small algorithm that opens the base's gate and state to the test. Gated is a template
// argument, so whether a class obeys the self-test mode is fixed when it is compiled.
template <bool Gated>
class GateProbe : public kora::instrument::InstrumentAlgorithm<KORA_Algorithm_Vantor_SUB6_Common_SequenceControl,
                                                               GateState, Gated> {
  public:
    using kora::instrument::InstrumentAlgorithm<KORA_Algorithm_Vantor_SUB6_Common_SequenceControl, GateState,
                                                Gated>::InstrumentAlgorithm;
    // The gate must be asked before the state is fetched, because fetching is what creates the
    // state. Both paths report success.
    bool Initialize() override {
        if (this->SelfTestOn())
            return true;
        this->FetchState();
        return true;
    }
    bool Configure() override { return this->TrueBody(); }
    GateState* Held() const { return this->m_pState; }
};

// The state stays unmade in just one combination, a gated class with the mode "ON". "DUAL" does
// not close the gate, and an ungated class ignores "ON".
TEST_F(InstrumentFrame, TheGateStopsAGatedClassInSelfTestOnOnlyAndTheStateIsShared) {
    struct Case {
        const char* mode;
        bool gated;
        bool stateMade;
    };
    const Case cases[] = {{"ON", true, false}, {"OFF", true, true}, {"DUAL", true, true},
                          {"ON", false, true}, {"OFF", false, true}};
    for (const Case& c : cases) {
        // A session for each case, since a state left by an earlier case would be found again and
        // hide whether this one made it.
        KORA_Session own;
        KORA_Device device(&own, kType, "", "SN1", "20260101_000000");
        GateState::made = 0;
        std::unique_ptr<KORA_Algorithm_Vantor_SUB6_Base> first, second;
        if (c.gated) {
            first = std::make_unique<GateProbe<true>>(&own);
            second = std::make_unique<GateProbe<true>>(&own);
        } else {
            first = std::make_unique<GateProbe<false>>(&own);
            second = std::make_unique<GateProbe<false>>(&own);
        }
        for (auto* algorithm : {first.get(), second.get()}) {
            // The device has to be set before Initialize, because the state is looked up through
            // the device's session.
            algorithm->SetDevice(&device);
            ASSERT_TRUE(algorithm->AddAttribute("TX_SELF_TEST_MODE", c.mode));
            EXPECT_TRUE(algorithm->Initialize());
            EXPECT_TRUE(algorithm->Configure());
        }
        EXPECT_EQ(own.GetObjectA("GATE_STATE") != nullptr, c.stateMade) << c.mode << c.gated;
        // Two algorithms were initialized, so a count of 1 shows that the second found the state
        // of the first.
        EXPECT_EQ(GateState::made, c.stateMade ? 1 : 0) << c.mode << c.gated;
    }
}

// ---- frame values -----------------------------------------------------------

TEST(InstrumentModels, EveryPluginHasItsOwnNamesAndOnlyTheCmwKeepsOneFactory) {
    // Sets drop duplicates, so the sizes checked at the end prove both that there are five models
    // and that no two share a device type or state key.
    std::set<std::string> types, keys;
    for (const kora::instrument::InstrumentModel* model : kora::instrument::kInstrumentModels) {
        types.insert(model->deviceType);
        keys.insert(model->stateKey);
        // The state key is the state class's name qualified by its type tag.
        EXPECT_EQ(std::string(model->stateKey).rfind(std::string(model->stateClass) + "::", 0), 0u)
            << model->stateKey;
        const kora::instrument::PluginRow row = kora::instrument::PluginRowOf(*model, &MakeFactory);
        const bool keyed = model == &kora::instrument::kCmwModel;
        EXPECT_EQ(row.factoryKey != nullptr, keyed) << model->deviceType;
        // The sequence control of every model but kRv5410Model obeys the self-test gate.
        EXPECT_EQ(model->sequenceControlGated, model != &kora::instrument::kRv5410Model) << model->deviceType;
    }
    EXPECT_EQ(types.size(), 5u);
    EXPECT_EQ(keys.size(), 5u);
    EXPECT_STREQ(kora::instrument::kKelpaModel.deviceType, "KORA_DEVICE_Danvik_Kelpa");
    EXPECT_EQ(kora::instrument::kKelpaModel.measureCounts, 4);
    EXPECT_EQ(kora::instrument::kKelpaModel.measureCountValue, 1u);
}

// ---- stopwatch and bounded text ---------------------------------------------

TEST(Stopwatch, MeasuresThePlatformCounterFromStartOrRestart) {
    // Stands in for the platform counter, so time moves only when the test moves it. It counts
    // milliseconds and Elapsed gives seconds: 1500 becomes 1.5.
    kora::win32::ManualClock clock(1000);
    kora::instrument::Stopwatch watch;
    watch.Start();
    EXPECT_EQ(watch.Elapsed(), 0.0);
    clock.Advance(1500);
    watch.Stop();
    EXPECT_DOUBLE_EQ(watch.Elapsed(), 1.5);
    clock.Advance(250);
    // Stop does not move the starting point. A second Stop measures from the same Start, 1500 +
    // 250 = 1750 ms.
    watch.Stop();
    EXPECT_DOUBLE_EQ(watch.Elapsed(), 1.75);
    watch.Restart();
    // Sleep advances the manual clock, which is why exactly 0.02 s can be expected after the
    // restart.
    kora::win32::Sleep(20);
    watch.Stop();
    EXPECT_DOUBLE_EQ(watch.Elapsed(), 0.02);
}

// Append takes a piece whole or not at all. With 5 of 10 characters used, "12345" fits and
// "123456" would make 11, so it is refused and "SOUR:" stays as it was.
TEST(BoundedText, APieceThatWouldPassTheLimitIsRefusedAndTheTextKept) {
    kora::instrument::BoundedText text(10);
    EXPECT_TRUE(text.Append("SOUR:"));
    EXPECT_TRUE(text.Append(""));
    // Fits only asks; the text is unchanged by it.
    EXPECT_TRUE(text.Fits("12345"));
    EXPECT_FALSE(text.Fits("123456"));
    EXPECT_FALSE(text.Append("123456"));
    EXPECT_EQ(text.Text(), "SOUR:");
    EXPECT_TRUE(text.Append("12345"));  // exactly at the limit
    EXPECT_EQ(text.Size(), 10u);
    EXPECT_FALSE(text.Append("x"));
    // An empty piece adds nothing, so it is accepted even by a full text, and below by one with a
    // limit of zero.
    EXPECT_TRUE(text.Append(""));
    text.Clear();
    EXPECT_TRUE(text.Append("0123456789"));
    kora::instrument::BoundedText none(0);
    EXPECT_FALSE(none.Append("x"));
    EXPECT_TRUE(none.Append(""));
}

}  // namespace
