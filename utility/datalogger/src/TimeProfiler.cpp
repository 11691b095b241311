// The time profiler (see TimeProfiler.h).
#include "TimeProfiler.h"

#include <bit>

#include "ApplicationException.h"
#include "FrameworkConfig_IDs.h"
#include "FrameworkServices.h"
#include "TimeProfiler_tables.h"
#include "UIManager.h"
#include "XMLDataLoggerAdapter.h"

namespace {

// Shared by all stamps in the process. The atomic add gives each stamp its own number across
// threads, starting with 0, and the profiler's maps use it as their key.
std::atomic<std::int32_t> g_nextStampId{0};

}  // namespace

CTimeProfiler::CTimestamp::CTimestamp(std::string name, std::uint32_t profileClass)
    : m_name(std::move(name)), m_class(profileClass), m_id(g_nextStampId.fetch_add(1)) {}

// Ends a stamp that still has its profiler when it goes out of scope. EndTimestamp clears the
// pointer once it has closed a record, so the destructor does not end that stamp again.
CTimeProfiler::CTimestamp::~CTimestamp() {
    if (m_profiler != nullptr)
        m_profiler->EndTimestamp(*this);
}

CTimeProfiler* CTimeProfiler::GetInstance() {
    // Built on the first call, which C++ makes safe across threads. The UI manager is handed over
    // as a function and not as a pointer, so it is looked up when needed and not while the
    // profiler is being built.
    static CTimeProfiler instance(FrameworkServices::Repository(),
                                  [] { return &FrameworkServices::UIManager(); });
    return &instance;
}

CTimeProfiler::CTimeProfiler(IGlobalRepository& repository, IUIManager* (*uiManager)())
    : m_dataLoggerAdapter(CXMLDataLoggerAdapter::GetInstance()), m_uiManager(uiManager) {
    // Each setting has its own try block, so one that cannot be read falls back to its default
    // without affecting the others. Profiling itself falls back to off.
    try {
        m_enabled = repository.GetBool(FrameworkConfigIDs::EnableProfiling);
    } catch (const CApplicationException&) {
        m_enabled = false;
    }
    if (m_enabled) {
        try {
            // The cast keeps the bit pattern, so a stored -1 becomes a mask with all 32 classes
            // set.
            m_profileMask = static_cast<std::uint32_t>(repository.GetLong(FrameworkConfigIDs::ProfilerBitMask));
        } catch (const CApplicationException&) {
            m_profileMask = DEFAULT_PROFILE_MASK;
        }
    }
    try {
        // Read even when profiling is off, because StartTimestamp tests this mask separately from
        // `m_enabled`.
        m_sequenceWindowMask =
            static_cast<std::uint32_t>(repository.GetLong(FrameworkConfigIDs::SequenceWindowBitMask));
    } catch (const CApplicationException&) {
        m_sequenceWindowMask = DEFAULT_SEQUENCE_WINDOW_MASK;
    }
}

CTimeProfiler::~CTimeProfiler() = default;

void CTimeProfiler::StartTimestamp(CTimestamp& stamp) {
    // A class is a bit in the mask: class 0x80 passes a mask of 0x84, class 0x01 does not, and
    // class 0 passes none.
    if (m_enabled && (m_profileMask & stamp.m_class) != 0) {
        CProfileRecord record;
        record.m_class = stamp.m_class;
        record.m_name = stamp.m_name;
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        kora::win32::SYSTEMTIME now{};
        kora::win32::GetLocalTime(&now);
        // Tested again now that the lock is held, since waiting for the lock may have taken time.
        if ((m_profileMask & stamp.m_class) != 0) {
            record.m_startTick = kora::win32::GetTickCount();
            // GetNestingText takes `m_lock` again on the same thread, so the mutex has to stay
            // recursive.
            GetNestingText(record.m_nesting);
            record.m_startTime = now;
            record.m_duration = 0;
            if (m_recording)
                m_history.push_back(record);
        }
    }
    // The lock above ended with its block, so the UI manager is called here without `m_lock` held.
    if ((m_sequenceWindowMask & stamp.m_class) != 0) {
        kora::win32::SYSTEMTIME now{};
        kora::win32::GetLocalTime(&now);
        LogSequenceWindow(now, stamp.m_name, stamp.m_class);
    }
}

void CTimeProfiler::EndTimestamp(CTimestamp& stamp) {
    if (!m_recording || !m_enabled)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const auto open = m_openRecords.find(stamp.m_id);
    if (open == m_openRecords.end() || (m_profileMask & stamp.m_class) == 0)
        return;
    if (!m_openNames.empty())
        m_openNames.pop_back();
    CProfileRecord& record = open->second;
    record.m_duration = kora::win32::TickDiff(kora::win32::GetTickCount(), record.m_startTick);
    const auto key = std::make_pair(stamp.m_class, stamp.m_name);
    const auto found = m_statistics.find(key);
    if (found == m_statistics.end()) {
        // Each class and name pair maps to a count and a total in milliseconds; ends of 30 and 50
        // give 2 and 80.
        m_statistics.emplace(key, std::make_pair(1, static_cast<int>(record.m_duration)));
    } else {
        found->second.first += 1;
        found->second.second += static_cast<int>(record.m_duration);
    }
    kora::win32::SYSTEMTIME now{};
    kora::win32::GetLocalTime(&now);
    if (m_uiManager != nullptr) {
        // A failing UI manager must not stop the bookkeeping below. This call runs with `m_lock`
        // held.
        try {
            if (IUIManager* manager = m_uiManager())
                manager->EndTiming(now);
        } catch (const CApplicationException&) {
        }
    }
    // `record` refers into the map entry, so its duration has to be copied out before the erase
    // destroys it.
    m_closedDurations[stamp.m_id] = record.m_duration;
    m_openRecords.erase(open);
    stamp.m_profiler = nullptr;
}

void CTimeProfiler::profileClassToString(std::uint32_t profileClass, std::string& name) {
    // The lowest set bit picks the name: 0x80 gives index 7, "IEEE488", and 0x84 gives index 2,
    // "ALG". Zero is handled apart because countr_zero would return 32, one past the end of the
    // table.
    const int index = profileClass == 0 ? 0 : std::countr_zero(profileClass);
    name = TimeProfilerTables::PROFILE_CLASS_NAMES[index];
}

// Joins the open names with single spaces in the order they are held, or gives "---" when there
// are none. It locks for itself, so it can be called with or without the lock.
void CTimeProfiler::GetNestingText(std::string& text) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_openNames.empty()) {
        text = "---";
        return;
    }
    text.clear();
    for (const std::string& name : m_openNames) {
        if (!text.empty())
            text += ' ';
        text += name;
    }
}

void CTimeProfiler::LogSequenceWindow(kora::win32::SYSTEMTIME time, const std::string& name,
                                      std::uint32_t profileClass) {
    if (m_uiManager == nullptr)
        return;
    std::string className;
    profileClassToString(profileClass, className);
    // The profiler reports nothing of its own: a UI manager that cannot be
    // had costs the line, never the instrument I/O that is being timed.
    try {
        if (IUIManager* manager = m_uiManager())
            manager->LogTplLine(time, name, className);
    } catch (const CApplicationException&) {
    }
}
