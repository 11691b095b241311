// The endpoint table of the VISA and GPIB stand-ins: names, registrations,
// reply queues, the in-process link and the stand-ins' fault injection.
#include "kora/instrument_endpoints.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>

#include "endpoint_links.h"
#include "kora/win32_sync.h"
#include "kora/win32_time.h"

namespace kora::instruments {

// --- names and variables ------------------------------------------------------

std::string CanonicalEndpointName(std::string_view name) {
    // The casts here matter because the character functions are undefined for negative values,
    // which a plain char above 127 can have.
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.front())))
        name.remove_prefix(1);
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back())))
        name.remove_suffix(1);
    std::string text(name);
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A missing board number means 0: gpib::5::instr becomes GPIB0::5::INSTR, while GPIB1::5 stays
    // as it is. Only the first separator is looked at, and a name that starts with one is left
    // alone. Applying this twice changes nothing more.
    const std::size_t separator = text.find("::");
    if (separator != std::string::npos && separator > 0 &&
        !std::isdigit(static_cast<unsigned char>(text[separator - 1]))) {
        text.insert(separator, "0");
    }
    return text;
}

namespace {

const char* VariableName(EndpointVariable variable) {
    return variable == EndpointVariable::Visa ? VISA_RESOURCES_VARIABLE : GPIB_DEVICES_VARIABLE;
}

// The entries of a variable: canonical name -> port (bad entries are skipped).
std::map<std::string, std::uint16_t> VariableEntries(EndpointVariable variable) {
    // The variable is read anew on each call, so a change to the environment counts from the next
    // look-up. GPIB::5=7001;junk;GPIB1::6=7002 gives GPIB0::5 with 7001 and GPIB1::6 with 7002.
    std::map<std::string, std::uint16_t> entries;
    const char* value = std::getenv(VariableName(variable));
    if (value == nullptr)
        return entries;
    std::string_view rest(value);
    while (!rest.empty()) {
        std::size_t end = 0;
        while (end < rest.size() && rest[end] != ';' && !std::isspace(static_cast<unsigned char>(rest[end])))
            ++end;
        const std::string_view entry = rest.substr(0, end);
        // Takes the separator along with the entry; the minimum covers the last entry, which has
        // none. Two separators in a row give an empty entry, which is skipped for want of an
        // equals sign.
        rest.remove_prefix(std::min(end + 1, rest.size()));
        // The last equals sign divides name from port, so a name may contain one itself.
        const std::size_t equals = entry.rfind('=');
        if (equals == std::string_view::npos || equals == 0)
            continue;
        const std::string_view portText = entry.substr(equals + 1);
        // Digits only, so signs and trailing text are refused, and five at most, so the number
        // cannot overflow. 99999 passes here and fails the range test below.
        if (portText.empty() || portText.size() > 5 ||
            !std::all_of(portText.begin(), portText.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const unsigned long port = std::strtoul(std::string(portText).c_str(), nullptr, 10);
        if (port == 0 || port > 65535)
            continue;
        // The first entry wins when two names become equal in canonical form.
        entries.emplace(CanonicalEndpointName(entry.substr(0, equals)), static_cast<std::uint16_t>(port));
    }
    return entries;
}

}  // namespace

// Zero can mean not found because no entry is ever stored with port 0.
std::uint16_t EndpointPort(std::string_view name, EndpointVariable variable) {
    const auto entries = VariableEntries(variable);
    const auto found = entries.find(CanonicalEndpointName(name));
    return found == entries.end() ? 0 : found->second;
}

// --- reply queues -------------------------------------------------------------

struct ReplyQueue::State {
    // The bytes of one Push. The end flag marks the last part of a message, which may be empty and
    // still ends it.
    struct Part {
        std::string bytes;
        bool end;
    };
    std::mutex mutex;
    std::deque<Part> parts;
    // Belongs to the front part only and goes back to 0 whenever that part is removed. Together
    // with pending it must change under the mutex.
    std::size_t offset = 0;   // bytes of the front part already read
    std::size_t pending = 0;  // bytes not read
    HANDLE available = nullptr;  // set while a part is queued

    // A manual-reset event, initially not set: it stays set as long as parts are queued, and no
    // waiting reader uses it up for the others.
    State() : available(kora::win32::CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~State() {
        if (available != nullptr)
            kora::win32::CloseHandle(available);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
};

ReplyQueue::ReplyQueue() : m_state(std::make_unique<State>()) {}
ReplyQueue::~ReplyQueue() = default;

void ReplyQueue::Push(std::string_view bytes, bool end) {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->parts.push_back(State::Part{std::string(bytes), end});
    m_state->pending += bytes.size();
    // Set while the mutex is held. Otherwise a reader that has just emptied the queue could reset
    // the event after this and leave the new part unannounced.
    kora::win32::SetEvent(m_state->available);
}

void ReplyQueue::Clear() {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->parts.clear();
    m_state->offset = 0;
    m_state->pending = 0;
    // The event has to follow the queue. Left set, it would make a reader's wait return at once
    // again and again until its time-out.
    kora::win32::ResetEvent(m_state->available);
}

std::size_t ReplyQueue::PendingBytes() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->pending;
}

// --- the table ----------------------------------------------------------------

InstrumentResponder::~InstrumentResponder() = default;
InstrumentLink::~InstrumentLink() = default;

// Shared by the registration and the links opened on it. An open link therefore keeps working
// after the name has been unregistered.
struct EndpointRegistration::Entry {
    std::string name;  // canonical
    std::shared_ptr<InstrumentResponder> responder;
    ReplyQueue replies;
    std::mutex callMutex;  // one responder call at a time
};

namespace {

std::mutex g_tableMutex;
std::map<std::string, std::shared_ptr<EndpointRegistration::Entry>>& Table() {
    // Never destroyed, so a registration held by a static object can still remove itself during
    // exit.
    static auto* table = new std::map<std::string, std::shared_ptr<EndpointRegistration::Entry>>();
    return *table;
}

// Returns a reference of its own, so the entry stays valid after the lock is gone even if it is
// unregistered right away.
std::shared_ptr<EndpointRegistration::Entry> FindRegistered(const std::string& canonical) {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    const auto found = Table().find(canonical);
    return found == Table().end() ? nullptr : found->second;
}

void Unregister(const std::shared_ptr<EndpointRegistration::Entry>& entry) {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    const auto found = Table().find(entry->name);
    // Compares the entry and not just the name, so a different registration that holds the name is
    // left in place.
    if (found != Table().end() && found->second == entry)
        Table().erase(found);
}

}  // namespace

EndpointRegistration::EndpointRegistration(std::shared_ptr<Entry> entry) : m_entry(std::move(entry)) {}

EndpointRegistration::~EndpointRegistration() {
    Reset();
}

// The move leaves the other side empty, so its destructor unregisters nothing.
EndpointRegistration::EndpointRegistration(EndpointRegistration&& other) noexcept
    : m_entry(std::move(other.m_entry)) {}

EndpointRegistration& EndpointRegistration::operator=(EndpointRegistration&& other) noexcept {
    // Without this test, assigning a registration to itself would unregister it.
    if (this != &other) {
        Reset();
        m_entry = std::move(other.m_entry);
    }
    return *this;
}

// Needs a registration that holds an entry; one that failed, was reset or was moved from has none.
ReplyQueue& EndpointRegistration::Replies() const {
    return m_entry->replies;
}

void EndpointRegistration::Reset() {
    if (m_entry) {
        // Comes before the reference is dropped, since the entry supplies the name to remove.
        // Links still open hold the entry on their own.
        Unregister(m_entry);
        m_entry.reset();
    }
}

// An empty registration is the sign of failure: a blank name, a null responder, or a name already
// taken, in which case the earlier registration stays.
EndpointRegistration RegisterEndpoint(std::string_view name, std::shared_ptr<InstrumentResponder> responder) {
    std::string canonical = CanonicalEndpointName(name);
    if (canonical.empty() || responder == nullptr)
        return EndpointRegistration();
    auto entry = std::make_shared<EndpointRegistration::Entry>();
    entry->name = canonical;
    entry->responder = std::move(responder);
    // Taken after the entry was created, so a refused entry, and a responder that only it holds,
    // is destroyed after the lock is released.
    std::lock_guard<std::mutex> lock(g_tableMutex);
    if (!Table().emplace(std::move(canonical), entry).second)
        return EndpointRegistration();
    return EndpointRegistration(std::move(entry));
}

bool EndpointExists(std::string_view name, EndpointVariable variable) {
    return FindRegistered(CanonicalEndpointName(name)) != nullptr || EndpointPort(name, variable) != 0;
}

// --- the in-process link ------------------------------------------------------

class InProcessLink final : public InstrumentLink {
  public:
    explicit InProcessLink(std::shared_ptr<EndpointRegistration::Entry> entry) : m_entry(std::move(entry)) {}

    bool Write(std::string_view bytes, bool end) override {
        // Pieces collect here until the message ends: ME followed by AS? and a newline reaches the
        // responder as the single message MEAS?.
        m_message.append(bytes);
        // Only a newline at the very end of a piece ends the message; one in the middle does not
        // split it.
        if (!end && (bytes.empty() || bytes.back() != '\n'))
            return true;
        std::string message;
        // Emptied before the responder is called, so the next message starts clean even if this
        // one throws.
        message.swap(m_message);
        // Takes off one newline; a carriage return before it remains part of the message.
        if (!message.empty() && message.back() == '\n')
            message.pop_back();
        // Links to the same endpoint share this mutex, so the responder never runs for two of them
        // at once. The replies have a separate mutex, which is why it can push from within the
        // call.
        std::lock_guard<std::mutex> call(m_entry->callMutex);
        try {
            m_entry->responder->OnMessage(message, m_entry->replies);
        } catch (...) {
            // A responder that fails answers nothing; the client sees a time-out.
        }
        return true;
    }

    ReadResult Read(char* buffer, std::size_t size, int termChar, DWORD timeoutMs) override {
        using namespace kora::win32;
        ReplyQueue::State& queue = *m_entry->replies.m_state;
        ReadResult result;
        const DWORD start = GetTickCount();
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(queue.mutex);
                // One read may span several parts. With AB queued unended, CD ended and room for 3
                // bytes, the buffer gets ABC, the result is Count, and D waits with offset 1 and
                // pending 1.
                while (!queue.parts.empty() && result.count < size) {
                    ReplyQueue::State::Part& part = queue.parts.front();
                    std::size_t n = std::min(part.bytes.size() - queue.offset, size - result.count);
                    bool hitTerm = false;
                    // A negative value turns the search off. The terminator itself is delivered:
                    // in 12, newline, 34 a search for 10 cuts n to 3.
                    if (termChar >= 0 && n > 0) {
                        const void* at = std::memchr(part.bytes.data() + queue.offset, termChar, n);
                        if (at != nullptr) {
                            n = static_cast<std::size_t>(static_cast<const char*>(at) -
                                                         (part.bytes.data() + queue.offset)) + 1;
                            hitTerm = true;
                        }
                    }
                    std::memcpy(buffer + result.count, part.bytes.data() + queue.offset, n);
                    result.count += n;
                    queue.offset += n;
                    queue.pending -= n;
                    const bool partDone = queue.offset == part.bytes.size();
                    // Has to be known before the part is removed, since the reference into the
                    // queue ends with it.
                    const bool atEnd = partDone && part.end;
                    if (partDone) {
                        queue.parts.pop_front();
                        queue.offset = 0;
                    }
                    // Done under the mutex, so it cannot undo the signal of a Push that comes just
                    // after.
                    if (queue.parts.empty())
                        ResetEvent(queue.available);
                    // The order decides when several reasons apply: the terminator comes before
                    // the end of the message, and that before a full buffer.
                    if (hitTerm) {
                        result.end = ReadEnd::TermChar;
                        return result;
                    }
                    if (atEnd) {
                        result.end = ReadEnd::End;
                        return result;
                    }
                }
                // A read of size 0 also ends here, without waiting.
                if (result.count >= size) {
                    result.end = ReadEnd::Count;
                    return result;
                }
            }
            DWORD remaining = WAIT_FOREVER;
            if (timeoutMs != WAIT_FOREVER) {
                // Measured from the one start time on each round, so replies arriving in pieces do
                // not extend the total.
                const DWORD elapsed = TickDiff(GetTickCount(), start);
                if (elapsed >= timeoutMs) {
                    // Bytes already copied stay in the buffer and in count, so a time-out may
                    // still carry part of a reply. With a time-out of 0 the queue is looked at
                    // once.
                    result.end = ReadEnd::Timeout;
                    return result;
                }
                remaining = timeoutMs - elapsed;
            }
            // The result does not matter: the next round examines queue and clock again, as
            // another reader may have taken the bytes first. The mutex is not held here, or no
            // Push could get in.
            WaitForSingleObject(queue.available, remaining == WAIT_FOREVER ? INFINITE : remaining);
        }
    }

    void Clear() override {
        // Unsent bytes and unread replies go before the responder is told, so anything it pushes
        // in answer to the clear is kept.
        m_message.clear();
        m_entry->replies.Clear();
        std::lock_guard<std::mutex> call(m_entry->callMutex);
        try {
            m_entry->responder->OnDeviceClear();
        } catch (...) {
        }
    }

    std::uint8_t SerialPoll() override {
        std::lock_guard<std::mutex> call(m_entry->callMutex);
        try {
            return m_entry->responder->OnSerialPoll();
        } catch (...) {
            // A responder that throws reports a status byte with no bit set.
            return 0;
        }
    }

  private:
    std::shared_ptr<EndpointRegistration::Entry> m_entry;
    std::string m_message;  // written bytes of a message not yet ended
};

std::unique_ptr<InstrumentLink> OpenEndpoint(std::string_view name, EndpointVariable variable, DWORD timeoutMs,
                                             std::string* error) {
    const std::string canonical = CanonicalEndpointName(name);
    // A registered responder takes precedence over a port of the same name in the environment. The
    // time-out concerns only the socket, since an in-process link has nothing to wait for.
    if (auto entry = FindRegistered(canonical))
        return std::make_unique<InProcessLink>(std::move(entry));
    if (const std::uint16_t port = EndpointPort(canonical, variable))
        return detail::OpenMessageSocket(port, timeoutMs, error);
    // The text is optional; the null result alone marks the failure.
    if (error != nullptr)
        *error = "no endpoint is named " + canonical + " (neither registered nor in " + VariableName(variable) + ")";
    return nullptr;
}

// --- fault injection ----------------------------------------------------------

namespace {

// Guards all the fault settings below; the endpoint table has a lock of its own.
std::mutex g_faultMutex;
FailMode g_visaRmFailure = FailMode::Never;
FailMode g_visaOpenFailure = FailMode::Never;
std::map<int, bool> g_boardOverrides;
unsigned g_gpibFailures = 0;
GpibOpenFailure g_gpibFailure;

// Reading and clearing happen under one lock, so with FirstCall exactly one of several threads
// gets the failure. Always stays in force until it is set otherwise.
bool Take(FailMode& mode) {
    std::lock_guard<std::mutex> lock(g_faultMutex);
    switch (mode) {
        case FailMode::Never:
            return false;
        case FailMode::FirstCall:
            mode = FailMode::Never;
            return true;
        case FailMode::Always:
            return true;
    }
    return false;
}

bool NamesDeviceOnBoard(const std::string& canonical, int board) {
    // The closing colons keep board 1 from matching GPIB10::5.
    const std::string prefix = "GPIB" + std::to_string(board) + "::";
    return canonical.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

void SetVisaOpenDefaultRMFailure(FailMode mode) {
    std::lock_guard<std::mutex> lock(g_faultMutex);
    g_visaRmFailure = mode;
}

void SetVisaOpenFailure(FailMode mode) {
    std::lock_guard<std::mutex> lock(g_faultMutex);
    g_visaOpenFailure = mode;
}

bool TakeVisaOpenDefaultRMFailure() {
    return Take(g_visaRmFailure);
}

bool TakeVisaOpenFailure() {
    return Take(g_visaOpenFailure);
}

void SetGpibBoardInstalled(int board, bool installed) {
    std::lock_guard<std::mutex> lock(g_faultMutex);
    g_boardOverrides[board] = installed;
}

bool GpibBoardInstalled(int board) {
    if (board < 0)
        return false;
    {
        std::lock_guard<std::mutex> lock(g_faultMutex);
        const auto found = g_boardOverrides.find(board);
        // An explicit setting beats everything after it, so even board 0 can be declared missing.
        if (found != g_boardOverrides.end())
            return found->second;
    }
    // Without a setting, board 0 counts as present; other boards need at least one device,
    // registered or named in the environment.
    if (board == 0)
        return true;
    {
        // The fault lock has been released by now. The two are never held together here, so their
        // order cannot cause a deadlock.
        std::lock_guard<std::mutex> lock(g_tableMutex);
        for (const auto& [name, entry] : Table()) {
            if (NamesDeviceOnBoard(name, board))
                return true;
        }
    }
    for (const auto& [name, port] : VariableEntries(EndpointVariable::Gpib)) {
        if (NamesDeviceOnBoard(name, board))
            return true;
    }
    return false;
}

void FailNextGpibDeviceOpens(unsigned count, int iberr, bool withDescriptor) {
    std::lock_guard<std::mutex> lock(g_faultMutex);
    // Replaces an earlier request instead of adding to it, and a count of 0 cancels it.
    g_gpibFailures = count;
    g_gpibFailure = GpibOpenFailure{true, iberr, withDescriptor};
}

GpibOpenFailure TakeGpibDeviceOpenFailure() {
    std::lock_guard<std::mutex> lock(g_faultMutex);
    // With none left, the caller gets a default-constructed value in place of the stored failure.
    if (g_gpibFailures == 0)
        return GpibOpenFailure{};
    --g_gpibFailures;
    return g_gpibFailure;
}

// Returns the fault settings to their initial state, board settings included. Registered endpoints
// and their queued replies are left alone.
void ResetStandInFaults() {
    std::lock_guard<std::mutex> lock(g_faultMutex);
    g_visaRmFailure = FailMode::Never;
    g_visaOpenFailure = FailMode::Never;
    g_boardOverrides.clear();
    g_gpibFailures = 0;
    g_gpibFailure = GpibOpenFailure{};
}

}  // namespace kora::instruments
