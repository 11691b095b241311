// Text helpers.
#include <strings.h>

#include <cctype>

#include "kora/win32_string.h"

namespace kora::win32 {

// Compares text without regard to case and converts it in place, accepting null pointers
// throughout: the comparisons give them a place in the order, and the converters hand them back.
int lstrcmpiA(LPCSTR a, LPCSTR b) {
    // NULL sorts before every text, as on Windows.
    if (a == nullptr || b == nullptr)
        return a == b ? 0 : (a == nullptr ? -1 : 1);
    return strcasecmp(a, b);
}

int _stricmp(const char* a, const char* b) {
    return lstrcmpiA(a, b);
}

// A count of 0 makes two non-null strings equal, but null still differs from non-null.
int _strnicmp(const char* a, const char* b, std::size_t count) {
    if (a == nullptr || b == nullptr)
        return a == b ? 0 : (a == nullptr ? -1 : 1);
    return strncasecmp(a, b, count);
}

char* _strlwr(char* text) {
    if (text == nullptr)
        return nullptr;
    // The unsigned char cast matters because std::tolower is undefined for negative values other
    // than EOF.
    for (char* p = text; *p; ++p)
        *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return text;
}

char* _strupr(char* text) {
    if (text == nullptr)
        return nullptr;
    for (char* p = text; *p; ++p)
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return text;
}

}  // namespace kora::win32
