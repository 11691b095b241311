#pragma once
// What the API's functions share inside the library: the name line and the
// guard that keeps exceptions inside the API.

#include <cstdint>

#include "XRalTypes.h"

class Diag_FTM;

// The connection object of a handle, with the function's name line (at
// LOG_C_HIGH_LEVEL_START) written through it first; null without one.
Diag_FTM* XRal_ResolveWithNameLine(XRAL_HANDLE handle, const char* name);

// Writes an output the caller may have left null.
template <class T>
void XRal_Put(T* out, T value) {
    if (out != nullptr)
        *out = value;
}

// Runs an API body: 1 for true, 0 for false or anything thrown.
template <class Body>
std::uint8_t XRal_Guarded(Body&& body) {
    try {
        return body() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}
