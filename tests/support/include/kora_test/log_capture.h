#pragma once
// A log sink of the host that keeps its lines, and a helper that writes to it,
// for the code under test to log through. The test links the host library.

#include <memory>
#include <string>
#include <vector>

#include "KORA_LogServices.h"

namespace kora_test {

struct LogCapture {
    std::shared_ptr<KORA_LogServices> services = std::make_shared<KORA_LogServices>();
    KORA_LogServicesHelper helper{services};

    KORA_LogServicesHelper* get() { return &helper; }
    std::vector<KORA_LogLine> Lines() const { return services->GetLines(); }
    void Clear() { services->ClearLines(); }
    // The texts of the error lines, in order.
    std::vector<std::string> Errors() const {
        std::vector<std::string> texts;
        for (const KORA_LogLine& line : services->GetLines()) {
            if (line.kind == KORA_LogKind::Error) {
                texts.push_back(line.text);
            }
        }
        return texts;
    }
    // The codes of the error lines, in order.
    std::vector<int> ErrorCodes() const {
        std::vector<int> codes;
        for (const KORA_LogLine& line : services->GetLines()) {
            if (line.kind == KORA_LogKind::Error) {
                codes.push_back(line.code);
            }
        }
        return codes;
    }
    // Every line, one a line, for a failure message.
    std::string Text() const {
        std::string text;
        for (const KORA_LogLine& line : services->GetLines())
            text += line.text + "\n";
        return text;
    }
    // Whether a line reads `text` exactly.
    bool Contains(const std::string& text) const {
        for (const KORA_LogLine& line : services->GetLines()) {
            if (line.text == text) {
                return true;
            }
        }
        return false;
    }
};

}  // namespace kora_test
