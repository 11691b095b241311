#pragma once
// The Win32 and C runtime text helpers the libraries call.
//
// Kept: lstrcmpiA, _stricmp and _strnicmp compare without regard to the case of
// ASCII letters and answer <0, 0 or >0; _strlwr and _strupr change ASCII
// letters in place and return their argument.
// Left out: locale rules. Windows orders lstrcmpiA by its word sort (hyphens
// and apostrophes weigh less); here every byte compares by its value once
// letters are folded, so only equality is the same in every case.

#include <cstddef>

#include "kora/win32_base.h"

namespace kora::win32 {

KORA_EXPORT int lstrcmpiA(LPCSTR a, LPCSTR b);
KORA_EXPORT int _stricmp(const char* a, const char* b);
KORA_EXPORT int _strnicmp(const char* a, const char* b, std::size_t count);
KORA_EXPORT char* _strlwr(char* text);
KORA_EXPORT char* _strupr(char* text);

}  // namespace kora::win32
