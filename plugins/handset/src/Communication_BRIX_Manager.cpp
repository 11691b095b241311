// The handset connection: parsing of the connection item, connect, presence
// poll, the library's logs, release, and the plug-in's own serial port behind
// the caller-supplied transport.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "KORA_Device.h"
#include "KORA_Exception.h"
#include "KORA_Device_Vantor_Mobile_Algorithm_State.h"
#include "KORA_Device_Vantor_Mobile_Utility_Communication_BRIX_Manager.h"
#include "KORA_LogServices.h"
#include "KORA_RepositoryManager.h"
#include "KORA_Session.h"
#include "KORA_StringHelper.h"
#include "KORA_TestManager.h"
#include "KORA_TimeHelper.h"
#include "MobileSessionNames.h"
#include "XRAL_Api.h"
#include "kora/safe_file.h"
#include "kora/win32_serial.h"
#include "kora/win32_time.h"

namespace w32 = kora::win32;
using Manager = KORA_Device_Vantor_Mobile_Utility_Communication_BRIX_Manager;

namespace {

// Limits for the connection item. Passing one of them makes ParseConnection stop early and return
// before it judges the port.
constexpr std::size_t kMaxConfig = 127;
constexpr std::size_t kMaxItems = 10;
constexpr std::size_t kMaxParts = 10;
constexpr std::size_t kMaxPart = 127;
constexpr std::size_t kMaxValue = 63;
constexpr std::size_t kMaxFields = 10;
constexpr std::size_t kMaxField = 19;
constexpr std::size_t kNameSize = 1024;

// The plug-in's serial port: one per process.
std::atomic<w32::HANDLE> g_Port{nullptr};
// Kept apart from the handle so that closing can claim the port with one atomic exchange.
std::atomic<bool> g_PortOpen{false};
std::atomic<Manager::TraceSink> g_Trace{nullptr};

// Writes one character per transfer to the sink, or to standard output when none is set. The flush
// makes it appear at once, as no line end follows.
void Trace(char c) {
    if (Manager::TraceSink sink = g_Trace.load()) {
        sink(c);
        return;
    }
    std::fputc(c, stdout);
    std::fflush(stdout);
}

// The pieces of `text` between separators, empty pieces skipped; false when
// there are more than `maxPieces` or one is longer than `maxLength`.
bool Split(std::string_view text, char separator, std::size_t maxPieces, std::size_t maxLength,
           std::vector<std::string_view>& pieces) {
    pieces.clear();
    std::size_t start = 0;
    // The <= lets the last piece be handled when the text ends in a separator. "A::B" split at ':'
    // gives A from 0 to 1, an empty piece at 2 that is skipped, and B from 3 to 4; start then
    // becomes 5 and the loop ends. The pieces are views, so the text must outlive them.
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start) {
            // Checked only for a piece that would be added, so exactly maxPieces are allowed and
            // empty pieces do not count.
            if (pieces.size() == maxPieces || end - start > maxLength)
                return false;
            pieces.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return true;
}

// The value -1 is not accepted here; ParseConnection allows it separately, while the override in
// GetHandle does not.
bool IsPortNumber(std::int64_t number) {
    return number >= 1 && number <= 65535;
}

// The match is exact, including case. Any other text gives NONE, which GetHandle reports as an
// unknown id and does not try to connect with.
std::uint32_t TransportOfMode(std::string_view mode) {
    if (mode == "ZONR")
        return KORA_MOBILE_DIAG_TRANSPORT_ZONR;
    if (mode == "SERLINK")
        return KORA_MOBILE_DIAG_TRANSPORT_SERLINK;
    if (mode == "USER_DEFINED")
        return KORA_MOBILE_DIAG_TRANSPORT_USER_DEFINED;
    if (mode == "WENK")
        return KORA_MOBILE_DIAG_TRANSPORT_WENK;
    return KORA_MOBILE_DIAG_TRANSPORT_NONE;
}

// Must stay the counterpart of the new in TransportValue, since the session passes back only a
// void pointer.
void ReleaseTransportValue(void* value) {
    delete static_cast<std::uint32_t*>(value);
}

// The session's transport value, created 0 on first use.
std::uint32_t* TransportValue(KORA_Device* device) {
    KORA_Session* session = KORA_Session::FromHandle(device->GetSession());
    if (session == nullptr)
        return nullptr;
    if (void* found = session->GetObjectA(MobileSessionNames::DIAG_TRANSPORT_MODE))
        return static_cast<std::uint32_t*>(found);
    // Registered under a name, so later calls for the same session return this same address and
    // see what GetHandle last stored. The session releases it, not the caller.
    auto* value = new std::uint32_t(0);
    session->RegisterObject(MobileSessionNames::DIAG_TRANSPORT_MODE, value, &ReleaseTransportValue);
    return value;
}

// A UUT id or start time as a file-name part: a character that would leave
// the folder or break the name (a path separator, a drive colon, a character
// no Windows file name holds, a control character) and every ".." become '_',
// so that the station's texts never move the logs out of the log folder; any
// other character (a blank, '#') stays as the station wrote it.
std::string NamePart(std::string text) {
    for (char& c : text) {
        // Compared as unsigned, because a plain char may be signed and bytes above 0x7F would then
        // be negative and be replaced as control characters.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || std::strchr("\\/:*?\"<>|", c) != nullptr)
            c = '_';
    }
    // Runs after the single characters are replaced: "..\x" is first ".._x" and then "___x". Three
    // dots become "__.", as the search goes on from the replaced place and a single dot may stay.
    for (std::size_t at = text.find(".."); at != std::string::npos; at = text.find("..", at))
        text.replace(at, 2, "__");
    return text;
}

KORA_LogConfigurationManager* LogManagerOf(KORA_Device* device) {
    KORA_TestManager* tests = KORA_TestManager::GetTestManager(device->GetSession());
    return tests != nullptr ? tests->GetLCMHandle() : nullptr;
}

// A missing log manager counts as not managing, so StartLogs then builds the file names itself.
bool ManagerHandlesLogs(KORA_LogConfigurationManager* lcm) {
    return lcm != nullptr && lcm->m_ManagedMode == 1;
}

// False, with an error line naming the file and why, when a log that is
// switched on was refused by the handset library (a link, a second name or a
// non-regular file planted at its name).
bool StartLogs(XRAL_HANDLE handle, KORA_Device* device, KORA_LogServicesHelper* logger) {
    XRAL_SetLogFlags(handle, 0xFFFF);
    char folder[kNameSize] = {};
    if (KORA_LogServices* services = logger != nullptr ? logger->GetLogServices() : nullptr)
        services->get_SourceFolderName(folder);
    std::string textName;
    std::string dlfName;
    KORA_RepositoryManager* repository = KORA_RepositoryManager::getRepositoryObject(device->GetSession());
    KORA_LogConfigurationManager* lcm = LogManagerOf(device);
    // In managed mode the log manager supplies both names. The false marks the start of logging;
    // ReleaseHandle makes the same call with true.
    if (ManagerHandlesLogs(lcm)) {
        char text[kNameSize] = {};
        char dlf[kNameSize] = {};
        lcm->HandleBRIXLogFiles(text, dlf, false);
        textName = text;
        dlfName = dlf;
    } else {
        char start[32] = {};
        KORA_TimeHelper::SequenceStartTime_String_Get(device->GetSession(), start);
        // Only the id and the start time go through NamePart, because the folder needs its own
        // separators. Folder "D:\Logs", id "SN/12" and start "10:30" give "D:\Logs\SN_12_10_30",
        // to which each log adds its ending.
        const std::string stem = std::string(folder) + "\\" +
                                 NamePart(repository->get(KORA_RepositoryManager::KORA_REPOSITORY_UUT_ID, -1)) + "_" +
                                 NamePart(start);
        textName = stem + "_KORA_Log_BRIX.txt";
        dlfName = stem + "_KORA_Log_BRIX_DLF.dlf";
    }
    const std::string disableText = repository->get(KORA_RepositoryManager::KORA_REPOSITORY_DisableBRIX_Logging, -1);
    const std::string disableDlf = repository->get(KORA_RepositoryManager::KORA_REPOSITORY_DisableBRIX_DLF_Logging, -1);
    // Only a refused file fails the connection; a log that cannot be opened
    // otherwise stays silent, as it always did.
    const auto refused = [&](std::uint8_t started, const char* which, const std::string& name) {
        if (started == 1 || !kora::files::IsRefusal(kora::files::LastOpenErrno()))
            return false;
        if (logger != nullptr)
            logger->Error(0, "Mobile: the %s log %s cannot be started: %s", which, name.c_str(),
                          kora::files::LastOpenError().c_str());
        return true;
    };
    if (!KORA_StringHelper::StrCmp(disableText.c_str(), "True")) {
        // Cleared before each start, so that an error left by an earlier open is not taken for a
        // refusal of this file.
        kora::files::ClearLastOpenError();
        if (refused(XRAL_StartLogging(handle, textName.c_str()), "text", textName))
            return false;
    }
    if (!KORA_StringHelper::StrCmp(disableDlf.c_str(), "True")) {
        kora::files::ClearLastOpenError();
        // The text log may already be running at this point. It is left to the caller, and
        // GetHandle stops both logs when this function returns false.
        if (refused(XRAL_StartDLF_Logging(handle, dlfName.c_str()), "DLF", dlfName))
            return false;
    }
    return true;
}

// The text goes through "%s" so that a percent sign in it is not read as a format.
void LogLine(KORA_LogServicesHelper* logger, const char* text) {
    if (logger != nullptr)
        logger->Log("%s", text);
}

// A COM port the system would not open, named with what it is mapped to and
// the system's reason, so that the station's mistake can be found.
void LogPortOpenFailure(KORA_LogServicesHelper* logger, std::int32_t port, std::uint32_t error) {
    if (logger == nullptr)
        return;
    const std::string name = "COM" + std::to_string(port);
    logger->Error(0, "Mobile: %s cannot be opened: %s; %s (system error %u)", name.c_str(),
                  w32::SerialPortMappingText(name.c_str()).c_str(), w32::SystemErrorText(error).c_str(), error);
}

}  // namespace

// The product is formed in 64 bits before it is limited: 20 seconds give 20000, while 5000000
// seconds would give 5000000000 and are cut to 4294967295. Zero or negative seconds give 0.
std::uint32_t KORA_MobileConnection::TimeoutMs() const {
    // Seconds beyond what 32 bits of milliseconds hold wait as long as they can.
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(timeoutSeconds > 0 ? std::uint64_t(timeoutSeconds) * 1000u : 0u, 0xFFFFFFFFu));
}

// Reads an item such as "CONNECT=SERLINK:5:TIMEOUT_SEC:30" into transport SERLINK, port 5 and 30
// seconds. Whatever was not reached before an early return keeps its default, so callers must look
// at wellFormed before using the port.
KORA_MobileConnection Manager::ParseConnection(const char* config) {
    KORA_MobileConnection parsed;
    const std::string_view text = config != nullptr ? config : "";
    if (text.size() > kMaxConfig)
        return parsed;
    std::vector<std::string_view> items;
    if (!Split(text, '|', kMaxItems, kMaxConfig, items))
        return parsed;
    // Without a CONNECT entry the whole text is the value, so a bare "ZONR:3" works too.
    std::string_view value = text;
    std::vector<std::string_view> parts;
    bool found = false;
    for (std::string_view item : items) {
        // Every entry is split, even after CONNECT was found, so one with too many parts rejects
        // the whole text wherever it stands.
        if (!Split(item, '=', kMaxParts, kMaxPart, parts))
            return parsed;
        // The first CONNECT entry wins. The prefix is tested as well because Split drops empty
        // pieces: "=CONNECT=x" and a lone "CONNECT" also have CONNECT as their first part.
        if (!found && !parts.empty() && parts[0] == "CONNECT" && item.substr(0, 8) == "CONNECT=") {
            // "CONNECT=" gives an empty value, which then fails the test for two fields below.
            value = parts.size() > 1 ? parts[1] : std::string_view{};
            found = true;
        }
    }
    if (value.size() > kMaxValue)
        return parsed;
    std::vector<std::string_view> fields;
    // The mode and the port are both required; further fields are optional.
    if (!Split(value, ':', kMaxFields, kMaxField, fields) || fields.size() < 2)
        return parsed;
    parsed.transport = TransportOfMode(fields[0]);
    // Copied into a string because a view into the middle of the text has no terminator of its own
    // for c_str().
    const std::string port(fields[1]);
    const std::int64_t number = KORA_StringHelper::LeadingInteger(port.c_str());
    // Limited before narrowing, since 4294967301 would otherwise turn into port 5. The validity
    // test below uses the unlimited number.
    parsed.port = static_cast<std::int32_t>(std::clamp<std::int64_t>(number, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
    // The library takes 16-bit ports: a number it would wrap onto another port
    // is no port (-1 keeps its meaning of any port).
    parsed.wellFormed = number == -1 || IsPortNumber(number);
    // The timeout is recognised only as the third and fourth fields; in any other place it is
    // ignored and the default stays.
    if (fields.size() >= 4 && fields[2] == "TIMEOUT_SEC") {
        const std::string seconds(fields[3]);
        parsed.timeoutSeconds = static_cast<std::int32_t>(KORA_StringHelper::LeadingInteger(seconds.c_str()));
    }
    return parsed;
}

// Returns the live handle if there is one; otherwise connects as the item says, polls for the
// handset, starts the logs and stores the handle in the device. A failed connection gives null
// with an error line, but refused logs throw, so callers must expect both.
XRAL_HANDLE Manager::GetHandle(KORA_Device* device, KORA_LogServicesHelper* logger) {
    if (device == nullptr)
        return nullptr;
    std::uint32_t* transport = TransportValue(device);
    // Remembered because the session's value is set to NONE until the new mode is known, yet a
    // connection that is still alive must get its own value back.
    const std::uint32_t before = transport != nullptr ? *transport : KORA_MOBILE_DIAG_TRANSPORT_NONE;
    if (transport != nullptr)
        *transport = KORA_MOBILE_DIAG_TRANSPORT_NONE;

    XRAL_HANDLE held = static_cast<XRAL_HANDLE>(device->m_MobileHandle);
    // A live connection is returned before the item is read, so a changed item takes effect only
    // once the handset no longer answers.
    if (held != nullptr && XRAL_IsPhoneConnected(held) == 1) {
        // The live connection goes on: its transport value stays what it was.
        if (transport != nullptr)
            *transport = before;
        return held;
    }

    const char* config = device->GetDeviceConfig();
    const KORA_MobileConnection parsed = ParseConnection(config);
    std::uint32_t mode = KORA_MOBILE_DIAG_TRANSPORT_NONE;
    if (!parsed.wellFormed) {
        if (logger != nullptr)
            logger->Error(0,
                          "********** Unknown Connection String [%s], expected format:<DiagTransferMode>:<CommPort>: "
                          "Function,Line: %s,%d",
                          config, kFunction, 190);
    } else {
        // An item can be well formed and still name an unknown mode. It then gets the message
        // about ids, and no connection is tried.
        mode = parsed.transport;
        if (mode == KORA_MOBILE_DIAG_TRANSPORT_NONE && logger != nullptr)
            logger->Error(0,
                          "********** Unknown Connection String [%s], expected ids (ZONR,SERLINK,USER_DEFINED)  : "
                          "Function,Line: %s,%d",
                          config, kFunction, 183);
    }
    if (transport != nullptr)
        *transport = mode;
    const std::int32_t parsedPort = parsed.port;
    // A malformed item leaves the mode at NONE, so the 20 seconds serve only to poll the device's
    // old handle.
    const std::int32_t timeoutSeconds = parsed.wellFormed ? parsed.timeoutSeconds : 20;

    std::int32_t port = parsedPort == -1 ? 65535 : parsedPort;
    KORA_RepositoryManager* repository = KORA_RepositoryManager::getRepositoryObject(device->GetSession());
    const std::string override = repository->get("VANT_MOBILE_COM_OVERRIDE", -1);
    // The override replaces only the port and cannot rescue an item whose mode is unknown.
    if (!override.empty() && mode != KORA_MOBILE_DIAG_TRANSPORT_NONE) {
        const std::int64_t number = KORA_StringHelper::LeadingInteger(override.c_str());
        if (IsPortNumber(number)) {
            port = static_cast<std::int32_t>(number);
        } else {
            // Refused like a port of the item: no connection on a wrapped port.
            const std::string item = "VANT_MOBILE_COM_OVERRIDE=" + override;
            if (logger != nullptr)
                logger->Error(0,
                              "********** Unknown Connection String [%s], expected format:<DiagTransferMode>:"
                              "<CommPort>: Function,Line: %s,%d",
                              item.c_str(), kFunction, 190);
            mode = KORA_MOBILE_DIAG_TRANSPORT_NONE;
            if (transport != nullptr)
                *transport = mode;
        }
    }

    // Indexed by the mode, so the lines must keep the order of the transport constants, and NONE
    // must stay above them all for the test below to guard the index.
    static const char* const kModeLines[] = {"Mobile: DiagTransportMode=ZONR", "Mobile: DiagTransportMode=SERLINK",
                                             "Mobile: DiagTransportMode=USER_DEFINED",
                                             "Mobile: DiagTransportMode=WENK"};
    if (mode < KORA_MOBILE_DIAG_TRANSPORT_NONE) {
        LogLine(logger, kModeLines[mode]);
        // This is the number from the item: -1 is shown as -1, and an override does not appear
        // here.
        if (logger != nullptr)
            logger->Log("Mobile: CommPort=%d", parsedPort);
    } else if (logger != nullptr) {
        logger->Error(0, "Unknown usDiagTransportMode: Function,Line: %s,%d", kFunction, 247);
    }

    XRAL_HANDLE handle = nullptr;
    // For every mode that connects, the port is within 1 to 65535 by now, so the cast loses
    // nothing. A port outside that range leaves the mode at NONE, where this value is not used.
    const std::uint16_t libraryPort = static_cast<std::uint16_t>(port);
    const std::uint32_t timeoutMs = parsed.TimeoutMs();
    switch (mode) {
        case KORA_MOBILE_DIAG_TRANSPORT_USER_DEFINED:
            // The port must be open before the library gets the callbacks, as they answer with an
            // error while it is closed. On failure the handle stays null and the common failure
            // path below is taken.
            if (const std::uint32_t error = OpenUserDefinedTransport(port); error != 0) {
                LogPortOpenFailure(logger, port, error);
                if (logger != nullptr)
                    logger->Error(0, "Mobile: OpenUserDefinedTransport() Error: Function,Line: %s,%d", kFunction, 288);
                break;
            }
            LogLine(logger, "Mobile: OpenUserDefinedTransport(): OK");
            handle = XRAL_ConnectServer_UserDefinedTransport(libraryPort, &TransportWrite, &TransportRead,
                                                              &TransportFlush, 1, 1);
            // Only logged; whether the connection counts is decided by the presence poll.
            LogLine(logger, XRAL_IsPhoneConnected(handle) == 1 ? "Mobile: XRAL_IsPhoneConnected(): OK"
                                                                : "Mobile: XRAL_IsPhoneConnected(): ERROR");
            break;
        case KORA_MOBILE_DIAG_TRANSPORT_ZONR:
            // The library mode takes no handle, so it has to be set before the connect call that
            // relies on it. The other library transports do the same with their own numbers.
            XRAL_SetLibraryMode(1);
            handle = XRAL_ConnectServerWithWait(libraryPort, timeoutMs);
            break;
        case KORA_MOBILE_DIAG_TRANSPORT_SERLINK:
            XRAL_SetLibraryMode(0);
            handle = XRAL_ConnectServerWithWait(libraryPort, timeoutMs);
            if (handle == nullptr) {
                // Asked only when no handle came back; 0 means the failure was not one of opening
                // the port, so no port line is written.
                if (const std::uint32_t error = XRAL_GetPortOpenError(libraryPort); error != 0)
                    LogPortOpenFailure(logger, port, error);
            }
            break;
        case KORA_MOBILE_DIAG_TRANSPORT_WENK:
            XRAL_SetLibraryMode(2);
            handle = XRAL_ConnectServerWithWait(libraryPort, timeoutMs);
            break;
        default:
            handle = held;  // no attempt: the device's old handle, if it comes back
            break;
    }

    // Presence poll, one second apart; one poll at least.
    bool present = false;
    if (handle != nullptr) {
        // The timeout in seconds is used as the number of polls. With 3 the handset is asked at
        // about 0, 1 and 2 seconds, on top of the time the connect call itself waited.
        const std::int32_t polls = timeoutSeconds > 0 ? timeoutSeconds : 1;
        for (std::int32_t poll = 0; poll < polls; ++poll) {
            if (poll > 0)
                w32::Sleep(1000);
            if (XRAL_IsPhoneConnected(handle) == 1) {
                present = true;
                break;
            }
        }
    }
    if (present) {
        // The logs start before the handle is stored, so a new handle whose logs were refused
        // never reaches the device.
        if (!StartLogs(handle, device, logger)) {
            // No connection goes on without the logs the station asked for.
            XRAL_StopLogging(handle);
            XRAL_StopDLF_Logging(handle);
            XRAL_DisconnectServer(handle);
            // The handle can be the device's old one, taken up again in the default case, and it
            // is dead after the disconnect.
            if (device->m_MobileHandle == handle)
                device->m_MobileHandle = nullptr;
            throw KORA_Exception("Mobile: the handset logs cannot be started", 0);
        }
        device->m_MobileHandle = handle;
        return handle;
    }

    XRAL_DisconnectServer(handle);
    // The handle disconnected may be the one the device (and the state) kept:
    // they forget it rather than keep a dead handle.
    if (handle != nullptr) {
        if (device->m_MobileHandle == handle)
            device->m_MobileHandle = nullptr;
        // The algorithm state keeps its own copy of the handle, which ReleaseHandle would
        // otherwise use to stop logs on a dead connection.
        if (KORA_Device_Vantor_Mobile_Algorithm_State_RFDAX_TYPE* state = FindAlgorithmState(device);
            state != nullptr && state->m_Handle == handle)
            state->m_Handle = nullptr;
    }
    if (logger != nullptr)
        logger->Error(0, "Mobile: Failed to get modem loopback response Error ");
    return nullptr;
}

// Stops both logs and clears the handle in the state and in the device. The state may be null, but
// without a device nothing is done.
void Manager::ReleaseHandle(KORA_Device_Vantor_Mobile_Algorithm_State_RFDAX_TYPE* state, KORA_Device* device,
                            KORA_LogServicesHelper* /*logger*/) {
    if (device == nullptr)
        return;
    // Makes a repeated call harmless to the library: once the handle is cleared, only the log
    // manager part below runs again.
    if (state != nullptr && state->m_Handle != nullptr) {
        XRAL_StopLogging(state->m_Handle);
        XRAL_StopDLF_Logging(state->m_Handle);
        state->m_Handle = nullptr;
        device->m_MobileHandle = nullptr;
    }
    KORA_LogConfigurationManager* lcm = LogManagerOf(device);
    // Done even when there was no handle, so the log manager hears of the end in either case.
    if (ManagerHandlesLogs(lcm)) {
        char textName[kNameSize] = {};
        char dlfName[kNameSize] = {};
        lcm->HandleBRIXLogFiles(textName, dlfName, true);
    }
}

// Opens and sets up the COM port for the transport callbacks. Returns 0 on success or the system's
// error code, and a port that cannot be set up is closed again.
std::uint32_t Manager::OpenUserDefinedTransport(std::int32_t port) {
    // The port is opened without sharing, so opening the same one again would fail while the
    // earlier handle is still open.
    CloseUserDefinedTransport();
    char path[32];
    // Windows needs the device prefix for port numbers above 9; port 12 becomes \\.\COM12.
    std::snprintf(path, sizeof path, "\\\\.\\COM%d", port);
    w32::HANDLE file = w32::CreateFileA(path, w32::GENERIC_READ | w32::GENERIC_WRITE, 0, nullptr,
                                        w32::OPEN_EXISTING, 0, nullptr);
    if (file == w32::INVALID_HANDLE_VALUE || file == nullptr)
        return w32::GetLastError();
    // The handle is stored before the flag, so whoever sees the flag set also finds the handle.
    // Both come before the setup, because the failure path closes the port through them.
    g_Port.store(file);
    g_PortOpen.store(true);

    w32::COMMTIMEOUTS timeouts{};
    // This value together with two zero read timeouts makes ReadFile return at once with the bytes
    // already received, even if there are none.
    timeouts.ReadIntervalTimeout = w32::MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    // A write may take 1 ms per byte plus 50 ms, so 100 bytes time out after 150 ms.
    timeouts.WriteTotalTimeoutMultiplier = 1;
    timeouts.WriteTotalTimeoutConstant = 50;

    w32::DCB dcb{};
    // Windows requires the structure's own size here before SetCommState is called.
    dcb.DCBlength = sizeof dcb;
    dcb.BaudRate = w32::CBR_115200;
    dcb.ByteSize = 8;
    dcb.Parity = w32::NOPARITY;
    dcb.StopBits = w32::ONESTOPBIT;
    // Windows supports only binary mode, so this has to be 1.
    dcb.fBinary = 1;
    dcb.fParity = 1;
    // Handshaking is off in hardware and, with fOutX and fInX at 0, in software too, so no byte of
    // the data is taken for XON or XOFF.
    dcb.fOutxCtsFlow = 0;
    dcb.fOutxDsrFlow = 0;
    dcb.fDtrControl = w32::DTR_CONTROL_DISABLE;
    dcb.fDsrSensitivity = 0;
    dcb.fTXContinueOnXoff = 1;
    dcb.fOutX = 0;
    dcb.fInX = 0;
    dcb.fErrorChar = 0;
    dcb.fNull = 0;
    dcb.fRtsControl = w32::RTS_CONTROL_ENABLE;
    dcb.fAbortOnError = 0;
    dcb.XonLim = 0;
    dcb.XoffLim = 0;
    dcb.EofChar = 0;

    const bool setUp = w32::SetupComm(file, 4096, 4096) != 0;
    if (setUp)
        w32::SetCommTimeouts(file, &timeouts);
    // SetCommState is skipped when SetupComm failed, so the error read below belongs to the call
    // that failed.
    if (!setUp || w32::SetCommState(file, &dcb) == 0) {
        // Read before closing, because CloseHandle may replace the last error.
        const std::uint32_t error = w32::GetLastError();
        CloseUserDefinedTransport();
        return error;
    }
    w32::EscapeCommFunction(file, w32::SETRTS);
    w32::EscapeCommFunction(file, w32::CLRDTR);
    // Drops bytes left in the driver's queues so that the library does not take them for an
    // answer.
    w32::PurgeComm(file, w32::PURGE_TXCLEAR | w32::PURGE_RXCLEAR);
    return 0;
}

void Manager::CloseUserDefinedTransport() {
    // The exchange lets only one caller see true, so the handle is closed once even if two threads
    // get here together; with no open port nothing happens.
    if (g_PortOpen.exchange(false))
        w32::CloseHandle(g_Port.exchange(nullptr));
}

bool Manager::UserDefinedTransportOpen() {
    return g_PortOpen.load();
}

// The flag is checked first, so a closed port gives null.
void* Manager::UserDefinedTransportPort() {
    return g_PortOpen.load() ? g_Port.load() : nullptr;
}

// Write callback for the library: returns 0 or a system error code and reports the bytes written
// through the last argument, which may be null. The port comes from the process-wide handle, not
// from the arguments.
std::int32_t Manager::TransportWrite(void*, std::int32_t, std::int32_t count, const std::uint8_t* bytes,
                                     std::int32_t* written) {
    if (!g_PortOpen.load())
        return static_cast<std::int32_t>(w32::ERROR_SERIAL_NO_DEVICE);
    // Successful calls need not reset the last error, so without this an old code could be
    // returned as the result of this write.
    w32::SetLastError(0);
    w32::DWORD done = 0;
    w32::WriteFile(g_Port.load(), bytes, count > 0 ? static_cast<w32::DWORD>(count) : 0u, &done, nullptr);
    if (written != nullptr)
        *written = static_cast<std::int32_t>(done);
    Trace('w');
    return static_cast<std::int32_t>(w32::GetLastError());
}

// The count works both ways: it brings the room in the buffer and takes back the number of bytes
// read. With the timeouts set at opening, an idle line gives success with 0 bytes.
std::int32_t Manager::TransportRead(void*, std::int32_t, std::int32_t* count, std::uint8_t* buffer) {
    if (!g_PortOpen.load())
        return static_cast<std::int32_t>(w32::ERROR_SERIAL_NO_DEVICE);
    w32::SetLastError(0);
    w32::DWORD done = 0;
    // A null or negative count becomes 0 here, as a negative number would turn into a huge
    // unsigned size.
    const w32::DWORD room = count != nullptr && *count > 0 ? static_cast<w32::DWORD>(*count) : 0u;
    if (w32::ReadFile(g_Port.load(), buffer, room, &done, nullptr) != 0) {
        if (count != nullptr)
            *count = static_cast<std::int32_t>(done);
        // The library may poll an idle line often, so only reads that brought data are traced.
        if (done != 0)
            Trace('r');
    }
    return static_cast<std::int32_t>(w32::GetLastError());
}

// Discards what waits in both directions; it does not wait for pending output to be sent.
std::int32_t Manager::TransportFlush(void*, std::int32_t) {
    if (!g_PortOpen.load())
        return static_cast<std::int32_t>(w32::ERROR_SERIAL_NO_DEVICE);
    w32::SetLastError(0);
    w32::PurgeComm(g_Port.load(), w32::PURGE_TXCLEAR | w32::PURGE_RXCLEAR);
    return static_cast<std::int32_t>(w32::GetLastError());
}

// A null sink brings back the output to standard output. The pointer is atomic, so it can be
// changed while transfers run.
void Manager::SetTraceSink(TraceSink sink) {
    g_Trace.store(sink);
}
