#pragma once
// The readers of an instrument's device configuration string, as the
// equipment-communication manager applies them: items separated by '|' and
// written KEY=value; item 1 chooses the connection (TYPE=ADDRESS or a bare GPIB
// address), item 2 names the RF ports, a "USRDLL=" item from item 3 on routes
// the connection through a user transport library.
//
// These functions only read texts: they never throw, never log, and report
// problems as the manager's message texts, which the manager then logs.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace EquipmentConfigString {

// Splits on '|' and keeps every piece, empty ones included ("A||B" gives "A",
// "" and "B"); never empty (an empty text gives one empty piece).
std::vector<std::string> SplitItems(std::string_view text);

// Splits on the separator, keeping empty pieces.
std::vector<std::string> SplitKeepEmpty(std::string_view text, std::string_view separator);

// Splits on the separator and drops empty pieces ("a::b:c" on ":" gives a, b, c).
std::vector<std::string> SplitDropEmpty(std::string_view text, std::string_view separator);

// The leading decimal number of a text as a standard string-to-int conversion
// reads it: blanks and a sign first, digits up to the first other character
// ("20abc" is 20). None when no digit leads or the value leaves the 32-bit range.
std::optional<int> LeadingInt(std::string_view text);

// GPIB address "GPIBx::y::INSTR" or "GPIBx::y::z::INSTR" (board x, primary y,
// secondary z). The numbers it could read are set; the others keep what the
// caller put there.
struct GpibAddressResult {
    std::vector<std::string> reports;  // "Unknown GPIB Connection String" texts, in order
    bool numbersReadable = true;       // false: a piece holds no number or one out of range
};
GpibAddressResult ParseGpibAddress(const std::string& address, int& pad, int& sad, int& board);

enum class ConnectionType {
    Unknown,  // a TYPE other than GPIB, CONNECT and VISA
    Gpib,     // GPIB, CONNECT, or an item without '='
    Visa,
};

// What item 1 (and a "USRDLL=" item) of a device configuration string ask for.
struct ConnectionRequest {
    ConnectionType type = ConnectionType::Unknown;
    std::string address;  // the text after the first '=' (the whole item without one)
    std::optional<std::string> userLibrary;
    // GPIB only: the numbers, -1 when unset, and what their reading reported.
    int pad = -1;
    int sad = -1;
    int board = -1;
    GpibAddressResult gpib;
};
ConnectionRequest ParseConnection(std::string_view configuration);

// The RF port identifier of item 2 ("RF_PORT_ID=" or "RF_PORT_IDS=" followed by
// names), cut before its first comma; none when item 2 is missing or holds
// neither key.
std::optional<std::string> RfPortId(std::string_view configuration);

// Fields 2 and 3 of an RF port configuration "x:analyzer:generator" (fields
// split on ':' with empty ones dropped); none unless there are exactly three.
struct MciPorts {
    std::string analyzer;
    std::string generator;
};
std::optional<MciPorts> ParseMciPortConfig(std::string_view value);

// The report texts, with the qualified name of the reporting operation and a
// source line filled in.
inline constexpr char MANAGER_CLASS[] = "KORA_Utility_Vantor_Equipment_Communication_Manager";

}  // namespace EquipmentConfigString
