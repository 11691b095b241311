#pragma once
// The entry of the test-only libraries that each carry the framework (built
// twice from framework_probe_library.cpp), opened with dlopen by the tests.

#include <cstdint>

#include "kora_export.h"

class IGlobalRepository;
class IUIManager;

struct FrameworkProbe {
    // The library's repository and UI manager (each may throw the repository's
    // first-load exception).
    IGlobalRepository* (*repository)();
    IUIManager* (*uiManager)();
    // What the library's UI manager holds in a stream (0 log, 1 debug, 2 error,
    // 3 tpl); valid until the next call.
    const char* (*buffer)(int stream);
    // Reports an application exception in the library.
    void (*report)(const char* errorName, const char* text);
    // Throws an application exception out of the library.
    void (*throwApp)(const char* errorName);
    // 1 when the thrower's application exception is caught by type with its
    // error name, -1 when only a catch-all caught it, 0 when nothing was thrown.
    int (*catchApp)(void (*thrower)(const char*), const char* errorName);
    // Puts a text into the library's global-parameter table.
    void (*setGlobalParameter)(const char* name, const char* value);
};

extern "C" KORA_EXPORT const FrameworkProbe* framework_probe();
