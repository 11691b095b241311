#pragma once
// The error texts of the handset library's NV tool, by error code 0 to 30:
// an error name with a colon and advice, a bare error name, or a message.
// No operation of the NV store reports through them.

#include <cstddef>

inline constexpr std::size_t kNvToolErrorCount = 31;

// The text of a code; null outside 0 to 30.
const char* NvToolErrorText(int code);
