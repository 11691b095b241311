// The COMn -> device registry and the registry key that lists it.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "handles.h"
#include "kora/win32_serial.h"

namespace kora::win32 {
namespace {

// Keeps one process-wide table from COM port numbers to device paths, guarded by a mutex.
// SerialPortNumber reduces names to numbers, so spellings such as com3 and COM3: share one entry.
// LockLoaded takes the lock and fills the table on first use, from the configuration file and then
// the environment; functions that read or edit single entries go through it. Clearing counts as
// loaded too, so configured entries stay away until a reload.
struct PortRegistry {
    std::mutex lock;
    bool loaded = false;
    std::map<DWORD, std::string> devices;  // port number -> device path
};

// The object is never deleted, so static destructors and threads still running at exit find a live
// mutex and map.
PortRegistry& Registry() {
    static PortRegistry* registry = new PortRegistry;
    return *registry;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The first usable variable decides. Existence is not checked here, so a KORA_SERIAL_PORTS_FILE
// naming a missing file does not fall back to the other locations.
std::string ConfigFilePath() {
    if (const char* file = std::getenv("KORA_SERIAL_PORTS_FILE"); file && *file)
        return file;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') {
        return std::string(config) + "/kora/serial-ports.conf";
    }
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config/kora/serial-ports.conf";
    return {};
}

// With the registry locked.
std::size_t AddLocked(std::string_view list, char separator, std::vector<std::string>* errors,
                      const std::string& source) {
    std::size_t added = 0;
    PortRegistry& registry = Registry();
    while (!list.empty()) {
        std::size_t end = 0;
        // A newline ends an entry whatever the separator is, so a comma list may also span lines.
        while (end < list.size() && list[end] != separator && list[end] != '\n')
            ++end;
        const std::string_view entry = Trim(list.substr(0, end));
        // The separator goes with the entry; the last entry has none, and end + 1 would then run
        // past the view.
        list.remove_prefix(end < list.size() ? end + 1 : end);
        if (entry.empty() || entry.front() == '#')
            continue;
        // Only the first '=' splits: "COM3=/dev/a=b" gives port 3 the path "/dev/a=b".
        const std::size_t equals = entry.find('=');
        std::string message;
        if (equals == std::string_view::npos) {
            message = "no '=' in \"" + std::string(entry) + "\"";
        } else {
            const std::string name(Trim(entry.substr(0, equals)));
            const std::string path(Trim(entry.substr(equals + 1)));
            const DWORD number = SerialPortNumber(name.c_str());
            if (number == 0) {
                message = "\"" + name + "\" is not a port name COM1 to COM65535";
            } else if (path.empty() || path.front() != '/') {
                message = "the device of " + name + " is not an absolute path: \"" + path + "\"";
            } else {
                // A repeated port replaces the earlier path, yet both entries count in the result.
                registry.devices[number] = path;
                ++added;
                continue;
            }
        }
        message = source + ": " + message;
        if (errors)
            errors->push_back(message);
    }
    return added;
}

// With the registry locked: the file, then the environment.
void LoadLocked() {
    PortRegistry& registry = Registry();
    // Set even if the file is missing or entries are bad, so loading is not retried on each
    // access.
    registry.loaded = true;
    std::vector<std::string> errors;
    const std::string file = ConfigFilePath();
    if (!file.empty()) {
        std::ifstream in(file);
        if (in) {
            std::stringstream text;
            text << in.rdbuf();
            AddLocked(text.str(), '\n', &errors, file);
        }
    }
    // Read after the file, so for the same port the environment's path wins.
    if (const char* env = std::getenv("KORA_SERIAL_PORTS"); env && *env) {
        AddLocked(env, ',', &errors, "KORA_SERIAL_PORTS");
    }
    for (const std::string& error : errors)
        std::fprintf(stderr, "kora: serial port entry skipped: %s\n", error.c_str());
}

// The caller must keep the returned lock while it uses the map. The mutex is not recursive:
// calling another function that locks the registry while holding it would deadlock.
std::unique_lock<std::mutex> LockLoaded() {
    std::unique_lock<std::mutex> lock(Registry().lock);
    if (!Registry().loaded)
        LoadLocked();
    return lock;
}

}  // namespace

// Returns 0 for anything that is not a port name. "\\.\com12:" loses its prefix, "com" and the
// colon, leaving "12", which gives 12.
DWORD SerialPortNumber(LPCSTR name) {
    if (name == nullptr)
        return 0;
    std::string_view text(name);
    if (text.substr(0, 4) == "\\\\.\\")
        text.remove_prefix(4);
    if (text.size() < 4 || strncasecmp(text.data(), "COM", 3) != 0)
        return 0;
    text.remove_prefix(3);
    if (!text.empty() && text.back() == ':')
        text.remove_suffix(1);
    // Five digits reach at most 99999, which fits a DWORD; the range check at the end then rejects
    // 65536 and up. Leading zeros count as digits, so COM007 is 7 but COM000007 is refused.
    if (text.empty() || text.size() > 5)
        return 0;
    DWORD number = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        number = number * 10 + static_cast<DWORD>(c - '0');
    }
    return number >= 1 && number <= 65535 ? number : 0;
}

BOOL SetSerialPortDevice(LPCSTR comName, const std::string& devicePath) {
    const DWORD number = SerialPortNumber(comName);
    if (number == 0 || devicePath.empty() || devicePath.front() != '/')
        return detail::Fail(ERROR_INVALID_PARAMETER);
    // Loading comes first, so a later first load cannot overwrite this assignment.
    auto lock = LockLoaded();
    Registry().devices[number] = devicePath;
    return TRUE;
}

BOOL RemoveSerialPortDevice(LPCSTR comName) {
    const DWORD number = SerialPortNumber(comName);
    auto lock = LockLoaded();
    if (number == 0 || Registry().devices.erase(number) == 0)
        return detail::Fail(ERROR_FILE_NOT_FOUND);
    return TRUE;
}

void ClearSerialPortDevices() {
    std::lock_guard<std::mutex> guard(Registry().lock);
    Registry().devices.clear();
    // Without this the next access would load the configured entries again.
    Registry().loaded = true;
}

// The lock is held across clearing and loading, so no other thread sees the table empty in
// between. Mappings set by calls are lost.
void ReloadSerialPortDevices() {
    std::lock_guard<std::mutex> guard(Registry().lock);
    Registry().devices.clear();
    LoadLocked();
}

std::string SerialPortDevice(LPCSTR comName) {
    const DWORD number = SerialPortNumber(comName);
    if (number == 0)
        return {};
    auto lock = LockLoaded();
    auto found = Registry().devices.find(number);
    return found == Registry().devices.end() ? std::string() : found->second;
}

std::string SerialPortMappingText(LPCSTR comName) {
    const DWORD number = SerialPortNumber(comName);
    const std::string name = "COM" + std::to_string(number);
    if (number == 0)
        return std::string(comName != nullptr ? comName : "(null)") + " is no port name COM1 to COM65535";
    // Called without the registry lock, because SerialPortDevice takes it itself.
    const std::string device = SerialPortDevice(comName);
    if (!device.empty())
        return name + " is mapped to " + device;
    const std::string file = ConfigFilePath();
    return name + " has no mapping in KORA_SERIAL_PORTS or " + (file.empty() ? "a serial-ports file" : file);
}

std::vector<std::pair<std::string, std::string>> SerialPortDevices() {
    auto lock = LockLoaded();
    std::vector<std::pair<std::string, std::string>> out;
    // The map orders by number, so COM2 comes before COM10.
    for (const auto& [number, path] : Registry().devices)
        out.emplace_back("COM" + std::to_string(number), path);
    return out;
}

std::size_t AddSerialPortDevices(std::string_view list, char separator, std::vector<std::string>* errors) {
    auto lock = LockLoaded();
    return AddLocked(list, separator, errors, "serial port list");
}

}  // namespace kora::win32
