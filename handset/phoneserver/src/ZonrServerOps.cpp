// ZonrServer: listings, diagnostic requests, NV items, resets, listeners,
// port control and server events.
#include <cstring>

#include "CZONRPort.h"
#include "CZONRServer.h"
#include "ZonrComSupport.h"
#include "ZonrServer.h"
#include "kora/win32_time.h"

using namespace zonr_client;
using MorvelSerialPortLib::IMorvelPort;
using zonr_tool::ZonrPhoneRecord;
using zonr_tool::ZonrPortRecord;

namespace {

// Implements ZonrServer's operations on a phone port: listing ports and phones, exchanging
// diagnostic packets, reading and writing NV items, resetting, and controlling the port and its
// events. Most public methods take the lock, store their arguments in members, pass a
// parameterless Impl method to Run, and then call checkPendingError, which raises what the Impl
// reported through FailCom or Fail. Results come back through members or the caller's own
// pointers, so those members belong to whoever holds the lock. The NV calls and the resets build
// on these pieces: NvExchange goes through sendSync, and both resets poll the phone listing.
void FreePortRecord(ZonrPortRecord& record) {
    FreeBstr(record.text1);
    FreeBstr(record.text2);
    FreeBstr(record.portName);
    FreeBstr(record.text4);
}

void FreePhoneRecord(ZonrPhoneRecord& record) {
    FreeBstr(record.phoneText1);
    FreeBstr(record.phoneText2);
    FreeBstr(record.phoneText3);
}

// The tool's port numbers (agent position 28), freed when it goes.
struct PortNumbers {
    std::int16_t count = 0;
    std::uint16_t* ports = nullptr;
    // Runs on every way out of the listing, also when a later call throws; CoTaskMemFree accepts
    // the null left by a call that gave no array. Pass the struct by reference, since a copy would
    // free the same array again.
    ~PortNumbers() { CoTaskMemFree(ports); }
};

// Throws for a missing agent or a failed call, so a caller that gets past it can use m_ConfigAgent
// without its own null test.
void ReadPortNumbers(MorvelConfigAgentLib::IMorvelConfigAgent* agent, PortNumbers& numbers) {
    if (agent == nullptr)
        throw _com_error(E_POINTER);
    CheckOn(agent, agent->GetPortNumbers(&numbers.count, &numbers.ports));
}

// One sign is enough: a listed mode, a non-zero flag or a positive value. Mode 5 with flag 0 and
// value 0 is inactive; the same mode with value 1 is active.
bool IsActivePhone(const ZonrPhoneRecord& phone) {
    const std::int32_t mode = phone.phoneMode;
    return mode == 2 || mode == 3 || mode == 4 || mode == 6 || phone.flag != 0 || phone.value > 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Listings

void ZonrServer::getActiveComPortsImpl() {
    // Emptied before anything can fail, so names from an earlier listing never mix with this one.
    m_ComPortNames.clear();
    try {
        PortNumbers numbers;
        ReadPortNumbers(m_ConfigAgent, numbers);
        // A count of zero or less skips the loop and gives an empty list, which is not an error.
        for (std::int16_t i = 0; i < numbers.count; ++i) {
            ZonrPortRecord record;
            const HRESULT hr = m_ConfigAgent->GetPortRecord(numbers.ports[i], &record);
            // CheckOn throws for a failed result and would skip the release at the end of the
            // loop, so whatever strings the record holds are freed first.
            if (FAILED(hr)) {
                FreePortRecord(record);
                CheckOn(m_ConfigAgent, hr);
            }
            // Ports in any other state are left out. The name is stored as a std::string of its
            // own, so the record can be freed right after.
            if (record.portState == 2)
                m_ComPortNames.push_back(BstrText(record.portName));
            FreePortRecord(record);
        }
    } catch (const _com_error& error) {
        FailCom("ZonrServer::getActiveComPortsImpl", error);
    } catch (...) {
        Fail(
            "ZonrServer::getActiveComPortsImpl - Unknown exception thrown, caught in the (...) catch block.");
    }
}

// Makes a single pass and does not wait; repeated polling is done by the reset methods through
// PortListed.
void ZonrServer::waitForActivePhoneImpl() {
    m_ActivePhones.clear();
    try {
        PortNumbers numbers;
        ReadPortNumbers(m_ConfigAgent, numbers);
        for (std::int16_t i = 0; i < numbers.count; ++i) {
            ZonrPortRecord record;
            HRESULT hr = m_ConfigAgent->GetPortRecord(numbers.ports[i], &record);
            if (FAILED(hr)) {
                FreePortRecord(record);
                CheckOn(m_ConfigAgent, hr);
            }
            // The phone is looked up by the key in the port record, and only for ports in state 2.
            // From here two records are open, so the failure path has to free both before CheckOn
            // throws.
            if (record.portState == 2) {
                ZonrPhoneRecord phone;
                hr = m_ConfigAgent->GetPhoneRecord(record.portKey, &phone);
                if (FAILED(hr)) {
                    FreePhoneRecord(phone);
                    FreePortRecord(record);
                    CheckOn(m_ConfigAgent, hr);
                }
                if (IsActivePhone(phone)) {
                    // The port name goes first in the entry because PortListed compares
                    // entry.portName with m_PortName.
                    m_ActivePhones.push_back({BstrText(record.portName), BstrText(phone.phoneText1),
                                              BstrText(phone.phoneText2), BstrText(phone.phoneText3)});
                }
                FreePhoneRecord(phone);
            }
            FreePortRecord(record);
        }
    } catch (const _com_error& error) {
        FailCom("ZonrServer::waitForActivePhoneImpl", error);
    } catch (...) {
        Fail(
            "ZonrServer::waitForActivePhoneImpl - Unknown exception thrown, caught in the (...) catch "
            "block.");
    }
}

// Needs no connected phone: InitializeOnDemand stands where the request methods call
// RequireConnected.
std::vector<std::string> ZonrServer::getActiveComPorts() {
    TakeLock();
    InitializeOnDemand();
    Run(&ZonrServer::getActiveComPortsImpl);
    checkPendingError();
    // Copied while the lock is still held, because the next listing clears and refills the member.
    std::vector<std::string> names = m_ComPortNames;
    ReleaseLock();
    return names;
}

std::vector<ActivePhoneEntry> ZonrServer::waitForActivePhone() {
    TakeLock();
    InitializeOnDemand();
    Run(&ZonrServer::waitForActivePhoneImpl);
    checkPendingError();
    // The copy is taken under the lock because each PortListed call during a reset also rewrites
    // m_ActivePhones.
    std::vector<ActivePhoneEntry> phones = m_ActivePhones;
    ReleaseLock();
    return phones;
}

// ---------------------------------------------------------------------------
// Diagnostic requests: one call of the channel each

namespace {

// Runs one call of the channel and reports its failure as `function` does.
template <class Call>
void ChannelCall(ZonrServer& server, CZONRDiag* channel, const char* function, const char* fixedText,
                 Call&& call, void (ZonrServer::*failCom)(const char*, const _com_error&),
                 void (ZonrServer::*fail)(const std::string&)) {
    // Nothing may leave this function as an exception of the call: COM errors keep their details
    // through failCom, and anything else is reported with the fixed text. A null channel takes the
    // COM path as E_POINTER.
    try {
        if (channel == nullptr)
            throw _com_error(E_POINTER);
        call(*channel);
    } catch (const _com_error& error) {
        (server.*failCom)(function, error);
    } catch (...) {
        (server.*fail)(fixedText);
    }
}

}  // namespace

// Builds the reported name from the method's own name and wraps the body in a lambda where d is
// the channel. It must be used inside a member function, since it needs this and m_Diag; the
// lambda captures by reference, so the body can read and set members.
#define ZONR_CHANNEL_CALL(function, fixed, body)                                                           \
    ChannelCall(                                                                                           \
        *this, m_Diag, "ZonrServer::" #function, fixed, [&](CZONRDiag& d) { body; }, &ZonrServer::FailCom, \
        &ZonrServer::Fail)

void ZonrServer::sendSyncImpl() {
    ZONR_CHANNEL_CALL(sendSyncImpl, "ZonrServer::sendSyncImpl - Unable to SendSync.",
                      d.sendSync(m_RequestLength, m_Request, m_ResponseLength, m_Response, m_TimeOut));
}
void ZonrServer::sendImpl() {
    ZONR_CHANNEL_CALL(sendImpl, "ZonrServer::sendImpl - Unable to Send.", d.send(m_RequestLength, m_Request));
}
void ZonrServer::offlineImpl() {
    ZONR_CHANNEL_CALL(offlineImpl, "ZonrServer::offlineImpl - Unable to go Offline.", d.offline());
}
void ZonrServer::resetImpl() {
    ZONR_CHANNEL_CALL(resetImpl, "ZonrServer::resetImpl - Unable to reset.", d.reset());
}
void ZonrServer::lockImpl() {
    ZONR_CHANNEL_CALL(lockImpl, "ZonrServer::lockImpl - Unable to lock.", d.lock());
}
void ZonrServer::unlockImpl() {
    ZONR_CHANNEL_CALL(unlockImpl, "ZonrServer::unlockImpl - Unable to unlock", d.unlock());
}
void ZonrServer::detectBadPhoneModeImpl() {
    ZONR_CHANNEL_CALL(detectBadPhoneModeImpl,
                      "ZonrServer::detectBadPhoneModeImpl - Unable to detect bad phone mode",
                      d.detectBadPhoneMode());
}
// The answer travels in m_BootDownloadMode, which isInLoamerMode returns.
void ZonrServer::isInLoamerModeImpl() {
    ZONR_CHANNEL_CALL(isInLoamerModeImpl, "ZonrServer::isInLoamerModeImpl - Unable to know if in Loamer Mode",
                      m_BootDownloadMode = d.isInLoamerMode());
}
void ZonrServer::getLastServerEventImpl() {
    ZONR_CHANNEL_CALL(getLastServerEventImpl,
                      "ZonrServer::getLastServerEventImpl - Unable to get last server event",
                      d.getLastServerEvent(m_LastServerEvent));
}
void ZonrServer::sendSpcImpl() {
    ZONR_CHANNEL_CALL(sendSpcImpl, "ZonrServer::sendSpcImpl - Unable to send Spc", d.sendSpc(m_SecurityCode));
}
void ZonrServer::getDiagVernoImpl() {
    ZONR_CHANNEL_CALL(getDiagVernoImpl, "ZonrServer::getDiagVernoImpl - Unable to get diag version",
                      d.getDiagVerno(m_VersionBuffer));
}
// Unlike sendSyncImpl this passes no time-out, so m_TimeOut has no effect on it.
void ZonrServer::sendTmobImpl() {
    ZONR_CHANNEL_CALL(sendTmobImpl, "ZonrServer::sendTmobImpl - Unable to send TMOD",
                      d.sendTmob(m_RequestLength, m_Request, m_ResponseLength, m_Response));
}

#undef ZONR_CHANNEL_CALL

// The common path for requests without arguments. Requests with arguments repeat these steps
// themselves, because their members may be filled only after TakeLock.
void ZonrServer::RunChannel(const char* operation, Work work) {
    // Checked before the lock is taken, so a refusal leaves nothing to release.
    RequireConnected(operation);
    TakeLock();
    Run(work);
    // No caller releases the lock when this throws, and PortOperation returns false without
    // releasing it, so the error path counts on checkPendingError having done so.
    checkPendingError();
    ReleaseLock();
}

void ZonrServer::send(std::int32_t requestLength, const std::uint8_t* request) {
    RequireConnected("send");
    TakeLock();
    // Work takes no parameters, so the arguments travel in members. Only the pointer is stored, so
    // the caller's buffer must stay valid until the call returns.
    m_RequestLength = requestLength;
    m_Request = request;
    Run(&ZonrServer::sendImpl);
    checkPendingError();
    ReleaseLock();
}

void ZonrServer::sendSync(std::int32_t requestLength, const std::uint8_t* request,
                          std::uint16_t* responseLength, std::uint8_t* response, std::int32_t timeoutMs) {
    RequireConnected("sendSync");
    TakeLock();
    m_RequestLength = requestLength;
    m_Request = request;
    // The length works both ways: NvExchange puts its buffer size in before the call and reads the
    // received length afterwards.
    m_ResponseLength = responseLength;
    m_Response = response;
    m_TimeOut = timeoutMs;
    Run(&ZonrServer::sendSyncImpl);
    checkPendingError();
    ReleaseLock();
}

void ZonrServer::offline() {
    RunChannel("offline", &ZonrServer::offlineImpl);
}
void ZonrServer::lock() {
    RunChannel("lock", &ZonrServer::lockImpl);
}
void ZonrServer::unlock() {
    RunChannel("unlock", &ZonrServer::unlockImpl);
}
void ZonrServer::detectBadPhoneMode() {
    RunChannel("detectBadPhoneMode", &ZonrServer::detectBadPhoneModeImpl);
}

bool ZonrServer::isInLoamerMode() {
    RunChannel("isInLoamerMode", &ZonrServer::isInLoamerModeImpl);
    return m_BootDownloadMode;
}

void ZonrServer::getLastServerEvent(std::int32_t* value) {
    RequireConnected("getLastServerEvent");
    TakeLock();
    m_LastServerEvent = value;
    Run(&ZonrServer::getLastServerEventImpl);
    checkPendingError();
    ReleaseLock();
}

void ZonrServer::sendSpc(const char* securityCode) {
    RequireConnected("sendSpc");
    TakeLock();
    m_SecurityCode = securityCode;
    Run(&ZonrServer::sendSpcImpl);
    // The code is the caller's: the object keeps no pointer to it.
    m_SecurityCode = nullptr;
    // Comes after the pointer is cleared, so the code is also forgotten when this throws.
    checkPendingError();
    ReleaseLock();
}

void ZonrServer::getDiagVerno(std::uint8_t* response56) {
    RequireConnected("getDiagVerno");
    TakeLock();
    m_VersionBuffer = response56;
    Run(&ZonrServer::getDiagVernoImpl);
    checkPendingError();
    ReleaseLock();
}

void ZonrServer::sendTmob(std::int32_t requestLength, const std::uint8_t* request,
                          std::uint16_t* responseLength, std::uint8_t* response) {
    RequireConnected("sendTmob");
    TakeLock();
    m_RequestLength = requestLength;
    m_Request = request;
    m_ResponseLength = responseLength;
    m_Response = response;
    Run(&ZonrServer::sendTmobImpl);
    checkPendingError();
    ReleaseLock();
}

// ---------------------------------------------------------------------------
// NV items

void ZonrServer::NvExchange(std::uint8_t code, std::uint16_t item, const std::uint8_t* writeData,
                            std::uint8_t* readData, std::uint16_t* status) {
    // Layout of request and answer: command in byte 0, item in bytes 1 and 2 with the low byte
    // first, 128 data bytes from 3, status in 131 and 132. Item 0x1234 goes out as 0x34, 0x12. The
    // array starts zeroed, so a read sends zeros as its data.
    std::uint8_t request[zonr_tool::kNvPacketSize] = {};
    request[0] = code;
    request[1] = static_cast<std::uint8_t>(item & 0xFF);
    request[2] = static_cast<std::uint8_t>(item >> 8);
    if (writeData != nullptr)
        std::memcpy(request + 3, writeData, 128);
    std::uint8_t response[zonr_tool::kNvPacketSize] = {};
    std::uint16_t length = zonr_tool::kNvPacketSize;
    try {
        // sendSync takes the lock again while readNv or writeNv already holds it, so the lock must
        // allow nested entry by the same thread. The answer may take up to 2000 ms.
        sendSync(zonr_tool::kNvPacketSize, request, &length, response, 2000);
    } catch (const Exception&) {
        *status = 4;
        // Drops the level taken by readNv or writeNv. This method is entered with the lock held
        // and gives it back on both the failing and the normal path, so its callers must not
        // release it.
        ReleaseLock();
        throw;
    }
    // Only a whole answer to this very command is taken.
    if (length < zonr_tool::kNvPacketSize || response[0] != code) {
        *status = 4;
    } else {
        // Null for writes. The caller's data is touched only by an accepted answer; a short or
        // foreign one gives status 4 without an exception, so callers must look at the status.
        // Status bytes 0x05, 0x01 are read as 0x0105, or 261.
        if (readData != nullptr)
            std::memcpy(readData, response + 3, 128);
        *status = static_cast<std::uint16_t>(response[131] | (response[132] << 8));
    }
    ReleaseLock();
}

// data128 must have room for 128 bytes, and status must not be null, as it is written on each
// outcome. The last argument is ignored: the time-out stays at NvExchange's 2000 ms.
void ZonrServer::readNv(std::uint16_t item, std::uint8_t* data128, std::uint16_t* status, std::int32_t) {
    RequireConnected("readNv");
    TakeLock();
    NvExchange(zonr_tool::kNvReadCode, item, nullptr, data128, status);
}

// data128 must supply 128 bytes, since that many are copied whatever the item's real size.
void ZonrServer::writeNv(std::uint16_t item, const std::uint8_t* data128, std::uint16_t* status) {
    RequireConnected("writeNv");
    TakeLock();
    NvExchange(zonr_tool::kNvWriteCode, item, data128, nullptr, status);
}

// ---------------------------------------------------------------------------
// Resetting

bool ZonrServer::PortListed() {
    // Makes a fresh listing on each call and replaces m_ActivePhones, so the lock must be held. A
    // failed listing throws from checkPendingError and does not count as "not listed".
    Run(&ZonrServer::waitForActivePhoneImpl);
    checkPendingError();
    for (const ActivePhoneEntry& entry : m_ActivePhones) {
        if (entry.portName == m_PortName)
            return true;
    }
    return false;
}

void ZonrServer::reset(std::uint32_t waitMs) {
    // Taken before the lock and the request, so time spent on those counts against the limit too.
    const DWORD start = GetTickCount();
    RequireConnected("reset");
    TakeLock();
    Run(&ZonrServer::resetImpl);
    checkPendingError();
    // With no wait, success means only that the reset request went through; the port is not
    // watched.
    if (waitMs == 0) {
        ReleaseLock();
        return;
    }
    // The port has to vanish first. Without this phase, the listing from before the restart would
    // pass for a recovery.
    while (PortListed()) {
        if (TickDiff(GetTickCount(), start) > waitMs) {
            ReleaseLock();
            throw Exception("ZonrServer::reset - The phone never reset.");
        }
        Sleep(20);
    }
    bool listed = false;
    // Both phases share one limit: with waitMs 10000 and the port gone after 4000 ms, about 6000
    // ms remain for its return. The listing comes before the time test, so a port that is back is
    // accepted even when the time has just run out.
    for (;;) {
        listed = PortListed();
        if (listed || TickDiff(GetTickCount(), start) > waitMs)
            break;
        Sleep(20);
    }
    // Released before the result is judged, so the exception below leaves with the lock already
    // given back.
    ReleaseLock();
    if (!listed)
        throw Exception("ZonrServer::reset - The phone never recovered from the reset");
}

// Here going and returning have their own limits, and a limit of 0 skips the wait it belongs to.
void ZonrServer::reset(std::uint32_t resetWaitMs, std::uint32_t recoveryWaitMs) {
    const DWORD start = GetTickCount();
    RequireConnected("reset");
    TakeLock();
    Run(&ZonrServer::resetImpl);
    checkPendingError();
    const bool watchedGoing = resetWaitMs > 0;
    if (watchedGoing) {
        while (PortListed()) {
            if (TickDiff(GetTickCount(), start) > resetWaitMs) {
                ReleaseLock();
                throw Exception("ZonrServer::reset - The phone never reset.");
            }
            Sleep(20);
        }
    }
    // This limit also counts from the start of the call and not from the port's disappearance.
    // With limits 5000 and 20000 and the port gone after 4000 ms, about 16000 ms remain.
    if (recoveryWaitMs > 0) {
        if (watchedGoing) {
            bool listed = false;
            for (;;) {
                listed = PortListed();
                if (listed || TickDiff(GetTickCount(), start) > recoveryWaitMs)
                    break;
                Sleep(20);
            }
            if (!listed) {
                ReleaseLock();
                throw Exception("ZonrServer::reset - The phone never recovered from the reset");
            }
        } else {
            PortListed();
        }
    }
    ReleaseLock();
}

// ---------------------------------------------------------------------------
// Listeners and the event subscription

void ZonrServer::addEventListener(CXRalEvents_Listener* listener, CXRalEvents_Filter* filter) {
    RequireConnected("addEventListener");
    // Goes to the same sink object that connectToZonrEvents hands to the port; adding a listener
    // does not itself make that subscription.
    m_EventSink->AddListener(listener, filter);
}

void ZonrServer::removeEventListener(CXRalEvents_Listener* listener) {
    RequireConnected("removeEventListener");
    m_EventSink->RemoveListener(listener);
}

namespace {

// Runs one call on the diagnostic interface of the held port and throws its
// failure with the source and description the interface gives; E_POINTER
// without a port or without the interface. Every reference taken is dropped.
template <class Call>
void OnPortDiagnostic(CZONRPort* holder, Call&& call) {
    if (holder == nullptr)
        throw _com_error(E_POINTER);
    // getPort gives a reference that must be released here, on the throwing path as well.
    IMorvelPort* port = holder->getPort();
    MorvelSerialPortLib::IMorvelDiagnostic* diagnostic = nullptr;
    try {
        diagnostic = QueryOptional<MorvelSerialPortLib::IMorvelDiagnostic>(port);
    } catch (...) {
        port->Release();
        throw;
    }
    // The port reference can go now, because the diagnostic interface holds its own reference on
    // the object.
    port->Release();
    if (diagnostic == nullptr)
        throw _com_error(E_POINTER);
    const HRESULT hr = call(diagnostic);
    // The release waits until after CheckOn, which still needs the interface to read the error's
    // source and description.
    try {
        CheckOn(diagnostic, hr);
    } catch (...) {
        diagnostic->Release();
        throw;
    }
    diagnostic->Release();
}

}  // namespace

void ZonrServer::connectToZonrEvents() {
    // Cookie 0 stands for "not subscribed", so a second connect does nothing and cannot subscribe
    // the sink twice.
    if (m_EventCookie != 0)
        return;
    try {
        IUnknown* sink = nullptr;
        Check(m_EventSink->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&sink)));
        std::uint32_t cookie = 0;
        OnPortDiagnostic(m_Port, [&](MorvelSerialPortLib::IMorvelDiagnostic* diagnostic) {
            return diagnostic->Subscribe(sink, &cookie);
        });
        // Stored only after the call succeeded; a failed attempt leaves 0, and a later call can
        // try again.
        m_EventCookie = cookie;
    } catch (const _com_error& error) {
        FailCom("ZonrServer::connectToZonrEvents", error);
    } catch (...) {
        Fail("ZonrServer::connectToZonrEvents - Unable to connect to ZONR Server Events");
    }
}

void ZonrServer::disconnectFromZonrEvents() {
    if (m_EventCookie == 0)
        return;
    try {
        OnPortDiagnostic(m_Port, [&](MorvelSerialPortLib::IMorvelDiagnostic* diagnostic) {
            return diagnostic->Unsubscribe(0, m_EventCookie);
        });
        // Cleared only after a successful call, so a failed disconnect keeps the cookie and can be
        // repeated.
        m_EventCookie = 0;
    } catch (const _com_error& error) {
        FailCom("ZonrServer::disconnectFromZonrEvents", error);
    } catch (...) {
        Fail("ZonrServer::disconnectFromZonrEvents - Unable to disconnect from the ZONR Server Events");
    }
}

// ---------------------------------------------------------------------------
// Port control

bool ZonrServer::PortOperation(Work work) {
    TakeLock();
    InitializeOnDemand();
    // Reset first, so that work which fails before giving an answer does not return the previous
    // one.
    m_PortOperationAnswer = false;
    Run(work);
    try {
        checkPendingError();
    } catch (const Exception&) {
        return false;
    }
    const bool answer = m_PortOperationAnswer;
    ReleaseLock();
    return answer;
}

bool ZonrServer::setAutoPortReopen(bool flag) {
    m_AutoPortReopen = flag;
    return PortOperation(&ZonrServer::setAutoPortReopenImpl);
}

// The returned value tells whether the query worked, not the setting itself, which lands in
// m_AutoPortReopen. The argument is ignored.
bool ZonrServer::getAutoPortReopen(std::int32_t) {
    return PortOperation(&ZonrServer::getAutoPortReopenImpl);
}

bool ZonrServer::SuspendPort() {
    return PortOperation(&ZonrServer::SuspendPortImpl);
}

void ZonrServer::setAutoPortReopenImpl() {
    try {
        // Has to come before m_Port is used, as the next line does so without a null test.
        SelectConnectionPort();
        m_PortOperationAnswer = m_Port->setAutoPortReopen(m_AutoPortReopen);
    } catch (const _com_error& error) {
        FailCom("ZonrServer::setAutoPortReopenImpl", error);
    } catch (...) {
        Fail("ZonrServer::setAutoPortReopenImpl - Unknown exception throw.  Caught in (...) catch block.");
    }
}

void ZonrServer::getAutoPortReopenImpl() {
    try {
        SelectConnectionPort();
        bool flag = false;
        m_PortOperationAnswer = m_Port->getAutoPortReopen(flag);
        // A refused query leaves the last known setting in place.
        if (m_PortOperationAnswer)
            m_AutoPortReopen = flag;
    } catch (const _com_error& error) {
        FailCom("ZonrServer::setAutoPortReopenImpl", error);
    } catch (...) {
        Fail("ZonrServer::setAutoPortReopenImpl - Unknown exception throw.  Caught in (...) catch block.");
    }
}

void ZonrServer::SuspendPortImpl() {
    try {
        SelectConnectionPort();
        m_PortOperationAnswer = m_Port->suspendPort();
    } catch (const _com_error& error) {
        FailCom("ZonrServer::SuspendPortImpl", error);
    } catch (...) {
        Fail("ZonrServer::SuspendPortImpl - Unknown exception throw.  Caught in (...) catch block.");
    }
}

// ---------------------------------------------------------------------------
// Server events and the memory-dump folder

bool ZonrServer::armServerEvent(std::int32_t code) {
    // The port is needed as well as the connection, because its number goes along with the code.
    if (m_ServerConnection == nullptr || m_Port == nullptr)
        return false;
    // Only the low 16 bits of the code are passed on: 0x12345 becomes 0x2345, and -1 becomes
    // 65535.
    m_ServerConnection->armServerEvent(static_cast<std::int32_t>(code & 0xFFFF), m_Port->PortNumber());
    return true;
}

// True means only that there was a connection to wait on; what the wait gave is in result, which
// may be null.
bool ZonrServer::waitServerEvent(std::uint32_t timeoutMs, std::int32_t* result) {
    if (m_ServerConnection == nullptr)
        return false;
    // Starts at 0, so the caller gets a defined value even if the wait sets none.
    std::int32_t value = 0;
    m_ServerConnection->waitServerEvent(timeoutMs, value);
    if (result != nullptr)
        *result = value;
    return true;
}

// Calls neither RequireConnected nor InitializeOnDemand, so the folder can be set before there is
// a connection.
void ZonrServer::setMemoryDumpFolder(const std::string& folder) {
    TakeLock();
    m_MemoryDumpFolder = folder;
    Run(&ZonrServer::setMemoryDumpFolderImpl);
    checkPendingError();
    ReleaseLock();
}

void ZonrServer::setMemoryDumpFolderImpl() {
    // The tool offers no interface for the folder here: it is kept only.
}
