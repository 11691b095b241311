// Test hooks: scripted answers, injected exceptions, the call record, and the
// manager of a session.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "KORA_Device.h"
#include "KORA_LogServices.h"
#include "KORA_PathLossManager.h"
#include "KORA_Session.h"

namespace {

using Op = KORA_PathLossManager::Operation;

// GoogleTest builds a new fixture object for each test, so scripts, injected exceptions, recorded
// calls and tables in m never carry over from one test to the next. The tests drive m directly and
// read log output back through services, which the log helper writes to.
class PathLossHooks : public ::testing::Test {
  protected:
    // Each path gets a single calibration point, so its loss is the same at any frequency: 2.0 dB
    // on NR path 1, 1.5 dB on NR path 2 and 4.0 dB on LTE path 1. The expected levels below rest
    // on these numbers. A failed ASSERT here makes GoogleTest skip the test body.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(
            m.LoadCalibrationText("configuration,path,frequency_mhz,loss_db\n"
                                  "NR,1,2000,2.0\nNR,2,1900,1.5\nLTE,1,2000,4.0\n",
                                  "hooks.csv", error))
            << error;
    }
    // Members are initialised in declaration order: services must come before log, which is built
    // from it, and session before m, which takes its address. Destruction runs the other way, so m
    // goes before its session.
    std::shared_ptr<KORA_LogServices> services = std::make_shared<KORA_LogServices>();
    KORA_LogServicesHelper log{services};
    KORA_Session session;
    KORA_PathLossManager m{&session};
};

TEST_F(PathLossHooks, ScriptedAnswersReplaceTheRuleInOrderThenTheRuleReturns) {
    KORA_PathLossManager::ScriptedAnswer no;
    no.result = false;
    KORA_PathLossManager::ScriptedAnswer yes;
    yes.result = true;
    // Answers queue up per operation and are used first in, first out; each call takes one from
    // the front.
    ASSERT_TRUE(m.ScriptAnswer(Op::IsDLValidLevel, no));
    ASSERT_TRUE(m.ScriptAnswer(Op::IsDLValidLevel, yes));
    EXPECT_EQ(m.PendingAnswers(Op::IsDLValidLevel), 2u);

    // -10 dBm is out of range by the rule; the script says false, then true.
    EXPECT_FALSE(m.IsDLValidLevel("NR", 1, 2000.0, -60.0, -100.0, -20.0));
    // The rule adds the loss: -10 + 2 = -8 dBm lies above the upper bound of -20, so true can only
    // come from the script. The first call is the reverse case, as -60 + 2 = -58 dBm is inside the
    // window and yet gives false.
    EXPECT_TRUE(m.IsDLValidLevel("NR", 1, 2000.0, -10.0, -100.0, -20.0));
    EXPECT_FALSE(m.IsDLValidLevel("NR", 1, 2000.0, -10.0, -100.0, -20.0));  // the rule again
    // Other operations keep their rule.
    EXPECT_TRUE(m.IsULValidLevel("NR", 2, 1900.0, 0.0, -50.0, 30.0));

    // The loss operations take no answers.
    EXPECT_FALSE(m.ScriptAnswer(Op::GetPathLoss, yes));
    // A refused script is reported by the return value, so these two operations cannot be steered
    // this way; GetPathLoss is made to fail with an injected exception instead.
    EXPECT_FALSE(m.ScriptAnswer(Op::SetCalConfiguration, yes));
}

// A scripted limit check writes a level only when its set flag is true. Otherwise the caller's
// variable stays as it was, even where the rule would have moved it.
TEST_F(PathLossHooks, ScriptedLimitChecksSetOnlyTheLevelsTheyName) {
    KORA_PathLossManager::ScriptedAnswer dlOnly;
    dlOnly.result = false;
    dlOnly.setDLLevel = true;
    dlOnly.dlLevel = -77.0;
    m.ScriptAnswer(Op::ULDL_Limit_Check, dlOnly);

    KORA_PathLossManager::ScriptedAnswer all;
    all.result = true;
    all.setDLLevel = true;
    all.dlLevel = -1.0;
    all.setULLevel = true;
    all.ulLevel = 2.0;
    all.setULPower = true;
    all.ulPower = 3.0;
    m.ScriptAnswer(Op::ULDL_Limit_Check, all);

    // A default answer has result true and no set flag, so it means "valid, leave the level
    // alone".
    KORA_PathLossManager::ScriptedAnswer keep;  // true, nothing set
    m.ScriptAnswer(Op::DL_Limit_Check, keep);

    // Out-of-range levels the rule would move: the scripts decide instead.
    double dlLevel = -200.0;
    // By the rule both uplink values would become 31.5: the upper limit is the smaller of 35 and
    // the peak 40, less margin 5, plus the 1.5 dB loss. Finding 30 and 99 afterwards shows that
    // the rule did not run.
    double ulLevel = 30.0;
    double ulPower = 99.0;
    EXPECT_FALSE(m.ULDL_Limit_Check(&log, "NR", 1, 2000.0, dlLevel, "NR", 2, 1900.0, ulLevel, ulPower, -100.0,
                                    -20.0, -50.0, 35.0, 5.0, 40.0));
    EXPECT_EQ(dlLevel, -77.0);
    EXPECT_EQ(ulLevel, 30.0);
    EXPECT_EQ(ulPower, 99.0);

    // The second queued answer sets all three outputs. dlLevel enters this call as -77, left there
    // by the first answer.
    EXPECT_TRUE(m.ULDL_Limit_Check(&log, "NR", 1, 2000.0, dlLevel, "NR", 2, 1900.0, ulLevel, ulPower, -100.0,
                                   -20.0, -50.0, 35.0, 5.0, 40.0));
    EXPECT_EQ(dlLevel, -1.0);
    EXPECT_EQ(ulLevel, 2.0);
    EXPECT_EQ(ulPower, 3.0);

    dlLevel = -200.0;
    EXPECT_TRUE(m.DL_Limit_Check(&log, "NR", 1, 2000.0, dlLevel, -100.0, -20.0, 5.0));
    EXPECT_EQ(dlLevel, -200.0);
    EXPECT_TRUE(services->GetLines().empty());  // scripted calls log nothing

    // Scripts used up: the rule moves the level.
    EXPECT_FALSE(m.DL_Limit_Check(&log, "NR", 1, 2000.0, dlLevel, -100.0, -20.0, 5.0));
    // The lower bound -100 plus margin 5 is -95 dBm at the generator; less the 2 dB loss the
    // requested level becomes -97. The false result means that the level was changed.
    EXPECT_EQ(dlLevel, -97.0);
}

TEST_F(PathLossHooks, InjectedExceptionsHitTheNextCallOnce) {
    // Injected exceptions are kept per operation, so the one waiting for GetPathLoss survives the
    // limit checks that run before it.
    m.InjectException(Op::ULDL_Limit_Check, KORA_Exception("tester range unknown", 17));
    m.InjectException(Op::GetPathLoss, KORA_Exception("calibration expired", 3));

    double dlLevel = -60.0;
    double ulLevel = 30.0;
    double ulPower = 10.0;
    try {
        m.ULDL_Limit_Check(&log, "NR", 1, 2000.0, dlLevel, "NR", 2, 1900.0, ulLevel, ulPower, -100.0, -20.0,
                           -50.0, 35.0, 5.0, 40.0);
        FAIL() << "no exception";
    } catch (const KORA_Exception& e) {
        EXPECT_STREQ(e.get_ExceptionText(), "tester range unknown");
        EXPECT_EQ(e.get_ExceptionCode(), 17);
    }
    // A normal run copies the power, here 10, into ulLevel. The preset 30 therefore shows that the
    // exception is thrown before any output is written.
    EXPECT_EQ(ulLevel, 30.0);  // nothing was touched
    // The exception is used up, so the rule decides: -58 dBm at the generator and 10 - 1.5 = 8.5
    // dBm at the analyzer are both inside their windows.
    EXPECT_TRUE(m.ULDL_Limit_Check(&log, "NR", 1, 2000.0, dlLevel, "NR", 2, 1900.0, ulLevel, ulPower, -100.0,
                                   -20.0, -50.0, 35.0, 5.0, 40.0));

    m.SetCalConfiguration("NR");
    double loss = 0.0;
    EXPECT_THROW(m.GetPathLoss(1, 2000.0, loss), KORA_Exception);
    EXPECT_TRUE(m.GetPathLoss(1, 2000.0, loss));
    EXPECT_EQ(loss, 2.0);

    // An injected exception comes before a scripted answer.
    KORA_PathLossManager::ScriptedAnswer yes;
    m.ScriptAnswer(Op::IsULValidLevel, yes);
    m.InjectException(Op::IsULValidLevel, KORA_Exception("boom", 1));
    EXPECT_THROW(m.IsULValidLevel("NR", 2, 1900.0, 0.0, -50.0, 30.0), KORA_Exception);
    // The exception ended the call before the queue was read, so the answer still waits for the
    // next call.
    EXPECT_EQ(m.PendingAnswers(Op::IsULValidLevel), 1u);

    m.ClearHooks();
    EXPECT_EQ(m.PendingAnswers(Op::IsULValidLevel), 0u);
}

// Unlike InjectException, this hook is tied to a configuration, path and frequency, and is not
// used up by a call. ClearHooks removes it.
TEST_F(PathLossHooks, PathLossExceptionsHitOnePointUntilCleared) {
    m.InjectPathLossException("NR", 1, 2000.0, KORA_Exception("open cable", 0));
    struct Case {
        const char* label;
        int path;
        double freq;
        bool throws;
    };
    // The second frequency is 5e-7 MHz off and still matches, while 2000.01 is 0.01 MHz off and
    // does not. The points that must not throw have calibration data, so a missing table cannot be
    // the cause of a failure there.
    const Case cases[] = {
        {"NR", 1, 2000.0, true},   {"NR", 1, 2000.0000005, true},  // within 1e-6 MHz
        {"NR", 1, 2000.0, true},                                   // every time, not only once
        {"NR", 1, 2000.01, false}, {"NR", 2, 2000.0, false},      {"LTE", 1, 2000.0, false},
    };
    for (const Case& c : cases) {
        m.SetCalConfiguration(c.label);
        double loss = 0.0;
        if (c.throws) {
            try {
                m.GetPathLoss(c.path, c.freq, loss);
                // ADD_FAILURE lets the loop go on to the remaining cases, where FAIL would leave
                // the test.
                ADD_FAILURE() << "no exception at " << c.label << " " << c.path << " " << c.freq;
            } catch (const KORA_Exception& e) {
                EXPECT_STREQ(e.get_ExceptionText(), "open cable");
            }
        } else {
            EXPECT_NO_THROW(m.GetPathLoss(c.path, c.freq, loss)) << c.label << " " << c.path << " " << c.freq;
        }
    }
    // Only GetPathLoss is affected.
    EXPECT_TRUE(m.IsDLValidLevel("NR", 1, 2000.0, -60.0, -100.0, -20.0));

    m.ClearHooks();
    m.SetCalConfiguration("NR");
    double loss = 0.0;
    EXPECT_NO_THROW(m.GetPathLoss(1, 2000.0, loss));
}

TEST_F(PathLossHooks, RecordsEveryCallInOrderWithArgumentsResultsAndOutputs) {
    m.SetCalConfiguration("NR");
    double loss = 0.0;
    m.GetPathLoss(1, 2000.0, loss);
    // Selecting an unknown label succeeds and returns true; the error appears when GetPathLoss
    // looks the label up. A null label is refused at once with false.
    m.SetCalConfiguration("FR2");
    EXPECT_THROW(m.GetPathLoss(1, 2000.0, loss), KORA_Exception);
    m.SetCalConfiguration(nullptr);
    m.IsULDLValidLevels("NR", 1, 2000.0, -60.5, "NR", 2, 1900.0, 23.25, -145.0, 0.0, -64.0, 35.0, 35.0);
    double dlLevel = -150.0;
    // The margin raises the lower bound to -140 dBm at the generator, so -150 becomes -142 after
    // the 2 dB loss. The next call takes that -142 as its input and finds it exactly on the edge.
    m.DL_Limit_Check(nullptr, "NR", 1, 2000.0, dlLevel, -145.0, 0.0, 5.0);
    double ulLevel = 30.0;
    double ulPower = 23.0;
    m.ULDL_Limit_Check(&log, "NR", 1, 2000.0, dlLevel, "NR", 2, 1900.0, ulLevel, ulPower, -145.0, 0.0, -64.0,
                       35.0, 5.0, 35.0);

    // Arguments are recorded as they were on entry: DL_Limit_Check shows -150, not the corrected
    // -142. Loading the calibration in SetUp leaves no entry, so the list starts with the first
    // selection.
    const std::vector<std::string> expected = {
        "SetCalConfiguration(NR) -> true",
        "GetPathLoss(1,2000) -> true",
        "SetCalConfiguration(FR2) -> true",
        "GetPathLoss(1,2000) -> exception: unknown calibration configuration 'FR2'",
        "SetCalConfiguration((null)) -> false",
        "IsULDLValidLevels(NR,1,2000,-60.5,NR,2,1900,23.25,-145,0,-64,35,35) -> true",
        "DL_Limit_Check(null,NR,1,2000,-150,-145,0,5) -> false",
        "ULDL_Limit_Check(log,NR,1,2000,-142,NR,2,1900,30,23,-145,0,-64,35,5,35) -> true",
    };
    EXPECT_EQ(m.GetCallStrings(), expected);

    const std::vector<KORA_PathLossManager::Call> calls = m.GetCalls();
    ASSERT_EQ(calls.size(), expected.size());
    EXPECT_EQ(calls[1].outputs, std::vector<std::string>{"2"});
    // A call that ends in an exception has no outputs, whereas the limit checks list theirs even
    // when nothing changed.
    EXPECT_TRUE(calls[3].outputs.empty());
    EXPECT_EQ(calls[6].outputs, std::vector<std::string>{"-142"});
    // The order is DL level, UL level, UL power. The UL level went in as 30 and comes out as 23,
    // the value of the power.
    EXPECT_EQ(calls[7].outputs, (std::vector<std::string>{"-142", "23", "23"}));

    m.ClearCalls();
    EXPECT_TRUE(m.GetCalls().empty());
}

TEST_F(PathLossHooks, WithCallRecordingOffNothingIsKeptAndTheResultsStayTheSame) {
    std::string error;
    EXPECT_TRUE(m.Configure("CallRecording", "off", error)) << error;
    m.SetCalConfiguration("NR");
    double loss = 0.0;
    EXPECT_TRUE(m.GetPathLoss(1, 2000.0, loss));
    EXPECT_DOUBLE_EQ(loss, 2.0);
    EXPECT_THROW(m.GetPathLoss(9, 2000.0, loss), KORA_Exception);
    double dlLevel = -150.0;
    EXPECT_FALSE(m.DL_Limit_Check(nullptr, "NR", 1, 2000.0, dlLevel, -145.0, 0.0, 5.0));
    EXPECT_DOUBLE_EQ(dlLevel, -142.0);
    m.InjectException(Op::IsULValidLevel, KORA_Exception("injected", 0));
    EXPECT_THROW(m.IsULValidLevel("NR", 2, 1900.0, 23.0, -64.0, 35.0), KORA_Exception);
    // The calls above cover a normal result, a lookup failure, a changed level and an injected
    // exception, so each of these ways out has to respect the setting.
    EXPECT_TRUE(m.GetCalls().empty());

    // Back on, calls are kept again from there.
    EXPECT_TRUE(m.Configure("CallRecording", "on", error)) << error;
    m.SetCalConfiguration("LTE");
    EXPECT_EQ(m.GetCallStrings(), std::vector<std::string>{"SetCalConfiguration(LTE) -> true"});

    // Values are matched exactly, including case, and a refused value leaves the setting as it
    // was.
    for (const char* value : {"", "OFF", "0", "no"}) {
        error.clear();
        EXPECT_FALSE(m.Configure("CallRecording", value, error)) << value;
        EXPECT_EQ(error, std::string("CallRecording is \"on\" or \"off\", not '") + value + "'");
    }
    m.SetCalConfiguration("NR");
    // The LTE and NR selections make two entries, which shows that recording stayed on through the
    // refused values.
    EXPECT_EQ(m.GetCalls().size(), 2u);
}

TEST_F(PathLossHooks, EverySessionHasItsOwnManager) {
    KORA_Session other;
    KORA_PathLossManager* first = KORA_PathLossManager::ForSession(&session);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(KORA_PathLossManager::ForSession(&session), first);
    // The factory and ForSession lead to the same object, so settings made through the host's
    // resource reach code that asks for the manager by session.
    EXPECT_EQ(KORA_ResourceFactoryManager::CreateResource(&session, "KORA_RESOURCE_PATHLOSSMANAGER"), first);
    KORA_PathLossManager* second = KORA_PathLossManager::ForSession(&other);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);

    // State is per session.
    std::string error;
    // Tables loaded into one manager must not show up in the other, and the same goes for the call
    // record checked below.
    ASSERT_TRUE(first->LoadCalibrationText("configuration,path,frequency_mhz,loss_db\nNR,1,1000,3\n",
                                           "s1.csv", error));
    EXPECT_TRUE(first->HasCalibration());
    EXPECT_FALSE(second->HasCalibration());
    first->SetCalConfiguration("NR");
    EXPECT_TRUE(second->GetCalls().empty());
}

}  // namespace
