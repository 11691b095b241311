#pragma once
// Processes of other programs, the computer name and debug output.
//
// The process list is a seam, never a view of the real system: a snapshot
// (CreateToolhelp32Snapshot) lists only the processes that tests scripted with
// AddScriptedProcess, and OpenProcess / TerminateProcess act only on those
// entries. No call here can end, signal or even see a real process, so code
// that "ends every running phone-server tool" is harmless and testable.
//
// Kept from the real platform: the PROCESSENTRY32 walk with Process32First /
// Process32Next (ERROR_NO_MORE_FILES at the end; dwSize must be set), a
// snapshot that does not change when the list does, OpenProcess failing with
// ERROR_INVALID_PARAMETER for an unknown id and ERROR_ACCESS_DENIED for a
// process that may not be opened, TerminateProcess ending the process with the
// given exit code (it leaves later snapshots). GetComputerNameA gives the host
// name in upper case, at most MAX_COMPUTERNAME_LENGTH (15) characters, with
// ERROR_BUFFER_OVERFLOW and the needed size for a short buffer.
// OutputDebugStringA goes to the installed sink, or to stderr when
// KORA_DEBUG_OUTPUT is set to 1, and is dropped otherwise (no debugger).
//
// Left out: thread, heap and module snapshots (asking for them is accepted; the
// lists are empty), every process right but PROCESS_TERMINATE and
// PROCESS_QUERY_INFORMATION, wide-character entries.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kora/win32_base.h"

namespace kora::win32 {

inline constexpr DWORD TH32CS_SNAPHEAPLIST = 0x00000001;
inline constexpr DWORD TH32CS_SNAPPROCESS = 0x00000002;
inline constexpr DWORD TH32CS_SNAPTHREAD = 0x00000004;
inline constexpr DWORD TH32CS_SNAPMODULE = 0x00000008;
inline constexpr DWORD TH32CS_SNAPALL = 0x0000000F;
inline constexpr DWORD PROCESS_TERMINATE = 0x0001;
inline constexpr DWORD PROCESS_QUERY_INFORMATION = 0x0400;
inline constexpr DWORD ERROR_NO_MORE_FILES = 18;
inline constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;

struct PROCESSENTRY32 {
    DWORD dwSize;
    DWORD cntUsage;
    DWORD th32ProcessID;
    ULONG_PTR th32DefaultHeapID;
    DWORD th32ModuleID;
    DWORD cntThreads;
    DWORD th32ParentProcessID;
    LONG pcPriClassBase;
    DWORD dwFlags;
    CHAR szExeFile[MAX_PATH];
};
using LPPROCESSENTRY32 = PROCESSENTRY32*;

KORA_EXPORT HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId);
KORA_EXPORT BOOL Process32First(HANDLE snapshot, LPPROCESSENTRY32 entry);
KORA_EXPORT BOOL Process32Next(HANDLE snapshot, LPPROCESSENTRY32 entry);
KORA_EXPORT HANDLE OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId);
KORA_EXPORT BOOL TerminateProcess(HANDLE process, UINT exitCode);
KORA_EXPORT BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);

KORA_EXPORT BOOL GetComputerNameA(LPSTR buffer, LPDWORD size);
KORA_EXPORT void OutputDebugStringA(LPCSTR text);

// The scripted process list.
struct ScriptedProcess {
    DWORD id = 0;
    std::string exeFile;      // as Process32* report it ("ZONRServer.exe")
    bool mayOpen = true;      // false: OpenProcess fails with ERROR_ACCESS_DENIED
    bool terminated = false;  // set by TerminateProcess
    DWORD exitCode = 0;       // the code TerminateProcess gave
};
// Adds a process and returns its id (ids count up from 10000, never 0 and never
// this process's id).
KORA_EXPORT DWORD AddScriptedProcess(std::string_view exeFile, bool mayOpen = true);
KORA_EXPORT void ClearScriptedProcesses();
// Every scripted process, terminated ones included, in the order added.
KORA_EXPORT std::vector<ScriptedProcess> ScriptedProcesses();

// Replaces the host name that GetComputerNameA reports (empty: the real one).
KORA_EXPORT void SetComputerNameForTesting(std::string_view name);
// Receives every OutputDebugStringA text (null: back to the default).
KORA_EXPORT void SetDebugOutputSink(std::function<void(std::string_view)> sink);

}  // namespace kora::win32
