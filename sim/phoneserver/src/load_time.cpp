// The tool a host process reaches through KORA_COM_SERVERS: started when the
// library loads, when KORA_FAKE_PHONE_SERVER lists its COM ports.
#include <cstdio>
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
    // Held here to keep the handsets alive: the server is given just the model, while each
    // FtmHandset was built on that model.
    std::vector<std::unique_ptr<FtmHandset>> ftm;
};

// Never destroyed: the host may still call the tool's objects while it exits.
LoadTimeTool* g_Tool = nullptr;

// Splits the list at commas and keeps the numbers 1 to 65534. strtol reads leading digits and
// yields 0 for plain text, so "3,abc,5x,70000" gives 3 and 5.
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

// The handsets' faults of KORA_FAKE_PHONE_SERVER_FAULTS.
struct Faults {
    bool silent = false;
    int refuseFtm = 0;
    // Zero is a usable count here, so -1 stands for no fault; the other two counts use 0 for that.
    long stopAfterReports = -1;
    int hangupAfter = 0;
};

// The whole text must be a number from 0 to 1000000. The emptiness test is needed because strtol
// leaves end at the terminator for an empty text too; "12x" stops at the x, and an overflowing
// number is clamped by strtol and fails the range.
bool ReadCount(const std::string& text, long& value) {
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && value >= 0 && value <= 1000000;
}

bool ReadFaults(const char* text, Faults& faults) {
    std::stringstream in(text != nullptr ? text : "");
    std::string item;
    while (std::getline(in, item, ',')) {
        // An item without '=' keeps its whole text as the name and gets an empty value. So a bare
        // "hangup-after" fails in ReadCount, just as "silent=1" fails the first test, and both end
        // in the error message.
        const std::size_t equals = item.find('=');
        const std::string name = item.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : item.substr(equals + 1);
        long number = 0;
        if (name == "silent" && equals == std::string::npos)
            faults.silent = true;
        else if (name == "refuse-ftm" && ReadCount(value, number))
            faults.refuseFtm = static_cast<int>(number);
        else if (name == "stop-after-reports" && ReadCount(value, number))
            faults.stopAfterReports = number;
        else if (name == "hangup-after" && ReadCount(value, number) && number > 0)
            faults.hangupAfter = static_cast<int>(number);
        else if (!item.empty()) {
            std::fprintf(stderr, "kora_sim_phoneserver: KORA_FAKE_PHONE_SERVER_FAULTS: cannot read '%s'\n",
                         item.c_str());
            return false;
        }
    }
    return true;
}

// Runs while the library's globals are initialised. g_Tool is set only once ports are listed and
// the faults could be read, so LoadTimeServer returns null otherwise. Start comes last, when the
// ports have their phones and handsets, so no client meets a half-built tool.
const bool g_Started = [] {
    const char* listed = std::getenv("KORA_FAKE_PHONE_SERVER");
    if (listed == nullptr || listed[0] == '\0')
        return false;
    Faults faults;
    if (!ReadFaults(std::getenv("KORA_FAKE_PHONE_SERVER_FAULTS"), faults))
        return false;
    g_Tool = new LoadTimeTool;
    for (std::uint16_t port : PortsOf(listed)) {
        auto model = std::make_shared<HandsetModel>();
        auto ftm = std::make_unique<FtmHandset>(*model);
        // As the handset simulator program starts by default.
        ftm->SetCommandDurationUs(1000);
        ftm->SetCalPathCompressed(true);
        if (faults.silent)
            model->FaultSilence(-1);
        if (faults.refuseFtm > 0)
            model->FaultRefuseFtmMode(faults.refuseFtm);
        if (faults.stopAfterReports >= 0)
            ftm->FaultStopAfterReports(static_cast<std::size_t>(faults.stopAfterReports));
        g_Tool->ftm.push_back(std::move(ftm));
        g_Tool->server.AddPort(port, 2);
        g_Tool->server.SetPhone(port, FakePhone{});
        g_Tool->server.AttachHandset(port, model);
        g_Tool->server.HangUpAfter(port, faults.hangupAfter);
    }
    g_Tool->server.Start();
    return true;
}();

}  // namespace

FakePhoneServer* LoadTimeServer() {
    return g_Tool != nullptr ? &g_Tool->server : nullptr;
}

}  // namespace kora::sim::phoneserver
