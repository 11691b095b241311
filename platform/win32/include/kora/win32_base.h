#pragma once
// Base types, error codes and handles of the Win32 subset.
//
// Kept from the real platform: the widths of the Windows types (DWORD and ULONG
// are 32-bit unsigned, LONG is 32-bit signed, HANDLE is pointer-sized), the
// numeric values of the error and wait codes the libraries test, a last-error
// value per thread, and handles as opaque values that CloseHandle releases.
//
// Handles are entries of one process-wide table: a HANDLE holds a small encoded
// table index with a generation tag (never a pointer), so a stale or invented
// handle is refused with ERROR_INVALID_HANDLE instead of being dereferenced.
// HANDLE values stay below 2^32. NULL and INVALID_HANDLE_VALUE are never valid.
//
// Left out: security descriptors (accepted and ignored everywhere), handle
// inheritance, DuplicateHandle, and the full system message table
// (SystemErrorText knows the codes this layer produces).
//
// Everything lives in namespace kora::win32; this header makes the names visible
// in the global namespace, the way <windows.h> does, unless
// KORA_WIN32_NO_GLOBAL_NAMES is defined before including it.

#include <cstdint>
#include <string>

#include "kora_export.h"

namespace kora::win32 {

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using DWORD_PTR = std::uintptr_t;
using ULONG_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using SIZE_T = std::size_t;
using CHAR = char;
using WCHAR = char16_t;
using HANDLE = void*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPSTR = char*;
using LPCSTR = const char*;
using LPDWORD = DWORD*;
using LPLONG = LONG*;
using PHANDLE = HANDLE*;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

inline constexpr DWORD MAX_PATH = 260;
inline constexpr DWORD INFINITE = 0xFFFFFFFFu;
inline constexpr DWORD MAXDWORD = 0xFFFFFFFFu;

// Error codes (GetLastError).
inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD NO_ERROR = 0;
inline constexpr DWORD ERROR_INVALID_FUNCTION = 1;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_INVALID_DATA = 13;
inline constexpr DWORD ERROR_OUTOFMEMORY = 14;
inline constexpr DWORD ERROR_SHARING_VIOLATION = 32;
inline constexpr DWORD ERROR_NOT_SUPPORTED = 50;
inline constexpr DWORD ERROR_FILE_EXISTS = 80;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_BUFFER_OVERFLOW = 111;
inline constexpr DWORD ERROR_DISK_FULL = 112;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_INVALID_NAME = 123;
inline constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
inline constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD ERROR_BAD_EXE_FORMAT = 193;
inline constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr DWORD ERROR_MORE_DATA = 234;
inline constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
inline constexpr DWORD ERROR_NOT_OWNER = 288;
inline constexpr DWORD ERROR_TOO_MANY_POSTS = 298;
inline constexpr DWORD ERROR_INVALID_ADDRESS = 487;
inline constexpr DWORD ERROR_OPERATION_ABORTED = 995;
inline constexpr DWORD ERROR_IO_INCOMPLETE = 996;
inline constexpr DWORD ERROR_IO_PENDING = 997;
inline constexpr DWORD ERROR_IO_DEVICE = 1117;
inline constexpr DWORD ERROR_SERIAL_NO_DEVICE = 1118;
inline constexpr DWORD ERROR_MAPPED_ALIGNMENT = 1132;
inline constexpr DWORD ERROR_DEVICE_NOT_CONNECTED = 1167;
inline constexpr DWORD ERROR_NO_SYSTEM_RESOURCES = 1450;
inline constexpr DWORD ERROR_TIMEOUT = 1460;

// Wait results.
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_ABANDONED = 0x80;
inline constexpr DWORD WAIT_ABANDONED_0 = 0x80;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;
inline constexpr DWORD STILL_ACTIVE = 259;

inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

// Accepted and ignored: there is no access control between the objects of one
// user, and handles are never inherited.
struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
using PSECURITY_DESCRIPTOR = void*;
inline constexpr DWORD SDDL_REVISION_1 = 1;

// The last error of the calling thread.
KORA_EXPORT DWORD GetLastError();
KORA_EXPORT void SetLastError(DWORD error);

// Closes any handle of the table (events, mutexes, semaphores, threads, file
// mappings, serial ports, process snapshots and process handles).
KORA_EXPORT BOOL CloseHandle(HANDLE handle);

KORA_EXPORT DWORD GetCurrentProcessId();
KORA_EXPORT DWORD GetCurrentThreadId();

// Accepts any text and hands back a descriptor that only LocalFree accepts; the
// descriptor is ignored wherever it is passed.
KORA_EXPORT BOOL ConvertStringSecurityDescriptorToSecurityDescriptorA(LPCSTR sddl, DWORD revision,
                                                                      PSECURITY_DESCRIPTOR* descriptor,
                                                                      ULONG* size);
KORA_EXPORT HANDLE LocalFree(HANDLE memory);

// The system's message for an error code this layer produces, without a final
// line break ("The system cannot find the file specified."); other codes give
// "Unknown error <code>".
KORA_EXPORT std::string SystemErrorText(DWORD error);

// The Win32 error code for an errno value (ENOENT -> ERROR_FILE_NOT_FOUND, ...).
KORA_EXPORT DWORD ErrorFromErrno(int error);

// Number of live entries in the handle table (tests check that nothing leaks).
KORA_EXPORT std::size_t OpenHandleCount();

// Test seam: the next `count` creations of a kind fail (NULL, or
// INVALID_HANDLE_VALUE where Win32 returns that) with `error` as the last
// error; count 0 ends the injection. CreateEventA, CreateMutexA,
// CreateSemaphoreA, CreateThread (and _beginthread), CreateFileMappingA.
enum class CreationKind { Event, Mutex, Semaphore, Thread, FileMapping };
KORA_EXPORT void FailNextCreations(CreationKind kind, unsigned count, DWORD error = ERROR_NOT_ENOUGH_MEMORY);

}  // namespace kora::win32

#ifndef KORA_WIN32_NO_GLOBAL_NAMES
using namespace kora::win32;  // NOLINT: the stand-in for <windows.h> names its API globally
#endif
