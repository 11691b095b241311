#pragma once
// Shared helpers of the frequency-manager tests: a log that keeps its lines,
// and the text and code of a thrown KORA_Exception.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KORA_Exception.h"
#include "KORA_LogServices.h"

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

struct LogCapture {
    std::shared_ptr<KORA_LogServices> services = std::make_shared<KORA_LogServices>();
    KORA_LogServicesHelper helper{services};

    KORA_LogServicesHelper* get() { return &helper; }
    std::vector<KORA_LogLine> Lines() const { return services->GetLines(); }
    std::vector<std::string> Errors() const {
        std::vector<std::string> texts;
        for (const KORA_LogLine& line : services->GetLines()) {
            if (line.kind == KORA_LogKind::Error) {
                texts.push_back(line.text);
            }
        }
        return texts;
    }
    std::vector<int> ErrorCodes() const {
        std::vector<int> codes;
        for (const KORA_LogLine& line : services->GetLines()) {
            if (line.kind == KORA_LogKind::Error) {
                codes.push_back(line.code);
            }
        }
        return codes;
    }
};

}  // namespace freq_test
