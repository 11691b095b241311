#pragma once
// Named file mappings backed by memory, shared by every library of the process.
//
// Kept from the real platform: CreateFileMappingA on INVALID_HANDLE_VALUE (the
// paging file) creates the named mapping or opens it when the name exists, then
// setting ERROR_ALREADY_EXISTS (the existing size stays); OpenFileMappingA opens
// an existing name or fails with ERROR_FILE_NOT_FOUND; new memory is
// zero-filled; MapViewOfFile maps the whole mapping (size 0) or a part at an
// offset that is a multiple of the allocation granularity (64 KB), read-only
// for FILE_MAP_READ; every view of one mapping shows the same bytes; a mapping
// lives while any handle or view of it exists, and its name is free again once
// the last one is gone. Names are compared exactly, after dropping a "Local\" or
// "Global\" prefix.
//
// Left out: mappings of files (a real file handle is refused with
// ERROR_INVALID_HANDLE), sharing with other processes (the registry is
// process-wide: that is what the libraries of one process need), security
// descriptors (ignored), FILE_MAP_COPY and execute access, and the view
// address hint of MapViewOfFileEx.

#include "kora/win32_base.h"

namespace kora::win32 {

inline constexpr DWORD PAGE_READONLY = 0x02;
inline constexpr DWORD PAGE_READWRITE = 0x04;
inline constexpr DWORD SEC_COMMIT = 0x08000000;
inline constexpr DWORD FILE_MAP_WRITE = 0x0002;
inline constexpr DWORD FILE_MAP_READ = 0x0004;
inline constexpr DWORD FILE_MAP_ALL_ACCESS = 0x000F001F;

KORA_EXPORT HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect,
                                      DWORD maximumSizeHigh, DWORD maximumSizeLow, LPCSTR name);
KORA_EXPORT HANDLE OpenFileMappingA(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);
KORA_EXPORT LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD fileOffsetHigh,
                                 DWORD fileOffsetLow, SIZE_T numberOfBytesToMap);
KORA_EXPORT BOOL UnmapViewOfFile(LPCVOID baseAddress);

// Named mappings that exist now (tests check that nothing outlives its users).
KORA_EXPORT std::size_t NamedFileMappingCount();

}  // namespace kora::win32
