#pragma once
// A simulator of the local service-bus server, built from the generated
// processors of the interface definition and the wire conventions of the
// bus (binary protocol, strict messages, unframed over TCP, every message
// name prefixed by its channel and a colon; replies carry the bare method
// name). It binds 127.0.0.1 only.
//
// Ports and channels:
//   registration port R    channel "WENK Service": registerClient answers
//                          the application port P (or a scripted answer:
//                          -2, 0, 70000 ...). P and P + 1 are bound before
//                          the answer is written.
//   application port P     channel "Device Manager" and the per-device
//                          channels that createService hands out: "Diag
//                          Service#<handle>" and "Device Config
//                          Service#<handle>" (never a ':' in a channel
//                          name). One service object per (service, device),
//                          shared by every connection.
//   callback port P + 1    the client connects here; the simulator then
//                          sends notifications on that connection as a
//                          client of "WENK Callback" (one-way messages) and
//                          reads what comes back (an EXCEPTION answer to a
//                          method the client does not know).
//
// Devices are scripted (SetDevices, MakeDevice). getDeviceList answers them
// with their protocols' current states; createService for a handle no device
// has, or another service name, throws AppException
// (DEVICE_INVALID_DEVICE_HANDLE 4, DEVICE_INVALID_PARAMETERS 2).
//
// Diagnostic service (per device):
//   initializeServiceWithOptions / destroyService   keep the options, 0;
//   sendRawRequest        the responder's answer: DiagPacket {errorCode,
//                         binaryPayload} (default responder: the request
//                         echoed), or the AppException it names;
//   sendRawRequestAsync   a transaction id (from 1, process-wide); the
//                         answer is computed at once and kept; after the
//                         reply onAsyncResponse(protocol handle of the
//                         initialised options, id) is sent (see
//                         AsyncDelivery for other orders);
//   getResponseAsync      the kept answer (taken), or a packet with errorCode
//                         13 (DEVICE_TIMEOUT) and no payload for an unknown id;
//   createDataQueue       a queue with that filter (an existing queue of the
//                         name is replaced); addDataQueueFilter and
//                         removeDataQueueFilter add and remove filters (equal
//                         records); removeDataQueue drops it; unknown
//                         queues throw AppException 2; every call answers 0;
//   getDataQueueItems     up to `count` queued packets, oldest first (count
//                         0 or less: none);
//   setLoggingMask 0, getPakrinState (scripted, default 3), loadPakrinFile
//                         recorded only.
// Device-configuration service (per device): initializeServiceWithOptions,
// destroyService 0; getLastError {0, ""}; backupToXnvk the scripted backup
// text; restoreFromXnvk 0 (keeps the text); nvIsItemSupported whether the
// item is known; nvReadItem NvData {0, parsedJson of the item} or errorCode
// 2 for an unknown item; nvSetItem keeps the value list as the item's JSON
// text, 0; nvGetAllItems one NvItem per item (name set); nvGetItemDefinition
// "definition of <item>".
// Device manager: getServicesList the two service names; getDevicesForService
// every device; getDeviceBuildId scripted texts; startLogging, resetLogFiles,
// logAnnotation, resetPhone 0; startTcpServer, stopTcpServer 0 and
// saveLogFiles (an empty list), saveLogFilesWithFilenames (the given paths)
// are recorded and never acted on: no file is written, no port opened.
//
// Packet classification (InjectPacket without a class): by the first byte
// of the payload, little-endian fields:
//   0x10  log packet, LOG_PACKET (0), id = log code, u16 at offset 6;
//   0x98  wrapped log packet, LOG_PACKET, id = u16 at offset 14;
//   0x60  event report, EVENT (1), ids = every event's id (low 12 bits of
//         each event's u16 header; events follow from offset 3, each header,
//         a u16 time stamp and a payload sized by header bits 13-14: 0, 1, 2
//         bytes, or a length byte and the bytes);
//   0x79  extended debug message, DEBUG_MSG (3), id = subsystem, u16 at 14;
//   anything else is not classified and reaches no queue.
// A queue takes a packet when one of its filters has the packet's type in
// idOrNameMask with an item whose idOrName reads (decimal or 0x-hex) as one
// of the packet's ids. Each queue that took it is then announced with
// onDataQueueUpdated(name, number of packets queued).
//
// Faults (SetMethodFault, by "channel:method", "service:method" such as
// "Diag Service:sendRawRequest", the bare method name, or "*" for every
// method; each for the next n calls or for all): a delay before the reply, no reply (the connection
// stays open), an EXCEPTION reply, an AppException reply, a reply without
// result, a reply under a foreign method name, a message name or a result
// list of oversized length, the connection closed instead of a reply, and the
// whole server going away (Restart brings it back on the same ports).
// Device disconnect and reconnect change the protocols' states and send
// onDeviceDisconnected / onProtocolStateChange(…, 1) and onDeviceConnected /
// onProtocolStateChange(…, 0).
//
// The transcript has one line per request ("Device Manager:createService(Diag
// Service, 7)"), per notification sent ("-> WENK Callback:onAsyncResponse(9,
// 1)") and per message read on the callback connection ("<- WENK
// Callback:onFoo EXCEPTION Invalid method name: 'onFoo'"). Arguments print
// as the record text forms do; binary requests as hex; the service
// programming code as "***".

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ClientCallback.h"
#include "ServiceBusIdl.h"

namespace kora::sim {

// The answer to one raw request of a device.
struct RawAnswer {
    std::int32_t errorCode = 0;
    std::string payload;
    bool withPayload = true;                      // false: binaryPayload left unset
    std::optional<Rvo::AppException> exception;  // thrown instead of an answer
};
using RawResponder = std::function<RawAnswer(std::int64_t deviceHandle, const std::string& request)>;

// A packet's type and ids as the simulator classifies it (type -1: none).
struct PacketClass {
    std::int32_t type = -1;
    std::vector<std::uint16_t> ids;
};
PacketClass ClassifyPacket(const std::string& payload);

enum class ReplyFault {
    None,             // the reply as it is (with the fault's delay)
    NoReply,          // nothing is written; the connection stays open
    Exception,        // an EXCEPTION message (INTERNAL_ERROR, text)
    AppException,     // a REPLY whose result struct holds AppException{code, text}
    MissingResult,    // a REPLY with an empty result struct
    ForeignName,      // the reply under the method name "foreignMethod"
    OversizedString,  // a message whose name announces 1 GiB
    OversizedList,    // a REPLY whose field 0 is a list announcing 2^31 - 1 records
    CloseConnection,  // this connection is closed instead of replying
    ServerGone,       // every listener and connection closes (Restart brings them back)
};

struct MethodFault {
    ReplyFault kind = ReplyFault::None;
    int delayMs = 0;  // before the reply (or the fault)
    int count = -1;   // calls it applies to; -1: every call
    std::int32_t errorCode = 1;
    std::string text = "simulated failure";
};

enum class AsyncDelivery {
    AfterReply,    // onAsyncResponse after the reply of sendRawRequestAsync
    AheadOfReply,  // before the reply, which follows after aheadMs
    Duplicated,    // after the reply, twice
    Held,          // kept until ReleaseHeldAsync
};

class ServiceBusSim {
  public:
    struct Options {
        int registrationPort = 0;  // 0: a port the system picks
        int applicationPort = 0;   // 0: a free pair P, P + 1 the system picks
    };

    ServiceBusSim();
    explicit ServiceBusSim(Options options);
    ~ServiceBusSim();
    ServiceBusSim(const ServiceBusSim&) = delete;
    ServiceBusSim& operator=(const ServiceBusSim&) = delete;

    // Binds the registration port (throws std::runtime_error when it cannot).
    void Start();
    // Closes every listener and connection (the server is gone).
    void Stop();
    // Stop, then Start on the same ports (the application ports are bound at
    // the next registration).
    void Restart();
    int RegistrationPort() const;
    // P; 0 until the first registration.
    int ApplicationPort() const;
    // Binds P and P + 1 now rather than at the first registration; false
    // when they cannot be bound.
    bool BindApplicationPorts();

    // The registerClient answer: the application port (nullopt) or a value.
    void SetRegistrationAnswer(std::optional<std::int32_t> answer);

    void SetDevices(std::vector<Rvo::DeviceInfo> devices);
    std::vector<Rvo::DeviceInfo> Devices() const;
    // A device with one diag protocol (type 0, the connection type given,
    // open read-write, available), and an XEPI protocol (handle diag + 1).
    static Rvo::DeviceInfo MakeDevice(std::int64_t deviceHandle, const std::string& description,
                                      std::int64_t diagProtocolHandle, const std::string& diagDescription,
                                      std::int32_t connectionType = 0);
    void DisconnectDevice(std::int64_t deviceHandle);
    void ReconnectDevice(std::int64_t deviceHandle);

    void SetRawResponder(RawResponder responder);
    void SetMethodFault(const std::string& key, MethodFault fault);
    void ClearFaults();
    void SetAsyncDelivery(AsyncDelivery delivery, int aheadMs = 50);
    // Sends the held notifications, in order or reversed; their number.
    std::size_t ReleaseHeldAsync(bool reverse);

    // Queues a packet of a device in every queue whose filters take it.
    void InjectPacket(std::int64_t deviceHandle, const std::string& payload);
    void InjectPacket(std::int64_t deviceHandle, const PacketClass& kind, const std::string& payload);

    struct QueueState {
        std::string name;
        std::vector<Rvo::DiagPacketFilter> filters;
        Rvo::DiagReturnConfig configuration;
        std::size_t queued = 0;
    };
    std::vector<QueueState> DataQueues(std::int64_t deviceHandle) const;
    // The options of the device's initialised service, nullopt when it is not
    // initialised (destroyService clears it).
    std::optional<Rvo::DiagConnectionOptions> DiagOptions(std::int64_t deviceHandle) const;
    std::optional<Rvo::DeviceConfigConnectionOptions> DeviceConfigOptions(std::int64_t deviceHandle) const;
    void SetNvItem(std::int64_t deviceHandle, const std::string& item, const std::string& json);
    std::optional<std::string> NvItem(std::int64_t deviceHandle, const std::string& item) const;
    void SetBackupText(const std::string& text);
    std::string RestoredText(std::int64_t deviceHandle) const;
    std::string LoggingMask(std::int64_t deviceHandle) const;
    void SetPakrinState(std::int32_t state);
    void SetBuildInfo(const Rvo::BuildInfo& build);

    // --- the callback connection
    bool WaitForCallbackConnection(std::chrono::milliseconds timeout);
    bool HasCallbackConnection() const;
    // Closes the callback connection (the client's serve loop then ends).
    void DropCallbackConnection();
    // Sends what `send` writes through a client of "WENK Callback"; false
    // without a callback connection. `arguments` goes into the transcript.
    bool Notify(const std::function<void(Rvo::ClientCallbackClient&)>& send, const std::string& arguments = {});
    bool NotifyAsyncResponse(std::int64_t protocolHandle, std::int64_t transactionId);
    bool NotifyDataQueueUpdated(const std::string& queueName, std::int32_t size);
    // A response of the device that no request of its own asks for (a
    // further delayed response): kept under a new transaction id, announced
    // with onAsyncResponse(the device's diag protocol handle, id); the id.
    std::int64_t InjectAsyncResponse(std::int64_t deviceHandle, const std::string& payload);
    // Kept asynchronous answers of the device not yet fetched.
    std::size_t PendingAsyncResponses(std::int64_t deviceHandle) const;
    // Raw bytes on the callback connection (a message of any name or size).
    bool SendCallbackBytes(const std::string& bytes);

    // --- transcript
    std::vector<std::string> Transcript() const;
    void ClearTranscript();
    std::size_t CountTranscript(const std::string& part) const;
    // Waits until `count` lines contain `part`.
    bool WaitForTranscript(const std::string& part, std::chrono::milliseconds timeout, std::size_t count = 1) const;
    // Connections accepted on the application port so far.
    std::size_t ApplicationConnections() const;

  private:
    struct State;
    std::shared_ptr<State> m_State;
};

}  // namespace kora::sim
