#pragma once
// Shared helpers of the frequency-manager tests: a log that keeps its lines
// (the shared one of every test), and the text and code of a thrown
// KORA_Exception.

#include <algorithm>
#include <optional>
#include <string>

#include "KORA_Exception.h"
#include "kora_test/log_capture.h"

namespace freq_test {

struct Thrown {
    std::string text;
    int code;
};

// The KORA_Exception that f throws, or nothing.
template <class F>
std::optional<Thrown> ThrownBy(F&& f) {
    try {
        f();
    } catch (const KORA_Exception& e) {
        return Thrown{e.get_ExceptionText(), e.get_ExceptionCode()};
    }
    return std::nullopt;
}

// The log keeps a message with its line breaks turned into blanks.
inline std::string AsLogged(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

using kora_test::LogCapture;

}  // namespace freq_test
