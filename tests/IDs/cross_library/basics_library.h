#pragma once
// Entry points of the two test-only libraries test_basics_a and test_basics_b
// (basics_library.cpp, built once per library with its own prefix).

#include <cstddef>
#include <cstdint>

#include "kora_export.h"

class IApplicationExceptionReporter;

#define KORA_BASICS_DECLARE(prefix)                                                                          \
    extern "C" {                                                                                             \
    /* Addresses of the library's own tables. */                                                             \
    KORA_EXPORT const void* prefix##_rf_mode_table();                                                        \
    KORA_EXPORT const void* prefix##_call_list();                                                            \
    /* The library's report sink (a singleton of the framework exception). */                                \
    KORA_EXPORT IApplicationExceptionReporter* prefix##_set_reporter(IApplicationExceptionReporter* r);      \
    KORA_EXPORT void prefix##_report(const char* errorName, const char* text);                               \
    KORA_EXPORT std::int32_t prefix##_category_of(const char* errorName);                                    \
    /* FormatCallbackEventValue of the library, written over "previous" into out. */                         \
    KORA_EXPORT std::size_t prefix##_format_callback_event(std::int32_t value, char* out, std::size_t size); \
    /* Throwers: these let an exception leave the library on purpose. */                                     \
    KORA_EXPORT void prefix##_throw_brix(std::int32_t rfMode);                                               \
    KORA_EXPORT void prefix##_throw_app(const char* errorName);                                              \
    /* Catchers: 1 when the other library's exception is caught by type with its fields, */                  \
    /* 0 when nothing was thrown, -1 when only a catch-all caught it. */                                     \
    KORA_EXPORT int prefix##_catch_brix(void (*thrower)(std::int32_t), std::int32_t rfMode);                 \
    KORA_EXPORT int prefix##_catch_app(void (*thrower)(const char*), const char* errorName);                 \
    }

KORA_BASICS_DECLARE(test_basics_a)
KORA_BASICS_DECLARE(test_basics_b)
