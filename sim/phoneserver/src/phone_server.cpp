/*
 * Imitates a COM phone server inside the process, with scripted ports, phones and failures. The
 * COM objects a client reaches, from server to port list to port, share one state, which the outer
 * class fills and reads back. Client calls on them pass through Enter, which records them and
 * applies any delay or failure set for the method. A request goes to the port's handset model; one
 * packet may return as the direct reply, the others are queued for a single event thread that
 * calls the subscribed sinks. That thread must end before the objects are released.
 */
#include "kora_sim/phone_server.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <sstream>

#include "kora/com_bstr.h"
#include "kora/com_connection_point.h"
#include "kora/com_object.h"
#include "kora/com_runtime.h"
#include "kora/com_string.h"
#include "kora/win32_time.h"
#include "kora/win32_window.h"
#include "kora_sim/handset_model.h"

namespace kora::sim::phoneserver {

using namespace kora::com;
using MorvelConfigAgentLib::IMorvelConfigAgent;
using MorvelDownloadAgentLib::IMorvelDownloadAgent;
using MorvelDownloadAgentLib::IMorvelDownloadEvents;
using MorvelDownloadAgentLib::IMorvelDownloadEvents2;
using MorvelDownloadAgentLib::IMorvelDownloadEvents3;
using MorvelSerialPortLib::IMorvelConnectionEvents;
using MorvelSerialPortLib::IMorvelDiagnostic;
using MorvelSerialPortLib::IMorvelPort;
using MorvelSerialPortLib::IMorvelPortControl;
using MorvelSerialPortLib::IMorvelPortList;
using MorvelSerialPortLib::IMorvelPortNameResolver;
using MorvelSerialPortLib::IMorvelSecurityCode;
using MorvelSerialPortLib::IMorvelServerEventQuery;
using MorvelServerLib::IMorvelServer;
using MorvelServerLib::IMorvelServerEvents;
using zonr_tool::IToolErrorInfo;
using zonr_tool::ZonrPhoneRecord;
using zonr_tool::ZonrPortRecord;

// The value of the method is the index into this table, so the names must stand in the order of
// the Method enumeration; a value added there needs its name at the same place here.
const char* MethodName(Method method) {
    static const char* const kNames[] = {"Startup",
                                         "RegisterClient",
                                         "UnregisterClient",
                                         "CreateAgent",
                                         "ReleaseAgent",
                                         "GetPortList",
                                         "GetPortNameResolver",
                                         "GetPort",
                                         "GetPortNumber",
                                         "GetPhoneRecord",
                                         "GetPortRecord",
                                         "GetPortNumbers",
                                         "GetSecurityObject",
                                         "GetPhoneStatus",
                                         "GetControlObject",
                                         "Lock",
                                         "Unlock",
                                         "GetPhoneMode",
                                         "SetPhoneMode",
                                         "Subscribe",
                                         "Unsubscribe",
                                         "Send",
                                         "SendSync",
                                         "GetAutoPortReopen",
                                         "SetAutoPortReopen",
                                         "SuspendPort",
                                         "GetLastServerEvent",
                                         "SendSecurityCode",
                                         "AdviseServerEvents",
                                         "UnadviseServerEvents"};
    return kNames[static_cast<int>(method)];
}

namespace {

constexpr HRESULT kTimeoutWaitingForResponse = MakeHResult(0x80042005u);
constexpr HRESULT kNotAvailable = MakeHResult(0x80070015u);  // the port does not exist

// The details of the last failure on the calling thread, for IToolErrorInfo.
struct ErrorDetails {
    std::string source;
    std::string description;
};
// Kept per thread, so a client must ask for the details on the thread whose call failed. Enter
// writes them when a set failure applies; a later successful call leaves them in place until
// TakeErrorInfo clears them.
thread_local ErrorDetails t_LastError;

// The receiver owns the result, which goes out in records and error details, and frees it with
// SysFreeString.
BSTR NewBstr(const std::string& text) {
    const _bstr_t wide(text);
    return SysAllocStringLen(wide.wstr().data(), wide.length());
}

// A null BSTR is a valid empty string in COM, so it reads as empty text. The length comes from the
// BSTR itself, not from a terminator.
std::string TextOf(BSTR text) {
    if (text == nullptr)
        return {};
    return _bstr_t(std::u16string_view(text, SysStringLen(text))).ansi();
}

// Packets that start with one of these bytes are not taken as the reply to SendSync; Exchange
// passes them on as connection events, even when they come before the reply.
bool IsAsyncTraffic(std::uint8_t first) {
    switch (first) {
        case 0x10:
        case 0x1F:
        case 0x60:
        case 0x79:
        case 0x92:
        case 0x98:
        case 0x99:
        case 0x9C:
        case 0x9D:
            return true;
        default:
            return false;
    }
}

template <class... Interfaces>
class FakeObject : public ComObject<Interfaces..., IToolErrorInfo> {
  public:
    // Hands the details over once: they are cleared even if the caller passed null for either
    // text. An empty text comes back as a null BSTR.
    HRESULT TakeErrorInfo(BSTR* source, BSTR* description) override {
        if (source != nullptr)
            *source = t_LastError.source.empty() ? nullptr : NewBstr(t_LastError.source);
        if (description != nullptr)
            *description = t_LastError.description.empty() ? nullptr : NewBstr(t_LastError.description);
        t_LastError = {};
        return S_OK;
    }
};

// Hands out a new reference of `object` through an out-pointer.
template <class T, class U>
HRESULT Give(U* object, T** out) {
    if (out == nullptr)
        return E_POINTER;
    *out = object;
    if (object != nullptr)
        object->AddRef();
    return S_OK;
}

}  // namespace

// ---------------------------------------------------------------------------
// The tool's state

class ServerObject;
class PortListObject;
class PortObject;
class AgentObject;
class DownloadAgentObject;

// The server, port list and port objects hold this by shared_ptr while it holds references to them
// in turn; the destructor of FakePhoneServer breaks those cycles. Packet deliveries and the
// handset and class callbacks hold it weakly, so they do not prolong its life.
struct FakePhoneServer::State : std::enable_shared_from_this<FakePhoneServer::State> {
    struct Fault {
        HRESULT hr = S_OK;
        // Calls still to fail: counted down by Enter when positive, spent at 0, and without limit
        // when negative.
        int count = 0;
        std::string source;
        std::string description;
    };
    struct Port {
        std::int32_t state = 2;
        bool hasPhone = false;
        FakePhone phone;
        bool unlisted = false;  // SetListed(false)
        // Both count calls of GetPortNumbers after a reset: the phone is gone from goneAfter on
        // and back after backAfter more. A negative goneAfter means it stays, a negative backAfter
        // that it does not return.
        int goneAfter = -1;
        int backAfter = -1;
        int resetPolls = -1;  // enumerations since the last reset, -1 none
        std::shared_ptr<HandsetModel> model;
        int hangUpAfter = 0;  // requests the phone answers before it leaves (0: never)
        int answered = 0;
        std::vector<std::uint8_t> lastRequest;
        std::vector<std::int32_t> modes;
        std::int32_t autoReopen = 0;
        PortObject* object = nullptr;  // held
    };
    struct Subscription {
        std::uint16_t port;
        IMorvelConnectionEvents* sink;  // raw: the client owns it
    };
    struct QueuedEvent {
        std::chrono::steady_clock::time_point due;
        std::uint64_t order;
        std::function<void()> deliver;
    };

    // Guards the ports, settings and records; the event queue has eventLock of its own. The two
    // are not nested here: sinks and handsets are called, and Unsubscribe waits, with this one
    // released, because the event thread needs it to choose its sinks.
    mutable std::recursive_mutex lock;
    std::map<std::uint16_t, Port> ports;
    std::map<Method, Fault> faults;
    std::map<Method, std::uint32_t> delays;
    std::uint16_t versionLength = 0;
    std::vector<CallRecord> calls;
    std::map<std::uint16_t, std::pair<std::string, std::string>> registrations;
    // Counts each successful registration by machine name and is not lowered when a client
    // unregisters, unlike registrations.
    std::map<std::string, int> registrationsByMachine;
    std::uint16_t nextHandle = 1;
    int liveAgents = 0;
    std::uint16_t nextAgentHandle = 1;
    std::map<std::uint32_t, Subscription> subscriptions;
    std::uint32_t nextCookie = 1;
    std::uint64_t subscriptionCount = 0;
    std::int32_t lastServerEvent = 0;
    std::vector<std::string> securityCodes;

    ServerObject* server = nullptr;
    PortListObject* portList = nullptr;
    DownloadAgentObject* downloadAgent = nullptr;
    std::uint32_t classCookie = 0;
    HWND window = nullptr;

    // The event thread.
    std::mutex eventLock;
    std::condition_variable eventWake;
    std::condition_variable eventIdle;
    std::deque<QueuedEvent> events;
    std::uint64_t eventOrder = 0;
    bool eventBusy = false;
    bool eventStop = false;
    std::thread eventThread;

    HRESULT Enter(Method method, std::uint16_t port = 0);
    void Queue(std::uint32_t delayMs, std::function<void()> deliver);
    void EventLoop();
    void FireToPort(std::uint16_t port, std::vector<std::uint8_t> bytes, std::int32_t a, std::int32_t b,
                    std::int32_t c, std::int32_t d, std::uint32_t delayMs = 0);
    bool Listed(std::uint16_t number, Port& port) const;
    std::uint16_t PortNumberOf(const std::string& name) const;
    PortObject* PortFor(std::uint16_t number);
};

// Opening step of the client calls: records the call, even one about to fail, then applies the
// failure and the delay set for the method. Callers return at once on a failed result, so their
// own work is skipped and the state stays as it was.
HRESULT FakePhoneServer::State::Enter(Method method, std::uint16_t port) {
    std::uint32_t delay = 0;
    HRESULT hr = S_OK;
    {
        std::lock_guard<std::recursive_mutex> hold(lock);
        calls.push_back({method, port, ComInitCountOnThisThread()});
        const auto d = delays.find(method);
        if (d != delays.end())
            delay = d->second;
        const auto f = faults.find(method);
        if (f != faults.end() && f->second.count != 0) {
            // With a count of 2 the next two calls fail and the third goes through. A count of -1
            // is not lowered, so that failure stays until it is replaced or cleared.
            if (f->second.count > 0)
                --f->second.count;
            hr = f->second.hr;
            t_LastError = {f->second.source, f->second.description};
        }
    }
    // Sleeps with the lock released, so a slow call on one thread does not hold up calls on
    // others. A failing call is delayed as well.
    if (delay > 0)
        kora::win32::Sleep(delay);
    return hr;
}

// Returns at once; the delivery runs later on the event thread. A sink may cause further events
// from inside its own, since the event thread drops eventLock while it delivers.
void FakePhoneServer::State::Queue(std::uint32_t delayMs, std::function<void()> deliver) {
    std::lock_guard<std::mutex> hold(eventLock);
    QueuedEvent event{std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs), eventOrder++,
                      std::move(deliver)};
    // In due order; events due at the same time in the order queued.
    const auto at =
        std::upper_bound(events.begin(), events.end(), event.due,
                         [](const auto& due, const QueuedEvent& queued) { return due < queued.due; });
    // With A due at 100 ms, B at 50 ms and then C at the same 100 ms, the queue reads B, A, C:
    // upper_bound places C behind A.
    events.insert(at, std::move(event));
    // Wakes the loop even when it is sleeping toward a later event, so that an earlier one put in
    // front of it is not delivered late.
    eventWake.notify_all();
}

// Runs on the one event thread, so queued deliveries do not overlap. eventLock is held except
// while waiting or delivering. The stop flag is looked at before the queue, so events still queued
// at that moment are dropped.
void FakePhoneServer::State::EventLoop() {
    std::unique_lock<std::mutex> hold(eventLock);
    for (;;) {
        if (eventStop)
            return;
        if (events.empty()) {
            eventIdle.notify_all();
            eventWake.wait(hold);
            continue;
        }
        const auto due = events.front().due;
        if (std::chrono::steady_clock::now() < due) {
            // This wait can end early because of a new event or a stop, so the loop starts again
            // and looks at the front of the queue afresh.
            eventWake.wait_until(hold, due);
            continue;
        }
        std::function<void()> deliver = std::move(events.front().deliver);
        events.pop_front();
        // Set before the lock is dropped: the event has already left the queue, and without the
        // flag FlushEvents and Unsubscribe would take its delivery for finished.
        eventBusy = true;
        // The delivery runs unlocked, because a sink may call back into Send or Unsubscribe, which
        // take this lock.
        hold.unlock();
        deliver();
        hold.lock();
        eventBusy = false;
        // An unsubscribing client waits for the delivery under way only.
        eventIdle.notify_all();
    }
}

// The sinks are chosen at delivery, not when the packet is queued: a client that subscribes in
// between gets the packet, and one that unsubscribes in between does not.
void FakePhoneServer::State::FireToPort(std::uint16_t port, std::vector<std::uint8_t> bytes, std::int32_t a,
                                        std::int32_t b, std::int32_t c, std::int32_t d,
                                        std::uint32_t delayMs) {
    // The queue lives in the state, so a shared_ptr in a queued delivery would make the state keep
    // itself alive.
    std::weak_ptr<State> weak = weak_from_this();
    Queue(delayMs, [weak, port, bytes = std::move(bytes), a, b, c, d]() {
        const auto self = weak.lock();
        if (!self)
            return;
        // The pointers are copied under the lock and called without it, so a sink can call the
        // port again or unsubscribe. The copy relies on the client keeping its sink until
        // Unsubscribe returns, which waits for the delivery under way.
        std::vector<IMorvelConnectionEvents*> sinks;
        {
            std::lock_guard<std::recursive_mutex> hold(self->lock);
            for (const auto& [cookie, subscription] : self->subscriptions) {
                if (subscription.port == port)
                    sinks.push_back(subscription.sink);
            }
        }
        for (IMorvelConnectionEvents* sink : sinks)
            sink->ConnectionEvent(static_cast<std::int32_t>(bytes.size()), bytes.data(), a, b, c, d);
    });
}

bool FakePhoneServer::State::Listed(std::uint16_t, Port& port) const {
    // These conditions outrank the reset script: a port in another state, or without a phone,
    // stays unlisted whatever the enumeration count says.
    if (port.unlisted || port.state != 2 || !port.hasPhone)
        return false;
    // GetPortNumbers raises the count before clients ask for records. With goneAfter 2 and
    // backAfter 3 the phone is listed at the first enumeration after a reset, missing at the
    // second to fourth, and back from the fifth, as 2 + 3 = 5.
    if (port.resetPolls >= 0 && port.goneAfter >= 0 && port.resetPolls >= port.goneAfter) {
        if (port.backAfter < 0 || port.resetPolls < port.goneAfter + port.backAfter)
            return false;
    }
    return true;
}

// Reads an upper-case COM followed by digits only; 0 means unreadable. "COM12" gives 12, while
// "COM", "com3", "COM4x", "COM0" and "COM70000" give 0.
std::uint16_t FakePhoneServer::State::PortNumberOf(const std::string& name) const {
    if (name.size() < 4 || name.compare(0, 3, "COM") != 0)
        return 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return 0;
    }
    // A number too large for a long is clamped by strtol, so it fails the range test instead of
    // wrapping to a valid port.
    const long number = std::strtol(name.c_str() + 3, nullptr, 10);
    return number > 0 && number <= 0xFFFF ? static_cast<std::uint16_t>(number) : 0;
}

// ---------------------------------------------------------------------------
// The objects

class PortControlObject final : public FakeObject<IMorvelPortControl> {
  public:
    PortControlObject(std::shared_ptr<FakePhoneServer::State> state, std::uint16_t port)
        : m_State(std::move(state)), m_Port(port) {}
    HRESULT GetAutoPortReopen(std::int32_t* flag) override {
        if (const HRESULT hr = m_State->Enter(Method::GetAutoPortReopen, m_Port); FAILED(hr))
            return hr;
        std::lock_guard<std::recursive_mutex> hold(m_State->lock);
        *flag = m_State->ports[m_Port].autoReopen;
        return S_OK;
    }
    HRESULT SetAutoPortReopen(std::uint8_t flag) override {
        if (const HRESULT hr = m_State->Enter(Method::SetAutoPortReopen, m_Port); FAILED(hr))
            return hr;
        std::lock_guard<std::recursive_mutex> hold(m_State->lock);
        // Kept for GetAutoPortReopen to return; no other behaviour of the port depends on it.
        m_State->ports[m_Port].autoReopen = flag;
        return S_OK;
    }
    // Recorded and nothing more: the port keeps its state and goes on answering.
    HRESULT SuspendPort() override { return m_State->Enter(Method::SuspendPort, m_Port); }

  private:
    std::shared_ptr<FakePhoneServer::State> m_State;
    std::uint16_t m_Port;
};

class SecurityObject final : public FakeObject<IMorvelSecurityCode> {
  public:
    SecurityObject(std::shared_ptr<FakePhoneServer::State> state, std::uint16_t port)
        : m_State(std::move(state)), m_Port(port) {}
    // Both integers are ignored. The code is appended in call order for SecurityCodes, and any
    // text is accepted.
    HRESULT SendSecurityCode(std::int32_t, BSTR code, std::int32_t) override {
        if (const HRESULT hr = m_State->Enter(Method::SendSecurityCode, m_Port); FAILED(hr))
            return hr;
        std::lock_guard<std::recursive_mutex> hold(m_State->lock);
        m_State->securityCodes.push_back(TextOf(code));
        return S_OK;
    }

  private:
    std::shared_ptr<FakePhoneServer::State> m_State;
    std::uint16_t m_Port;
};

class PortObject final : public FakeObject<IMorvelPort, IMorvelDiagnostic, IMorvelServerEventQuery> {
  public:
    PortObject(std::shared_ptr<FakePhoneServer::State> state, std::uint16_t port)
        : m_State(std::move(state)), m_Port(port) {}

    HRESULT GetSecurityObject(std::int32_t, std::int32_t, IUnknown** security) override {
        if (const HRESULT hr = m_State->Enter(Method::GetSecurityObject, m_Port); FAILED(hr))
            return hr;
        // Each call makes a new object, unlike GetPort, which hands out the one kept for the port.
        auto* object = new SecurityObject(m_State, m_Port);
        return Give<IUnknown>(static_cast<IMorvelSecurityCode*>(object), security);
    }
    // Reads 0 while the port has no phone, even though the status set earlier is still stored.
    HRESULT GetPhoneStatus(std::int32_t* status) override {
        if (const HRESULT hr = m_State->Enter(Method::GetPhoneStatus, m_Port); FAILED(hr))
            return hr;
        std::lock_guard<std::recursive_mutex> hold(m_State->lock);
        const auto& port = m_State->ports[m_Port];
        *status = port.hasPhone ? port.phone.status : 0;
        return S_OK;
    }
    HRESULT GetControlObject(IUnknown** control) override {
        if (const HRESULT hr = m_State->Enter(Method::GetControlObject, m_Port); FAILED(hr))
            return hr;
        auto* object = new PortControlObject(m_State, m_Port);
        return Give<IUnknown>(static_cast<IMorvelPortControl*>(object), control);
    }
    HRESULT Lock(std::int32_t) override { return m_State->Enter(Method::Lock, m_Port); }
    HRESULT Unlock() override { return m_State->Enter(Method::Unlock, m_Port); }
    // Returns the mode given through SetPhone or SetPortMode. A call of SetPhoneMode does not
    // change it, and it can still be read after RemovePhone.
    HRESULT GetPhoneMode(std::int32_t* mode) override {
        if (const HRESULT hr = m_State->Enter(Method::GetPhoneMode, m_Port); FAILED(hr))
            return hr;
        std::lock_guard<std::recursive_mutex> hold(m_State->lock);
        *mode = m_State->ports[m_Port].phone.portMode;
        return S_OK;
    }
    // Notes the request for ModesSet but leaves the phone's mode alone; for GetPhoneMode to report
    // the new one, SetPortMode must be called as well.
    HRESULT SetPhoneMode(std::int32_t mode) override {
        if (const HRESULT hr = m_State->Enter(Method::SetPhoneMode, m_Port); FAILED(hr))
            return hr;
        std::lock_guard<std::recursive_mutex> hold(m_State->lock);
        auto& port = m_State->ports[m_Port];
        port.modes.push_back(mode);
        // Mode 5 counts as the reset: the enumeration count starts from 0, and with it the script
        // of SetResetBehaviour. A second reset in the middle starts it over.
        if (mode == 5)
            port.resetPolls = 0;
        return S_OK;
    }

    // IMorvelDiagnostic
    HRESULT Subscribe(IUnknown* sink, std::uint32_t* cookie) override {
        if (const HRESULT hr = m_State->Enter(Method::Subscribe, m_Port); FAILED(hr))
            return hr;
        if (sink == nullptr || cookie == nullptr)
            return E_POINTER;
        // The sink must support IMorvelConnectionEvents itself, because that pointer, not the
        // IUnknown passed in, is called for each event.
        void* events = nullptr;
        if (FAILED(sink->QueryInterface(IMorvelConnectionEvents::kIID, &events)) || events == nullptr)
            return CONNECT_E_CANNOTCONNECT;
        std::lock_guard<std::recursive_mutex> hold(m_State->lock);
        *cookie = m_State->nextCookie++;
        // Cookies come from one counter for the whole tool, so Unsubscribe finds the entry by
        // cookie alone, without looking at the port.
        m_State->subscriptions[*cookie] = {m_Port, static_cast<IMorvelConnectionEvents*>(events)};
        ++m_State->subscriptionCount;
        return S_OK;
    }
    // The subscription goes first, so later deliveries no longer find it; then comes the wait for
    // a delivery that may have copied the sink already. The other order would let a delivery slip
    // in between.
    HRESULT Unsubscribe(std::int32_t, std::uint32_t cookie) override {
        if (const HRESULT hr = m_State->Enter(Method::Unsubscribe, m_Port); FAILED(hr))
            return hr;
        {
            // This lock must be free before the wait that follows: the running delivery may still
            // need it to gather its sinks, and both threads would block for good.
            std::lock_guard<std::recursive_mutex> hold(m_State->lock);
            if (m_State->subscriptions.erase(cookie) == 0)
                return CONNECT_E_NOCONNECTION;
        }
        // A delivery already under way ends before the client may free its sink.
        FakePhoneServer::State& state = *m_State;
        std::unique_lock<std::mutex> events(state.eventLock);
        // A sink may unsubscribe from inside its own event. On the event thread eventBusy stays
        // true until this call returns, so waiting there would never end.
        if (state.eventThread.get_id() != std::this_thread::get_id())
            state.eventIdle.wait(events, [&state] { return !state.eventBusy; });
        return S_OK;
    }
    // Succeeds even when no handset is attached, as a failure from Enter is the only one passed
    // on. Whatever the handset produces arrives as connection events, the reply included.
    HRESULT Send(std::int32_t length, const std::uint8_t* request, std::int32_t, std::int32_t, std::int32_t,
                 std::int32_t) override {
        if (const HRESULT hr = m_State->Enter(Method::Send, m_Port); FAILED(hr))
            return hr;
        std::vector<std::uint8_t> answer;
        Exchange(length, request, answer, true);
        return S_OK;
    }
    // responseLength is the buffer's capacity on entry and the reply's length on return. No
    // handset, or no packet that qualifies as a reply, gives the timeout error as soon as Exchange
    // returns; no waiting is added here.
    HRESULT SendSync(std::int32_t length, const std::uint8_t* request, std::int32_t, std::int32_t,
                     std::int32_t, std::uint16_t* responseLength, std::uint8_t* response) override {
        if (const HRESULT hr = m_State->Enter(Method::SendSync, m_Port); FAILED(hr))
            return hr;
        if (responseLength == nullptr || response == nullptr || request == nullptr)
            return E_POINTER;
        std::vector<std::uint8_t> answer;
        if (!Exchange(length, request, answer, false))
            return kTimeoutWaitingForResponse;
        // A longer reply is cut to fit: 300 bytes for a buffer of 256 means that 256 are copied
        // and 256 reported.
        const std::uint16_t capacity = *responseLength;
        const auto size = static_cast<std::uint16_t>(std::min<std::size_t>(answer.size(), capacity));
        std::memcpy(response, answer.data(), size);
        *responseLength = size;
        std::lock_guard<std::recursive_mutex> hold(m_State->lock);
        // Only the one-byte request 0 is affected, and only in the length reported: with 40 set, a
        // reply of 55 bytes is still copied as before, but 40 is returned. A setting of 0 leaves
        // the true length.
        if (length == 1 && request[0] == 0 && m_State->versionLength != 0)
            *responseLength = m_State->versionLength;
        return S_OK;
    }

    // IMorvelServerEventQuery
    HRESULT GetLastServerEvent(std::int32_t* event) override {
        if (const HRESULT hr = m_State->Enter(Method::GetLastServerEvent, m_Port); FAILED(hr))
            return hr;
        std::lock_guard<std::recursive_mutex> hold(m_State->lock);
        *event = m_State->lastServerEvent;
        return S_OK;
    }

  private:
    // Hands the request to the handset: the reply in `answer` (false when
    // none came); the other packets follow as connection events.
    bool Exchange(std::int32_t length, const std::uint8_t* request, std::vector<std::uint8_t>& answer,
                  bool noReply) {
        std::shared_ptr<HandsetModel> model;
        {
            std::lock_guard<std::recursive_mutex> hold(m_State->lock);
            auto& port = m_State->ports[m_Port];
            // Noted before the handset is looked up, so LastRequest also shows requests that
            // nobody answered. A negative length counts as an empty request.
            port.lastRequest.assign(request, request + std::max(length, 0));
            // With hangUpAfter 2 the comparison sees 0, 1 and then 2, so two requests reach the
            // handset and the third finds the phone gone.
            if (port.hangUpAfter > 0 && port.answered++ >= port.hangUpAfter) {
                // The phone left the port: the tool lists it no more and
                // nothing answers on it.
                port.hasPhone = false;
                // A new handset alone does not bring the port back: SetPhone and SetListed(true)
                // are needed too, because both flags are changed here.
                port.unlisted = true;
                port.model.reset();
            }
            // The copy keeps the handset alive if AttachHandset replaces it meanwhile, and lets it
            // work with the state unlocked, so a slow command does not block calls on other ports.
            model = port.model;
        }
        if (!model)
            return false;
        const std::vector<OutPacket> packets =
            model->HandleRequest(Bytes(request, request + std::max(length, 0)));
        // Starting as answered makes the test in the loop fail for each packet, which is how Send
        // gets none of them as a direct reply.
        bool answered = noReply;
        for (const OutPacket& packet : packets) {
            // The first packet that is not raw, not empty and not asynchronous by its first byte
            // becomes the reply, and its delayMs is not applied. Later packets that would qualify
            // go out as events, in their order and with their delays.
            if (!answered && !packet.raw && !packet.payload.empty() && !IsAsyncTraffic(packet.payload[0])) {
                answer.assign(packet.payload.begin(), packet.payload.end());
                answered = true;
                continue;
            }
            m_State->FireToPort(m_Port,
                                std::vector<std::uint8_t>(packet.payload.begin(), packet.payload.end()),
                                m_Port, 0, 0, 0, packet.delayMs);
        }
        return answered && (noReply || !answer.empty());
    }

    std::shared_ptr<FakePhoneServer::State> m_State;
    std::uint16_t m_Port;
};

// The caller holds the lock and has checked that the port exists, since this lookup would create
// it. One object is kept per port, so repeated GetPort calls return the same one.
PortObject* FakePhoneServer::State::PortFor(std::uint16_t number) {
    auto& port = ports[number];
    if (port.object == nullptr) {
        port.object = new PortObject(shared_from_this(), number);
        // The state's own reference, given back in the destructor of FakePhoneServer.
        port.object->AddRef();
    }
    return port.object;
}

class PortListObject final : public FakeObject<IMorvelPortList, IMorvelPortNameResolver> {
  public:
    explicit PortListObject(std::shared_ptr<FakePhoneServer::State> state) : m_State(std::move(state)) {}
    HRESULT GetPortNameResolver(IMorvelPortNameResolver** resolver) override {
        if (const HRESULT hr = m_State->Enter(Method::GetPortNameResolver); FAILED(hr))
            return hr;
        return Give(static_cast<IMorvelPortNameResolver*>(this), resolver);
    }
    HRESULT GetPort(std::int32_t number, IMorvelPort** port) override {
        if (const HRESULT hr = m_State->Enter(Method::GetPort, static_cast<std::uint16_t>(number));
            FAILED(hr))
            return hr;
        std::lock_guard<std::recursive_mutex> hold(m_State->lock);
        // The full number is tested, not the 16-bit one noted by Enter: 65537 is recorded as port
        // 1 but refused here instead of opening port 1.
        if (number <= 0 || number > 0xFFFF || m_State->ports.count(static_cast<std::uint16_t>(number)) == 0)
            return kNotAvailable;
        return Give(static_cast<IMorvelPort*>(m_State->PortFor(static_cast<std::uint16_t>(number))), port);
    }
    HRESULT GetPortNumber(BSTR name, std::uint16_t* number) override {
        // Parsed first so that the call record carries the number; the parse reads nothing shared
        // and needs no lock. The port need not exist for its name to be read.
        const std::uint16_t parsed = m_State->PortNumberOf(TextOf(name));
        if (const HRESULT hr = m_State->Enter(Method::GetPortNumber, parsed); FAILED(hr))
            return hr;
        if (number == nullptr)
            return E_POINTER;
        // A name the tool cannot read is refused as the tool refuses it.
        if (parsed == 0)
            return E_FAIL;
        *number = parsed;
        return S_OK;
    }

  private:
    std::shared_ptr<FakePhoneServer::State> m_State;
};

class AgentObject final : public FakeObject<IMorvelConfigAgent> {
  public:
    explicit AgentObject(std::shared_ptr<FakePhoneServer::State> state) : m_State(std::move(state)) {}
    // An unknown port is an error and leaves the record untouched, while a known port without a
    // listed phone succeeds with a zeroed record. Clients must therefore look at the record, not
    // just the result. The texts in it belong to the client.
    HRESULT GetPhoneRecord(std::int32_t portKey, ZonrPhoneRecord* record) override {
        const auto number = static_cast<std::uint16_t>(portKey);
        if (const HRESULT hr = m_State->Enter(Method::GetPhoneRecord, number); FAILED(hr))
            return hr;
        std::lock_guard<std::recursive_mutex> hold(m_State->lock);
        const auto found = m_State->ports.find(number);
        if (found == m_State->ports.end())
            return E_INVALIDARG;
        FakePhoneServer::State::Port& port = found->second;
        *record = {};
        if (!m_State->Listed(number, port))
            return S_OK;  // mode 0, flag 0, value 0: no active phone
        const FakePhone& phone = port.phone;
        record->phoneText1 = NewBstr(phone.text1);
        record->phoneText2 = NewBstr(phone.text2);
        record->phoneText3 = NewBstr(phone.text3);
        record->flag = phone.flag;
        record->phoneMode = phone.recordMode;
        record->value = phone.value;
        return S_OK;
    }
    // Describes the port whether or not it has a phone, and reports the state as it was set; the
    // reset script and SetListed have no effect here.
    HRESULT GetPortRecord(std::uint16_t number, ZonrPortRecord* record) override {
        if (const HRESULT hr = m_State->Enter(Method::GetPortRecord, number); FAILED(hr))
            return hr;
        std::lock_guard<std::recursive_mutex> hold(m_State->lock);
        const auto found = m_State->ports.find(number);
        if (found == m_State->ports.end())
            return E_INVALIDARG;
        *record = {};
        record->portKey = number;
        record->text1 = NewBstr("Port");
        record->text2 = NewBstr("Fake");
        record->portName = NewBstr("COM" + std::to_string(number));
        record->text4 = NewBstr("");
        record->portState = found->second.state;
        return S_OK;
    }
    // Returns all configured ports in ascending order, with or without a phone; whether a phone is
    // there shows only in GetPhoneRecord. The array comes from CoTaskMemAlloc, so the caller frees
    // it with CoTaskMemFree.
    HRESULT GetPortNumbers(std::int16_t* count, std::uint16_t** ports) override {
        if (const HRESULT hr = m_State->Enter(Method::GetPortNumbers); FAILED(hr))
            return hr;
        std::lock_guard<std::recursive_mutex> hold(m_State->lock);
        // Each enumeration moves the scripted resets on.
        for (auto& [number, port] : m_State->ports) {
            // Ports without a reset stay at -1 and are not counted, so enumerations made before a
            // reset do not use up its script.
            if (port.resetPolls >= 0)
                ++port.resetPolls;
        }
        *count = static_cast<std::int16_t>(m_State->ports.size());
        *ports =
            static_cast<std::uint16_t*>(CoTaskMemAlloc(sizeof(std::uint16_t) * (m_State->ports.size() + 1)));
        if (*ports == nullptr)
            return E_OUTOFMEMORY;
        std::size_t i = 0;
        for (const auto& [number, port] : m_State->ports)
            (*ports)[i++] = number;
        return S_OK;
    }

  private:
    std::shared_ptr<FakePhoneServer::State> m_State;
};

class ServerObject final : public FakeObject<IMorvelServer, IConnectionPointContainer> {
  public:
    explicit ServerObject(std::shared_ptr<FakePhoneServer::State> state) : m_State(std::move(state)) {}

    HRESULT Startup(std::int32_t) override { return m_State->Enter(Method::Startup); }
    // Each call gets its own handle and entry, even for a client name that is already registered.
    HRESULT RegisterClient(BSTR clientName, BSTR machineName, std::int32_t, std::int32_t,
                           std::uint16_t* handle) override {
        if (const HRESULT hr = m_State->Enter(Method::RegisterClient); FAILED(hr))
            return hr;
        std::lock_guard<std::recursive_mutex> hold(m_State->lock);
        *handle = m_State->nextHandle++;
        m_State->registrations[*handle] = {TextOf(clientName), TextOf(machineName)};
        ++m_State->registrationsByMachine[TextOf(machineName)];
        return S_OK;
    }
    HRESULT UnregisterClient(std::uint16_t handle) override {
        if (const HRESULT hr = m_State->Enter(Method::UnregisterClient); FAILED(hr))
            return hr;
        std::lock_guard<std::recursive_mutex> hold(m_State->lock);
        // A handle that is unknown or was already given back is refused. The count per machine is
        // left as it is.
        return m_State->registrations.erase(handle) == 1 ? S_OK : E_INVALIDARG;
    }
    HRESULT CreateAgent(BSTR progId, std::int32_t, std::uint16_t* agentHandle, IUnknown** agent) override {
        if (const HRESULT hr = m_State->Enter(Method::CreateAgent); FAILED(hr))
            return hr;
        // The configuration agent is the only one offered; another name fails before a handle is
        // used or an agent counted.
        if (TextOf(progId) != zonr_tool::kConfigAgentProgId)
            return CO_E_CLASSSTRING;
        std::lock_guard<std::recursive_mutex> hold(m_State->lock);
        *agentHandle = m_State->nextAgentHandle++;
        ++m_State->liveAgents;
        auto* object = new AgentObject(m_State);
        return Give<IUnknown>(static_cast<IMorvelConfigAgent*>(object), agent);
    }
    // The handle is ignored: the count goes down by one and stops at 0. The agent object itself
    // lives by its references, not by this call.
    HRESULT ReleaseAgent(std::uint16_t) override {
        if (const HRESULT hr = m_State->Enter(Method::ReleaseAgent); FAILED(hr))
            return hr;
        std::lock_guard<std::recursive_mutex> hold(m_State->lock);
        if (m_State->liveAgents > 0)
            --m_State->liveAgents;
        return S_OK;
    }
    HRESULT GetPortList(IMorvelPortList** list) override;

    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override {
        return m_Points.EnumConnectionPoints(points);
    }
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
        return m_Points.FindConnectionPoint(iid, point);
    }

    ConnectionPoint& Events() { return m_Events; }

  private:
    std::shared_ptr<FakePhoneServer::State> m_State;
    // Must stand before m_Events, which is initialised by calling Add on it; members are built in
    // the order they are declared.
    ConnectionPointSet m_Points{this};
    ConnectionPoint& m_Events = m_Points.Add(IMorvelServerEvents::kIID);
};

HRESULT ServerObject::GetPortList(IMorvelPortList** list) {
    if (const HRESULT hr = m_State->Enter(Method::GetPortList); FAILED(hr))
        return hr;
    std::lock_guard<std::recursive_mutex> hold(m_State->lock);
    return Give(static_cast<IMorvelPortList*>(m_State->portList), list);
}

class DownloadAgentObject final : public FakeObject<IMorvelDownloadAgent, IConnectionPointContainer> {
  public:
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override {
        return m_Points.EnumConnectionPoints(points);
    }
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
        return m_Points.FindConnectionPoint(iid, point);
    }
    // Versions 1 and 2 select their own points; any other value selects the third.
    ConnectionPoint& Point(int version) { return version == 1 ? m_V1 : version == 2 ? m_V2 : m_V3; }

  private:
    ConnectionPointSet m_Points{this};
    ConnectionPoint& m_V1 = m_Points.Add(IMorvelDownloadEvents::kIID);
    ConnectionPoint& m_V2 = m_Points.Add(IMorvelDownloadEvents2::kIID);
    ConnectionPoint& m_V3 = m_Points.Add(IMorvelDownloadEvents3::kIID);
};

// ---------------------------------------------------------------------------
// FakePhoneServer

FakePhoneServer::FakePhoneServer() : m_State(std::make_shared<State>()) {
    m_State->server = new ServerObject(m_State);
    m_State->server->AddRef();
    m_State->portList = new PortListObject(m_State);
    m_State->portList->AddRef();
    m_State->downloadAgent = new DownloadAgentObject;
    m_State->downloadAgent->AddRef();
    // Started last, when the objects its deliveries use exist. It gets a plain pointer, so the
    // thread does not keep the state alive; the destructor joins it while the state still exists.
    m_State->eventThread = std::thread([state = m_State.get()] { state->EventLoop(); });
}

// The order matters: Stop keeps new clients from finding the tool, then the event thread ends, and
// only then are the objects released that a delivery might have used. Events still queued are
// dropped.
FakePhoneServer::~FakePhoneServer() {
    Stop();
    {
        std::lock_guard<std::mutex> hold(m_State->eventLock);
        m_State->eventStop = true;
        m_State->eventWake.notify_all();
    }
    // eventLock must be free by now, because the loop needs it to see eventStop.
    m_State->eventThread.join();
    std::vector<PortObject*> ports;
    {
        std::lock_guard<std::recursive_mutex> hold(m_State->lock);
        for (auto& [number, port] : m_State->ports) {
            // Only collected here and released once the lock is free, because a last Release runs
            // the object's destructor.
            if (port.object != nullptr)
                ports.push_back(port.object);
            port.object = nullptr;
        }
        m_State->subscriptions.clear();
    }
    // The objects hold the state; the state's references go last.
    for (PortObject* port : ports)
        port->Release();
    m_State->downloadAgent->Release();
    m_State->portList->Release();
    m_State->server->Release();
}

// The class comes before the window, so a client that sees the window can already create the
// server; Stop goes the other way round.
void FakePhoneServer::Start() {
    SetClassRegistered(true);
    SetWindowPresent(true);
}

// Can be called twice or without Start, since each step acts only on a change. Ports, records and
// the event thread stay, so Start may follow again.
void FakePhoneServer::Stop() {
    SetWindowPresent(false);
    SetClassRegistered(false);
}

// Both the class and the window must be there; each can be switched alone to imitate a tool that
// is only half started.
bool FakePhoneServer::IsRunning() const {
    std::lock_guard<std::recursive_mutex> hold(m_State->lock);
    return m_State->classCookie != 0 && m_State->window != nullptr;
}

void FakePhoneServer::SetWindowPresent(bool present) {
    std::lock_guard<std::recursive_mutex> hold(m_State->lock);
    if (present && m_State->window == nullptr)
        m_State->window = kora::win32::RegisterWindowForTesting(zonr_tool::kToolWindowClass, "");
    if (!present && m_State->window != nullptr) {
        kora::win32::UnregisterWindowForTesting(m_State->window);
        m_State->window = nullptr;
    }
}

void FakePhoneServer::SetClassRegistered(bool registered) {
    std::lock_guard<std::recursive_mutex> hold(m_State->lock);
    if (registered && m_State->classCookie == 0) {
        // A shared_ptr in the registered factory would keep the state alive until the class is
        // revoked. If the state has gone, creation answers as if the class were not registered.
        std::weak_ptr<State> weak = m_State;
        m_State->classCookie = RegisterComClass(
            zonr_tool::CLSID_MorvelServer, "",
            [weak](REFIID iid, void** object) -> HRESULT {
                const auto state = weak.lock();
                if (!state)
                    return REGDB_E_CLASSNOTREG;
                return static_cast<IMorvelServer*>(state->server)->QueryInterface(iid, object);
            },
            CLSCTX_LOCAL_SERVER);
    }
    if (!registered && m_State->classCookie != 0) {
        RevokeComClass(m_State->classCookie);
        m_State->classCookie = 0;
    }
}

// Creates the port or changes the state of an existing one, keeping its phone, handset and counts.
// The other setters that take a port number also create a port they do not know.
void FakePhoneServer::AddPort(std::uint16_t number, std::int32_t state) {
    std::lock_guard<std::recursive_mutex> hold(m_State->lock);
    m_State->ports[number].state = state;
}

void FakePhoneServer::SetPortState(std::uint16_t number, std::int32_t state) {
    AddPort(number, state);
}

// Replaces the whole phone, so a mode or status set on the port earlier gives way to the one in
// the new phone.
void FakePhoneServer::SetPhone(std::uint16_t number, const FakePhone& phone) {
    std::lock_guard<std::recursive_mutex> hold(m_State->lock);
    auto& port = m_State->ports[number];
    port.hasPhone = true;
    port.phone = phone;
}

// The phone's data and the handset stay: the port is no longer listed as having a phone, but
// requests on it still reach the handset.
void FakePhoneServer::RemovePhone(std::uint16_t number) {
    std::lock_guard<std::recursive_mutex> hold(m_State->lock);
    m_State->ports[number].hasPhone = false;
}

void FakePhoneServer::SetPortMode(std::uint16_t number, std::int32_t mode) {
    std::lock_guard<std::recursive_mutex> hold(m_State->lock);
    m_State->ports[number].phone.portMode = mode;
}

void FakePhoneServer::SetPhoneStatus(std::uint16_t number, std::int32_t status) {
    std::lock_guard<std::recursive_mutex> hold(m_State->lock);
    m_State->ports[number].phone.status = status;
}

void FakePhoneServer::SetListed(std::uint16_t number, bool listed) {
    std::lock_guard<std::recursive_mutex> hold(m_State->lock);
    m_State->ports[number].unlisted = !listed;
}

// Takes effect at the next look at the port, so a reset already under way is judged by the new
// values. The count itself is left alone.
void FakePhoneServer::SetResetBehaviour(std::uint16_t number, int goneAfter, int backAfter) {
    std::lock_guard<std::recursive_mutex> hold(m_State->lock);
    auto& port = m_State->ports[number];
    port.goneAfter = goneAfter;
    port.backAfter = backAfter;
}

// Null detaches the handset, after which SendSync reports a timeout while Send still succeeds.
void FakePhoneServer::AttachHandset(std::uint16_t number, std::shared_ptr<HandsetModel> model) {
    // The state owns the port, the port its handset, and the handset this callback, so a
    // shared_ptr here would close a cycle.
    std::weak_ptr<State> weak = m_State;
    if (model) {
        model->SetUnsolicitedOutput([weak, number](const std::vector<OutPacket>& packets) {
            const auto state = weak.lock();
            if (!state)
                return;
            // Output that no request caused goes to the port's sinks whatever its first byte. The
            // event values match those in Exchange: the port number first, then zeros.
            for (const OutPacket& packet : packets) {
                state->FireToPort(number,
                                  std::vector<std::uint8_t>(packet.payload.begin(), packet.payload.end()),
                                  number, 0, 0, 0, packet.delayMs);
            }
        });
    }
    std::lock_guard<std::recursive_mutex> hold(m_State->lock);
    m_State->ports[number].model = std::move(model);
}

// Starts the count afresh: after three answered requests, a call with 2 allows two more. 0 turns
// the hang-up off, but does not bring back a phone that has already left.
void FakePhoneServer::HangUpAfter(std::uint16_t number, int requests) {
    std::lock_guard<std::recursive_mutex> hold(m_State->lock);
    auto& port = m_State->ports[number];
    port.hangUpAfter = requests;
    port.answered = 0;
}

// Null for an unknown port, for one without a handset, and after a hang-up has taken the handset
// away. The lookup does not create the port.
std::shared_ptr<HandsetModel> FakePhoneServer::Handset(std::uint16_t number) const {
    std::lock_guard<std::recursive_mutex> hold(m_State->lock);
    const auto found = m_State->ports.find(number);
    return found == m_State->ports.end() ? nullptr : found->second.model;
}

// One failure is kept per method: a new one replaces the old, even if that had calls left. Calls
// are counted together, whichever port they concern.
void FakePhoneServer::FailNext(Method method, HRESULT hr, int count, std::string source,
                               std::string description) {
    std::lock_guard<std::recursive_mutex> hold(m_State->lock);
    m_State->faults[method] = {hr, count, std::move(source), std::move(description)};
}

void FakePhoneServer::SetCallDelayMs(Method method, std::uint32_t delayMs) {
    std::lock_guard<std::recursive_mutex> hold(m_State->lock);
    m_State->delays[method] = delayMs;
}

void FakePhoneServer::SetVersionReplyLength(std::uint16_t length) {
    std::lock_guard<std::recursive_mutex> hold(m_State->lock);
    m_State->versionLength = length;
}

// Hang-ups and reset scripts belong to the ports and stay in place, as do the recorded calls.
void FakePhoneServer::ClearFaults() {
    std::lock_guard<std::recursive_mutex> hold(m_State->lock);
    m_State->faults.clear();
    m_State->delays.clear();
    m_State->versionLength = 0;
}

// The four values reach the sinks unchanged. The call returns before delivery, so use FlushEvents
// to be sure the sinks have run.
void FakePhoneServer::FireConnectionEvent(std::uint16_t port, const std::vector<std::uint8_t>& bytes,
                                          std::int32_t first, std::int32_t second, std::int32_t third,
                                          std::int32_t fourth) {
    m_State->FireToPort(port, bytes, first, second, third, fourth);
}

void FakePhoneServer::FireServerEvent(std::int32_t code, std::int32_t port, std::int32_t extra) {
    // A plain pointer is enough in the queued delivery: the destructor ends the event thread
    // before it releases the server object.
    ServerObject* server = m_State->server;
    m_State->Queue(0, [server, code, port, extra] {
        server->Events().Fire<IMorvelServerEvents>(
            [&](IMorvelServerEvents* sink) { sink->ServerEvent(code, port, extra); });
    });
}

// Waits for delayed events too, so it can last as long as the longest delay still queued. It must
// not be called from within a queued delivery: eventBusy is true there, and the wait would never
// end.
void FakePhoneServer::FlushEvents() {
    std::unique_lock<std::mutex> hold(m_State->eventLock);
    m_State->eventIdle.wait(hold, [this] { return m_State->events.empty() && !m_State->eventBusy; });
}

void FakePhoneServer::SetLastServerEvent(std::int32_t value) {
    std::lock_guard<std::recursive_mutex> hold(m_State->lock);
    m_State->lastServerEvent = value;
}

// No reference is added for the caller; one who keeps the pointer beyond this object's life needs
// a reference of their own.
IUnknown* FakePhoneServer::DownloadAgent() {
    return static_cast<IMorvelDownloadAgent*>(m_State->downloadAgent);
}

// Goes straight to the connection point instead of through Queue, so FlushEvents has no part in it
// and no order is kept with queued events.
std::size_t FakePhoneServer::FireDownload(int version, const std::function<void(IUnknown*)>& fire) {
    return m_State->downloadAgent->Point(version).FireUnknown(fire);
}

// A copy, so the caller can walk through it while clients go on adding calls.
std::vector<CallRecord> FakePhoneServer::Calls() const {
    std::lock_guard<std::recursive_mutex> hold(m_State->lock);
    return m_State->calls;
}

std::size_t FakePhoneServer::CallCount(Method method) const {
    std::lock_guard<std::recursive_mutex> hold(m_State->lock);
    return static_cast<std::size_t>(
        std::count_if(m_State->calls.begin(), m_State->calls.end(),
                      [method](const CallRecord& c) { return c.method == method; }));
}

// Enter notes the COM initialisation count of the calling thread with each call; 0 or less marks a
// call from a thread where COM was not initialised.
std::size_t FakePhoneServer::CallsOutsideCom() const {
    std::lock_guard<std::recursive_mutex> hold(m_State->lock);
    return static_cast<std::size_t>(std::count_if(m_State->calls.begin(), m_State->calls.end(),
                                                  [](const CallRecord& c) { return c.comCount <= 0; }));
}

void FakePhoneServer::ClearCalls() {
    std::lock_guard<std::recursive_mutex> hold(m_State->lock);
    m_State->calls.clear();
}

// Counts the clients registered now, while RegistrationsByMachine also includes those that have
// left.
int FakePhoneServer::LiveRegistrations() const {
    std::lock_guard<std::recursive_mutex> hold(m_State->lock);
    return static_cast<int>(m_State->registrations.size());
}

std::map<std::string, int> FakePhoneServer::RegistrationsByMachine() const {
    std::lock_guard<std::recursive_mutex> hold(m_State->lock);
    return m_State->registrationsByMachine;
}

// Names come in the order of their handles, one per open registration, so a client registered
// twice appears twice.
std::vector<std::string> FakePhoneServer::RegisteredClientNames() const {
    std::lock_guard<std::recursive_mutex> hold(m_State->lock);
    std::vector<std::string> names;
    for (const auto& [handle, entry] : m_State->registrations)
        names.push_back(entry.first);
    return names;
}

std::size_t FakePhoneServer::ServerEventSinks() const {
    return m_State->server->Events().SinkCount();
}

std::size_t FakePhoneServer::ConnectionEventSinks() const {
    std::lock_guard<std::recursive_mutex> hold(m_State->lock);
    return m_State->subscriptions.size();
}

// Counts each successful Subscribe so far, while ConnectionEventSinks counts those still open.
// After one subscribe, unsubscribe and subscribe, this gives 2 and the other 1.
std::uint64_t FakePhoneServer::Subscriptions() const {
    std::lock_guard<std::recursive_mutex> hold(m_State->lock);
    return m_State->subscriptionCount;
}

std::uint64_t FakePhoneServer::ServerEventAdvises() const {
    return m_State->server->Events().AdviseCount();
}

// Follows CreateAgent and ReleaseAgent alone; references still held on an agent object do not show
// here.
int FakePhoneServer::LiveAgents() const {
    std::lock_guard<std::recursive_mutex> hold(m_State->lock);
    return m_State->liveAgents;
}

// Empty for an unknown port as well as for one that has had no request. The lookup does not create
// the port.
std::vector<std::uint8_t> FakePhoneServer::LastRequest(std::uint16_t port) const {
    std::lock_guard<std::recursive_mutex> hold(m_State->lock);
    const auto found = m_State->ports.find(port);
    return found == m_State->ports.end() ? std::vector<std::uint8_t>{} : found->second.lastRequest;
}

std::vector<std::string> FakePhoneServer::SecurityCodes() const {
    std::lock_guard<std::recursive_mutex> hold(m_State->lock);
    return m_State->securityCodes;
}

// The modes stand in the order SetPhoneMode received them, repeats included. A call that Enter
// made fail is not among them.
std::vector<std::int32_t> FakePhoneServer::ModesSet(std::uint16_t port) const {
    std::lock_guard<std::recursive_mutex> hold(m_State->lock);
    const auto found = m_State->ports.find(port);
    return found == m_State->ports.end() ? std::vector<std::int32_t>{} : found->second.modes;
}

}  // namespace kora::sim::phoneserver
