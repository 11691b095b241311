#pragma once
// The Falvo plug-in's own TCP connection to its tester: opening it from the
// device configuration, sending one SCPI command and reading its reply, and
// logging every exchange through the algorithm's log helper.
//
// Wire: a command is its text and a line feed. A command holding a '?'
// anywhere is a query and gets one reply, which ends at the first line feed
// outside an IEEE 488.2 definite-length block ('#', one digit d, d length
// digits, that many bytes; "#0" is an empty block without length digits; a
// '#' not followed by a digit, or whose length digits are not digits, is a
// plain character). A reply holds at most kReplyCapacity bytes.
//
// Every wait is bounded by the caller's time-out: the send time-out is set on
// the socket whenever it changes, and the reply wait ends after the same time
// (a silent tester gives an error status, not a hung host). A receive error
// ends the read with what arrived and an error status. A connection that the
// tester closed or reset (found before a command goes out, in a send, or in a
// reply) is lost: that is reported once ("connection to the tester lost",
// with the tester's address), the read ends with what arrived, and every later
// command of the connection returns kConnectionClosed at once, unsent, until
// the sequence control closes it. The status text is kSuccess only when the
// command went out whole and, for a query, a whole reply came back.
//
// Test seams: the socket layer's start-up code (SetSocketStartupForTest) and
// the factor every wait is multiplied by (SetWaitScale; the environment
// variable KORA_FALVO_WAIT_SCALE sets it for a loaded plug-in).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class KORA_Device;
class KORA_LogServicesHelper;
class KORA_Device_Brenwick_Falvo_Algorithm_Utility;

namespace falvo {

inline constexpr const char* kSuccess = "SUCCESS";
inline constexpr const char* kNotConnected = "NOT_CONNECTED";
inline constexpr const char* kNoReplyHolder = "NO_REPLY_HOLDER";
inline constexpr const char* kTimeoutNotSet = "TIMEOUT_NOT_SET";
inline constexpr const char* kSendFailed = "SEND_FAILED";
inline constexpr const char* kReplyTimedOut = "REPLY_TIMED_OUT";
inline constexpr const char* kConnectionClosed = "CONNECTION_CLOSED";
inline constexpr const char* kReceiveFailed = "RECEIVE_FAILED";
inline constexpr const char* kReplyTooLong = "REPLY_TOO_LONG";

// Time-outs of the callers, ms.
inline constexpr int kCommandTimeoutMs = 5000;
inline constexpr int kIdentityTimeoutMs = 30000;
inline constexpr int kEndOfRunTimeoutMs = 40000;
inline constexpr int kTimestampTimeoutMs = 2000;
inline constexpr int kTokenTimeoutMs = 121000;

// The receive buffer: a reply longer than kReplyCapacity bytes is an error.
inline constexpr std::size_t kReplyBufferBytes = 1048576;
inline constexpr std::size_t kReplyCapacity = kReplyBufferBytes - 1;

// Log lines: "<prefix><text>\"", a text longer than kLogPieceChars cut into
// pieces of that many characters, each a line of its own.
inline constexpr const char* kCommandPrefix = "KORA->Instrument: \"";
inline constexpr const char* kReplyPrefix = "Instrument->KORA: \"";
inline constexpr std::size_t kLogPieceChars = 11998 - 19;

// Finds the line feed that ends a reply in a buffer that grows between calls,
// resuming where the last call stopped: each byte is looked at once, and a
// block's payload is skipped, not scanned.
class ReplyScanner {
  public:
    // The position of the ending line feed, or npos while more bytes are needed.
    std::size_t FindEnd(std::string_view buffer);
    void Reset() { m_Position = 0; }

  private:
    std::size_t m_Position = 0;
};

// What the device configuration says about the connection.
struct ConnectionConfig {
    bool found = false;   // an item names CONNECT
    bool valid = false;   // its value has at least five ':'-separated elements
    std::string value;    // the text after the item's first '='
    std::string host;     // element 2
    std::string service;  // element 4
};

// Reads the items of a device configuration ('|'-separated): the CONNECT item
// into `connection` (the last one that names it), and the five switches into
// the shared object.
void ParseDeviceConfig(const std::string& config, KORA_Device_Brenwick_Falvo_Algorithm_Utility& utility,
                       ConnectionConfig& connection);

// The socket layer's start-up: 0 when it is ready, else an error code that
// Handle_Get logs by the table of SocketStartupMessage. On this system it
// always succeeds; tests substitute another (null restores the real one).
using SocketStartup = int (*)();
void SetSocketStartupForTest(SocketStartup startup);
int StartSocketLayer();
// The error line of a failed start-up, by its code (the four codes the
// socket layer names, else the number).
void LogSocketStartupError(KORA_LogServicesHelper* log, int code, const char* operation, int line);

// Every wait of the plug-in (send time-out, reply wait) is multiplied by this.
void SetWaitScale(double scale);
double WaitScale();
// A time-out of the callers scaled to the wait it stands for, at least 1 ms.
int ScaledMs(int timeoutMs);

// Sends one command (a line feed appended unless it ends with one) and, for a
// query, reads its reply into `reply` (cleared first; the reply keeps its
// line feed). A query with no holder is logged and not sent.
std::string Instrument_Send(KORA_LogServicesHelper* log, KORA_Device* device, std::string command,
                            std::string* reply, int timeoutMs);
// The same with a command formatted from a printf format, of any length.
std::string Instrument_SendFormat(KORA_LogServicesHelper* log, KORA_Device* device, int timeoutMs,
                                  std::string* reply, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
// The error-clearing command of the channel module, its reply discarded.
void Instrument_ClearErrors(KORA_LogServicesHelper* log, KORA_Device* device);

// The log lines of one exchange, as described above.
std::vector<std::string> LogLines(const char* prefix, std::string_view text);
// One exchange logged as those lines.
void LogExchange(KORA_LogServicesHelper* log, const char* prefix, std::string_view text);

}  // namespace falvo
