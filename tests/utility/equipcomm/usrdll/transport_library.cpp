// User transport libraries for the tests, one source built in four variants:
//   KORA_USRDLL_FULL          every entry point; sessions reach endpoints of the
//                             table of kora/instrument_endpoints.h (GPIB devices
//                             by address, VISA resources by name, serial ports as
//                             "ASRL<n>::INSTR") or plain TCP connections
//   KORA_USRDLL_MISSING_EXPORT lacks instrument_get_iface_timeout (required)
//   KORA_USRDLL_TCPIP_ONLY    of the four create-session calls only the TCP/IP one
//   KORA_USRDLL_SHORT_WRITE   instrument_write reports one byte fewer than asked
// A TCP session ends every write with a line feed (an SCPI socket's terminator).
// Reads take one answer up to its line feed (or END) within the time-out and
// hand it back as a NUL-terminated text.
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "UserTransportLibrary.h"
#include "kora/instrument_endpoints.h"
#include "kora_export.h"

namespace {

namespace ki = kora::instruments;

struct Session {
    std::unique_ptr<ki::InstrumentLink> link;
    int timeoutMs = 10000;
    bool lineEnd = false;  // a TCP session ends each write with a line feed
};

std::mutex g_mutex;
int g_next = 1;
std::map<int, Session> g_sessions;

int Add(std::unique_ptr<ki::InstrumentLink> link, bool lineEnd = false) {
    if (link == nullptr)
        return 0;
    std::lock_guard<std::mutex> lock(g_mutex);
    const int id = g_next++;
    g_sessions[id].link = std::move(link);
    g_sessions[id].lineEnd = lineEnd;
    return id;
}

Session* Find(int session) {
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto found = g_sessions.find(session);
    return found == g_sessions.end() ? nullptr : &found->second;
}

}  // namespace

extern "C" {

#if !defined(KORA_USRDLL_TCPIP_ONLY)
KORA_EXPORT int instrument_gpib_create_session(const char*, int pad, int sad, int board) {
    std::string name = "GPIB" + std::to_string(board) + "::" + std::to_string(pad) + "::";
    if (sad != 0)
        name += std::to_string(sad) + "::";
    return Add(ki::OpenEndpoint(name + "INSTR", ki::EndpointVariable::Gpib, 1000));
}

KORA_EXPORT int instrument_visa_create_session(const char*, const char* resource) {
    return Add(ki::OpenEndpoint(resource != nullptr ? resource : "", ki::EndpointVariable::Visa, 1000));
}

KORA_EXPORT int instrument_rs232_create_session(const char*, int port) {
    return Add(ki::OpenEndpoint("ASRL" + std::to_string(port) + "::INSTR", ki::EndpointVariable::Visa, 1000));
}
#endif

KORA_EXPORT int instrument_tcpip_create_session(const char*, const char* host, int port) {
    if (host == nullptr || port <= 0 || port > 65535)
        return 0;
    return Add(ki::OpenSocketLink(host, static_cast<std::uint16_t>(port), 1000), true);
}

KORA_EXPORT int instrument_release_handle(int* session) {
    if (session == nullptr)
        return 0;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_sessions.erase(*session);
    *session = 0;
    return 1;
}

KORA_EXPORT int instrument_write(int session, const char* data, int length) {
    Session* s = Find(session);
    if (s == nullptr || data == nullptr || length < 0)
        return 0;
    std::string bytes(data, static_cast<std::size_t>(length));
    if (s->lineEnd && (bytes.empty() || bytes.back() != '\n'))
        bytes += '\n';
    if (!s->link->Write(bytes, true))
        return 0;
#if defined(KORA_USRDLL_SHORT_WRITE)
    return length > 0 ? length - 1 : 0;
#else
    return length;
#endif
}

KORA_EXPORT int instrument_read(int session, char* buffer, int size) {
    Session* s = Find(session);
    if (s == nullptr || buffer == nullptr || size <= 0)
        return 0;
    const ki::ReadResult result =
        s->link->Read(buffer, static_cast<std::size_t>(size - 1), '\n', static_cast<DWORD>(s->timeoutMs));
    buffer[result.count] = '\0';
    return static_cast<int>(result.count);
}

KORA_EXPORT int instrument_get_status(int session) {
    return Find(session) != nullptr ? 0 : 1;
}

KORA_EXPORT int instrument_clear_device(int session) {
    if (Session* s = Find(session))
        s->link->Clear();
    return 0;
}

KORA_EXPORT int instrument_set_iface_timeout(int session, int milliseconds) {
    Session* s = Find(session);
    if (s == nullptr)
        return -1;
    s->timeoutMs = milliseconds;
    return s->timeoutMs;
}

#if !defined(KORA_USRDLL_MISSING_EXPORT)
KORA_EXPORT int instrument_get_iface_timeout(int session) {
    Session* s = Find(session);
    return s != nullptr ? s->timeoutMs : 0;
}
#endif

}  // extern "C"
