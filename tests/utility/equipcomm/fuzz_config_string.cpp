// Fuzz target of the device configuration string readers: any text is read
// without a crash, an overrun or a foreign exception, and what the readers give
// keeps the properties the callers rely on.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "EquipmentConfigString.h"
#include "kora_test/fuzz_require.h"

namespace {

namespace ecs = EquipmentConfigString;

using kora_test::Require;

// The C library's conversion, as the reader's contract names it.
std::optional<int> ReferenceInt(const std::string& text) {
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

std::string Join(const std::vector<std::string>& pieces, const std::string& separator) {
    std::string text;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        text += (i > 0 ? separator : "") + pieces[i];
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    // Items: never empty, and joined again they are the text.
    const std::vector<std::string> items = ecs::SplitItems(text);
    Require(!items.empty() && Join(items, "|") == text);
    for (const char* separator : {":", "::", ";"}) {
        for (const std::string& piece : ecs::SplitDropEmpty(text, separator))
            Require(!piece.empty() && piece.find(separator) == std::string::npos);
    }

    // The connection as Handle_Get takes it: a GPIB address read once, its
    // numbers those of its pieces (or -1 where it has none).
    const ecs::ConnectionRequest request = ecs::ParseConnection(text);
    Require(items.front().find(request.address) != std::string::npos);
    if (request.type == ecs::ConnectionType::Gpib) {
        for (const std::string& report : request.gpib.reports)
            Require(report.rfind("********** Unknown GPIB Connection String [" + request.address + "]", 0) ==
                    0);
        const std::vector<std::string> pieces = ecs::SplitKeepEmpty(request.address, "::");
        const bool formed = pieces.size() == 3 || pieces.size() == 4;
        Require(formed || (request.gpib.reports.size() == 1 && request.pad == -1 && request.sad == -1 &&
                           request.board == -1));
        if (formed && request.gpib.numbersReadable) {
            Require(ecs::LeadingInt(pieces[1]) == request.pad);
            Require(request.sad == (pieces.size() == 3 ? 0 : *ecs::LeadingInt(pieces[2])));
        }
        if (request.gpib.reports.empty())
            Require(request.gpib.numbersReadable && pieces.back() == "INSTR");
    } else {
        Require(request.pad == -1 && request.sad == -1 && request.board == -1 &&
                request.gpib.reports.empty());
    }

    if (const std::optional<std::string> port = ecs::RfPortId(text))
        Require(port->find(',') == std::string::npos && text.find(*port) != std::string::npos);
    if (const std::optional<ecs::MciPorts> ports = ecs::ParseMciPortConfig(text)) {
        Require(!ports->analyzer.empty() && ports->analyzer.find(':') == std::string::npos);
        Require(!ports->generator.empty() && ports->generator.find(':') == std::string::npos);
    }

    // The number reader agrees with the C library on the text up to its first NUL.
    const std::string prefix = text.substr(0, text.find('\0'));
    Require(ecs::LeadingInt(prefix) == ReferenceInt(prefix));
    return 0;
}
