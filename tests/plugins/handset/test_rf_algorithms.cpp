// The handset plug-in's factory and its four RF algorithms against the
// handset simulator on a pty: the factory's names and teardown, the segment
// budget of Measure as the handset's queue shows it, and the decoding of
// Start, Measure and Stop.
#include <algorithm>
#include <chrono>
#include <map>
#include <cstring>
#include <string>
#include <vector>

#include "KORA_Device_Vantor_Mobile_AlgorithmFactory_RFDAX_SUB6.h"
#include "KORA_Device_Vantor_Mobile_RFDAX_SUB6_Algorithms.h"
#include "KORA_Device_Vantor_Mobile_SUB6_Common_SequenceControl.h"
#include "KORA_TestManager.h"
#include "connected_ftm.h"
#include "mobile_station.h"

namespace {

using mobile_test::MobileStation;
using Attributes = std::vector<std::pair<const char*, const char*>>;
namespace N = KORA_Device_Vantor_Mobile_Names;

// ---------------------------------------------------------------------------
// Factory and entry

TEST(HandsetFactory, OneFactoryPerSessionCreatingByExactName) {
    KORA_Session session;
    EXPECT_TRUE(KORA_Device_Vantor_Mobile_SetSession(&session));
    void* first = session.GetObjectA(MobileSessionNames::ALGORITHM_FACTORY);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(KORA_Device_Vantor_Mobile_SetSession(&session));
    EXPECT_EQ(session.GetObjectA(MobileSessionNames::ALGORITHM_FACTORY), first);
    auto* factory = static_cast<KORA_Device_Vantor_Mobile_AlgorithmFactory_RFDAX_SUB6*>(first);

    const auto registrations = KORA_AlgorithmFactoryManager::GetRegistrations(&session);
    ASSERT_EQ(registrations.size(), 5u);
    for (const auto& r : registrations)
        EXPECT_EQ(r.deviceType, N::DEVICE_TYPE);

    KORA_SequenceManager* sequence = KORA_TestManager::GetTestManager(&session)->GetSequenceManagerHandle();
    const struct {
        const char* name;
        bool created;
        bool setsTechnology;
    } cases[] = {
        {N::SEQUENCE_CONTROL, true, false},
        {N::INIT, true, false},
        {N::MEASURE, true, false},
        {N::STOP, true, false},
        {"kora_algorithm_vantor_rfdax_sub6_init", false, false},
        {"KORA_ALGORITHM_VANTOR_RFDAX_SUB6_MEASUREX", false, false},
        {"", false, false},
        {N::START, true, true},
    };
    std::size_t expected = 0;
    for (const auto& c : cases) {
        const std::size_t historyBefore = sequence->GetTechnologyHistory().size();
        KORA_Algorithm* algorithm = factory->CreateAlgorithm(c.name);
        EXPECT_EQ(algorithm != nullptr, c.created) << c.name;
        expected += c.created ? 1 : 0;
        EXPECT_EQ(factory->CreatedAlgorithms().size(), expected) << c.name;
        EXPECT_EQ(sequence->GetTechnologyHistory().size() > historyBefore, c.setsTechnology) << c.name;
    }
    EXPECT_STREQ(sequence->GetCurrentTechnology(), "NR-FR1");
    EXPECT_NE(dynamic_cast<KORA_Device_Vantor_Mobile_RFDAX_SUB6_Start*>(factory->CreatedAlgorithms().back()),
              nullptr);

    // Teardown with and without the disconnect variable; a second call finds
    // the list empty.
    EXPECT_TRUE(factory->DeleteAlgorithms());
    EXPECT_TRUE(factory->CreatedAlgorithms().empty());
    KORA_RepositoryManager::getRepositoryObject(&session)->put(N::DISCONNECT_VARIABLE, "TRUE", -1);
    EXPECT_TRUE(factory->DeleteAlgorithms());
    // Algorithms left when the session releases the factory are deleted with it
    // (a leak checker would name them otherwise).
    EXPECT_NE(factory->CreateAlgorithm(N::MEASURE), nullptr);
    session.ReleaseObjects();
}

// ---------------------------------------------------------------------------
// The algorithms on a connected handset

class RfAlgorithms : public MobileStation {
  protected:
    // The algorithms go before the session that holds their records.
    void TearDown() override {
        control_.reset();
        start_.reset();
        measures_.clear();
        stop_.reset();
        MobileStation::TearDown();
    }

    template <class A>
    std::unique_ptr<A> Make() {
        auto a = std::make_unique<A>(&session_);
        a->SetDevice(&Device());
        a->SetLogServicesHelper(log_.helper);
        a->SetXML_Logger(&results_);
        return a;
    }
    template <class A>
    static void Add(A& a, const Attributes& attributes) {
        for (const auto& [name, value] : attributes)
            EXPECT_TRUE(a.AddAttribute(name, value)) << name;
    }

    // Sequence control, Start and `measures` Measure objects, initialised in
    // the host's order; sequence control configured (batch mode on when
    // sequence mode is); Start configured.
    void Begin(const Attributes& control, std::size_t measures = 1,
               const Attributes& start = {{"NR_BAND", "78"}}) {
        control_ = Make<KORA_Device_Vantor_Mobile_SUB6_Common_SequenceControl>();
        start_ = Make<KORA_Device_Vantor_Mobile_RFDAX_SUB6_Start>();
        for (std::size_t i = 0; i < measures; ++i)
            measures_.push_back(Make<KORA_Device_Vantor_Mobile_RFDAX_SUB6_Measure>());
        stop_ = Make<KORA_Device_Vantor_Mobile_RFDAX_SUB6_Stop>();
        Add(*control_, control);
        ASSERT_TRUE(control_->Initialize());
        ASSERT_TRUE(start_->Initialize());
        for (auto& m : measures_)
            ASSERT_TRUE(m->Initialize());
        ASSERT_TRUE(stop_->Initialize());
        ASSERT_TRUE(control_->Configure());
        Add(*start_, start);
        ASSERT_TRUE(start_->Configure());
    }
    // Runs the queue and fetches it.
    void Run() {
        ASSERT_TRUE(control_->Execute());
        ASSERT_TRUE(control_->Collect());
    }

    // The records the handset ran after Start's timing marker, as tokens:
    // "W<us>" a wait, "MARK" a marker, "TXON"/"TXOFF" transmit control,
    // "RADIO" the radio configuration, "RX" a receive measurement, "TXMEAS" the
    // transmit measurement, "rf<n>" another RF-test command.
    std::vector<std::string> SegmentRecords() const {
        std::vector<std::string> out;
        bool afterStart = false;
        for (const auto& record : ftm_.LastExecution()) {
            const std::string token = Token(record.request);
            if (!afterStart) {
                afterStart = token == "MARK";
                continue;
            }
            out.push_back(token);
        }
        return out;
    }
    static std::uint32_t Le32(const kora::sim::Bytes& b, std::size_t at) {
        return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
    }
    static std::string Token(const kora::sim::Bytes& r) {
        if (r.size() < 6)
            return "?";
        const unsigned command = r[4] | (r[5] << 8);
        if (r[0] == 0x4B && r[1] == 0x0B && r[2] == 0x25) {
            if (command == 1)
                return "W" + std::to_string(Le32(r, 10));
            return command == 10 ? "MARK" : "seq" + std::to_string(command);
        }
        if (r[0] == 0x4B && r[1] == 0x0B && r[2] == 0x69) {
            if (command == 3) {
                // Property 3 of the list from 26 is the action.
                const std::uint32_t count = Le32(r, 26);
                for (std::uint32_t i = 0; i < count && 30 + i * 12 + 12 <= r.size(); ++i) {
                    if (Le32(r, 30 + i * 12) == 3)
                        return Le32(r, 34 + i * 12) != 0 ? "TXON" : "TXOFF";
                }
            }
            if (command == 1)
                return "CFG";  // radio configuration, drop radio, technology start and stop
            if (command == 2)
                return "RX";
            if (command == 7)
                return "TXMEAS";
            return "rf" + std::to_string(command);
        }
        return "other";
    }
    bool HasInfoStarting(const std::string& start) const {
        for (const std::string& line : Infos()) {
            if (line.rfind(start, 0) == 0)
                return true;
        }
        return false;
    }
    bool HasErrorContaining(const std::string& text) const {
        for (const std::string& e : Errors()) {
            if (e.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    std::unique_ptr<KORA_Device_Vantor_Mobile_SUB6_Common_SequenceControl> control_;
    std::unique_ptr<KORA_Device_Vantor_Mobile_RFDAX_SUB6_Start> start_;
    std::vector<std::unique_ptr<KORA_Device_Vantor_Mobile_RFDAX_SUB6_Measure>> measures_;
    std::unique_ptr<KORA_Device_Vantor_Mobile_RFDAX_SUB6_Stop> stop_;
};

const Attributes kSequenceMode = {{"ACTIVATE_SEQUENCE_MODE", "TRUE"}};
// A 20 ms segment that changes nothing Start configured (Start left the UL
// power at -40 dBm).
const Attributes kQuiet = {{"NR_SEGMENT_DURATION_MS", "20"}, {"NR_UL_POWER", "-40"}};

Attributes With(Attributes base, const Attributes& more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

TEST_F(RfAlgorithms, MeasureLaysOutTheSegmentBudgetOnTheQueue) {
    const struct {
        const char* what;
        Attributes attributes;
        std::vector<std::string> records;
        bool result;
        const char* error;
    } cases[] = {
        {"D = 20 alone", kQuiet, {"W20000"}, true, nullptr},
        {"begin pad 5",
         With(kQuiet, {{"NR_SEGMENT_TIMING_PAD_BEGIN_MS", "5"}}),
         {"W5000", "W15000"},
         true,
         nullptr},
        {"end pad, receive with TX off, offset 2",
         With(kQuiet, {{"NR_SEGMENT_TIMING_PAD_END_MS", "1"},
                       {"NR_MEAS_RX_LEVEL", "TRUE"},
                       {"NR_TX_DUTY_CYCLE", "50"},
                       {"NR_RX_MEASUREMENT_OFFSET_MS", "2"}}),
         {"TXOFF", "W3000", "W2000", "RX", "W15000"},
         true,
         nullptr},
        {"begin and end pad with receive",
         With(kQuiet, {{"NR_SEGMENT_TIMING_PAD_BEGIN_MS", "5"},
                       {"NR_SEGMENT_TIMING_PAD_END_MS", "1"},
                       {"NR_MEAS_RX_LEVEL", "TRUE"},
                       {"NR_TX_DUTY_CYCLE", "50"},
                       {"NR_RX_MEASUREMENT_OFFSET_MS", "0"}}),
         {"W5000", "TXOFF", "W3000", "W0", "RX", "W17000"},
         false,
         "Error in Intra-Segment Timing (overrun= -5000 us)"},
        {"carrier and transmit change, SCS flag clear",
         With(kQuiet, {{"NR_HANDOFF", "1"}, {"NR_UL_POWER", "10"}}),
         {"W10000", "TXOFF", "CFG", "CFG", "CFG", "TXON", "W10000", "TXOFF", "W10000", "TXON"},
         true,
         "Algorithm step requested 20 ms to complete segment. FTM action(s) require at least 30 ms."},
        {"dummy segment under Tx", With(kQuiet, {{"NR_DUMMY_SEGMENT", "TRUE"}}), {"W20000"}, true, nullptr},
        {"SEM-only self-test",
         With(kQuiet, {{"TX_SELF_TEST_MODE", "ON"}, {"NR_SELF_TEST_MEAS_SEM", "TRUE"}}),
         {"TXMEAS", "W20000"},
         true,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        measures_.clear();
        Begin(kSequenceMode);
        auto& measure = *measures_[0];
        Add(measure, c.attributes);
        EXPECT_EQ(measure.Configure(), c.result);
        Run();
        std::vector<std::string> records = SegmentRecords();
        // Drop radio and stop technology are RF-test commands of their own.
        for (std::string& r : records)
            r = r.rfind("rf", 0) == 0 ? "rf" : r;
        EXPECT_EQ(records, c.records);
        if (c.error != nullptr) {
            EXPECT_TRUE(HasErrorContaining(c.error)) << c.error;
        }
        control_.reset();
        start_.reset();
        measures_.clear();
        stop_.reset();
    }
}

TEST_F(RfAlgorithms, ASegmentOffsetLengthensTheNamedSegment) {
    Begin(kSequenceMode, 2);
    for (auto& m : measures_) {
        Add(*m, With(kQuiet, {{"NR_SEGMENT_OFFSET_SEGMENT_ID", "2"}, {"NR_SEGMENT_OFFSET_MS", "7"}}));
        ASSERT_TRUE(m->Configure());
    }
    EXPECT_EQ(measures_[0]->GetState()->m_MeasureTimeSum_ms, 20 + 27);
    Run();
    EXPECT_EQ(SegmentRecords(), (std::vector<std::string>{"W20000", "W27000"}));
    EXPECT_TRUE(HasInfo("WORK-AROUND: Adding 7 ms Offset to this segment."));
}

TEST_F(RfAlgorithms, MeasureDecodesTheSelfTestAndBoundsTheEmissionPairs) {
    // Seven SEM offsets, eight worst powers: 18 properties, more than the
    // request's list foresees.
    std::vector<std::pair<std::uint32_t, std::uint64_t>> answer = {{2, 0}, {11, 2100}, {13, 4600}};
    for (int i = 0; i < 7; ++i)
        answer.push_back({181, static_cast<std::uint64_t>(1000 * (i + 1))});
    for (int i = 0; i < 8; ++i)
        answer.push_back({182, static_cast<std::uint64_t>(100 * (i + 1))});
    ftm_.SetRfTestProperties(7, answer);
    // Step mode reads the answer when the command returns; sequence mode when
    // the queue's responses are fetched. Both get it whole.
    const struct {
        const char* what;
        Attributes control;
    } modes[] = {{"step mode", {}}, {"sequence mode", kSequenceMode}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.what);
        Begin(mode.control);
        auto& measure = *measures_[0];
        Add(measure, With(kQuiet, {{"TX_SELF_TEST_MODE", "ON"}, {"NR_SELF_TEST_MEAS_SEM", "TRUE"}}));
        ASSERT_TRUE(measure.Configure());
        if (!mode.control.empty())
            Run();
        ASSERT_TRUE(measure.Collect());
        const FTM_RF_TEST_PROPERTY_LIST& list =
            measure.GetResponses()[KORA_MobileResponseKind::TxMeasure].list;
        ASSERT_EQ(list.count, answer.size());
        EXPECT_EQ(handset_test::PropertyOf(list, answer.size() - 1), answer.back());
        const auto& out = measure.GetOutputsMobile(0);
        EXPECT_EQ(out.m_SelfTestSemPairCount, 7);
        EXPECT_DOUBLE_EQ(out.m_SelfTestSemFreqOffset[6], 7.0);
        EXPECT_DOUBLE_EQ(out.m_SelfTestSemPower[6], 7.0);
        EXPECT_DOUBLE_EQ(out.m_SelfTestTxPower, 21.0);
        EXPECT_TRUE(out.m_SelfTestAvailable[KORA_SELF_TEST_AVAILABLE_POWER]);
        EXPECT_TRUE(
            HasInfo("ERROR: RFDAX SUB6 Measure MOB: Incorrect number of SEM <freq offset:worst power> pairs "
                    "returned by self test"));
        control_.reset();
        start_.reset();
        measures_.clear();
        stop_.reset();
    }
}

// A dummy segment of an "Rx" trigger waits for the trigger and marks the time,
// nothing else: no budget waits, no transmitter change. The trigger level is
// truncated before x 10.
TEST_F(RfAlgorithms, AnRxDummySegmentWaitsForTheTriggerAndSetsAMarker) {
    Begin(With(kSequenceMode, {{"BASE_COMMON_TRIGGER_TYPE", "Rx"}, {"BASE_COMMON_RX_TRIGGER_THRESHOLD", "-25.7"}}));
    auto& measure = *measures_[0];
    Add(measure, With(kQuiet, {{"NR_DUMMY_SEGMENT", "TRUE"}, {"NR_UL_POWER", "10"}, {"NR_HANDOFF", "1"}}));
    ASSERT_TRUE(measure.Configure());
    EXPECT_EQ(measure.GetState()->m_MeasureTimeSum_ms, 20);  // its time still counts
    Run();
    std::vector<std::string> tokens;
    const auto executed = ftm_.LastExecution();  // a copy: the trigger's request points into it
    const kora::sim::Bytes* trigger = nullptr;
    for (const auto& record : executed) {
        tokens.push_back(Token(record.request));
        if (tokens.back() == "rf10")
            trigger = &record.request;
    }
    // Start of an "Rx" trigger queues no marker and no wait of its own.
    ASSERT_GE(tokens.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(tokens.end() - 2, tokens.end()), (std::vector<std::string>{"rf10", "MARK"}));
    EXPECT_EQ(std::count(tokens.begin(), tokens.end(), "MARK"), 1);
    EXPECT_TRUE(std::none_of(tokens.begin(), tokens.end(), [](const std::string& t) { return t[0] == 'W'; }));
    ASSERT_NE(trigger, nullptr);
    // The wait-trigger request has no selector words: its count is at 18,
    // its properties follow from 22.
    std::map<std::uint32_t, std::int64_t> properties;
    for (std::uint32_t i = 0, n = Le32(*trigger, 18); i < n && 22 + i * 12 + 12 <= trigger->size(); ++i)
        properties[Le32(*trigger, 22 + i * 12)] = static_cast<std::int64_t>(
            Le32(*trigger, 26 + i * 12) | (std::uint64_t{Le32(*trigger, 30 + i * 12)} << 32));
    EXPECT_EQ(properties[6], -250);  // -25.7 truncated to -25, then x 10
    EXPECT_EQ(properties[8], 2000000);
    const std::vector<std::string> infos = Infos();
    EXPECT_TRUE(std::any_of(infos.begin(), infos.end(), [](const std::string& line) {
        return line.rfind("[", 0) == 0 && line.ends_with("] XRAL_FTM_SEQ_ADD_TIMING_MARKER(): Status: 1");
    }));
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

// The sensitivity answers of both tuned chains, as the handset gives them,
// reach the outputs in both modes: sensitivity / 100, C/N, peak frequency /
// 1,000 and the level in tenths of dBm.
TEST_F(RfAlgorithms, MeasureDecodesTheHandsetsSensitivityAnswersPerChain) {
    const struct {
        const char* what;
        Attributes control;
    } modes[] = {{"step mode", {}}, {"sequence mode", kSequenceMode}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.what);
        Begin(mode.control, 1,
              {{"NR_BAND", "78"}, {"NR_TUNE_NUM_RX_CHAIN", "2"}, {"NR_RX0_DEVICE", "3"}, {"NR_RX1_DEVICE", "5"}});
        auto& measure = *measures_[0];
        Add(measure, With(kQuiet, {{"NR_MEAS_EST_SEN", "TRUE"}, {"NR_DL_POWER", "-60.4"}}));
        ASSERT_TRUE(measure.Configure());
        if (!mode.control.empty())
            Run();
        ASSERT_TRUE(measure.Collect());
        ASSERT_GT(measure.GetResponses().m_EstimatedSensitivity.list.count, 0u);
        const auto& out = measure.GetOutputsMobile(0);
        const KORA_SUB6_Rx_Results& rx = out.m_RxResults;
        // The handset's n-th block: -98.50 - 0.1n dBm, 21.50 + 0.1n dB,
        // 1.250 + 0.001n; the level is the expected -600 less 0.5 dB.
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(k);
            EXPECT_DOUBLE_EQ(rx.m_EstSensitivity[k], (-9850 - 10 * k) / 100.0);
            EXPECT_DOUBLE_EQ(rx.m_CarrierToNoise[k], (2150 + 10 * k) / 100.0);
            EXPECT_DOUBLE_EQ(rx.m_PeakFrequency[k], (1250 + k) / 1000.0);
            EXPECT_DOUBLE_EQ(out.m_RxLevel[k], -60.5);
            EXPECT_DOUBLE_EQ(out.m_RxLevelCopy[k], -60.5);
        }
        control_.reset();
        start_.reset();
        measures_.clear();
        stop_.reset();
    }
}

TEST_F(RfAlgorithms, StartKeepsTheWholeUlFrequencyAndDecodesWithoutTheTimingProfile) {
    // A frequency error of 1,000 Hz, with the timing profile off.
    ftm_.SetRfTestProperties(2, std::vector<std::pair<std::uint32_t, std::uint64_t>>{{2, 0}, {42, 1000}});
    // n79 at about 4,900 MHz: more Hz than 32 bits hold.
    Begin(kSequenceMode, 1, {{"NR_BAND", "79"}, {"NR_CH_BANDWIDTH", "40"}, {"NR_POINT_A_CHANNEL", "726000"}});
    Run();
    ASSERT_TRUE(start_->Collect());
    const KORA_Algorithm_Vantor_SUB6_Internals& internals = *start_->GetInternals();
    const std::uint32_t mhz = internals.m_ULFrequencyMHz;
    EXPECT_GT(mhz, 4800u);
    EXPECT_GT(internals.m_ULFrequencyHz, 0xFFFFFFFFull);
    EXPECT_EQ(internals.m_ULFrequencyHz / 1000000u, mhz);
    // trunc(1000 Hz x 1e6 / MHz) / 1000: 204 ppb at 4,890 MHz.
    EXPECT_EQ(internals.m_RxFreqError, static_cast<std::int32_t>(1000000000ll / mhz / 1000));
    EXPECT_TRUE(HasInfo("Rx Measurement Freq Error Hz: 1000.000"));
}

TEST_F(RfAlgorithms, StopReleasesTheCallAndEndsTheSelfTest) {
    const struct {
        const char* what;
        Attributes attributes;
        std::vector<std::string> records;
    } cases[] = {
        {"call release, Tx",
         {{"NR_ACTION_CALL_RELEASE", "TRUE"}},
         {"TXOFF", "W5000", "CFG", "W25000", "CFG"}},
        {"call release, Rx",
         {{"NR_ACTION_CALL_RELEASE", "TRUE"}, {"BASE_COMMON_TRIGGER_TYPE", "Rx"}},
         {"W5000", "CFG", "W25000", "CFG"}},
        {"no call release", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Begin(kSequenceMode, 0);
        Add(*stop_,
            With(c.attributes, {{"FTM_COMMAND_TIMING_PROFILE", "TRUE"}, {"TX_SELF_TEST_MODE", "ON"}}));
        ASSERT_TRUE(stop_->Configure());
        Run();
        std::vector<std::string> records = SegmentRecords();
        for (std::string& r : records)
            r = r.rfind("rf", 0) == 0 ? "rf" : r;
        EXPECT_EQ(records, c.records);
        ASSERT_TRUE(stop_->Collect());
        EXPECT_DOUBLE_EQ(stop_->m_dWaitTime_ms, c.records.empty() ? 0.0 : 30.0);
        ASSERT_TRUE(stop_->PostSequence());
        EXPECT_EQ(stop_->GetSelfTestMode(&session_), KORA_TX_SELF_TEST_MODE_OFF);
        control_.reset();
        start_.reset();
        measures_.clear();
        stop_.reset();
    }
}

// Outside sequence mode the library refuses a queued wait: every settling wait
// of Start, Measure and Stop becomes the host's own, in order, without an
// error line, and nothing is queued.
TEST_F(RfAlgorithms, InStepModeTheSettlingWaitsAreTheHostsOwn) {
    const auto began = std::chrono::steady_clock::now();
    Begin({}, 1, {{"NR_BAND", "78"}, {"NR_TX_POWER_AFTER_RADIO_TUNE", "TRUE"}});
    // A carrier and transmit change, then a receive level after TX off.
    Add(*measures_[0], {{"NR_SEGMENT_DURATION_MS", "50"},
                        {"NR_HANDOFF", "1"},
                        {"NR_UL_POWER", "10"},
                        {"NR_MEAS_RX_LEVEL", "TRUE"},
                        {"NR_TX_DUTY_CYCLE", "50"},
                        {"NR_RX_MEASUREMENT_OFFSET_MS", "2"}});
    ASSERT_TRUE(measures_[0]->Configure());
    Add(*stop_, {{"NR_ACTION_CALL_RELEASE", "TRUE"}});
    ASSERT_TRUE(stop_->Configure());
    Run();
    EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(85));
    EXPECT_EQ(ftm_.QueuedRecords(), 0u);
    EXPECT_EQ(ftm_.Executions(), 0u);

    std::vector<std::string> waits;
    for (const std::string& line : Infos()) {
        EXPECT_EQ(line.find("XRAL_FTM_SEQ_ADD_WAIT"), std::string::npos) << line;
        const std::size_t at = line.find("] Host wait(");
        if (line.rfind("[", 0) == 0 && at != std::string::npos)
            waits.push_back(line.substr(at + 2));
    }
    EXPECT_EQ(waits, (std::vector<std::string>{
                         "Host wait(20000 micro seconds) in step mode [Tx Control]",  // Start
                         "Host wait(10000 micro seconds) in step mode [Tx Control]",  // Measure
                         "Host wait(10000 micro seconds) in step mode [Tx Control]",
                         "Host wait(10000 micro seconds) in step mode [Tx Control]",
                         "Host wait(3000 micro seconds) in step mode",
                         "Host wait(2000 micro seconds) in step mode",
                         "Host wait(5000 micro seconds) in step mode",  // Stop
                         "Host wait(25000 micro seconds) in step mode",
                     }));
    EXPECT_FALSE(HasErrorContaining("ucXRAL_Status")) << (Errors().empty() ? "" : Errors().front());
    ASSERT_TRUE(stop_->Report());
    EXPECT_TRUE(HasInfo("RFDAX NR5G Stop MOB: Report: m_Cache.FTM_RF_Stop.usFTM_EC_AddWait     = 0"));
}

// The unified Tx information query: a status word of 0 gives the handset's
// maximum power and classes, any other word the query's error line and
// nothing decoded, in step mode (the answer is there when Configure returns)
// and in sequence mode (it comes with the fetch) alike.
TEST_F(RfAlgorithms, TheUnifiedTxInfoIsUsedOnlyWhenItsStatusWordIsZero) {
    const struct {
        const char* what;
        Attributes control;
        std::uint32_t word;
    } cases[] = {
        {"step mode, word 0", {}, 0},
        {"step mode, word 0x5A", {}, 0x5A},
        {"sequence mode, word 0", kSequenceMode, 0},
        {"sequence mode, word 0x5A", kSequenceMode, 0x5A},
    };
    const std::string error =
        "RF Test Failed to query the Unified Tx Info at [KORA_Device_Vantor_Mobile_RFDAX_SUB6_Start::Configure, 133]";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        log_.Clear();
        ftm_.SetUnifiedTxInfoWord(c.word);
        Begin(c.control, 0, {{"NR_BAND", "78"}, {"NR_MEAS_UL_POWER_LEVEL_LIMIT_MAX", "26"}});
        if (!c.control.empty())
            Run();
        ASSERT_TRUE(start_->Collect());
        const std::vector<std::string> errors = Errors();
        EXPECT_EQ(std::count(errors.begin(), errors.end(), error), c.word == 0 ? 0 : 1);
        EXPECT_EQ(HasInfo("UTI Query: UE Max Power Limit: 23.000; UE Supported Power Classes: Power Class 1,2,"),
                  c.word == 0);
        EXPECT_DOUBLE_EQ(start_->GetInputs()->m_MeasULPowerLevelLimitMax, c.word == 0 ? 23.0 : 26.0);
        control_.reset();
        start_.reset();
        stop_.reset();
    }
}

TEST_F(RfAlgorithms, StartChecksThePowerClassOverrideAgainstTheHandsetsClasses) {
    // The handset reports power classes 1 and 2 (mask 0b11) and 23.0 dBm.
    const struct {
        const char* override;
        const char* error;
    } cases[] = {
        {"2", nullptr},
        {"0", nullptr},
        {"3", "Power Class override configuration 2 not supported"},  // last: the log is kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.override);
        TearDown();
        SetUp();
        // Step mode: the query's answer is there when Configure returns.
        ftm_.SetUnifiedTxInfoWord(0);
        Begin({}, 0, {{"NR_BAND", "78"}, {"NR_UL_POWER_CLASS_OVERRIDE", c.override}});
        ASSERT_TRUE(start_->Collect());
        EXPECT_TRUE(
            HasInfo("UTI Query: UE Max Power Limit: 23.000; UE Supported Power Classes: Power Class 1,2,"));
        EXPECT_EQ(start_->GetInputs()->m_PowerClassSpare, 3);
        EXPECT_DOUBLE_EQ(start_->GetInputs()->m_MeasULPowerLevelLimitMax, 23.0);
        EXPECT_EQ(HasErrorContaining("Power Class override configuration"), c.error != nullptr);
        if (c.error != nullptr) {
            EXPECT_TRUE(HasErrorContaining(c.error));
        }
        control_.reset();
        start_.reset();
        stop_.reset();
    }
}

TEST_F(RfAlgorithms, InitSetsTheFrequencyOffsetOrTakesTheRadioDown) {
    auto init = Make<KORA_Device_Vantor_Mobile_RFDAX_SUB6_Init>();
    Begin({}, 0);
    ASSERT_TRUE(init->Initialize());
    Add(*init, {{"NR_FORCE_LEGACY_FREQ_ADJUST", "TRUE"}, {"NR_INIT_MODE", "FREQ_OFFSET_SET_MOBILE"}});
    // An unreliable measurement: TX off, drop radio, technology stop, the
    // reliability error.
    init->GetInternals()->m_RxFreqErrorReliability = 3;
    const std::size_t before = ftm_.Executions();
    ASSERT_TRUE(init->PreSequence());
    EXPECT_EQ(ftm_.Executions(), before);  // sent at once, nothing queued
    EXPECT_TRUE(
        HasErrorContaining("Reliability indicator: 3. Failed to make frequency error measurement for NR."));
    EXPECT_TRUE(HasInfoStarting("[2] TxControl(Stop Waveform): Status: 1"));  // after Start's two lines
    // A mode above 5 is refused in PreSequence and in Report.
    init->GetInputs()->m_InitMode = 6;
    ASSERT_TRUE(init->PreSequence());
    ASSERT_TRUE(init->Report());
    std::size_t unhandled = 0;
    for (const std::string& e : Errors())
        unhandled += e == "unhandled eInitMode" ? 1 : 0;
    EXPECT_EQ(unhandled, 2u);
}

TEST_F(RfAlgorithms, AFrequencyErrorWithoutAnUlFrequencyLeavesThePpbValue) {
    ftm_.SetRfTestProperties(2, std::vector<std::pair<std::uint32_t, std::uint64_t>>{{2, 0}, {42, 1000}});
    Begin(kSequenceMode);
    Run();
    KORA_Algorithm_Vantor_SUB6_Internals& internals = *start_->GetInternals();
    internals.m_ULFrequencyMHz = 0;  // as after a failed carrier set-up
    internals.m_RxFreqError = 77;
    ASSERT_TRUE(start_->Collect());
    EXPECT_EQ(internals.m_RxFreqError, 77);
    EXPECT_TRUE(HasErrorContaining("no UL frequency"));
}

TEST_F(RfAlgorithms, InitModeFourWithAReliableMeasurementReconfiguresWithoutTransmitterOn) {
    auto init = Make<KORA_Device_Vantor_Mobile_RFDAX_SUB6_Init>();
    Begin({}, 0);
    ASSERT_TRUE(init->Initialize());
    Add(*init, {{"NR_FORCE_LEGACY_FREQ_ADJUST", "TRUE"}, {"NR_INIT_MODE", "FREQ_OFFSET_SET_MOBILE"}});
    init->GetInternals()->m_RxFreqErrorReliability = 0;
    init->GetInternals()->m_RxFreqErrorHz = -120;
    ASSERT_TRUE(init->PreSequence());
    // Kept as the procedure describes it: TX off, then the radio configuration
    // (with the measured offset), and no transmitter on.
    EXPECT_TRUE(HasInfoStarting("[2] TxControl(Stop Waveform): Status: 1"));
    EXPECT_TRUE(HasInfoStarting("[3] RadioConfigure(): Status: 1"));
    EXPECT_FALSE(HasInfoStarting("[4]"));
    EXPECT_TRUE(HasInfoStarting("Measured Freq Error(-120 Hz : "));
    EXPECT_FALSE(HasErrorContaining("Reliability indicator"));
}

}  // namespace
