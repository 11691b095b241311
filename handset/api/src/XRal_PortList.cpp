// Listing the ports that have a phone, and the serial ports the registry lists.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Diag_FTM.h"
#include "XRAL_Api.h"
#include "XRal_LibraryModes.h"
#include "XRal_ResourceManager.h"
#include "kora/win32_registry.h"

namespace {

// Windows lists the serial ports present under this key of HKEY_LOCAL_MACHINE; the data of a value
// is the port name, such as "COM3".
constexpr char kSerialCommKey[] = "HARDWARE\\DEVICEMAP\\SERIALCOMM";
constexpr DWORD kValueDataMax = 16383;
// A registry value name has at most 16,383 characters, and one more is needed for the terminator.
constexpr DWORD kValueNameMax = 16384;

// Result of the last successful opening of the registry key. If the key cannot be opened, the
// earlier list stays.
std::vector<std::uint16_t> g_SerialPorts;  // empty at load

// The decimal number after the first three characters of a port name
// ("COM300" is 300); 0 when there is none or it is no port number.
std::uint16_t PortNumberOf(const std::string& name) {
    // The digit test comes before strtoul, which would otherwise accept leading blanks or a sign.
    // The three leading characters are not compared with "COM".
    if (name.size() < 4 || name[3] < '0' || name[3] > '9')
        return 0;
    char* end = nullptr;
    const unsigned long number = std::strtoul(name.c_str() + 3, &end, 10);
    // Port numbers have 16 bits, so "COM70000" gives 0, as does "COM0".
    return number >= 1 && number <= 0xFFFF ? static_cast<std::uint16_t>(number) : 0;
}

// Opens the listed serial ports one after another and keeps those where a phone answers. On entry
// count is the room in ports, on return the number written; ports on the ignore list are not
// opened.
bool ListSerialPhones(std::uint16_t& count, std::uint16_t* ports, std::uint16_t ignoreCount,
                      const std::uint16_t* ignoreList) {
    if (!XRal_EnumerateSerialPorts())
        return false;
    // Iterates over a copy, because another enumeration clears and refills the shared list.
    const std::vector<std::uint16_t> candidates = g_SerialPorts;
    // Without an output array there is room for nothing: no port is opened and count becomes 0.
    const std::uint16_t wanted = ports != nullptr ? count : 0;
    std::uint16_t found = 0;
    for (const std::uint16_t port : candidates) {
        if (found >= wanted)
            break;
        if (ignoreList != nullptr &&
            std::find(ignoreList, ignoreList + ignoreCount, port) != ignoreList + ignoreCount)
            continue;
        XRAL_HANDLE handle = XRal_ResourceManager::CreateContext(port);
        if (handle == nullptr)
            continue;
        if (Diag_FTM* object = XRal_GetDiag_FTM(handle, 1)) {
            if (object->Connect()) {
                if (object->IsPhoneConnected())
                    ports[found++] = port;
                object->ClosePort();
            }
        }
        XRal_ResourceManager::ReleaseContext(handle, 0);
    }
    count = found;
    // True means that the registry could be read, even if no phone was found; callers look at
    // count as well.
    return true;
}

// Takes the ports from the phone server's list without opening them. With room for 2 and the names
// "COM5", "USB" and "COM7", it skips the second and writes 5 and 7.
bool ListPhoneServerPhones(std::uint16_t& count, std::uint16_t* ports) {
    const XRal_PhoneServerMode& mode = XRal_PhoneServerModeFunctions();
    ZonrServer* server = mode.getPortInfoServer != nullptr ? mode.getPortInfoServer() : nullptr;
    if (server == nullptr || mode.activePhonePorts == nullptr) {
        count = 0;
        return false;
    }
    const std::vector<std::string> names = mode.activePhonePorts(server);
    const std::uint16_t wanted = ports != nullptr ? count : 0;
    std::uint16_t written = 0;
    for (const std::string& name : names) {
        if (written >= wanted)
            break;
        if (const std::uint16_t port = PortNumberOf(name))
            ports[written++] = port;
    }
    count = written;
    // Judged by the names, not by the ports written: a null ports array with a phone listed gives
    // true and a count of 0.
    return !names.empty();
}

bool ListServiceBusPhones(std::uint16_t& count, std::uint16_t* ports, std::uint16_t ignoreCount,
                          const std::uint16_t* ignoreList) {
    const XRal_ServiceBusMode& mode = XRal_ServiceBusModeFunctions();
    Wenk::CService* service = mode.getService != nullptr ? mode.getService() : nullptr;
    if (service == nullptr || mode.listPorts == nullptr) {
        count = 0;
        return false;
    }
    // The registered function fills count and ports itself and applies the ignore list. A result
    // of 0 is failure, and count is cleared so that no partial number reaches the caller.
    if (mode.listPorts(service, count, ports, ignoreCount, ignoreList) == 0) {
        count = 0;
        return false;
    }
    return count != 0;
}

}  // namespace

const std::vector<std::uint16_t>& XRal_SerialPortList() {
    return g_SerialPorts;
}

bool XRal_EnumerateSerialPorts() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSerialCommKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    // Cleared only once the key is open, so that a failed opening keeps the previous list.
    g_SerialPorts.clear();
    std::vector<char> name(kValueNameMax);
    std::vector<BYTE> data(kValueDataMax + 1);
    for (DWORD index = 0;; ++index) {
        // RegEnumValueA replaces both lengths with the actual sizes, so they are set back to the
        // full room before the next value.
        DWORD nameLength = kValueNameMax;
        DWORD dataLength = kValueDataMax;
        DWORD type = 0;
        const LONG result =
            RegEnumValueA(key, index, name.data(), &nameLength, nullptr, &type, data.data(), &dataLength);
        if (result == static_cast<LONG>(ERROR_NO_MORE_ITEMS))
            break;
        if (result != static_cast<LONG>(ERROR_SUCCESS))
            continue;  // a value that cannot be read is skipped
        const auto* text = reinterpret_cast<const char*>(data.data());
        // Registry strings need not end with a zero, so the search is bounded by the returned
        // length. "COM3" stored with its terminator has length 5 and gives the four characters
        // before the zero.
        const std::string portName(text, std::find(text, text + std::min(dataLength, kValueDataMax), '\0'));
        if (const std::uint16_t port = PortNumberOf(portName))
            g_SerialPorts.push_back(port);
    }
    RegCloseKey(key);
    return true;
}

// Chooses the listing method by library mode; modes other than WENK and ZONR use the serial ports.
// The ignore list has no effect in the ZONR mode. An exception is turned into false.
bool XRal_GetAvailablePhonesPortList(std::uint16_t& count, std::uint16_t* ports, std::uint16_t ignoreCount,
                                     const std::uint16_t* ignoreList) {
    try {
        switch (XRal_GetLibraryMode()) {
            case XRAL_LIBRARY_MODE_WENK:
                return ListServiceBusPhones(count, ports, ignoreCount, ignoreList);
            case XRAL_LIBRARY_MODE_ZONR:
                return ListPhoneServerPhones(count, ports);
            default:
                return ListSerialPhones(count, ports, ignoreCount, ignoreList);
        }
    } catch (...) {
        return false;
    }
}
