/*
 * Drives one phone port of the tool through its COM objects. CZONRPort looks the port up in the
 * server's port list, holds one reference to it and reaches its control object for reopening and
 * suspension. CZONRDiag takes its own reference in attach, which must come first, and then sends
 * requests, mode changes, locks and the security code over that port. The port-control operations
 * turn COM failures into false, while the CZONRDiag operations let them travel to the caller as
 * _com_error.
 */
#include "CZONRPort.h"

#include <cstring>
#include <memory>
#include <vector>

#include "ZonrComSupport.h"

using namespace zonr_client;
using MorvelSerialPortLib::IMorvelDiagnostic;
using MorvelSerialPortLib::IMorvelPort;
using MorvelSerialPortLib::IMorvelPortControl;
using MorvelSerialPortLib::IMorvelPortList;
using MorvelSerialPortLib::IMorvelSecurityCode;
using MorvelSerialPortLib::IMorvelServerEventQuery;

namespace {

constexpr const char* kNoPhone = "No phone found on this port";
constexpr std::int32_t kFixedRequestTimeoutMs = 2000;
constexpr std::uint16_t kVersionLength = 56;
constexpr std::uint8_t kTestModeCode = 59;

// Releases an interface when it goes out of scope.
struct Releaser {
    void operator()(IUnknown* p) const {
        if (p != nullptr)
            p->Release();
    }
};
// Takes over a reference that is already counted: building a Held does not call AddRef, so it must
// not be given a borrowed pointer such as the one Port() returns.
template <class T>
using Held = std::unique_ptr<T, Releaser>;

}  // namespace

// ---------------------------------------------------------------------------
// CZONRPort

CZONRPort::~CZONRPort() {
    if (m_Port != nullptr)
        m_Port->Release();
}

// A failed selection drops the old port but keeps its number. With port 5 current, a failed switch
// to 7 leaves number 5 and no port, so selecting 5 again asks the tool anew. While the current
// number is 0, selecting 0 succeeds without a port, and getPort() would still throw.
bool CZONRPort::selectPort(std::uint16_t portNumber, MorvelServerLib::IMorvelServer* server) {
    // The current number needs no new port object, unless a failed selection
    // left none (then the port is asked for again).
    if (portNumber == m_PortNumber && (m_Port != nullptr || m_PortNumber == 0))
        return true;
    try {
        if (m_Port != nullptr) {
            m_Port->Release();
            m_Port = nullptr;
        }
        if (server == nullptr)
            throw _com_error(E_POINTER);
        IMorvelPortList* list = nullptr;
        CheckOn(server, server->GetPortList(&list));
        Held<IMorvelPortList> heldList(list);
        if (list == nullptr)
            throw _com_error(E_POINTER);
        IMorvelPort* port = nullptr;
        CheckOn(list, list->GetPort(portNumber, &port));
        // Number and port are stored together, after both calls have passed, so the number never
        // names a port that was not obtained.
        m_Port = port;
        m_PortNumber = portNumber;
        return true;
    } catch (...) {
        return false;
    }
}

// The caller owns the extra reference and must release it; it stays usable after a later
// selectPort() has dropped this object's own.
IMorvelPort* CZONRPort::getPort() {
    if (m_Port == nullptr)
        throw CZONRPortException(kNoPhone);
    m_Port->AddRef();
    return m_Port;
}

// The returned interface carries its own reference, which the callers below put into a Held. The
// plain control object is released here on every way out.
IMorvelPortControl* CZONRPort::Control() {
    if (m_Port == nullptr)
        throw CZONRPortException(kNoPhone);
    IUnknown* control = nullptr;
    CheckOn(m_Port, m_Port->GetControlObject(&control));
    Held<IUnknown> heldControl(control);
    IMorvelPortControl* portControl = QueryOptional<IMorvelPortControl>(control);
    if (portControl == nullptr)
        throw _com_error(E_POINTER);
    return portControl;
}

bool CZONRPort::getAutoPortReopen(bool& flag) {
    // Checked outside the try, so a missing port reaches the caller as an exception, whereas a COM
    // failure becomes false and leaves flag as it was.
    if (m_Port == nullptr)
        throw CZONRPortException(kNoPhone);
    try {
        Held<IMorvelPortControl> control(Control());
        std::int32_t value = 0;
        CheckOn(control.get(), control->GetAutoPortReopen(&value));
        flag = value != 0;
        return true;
    } catch (const _com_error&) {
        return false;
    }
}

bool CZONRPort::setAutoPortReopen(bool flag) {
    if (m_Port == nullptr)
        throw CZONRPortException(kNoPhone);
    try {
        Held<IMorvelPortControl> control(Control());
        CheckOn(control.get(), control->SetAutoPortReopen(flag ? 1 : 0));
        return true;
    } catch (const _com_error&) {
        return false;
    }
}

bool CZONRPort::suspendPort() {
    if (m_Port == nullptr)
        throw CZONRPortException(kNoPhone);
    try {
        Held<IMorvelPortControl> control(Control());
        CheckOn(control.get(), control->SuspendPort());
        return true;
    } catch (const _com_error&) {
        return false;
    }
}

// ---------------------------------------------------------------------------
// CZONRDiag

CZONRDiag::~CZONRDiag() {
    // An exception must not leave a destructor, as that would end the process.
    try {
        close();
    } catch (...) {
    }
}

// The new port is counted before the old one is released, so attaching the same port again cannot
// drop its last reference in between. The port stays attached even if sending the code throws.
void CZONRDiag::attach(IMorvelPort* port, const char* securityCode) {
    if (port != nullptr)
        port->AddRef();
    if (m_Port != nullptr)
        m_Port->Release();
    m_Port = port;
    if (securityCode != nullptr)
        sendSpc(securityCode);
}

void CZONRDiag::close() {
    if (m_Port != nullptr) {
        IMorvelPort* port = m_Port;
        // The member is cleared before the release, so a second close() finds nothing to release.
        m_Port = nullptr;
        port->Release();
    }
}

// Returns a borrowed pointer: callers must not release it, and it is good only while the port
// stays attached.
IMorvelPort* CZONRDiag::Port() const {
    if (m_Port == nullptr)
        throw _com_error(E_POINTER);
    return m_Port;
}

IMorvelDiagnostic* CZONRDiag::Diagnostic() const {
    IMorvelDiagnostic* diagnostic = QueryOptional<IMorvelDiagnostic>(Port());
    if (diagnostic == nullptr)
        throw _com_error(E_POINTER);
    return diagnostic;
}

// Gate for the diagnostic requests. The mode is judged first, so a phone in mode 2 or 6 is
// reported as bad mode whatever its status; any status other than 5 then counts as no phone
// present.
void CZONRDiag::detectBadPhoneMode() {
    IMorvelPort* port = Port();
    std::int32_t mode = 0;
    CheckOn(port, port->GetPhoneMode(&mode));
    if (mode == 2 || mode == 6)
        throw _com_error(ZONR_E_BAD_PHONE_MODE);
    std::int32_t status = 0;
    CheckOn(port, port->GetPhoneStatus(&status));
    if (status != 5)
        throw _com_error(ZONR_E_PHONE_NOT_PRESENT);
}

void CZONRDiag::sendSync(std::int32_t requestLength, const std::uint8_t* request,
                         std::uint16_t* responseLength, std::uint8_t* response, std::int32_t timeoutMs) {
    // The gate runs before each request, at the cost of two more calls to the tool.
    detectBadPhoneMode();
    Held<IMorvelDiagnostic> diagnostic(Diagnostic());
    CheckOn(diagnostic.get(),
            diagnostic->SendSync(requestLength, request, 1, 0, timeoutMs, responseLength, response));
}

void CZONRDiag::send(std::int32_t requestLength, const std::uint8_t* request) {
    detectBadPhoneMode();
    Held<IMorvelDiagnostic> diagnostic(Diagnostic());
    CheckOn(diagnostic.get(), diagnostic->Send(requestLength, request, 1, 0, 0, 0));
}

void CZONRDiag::offline() {
    // Goes without detectBadPhoneMode(), as do reset, lock and unlock, so a phone in mode 2 or 6
    // can still be switched.
    CheckOn(Port(), Port()->SetPhoneMode(4));
}

void CZONRDiag::reset() {
    CheckOn(Port(), Port()->SetPhoneMode(5));
}

void CZONRDiag::lock() {
    CheckOn(Port(), Port()->Lock(1));
}

void CZONRDiag::unlock() {
    CheckOn(Port(), Port()->Unlock());
}

bool CZONRDiag::isInLoamerMode() {
    std::int32_t mode = 0;
    CheckOn(Port(), Port()->GetPhoneMode(&mode));
    return mode == 12;
}

void CZONRDiag::getLastServerEvent(std::int32_t* value) {
    IMorvelServerEventQuery* query = QueryOptional<IMorvelServerEventQuery>(Port());
    if (query == nullptr)
        throw _com_error(E_POINTER);
    Held<IMorvelServerEventQuery> held(query);
    CheckOn(query, query->GetLastServerEvent(value));
}

void CZONRDiag::getDiagVerno(std::uint8_t* response56) {
    // sendSync() repeats this check; made here first, it raises before the caller's buffer is
    // cleared.
    detectBadPhoneMode();
    std::memset(response56, 0, kVersionLength);
    const std::uint8_t request = 0;
    // Goes in as the buffer's capacity and comes back as the reply's length. Any length but 56
    // raises E_FAIL, and the buffer may by then hold part of a reply.
    std::uint16_t length = kVersionLength;
    sendSync(1, &request, &length, response56, kFixedRequestTimeoutMs);
    if (length != kVersionLength)
        throw _com_error(E_FAIL);
}

void CZONRDiag::sendTmob(std::int32_t requestLength, const std::uint8_t* request,
                         std::uint16_t* responseLength, std::uint8_t* response) {
    detectBadPhoneMode();
    const std::size_t size = requestLength > 0 ? static_cast<std::size_t>(requestLength) : 0;
    // One byte more than the request, for the leading code: a 3-byte request goes out as 4 bytes.
    // A zero or negative length sends the code alone and never reads request.
    std::vector<std::uint8_t> packet(size + 1);
    packet[0] = kTestModeCode;
    if (size > 0)
        std::memcpy(packet.data() + 1, request, size);
    sendSync(static_cast<std::int32_t>(packet.size()), packet.data(), responseLength, response,
             kFixedRequestTimeoutMs);
}

void CZONRDiag::sendSpc(const char* securityCode) {
    IUnknown* security = nullptr;
    CheckOn(Port(), Port()->GetSecurityObject(12, 0, &security));
    Held<IUnknown> heldSecurity(security);
    IMorvelSecurityCode* code = QueryOptional<IMorvelSecurityCode>(security);
    if (code == nullptr)
        throw _com_error(E_POINTER);
    Held<IMorvelSecurityCode> heldCode(code);
    // A null code is replaced by an empty text, so the BSTR is never built from a null pointer.
    const BstrArgument text(securityCode != nullptr ? securityCode : "");
    CheckOn(code, code->SendSecurityCode(0, text, 0));
}
