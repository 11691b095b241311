#pragma once
// Dynamic loading: LoadLibraryA, GetProcAddress, FreeLibrary, GetModuleHandleA
// and GetModuleFileNameA over dlopen.
//
// Kept from the real platform:
//  * LoadLibraryA takes a module name the Windows way ("GPIB-32.dll", "X",
//    "libX.so", or a path) and searches, as dynload.h describes, first beside
//    the library whose code calls LoadLibraryA (LoadLibraryA is an inline
//    function compiled into every caller, so it knows its module even through
//    tail calls), then in KORA_LIBRARY_PATH, then
//    through the dynamic loader; names match case-insensitively. Loading a
//    module again returns the same HMODULE and counts up; FreeLibrary counts
//    down and unloads at zero. A failure returns NULL with GetLastError()
//    ERROR_MOD_NOT_FOUND (no such file) or ERROR_BAD_EXE_FORMAT (a file that
//    does not load), and LastLoadError() gives a readable text for the
//    calling thread.
//  * GetProcAddress finds exported symbols by name (ERROR_PROC_NOT_FOUND
//    otherwise).
//  * GetModuleHandleA(NULL) is the executable; GetModuleHandleA(name) finds an
//    already loaded module by the same name rules ("KORA_CORE_DLL" finds
//    libKORA_Core_DLL.so) without loading or counting it.
//  * GetModuleFileNameA writes the full path in Windows form
//    (NativeToWindowsPath: "C:\..." under KORA_ROOT, "Z:\..." elsewhere), cut
//    to the buffer with a terminating zero; a cut name returns the buffer size
//    and sets ERROR_INSUFFICIENT_BUFFER.
//
// Left out: ordinals (a name below 0x10000 fails with ERROR_PROC_NOT_FOUND),
// LoadLibraryEx flags, resources, DllMain notifications. Modules are loaded
// with RTLD_NOW | RTLD_LOCAL, so their symbols do not leak into each other.

#include <string>

#include "kora/win32_base.h"

namespace kora::win32 {

using HINSTANCE = struct HINSTANCE__*;
using HMODULE = HINSTANCE;
// A generic function pointer, cast to the real type by the caller (void() so
// that the cast passes -Wcast-function-type).
using FARPROC = void (*)();

// LoadLibraryA with "beside the loading library" meaning the module that holds
// `addressInCaller` (any code or data address of it).
KORA_EXPORT HMODULE LoadLibraryBeside(LPCSTR fileName, const void* addressInCaller);

// Every module that calls LoadLibraryA compiles its own hidden copy of it, so the
// anchor below lies in the calling module (a return address would not: a tail
// call makes it the caller's caller).
__attribute__((visibility("hidden"))) inline HMODULE LoadLibraryA(LPCSTR fileName) {
    static const char anchor = 0;
    return LoadLibraryBeside(fileName, &anchor);
}
KORA_EXPORT BOOL FreeLibrary(HMODULE module);
KORA_EXPORT FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
KORA_EXPORT HMODULE GetModuleHandleA(LPCSTR moduleName);
KORA_EXPORT DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);

// What went wrong in the calling thread's last failed LoadLibraryA or
// GetProcAddress: the module or symbol name, where it was looked for, and the
// loader's own message.
KORA_EXPORT std::string LastLoadError();

// The native path of a module (the executable for NULL); empty when unknown.
KORA_EXPORT std::string ModuleNativePath(HMODULE module);

}  // namespace kora::win32
