/*
 * Exchanges diagnostic requests with one port through the shared service object. StartDiagService
 * comes first: it starts the port and hooks this object's queue and filter into the service.
 * SendSync_Transport then picks between a direct bus call, whose reply comes back in the same
 * call, and an asynchronous send whose answer is awaited in m_ResponseQueue. The sequencer variant
 * wraps it with its own check of the reply code. The V2 class adds calls that go straight to the
 * diag object of the port they are given, and a JSON query bound to this object's own port.
 */
#include "Diag_FTM_WENK.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "DataLogFileHandler.h"
#include "Wenk_GenericQuery.h"
#include "Wenk_Intf_Diag.h"
#include "Wenk_Service.h"
#include "kora/win32_sync.h"
#include "kora/win32_time.h"

// ---------------------------------------------------------------------------
// Event filter and event queue

bool CWenkEventFilter::Accept(std::int32_t, const void*, std::int32_t, std::int32_t, std::int32_t port,
                              std::int32_t) {
    // Compared on 16 bits, the width of m_Port. Until SetPort runs, m_Port is 0xFFFF, so an event
    // of port 5, say, is refused.
    return static_cast<std::uint16_t>(port) == m_Port;
}

CWenk_Events::~CWenk_Events() {
    // The dispatcher ends before this object's part goes.
    Stop();
}

// ---------------------------------------------------------------------------
// Transport mutex

Diag_FTM_WENK::TransportLock::TransportLock(HANDLE mutex) : m_Mutex(mutex), m_Held(false) {
    // Without a handle nothing is waited for and m_Held stays false, so the destructor releases
    // nothing.
    if (m_Mutex == nullptr)
        return;
    const DWORD result = WaitForSingleObject(m_Mutex, INFINITE);
    // An owner that died holding it hands it over (abandoned): held all the same.
    m_Held = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

Diag_FTM_WENK::TransportLock::~TransportLock() {
    // A mutex may be released only by the thread that owns it, so a lock must end on the thread
    // that made it.
    if (m_Held)
        ReleaseMutex(m_Mutex);
}

// ---------------------------------------------------------------------------
// Construction

Diag_FTM_WENK::Diag_FTM_WENK(std::uint16_t port) {
    SetLibraryMode(XRAL_LIBRARY_MODE_WENK);
    SetFTM_CommandCode(75);
    SetComPort(port);
    m_EventQueue.reset();
    m_PhoneServerListener = 0;
    SetDefaults();
    // FALSE leaves the mutex unowned at creation. If the name already exists, this opens the same
    // mutex instead of making a new one.
    m_TransportMutex = CreateMutexA(nullptr, FALSE, kTransportMutexName);
}

Diag_FTM_WENK::~Diag_FTM_WENK() {
    try {
        // Runs while the mutex handle is still open, since ClosePort locks it.
        if (m_PortOpen != 0)
            ClosePort();
    } catch (...) {
        // Nothing may leave a destructor.
    }
    // No pump may reach this object's queue once it is gone, and the
    // dispatcher must not call the filter below after it went.
    if (Wenk::CService* service = Wenk::PeekService())
        service->RemovePort(m_ComPort, this, m_EventQueue.get());
    // The queue is a member of the base class and would outlive m_EventFilter, which goes first,
    // hence the explicit stop here.
    if (m_EventQueue)
        m_EventQueue->Stop();
    if (m_TransportMutex != nullptr)
        CloseHandle(m_TransportMutex);
}

Wenk::CService* Diag_FTM_WENK::GetServiceObject() {
    // Fetched each time: a service released and made again is never reached
    // through a stale pointer.
    m_Service = Wenk::GetService();
    return m_Service;
}

// Asking has a side effect: GetServiceObject creates the service when there is none yet.
bool Diag_FTM_WENK::IsTransportReady() {
    return GetServiceObject() != nullptr;
}

// Also refreshes m_Service, which SendSync_Raw and SendSync_DelayedResponse use directly
// afterwards. It tells that the service exists, not that the port has been started.
bool Diag_FTM_WENK::IsServiceReady() {
    return GetServiceObject() != nullptr;
}

// Prepares the queue and the service but does not touch the port; StartDiagService does that. The
// result is true even when no service could be had, so callers learn of that from m_Service.
bool Diag_FTM_WENK::OpenPort(const XRal_ConnectArguments&) {
    m_TextLog.Log(LOG_FN, "BRIX Wenk mode: OpenPort()");
    if (!m_EventQueue)
        m_EventQueue = std::make_unique<CXRalEvents>();
    GetServiceObject();
    return true;
}

// Peeks at the service, so closing never creates one just to stop a port. Port 0 counts as no port
// and is skipped. The queue and its registrations stay, ready for another StartDiagService.
bool Diag_FTM_WENK::ClosePort() {
    TransportLock lock(m_TransportMutex);
    Wenk::CService* service = Wenk::PeekService();
    if (m_ComPort != 0 && service != nullptr)
        service->StopDiag(m_ComPort);
    return true;
}

bool Diag_FTM_WENK::StartDiagService() {
    TransportLock lock(m_TransportMutex);
    Wenk::CService* service = GetServiceObject();
    if (service == nullptr) {
        // OpenPort asks for the service a second time and leaves the outcome in m_Service.
        OpenPort(XRal_ConnectArguments{});
        service = m_Service;
        if (service == nullptr)
            return false;
    }
    // A queue already made by OpenPort is kept, so a CWenk_Events is made only when there is none.
    if (!m_EventQueue)
        m_EventQueue = std::make_unique<CWenk_Events>(service);
    // Nothing below runs for a port that failed to start, so m_PortOpen and the service's maps
    // change only on success.
    if (service->StartDiag(m_ComPort) == 0)
        return false;
    m_PortOpen = 1;
    service->SetCurrentPort(m_ComPort);
    ConfigureTimeOut(kStartedTimeOutId, kStartedTimeOutMs);
    m_EventFilter.SetPort(m_ComPort);
    service->SetPortDiag(m_ComPort, this);
    // Done once per object: a start after ClosePort finds the flag set and keeps the first
    // registrations. The service gets plain pointers to members of this object, which is why the
    // destructor must remove them.
    if (!m_EventsRegistered) {
        service->SetPortEvents(m_ComPort, m_EventQueue.get());
        service->AddPortListener(m_ComPort, &m_PacketListener, &m_EventFilter);
        m_EventsRegistered = true;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Exchanges

bool Diag_FTM_WENK::SendSync_Transport(std::uint16_t requestSize, const std::uint8_t* request,
                                       std::uint16_t& responseSize, std::uint8_t* response, std::uint8_t expected,
                                       std::uint32_t timeoutMs, std::uint32_t) {
    // The floor raises a timeout of 1000 to 5000, while 8000 stays as it is.
    const std::uint32_t timeout = std::max(timeoutMs, kMinimumTimeOutMs);
    // Must come before the first read of request[0] below.
    if (request == nullptr || response == nullptr || requestSize == 0) {
        responseSize = 0;
        return false;
    }
    // The level is tested first so the hex text is not built for a log that would drop it.
    if (m_TextLog.IsLevelEnabled(LOG_IO))
        m_TextLog.Log(LOG_IO, "SEND (%d): %s", requestSize, BytesToHexText(m_TextLog.TextArea(), request, requestSize));
    m_TextLog.LogRequestPacket(request, requestSize);
    // The first request byte picks the path: 0x80 waits for a delayed answer, any other value
    // takes the reply from the bus call itself. Both return 0 on success and leave the reply's
    // length in responseSize.
    const std::int32_t code =
        request[0] == kDelayedResponseCode
            ? SendSync_DelayedResponse(requestSize, request, responseSize, response, kDelayedResponseCode, timeout)
            : SendSync_Raw(requestSize, request, responseSize, response, request[0], timeout);
    if (code != 0) {
        m_TextLog.Log(LOG_ERR, "Error happened. WENK Error code:\t%d", code);
        responseSize = 0;
        return false;
    }
    if (responseSize == 0)
        return false;
    // On a mismatch the reply and its length are left in place. SendSync_SequencerTransport
    // depends on this, as it judges the reply by its own expected code.
    if (response[0] != expected) {
        m_TextLog.Log(LOG_IO, "SEND SYNC Failed: expected %d received %d", expected, response[0]);
        return false;
    }
    return true;
}

std::int32_t Diag_FTM_WENK::SendSync_Raw(std::uint16_t requestSize, const std::uint8_t* request,
                                         std::uint16_t& responseSize, std::uint8_t* response, std::uint8_t,
                                         std::uint32_t timeoutMs) {
    TransportLock lock(m_TransportMutex);
    std::int32_t code = 0;
    std::uint32_t stackTime = 0;
    // This call also sets m_Service, so it must stay ahead of the send.
    if (!IsServiceReady()) {
        responseSize = 0;
        return 1;
    }
    // Kept apart from length, which the call overwrites with the reply's length; the two are
    // compared afterwards.
    const std::uint32_t capacity = responseSize != 0 ? responseSize : kResponseRoom;
    std::uint32_t length = capacity;
    const std::int32_t sent =
        m_Service->SendRawRequest(m_ComPort, requestSize, request, static_cast<std::int32_t>(timeoutMs), length,
                                  response, code, stackTime);
    // A failed call that gave no code of its own is reported as 1, because 0 would read as success
    // to the caller.
    if (sent == 0) {
        responseSize = 0;
        if (code == 0)
            code = 1;
    } else if (length > capacity) {
        // Nothing past the buffer was written; the reply cannot be delivered.
        m_TextLog.Log(LOG_ERR, "Received Response size (%d) is more than buffer :\t%d", static_cast<int>(length),
                      static_cast<int>(capacity));
        responseSize = 0;
        if (code == 0)
            code = 1;
    } else {
        // The cast loses nothing, as length is at most capacity here. A non-zero code is still
        // returned, and SendSync_Transport then clears the length.
        responseSize = static_cast<std::uint16_t>(length);
        if (m_TextLog.IsLevelEnabled(LOG_IO))
            m_TextLog.Log(LOG_IO, "REC (%d): %s", responseSize,
                          BytesToHexText(m_TextLog.TextArea(), response, responseSize));
    }
    m_TextLog.Log(LOG_IO, "STACK TIME (ms):\t%d", static_cast<int>(stackTime));
    return code;
}

// Sends the request asynchronously, then polls m_ResponseQueue for the answer. The transport mutex
// is held for the whole wait, so another exchange that needs it waits up to the timeout.
std::int32_t Diag_FTM_WENK::SendSync_DelayedResponse(std::uint16_t requestSize, const std::uint8_t* request,
                                                     std::uint16_t& responseSize, std::uint8_t* response,
                                                     std::uint8_t, std::uint32_t timeoutMs) {
    TransportLock lock(m_TransportMutex);
    // Emptied before the send: an answer is recognised by its first byte alone, so one left from
    // an earlier request would be taken for this one. Flushing after the send could lose the new
    // answer.
    m_ResponseQueue.Flush();
    if (!IsServiceReady()) {
        responseSize = 0;
        return 1;
    }
    const std::uint32_t capacity = responseSize != 0 ? responseSize : kResponseRoom;
    std::int64_t transactionId = 0;
    std::int32_t code = 0;
    if (m_Service->SendRequestAsync(m_ComPort, requestSize, request, transactionId, code) == 0) {
        responseSize = 0;
        return code != 0 ? code : 1;
    }
    // One slot serves every pop of the loop.
    auto slot = std::make_unique<XRalPacketSlot>();
    // The tick count wraps at 32 bits, so the deadline can be a smaller number than the start;
    // TickReached compares them in place of a plain less-than.
    const DWORD deadline = GetTickCount() + timeoutMs;
    while (!TickReached(GetTickCount(), deadline)) {
        // Sleeps only while the queue is empty, so waiting packets are drained without delay.
        if (m_ResponseQueue.IsEmpty()) {
            Sleep(1);
            continue;
        }
        if (!m_ResponseQueue.PopPacket(*slot) || slot->m_Length == 0 || slot->m_Data[0] != kDelayedResponseCode)
            continue;  // not the delayed answer: dropped
        // Tested before the copy. The packet has already left the queue, so an answer that does
        // not fit is gone.
        if (slot->m_Length > capacity) {
            m_TextLog.Log(LOG_ERR, "Received Response size (%d) is more than buffer :\t%d",
                          static_cast<int>(slot->m_Length), static_cast<int>(capacity));
            responseSize = 0;
            return 1;
        }
        std::memcpy(response, slot->m_Data, slot->m_Length);
        responseSize = slot->m_Length;
        return 0;
    }
    responseSize = 0;
    return 1;
}

// Lets a reply code differ from the request code and adds the response to the packet log, which
// SendSync_Transport does only for requests.
bool Diag_FTM_WENK::SendSync_SequencerTransport(std::uint16_t requestSize, const std::uint8_t* request,
                                                std::uint16_t& responseSize, std::uint8_t* response,
                                                std::uint8_t expected, std::uint32_t timeoutMs,
                                                std::uint32_t delayMs) {
    try {
        if (request == nullptr || requestSize == 0 || response == nullptr) {
            responseSize = 0;
            return false;
        }
        // The result is ignored on purpose of the length check below. With request code 0x10,
        // expected 0x13 and reply 0x13, the inner call returns false but keeps the length, and
        // this method returns true.
        SendSync_Transport(requestSize, request, responseSize, response, request[0], timeoutMs, delayMs);
        if (responseSize == 0)
            return false;
        m_TextLog.LogResponsePacket(response, responseSize);
        if (response[0] != expected) {
            m_TextLog.Log(LOG_IO, "SEND SYNC Failed: expected %d received %d", expected, response[0]);
            return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

// Returns once the request is handed over and does not wait for an answer. timeoutMs is only
// logged.
bool Diag_FTM_WENK::SendASync(std::uint16_t requestSize, const std::uint8_t* request, std::uint32_t timeoutMs,
                              std::uint32_t) {
    try {
        // Taken before the lock, so the logged time includes waiting for the mutex.
        const DWORD start = GetTickCount();
        if (m_TextLog.IsLevelEnabled(LOG_IO))
            m_TextLog.Log(LOG_IO, "SEND_ASYNC (%d bytes):%s", requestSize,
                          BytesToHexText(m_TextLog.TextArea(), request, requestSize));
        bool sent = false;
        {
            // The scope ends the lock right after the bus call, so the log lines below are written
            // without it.
            TransportLock lock(m_TransportMutex);
            if (Wenk::CService* service = GetServiceObject()) {
                std::int64_t transactionId = 0;
                std::int32_t status = 0;
                sent = service->SendRequestAsync(m_ComPort, requestSize, request, transactionId, status) != 0;
            }
        }
        m_TextLog.Log(LOG_IO, "OK\t Timeout=%d", static_cast<int>(timeoutMs));
        m_TextLog.Log(LOG_IO, "WRITE STACK TIME (ms):\t%d", static_cast<int>(TickDiff(GetTickCount(), start)));
        return sent;
    } catch (...) {
        return false;
    }
}

// ---------------------------------------------------------------------------
// Pass-throughs

bool Diag_FTM_WENK::SetLoggingMaskFile(std::uint32_t pathLength, const char* path, std::int32_t& code) {
    // Without a service the result is false and code keeps the caller's value. The other
    // pass-throughs below treat a missing service the same way.
    Wenk::CService* service = GetServiceObject();
    return service != nullptr && service->SetLoggingMaskFile(m_ComPort, pathLength, path, code) != 0;
}

bool Diag_FTM_WENK::GetDeviceListJson(std::uint32_t& size, char* text, std::int32_t& error) {
    Wenk::CService* service = GetServiceObject();
    return service != nullptr && service->GetDeviceListJson(m_ComPort, size, text, error) != 0;
}

bool Diag_FTM_WENK::RestoreNvFromXnvk(const std::string& contents, const std::string& serviceProgrammingCode,
                                      bool allowEsnMismatch, bool resetUponCompletion, std::int32_t resetTimeout,
                                      const std::string& filter) {
    Wenk::CService* service = GetServiceObject();
    // Each text goes as pointer and length, so the lengths must come from the same string as the
    // data.
    return service != nullptr &&
           service->RestoreNvBackup(m_ComPort, static_cast<std::uint32_t>(contents.size()), contents.data(),
                                    static_cast<std::uint32_t>(serviceProgrammingCode.size()),
                                    serviceProgrammingCode.data(), allowEsnMismatch, resetUponCompletion,
                                    resetTimeout, static_cast<std::uint32_t>(filter.size()), filter.data()) != 0;
}

bool Diag_FTM_WENK::BackupNvToXnvk(std::string filePath, const std::string& serviceProgrammingCode,
                                   bool resetUponCompletion, std::int32_t resetTimeout, const std::string& filter) {
    Wenk::CService* service = GetServiceObject();
    return service != nullptr &&
           service->BackupNvToFile(m_ComPort, filePath, static_cast<std::uint32_t>(serviceProgrammingCode.size()),
                                   serviceProgrammingCode.data(), resetUponCompletion, resetTimeout,
                                   static_cast<std::uint32_t>(filter.size()), filter.data()) != 0;
}

// ---------------------------------------------------------------------------
// Logging controls and generic queries

namespace {

// Shared by the seven logging controls. It works on the port it is given, which need not be
// m_ComPort, and when no diag object can be had the operation is not run and its code argument
// stays untouched.
template <class Operation>
bool OnPortDiag(std::int32_t port, Operation operation) {
    // Creates the service when needed, before a diag object is asked for.
    if (Wenk::GetService() == nullptr)
        return false;
    CWenk_Intf_Diag* diag = Wenk::GetOrStartDiag(port);
    return diag != nullptr && operation(*diag);
}

}  // namespace

bool Diag_FTM_WENK_V2::StartLogging(std::int32_t port, std::int32_t& code) {
    return OnPortDiag(port, [&](CWenk_Intf_Diag& diag) { return diag.start_logging(code); });
}

bool Diag_FTM_WENK_V2::ResetLogFiles(std::int32_t port, std::int32_t& code) {
    return OnPortDiag(port, [&](CWenk_Intf_Diag& diag) { return diag.reset_log_files(code); });
}

bool Diag_FTM_WENK_V2::AnnotateLog(std::int32_t port, std::uint32_t messageIdLow, std::uint32_t messageIdHigh,
                                   const char* annotation, std::int32_t& code) {
    return OnPortDiag(port, [&](CWenk_Intf_Diag& diag) {
        return diag.annotate_log(messageIdLow, messageIdHigh, annotation, code);
    });
}

bool Diag_FTM_WENK_V2::SaveLogFiles(std::int32_t port, const char* path, std::int32_t& code) {
    return OnPortDiag(port, [&](CWenk_Intf_Diag& diag) { return diag.save_log_files(path, code); });
}

bool Diag_FTM_WENK_V2::GetPakrinState(std::int32_t port, std::int32_t ignored, std::int32_t& code) {
    // This operation and load_pakrin_file have their results compared with 0 to give the bool.
    return OnPortDiag(port, [&](CWenk_Intf_Diag& diag) { return diag.get_pakrin_state(ignored, code) != 0; });
}

bool Diag_FTM_WENK_V2::LoadPakrinFile(std::int32_t port, const char* path, std::int32_t& code) {
    return OnPortDiag(port, [&](CWenk_Intf_Diag& diag) { return diag.load_pakrin_file(path, code) != 0; });
}

bool Diag_FTM_WENK_V2::ResetPhone(std::int32_t port, std::int32_t resetTimeout, std::int32_t& code) {
    return OnPortDiag(port, [&](CWenk_Intf_Diag& diag) { return diag.reset_phone(resetTimeout, code); });
}

bool Diag_FTM_WENK_V2::GenericQuery(const char* request, std::uint32_t* size, char* buffer, std::int32_t& error) {
    if (request == nullptr || size == nullptr || buffer == nullptr)
        return false;
    // The request goes in unquoted, so it must be valid JSON itself. For port 5,
    // {"cmd":"nvReadItem"} becomes {"diagId":"5", "request" : {"cmd":"nvReadItem"}}.
    const std::string wrapped =
        "{\"diagId\":\"" + std::to_string(static_cast<unsigned>(m_ComPort)) + "\", \"request\" : " + request + "}";
    std::string answer;
    std::int32_t queryError = 0;
    CGenericQuery query;
    query.Run(wrapped, answer, queryError);
    // Read before size is overwritten. The caller gets the answer's length even when the buffer is
    // too small: an answer of 10 characters needs 11 bytes.
    const std::uint32_t capacity = *size;
    *size = static_cast<std::uint32_t>(answer.size());
    // An empty answer ends here with error 1, whatever the query itself reported.
    if (answer.empty() || capacity < answer.size() + 1) {
        error = 1;
        return false;
    }
    // Clearing the whole buffer also supplies the terminator: with capacity 16 and 10 characters,
    // bytes 10 to 15 stay zero.
    std::memset(buffer, 0, capacity);
    std::memcpy(buffer, answer.data(), answer.size());
    // A query whose port operation failed keeps its error: the answer is
    // what the operation left, not a result.
    error = queryError;
    return queryError == 0;
}
