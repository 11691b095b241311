// The device configuration string readers of the equipment-communication
// manager.
#include "EquipmentConfigString.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

namespace EquipmentConfigString {
namespace {

// Turns device configuration text into connection settings. ParseConnection splits the text at
// "|", takes the type and address from the first item, looks for a user library from the third
// item on, and passes GPIB addresses to ParseGpibAddress. That parser collects its complaints in
// the result instead of logging or throwing, so the caller decides what to do with them. RfPortId
// and ParseMciPortConfig are separate readers built on the same splitting. Nothing here keeps
// state between calls.
std::vector<std::string> Split(std::string_view text, std::string_view separator, bool keepEmpty) {
    std::vector<std::string> pieces;
    for (;;) {
        // An empty separator would match at position 0 for ever, so it counts as not found and the
        // text comes back as one piece.
        const std::size_t at = separator.empty() ? std::string_view::npos : text.find(separator);
        const std::string_view piece = text.substr(0, at);
        // "a||b" split at "|" gives "a", "", "b" when empties are kept and "a", "b" when they are
        // dropped. Empty text with empties kept still gives one empty piece.
        if (keepEmpty || !piece.empty())
            pieces.emplace_back(piece);
        if (at == std::string_view::npos)
            return pieces;
        text.remove_prefix(at + separator.size());
    }
}

// "********** Unknown GPIB Connection String [<address>], expected format:<form>: Function,Line: <name>,<line>"
std::string GpibReport(const std::string& address, const char* expected, int line) {
    const std::string function = std::string(MANAGER_CLASS) + "::ParseGPIBAddress";
    return "********** Unknown GPIB Connection String [" + address + "], expected format:" + expected +
           ": Function,Line: " + function + "," + std::to_string(line);
}

constexpr char kEitherForm[] = "GPIBx::y::z::INSTR or GPIBx::y::INSTR";
constexpr char kSecondaryForm[] = "GPIBx::y::z::INSTR ";
constexpr char kPrimaryForm[] = "GPIBx::y::INSTR ";

// Sets `target` to the piece's number, or marks the result unreadable.
void ReadNumber(std::string_view piece, int& target, GpibAddressResult& result) {
    if (const std::optional<int> value = LeadingInt(piece))
        target = *value;
    else
        result.numbersReadable = false;
}

}  // namespace

std::vector<std::string> SplitItems(std::string_view text) {
    return Split(text, "|", true);
}

std::vector<std::string> SplitKeepEmpty(std::string_view text, std::string_view separator) {
    return Split(text, separator, true);
}

std::vector<std::string> SplitDropEmpty(std::string_view text, std::string_view separator) {
    return Split(text, separator, false);
}

// Reads the number at the start and ignores what follows it: " 12abc" gives 12 and "-3x" gives -3,
// while "abc" or a lone sign gives no value.
std::optional<int> LeadingInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t firstDigit = i;
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Stopping here after each digit keeps the 64-bit value from overflowing however long the
        // text is. 2147483648 itself passes, because it is valid with a minus sign; the range
        // check below rejects it without one.
        if (value > std::int64_t{2147483648})
            return std::nullopt;
    }
    if (i == firstDigit)
        return std::nullopt;
    if (negative)
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

// "GPIB1::5::INSTR" gives board 1, pad 5 and sad 0; "GPIB1::5::96::INSTR" gives sad 96. An output
// whose piece holds no number keeps the value the caller put there, so callers must set all three
// beforehand.
GpibAddressResult ParseGpibAddress(const std::string& address, int& pad, int& sad, int& board) {
    GpibAddressResult result;
    const std::vector<std::string> pieces = SplitKeepEmpty(address, "::");
    // With any other number of pieces it is unclear which piece is which, so nothing is read and
    // the three outputs stay untouched.
    if (pieces.size() != 3 && pieces.size() != 4) {
        result.reports.push_back(GpibReport(address, kEitherForm, __LINE__));
        return result;
    }
    const std::string& head = pieces[0];
    if (head.compare(0, 4, "GPIB") != 0) {
        result.reports.push_back(GpibReport(address, kSecondaryForm, __LINE__));
    } else if (head.size() == 4) {
        // A bare "GPIB" without a number means board 0.
        board = 0;
    } else {
        ReadNumber(std::string_view(head).substr(4), board, result);
    }
    // A wrong head does not end the parse; the remaining pieces are still read, so one call can
    // report several problems.
    ReadNumber(pieces[1], pad, result);
    if (pieces.size() == 3) {
        sad = 0;
        if (pieces[2] != "INSTR")
            result.reports.push_back(GpibReport(address, kPrimaryForm, __LINE__));
    } else {
        ReadNumber(pieces[2], sad, result);
        if (pieces[3] != "INSTR")
            result.reports.push_back(GpibReport(address, kSecondaryForm, __LINE__));
    }
    if (!result.numbersReadable) {
        // A piece without a number: the report of the form the address has.
        result.reports.push_back(
            GpibReport(address, pieces.size() == 3 ? kPrimaryForm : kSecondaryForm, __LINE__));
    }
    return result;
}

ConnectionRequest ParseConnection(std::string_view configuration) {
    ConnectionRequest request;
    const std::vector<std::string> items = SplitItems(configuration);
    // The first two items are not searched: item 0 is the connection and item 1 is the one
    // RfPortId reads. The first match wins.
    for (std::size_t i = 2; i < items.size(); ++i) {
        if (items[i].find("USRDLL=") != std::string::npos) {
            request.userLibrary = items[i].substr(7);
            break;
        }
    }
    // front() is valid even for an empty configuration, because SplitItems keeps empties and so
    // returns at least one item.
    const std::string& first = items.front();
    const std::size_t equals = first.find('=');
    // An item without "=" is taken whole as a GPIB address. Only the first "=" divides type from
    // address, so later ones stay in the address.
    const std::string type = equals == std::string::npos ? "GPIB" : first.substr(0, equals);
    request.address = equals == std::string::npos ? first : first.substr(equals + 1);
    if (type == "GPIB" || type == "CONNECT") {
        request.type = ConnectionType::Gpib;
        request.gpib = ParseGpibAddress(request.address, request.pad, request.sad, request.board);
    } else if (type == "VISA") {
        request.type = ConnectionType::Visa;
    }
    return request;
}

std::optional<std::string> RfPortId(std::string_view configuration) {
    const std::vector<std::string> items = SplitItems(configuration);
    if (items.size() < 2)
        return std::nullopt;
    const std::string& item = items[1];
    std::string value;
    if (item.find("RF_PORT_ID=") != std::string::npos)
        value = item.substr(11);
    else if (item.find("RF_PORT_IDS=") != std::string::npos)
        value = item.substr(12);
    else
        return std::nullopt;
    // Only the first of several ids is returned: "A1,A2" gives "A1".
    if (const std::size_t comma = value.find(','); comma != std::string::npos)
        value.erase(comma);
    return value;
}

std::optional<MciPorts> ParseMciPortConfig(std::string_view value) {
    // Empty fields vanish before the count, so "a:1:2" and "a::1:2" both give the ports "1" and
    // "2". The first field must be there but is not returned.
    const std::vector<std::string> fields = SplitDropEmpty(value, ":");
    if (fields.size() != 3)
        return std::nullopt;
    return MciPorts{fields[1], fields[2]};
}

}  // namespace EquipmentConfigString
