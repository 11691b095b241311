#pragma once
// Types the connection object and the API share.

#include <cstdint>

// The handset handle: an opaque pointer-sized value naming one connection
// context (null names none). Every context created gets a value of its own.
using XRAL_HANDLE = void*;

// The process-wide transport choice, and the mode a connection object is built for.
inline constexpr std::int32_t XRAL_LIBRARY_MODE_SERLINK = 0;  // own serial port or caller-supplied callbacks
inline constexpr std::int32_t XRAL_LIBRARY_MODE_ZONR = 1;     // the phone-server tool
inline constexpr std::int32_t XRAL_LIBRARY_MODE_WENK = 2;     // the service bus
