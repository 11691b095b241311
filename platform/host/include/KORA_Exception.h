#pragma once
// The host's exception: a text and a numeric code. Thrown by value by the
// libraries (value parsers, frequency manager, path-loss manager) and caught by
// the host around every call it makes into a plug-in.
//
// It deliberately does not derive from std::exception: code that catches the
// standard exceptions (std::out_of_range from a list parser, say) must not catch
// this one by accident, and the runner catches both kinds separately.

#include <string>

#include "kora_export.h"

class KORA_EXPORT KORA_Exception {
public:
    KORA_Exception(const std::string& text, int code);
    KORA_Exception(const char* text, int code);
    KORA_Exception(const KORA_Exception&);
    KORA_Exception& operator=(const KORA_Exception&);
    virtual ~KORA_Exception();

    const char* get_ExceptionText() const;
    int get_ExceptionCode() const;

private:
    std::string m_Text;
    int m_Code;
};
