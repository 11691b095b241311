/*
 * Hands out a session's stored start time, formats the current local time and checks the shape of
 * such texts.
 */
#include "KORA_TimeHelper.h"

#include <cstring>
#include <ctime>

#include "KORA_Session.h"
#include "KORA_StringHelper.h"

namespace {
constexpr size_t kStartTimeBufferSize = 32;
}

// The buffer must hold 32 bytes; without a session or start time it is set to an empty string.
bool KORA_TimeHelper::SequenceStartTime_String_Get(void* session, char* buffer) {
    if (buffer == nullptr) {
        return false;
    }
    const KORA_Session* s = KORA_Session::FromHandle(session);
    if (s == nullptr || s->GetSequenceStartTime().empty()) {
        buffer[0] = '\0';
        return false;
    }
    KORA_StringHelper::StrCpy(buffer, s->GetSequenceStartTime().c_str(), kStartTimeBufferSize);
    return true;
}

std::string KORA_TimeHelper::Now_String() {
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    char text[32];
    strftime(text, sizeof(text), "%Y%m%d_%H%M%S", &local);
    return text;
}

// Checks only the shape, eight digits, '_' and six digits, so "99999999_999999" passes.
bool KORA_TimeHelper::IsStartTimeText(const std::string& text) {
    if (text.size() != 15 || text[8] != '_') {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        if (i != 8 && (text[i] < '0' || text[i] > '9')) {
            return false;
        }
    }
    return true;
}
