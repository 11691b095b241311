// The tool a host process reaches through KORA_COM_SERVERS: started when the
// library loads, when KORA_FAKE_PHONE_SERVER lists its COM ports.
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kora_sim/handset_ftm.h"
#include "kora_sim/handset_model.h"
#include "kora_sim/phone_server.h"

namespace kora::sim::phoneserver {

namespace {

struct LoadTimeTool {
    FakePhoneServer server;
    std::vector<std::unique_ptr<FtmHandset>> ftm;
};

// Never destroyed: the host may still call the tool's objects while it exits.
LoadTimeTool* g_Tool = nullptr;

std::vector<std::uint16_t> PortsOf(const char* text) {
    std::vector<std::uint16_t> ports;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        const long number = std::strtol(item.c_str(), nullptr, 10);
        if (number > 0 && number < 0xFFFF)
            ports.push_back(static_cast<std::uint16_t>(number));
    }
    return ports;
}

const bool g_Started = [] {
    const char* listed = std::getenv("KORA_FAKE_PHONE_SERVER");
    if (listed == nullptr || listed[0] == '\0')
        return false;
    g_Tool = new LoadTimeTool;
    for (std::uint16_t port : PortsOf(listed)) {
        auto model = std::make_shared<HandsetModel>();
        auto ftm = std::make_unique<FtmHandset>(*model);
        // As the handset simulator program starts by default.
        ftm->SetCommandDurationUs(1000);
        ftm->SetCalPathCompressed(true);
        g_Tool->ftm.push_back(std::move(ftm));
        g_Tool->server.AddPort(port, 2);
        g_Tool->server.SetPhone(port, FakePhone{});
        g_Tool->server.AttachHandset(port, model);
    }
    g_Tool->server.Start();
    return true;
}();

}  // namespace

FakePhoneServer* LoadTimeServer() {
    return g_Tool != nullptr ? &g_Tool->server : nullptr;
}

}  // namespace kora::sim::phoneserver
