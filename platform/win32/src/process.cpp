// The scripted process table, the computer name and debug output.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "handles.h"
#include "kora/win32_process.h"

namespace kora::win32 {
namespace {

// One lock guards every field here, and the functions below hold it only while they read or change
// the table. `nextId` keeps counting when the list is cleared, so an old handle does not come to
// mean a new process.
struct ProcessTable {
    std::mutex lock;
    std::vector<ScriptedProcess> processes;
    DWORD nextId = 10000;
    std::string computerName;
    std::function<void(std::string_view)> debugSink;
};

// The table is allocated once and not deleted, so destructors of other static objects can still
// use it while the program exits.
ProcessTable& Table() {
    static ProcessTable* table = new ProcessTable;
    return *table;
}

// A snapshot owns a copy of the entries, so processes added, terminated or cleared later do not
// change a walk already begun.
class SnapshotObject : public detail::Object {
  public:
    explicit SnapshotObject(std::vector<ScriptedProcess> entries)
        : Object(detail::Kind::Snapshot), entries_(std::move(entries)) {}
    // With the snapshot's own lock: the entry at the cursor, moving it on.
    BOOL Next(bool first, LPPROCESSENTRY32 entry) {
        // The caller must set `dwSize` before each walk. This check comes before the cursor moves,
        // so a rejected call skips no process.
        if (entry == nullptr || entry->dwSize < sizeof(PROCESSENTRY32))
            return detail::Fail(ERROR_INVALID_PARAMETER);
        std::lock_guard<std::mutex> guard(lock_);
        if (first)
            cursor_ = 0;
        // The cursor stays at the end, so further calls keep failing with the same error until a
        // first call resets it.
        if (cursor_ >= entries_.size())
            return detail::Fail(ERROR_NO_MORE_FILES);
        const ScriptedProcess& process = entries_[cursor_++];
        // The caller's size is kept aside because the memset below wipes it.
        const DWORD size = entry->dwSize;
        std::memset(entry, 0, sizeof(PROCESSENTRY32));
        entry->dwSize = size;
        entry->th32ProcessID = process.id;
        entry->cntThreads = 1;
        entry->th32ParentProcessID = GetCurrentProcessId();
        // At most MAX_PATH - 1 characters are copied, and the zeroed entry supplies the
        // terminator.
        const std::size_t length = std::min<std::size_t>(process.exeFile.size(), MAX_PATH - 1);
        std::memcpy(entry->szExeFile, process.exeFile.data(), length);
        return TRUE;
    }

  private:
    std::mutex lock_;
    std::vector<ScriptedProcess> entries_;
    std::size_t cursor_ = 0;
};

// Holds the id and not a pointer into the table, whose vector may move or be emptied. The calls
// below search for the id again each time, and fail with ERROR_INVALID_HANDLE once the table has
// been cleared.
class ProcessObject : public detail::Object {
  public:
    ProcessObject(DWORD id, DWORD access) : Object(detail::Kind::Process), id_(id), access_(access) {}
    DWORD id() const { return id_; }
    DWORD access() const { return access_; }

  private:
    DWORD id_;
    DWORD access_;
};

}  // namespace

// Without TH32CS_SNAPPROCESS the snapshot is valid but empty. Failure is INVALID_HANDLE_VALUE
// here, while OpenProcess gives null.
HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD) {
    std::vector<ScriptedProcess> entries;
    if (flags & TH32CS_SNAPPROCESS) {
        std::lock_guard<std::mutex> guard(Table().lock);
        for (const ScriptedProcess& process : Table().processes) {
            if (!process.terminated)
                entries.push_back(process);
        }
    }
    HANDLE handle = detail::InsertHandle(std::make_shared<SnapshotObject>(std::move(entries)));
    if (handle == nullptr)
        return INVALID_HANDLE_VALUE;
    SetLastError(ERROR_SUCCESS);
    return handle;
}

BOOL Process32First(HANDLE snapshot, LPPROCESSENTRY32 entry) {
    // The shared pointer keeps the snapshot alive for this call even if another thread closes the
    // handle meanwhile.
    auto object = detail::LookupAs<SnapshotObject>(snapshot, detail::Kind::Snapshot);
    return object ? object->Next(true, entry) : FALSE;
}

BOOL Process32Next(HANDLE snapshot, LPPROCESSENTRY32 entry) {
    auto object = detail::LookupAs<SnapshotObject>(snapshot, detail::Kind::Snapshot);
    return object ? object->Next(false, entry) : FALSE;
}

HANDLE OpenProcess(DWORD desiredAccess, BOOL, DWORD processId) {
    {
        std::lock_guard<std::mutex> guard(Table().lock);
        auto& processes = Table().processes;
        auto found = std::find_if(processes.begin(), processes.end(), [&](const ScriptedProcess& p) {
            // A terminated process counts as unknown here, though handles opened earlier still
            // reach its exit code.
            return p.id == processId && !p.terminated;
        });
        if (found == processes.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        if (!found->mayOpen) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
    }
    // The requested access is stored unchecked with the handle; TerminateProcess tests it later.
    HANDLE handle = detail::InsertHandle(std::make_shared<ProcessObject>(processId, desiredAccess));
    if (handle)
        SetLastError(ERROR_SUCCESS);
    return handle;
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
    auto object = detail::LookupAs<ProcessObject>(process, detail::Kind::Process);
    if (!object)
        return FALSE;
    if ((object->access() & PROCESS_TERMINATE) == 0)
        return detail::Fail(ERROR_ACCESS_DENIED);
    std::lock_guard<std::mutex> guard(Table().lock);
    for (ScriptedProcess& entry : Table().processes) {
        if (entry.id == object->id()) {
            // A second termination is refused, so the first exit code stands.
            if (entry.terminated)
                return detail::Fail(ERROR_ACCESS_DENIED);
            entry.terminated = true;
            entry.exitCode = exitCode;
            return TRUE;
        }
    }
    return detail::Fail(ERROR_INVALID_HANDLE);
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
    auto object = detail::LookupAs<ProcessObject>(process, detail::Kind::Process);
    if (!object)
        return FALSE;
    if (exitCode == nullptr)
        return detail::Fail(ERROR_INVALID_PARAMETER);
    // Unlike TerminateProcess, this asks for no particular access right on the handle.
    std::lock_guard<std::mutex> guard(Table().lock);
    for (const ScriptedProcess& entry : Table().processes) {
        if (entry.id == object->id()) {
            *exitCode = entry.terminated ? entry.exitCode : 259;  // STILL_ACTIVE
            return TRUE;
        }
    }
    return detail::Fail(ERROR_INVALID_HANDLE);
}

DWORD AddScriptedProcess(std::string_view exeFile, bool mayOpen) {
    std::lock_guard<std::mutex> guard(Table().lock);
    ProcessTable& table = Table();
    DWORD id = table.nextId++;
    // Keeps a scripted process from sharing this process's own id. If `nextId` is 10000 and so is
    // our id, the new process gets 10001 and the next one 10002.
    if (id == GetCurrentProcessId())
        id = table.nextId++;
    ScriptedProcess process;
    process.id = id;
    process.exeFile = std::string(exeFile);
    process.mayOpen = mayOpen;
    table.processes.push_back(std::move(process));
    return id;
}

void ClearScriptedProcesses() {
    std::lock_guard<std::mutex> guard(Table().lock);
    Table().processes.clear();
}

// Returns a copy that includes terminated entries, so a test can check which processes were ended
// and with what code.
std::vector<ScriptedProcess> ScriptedProcesses() {
    std::lock_guard<std::mutex> guard(Table().lock);
    return Table().processes;
}

// On entry `*size` is the room including the terminator. On success it becomes the length without
// it, and when the room is too small the length needed with it. For a host "bench-7.local" the
// name is "BENCH-7": 8 is needed, and success reports 7.
BOOL GetComputerNameA(LPSTR buffer, LPDWORD size) {
    if (size == nullptr)
        return detail::Fail(ERROR_INVALID_PARAMETER);
    std::string name;
    {
        std::lock_guard<std::mutex> guard(Table().lock);
        name = Table().computerName;
    }
    if (name.empty()) {
        char host[HOST_NAME_MAX + 1] = {};
        // The last byte is held back and stays zero, since gethostname need not terminate a name
        // it cuts short.
        if (gethostname(host, sizeof host - 1) != 0)
            return detail::Fail(detail::LastErrno());
        name = host;
    }
    // The NetBIOS name is the host name up to its first dot.
    name = name.substr(0, name.find('.'));
    if (name.size() > MAX_COMPUTERNAME_LENGTH)
        name.resize(MAX_COMPUTERNAME_LENGTH);
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (buffer == nullptr || *size < name.size() + 1) {
        *size = static_cast<DWORD>(name.size() + 1);
        return detail::Fail(ERROR_BUFFER_OVERFLOW);
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *size = static_cast<DWORD>(name.size());
    return TRUE;
}

void OutputDebugStringA(LPCSTR text) {
    if (text == nullptr)
        return;
    std::function<void(std::string_view)> sink;
    {
        std::lock_guard<std::mutex> guard(Table().lock);
        // The sink is copied and called after the lock is released. A sink that called back into
        // this table would otherwise deadlock, because the mutex is not recursive.
        sink = Table().debugSink;
    }
    if (sink) {
        sink(text);
        return;
    }
    // Without a sink the text is dropped unless the variable is exactly "1".
    if (const char* env = std::getenv("KORA_DEBUG_OUTPUT"); env && std::strcmp(env, "1") == 0) {
        std::fputs(text, stderr);
    }
}

void SetComputerNameForTesting(std::string_view name) {
    std::lock_guard<std::mutex> guard(Table().lock);
    Table().computerName = std::string(name);
}

// An empty function removes the sink and brings back the environment variable's choice.
void SetDebugOutputSink(std::function<void(std::string_view)> sink) {
    std::lock_guard<std::mutex> guard(Table().lock);
    Table().debugSink = std::move(sink);
}

}  // namespace kora::win32
