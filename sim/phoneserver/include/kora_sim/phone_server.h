#pragma once
// A fake phone-server tool: the tool's COM objects (server, port list and
// name resolver, configuration agent, port objects with their diagnostic,
// control, server-event and security-code interfaces, and a download agent),
// written from the tool's interfaces alone, in process.
//
// While it runs (Start) it registers the server class for the local-server
// context and the tool's window class, so the client finds a running tool.
// Ports, their states and phones are scripted; a port's diagnostic
// send-and-wait goes to a handset simulator core through its unframed entry
// (the first answer that is not asynchronous traffic is the reply; the rest,
// and everything the handset sends on its own, arrive as connection events
// fired from the fake's own event thread). Server events are fired from that
// thread too.
//
// Faults: not running, class not registered (the window present), a failing
// HRESULT with source and description at any method, slow calls, a wrong
// version-reply length, the port's phone mode and status, phones that leave
// and return (also scripted around a reset), a phone unplugged after a number
// of requests.
//
// Every call is recorded with the caller's COM initialisation count (a call
// from a thread outside COM shows as 0), registrations and subscriptions are
// counted, and sinks are held by raw pointer: the fake never deletes one.
//
// Loaded through KORA_COM_SERVERS with KORA_FAKE_PHONE_SERVER set (a list of
// COM port numbers, "7" or "7,9"), the library starts a tool of its own at
// load time with one phone per port, each backed by a handset simulator with
// the FTM responders; without that variable nothing runs until a test starts
// a tool. KORA_FAKE_PHONE_SERVER_FAULTS then gives those handsets faults, a
// comma-separated list of: "silent" (they answer nothing), "refuse-ftm=N"
// (the next N switches to FTM mode leave the mode as it was),
// "stop-after-reports=N" (a sequence never completes: only its first N
// queued records run and are reported), "hangup-after=N" (the phone leaves
// its port after N requests). A list the library cannot read starts no tool
// and is named on standard error.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ZonrToolInterfaces.h"
#include "kora_export.h"

namespace kora::sim {
class HandsetModel;
}

namespace kora::sim::phoneserver {

using zonr_tool::HRESULT;

// Methods of the tool, for faults, delays and call records.
enum class Method {
    Startup,
    RegisterClient,
    UnregisterClient,
    CreateAgent,
    ReleaseAgent,
    GetPortList,
    GetPortNameResolver,
    GetPort,
    GetPortNumber,
    GetPhoneRecord,
    GetPortRecord,
    GetPortNumbers,
    GetSecurityObject,
    GetPhoneStatus,
    GetControlObject,
    Lock,
    Unlock,
    GetPhoneMode,
    SetPhoneMode,
    Subscribe,
    Unsubscribe,
    Send,
    SendSync,
    GetAutoPortReopen,
    SetAutoPortReopen,
    SuspendPort,
    GetLastServerEvent,
    SendSecurityCode,
    AdviseServerEvents,
    UnadviseServerEvents,
};
KORA_EXPORT const char* MethodName(Method method);

struct FakePhone {
    // The configuration agent's phone record.
    std::int32_t recordMode = 4;  // 2, 3, 4, 6 count as active
    std::uint8_t flag = 0;
    std::int32_t value = 0;
    std::string text1 = "SIM-PHONE";
    std::string text2 = "0000001";
    std::string text3 = "SIMHS001";
    // The port object's phone mode (2, 6 bad; 12 boot loader) and status (5 ready).
    std::int32_t portMode = 3;
    std::int32_t status = 5;
};

struct CallRecord {
    Method method;
    std::uint16_t port = 0;  // 0 when the call names none
    int comCount = 0;        // the caller's COM initialisation count
};

class KORA_EXPORT FakePhoneServer {
  public:
    FakePhoneServer();
    ~FakePhoneServer();
    FakePhoneServer(const FakePhoneServer&) = delete;
    FakePhoneServer& operator=(const FakePhoneServer&) = delete;

    // Registers the class and the window ("running"); Stop undoes both.
    void Start();
    void Stop();
    bool IsRunning() const;
    // Faults of presence: the window class alone, or the class alone.
    void SetWindowPresent(bool present);
    void SetClassRegistered(bool registered);

    // --- ports and phones
    // A port the tool knows ("COM<number>"), in a state (2 = active).
    void AddPort(std::uint16_t number, std::int32_t state = 2);
    void SetPortState(std::uint16_t number, std::int32_t state);
    void SetPhone(std::uint16_t number, const FakePhone& phone);
    void RemovePhone(std::uint16_t number);
    // The phone's port mode and status (faults of the diagnostic channel).
    void SetPortMode(std::uint16_t number, std::int32_t mode);
    void SetPhoneStatus(std::uint16_t number, std::int32_t status);
    // Listed (port state 2 and an active phone) or not, as an enumeration sees it.
    void SetListed(std::uint16_t number, bool listed);
    // After a reset (port mode 5) the port leaves the listing after `goneAfter`
    // enumerations and returns after `backAfter` more (-1: never).
    void SetResetBehaviour(std::uint16_t number, int goneAfter, int backAfter);
    // The handset behind a port's diagnostic interface.
    void AttachHandset(std::uint16_t number, std::shared_ptr<HandsetModel> model);
    // The phone of a port leaves (as one unplugged) once it has answered
    // `requests` diagnostic requests: the port lists it no more and every
    // later send on it gets no answer. 0: never.
    void HangUpAfter(std::uint16_t number, int requests);
    std::shared_ptr<HandsetModel> Handset(std::uint16_t number) const;

    // --- faults
    // The next `count` calls of `method` (-1: every call) answer `hr`, with a
    // source and description the client can ask for.
    void FailNext(Method method, HRESULT hr, int count = 1, std::string source = {},
                  std::string description = {});
    void SetCallDelayMs(Method method, std::uint32_t delayMs);
    // The response length the version request reports (0: the real one).
    void SetVersionReplyLength(std::uint16_t length);
    void ClearFaults();

    // --- events (fired from the fake's event thread)
    void FireConnectionEvent(std::uint16_t port, const std::vector<std::uint8_t>& bytes,
                             std::int32_t first = 0, std::int32_t second = 0, std::int32_t third = 0,
                             std::int32_t fourth = 0);
    void FireServerEvent(std::int32_t code, std::int32_t port, std::int32_t extra = 0);
    // Waits until every event queued so far was delivered.
    void FlushEvents();
    void SetLastServerEvent(std::int32_t value);

    // --- the download agent (reached only through a test hook)
    zonr_tool::IUnknown* DownloadAgent();
    // Calls `fire` with each sink advised on the point of that version (1-3).
    std::size_t FireDownload(int version, const std::function<void(zonr_tool::IUnknown*)>& fire);

    // --- what the client did
    std::vector<CallRecord> Calls() const;
    std::size_t CallCount(Method method) const;
    // Calls made from a thread outside COM.
    std::size_t CallsOutsideCom() const;
    void ClearCalls();
    // Live registrations (RegisterClient minus UnregisterClient), and per
    // machine name the RegisterClient calls made.
    int LiveRegistrations() const;
    std::map<std::string, int> RegistrationsByMachine() const;
    std::vector<std::string> RegisteredClientNames() const;
    // Sinks advised on the server events and subscribed to connection events.
    std::size_t ServerEventSinks() const;
    std::size_t ConnectionEventSinks() const;
    std::uint64_t Subscriptions() const;
    std::uint64_t ServerEventAdvises() const;
    // Agents created and not yet released.
    int LiveAgents() const;
    // The last request each port's diagnostic interface carried, and the
    // security codes it was handed.
    std::vector<std::uint8_t> LastRequest(std::uint16_t port) const;
    std::vector<std::string> SecurityCodes() const;
    std::vector<std::int32_t> ModesSet(std::uint16_t port) const;

    struct State;

  private:
    std::shared_ptr<State> m_State;
};

// The tool the library started at load time (KORA_FAKE_PHONE_SERVER), or null.
KORA_EXPORT FakePhoneServer* LoadTimeServer();

}  // namespace kora::sim::phoneserver
