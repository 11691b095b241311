#pragma once
// Time texts of the host. The sequence start time of a session is the text
// "YYYYMMDD_HHMMSS" (local time), the same text that every KORA_Device of the
// session returns from GetLogStartTime; it is safe in file names.

#include <cstddef>
#include <string>

#include "kora_export.h"

class KORA_EXPORT KORA_TimeHelper {
public:
    // Copies the session's start time into a buffer of 32 bytes; false (and an
    // empty text) when the session has none.
    static bool SequenceStartTime_String_Get(void* session, char* buffer);

    // --- host side --------------------------------------------------------
    // The current local time as "YYYYMMDD_HHMMSS".
    static std::string Now_String();
    // True when the text has the form YYYYMMDD_HHMMSS.
    static bool IsStartTimeText(const std::string& text);
};
