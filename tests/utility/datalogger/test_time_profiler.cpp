// The time profiler: masks from the configuration with their defaults, the
// tpl line of each stamp in the sequence window, class names, nesting texts,
// stamp ids, the close path once recording is on, and the data logger's
// adapter the profiler holds.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "GlobalRepository.h"
#include "TimeProfiler.h"
#include "UIManager.h"
#include "XMLDataLoggerAdapter.h"
#include "kora/win32_time.h"

// The profiler's containers, for the close path that nothing in the system
// reaches yet.
class CTimeProfilerTestAccess {
  public:
    // Turning profiling on in the configuration leaves recording off, so the tests that need it
    // switch it on here.
    static void SetRecording(CTimeProfiler& profiler, bool on) { profiler.m_recording = on; }
    static void PushOpenName(CTimeProfiler& profiler, const std::string& name) { profiler.m_openNames.push_back(name); }
    static std::size_t OpenNames(const CTimeProfiler& profiler) { return profiler.m_openNames.size(); }
    // Does by hand what opening a stamp needs: a record with the stamp's class and name and the
    // current tick, filed under its id. The close path finds the record by this id and measures
    // from this tick.
    static void Open(CTimeProfiler& profiler, const CTimeProfiler::CTimestamp& stamp) {
        CTimeProfiler::CProfileRecord record;
        record.m_class = stamp.m_class;
        record.m_name = stamp.m_name;
        record.m_startTick = kora::win32::GetTickCount();
        profiler.m_openRecords[stamp.m_id] = record;
    }
    static std::size_t History(const CTimeProfiler& profiler) { return profiler.m_history.size(); }
    // The pair is the number of closed stamps and their total duration. Class and name together
    // form the key, so the same name in two classes is counted apart. A key that is not found
    // gives two zeros.
    static std::pair<int, int> Statistics(const CTimeProfiler& profiler, std::uint32_t profileClass,
                                          const std::string& name) {
        const auto found = profiler.m_statistics.find({profileClass, name});
        return found == profiler.m_statistics.end() ? std::pair{0, 0} : found->second;
    }
    // A stamp that was not closed gives 0xFFFFFFFF and not 0, because 0 can be a real duration.
    static std::uint32_t ClosedDuration(const CTimeProfiler& profiler, std::int32_t id) {
        const auto found = profiler.m_closedDurations.find(id);
        return found == profiler.m_closedDurations.end() ? 0xFFFFFFFFu : found->second;
    }
    static bool IsOpen(const CTimeProfiler& profiler, std::int32_t id) { return profiler.m_openRecords.count(id) > 0; }
    static CXMLDataLoggerAdapter* Adapter(const CTimeProfiler& profiler) { return profiler.m_dataLoggerAdapter; }
};

namespace {

using Access = CTimeProfilerTestAccess;

// The UI manager the profilers of these tests write to: all outputs on.
CUIManagerV1_0* g_ui = nullptr;
// The profilers get the address of this function and not a manager. It looks up g_ui at the time
// of the call, so it gives null outside the life of a fixture.
IUIManager* TestUIManager() {
    return g_ui;
}

class TimeProfilerTest : public ::testing::Test {
  protected:
    // The members exist before this body runs, and the destructor's body runs before they go. So
    // g_ui points to the manager only while it is alive.
    TimeProfilerTest() { g_ui = &ui; }
    ~TimeProfilerTest() override { g_ui = nullptr; }

    // The tpl buffer holds each line's name and a line feed.
    std::string Tpl() const { return ui.Buffer(CUIManagerV1_0::Stream::Tpl); }
    // The stamp ends when this returns. The tests of the close path make their own stamp instead,
    // as they must act between its start and its end.
    void Stamp(CTimeProfiler& profiler, const std::string& name, std::uint32_t profileClass) {
        CTimeProfiler::CTimestamp stamp(name, profileClass);
        profiler.StartTimestamp(stamp);
    }

    // Each test gets a new fixture, so configuration and buffer start empty. Both members outlive
    // the profilers, which are local to the test bodies.
    CGlobalRepositoryV1_0 repository;
    CUIManagerV1_0 ui;
};

TEST_F(TimeProfilerTest, WithoutConfigurationEachInstrumentWriteAndReadIsOneTplLine) {
    CTimeProfiler profiler(repository, &TestUIManager);
    EXPECT_FALSE(profiler.IsEnabled());
    EXPECT_EQ(profiler.ProfileMask(), 0xF3FFu);
    // The window mask has bits 10, 11, 25 and 30. The first two are the instrument's read and
    // write, which the profile mask 0xF3FF leaves out. Bit 0 is not among them, so "other" gives
    // no line.
    EXPECT_EQ(profiler.SequenceWindowMask(), 0x42000C00u);
    Stamp(profiler, "20;*IDN?", CTimeProfiler::IEEE488_WR);
    Stamp(profiler, "20;SIM\nsecond line", CTimeProfiler::IEEE488_RD);
    Stamp(profiler, "other", 1u);  // in neither mask while profiling is off
    Stamp(profiler, "start", 1u << 25);
    // A line feed inside a name is kept, so the second stamp takes two lines of the buffer.
    EXPECT_EQ(Tpl(), "20;*IDN?\n20;SIM\nsecond line\nstart\n");
    EXPECT_EQ(Access::History(profiler), 0u);
}

TEST_F(TimeProfilerTest, TheLineCarriesTimeClassAndName) {
    kora::win32::ManualClock clock(0, 1767226354567);  // 00:12:34.567 UTC
    std::vector<std::string> lines;
    // A lambda without captures can reach only variables of static storage, so a static pointer
    // leads it to the local vector. It is set in a separate statement because a static is
    // initialised just once.
    static std::vector<std::string>* sink = nullptr;
    sink = &lines;
    UIOutputCallbacks()[UI_CALLBACK_TPL] = {0, [](std::int32_t, const char* text) { sink->push_back(text); }};
    CTimeProfiler profiler(repository, &TestUIManager);
    Stamp(profiler, "20;*IDN?", CTimeProfiler::IEEE488_WR);
    // The callback table outlives this test, while the vector does not. It is reset before the
    // first ASSERT, which could leave the test early and keep the callback in place.
    UIOutputCallbacks()[UI_CALLBACK_TPL].Reset();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.front().substr(lines.front().find(',')), ",IEEE488_WR,20;*IDN?\n");
    // Starting at the first colon, the line has the seconds 34 and the milliseconds 567, joined by
    // a colon. What comes before it is not compared.
    EXPECT_EQ(lines.front().substr(lines.front().find(':')), ":34:567,IEEE488_WR,20;*IDN?\n");
}

TEST_F(TimeProfilerTest, MasksComeFromTheConfigurationOnce) {
    repository.SetLong("ProfilerBitMask", 0x0001, 3);
    {
        CTimeProfiler profiler(repository, &TestUIManager);
        EXPECT_EQ(profiler.ProfileMask(), 0xF3FFu);  // not read while profiling is off
    }
    repository.SetBool("EnableProfiling", true, 3);
    // A mask of 0 is a valid setting and is not replaced by the default: it turns all lines of the
    // window off.
    repository.SetLong("SequenceWindowBitMask", 0, 3);
    CTimeProfiler profiler(repository, &TestUIManager);
    EXPECT_TRUE(profiler.IsEnabled());
    EXPECT_EQ(profiler.ProfileMask(), 0x0001u);
    EXPECT_EQ(profiler.SequenceWindowMask(), 0u);
    Stamp(profiler, "w", CTimeProfiler::IEEE488_WR);
    Stamp(profiler, "r", CTimeProfiler::IEEE488_RD);
    EXPECT_EQ(Tpl(), "");
    // A later change does not reach a profiler that was made.
    repository.SetLong("SequenceWindowBitMask", 0x800, 3);
    // The new mask 0x800 is the very bit of this class, so a profiler that read the configuration
    // again would write a line here.
    Stamp(profiler, "w", CTimeProfiler::IEEE488_WR);
    EXPECT_EQ(Tpl(), "");
}

TEST_F(TimeProfilerTest, TheProfilerHoldsTheDataLoggerAdapter) {
    CTimeProfiler profiler(repository, &TestUIManager);
    CXMLDataLoggerAdapter* adapter = CXMLDataLoggerAdapter::GetInstance();
    // The profiler gets the shared instance in its constructor, and the profiler's own shared
    // instance on the next line holds the same one.
    EXPECT_EQ(Access::Adapter(profiler), adapter);
    EXPECT_EQ(Access::Adapter(*CTimeProfiler::GetInstance()), adapter);
    // Taking the adapter makes no logger: it starts empty, at id -1.
    EXPECT_EQ(adapter->CurrentId(), -1);
    // Without a logger the answer is false, although an empty TestCollectionLog counts as passed.
    EXPECT_FALSE(adapter->IsPassed());
}

TEST_F(TimeProfilerTest, RecordingKeepsStartsOfProfiledClasses) {
    repository.SetBool("EnableProfiling", true, 3);
    // A start is kept only when recording is on and its class is in the profile mask. Here 1 << 2
    // is part of 0xF3FF and the write class 0x800 is not, so one of the three stamps remains.
    CTimeProfiler profiler(repository, &TestUIManager);
    Stamp(profiler, "alg", 1u << 2);
    EXPECT_EQ(Access::History(profiler), 0u);  // recording is off
    Access::SetRecording(profiler, true);
    Stamp(profiler, "alg", 1u << 2);
    Stamp(profiler, "write", CTimeProfiler::IEEE488_WR);  // not in the profile mask
    EXPECT_EQ(Access::History(profiler), 1u);
}

TEST(TimeProfilerClassNames, TheLowestSetBitNamesTheClass) {
    // With several bits set, the lowest one decides: 0x6 has bits 1 and 2 and gets the name of bit
    // 1, and 0xC00 gets that of 0x400. A value of 0 has no bit and shares its name with bit 0.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0, "OTHER"},
        {1, "OTHER"},
        {0x6, "ALG_MGR"},
        {0x400, "IEEE488_RD"},
        {0xC00, "IEEE488_RD"},
        {0x800, "IEEE488_WR"},
        {0x1000, "RF_LINK_MGR"},
        {0x2000, "PLACEHOLDER"},
        {0x4000, "PLACEHOLDER"},
        {0x8000, "PLACEHOLDER"},
        {0x10000, "BRIX_LOG_IO"},
        {1u << 25, "BRIX_LOG_C_HIGH_LEVEL_START"},
        {1u << 30, "BRIX_LOG_C_HIGH_LEVEL_STOP"},
        {0x80000000u, "LOG_LEVEL_TRANSLATE_ERROR"},
    };
    for (const auto& [value, name] : cases) {
        // The text starts filled, so a call that wrote nothing would fail the comparison.
        std::string text = "unchanged";
        CTimeProfiler::profileClassToString(value, text);
        EXPECT_EQ(text, name) << std::hex << value;
    }
}

TEST_F(TimeProfilerTest, NestingTextJoinsTheOpenNames) {
    CTimeProfiler profiler(repository, &TestUIManager);
    std::string text;
    profiler.GetNestingText(text);
    EXPECT_EQ(text, "---");
    Access::PushOpenName(profiler, "A");
    Access::PushOpenName(profiler, "B");
    profiler.GetNestingText(text);
    // The names stand in the order they were opened, with one space between them. The earlier
    // "---" is gone, so the text is replaced and not extended.
    EXPECT_EQ(text, "A B");
}

TEST(TimeProfilerStamps, IdsComeFromOneCounterAcrossThreads) {
    // All four vectors exist before the first thread starts, and each thread adds only to its own,
    // so the ids are collected without a lock.
    std::vector<std::vector<std::int32_t>> ids(4);
    std::vector<std::thread> threads;
    for (auto& own : ids) {
        threads.emplace_back([&own] {
            for (int i = 0; i < 1000; ++i)
                own.push_back(CTimeProfiler::CTimestamp("s", 1).m_id);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::set<std::int32_t> all;
    for (const auto& own : ids)
        all.insert(own.begin(), own.end());
    // A set drops duplicates, so 4 * 1000 entries mean that no id was given twice.
    EXPECT_EQ(all.size(), 4000u);
    const CTimeProfiler::CTimestamp next("n", 1);
    // The counter goes up by one: the next stamp gets the largest id so far plus one, as no other
    // stamp is made in between.
    EXPECT_EQ(next.m_id, *all.rbegin() + 1);
}

TEST_F(TimeProfilerTest, TheClosePathWorksOnceRecordingIsOn) {
    repository.SetBool("EnableProfiling", true, 3);
    // From 0xFFFFFF00, an advance of 0x180 takes the 32-bit counter past its end to 0x80. Unsigned
    // subtraction still gives 0x180, so the duration is right across the wrap.
    kora::win32::ManualClock clock(0xFFFFFF00ull);  // the tick counter wraps during the stamp
    CTimeProfiler profiler(repository, &TestUIManager);
    {
        // An unlinked stamp changes nothing.
        CTimeProfiler::CTimestamp stamp("alg", 1u << 2);
        // The record is open, but the stamp's m_profiler is not set, so the end of the stamp at
        // the closing brace adds no statistics.
        Access::Open(profiler, stamp);
    }
    EXPECT_EQ(Access::Statistics(profiler, 1u << 2, "alg"), std::make_pair(0, 0));

    Access::SetRecording(profiler, true);
    std::int32_t id = 0;
    for (int round = 0; round < 2; ++round) {
        CTimeProfiler::CTimestamp stamp("alg", 1u << 2);
        id = stamp.m_id;
        Access::Open(profiler, stamp);
        Access::PushOpenName(profiler, "alg");
        // This link is what lets the end of the stamp reach the profiler. The record and the open
        // name must be in place before the round ends, since the stamp closes there, after the
        // clock has moved on.
        stamp.m_profiler = &profiler;
        clock.Advance(0x180);
    }
    // Both rounds have the same class and name and so share one entry: 2 stamps and 2 * 0x180 =
    // 0x300 ticks.
    EXPECT_EQ(Access::Statistics(profiler, 1u << 2, "alg"), std::make_pair(2, 0x300));
    // The id is copied out of the loop because its stamp is gone; the duration kept under it is
    // that of the second round alone.
    EXPECT_EQ(Access::ClosedDuration(profiler, id), 0x180u);
    EXPECT_FALSE(Access::IsOpen(profiler, id));
    // Each close also takes its name off the open names, so none is left over for later nesting
    // texts.
    EXPECT_EQ(Access::OpenNames(profiler), 0u);
}

}  // namespace
