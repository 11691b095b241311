#pragma once
// Folders and files named by Windows paths.
//
// Every call maps its Windows path through WindowsToNativePath (winpath.h), so
// "C:\Vantor\TARNIK\Temp\" becomes "$KORA_ROOT/Vantor/TARNIK/Temp" and nothing
// ever creates a file or folder whose name contains a backslash. Drive C: always
// exists on Windows, so the KORA_ROOT folder is created when a path below it is
// used and it is missing.
//
// Kept from the real platform:
//  * CreateDirectoryA creates one level: an existing folder fails with
//    ERROR_ALREADY_EXISTS (callers that ignore the result keep working), a
//    missing parent with ERROR_PATH_NOT_FOUND.
//  * PathFileExistsA is true for files and folders.
//  * GetFileAttributesA: FILE_ATTRIBUTE_DIRECTORY for folders,
//    FILE_ATTRIBUTE_READONLY when the owner may not write, FILE_ATTRIBUTE_NORMAL
//    for a plain file; INVALID_FILE_ATTRIBUTES with ERROR_FILE_NOT_FOUND or
//    ERROR_PATH_NOT_FOUND when nothing is there.
//  * CopyFileA replaces the target unless told to fail when it exists
//    (ERROR_FILE_EXISTS); the copy is written to a temporary name beside the
//    target and renamed, so the target is never a partial copy. A symbolic
//    link, a second name (hard link) or a non-regular file at the target is
//    refused with ERROR_ACCESS_DENIED, not replaced.
//  * DeleteFileA removes a file; a folder gives ERROR_ACCESS_DENIED.
//  * _fsopen opens with the stdio modes; every sharing mode is granted (Linux
//    files are shared). It opens through kora::files (kora/safe_file.h): a
//    write never follows a link at the name, never writes a file with a
//    second name or of another kind, and no open waits on a FIFO; the
//    reason of a refusal is kora::files::LastOpenError.
//
// Left out: attributes beyond the three above (hidden, system, archive, times),
// ACLs, file handles through CreateFileA (only serial ports open that way,
// win32_serial.h; every other name is refused, so no file is written past
// kora::files), long-path prefixes ("\\?\").

#include <cstdio>

#include "kora/win32_base.h"

namespace kora::win32 {

inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
inline constexpr int _SH_DENYRW = 0x10;
inline constexpr int _SH_DENYWR = 0x20;
inline constexpr int _SH_DENYRD = 0x30;
inline constexpr int _SH_DENYNO = 0x40;

KORA_EXPORT BOOL CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES attributes);
// Creates the folder and every missing parent; TRUE when the folder exists
// afterwards (also when it existed before). FALSE with the error of the level
// that failed; a file standing where a folder should be gives
// ERROR_ALREADY_EXISTS.
KORA_EXPORT BOOL CreateDirectoryTree(LPCSTR pathName);
KORA_EXPORT BOOL PathFileExistsA(LPCSTR path);
KORA_EXPORT DWORD GetFileAttributesA(LPCSTR fileName);
KORA_EXPORT BOOL CopyFileA(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists);
KORA_EXPORT BOOL DeleteFileA(LPCSTR fileName);
KORA_EXPORT std::FILE* _fsopen(const char* fileName, const char* mode, int shareFlag);

}  // namespace kora::win32
