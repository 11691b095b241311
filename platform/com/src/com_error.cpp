/*
 * Turns HRESULT codes into English text and into thrown exceptions. Both _com_issue_error
 * overloads end in a throw, so code after such a call is not reached. The exception keeps the code
 * and the strings it is given; the message for the code is looked up only when ErrorMessage is
 * first called, through HResultMessage and its fixed table.
 */
#include "kora/com_error.h"

#include <cstdio>
#include <utility>

namespace kora::com {
namespace {

struct MessageEntry {
    uint32_t code;
    const char* text;
};

// The English texts the system gives for these codes (FormatMessage, without
// the final line break).
constexpr MessageEntry kMessages[] = {
    {0x00000000u, "The operation completed successfully."},
    {0x00000001u, "Incorrect function."},
    {0x8000FFFFu, "Catastrophic failure"},
    {0x80004001u, "Not implemented"},
    {0x80004002u, "No such interface supported"},
    {0x80004003u, "Invalid pointer"},
    {0x80004004u, "Operation aborted"},
    {0x80004005u, "Unspecified error"},
    {0x80010106u, "Cannot change thread mode after it is set."},
    {0x80020005u, "Type mismatch."},
    {0x80020008u, "Bad variable type."},
    {0x8002000Au, "Out of present range."},
    {0x80040110u, "Class does not support aggregation (or class object is remote)"},
    {0x80040111u, "ClassFactory cannot supply requested class"},
    {0x80040154u, "Class not registered"},
    {0x800401F0u, "CoInitialize has not been called."},
    {0x800401F3u, "Invalid class string"},
    {0x80070002u, "The system cannot find the file specified."},
    {0x80070003u, "The system cannot find the path specified."},
    {0x80070005u, "Access is denied."},
    {0x80070006u, "The handle is invalid."},
    {0x80070008u, "Not enough memory resources are available to process this command."},
    {0x8007000Eu, "Not enough memory resources are available to complete this operation."},
    {0x8007001Du, "The system cannot write to the specified device."},
    {0x8007001Eu, "The system cannot read from the specified device."},
    {0x80070057u, "The parameter is incorrect."},
    {0x80070070u, "There is not enough space on the disk."},
    {0x8007007Au, "The data area passed to a system call is too small."},
    {0x800700B7u, "Cannot create a file when that file already exists."},
    {0x800700DFu, "The file size exceeds the limit allowed and cannot be saved."},
    {0x800703ECu, "Invalid flags."},
    {0x80070459u, "No mapping for the Unicode character exists in the target multi-byte code page."},
    {0x800C0005u, "The system cannot locate the resource specified."},
    {0x800C0006u, "The system cannot locate the object specified."},
};

}  // namespace

std::string HResultMessage(HRESULT hr) {
    // The table holds unsigned codes, while a failed HRESULT is a negative number: -2147467259
    // becomes 0x80004005 here and then matches its entry.
    const auto code = static_cast<uint32_t>(hr);
    for (const MessageEntry& entry : kMessages) {
        if (entry.code == code)
            return entry.text;
    }
    // An unlisted code needs 24 characters and the terminator, so 32 bytes are enough; 0x80041234
    // gives "Unknown error 0x80041234".
    char text[32];
    std::snprintf(text, sizeof text, "Unknown error 0x%08X", code);
    return text;
}

_com_error::_com_error(HRESULT hr) : hr_(hr) {}

_com_error::_com_error(HRESULT hr, _bstr_t source, _bstr_t description)
    : hr_(hr), source_(std::move(source)), description_(std::move(description)) {}

_com_error::~_com_error() = default;

// Codes from 0x80040200 to 0x8004FFFF carry a 16-bit value counted from the lower end: 0x80040205
// gives 5 and 0x8004FFFF gives 0xFDFF. Zero is the answer for 0x80040200 itself and also for codes
// outside the range.
uint16_t _com_error::WCode() const {
    const auto code = static_cast<uint32_t>(hr_);
    return code >= 0x80040200u && code <= 0x8004FFFFu ? static_cast<uint16_t>(code - 0x80040200u) : 0;
}

// The text is built once and kept in message_, because the returned pointer must outlive this call
// and the string from HResultMessage is a temporary.
const char* _com_error::ErrorMessage() const {
    if (!message_)
        message_ = std::make_shared<const std::string>(HResultMessage(hr_));
    return message_->c_str();
}

void _com_issue_error(HRESULT hr) {
    throw _com_error(hr);
}

void _com_issue_error(HRESULT hr, const _bstr_t& description) {
    throw _com_error(hr, _bstr_t(), description);
}

}  // namespace kora::com
