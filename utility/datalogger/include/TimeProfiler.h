#pragma once
// CTimeProfiler: the utility library's process-wide timing profiler.
//
// Work worth timing is bracketed by a CTimestamp: construct it with a name and
// one profile-class bit, hand it to StartTimestamp, do the work, let it go out
// of scope. Two masks, read once from the framework's repository when the
// profiler is made, decide what a start does:
//  * the profile mask ("ProfilerBitMask", read only when "EnableProfiling" is
//    true; 0xF3FF otherwise or when absent) selects the classes whose start is
//    taken, under the lock, into a timing record (local time, tick count,
//    nesting text), kept only while recording is on;
//  * the sequence-window mask ("SequenceWindowBitMask", 0x42000C00 when
//    absent) selects the classes whose start is written at once as one tpl line
//    through the UI manager (LogTplLine), outside the lock.
// With no configuration, every instrument write (IEEE488_WR) and read
// (IEEE488_RD) gives one tpl line and nothing is recorded.
//
// The close path (EndTimestamp with its open records, open-name stack,
// statistics and closed durations) is complete but inert: nothing switches
// recording on, nothing registers open records or pushes names, and the
// equipment transports make their stamps without a profiler link, so their
// destruction changes nothing.
//
// Thread safety: any thread may start stamps; the containers are guarded by
// one lock, the masks are tested once outside it and once inside, the stamp
// ids come from an atomic counter, and the instance is built once.

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "kora/win32_time.h"

class IGlobalRepository;
class IUIManager;
class CXMLDataLoggerAdapter;

class CTimeProfiler {
  public:
    // Profile classes: one bit each (bit i has the value 2^i); the name of a
    // class is the entry of the class-name table at the bit's index.
    static constexpr std::uint32_t IEEE488_RD = 1u << 10;
    static constexpr std::uint32_t IEEE488_WR = 1u << 11;
    static constexpr std::uint32_t DEFAULT_PROFILE_MASK = 0xF3FFu;
    static constexpr std::uint32_t DEFAULT_SEQUENCE_WINDOW_MASK = 0x42000C00u;

    class CTimestamp {
      public:
        // The id is taken from a process-wide counter that starts at 0.
        CTimestamp(std::string name, std::uint32_t profileClass);
        // Asks a linked profiler to close the stamp's record, then frees the name.
        virtual ~CTimestamp();
        CTimestamp(const CTimestamp&) = delete;
        CTimestamp& operator=(const CTimestamp&) = delete;

        std::string m_name;
        std::uint32_t m_class;
        CTimeProfiler* m_profiler = nullptr;  // nothing in the system sets it
        std::int32_t m_id;
    };

    struct CProfileRecord {
        std::uint32_t m_class = 0;
        std::string m_name;
        std::string m_nesting;
        std::uint32_t m_startTick = 0;  // GetTickCount
        std::uint32_t m_duration = 0;   // milliseconds; 0 until closed
        kora::win32::SYSTEMTIME m_startTime{};
    };

    // The process-wide profiler, built at the first call from the library's
    // repository (GetGlobalRepository), writing through GetUIManager.
    static CTimeProfiler* GetInstance();

    // A profiler reading its configuration from `repository` and writing its
    // tpl lines through what `uiManager` returns at each line (GetInstance
    // passes GetUIManager). A missing key gives its default. It takes the data
    // logger's adapter (CXMLDataLoggerAdapter::GetInstance) first.
    CTimeProfiler(IGlobalRepository& repository, IUIManager* (*uiManager)());
    virtual ~CTimeProfiler();
    CTimeProfiler(const CTimeProfiler&) = delete;
    CTimeProfiler& operator=(const CTimeProfiler&) = delete;

    void StartTimestamp(CTimestamp& stamp);
    void EndTimestamp(CTimestamp& stamp);

    // The name of the lowest set bit of the value ("OTHER" for 0).
    static void profileClassToString(std::uint32_t profileClass, std::string& name);
    // The open names from oldest to newest joined by blanks; "---" for none.
    void GetNestingText(std::string& text);
    // One tpl line: the time, the name and the class's name.
    void LogSequenceWindow(kora::win32::SYSTEMTIME time, const std::string& name, std::uint32_t profileClass);

    bool IsEnabled() const { return m_enabled; }
    std::uint32_t ProfileMask() const { return m_profileMask; }
    std::uint32_t SequenceWindowMask() const { return m_sequenceWindowMask; }

  private:
    CXMLDataLoggerAdapter* m_dataLoggerAdapter;  // the adapter singleton, taken when made; not used further
    bool m_enabled = false;
    std::uint32_t m_profileMask = DEFAULT_PROFILE_MASK;
    std::list<std::string> m_openNames;
    bool m_recording = false;
    std::map<std::int32_t, CProfileRecord> m_openRecords;
    std::list<CProfileRecord> m_history;
    std::map<std::pair<std::uint32_t, std::string>, std::pair<int, int>> m_statistics;
    std::map<std::int32_t, std::uint32_t> m_closedDurations;
    std::recursive_mutex m_lock;
    std::uint32_t m_sequenceWindowMask = DEFAULT_SEQUENCE_WINDOW_MASK;
    IUIManager* (*m_uiManager)();

    friend class CTimeProfilerTestAccess;
};
