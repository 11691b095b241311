#pragma once
// Simulated instruments behind the VISA and GPIB stand-ins (libkora_visa.so,
// libkora_gpib.so): one table of named endpoints per process, which both
// stand-ins open, and the links through which they write to and read from an
// endpoint. It lives in libkora_platform.so, so a test, a simulator linked into
// the process and both stand-ins see the same table.
//
// Names. An endpoint is named like a VISA resource: "GPIB0::20::INSTR",
// "GPIB1::3::96::INSTR", "ASRL1::INSTR", "TCPIP0::tester::inst0::INSTR",
// "USB0::0x1234::0x5678::SN1::INSTR". The GPIB stand-in names the device it
// opens for (board, primary, secondary address) "GPIB<board>::<pad>::INSTR", or
// "GPIB<board>::<pad>::<sad>::INSTR" when the secondary address is not 0 (the
// numbers as a device configuration writes them). Names match without regard
// to case, and an interface written without its number stands for number 0
// ("gpib::20::instr" is "GPIB0::20::INSTR"); CanonicalEndpointName gives the
// form the table keys on.
//
// Two kinds of endpoint:
//  * In-process: a responder object registered with RegisterEndpoint (by a
//    test, or by a simulator library linked into the process). It is handed each
//    whole message a client writes and queues reply messages.
//  * A process: a simulator listening on 127.0.0.1, named in an environment
//    variable: KORA_VISA_RESOURCES for the VISA stand-in and KORA_GPIB_DEVICES
//    for the GPIB stand-in, each a list of "name=port" entries separated by ';'
//    or white space, for example
//        KORA_GPIB_DEVICES="GPIB0::20::INSTR=5025"
//        KORA_VISA_RESOURCES="ASRL1::INSTR=5026;TCPIP0::cmw::inst0::INSTR=5027"
//    (a name is split from its port at its last '='). The variables are read at
//    every open, and a registered endpoint wins over a variable's entry.
//
// Messages. A message is what the client wrote up to and including the write
// that asserted END or ended in a line feed. A responder gets it without that
// final line feed. Replies are handed back byte for byte, so an SCPI responder
// ends each with "\n" as an instrument does; the last byte of each reply carries
// END. A reply may be queued in parts (end = false on all but the last), and a
// part that never gets its end leaves a read waiting until its time-out.
//
// Wire form towards a process endpoint, a line protocol as SCPI over a raw
// socket, so that one simulator serves both:
//  * each message is sent as the client's bytes followed by a line feed unless
//    they end in one already (a GPIB or INSTR write carries END instead of a
//    terminator; the line feed stands for it);
//  * the process answers each query with one reply ended by a line feed. The
//    stand-ins take a reply up to and including that line feed, skipping over
//    IEEE 488.2 definite-length blocks ("#<d><length digits><bytes>"), so a
//    binary block may hold line-feed bytes;
//  * device clear and serial poll have no wire form: a clear drops what the
//    stand-in holds of replies not yet read, and a serial poll answers 0.
//
// A VISA "TCPIP[n]::host::port::SOCKET" resource that no registration names is
// not an endpoint: the VISA stand-in connects to host:port itself
// (OpenSocketLink), as VISA does.
//
// Reads (InstrumentLink::Read) stop at the first of: the term char (when one is
// given; it wins when it is also the last byte of a message), the END of a
// message, the requested count, the time-out. A raw socket link has no message
// END: with a term char it reads on until the term char; without one it ends
// once it has taken bytes and no more are waiting (the END VISA reports for a
// socket), so a binary read ends with what the peer sent in one go.
//
// Time: waits on in-process endpoints follow the test clock (ManualClock of
// kora/win32_time.h); waits on TCP connections use real time, because a real
// process is at the other end.
//
// Thread safety: everything here may be called from any thread. A responder's
// calls for one endpoint are made one at a time, on the thread of the client
// call, with neither the table's nor the reply queue's lock held, so a
// responder may queue replies from inside OnMessage or from a thread of its own.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kora/win32_base.h"

namespace kora::instruments {

// Reply messages of an endpoint that the client has not read yet.
class KORA_EXPORT ReplyQueue {
  public:
    ReplyQueue();
    ~ReplyQueue();
    ReplyQueue(const ReplyQueue&) = delete;
    ReplyQueue& operator=(const ReplyQueue&) = delete;

    // Queues bytes of a reply; `end` marks its last part (END on its last byte).
    void Push(std::string_view bytes, bool end = true);
    // Drops every byte not read yet.
    void Clear();
    // Bytes waiting to be read.
    std::size_t PendingBytes() const;

    struct State;

  private:
    friend class InProcessLink;
    std::unique_ptr<State> m_state;
};

// A simulated instrument in the process.
class KORA_EXPORT InstrumentResponder {
  public:
    virtual ~InstrumentResponder();
    // One whole message the client wrote (without its final line feed). Replies
    // go into `replies`, now or later from any thread; the queue lives as long
    // as the endpoint's registration.
    virtual void OnMessage(std::string_view message, ReplyQueue& replies) = 0;
    // Device clear; the replies not read and a message not yet ended were
    // dropped just before.
    virtual void OnDeviceClear() {}
    // The status byte of a serial poll.
    virtual std::uint8_t OnSerialPoll() { return 0; }
};

// An endpoint's place in the table: the endpoint is registered while this
// object lives (move-only). An empty registration holds nothing.
class KORA_EXPORT EndpointRegistration {
  public:
    EndpointRegistration() = default;
    ~EndpointRegistration();
    EndpointRegistration(EndpointRegistration&& other) noexcept;
    EndpointRegistration& operator=(EndpointRegistration&& other) noexcept;
    EndpointRegistration(const EndpointRegistration&) = delete;
    EndpointRegistration& operator=(const EndpointRegistration&) = delete;

    explicit operator bool() const { return m_entry != nullptr; }
    // The endpoint's reply queue (the registration must not be empty).
    ReplyQueue& Replies() const;
    // Ends the registration now; links that are open stay usable until closed.
    void Reset();

    struct Entry;
    explicit EndpointRegistration(std::shared_ptr<Entry> entry);

  private:
    std::shared_ptr<Entry> m_entry;
};

// Registers a responder under a name. Gives an empty registration when the
// name is already registered or is empty.
KORA_EXPORT EndpointRegistration RegisterEndpoint(std::string_view name,
                                                  std::shared_ptr<InstrumentResponder> responder);

// The key form of a name (see above): upper case, the interface number filled in.
KORA_EXPORT std::string CanonicalEndpointName(std::string_view name);

// Which environment variable names the process endpoints of a stand-in.
enum class EndpointVariable { Visa, Gpib };

inline constexpr char VISA_RESOURCES_VARIABLE[] = "KORA_VISA_RESOURCES";
inline constexpr char GPIB_DEVICES_VARIABLE[] = "KORA_GPIB_DEVICES";

// The port a variable gives the name; 0 when it names none.
KORA_EXPORT std::uint16_t EndpointPort(std::string_view name, EndpointVariable variable);
// True when a registration or the variable names the endpoint.
KORA_EXPORT bool EndpointExists(std::string_view name, EndpointVariable variable);

// How a read ended.
enum class ReadEnd {
    TermChar,  // the term char was the last byte taken
    End,       // the last byte taken carried END
    Count,     // the requested count was reached
    Timeout,   // nothing more arrived in time (the bytes taken before count)
    Closed,    // the far end went away (the bytes taken before count)
};

struct ReadResult {
    std::size_t count = 0;
    ReadEnd end = ReadEnd::Timeout;
};

// No time-out.
inline constexpr DWORD WAIT_FOREVER = 0xFFFFFFFFu;

// One open connection to an endpoint or a socket.
class KORA_EXPORT InstrumentLink {
  public:
    virtual ~InstrumentLink();
    // Sends bytes; `end` asserts END with the last one. False when the far end
    // is gone.
    virtual bool Write(std::string_view bytes, bool end) = 0;
    // Reads at most `size` bytes into `buffer` (see above for where it stops);
    // termChar is a byte value, or -1 for none; timeoutMs may be WAIT_FOREVER.
    virtual ReadResult Read(char* buffer, std::size_t size, int termChar, DWORD timeoutMs) = 0;
    // Device clear: drops the replies not read and the message not ended.
    virtual void Clear() = 0;
    // The status byte of a serial poll.
    virtual std::uint8_t SerialPoll() = 0;
};

// Opens the endpoint of that name: the registered one, else the port that the
// variable gives it (connecting within timeoutMs). Null when neither names it
// or the connection fails; `error` then says why.
KORA_EXPORT std::unique_ptr<InstrumentLink> OpenEndpoint(std::string_view name, EndpointVariable variable,
                                                         DWORD timeoutMs, std::string* error = nullptr);

// A plain TCP connection to host:port (a name or a numeric address), made
// within timeoutMs; null with `error` filled when it cannot be made.
KORA_EXPORT std::unique_ptr<InstrumentLink> OpenSocketLink(const std::string& host, std::uint16_t port,
                                                           DWORD timeoutMs, std::string* error = nullptr);

// Fault injection for the stand-ins' tests.
enum class FailMode {
    Never,
    FirstCall,  // the next call fails, later ones do not
    Always,
};
// viOpenDefaultRM and viOpen of the VISA stand-in.
KORA_EXPORT void SetVisaOpenDefaultRMFailure(FailMode mode);
KORA_EXPORT void SetVisaOpenFailure(FailMode mode);
// Asked by the VISA stand-in at each call: true when this call is to fail.
KORA_EXPORT bool TakeVisaOpenDefaultRMFailure();
KORA_EXPORT bool TakeVisaOpenFailure();

// GPIB boards: a board is installed when it is board 0, or when a registration
// or KORA_GPIB_DEVICES names a device on it, unless this says otherwise; a
// negative board never is.
KORA_EXPORT void SetGpibBoardInstalled(int board, bool installed);
KORA_EXPORT bool GpibBoardInstalled(int board);
// The next `count` ibdev calls of the GPIB stand-in fail with ERR and `iberr`,
// returning -1, or a usable descriptor when `withDescriptor` is true.
KORA_EXPORT void FailNextGpibDeviceOpens(unsigned count, int iberr, bool withDescriptor);
struct GpibOpenFailure {
    bool fail = false;
    int iberr = 0;
    bool withDescriptor = false;
};
// Asked by the GPIB stand-in at each ibdev.
KORA_EXPORT GpibOpenFailure TakeGpibDeviceOpenFailure();
// Ends every injection and board override of this header.
KORA_EXPORT void ResetStandInFaults();

}  // namespace kora::instruments
