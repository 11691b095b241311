#pragma once
// Diag_FTM: the connection object of one handset context. It holds the
// transport to the handset, the request and response buffers, the time-out
// table, the connection's text and packet logs, the packet listener with its
// queues and the state of the FTM sequencer queue, and it sends diagnostic and
// FTM requests (command code 75, FTM subsystem 11) and returns their answers.
//
// Transports, chosen when the object is built:
//  * mode 0: the library's serial transport (a COM port, or the caller's
//    write, read and flush callbacks), CXRalThreadInterface;
//  * mode 1: the phone-server client, reached through IXRalPhoneServer (the
//    client plugs in there; its exceptions never leave this object);
//  * mode 2: a subclass of the service-bus client, which overrides slots 0, 1,
//    2, 4, 5, 8 and 9 and adds its own from slot 10. Every member below is
//    protected for it.
//
// Virtual slots, in order: 0 destructor, 1 OpenPort, 2 ClosePort, 3 SendSync,
// 4 SendSync_Transport, 5 SendASync, 6 AddPackedItem, 7 SetPhoneLoggingState,
// 8 IsTransportReady, 9 SendSync_SequencerTransport.
//
// Response areas handed to the exchanges hold kResponseRoom (8,192) bytes.
//
// Connecting without arguments (Connect()) reopens the transport the last
// Connect with arguments named, a user transport with its callbacks; before any
// such call it is the object's COM port.
//
// Time-out values are stored as given (signed); where a wait uses one, a
// negative value counts as 0.
//
// The FTM sequencer (handset/sequencer) adds the batch-mode branch of
// SendSync (SendSync_Batch), the last step of SetDefaults (the compressed-
// payload flag for the command queue, ApplyCommandQueueDefaults), the
// sequencer state of the context (XRal_InitFTM_SequencerState /
// XRal_ReleaseFTM_SequencerState) and the FTM_SEQ_ operations below.
//
// Batch mode: every plain request of SendSync goes to the PC-side sequencer's
// request processing, which passes it to the handset (or queues it while
// capturing); a passed-through request succeeds only with sequencer result 0
// and the expected first byte, in the caller's 8,192-byte area; a packet
// captured while a queue executes, and a sequencer request, succeed.
//
// Response entries: each ties a field of a queued command's answer to a
// destination the caller gave. They are applied when the responses are there
// (the fetch, the end of an execution's wait, or at once outside batch mode)
// and emptied once applied, and by deactivation; a destination must live
// until then. Every copy stays inside the answer received and inside the
// 4,048 bytes a kept sequencer response holds; a property list copies at most
// 512 properties and its count never exceeds the properties copied.
//
// Threads: every operation runs on the caller's thread and takes no lock; the
// receive thread and the event dispatcher fill the packet queues (which carry
// their own locks). The library is used from one caller thread.

#include <cstdarg>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "DataLogFileHandler.h"
#include "FTM_CommandQueue.h"
#include "SerialPort.h"
#include "XRalEventListener.h"
#include "XRalEvents.h"
#include "XRalPacketBuffer.h"
#include "XRalThreadInterface.h"
#include "XRalTypes.h"

// What a connection object of library mode 1 asks of its phone-server client.
// Failures are thrown as standard exceptions (their message is logged); any
// other thrown value fails the operation without a message.
class IXRalPhoneServer {
  public:
    virtual ~IXRalPhoneServer() = default;
    // Connects to the phone on a COM port (0xFFFF: the first port with a phone).
    virtual bool connect(std::int32_t comPort, std::int32_t timeoutMs) = 0;
    // One exchange; the response area holds 8,192 bytes.
    virtual void sendSync(std::uint16_t requestSize, const std::uint8_t* request, std::uint16_t& responseSize,
                          std::uint8_t* response, std::uint32_t timeoutMs) = 0;
    virtual void addEventListener(CXRalEvents_Listener* listener, std::int32_t reserved) = 0;
    virtual void removeEventListener(CXRalEvents_Listener* listener) = 0;
};

// One registered destination of a queued command's response.
//  * Bytes: m_Size bytes from answer offset m_Offset.
//  * PropertyList: an FTM_RF_TEST_PROPERTY_LIST (u32 count, 12-byte
//    properties) whose count is at answer offset m_Offset and whose
//    properties follow it, at most m_Size bytes of them (and at most 512
//    properties, the answer's count of them, and only what the answer
//    holds); the list's count is the answer's, lowered to the properties
//    copied. PropertyListSized also stops
//    at the answer's u16 response-length field (offset 8), and a field below
//    34 gives count 0. PropertyListUpTo512 reads a count above 512 as 0.
struct XRal_ResponseEntry {
    enum class Kind : std::uint8_t { Bytes, PropertyList, PropertyListSized, PropertyListUpTo512 };
    std::uint32_t m_SequenceId = 0;
    std::uint32_t m_Offset = 0;
    std::uint32_t m_Size = 0;
    void* m_Destination = nullptr;
    Kind m_Kind = Kind::Bytes;
};

// Fills the destination of `entry` from one command's answer; false (and the
// destination untouched) when the field lies outside the answer, and false
// when the answer counts more properties than it carries or the list's size
// lets be copied (the list then holds the properties that fitted).
bool XRal_ApplyResponseEntry(const XRal_ResponseEntry& entry, const std::uint8_t* answer, std::size_t length);

// What OpenPort opens (the arguments of Connect).
struct XRal_ConnectArguments {
    std::uint16_t m_Port = 0;
    XRAL_HANDLE m_Handle = nullptr;
    XRAL_UserWriteFunction m_Write = nullptr;
    XRAL_UserReadFunction m_Read = nullptr;
    XRAL_UserFlushFunction m_Flush = nullptr;
    std::uint8_t m_Framing = 1;  // non-zero: HDLC frames on a user transport
    std::uint8_t m_Reserved = 0;
    bool m_OpenProbe = false;
    bool m_KeepBuffers = false;
};

// The 55-byte version record at the start of the version answer.
inline constexpr std::size_t kVersionRecordSize = 55;
// Room of each text of the extended build id (terminating zero included).
inline constexpr std::size_t kBuildIdTextSize = 128;
// Log-configuration areas the library itself uses.
inline constexpr std::uint16_t kLogRangeAreaSize = 64;
inline constexpr std::uint16_t kLogMaskAreaSize = 528;

class Diag_FTM {
  public:
    static constexpr std::uint32_t kTimeOutCount = 22;
    static constexpr std::uint32_t kResponseRoom = CXRalPacketBuffer::kSize;
    static constexpr std::uint16_t kNoPort = 0xFFFE;
    static constexpr std::int32_t kPacketQueueCapacity = 4096;
    static constexpr std::uint32_t kSavedLogMaskDefault = 0x421F;

    // The members only, without defaults (the service-bus subclass sets mode,
    // command code and port and then runs SetDefaults itself).
    Diag_FTM();
    // Serial transport (mode 0): defaults, the event queue with its dispatcher
    // and the listener registered with it.
    explicit Diag_FTM(std::uint16_t port);
    // Phone server (mode 1), bound to the context's client (not owned).
    Diag_FTM(IXRalPhoneServer* server, std::uint16_t port);
    // Closes the port, drops the context's sequencer state, stops and deletes
    // the event queue, then the members go.
    virtual ~Diag_FTM();
    Diag_FTM(const Diag_FTM&) = delete;
    Diag_FTM& operator=(const Diag_FTM&) = delete;

    // --- slots 1 to 9
    virtual bool OpenPort(const XRal_ConnectArguments& arguments);
    virtual bool ClosePort();
    virtual bool SendSync(std::uint16_t requestSize, const std::uint8_t* request, std::uint16_t& responseSize,
                          std::uint8_t* response, std::uint8_t expected, std::uint32_t timeoutMs,
                          std::uint32_t delayMs);
    virtual bool SendSync_Transport(std::uint16_t requestSize, const std::uint8_t* request,
                                    std::uint16_t& responseSize, std::uint8_t* response,
                                    std::uint8_t expected, std::uint32_t timeoutMs, std::uint32_t delayMs);
    virtual bool SendASync(std::uint16_t requestSize, const std::uint8_t* request, std::uint32_t timeoutMs,
                           std::uint32_t extra);
    // Items {u16 id, u16 flag, u32 length, data} after a header {u32 count,
    // u32 overflow flag}; `used` counts the header.
    virtual bool AddPackedItem(std::uint8_t* buffer, std::uint32_t capacity, std::uint32_t& used,
                               std::uint16_t itemId, const void* data, std::uint16_t dataLength,
                               std::uint8_t flag);
    virtual bool SetPhoneLoggingState(std::uint8_t enable);
    virtual bool IsTransportReady();
    virtual bool SendSync_SequencerTransport(std::uint16_t requestSize, const std::uint8_t* request,
                                             std::uint16_t& responseSize, std::uint8_t* response,
                                             std::uint8_t expected, std::uint32_t timeoutMs,
                                             std::uint32_t delayMs);

    // The exchange of the FTM sequencer: SendSync without the batch branch,
    // through slot 9.
    bool SendSync_Sequencer(std::uint16_t requestSize, const std::uint8_t* request,
                            std::uint16_t& responseSize, std::uint8_t* response, std::uint8_t expected,
                            std::uint32_t timeoutMs, std::uint32_t delayMs);

    // Opens the transport (slot 1), gives the listener the text log, empties
    // the response and asynchronous queues; the port-open flag.
    bool Connect(const XRal_ConnectArguments& arguments);
    bool Connect();

    // --- FTM requests
    // Resets the buffer and appends command code, FTM subsystem id and sub-command.
    void BeginFTM_Packet(CXRalPacketBuffer& buffer, std::uint16_t subCommand) const;
    // Sends the packet buffer's FTM request; the answer must repeat its first
    // four bytes.
    bool SendFTM_CheckHeader();
    // The same with another object's packet buffer (its response area and
    // length take the answer).
    bool SendFTM_CheckHeader(CXRalPacketBuffer& buffer);
    // An FTM request whose answer may be followed by delayed responses: `data`
    // gets the payloads (from offset 12 of each packet) in arrival order.
    bool FTM_RF_SendAndWait(CXRalPacketBuffer packet, std::vector<std::uint8_t>& data,
                            std::uint32_t& dataSize, std::uint32_t& status, std::uint32_t waitMs);
    // The result line of an FTM command (silent in batch mode).
    void LogFTM_Result(bool success, const char* commandName, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    // One line at `level`; with echo also on the console.
    bool LogFunctionCall(std::uint32_t level, const char* text, bool echo);

    // --- time-outs (ids 0 to 21)
    bool ConfigureTimeOut(std::uint32_t id, std::int32_t milliseconds);
    std::int32_t GetTimeOut(std::uint32_t id);

    // --- logs
    bool StartLogging(const char* fileName);
    bool StopLogging();
    bool SetLogFlags(std::uint32_t mask);
    bool StartDLF_Logging(const char* fileName);
    bool StopDLF_Logging();
    void SetDefaults();

    // --- diagnostic and FTM control commands
    bool DIAG_VERNO_F(std::uint8_t (&record)[kVersionRecordSize]);
    // Texts of at most kBuildIdTextSize bytes each (terminating zero included).
    bool DIAG_EXT_BUILD_ID_F(std::uint32_t& hardwareVersion, std::uint32_t& model, char* softwareRevision,
                             char* modelText);
    bool IsPhoneConnected();
    bool GetPhoneOperatingMode(std::int32_t& mode);
    bool IsFTM_Mode(std::uint8_t& isFtmMode);
    bool DIAG_CONTROL_F(std::int32_t mode);
    bool ChangeFTM_ModeRuntime(std::uint8_t ftmMode);
    bool DIAG_SetMessageFilter(std::uint16_t subsystemId, std::uint32_t runtimeMask);
    // `dataSize`: in, the bytes the area holds (and, for operation 3, sends);
    // out, the answer's bytes from offset 12 copied, cut to the area.
    bool DIAG_SetExtendedLogMask(std::uint32_t operation, std::uint8_t* data, std::uint16_t& dataSize);
    bool DIAG_ModifyExtendedLogCodes(std::uint8_t equipmentId, const std::uint16_t* logCodes,
                                     std::uint16_t listSize, std::uint8_t activate);
    bool FTM_LOG_ENABLE(std::uint16_t logCode, std::uint32_t interval, std::uint32_t bufferCount);
    bool FTM_LOG_DISABLE(std::uint16_t logCode);
    bool FTM_LOG_StartFTM_Log(std::uint16_t logCode, std::uint32_t interval);
    bool DIAG_FLUSH_BUFFER();
    bool NV_Read(std::uint16_t itemId, std::uint8_t* data, std::uint16_t dataLength, std::uint16_t& status);
    bool DIAG_NV_WRITE_EXT_F(std::uint16_t itemId, const std::uint8_t* data, std::uint16_t contextId,
                             std::uint16_t dataLength, std::uint16_t& status);
    bool EFS2_DIAG_Put(const char* efsFile, const std::uint8_t* data, std::uint32_t dataLength);

    // --- accessors
    std::uint16_t GetComPort() const { return m_ComPort; }
    void SetComPort(std::uint16_t port) { m_ComPort = port; }
    std::int32_t GetLibraryMode() const { return m_LibraryMode; }
    void SetLibraryMode(std::int32_t mode) { m_LibraryMode = mode; }
    void SetFTM_CommandCode(std::int32_t code) { m_FTM_CommandCode = code; }
    void GetFTM_CommandCode(std::int32_t& code) const { code = m_FTM_CommandCode; }
    std::uint8_t GetFTM_SubsystemId() const { return m_FTM_SubsystemId; }
    bool IsBatchModeActive() const { return m_BatchMode != 0; }
    std::uint8_t GetSequencerMode() const { return m_SequencerMode; }
    std::uint16_t GetResponseType() const { return m_ResponseType; }
    bool IsCompressedPayload() const { return m_CompressedPayload != 0; }
    const CXRalCommandQueueBuffer& GetCommandQueue() const { return m_Command_Queue_Buffer; }
    const std::vector<XRal_ResponseEntry>& GetResponseEntries() const { return m_ResponseEntries; }
    // A time-out of the table as a wait in ms (negative values wait 0).
    std::uint32_t TimeOutMs(std::uint32_t id) const;
    CXRalPacketQueue& GetResponseQueue() { return m_ResponseQueue; }
    CXRalPacketQueue& GetAsyncPacketQueue() { return m_AsyncPacketQueue; }
    CXRalEventListener& GetPacketListener() { return m_PacketListener; }
    DataLogFileHandler& GetTextLog() { return m_TextLog; }
    CXRalPacketBuffer& GetPacketBuffer() { return m_PacketBuffer; }
    CXRalThreadInterface& GetSerialTransport() { return m_SerialTransport; }
    CXRalEvents* GetEventQueue() const { return m_EventQueue.get(); }
    XRAL_HANDLE GetContextHandle() const { return m_ContextHandle; }
    void SetContextHandle(XRAL_HANDLE handle) { m_ContextHandle = handle; }
    bool IsPortOpen() const { return m_PortOpen != 0; }
    // The system's error of the last attempt to open this connection's COM
    // port (library mode 0 without a user transport), 0 when it opened or
    // there is no COM port to open.
    std::uint32_t PortOpenError() const;
    // The COM port's device went away since it last opened (library mode 0):
    // waits for the handset end at once.
    bool IsConnectionLost() const;
    bool IsLoggingActive() const { return m_LoggingActive != 0; }
    std::uint32_t GetSavedLogMask() const { return m_SavedLogMask; }

    // --- the FTM sequencer (sequence mode is batch mode)
    bool FTM_SEQ_ActivateBatchMode();
    bool FTM_SEQ_DeactivateBatchMode();
    // 0: the handset's embedded sequencer; non-zero: the PC-side one.
    bool FTM_SEQ_SetSequencerMode(std::uint8_t flag);
    bool FTM_SEQ_SetPayloadType(std::uint8_t flag);
    // 0: responses come from the sequencer reports the listener keeps; 1: they
    // are fetched with GET_COMPRESSED. Other values are ignored.
    bool FTM_SEQ_SetResponseType(std::uint16_t type);
    bool FTM_SEQ_Resize_Command_Buffer(std::uint16_t newSize);
    bool FTM_SEQ_ADD_WAIT(std::uint32_t waitUs, std::uint16_t& status);
    bool FTM_SEQ_ADD_TIMING_MARKER(std::uint16_t& status);
    bool FTM_SEQ_CLEAR_QUEUE(std::uint16_t& status);
    bool FTM_SEQ_EXECUTE_QUEUE(std::uint16_t& errorCode, std::uint8_t& completed);
    bool FTM_SEQ_EXECUTE_QUEUE_No_Wait();
    bool FTM_SEQ_WaitForQueueCompletion(std::uint16_t& errorCode, std::uint8_t& completed);
    bool FTM_SEQ_STATUS(std::uint16_t& errorCode, std::uint32_t& itemCount, std::uint8_t& isExecuting,
                        std::uint32_t& nextId, std::uint32_t& timeReference);
    bool FTM_SEQ_GET_COMPRESSED_MULTIPLE_COMMAND_RESPONSE_DATA(std::uint8_t compressionControl);
    // Sends what the command queue holds to the sequencer in use (embedded:
    // one queue packet; PC-side: its plain packet) and empties it; the next
    // sequence id goes back to 0. True when there was nothing to send or it
    // went out.
    bool FTM_SEQ_FlushCommandQueue();
    // The PC-side run loop: iterations about once a millisecond until the
    // sequencer no longer executes, then the response entries.
    bool FTM_SEQ_Execute_Sequence();

    // An FTM request built in `packet`: queued (batch mode, its sequence id in
    // `sequenceId`) or run at once through the PC-side sequencer's request
    // processing, whose answer the listener keeps under id -1.
    bool SendFTM_ThroughSequencer(CXRalPacketBuffer& packet, std::uint32_t& sequenceId);
    void AddResponseEntry(std::uint32_t sequenceId, std::uint16_t offset, void* destination,
                          std::uint32_t size);
    void AddResponseEntry16(std::uint32_t sequenceId, std::uint16_t offset, void* destination);
    void AddResponseEntry32(std::uint32_t sequenceId, std::uint16_t offset, void* destination);
    void AddPropertyListEntry(std::uint32_t sequenceId, std::uint16_t countOffset, void* list,
                              std::uint32_t maxPropertyBytes, XRal_ResponseEntry::Kind kind);
    // Fills every entry from the sequencer responses the listener keeps
    // (the entries stay).
    bool UpdateSequenceResponseEntries();
    void UpdateResponsesIfNotBatch();
    void ClearResponsesIfNotBatch();

  protected:
    // The packet buffer's request through slot 3 with its response area; the
    // response length (and read cursor) follow the answer.
    bool SendPacket(std::uint8_t expected, std::uint32_t timeOutId);
    // Logs and stores one default time-out (ids 7 and 8 also go to the port).
    void ApplyDefaultTimeOut(std::uint32_t id, std::int32_t milliseconds);
    void StartTextLog(const char* fileName);

    // Batch mode: the request goes to the sequencer's request processing.
    bool SendSync_Batch(std::uint16_t requestSize, const std::uint8_t* request, std::uint16_t& responseSize,
                        std::uint8_t* response, std::uint8_t expected);
    // The last step of SetDefaults.
    void ApplyCommandQueueDefaults();
    // Adds one command to the command queue (the full queue goes first).
    bool AddToCommandQueue(const std::uint8_t* command, std::uint16_t size, std::uint32_t& sequenceId);
    // Sends the queue's packet to the sequencer in use and resets the queue.
    bool SendCommandQueue(bool full);
    // A sequencer request handed to the PC-side sequencer; its answer in
    // `answer` (the 12-byte header and what follows).
    std::int32_t HandToPcSequencer(const std::uint8_t* request, std::uint16_t size,
                                   std::vector<std::uint8_t>* answer = nullptr);
    // Starts an embedded execution: flush, flags cleared, EXECUTE sent.
    bool StartEmbeddedExecution(const char* line);
    void LogExecutionResult(bool completed, std::uint32_t elapsedMs, std::uint16_t errorCode);
    void BuildSequencerPacket(std::uint16_t command, std::uint16_t requestLength,
                              std::uint16_t responseLength);
    // Applies every entry of `id` from one answer.
    // False when a property list holds fewer properties than its answer
    // counts (what fitted is kept); fields outside the answer are only logged.
    bool ApplyEntriesOf(std::uint32_t id, const std::uint8_t* answer, std::size_t length);

    // --- members, in their order
    std::unique_ptr<CXRalEvents> m_EventQueue;  // owned, whoever created it
    CXRalPacketQueue m_ResponseQueue{kPacketQueueCapacity};
    CXRalPacketQueue m_AsyncPacketQueue{kPacketQueueCapacity};
    CXRalPacketQueue m_EventRecordQueue{kPacketQueueCapacity, CXRalPacketQueue::SlotKind::EventRecord};
    CXRalEventListener m_PacketListener{&m_AsyncPacketQueue, &m_ResponseQueue, &m_EventRecordQueue};
    std::uint8_t m_PhoneServerListener = 0;
    std::uint8_t m_PortOpen = 0;
    DataLogFileHandler m_TextLog;
    std::int32_t m_LibraryMode = XRAL_LIBRARY_MODE_SERLINK;
    std::uint16_t m_ComPort = 0;
    std::uint8_t m_BatchMode = 0;
    std::uint8_t m_CompressedPayload = 0;
    std::uint16_t m_ResponseType = 0;
    XRAL_HANDLE m_ContextHandle = nullptr;
    std::uint8_t m_SequencerMode = 1;
    std::uint32_t m_ExecutionStartTick = 0;
    std::vector<XRal_ResponseEntry> m_ResponseEntries;
    std::uint8_t m_FTM_SubsystemId = 11;
    std::int32_t m_FTM_CommandCode = 75;
    CXRalPacketBuffer m_PacketBuffer;
    CXRalThreadInterface m_SerialTransport;
    IXRalPhoneServer* m_PhoneServer = nullptr;
    std::uint32_t m_SavedLogMask = 0;
    std::uint8_t m_LoggingActive = 0;
    std::uint8_t m_UserTransport = 0;
    CXRalCommandQueueBuffer m_Command_Queue_Buffer;
    std::int32_t m_TimeOuts[kTimeOutCount] = {};
    std::int32_t m_FTM_LogBufferCount = 1;
    std::uint8_t m_NoPort = 0;
    // What Connect() reopens.
    XRal_ConnectArguments m_LastConnect;
    bool m_HasLastConnect = false;
    // The FTM error code of the last EXECUTE sent without waiting.
    std::uint16_t m_ExecutionErrorCode = 0;

  private:
    bool Exchange(std::uint16_t requestSize, const std::uint8_t* request, std::uint16_t& responseSize,
                  std::uint8_t* response, std::uint8_t expected, std::uint32_t timeoutMs,
                  std::uint32_t delayMs, bool sequencerSlot);
    bool SendSyncThrough(bool sequencerSlot, std::uint16_t requestSize, const std::uint8_t* request,
                         std::uint16_t& responseSize, std::uint8_t* response, std::uint8_t expected,
                         std::uint32_t timeoutMs, std::uint32_t delayMs);
    // The delay after a mode control ("FTM", "ONLINE", "OFFLINE").
    void ModeSwitchDelay(std::uint32_t id, const char* modeName);
};

// The sequencer state of a context (Diag_FTM_SequencerSteps.cpp): created when
// the context's connection object is built, destroyed with it.
void XRal_InitFTM_SequencerState(XRAL_HANDLE handle);
void XRal_ReleaseFTM_SequencerState(XRAL_HANDLE handle);
