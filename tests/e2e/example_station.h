#pragma once
// What the end-to-end runs of the example stations share: the station file
// made to point at the simulator the test started, and the check of a written
// result log.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "runner_e2e_support.h"

namespace e2e {

using Changes = std::vector<std::pair<std::string, std::string>>;

// The tester address every example station is written with.
inline constexpr const char* kExampleAddress = "TCPIP0::127.0.0.1::5025::SOCKET";

// The example station at `path` with its tester address at `port` on the
// loopback and each (from, to) replaced at its first place; an address or a
// text the file does not hold fails the calling test.
inline std::string ExampleStationAt(const std::string& path, std::uint16_t port, const Changes& changes = {}) {
    std::string xml = runner_e2e::ReadFileBytes(path);
    const std::size_t at = xml.find(kExampleAddress);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos)
        xml.replace(at, std::strlen(kExampleAddress), "TCPIP0::127.0.0.1::" + std::to_string(port) + "::SOCKET");
    for (const auto& [from, to] : changes) {
        const std::size_t where = xml.find(from);
        EXPECT_NE(where, std::string::npos) << from;
        if (where != std::string::npos)
            xml.replace(where, from.size(), to);
    }
    return xml;
}

// xmllint's verdict on a written file where the build found xmllint, else
// libxml2's own well-formedness check.
inline bool XmllintAccepts(const std::filesystem::path& path) {
#ifdef XMLLINT_EXECUTABLE
    return runner_e2e::RunProgram({XMLLINT_EXECUTABLE, "--noout", path.string()}) == 0;
#else
    return runner_e2e::WellFormedXml(path);
#endif
}

}  // namespace e2e
