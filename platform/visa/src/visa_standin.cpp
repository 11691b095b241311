// libkora_visa.so: the VISA calls of kora/visa.h for simulated instruments.
//
// Resources:
//  * "TCPIP[n]::host::port::SOCKET" connects to host:port over TCP, unless an
//    endpoint of that name is registered or named in KORA_VISA_RESOURCES;
//  * every other name (GPIB, GPIB-VXI, VXI, ASRL, PXI, TCPIP INSTR, USB, with
//    the classes INSTR, SOCKET, INTFC, RAW, BACKPLANE, SERVANT, MEMACC; a name
//    without a class is INSTR) is an endpoint of the table of
//    kora/instrument_endpoints.h, registered in the process or named in
//    KORA_VISA_RESOURCES; a name that neither holds gives VI_ERROR_RSRC_NFOUND,
//    one that is not a resource name VI_ERROR_INV_RSRC_NAME.
// VI_ATTR_INTF_TYPE and VI_ATTR_RSRC_CLASS come from the name.
//
// Sessions: every viOpenDefaultRM gives a new resource-manager session, every
// viOpen a new instrument session; session numbers are never reused in the
// process. Closing a resource manager closes the sessions opened from it.
// Instrument sessions start with VI_ATTR_TMO_VALUE 2000, VI_ATTR_TERMCHAR '\n',
// VI_ATTR_TERMCHAR_EN false and VI_ATTR_SEND_END_EN true.
//
// viWrite hands the bytes to the endpoint with END asserted when
// VI_ATTR_SEND_END_EN is true; viRead stops at the term char when
// VI_ATTR_TERMCHAR_EN is true (VI_SUCCESS_TERM_CHAR), at END (VI_SUCCESS), at
// the count (VI_SUCCESS_MAX_CNT) or at the time-out (VI_ERROR_TMO, with the
// bytes read before it counted); a peer that went away gives VI_ERROR_CONN_LOST
// (with the bytes read before it counted), and so does every later read and
// write of the session.
//
// Test seams (kora/instrument_endpoints.h): SetVisaOpenDefaultRMFailure makes
// viOpenDefaultRM fail with VI_ERROR_SYSTEM_ERROR, SetVisaOpenFailure makes
// viOpen fail with VI_ERROR_RSRC_NFOUND, on the next call or on every call.
//
// Left out: locking, events, formatted and asynchronous I/O, resource
// searches, aliases, and every attribute but those above and
// VI_ATTR_INTF_NUM and VI_ATTR_RSRC_NAME.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "kora/instrument_endpoints.h"
#include "kora/visa.h"

namespace {

namespace ki = kora::instruments;

struct Resource {
    ViUInt16 intfType = 0;
    ViUInt16 intfNumber = 0;
    std::string className;
    bool socket = false;
    std::string host;
    std::uint16_t port = 0;
};

std::vector<std::string> SplitOnColons(std::string_view text) {
    std::vector<std::string> pieces;
    for (;;) {
        const std::size_t at = text.find("::");
        pieces.emplace_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return pieces;
        text.remove_prefix(at + 2);
    }
}

bool AllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool ParseResource(std::string_view name, Resource& resource) {
    const std::vector<std::string> canonical = SplitOnColons(ki::CanonicalEndpointName(name));
    const std::vector<std::string> original = SplitOnColons(name);
    static constexpr std::pair<std::string_view, ViUInt16> kInterfaces[] = {
        {"GPIB-VXI", VI_INTF_GPIB_VXI}, {"GPIB", VI_INTF_GPIB}, {"VXI", VI_INTF_VXI},   {"ASRL", VI_INTF_ASRL},
        {"PXI", VI_INTF_PXI},           {"TCPIP", VI_INTF_TCPIP}, {"USB", VI_INTF_USB},
    };
    const std::string& head = canonical.front();
    for (const auto& [prefix, type] : kInterfaces) {
        if (head.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string_view number = std::string_view(head).substr(prefix.size());
        if (!AllDigits(number) || number.size() > 4)
            return false;
        resource.intfType = type;
        resource.intfNumber = static_cast<ViUInt16>(std::stoul(std::string(number)));
        break;
    }
    if (resource.intfType == 0)
        return false;
    static constexpr std::string_view kClasses[] = {"INSTR", "SOCKET", "INTFC", "RAW", "BACKPLANE", "SERVANT",
                                                    "MEMACC"};
    const std::string& last = canonical.back();
    const bool hasClass =
        canonical.size() > 1 && std::find(std::begin(kClasses), std::end(kClasses), last) != std::end(kClasses);
    resource.className = hasClass ? last : "INSTR";
    if (resource.className == "SOCKET") {
        if (resource.intfType != VI_INTF_TCPIP || canonical.size() != 4 || original[1].empty() ||
            !AllDigits(canonical[2]) || canonical[2].size() > 5)
            return false;
        const unsigned long port = std::stoul(canonical[2]);
        if (port == 0 || port > 65535)
            return false;
        resource.socket = true;
        resource.host = original[1];
        resource.port = static_cast<std::uint16_t>(port);
    }
    return true;
}

struct Session {
    bool resourceManager = false;
    ViSession parent = VI_NULL;  // the resource manager of an instrument session
    std::string name;
    Resource resource;
    std::unique_ptr<ki::InstrumentLink> link;
    // The peer went away: every later read and write says so at once (a
    // first write into a closed socket could still seem to go out).
    bool lost = false;
    std::mutex io;  // one read or write of the session at a time
    ViUInt32 timeoutMs = 2000;
    ViUInt8 termChar = '\n';
    bool termCharEnabled = false;
    bool sendEnd = true;
};

std::mutex g_mutex;
ViSession g_nextSession = 1;
std::map<ViSession, std::shared_ptr<Session>>& Sessions() {
    static auto* sessions = new std::map<ViSession, std::shared_ptr<Session>>();
    return *sessions;
}

ViSession AddSession(std::shared_ptr<Session> session) {
    std::lock_guard<std::mutex> lock(g_mutex);
    const ViSession id = g_nextSession++;
    Sessions().emplace(id, std::move(session));
    return id;
}

std::shared_ptr<Session> Find(ViObject id) {
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto found = Sessions().find(id);
    return found == Sessions().end() ? nullptr : found->second;
}


DWORD WaitOf(ViUInt32 timeoutMs) {
    return timeoutMs == VI_TMO_INFINITE ? ki::WAIT_FOREVER : timeoutMs;
}

template <class Body>
ViStatus Guarded(Body body) {
    try {
        return body();
    } catch (...) {
        return VI_ERROR_SYSTEM_ERROR;
    }
}

// A call on an instrument session: `onManager` for a resource-manager session,
// VI_ERROR_INV_OBJECT for no session, else the body with the session's I/O lock
// held.
template <class Body>
ViStatus OnInstrument(ViObject id, ViStatus onManager, Body body) {
    return Guarded([&] {
        const std::shared_ptr<Session> session = Find(id);
        if (session == nullptr)
            return VI_ERROR_INV_OBJECT;
        if (session->resourceManager)
            return onManager;
        std::lock_guard<std::mutex> io(session->io);
        return body(*session);
    });
}

void CopyText(const std::string& text, void* value) {
    const std::size_t n = std::min(text.size(), VI_FIND_BUFLEN - 1);
    std::memcpy(value, text.data(), n);
    static_cast<char*>(value)[n] = '\0';
}

}  // namespace

extern "C" {

ViStatus viOpenDefaultRM(ViPSession defaultRM) {
    return Guarded([&] {
        if (defaultRM == nullptr)
            return VI_ERROR_USER_BUF;
        *defaultRM = VI_NULL;
        if (ki::TakeVisaOpenDefaultRMFailure())
            return VI_ERROR_SYSTEM_ERROR;
        auto session = std::make_shared<Session>();
        session->resourceManager = true;
        *defaultRM = AddSession(std::move(session));
        return VI_SUCCESS;
    });
}

ViStatus viOpen(ViSession rm, ViConstRsrc resourceName, ViAccessMode, ViUInt32 openTimeout, ViPSession instrument) {
    return Guarded([&] {
        if (instrument == nullptr || resourceName == nullptr)
            return VI_ERROR_USER_BUF;
        *instrument = VI_NULL;
        const std::shared_ptr<Session> manager = Find(rm);
        if (manager == nullptr || !manager->resourceManager)
            return VI_ERROR_INV_OBJECT;
        if (ki::TakeVisaOpenFailure())
            return VI_ERROR_RSRC_NFOUND;
        auto session = std::make_shared<Session>();
        session->parent = rm;
        session->name = resourceName;
        if (!ParseResource(session->name, session->resource))
            return VI_ERROR_INV_RSRC_NAME;
        const DWORD wait = WaitOf(openTimeout);
        if (session->resource.socket && !ki::EndpointExists(session->name, ki::EndpointVariable::Visa)) {
            session->link = ki::OpenSocketLink(session->resource.host, session->resource.port, wait);
        } else {
            session->link = ki::OpenEndpoint(session->name, ki::EndpointVariable::Visa, wait);
        }
        if (session->link == nullptr)
            return VI_ERROR_RSRC_NFOUND;
        *instrument = AddSession(std::move(session));
        return VI_SUCCESS;
    });
}

ViStatus viClose(ViObject object) {
    return Guarded([&] {
        if (object == VI_NULL)
            return VI_WARN_NULL_OBJECT;
        std::vector<std::shared_ptr<Session>> closed;  // destroyed outside the lock
        std::lock_guard<std::mutex> lock(g_mutex);
        const auto found = Sessions().find(object);
        if (found == Sessions().end())
            return VI_ERROR_INV_OBJECT;
        if (found->second->resourceManager) {
            for (auto it = Sessions().begin(); it != Sessions().end();) {
                if (it->second->parent == object) {
                    closed.push_back(std::move(it->second));
                    it = Sessions().erase(it);
                } else {
                    ++it;
                }
            }
        }
        closed.push_back(std::move(found->second));
        Sessions().erase(object);
        return VI_SUCCESS;
    });
}

ViStatus viRead(ViSession instrument, ViBuf buffer, ViUInt32 count, ViPUInt32 returnCount) {
    if (returnCount != nullptr)
        *returnCount = 0;
    return OnInstrument(instrument, VI_ERROR_INV_OBJECT, [&](Session& session) {
        if (buffer == nullptr && count > 0)
            return VI_ERROR_USER_BUF;
        if (session.lost)
            return VI_ERROR_CONN_LOST;
        const int termChar = session.termCharEnabled ? session.termChar : -1;
        const ki::ReadResult result =
            session.link->Read(reinterpret_cast<char*>(buffer), count, termChar, WaitOf(session.timeoutMs));
        if (returnCount != nullptr)
            *returnCount = static_cast<ViUInt32>(result.count);
        switch (result.end) {
            case ki::ReadEnd::TermChar:
                return VI_SUCCESS_TERM_CHAR;
            case ki::ReadEnd::End:
                return VI_SUCCESS;
            case ki::ReadEnd::Count:
                return VI_SUCCESS_MAX_CNT;
            case ki::ReadEnd::Timeout:
                return VI_ERROR_TMO;
            case ki::ReadEnd::Closed:
                session.lost = true;
                return VI_ERROR_CONN_LOST;
        }
        return VI_ERROR_IO;
    });
}

ViStatus viWrite(ViSession instrument, ViConstBuf buffer, ViUInt32 count, ViPUInt32 returnCount) {
    if (returnCount != nullptr)
        *returnCount = 0;
    return OnInstrument(instrument, VI_ERROR_INV_OBJECT, [&](Session& session) {
        if (buffer == nullptr && count > 0)
            return VI_ERROR_USER_BUF;
        const std::string_view bytes(reinterpret_cast<const char*>(buffer), count);
        if (session.lost || !session.link->Write(bytes, session.sendEnd)) {
            session.lost = true;
            return VI_ERROR_CONN_LOST;
        }
        if (returnCount != nullptr)
            *returnCount = count;
        return VI_SUCCESS;
    });
}

ViStatus viClear(ViSession instrument) {
    return OnInstrument(instrument, VI_ERROR_INV_OBJECT, [&](Session& session) {
        session.link->Clear();
        return VI_SUCCESS;
    });
}

ViStatus viSetAttribute(ViObject object, ViAttr attribute, ViAttrState value) {
    return OnInstrument(object, VI_ERROR_NSUP_ATTR, [&](Session& session) {
        switch (attribute) {
            case VI_ATTR_TMO_VALUE:
                if (value > 0xFFFFFFFFu)
                    return VI_ERROR_NSUP_ATTR_STATE;
                session.timeoutMs = static_cast<ViUInt32>(value);
                return VI_SUCCESS;
            case VI_ATTR_TERMCHAR:
                if (value > 0xFF)
                    return VI_ERROR_NSUP_ATTR_STATE;
                session.termChar = static_cast<ViUInt8>(value);
                return VI_SUCCESS;
            case VI_ATTR_TERMCHAR_EN:
            case VI_ATTR_SEND_END_EN:
                if (value > 1)
                    return VI_ERROR_NSUP_ATTR_STATE;
                (attribute == VI_ATTR_TERMCHAR_EN ? session.termCharEnabled : session.sendEnd) = value == 1;
                return VI_SUCCESS;
            default:
                return VI_ERROR_NSUP_ATTR;
        }
    });
}

ViStatus viGetAttribute(ViObject object, ViAttr attribute, void* value) {
    return OnInstrument(object, VI_ERROR_NSUP_ATTR, [&](Session& session) {
        if (value == nullptr)
            return VI_ERROR_USER_BUF;
        switch (attribute) {
            case VI_ATTR_TMO_VALUE:
                *static_cast<ViUInt32*>(value) = session.timeoutMs;
                return VI_SUCCESS;
            case VI_ATTR_TERMCHAR:
                *static_cast<ViUInt8*>(value) = session.termChar;
                return VI_SUCCESS;
            case VI_ATTR_TERMCHAR_EN:
                *static_cast<ViBoolean*>(value) = session.termCharEnabled ? VI_TRUE : VI_FALSE;
                return VI_SUCCESS;
            case VI_ATTR_SEND_END_EN:
                *static_cast<ViBoolean*>(value) = session.sendEnd ? VI_TRUE : VI_FALSE;
                return VI_SUCCESS;
            case VI_ATTR_INTF_TYPE:
                *static_cast<ViUInt16*>(value) = session.resource.intfType;
                return VI_SUCCESS;
            case VI_ATTR_INTF_NUM:
                *static_cast<ViUInt16*>(value) = session.resource.intfNumber;
                return VI_SUCCESS;
            case VI_ATTR_RSRC_CLASS:
                CopyText(session.resource.className, value);
                return VI_SUCCESS;
            case VI_ATTR_RSRC_NAME:
                CopyText(session.name, value);
                return VI_SUCCESS;
            default:
                return VI_ERROR_NSUP_ATTR;
        }
    });
}

}  // extern "C"
