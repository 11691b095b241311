#pragma once
// The host's per-session collector of numeric error codes: an ordered list,
// duplicates kept.

#include <vector>

#include "kora_export.h"

class KORA_EXPORT ErrorCodeLogger {
public:
    // The logger of a session (a process-wide detached one for a null session).
    static ErrorCodeLogger* getErrorCodeLogger(void* session);

    ErrorCodeLogger();
    ~ErrorCodeLogger();

    void addErrorCode(int code);

    // --- host side --------------------------------------------------------
    const std::vector<int>& getErrorCodes() const { return m_Codes; }
    void clear() { m_Codes.clear(); }

private:
    std::vector<int> m_Codes;
};
