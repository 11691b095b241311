/*
 * Appends error codes in call order, repeats included, to the logger kept in the session's
 * KORA_SessionServices.
 */
#include "ErrorCodeLogger.h"

#include "KORA_SessionServices.h"

ErrorCodeLogger* ErrorCodeLogger::getErrorCodeLogger(void* session) {
    return &KORA_SessionServices::Of(session).errorCodes;
}

ErrorCodeLogger::ErrorCodeLogger() = default;
ErrorCodeLogger::~ErrorCodeLogger() = default;

void ErrorCodeLogger::addErrorCode(int code) {
    m_Codes.push_back(code);
}
