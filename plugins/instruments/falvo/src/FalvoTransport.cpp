/*
 * Carries command lines and replies over one TCP connection per device. Handle_Get reads the
 * device configuration and opens the socket; Instrument_Send then sends a text and, if it holds a
 * '?', reads one reply, with ReplyScanner finding its end. The Utility record holds the socket,
 * the send timeout, the receive buffer and the mark of a lost connection. Once that mark is set,
 * every exchange ends at once until Handle_Get has connected again. Failures are returned as
 * status texts and logged, not thrown.
 */
#include "FalvoTransport.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FalvoText.h"
#include "FalvoUtility.h"
#include "InstrumentText.h"
#include "KORA_Device.h"
#include "KORA_LogServices.h"

namespace falvo {

namespace {

constexpr const char* kHandleGet = "KORA_Device_Brenwick_Falvo_Algorithm_Utility::Handle_Get";

int RealSocketStartup() {
    return 0;  // POSIX sockets need no start-up
}

// A pointer, so that a test can put a failing start-up in its place through
// SetSocketStartupForTest.
SocketStartup g_Startup = &RealSocketStartup;

double InitialWaitScale() {
    if (const char* text = std::getenv("KORA_FALVO_WAIT_SCALE")) {
        char* end = nullptr;
        const double value = std::strtod(text, &end);
        // strtod also accepts "inf", and without a number it leaves the end at the start; both
        // fall back to 1.0, as do zero and negative values.
        if (end != text && value > 0 && std::isfinite(value))
            return value;
    }
    return 1.0;
}

double& Scale() {
    // The environment is read once, at the first use. SetWaitScale later writes through the
    // returned reference.
    static double scale = InitialWaitScale();
    return scale;
}

// An error line through a log helper that may be absent.
#define FALVO_ERROR(log, ...)             \
    do {                                  \
        if ((log) != nullptr)             \
            (log)->Error(0, __VA_ARGS__); \
    } while (false)

// The errors of a send or receive that say the tester's end of the
// connection is gone (closed, reset, or no longer connected).
bool IsConnectionGone(int error) {
    return error == EPIPE || error == ECONNRESET || error == ENOTCONN || error == ECONNABORTED;
}

// Marks the connection lost and says so, once: every wait on the tester ends
// then, as nothing more is sent or read.
void LoseConnection(KORA_LogServicesHelper* log, Utility& utility, const char* how) {
    if (utility.m_ConnectionLost)
        return;
    utility.m_ConnectionLost = true;
    FALVO_ERROR(log, "connection to the tester lost: %s %s; nothing more is sent to it",
                utility.m_TesterAddress.c_str(), how);
}

// Bytes left on the socket from an earlier exchange (a reply that came after
// its wait ended) would be read as the next query's reply: they are dropped
// before a command goes out. A tester that has closed its end meanwhile is
// found here, before anything is sent into the dead connection.
void DiscardStaleBytes(KORA_LogServicesHelper* log, Utility& utility) {
    std::size_t dropped = 0;
    char chunk[4096];
    while (true) {
        const ssize_t got = ::recv(utility.m_hSocket, chunk, sizeof chunk, MSG_DONTWAIT);
        // A receive of 0 bytes means that the tester closed its end in an orderly way.
        if (got == 0 || (got < 0 && IsConnectionGone(errno))) {
            LoseConnection(log, utility, "closed the connection");
            break;
        }
        // Usually this means that the socket is empty, which is the normal end of the loop. Any
        // other error is left for the send that follows to meet.
        if (got < 0)
            break;
        dropped += static_cast<std::size_t>(got);
    }
    if (dropped != 0)
        FALVO_ERROR(log, "Discarded %zu bytes of an earlier reply from the tester", dropped);
}

bool SetSendTimeout(int socket, int timeoutMs) {
    const int scaled = ScaledMs(timeoutMs);
    timeval value{};
    // Splits into seconds and microseconds: 2500 ms gives 2 s and 500000 us. ScaledMs never
    // returns 0, which matters because a zero value would switch the timeout off.
    value.tv_sec = scaled / 1000;
    value.tv_usec = static_cast<suseconds_t>(scaled % 1000) * 1000;
    return ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value) == 0;
}

// Reads one reply into `reply`; the status of the read. The bytes go straight
// into the connection's buffer; the scan resumes where it stopped; a receive
// is tried first and waited for only when nothing is there.
const char* ReadReply(KORA_LogServicesHelper* log, Utility& utility, int timeoutMs, std::string& reply) {
    using Clock = std::chrono::steady_clock;
    const int socket = utility.m_hSocket;
    // Allocated at the first reply and then reused, so later replies need no new buffer.
    if (!utility.m_ReceiveBuffer)
        utility.m_ReceiveBuffer.reset(new char[kReplyBufferBytes]);
    char* buffer = utility.m_ReceiveBuffer.get();
    std::size_t size = 0;
    // The deadline is set once for the whole reply and does not move when bytes arrive. It is
    // looked at only when the socket has nothing to read.
    const auto deadline = Clock::now() + std::chrono::milliseconds(ScaledMs(timeoutMs));
    ReplyScanner scanner;
    // Every way out copies what has arrived, so after a timeout or a lost connection the caller
    // still gets the partial text beside the status.
    const auto keep = [&](const char* status) {
        reply.assign(buffer, size);
        return status;
    };
    while (true) {
        // The room left is never 0 here, since a full buffer ends the loop below. Asking for 0
        // bytes would return 0 and look like a closed connection.
        const ssize_t got = ::recv(socket, buffer + size, kReplyCapacity - size, MSG_DONTWAIT);
        if (got == 0 || (got < 0 && IsConnectionGone(errno))) {
            const std::string how = std::string(got == 0 ? "closed" : "reset") +
                                    " the connection during a reply (" + std::to_string(size) +
                                    " bytes arrived)";
            LoseConnection(log, utility, how.c_str());
            return keep(kConnectionClosed);
        }
        if (got < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                FALVO_ERROR(log, "Socket error during receive operation: %d", errno);
                return keep(kReceiveFailed);
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                FALVO_ERROR(log, "No reply from the tester within %d ms (%zu bytes arrived)", timeoutMs,
                            size);
                return keep(kReplyTimedOut);
            }
            pollfd waiting{socket, POLLIN, 0};
            // Waits at most one second at a time; after each wait the loop tries to receive again
            // and checks the deadline, so an interrupted or early wait costs nothing.
            const int ready = ::poll(&waiting, 1, static_cast<int>(std::min<long long>(left, 1000)));
            if (ready < 0 && errno != EINTR) {
                FALVO_ERROR(log, "Socket error while waiting for a reply: %d", errno);
                return keep(kReceiveFailed);
            }
            continue;
        }
        size += static_cast<std::size_t>(got);
        const std::size_t end = scanner.FindEnd(std::string_view(buffer, size));
        if (end != std::string_view::npos) {
            if (end + 1 < size)
                FALVO_ERROR(log, "Discarded %zu bytes after the reply from the tester", size - end - 1);
            // The line end stays part of the reply. With the end at index 4 and 7 bytes read, 5
            // are kept and 2 dropped; they could only belong to something that was not asked for.
            size = end + 1;
            return keep(kSuccess);
        }
        if (size >= kReplyCapacity) {
            FALVO_ERROR(log, "Reply from the tester longer than %zu bytes: read stopped", kReplyCapacity);
            return keep(kReplyTooLong);
        }
    }
}

}  // namespace

// Finds the line end that closes a reply, while skipping blocks of the form '#', a digit count, a
// length and the payload, whose bytes may include line ends. In "#14ab\nc\n" one length digit
// gives 4, the payload fills index 3 to 6, and the reply ends at 7. The position is kept between
// calls, so each call must pass the same buffer from its start, grown at the end.
std::size_t ReplyScanner::FindEnd(std::string_view buffer) {
    while (m_Position < buffer.size()) {
        const char c = buffer[m_Position];
        if (c == '\n')
            return m_Position;
        if (c != '#') {
            ++m_Position;
            continue;
        }
        // The position stays on the '#', so the next call reads the block header again from its
        // beginning.
        if (m_Position + 1 >= buffer.size())
            return std::string_view::npos;  // the digit after '#' is still to come
        const char digits = buffer[m_Position + 1];
        if (digits < '0' || digits > '9') {
            ++m_Position;
            continue;
        }
        // One digit gives at most nine length digits, so the length stays below 1000000000 and
        // cannot overflow. For "#0" there is no length: only these two characters are passed and
        // the search for a line end goes on.
        const std::size_t count = static_cast<std::size_t>(digits - '0');
        const std::size_t first = m_Position + 2;
        bool plain = false;
        std::size_t length = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (first + i >= buffer.size())
                return std::string_view::npos;  // length digits still to come
            const char d = buffer[first + i];
            if (d < '0' || d > '9') {
                plain = true;
                break;
            }
            length = length * 10 + static_cast<std::size_t>(d - '0');
        }
        if (plain) {
            ++m_Position;
            continue;
        }
        // Jump over the payload; a payload still arriving is not looked at.
        m_Position = first + count + length;
    }
    return std::string_view::npos;
}

// Reads items of the form name=value split by '|'. Names are searched anywhere in the item and are
// case sensitive, values of the switches are not. An item without '=' has an empty value.
void ParseDeviceConfig(const std::string& config, Utility& utility, ConnectionConfig& connection) {
    for (const std::string& item : SplitKeepingEmpty(config, '|')) {
        const std::size_t equals = item.find('=');
        const std::string value = equals == std::string::npos ? std::string() : item.substr(equals + 1);
        if (item.find("CONNECT") != std::string::npos) {
            // Starts afresh, so the last CONNECT item wins and nothing of an earlier one is mixed
            // in.
            connection = ConnectionConfig{};
            connection.found = true;
            connection.value = value;
            const std::vector<std::string> elements = SplitKeepingEmpty(value, ':');
            // Host and service sit at positions 2 and 4 because "::" leaves an empty piece between
            // them: "x::host::5025" splits into five pieces. With fewer, the item counts as found
            // but not valid, and Handle_Get logs the two cases differently.
            if (elements.size() >= 5) {
                connection.valid = true;
                connection.host = elements[2];
                connection.service = elements[4];
            }
        }
        const std::string upper = ToUpper(value);
        // This switch is on for every value but FALSE, even an empty one. The ones below work the
        // other way: only TRUE turns them on, and nothing here turns them off again.
        if (item.find("ENABLE_PATHLOSS") != std::string::npos)
            utility.m_EnablePathLoss = upper != "FALSE";
        if (item.find("SEQUENCE_TIMESTAMPS") != std::string::npos && upper == "TRUE")
            utility.m_SequenceTimestamps = true;
        if (item.find("MODULE_COMBINE") != std::string::npos && upper == "TRUE")
            utility.m_ModuleCombine = true;
        if (item.find("SaveCapture") != std::string::npos && upper == "TRUE")
            utility.m_SaveCapture = true;
        if (item.find("USE_TEST_PLAN_REFERENCE_LEVEL") != std::string::npos && upper == "TRUE")
            utility.m_UseTestPlanReferenceLevel = true;
    }
}

void SetSocketStartupForTest(SocketStartup startup) {
    g_Startup = startup != nullptr ? startup : &RealSocketStartup;
}

int StartSocketLayer() {
    return g_Startup();
}

// The numbers are Winsock error codes, written out so that the log names the cause; any other code
// is logged as a number.
void LogSocketStartupError(KORA_LogServicesHelper* log, int code, const char* operation, int line) {
    switch (code) {
        case 10091:
            FALVO_ERROR(log, "WSAStartup returned WSASYSNOTREADY,  Function,Line: %s,%d\n", operation, line);
            break;
        case 10092:
            FALVO_ERROR(log, "WSAStartup returned WSAVERNOTSUPPORTED,  Function,Line: %s,%d\n", operation,
                        line);
            break;
        case 10036:
            FALVO_ERROR(log, "WSAStartup returned WSAEINPROGRESS,  Function,Line: %s,%d\n", operation, line);
            break;
        case 10067:
            FALVO_ERROR(log, "WSAStartup returned WSAEPROCLIM,  Function,Line: %s,%d\n", operation, line);
            break;
        default:
            FALVO_ERROR(log, "WSAStartup returned %d,  Function,Line: %s,%d\n", code, operation, line);
            break;
    }
}

void SetWaitScale(double scale) {
    // Zero, negative and non-finite scales count as 1.0, so a wait can be stretched or shortened
    // but not made meaningless.
    Scale() = scale > 0 && std::isfinite(scale) ? scale : 1.0;
}

double WaitScale() {
    return Scale();
}

// Rounds up and keeps the result within 1 to 2000000000, which fits an int: 250 ms at a scale of
// 0.01 is 2.5 and becomes 3. The lower bound keeps a short wait from turning into none.
int ScaledMs(int timeoutMs) {
    const double scaled = std::ceil(static_cast<double>(timeoutMs) * Scale());
    if (scaled < 1)
        return 1;
    if (scaled > 2.0e9)
        return 2000000000;
    return static_cast<int>(scaled);
}

std::vector<std::string> LogLines(const char* prefix, std::string_view text) {
    std::vector<std::string> lines;
    // Also gives an empty text its one line; the loop below would give it none.
    if (text.size() <= kLogPieceChars) {
        lines.push_back(std::string(prefix).append(text).append("\""));
        return lines;
    }
    for (std::size_t at = 0; at < text.size(); at += kLogPieceChars)
        lines.push_back(std::string(prefix).append(text.substr(at, kLogPieceChars)).append("\""));
    return lines;
}

void LogExchange(KORA_LogServicesHelper* log, const char* prefix, std::string_view text) {
    if (log == nullptr)
        return;
    for (const std::string& line : LogLines(prefix, text))
        log->Log("%s", line.c_str());
}

// Sends one command line and returns a status text. Whether a reply is read depends only on a '?'
// anywhere in the text, and such a command needs a reply holder. Calls that get past the checks
// drop stale bytes, send all of the line, then wait up to the timeout for the answer.
std::string Instrument_Send(KORA_LogServicesHelper* log, KORA_Device* device, std::string command,
                            std::string* reply, int timeoutMs) {
    // Done before any early return, so a failed call cannot leave an older reply for the caller to
    // parse.
    if (reply != nullptr)
        reply->clear();
    Utility& utility = *Utility::Utility_Get(device);
    // The tester takes a command at its line end; without one it would go on waiting and a query
    // would time out.
    if (command.empty() || command.back() != '\n')
        command += '\n';
    const bool query = command.find('?') != std::string::npos;
    if (query && reply == nullptr) {
        FALVO_ERROR(log, "Error: Null passed for response with query. Halting program\n");
        return kNoReplyHolder;
    }
    const int socket = utility.m_hSocket;
    // 0 stands for "no connection", which is why Handle_Get never hands out descriptor 0. The
    // command is still logged, so the log shows what would have been sent.
    if (socket == 0) {
        LogExchange(log, kCommandPrefix, command);
        FALVO_ERROR(log, "No connection to the tester: command not sent");
        return kNotConnected;
    }
    // The loss was said once; the command cannot reach the tester.
    if (utility.m_ConnectionLost)
        return kConnectionClosed;
    // The option stays on the socket, so the system call is made only when the timeout changes.
    if (timeoutMs != utility.m_SendTimeoutMs) {
        utility.m_SendTimeoutMs = timeoutMs;
        if (!SetSendTimeout(socket, timeoutMs)) {
            FALVO_ERROR(log, "Error while setting command timeout.\n");
            return kTimeoutNotSet;
        }
    }
    // Must come before the send: bytes that arrive afterwards may already be the reply to this
    // command.
    DiscardStaleBytes(log, utility);
    if (utility.m_ConnectionLost)
        return kConnectionClosed;
    LogExchange(log, kCommandPrefix, command);
    std::size_t sent = 0;
    while (sent < command.size()) {
        // A send may take only part of the text, so the loop goes on from what was accepted.
        // MSG_NOSIGNAL turns a broken connection into an error code; without it the SIGPIPE signal
        // would by default end the process.
        const ssize_t done = ::send(socket, command.data() + sent, command.size() - sent, MSG_NOSIGNAL);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            if (done < 0 && IsConnectionGone(errno)) {
                LoseConnection(log, utility, "reset the connection");
                return kConnectionClosed;
            }
            FALVO_ERROR(log, "Socket error during send operation: %d", errno);
            return kSendFailed;
        }
        sent += static_cast<std::size_t>(done);
    }
    // Success here means that the socket took the whole text, not that the tester has carried it
    // out.
    if (!query)
        return kSuccess;
    const char* status = ReadReply(log, utility, timeoutMs, *reply);
    // Logged whatever the status is, so a partial reply can be seen in the log.
    LogExchange(log, kReplyPrefix, *reply);
    return status;
}

std::string Instrument_SendFormat(KORA_LogServicesHelper* log, KORA_Device* device, int timeoutMs,
                                  std::string* reply, const char* format, ...) {
    // Formats twice, first for the length and then into a buffer of that size. The first pass uses
    // up its argument list, so it works on a copy. When there is nothing to format, a bare line
    // end is sent.
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string command;
    if (length > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        command.assign(buffer.data(), static_cast<std::size_t>(length));
    }
    va_end(args);
    return Instrument_Send(log, device, std::move(command), reply, timeoutMs);
}

// The text holds a query, so a holder is passed even though the reply is not used; without one
// Instrument_Send would refuse the whole line. Reading the answer here also keeps it from being
// taken for the next reply.
void Instrument_ClearErrors(KORA_LogServicesHelper* log, KORA_Device* device) {
    Utility& utility = *Utility::Utility_Get(device);
    std::string reply;
    Instrument_SendFormat(log, device, kCommandTimeoutMs, &reply,
                          "%s;*WAI;ERR:ALL?;CRST;FORM:READ:DATA ASC;SEQ:CMEM OFF;SEQ:ABOR:HERR ON;",
                          utility.m_ChannelModule.c_str());
}

}  // namespace falvo

using Utility = KORA_Device_Brenwick_Falvo_Algorithm_Utility;

// Opens the connection and returns its socket, or 0 on any failure. It does not store the socket
// in the record, so the caller has to. The switches from the configuration are applied first and
// hold even when no connection comes about.
int Utility::Handle_Get(KORA_Device* device, KORA_LogServicesHelper* log) {
    if (device == nullptr) {
        FALVO_ERROR(log, "\n\n*Device == NULL,  Function,Line: %s,%d\n", falvo::kHandleGet, __LINE__);
        return 0;
    }
    Utility& utility = *Utility_Get(device);
    falvo::ConnectionConfig connection;
    const char* config = device->GetDeviceConfig();
    falvo::ParseDeviceConfig(config != nullptr ? config : "", utility, connection);
    // Runs once per record. A failed start leaves the flag down, so the next call tries again.
    if (!utility.m_WinsockStarted) {
        const int code = falvo::StartSocketLayer();
        if (code != 0) {
            falvo::LogSocketStartupError(log, code, falvo::kHandleGet, __LINE__);
            return 0;
        }
        utility.m_WinsockStarted = true;
    }
    if (!connection.valid) {
        if (connection.found)
            FALVO_ERROR(
                log,
                "CONNECT value \"%s\" has fewer than five ':'-separated elements,  Function,Line: %s,%d\n",
                connection.value.c_str(), falvo::kHandleGet, __LINE__);
        else
            FALVO_ERROR(log, "No CONNECT item in the device configuration,  Function,Line: %s,%d\n",
                        falvo::kHandleGet, __LINE__);
        return 0;
    }
    addrinfo hints{};
    // Restricted to IPv4, to match the AF_INET socket created below; only the first address found
    // is tried.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    if (::getaddrinfo(connection.host.c_str(), connection.service.c_str(), &hints, &found) != 0 ||
        found == nullptr) {
        FALVO_ERROR(log, "getaddrinfo failed, Function,Line: %s,%d\n", falvo::kHandleGet, __LINE__);
        return 0;
    }
    // Close-on-exec keeps the connection out of programs started by this process, where it would
    // otherwise stay open.
    int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (socket == 0) {
        // 0 means "no connection" to the callers: keep the socket elsewhere.
        const int moved = ::fcntl(socket, F_DUPFD_CLOEXEC, 1);
        ::close(socket);
        // A failed duplicate gives -1, which the next check treats like a socket that could not be
        // created.
        socket = moved;
    }
    if (socket < 0) {
        ::freeaddrinfo(found);
        FALVO_ERROR(log, "Attempt to create instrument socket failed, Function,Line: %s,%d\n",
                    falvo::kHandleGet, __LINE__);
        return 0;
    }
    const int connected = ::connect(socket, found->ai_addr, found->ai_addrlen);
    ::freeaddrinfo(found);
    if (connected != 0) {
        ::close(socket);
        FALVO_ERROR(log, "Attempt to connect to instrument failed, Function,Line: %s,%d\n", falvo::kHandleGet,
                    __LINE__);
        return 0;
    }
    const int one = 1;
    // Commands are short, and Nagle's algorithm could hold one back until earlier data is
    // acknowledged. The connection works without this option, so a failure is only logged.
    if (::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0)
        FALVO_ERROR(log, "Unable to disable Nagle's algorithm on instrument socket,Function,Line: %s,%d\n",
                    falvo::kHandleGet, __LINE__);
    // Tester_Reset uses this port text to pick out the tester entries that belong to this
    // connection.
    utility.m_TcpPortText = connection.service;
    utility.m_TesterAddress = connection.host + ":" + connection.service;
    // Cleared only after a successful connect; until then Instrument_Send refuses to send on the
    // lost connection.
    utility.m_ConnectionLost = false;
    return socket;
}
