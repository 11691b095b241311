/*
 * Moves diagnostic and FTM requests between callers and the transport the object was built for,
 * and keeps the time-outs, logs and port state the exchanges depend on. A request passes from
 * SendSync to SendSyncThrough, which diverts it to the sequencer in batch mode or hands it to a
 * virtual transport slot; Exchange then talks to the phone server or serial transport, logs both
 * packets and checks the first answer byte. Delayed answers arrive through the response queue,
 * where FTM_RF_SendAndWait gathers them. SetDefaults must run before the event queue is created,
 * because it deletes an existing one.
 */
#include "Diag_FTM.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "XRalLittleEndian.h"
#include "kora/win32_time.h"

namespace {

constexpr char kAutoStartProbe[] = "BRIX_auto_start_log.txt";
constexpr char kAutoStartLogName[] = "BRIX_Log.txt";
constexpr char kConnectDelayFile[] = "WLANEVKConfig.txt";
constexpr std::size_t kConnectDelayLine = 80;  // 79 characters a line
constexpr std::size_t kResultTextSize = 1024;  // 1,023 characters

// A word and an integer at the start of a line, the way "%s %d" reads them,
// with the word bounded by its buffer and the integer by the 32-bit range.
bool ScanWordAndInteger(const char* line, char* word, std::size_t wordSize, std::int32_t& value) {
    // For "  ConnectDelay 300" the word becomes "ConnectDelay" and the value 300. The casts to
    // unsigned char are required because isspace is undefined for negative char values.
    const char* at = line;
    while (*at != '\0' && std::isspace(static_cast<unsigned char>(*at)))
        ++at;
    std::size_t length = 0;
    while (at[length] != '\0' && !std::isspace(static_cast<unsigned char>(at[length])))
        ++length;
    // A word of wordSize - 1 characters still fits with its terminating zero; a longer one is
    // refused rather than cut. The word is stored before the number is parsed, so it can be
    // changed even when the result is false.
    if (length == 0 || length >= wordSize)
        return false;
    std::memcpy(word, at, length);
    word[length] = '\0';
    at += length;
    char* end = nullptr;
    const long parsed = std::strtol(at, &end, 10);
    // When no digits follow the word, strtol leaves its end pointer at the start, which separates
    // "ConnectDelay abc" from a genuine value of 0.
    if (end == at || parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    value = static_cast<std::int32_t>(parsed);
    return true;
}

// A file name as the logs keep it: at most 499 characters.
std::string KeptFileName(const char* fileName) {
    // Null turns into an empty name, which StartTextLog treats as no active log.
    std::string name = fileName != nullptr ? fileName : "";
    if (name.size() > kLogFileNameMax)
        name.resize(kLogFileNameMax);
    return name;
}

// Null for any other code tells SendSyncThrough to log nothing, so an ordinary answer with an
// unexpected first byte is not reported as a refusal.
const char* NegativeAnswerText(std::uint8_t code) {
    switch (code) {
        case 19:
            return "DIAG_BAD_CMD_F (19) received, bad command";
        case 20:
            return "DIAG_BAD_PARM_F (20) received, bad parameter";
        case 21:
            return "DIAG_BAD_LEN_F (21) received, bad request length";
        case 24:
            return "DIAG_BAD_MODE_F (24) received, command is invalid for the current mode";
        default:
            return nullptr;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and destruction

Diag_FTM::Diag_FTM() = default;

// The queue is created after SetDefaults, which would otherwise delete it again, and before the
// transport receives its raw pointer. SetDefaults also clears the context handle, so a handle has
// to be set after construction.
Diag_FTM::Diag_FTM(std::uint16_t port) {
    m_ComPort = port;
    SetDefaults();
    m_EventQueue = std::make_unique<CXRalEvents>();
    m_EventQueue->AddListener(&m_PacketListener);
    m_SerialTransport.SetEventSink(m_EventQueue.get(), &m_PacketListener);
}

// The mode is set first because SetDefaults reads it to leave out the serial port's time-outs 7
// and 8. There is no event queue here: OpenPort registers the packet listener directly with the
// client.
Diag_FTM::Diag_FTM(IXRalPhoneServer* server, std::uint16_t port) {
    m_LibraryMode = XRAL_LIBRARY_MODE_ZONR;
    m_ComPort = port;
    m_PhoneServer = server;
    SetDefaults();
}

Diag_FTM::~Diag_FTM() {
    try {
        // By now a subclass part is already destroyed, so only this class's ClosePort can run. A
        // subclass that overrides it must close its own transport in its own destructor.
        Diag_FTM::ClosePort();
        XRal_ReleaseFTM_SequencerState(m_ContextHandle);
    } catch (...) {
        // Nothing may leave a destructor; the members still go below.
    }
    // The receive thread feeds the event queue: it ends first, then the
    // dispatcher, and only then the queues and the log they write to.
    m_SerialTransport.StopThread();
    if (m_EventQueue) {
        m_EventQueue->Stop();
        m_EventQueue.reset();
    }
}

// ---------------------------------------------------------------------------
// Opening and closing

bool Diag_FTM::OpenPort(const XRal_ConnectArguments& arguments) {
    // The connection and the listener have separate flags, so repeated calls neither connect an
    // open client again nor register the listener twice. Time-out 2 limits the connect. The result
    // is true even when connecting fails; Connect therefore judges by m_PortOpen.
    if (m_LibraryMode == XRAL_LIBRARY_MODE_ZONR) {
        if (m_PhoneServer != nullptr && m_PortOpen == 0) {
            try {
                m_PortOpen = m_PhoneServer->connect(arguments.m_Port, m_TimeOuts[2]) ? 1 : 0;
            } catch (...) {
                m_PortOpen = 0;
            }
        }
        if (m_PortOpen != 0 && m_PhoneServer != nullptr && m_PhoneServerListener == 0) {
            try {
                m_PhoneServer->addEventListener(&m_PacketListener, 0);
            } catch (...) {
                // The listener flag is set all the same.
            }
            m_PhoneServerListener = 1;
        }
        return true;
    }
    m_TextLog.Log(LOG_FN, "BRIX Internal: OpenPort()");
    // A write callback is what marks a user transport. Connect clears the flag first, so reopening
    // as a COM port does not inherit it, and PortOpenError relies on it to report no COM port
    // error for callbacks.
    if (arguments.m_Write != nullptr)
        m_UserTransport = 1;
    if (arguments.m_Port == kNoPort)
        m_NoPort = 1;
    // Both options are handed over before Open, since they concern the opening itself.
    m_SerialTransport.SetOpenProbe(arguments.m_OpenProbe);
    m_SerialTransport.SetKeepBuffersOnOpen(arguments.m_KeepBuffers);
    m_SerialTransport.Open(arguments.m_Port, arguments.m_Handle, arguments.m_Port, arguments.m_Write,
                           arguments.m_Read, arguments.m_Flush, arguments.m_Framing != 0);
    m_PortOpen = m_SerialTransport.IsConnected() ? 1 : 0;
    if (m_PortOpen != 0)
        m_SerialTransport.SetLog(&m_TextLog);
    return true;
}

bool Diag_FTM::ClosePort() {
    if (m_LibraryMode == XRAL_LIBRARY_MODE_ZONR) {
        if (m_PhoneServer != nullptr && m_PhoneServerListener != 0) {
            try {
                m_PhoneServer->removeEventListener(&m_PacketListener);
            } catch (const std::exception&) {
                m_TextLog.Log(LOG_ERR,
                              "ZONR server exception caught while removing an event listener in "
                              "Diag_FTM::ClosePort().");
            } catch (...) {
                m_TextLog.Log(LOG_ERR,
                              "Unknown exception caught while removing an event listener in "
                              "Diag_FTM::ClosePort().");
            }
        }
        // Cleared even if the removal threw, so that the next OpenPort registers the listener
        // again.
        m_PhoneServerListener = 0;
    } else if (m_SerialTransport.IsThreadStarted()) {
        // A thread that never started has nothing to acknowledge a pause with.
        m_SerialTransport.PauseThread();
        m_SerialTransport.StopThread();
    }
    // Both lines are written while the log still runs; StopLog below ends it. The file name is
    // emptied as well, so a later StartLogging has to name a file again.
    if (m_PortOpen != 0)
        m_TextLog.Log(LOG_FN, "BRIX Internal: ClosePort()");
    m_TextLog.Log(LOG_FN, "XRAL_StopLogging()");
    m_TextLog.SetFileName("");
    m_TextLog.StopLog();
    m_LoggingActive = 0;
    m_PortOpen = 0;
    return true;
}

// The arguments are remembered before the attempt, so a failed open can be retried by Connect()
// with the same port or callbacks. Both queues are emptied whatever the outcome, which keeps
// packets of an earlier connection from being taken for new answers.
bool Diag_FTM::Connect(const XRal_ConnectArguments& arguments) {
    m_UserTransport = 0;
    m_LastConnect = arguments;
    m_HasLastConnect = true;
    OpenPort(arguments);
    if (m_PortOpen != 0)
        m_PacketListener.SetTextLog(&m_TextLog);
    m_ResponseQueue.Flush();
    m_AsyncPacketQueue.Flush();
    return m_PortOpen != 0;
}

bool Diag_FTM::Connect() {
    // Works on a copy, so that port and handle can be filled in when no connection was made
    // before.
    XRal_ConnectArguments arguments = m_LastConnect;
    if (!m_HasLastConnect) {
        arguments.m_Port = m_ComPort;
        arguments.m_Handle = m_ContextHandle;
    }
    return Connect(arguments);
}

std::uint32_t Diag_FTM::PortOpenError() const {
    // An error left from an earlier attempt is hidden once the transport is connected, and the
    // phone server and user callbacks have no COM port error to give.
    if (m_LibraryMode != XRAL_LIBRARY_MODE_SERLINK || m_UserTransport != 0 || m_SerialTransport.IsConnected())
        return 0;
    return m_SerialTransport.PortOpenError();
}

bool Diag_FTM::IsConnectionLost() const {
    return m_LibraryMode == XRAL_LIBRARY_MODE_SERLINK && m_SerialTransport.IsDeviceLost();
}

bool Diag_FTM::IsTransportReady() {
    // For the phone server, ready means only that a client is attached; m_PortOpen is not
    // consulted. The serial branch tries one reconnect through Connect(), so a send after a lost
    // connection can reopen the port, which also empties the response and asynchronous queues.
    if (m_LibraryMode == XRAL_LIBRARY_MODE_ZONR)
        return m_PhoneServer != nullptr;
    if (!m_SerialTransport.IsConnected())
        Connect();
    m_PortOpen = m_SerialTransport.IsConnected() ? 1 : 0;
    return m_PortOpen != 0;
}

// ---------------------------------------------------------------------------
// Exchanges

bool Diag_FTM::SendSync(std::uint16_t requestSize, const std::uint8_t* request, std::uint16_t& responseSize,
                        std::uint8_t* response, std::uint8_t expected, std::uint32_t timeoutMs,
                        std::uint32_t delayMs) {
    return SendSyncThrough(false, requestSize, request, responseSize, response, expected, timeoutMs, delayMs);
}

bool Diag_FTM::SendSync_Sequencer(std::uint16_t requestSize, const std::uint8_t* request,
                                  std::uint16_t& responseSize, std::uint8_t* response, std::uint8_t expected,
                                  std::uint32_t timeoutMs, std::uint32_t delayMs) {
    return SendSyncThrough(true, requestSize, request, responseSize, response, expected, timeoutMs, delayMs);
}

bool Diag_FTM::SendSyncThrough(bool sequencerSlot, std::uint16_t requestSize, const std::uint8_t* request,
                               std::uint16_t& responseSize, std::uint8_t* response, std::uint8_t expected,
                               std::uint32_t timeoutMs, std::uint32_t delayMs) {
    // Rejected here because the next step writes to the area.
    if (response == nullptr) {
        responseSize = 0;
        return false;
    }
    // Zeroing the first byte lets the check after the exchange tell "no answer" from a refusal:
    // without it, a code such as 19 left from an earlier answer would be logged again when the
    // handset stays silent.
    response[0] = 0;
    // Only plain requests are diverted. What the sequencer sends itself comes with sequencerSlot
    // set and goes to the transport, instead of being handed to the sequencer once more.
    if (!sequencerSlot && m_BatchMode != 0)
        return SendSync_Batch(requestSize, request, responseSize, response, expected);
    const bool answered = sequencerSlot ? SendSync_SequencerTransport(requestSize, request, responseSize,
                                                                      response, expected, timeoutMs, delayMs)
                                        : SendSync_Transport(requestSize, request, responseSize, response,
                                                             expected, timeoutMs, delayMs);
    if (!answered && response[0] != 0) {
        if (const char* text = NegativeAnswerText(response[0]))
            m_TextLog.Log(LOG_ERR, "ERROR:\t%s", text);
    }
    return answered;
}

bool Diag_FTM::SendSync_Transport(std::uint16_t requestSize, const std::uint8_t* request,
                                  std::uint16_t& responseSize, std::uint8_t* response, std::uint8_t expected,
                                  std::uint32_t timeoutMs, std::uint32_t delayMs) {
    return Exchange(requestSize, request, responseSize, response, expected, timeoutMs, delayMs, false);
}

bool Diag_FTM::SendSync_SequencerTransport(std::uint16_t requestSize, const std::uint8_t* request,
                                           std::uint16_t& responseSize, std::uint8_t* response,
                                           std::uint8_t expected, std::uint32_t timeoutMs,
                                           std::uint32_t delayMs) {
    return Exchange(requestSize, request, responseSize, response, expected, timeoutMs, delayMs, true);
}

// Both transport slots end here. The response size is 0 when no answer came, but a received answer
// with the wrong first byte returns false and keeps its length. With expected 75 and a received
// 19, the caller gets false, the size, and 19 in the area for the refusal text.
bool Diag_FTM::Exchange(std::uint16_t requestSize, const std::uint8_t* request, std::uint16_t& responseSize,
                        std::uint8_t* response, std::uint8_t expected, std::uint32_t timeoutMs,
                        std::uint32_t delayMs, bool sequencerSlot) {
    responseSize = 0;
    if (response == nullptr)
        return false;
    if (m_LibraryMode == XRAL_LIBRARY_MODE_ZONR) {
        if (m_PhoneServer == nullptr)
            return false;
        // The level is checked first so that the hex text, built in the log's own text area, is
        // not produced for nothing.
        if (m_TextLog.IsLevelEnabled(LOG_IO)) {
            m_TextLog.Log(LOG_IO, "SEND (%d): %s", requestSize,
                          BytesToHexText(m_TextLog.TextArea(), request, requestSize));
        }
        const DWORD start = GetTickCount();
        m_TextLog.LogRequestPacket(request, requestSize);
        try {
            std::uint16_t size = 0;
            m_PhoneServer->sendSync(requestSize, request, size, response, timeoutMs);
            // The reported size is limited to the response area: 9,000 would become 8,192, so
            // logging and later reads stay inside it.
            responseSize = std::min<std::uint16_t>(size, static_cast<std::uint16_t>(kResponseRoom));
        } catch (const std::exception& error) {
            if (sequencerSlot)
                m_TextLog.Log(LOG_ERR, "SEND SYNC Failed: exception thrown by ZONRServer");
            else
                m_TextLog.Log(LOG_ERR, "SEND SYNC Failed: exception thrown by ZONRServer, error msg = %s",
                              error.what());
            return false;
        } catch (...) {
            return false;
        }
        if (m_TextLog.IsLevelEnabled(LOG_IO)) {
            m_TextLog.Log(LOG_IO, "REC (%d): %s", responseSize,
                          BytesToHexText(m_TextLog.TextArea(), response, responseSize));
            m_TextLog.Log(LOG_IO, "STACK TIME (ms):\t%d", static_cast<int>(TickDiff(GetTickCount(), start)));
        }
        if (responseSize != 0)
            m_TextLog.LogResponsePacket(response, responseSize);
    } else {
        // Modes other than the phone server share this branch, and it may reconnect before
        // sending.
        if (!IsTransportReady())
            return false;
        m_TextLog.LogRequestPacket(request, requestSize);
        // Goes in as the room of the area and comes back as the length of the answer, so it must
        // be set anew for each exchange.
        std::uint16_t length = static_cast<std::uint16_t>(kResponseRoom);
        const bool answered =
            m_SerialTransport.SendSync(requestSize, request, length, response, expected, timeoutMs, delayMs);
        // Read again after the exchange, successful or not, because the connection may have
        // dropped during it.
        m_PortOpen = m_SerialTransport.IsConnected() ? 1 : 0;
        if (!answered)
            return false;
        responseSize = length;
        m_TextLog.LogResponsePacket(response, responseSize);
    }
    if (response[0] == expected)
        return true;
    m_TextLog.Log(LOG_IO, "SEND SYNC Failed: expected %d received %d", expected, response[0]);
    return false;
}

bool Diag_FTM::SendASync(std::uint16_t requestSize, const std::uint8_t* request, std::uint32_t timeoutMs,
                         std::uint32_t extra) {
    m_TextLog.Log(LOG_FN, "XRAL_SendASync(iRequestSize=%d )", requestSize);
    // Asynchronous sends exist only on the serial transport. They skip the batch-mode branch, so
    // they are not queued by the sequencer.
    if (m_LibraryMode == XRAL_LIBRARY_MODE_ZONR) {
        m_TextLog.Log(LOG_RET, "XRAL_SendASync() : FAIL in ZONR mode");
        return false;
    }
    if (!IsTransportReady())
        return false;
    return m_SerialTransport.SendAsync(requestSize, request, timeoutMs, extra != 0);
}

bool Diag_FTM::SendPacket(std::uint8_t expected, std::uint32_t timeOutId) {
    std::uint16_t size = 0;
    const bool answered = SendSync(m_PacketBuffer.RequestLength(), m_PacketBuffer.Request(), size,
                                   m_PacketBuffer.Response(), expected, TimeOutMs(timeOutId), 0);
    // Also done after a failure: a length of 0 makes later reads from the buffer fail instead of
    // returning leftover bytes, and resets the read cursor.
    m_PacketBuffer.SetResponseLength(size);
    return answered;
}

// ---------------------------------------------------------------------------
// FTM requests

void Diag_FTM::BeginFTM_Packet(CXRalPacketBuffer& buffer, std::uint16_t subCommand) const {
    // Writes the four header bytes SendFTM_CheckHeader later compares. With the defaults 75 and
    // 11, sub-command 127 gives 75, 11, 127, 0. The reset discards anything appended before, so
    // parameters are added after this call.
    buffer.Reset();
    buffer.AppendU8(static_cast<std::uint8_t>(m_FTM_CommandCode));
    buffer.AppendU8(m_FTM_SubsystemId);
    buffer.AppendU16(subCommand);
}

bool Diag_FTM::SendFTM_CheckHeader() {
    return SendFTM_CheckHeader(m_PacketBuffer);
}

bool Diag_FTM::SendFTM_CheckHeader(CXRalPacketBuffer& buffer) {
    std::uint16_t size = 0;
    const bool answered = SendSync(buffer.RequestLength(), buffer.Request(), size, buffer.Response(),
                                   static_cast<std::uint8_t>(m_FTM_CommandCode), TimeOutMs(0), 0);
    buffer.SetResponseLength(size);
    if (!answered)
        return false;
    // SendSync has checked only the first byte. This also compares the subsystem and the
    // sub-command, and the length test keeps a shorter answer from being compared against the
    // area's old contents.
    if (buffer.ResponseLength() < 4 || std::memcmp(buffer.Response(), buffer.Request(), 4) != 0) {
        m_TextLog.Log(LOG_ERR, "FTM Command response packet header did not match");
        return false;
    }
    return true;
}

// The packet is passed by value, so the answer lands in the copy and the caller's buffer stays as
// it was. On failure `data` is empty and dataSize is 0, while `status` may be untouched or hold
// the last status received.
bool Diag_FTM::FTM_RF_SendAndWait(CXRalPacketBuffer packet, std::vector<std::uint8_t>& data,
                                  std::uint32_t& dataSize, std::uint32_t& status, std::uint32_t waitMs) {
    constexpr std::uint16_t kHeader = 12;
    const std::uint8_t* request = packet.Request();
    const bool subCommand127 = request[2] == 127;
    data.clear();
    dataSize = 0;
    // Must come before the send: delayed packets can arrive while SendSync still waits, and
    // flushing later would lose them, while not flushing could mix in packets of an earlier
    // request.
    m_ResponseQueue.Flush();
    m_TextLog.Log(LOG_FN_DEV, "FTM_RF_SendAndWait - START");

    std::uint16_t size = 0;
    if (!SendSync(packet.RequestLength(), request, size, packet.Response(), request[0], TimeOutMs(0), 0)) {
        m_TextLog.Log(LOG_ERR, "FTM_RF_SendAndWait() -- Failed to send packet");
        return false;
    }
    m_TextLog.Log(LOG_FN_DEV, "FTM_RF_SendAndWait - SEND SUCCESSFUL");
    const std::uint8_t* answer = packet.Response();
    if (size < kHeader) {
        m_TextLog.Log(
            LOG_ERR, "FTM_RF_SendAndWait() -- response of %d bytes is shorter than its 12-byte header", size);
        return false;
    }
    const std::uint32_t immediateStatus = XRalGetLe32(answer + 4);
    const std::uint16_t delayedId = XRalGetLe16(answer + 8);
    // An id of 0 means that no delayed packets follow, so the payload is complete; a 20-byte
    // answer yields 8 bytes. A non-zero status is passed on with a true result here.
    if (delayedId == 0) {
        data.assign(answer + kHeader, answer + size);
        dataSize = static_cast<std::uint32_t>(data.size());
        status = immediateStatus;
        return true;
    }
    // With delayed packets announced, a non-zero status ends the call, except when the low byte of
    // the sub-command is 127, where the wait goes on and later packets replace the status.
    if (immediateStatus != 0 && !subCommand127)
        return false;

    m_TextLog.Log(LOG_FN_DEV, "Delayed Response ID = %u", static_cast<unsigned>(delayedId));
    std::vector<std::uint8_t> block(answer + kHeader, answer + size);
    status = immediateStatus;
    const DWORD start = GetTickCount();
    XRalPacketSlot slot;
    // The limit covers the whole sequence, since `start` is not renewed when a packet arrives.
    // With a wait of 0 the queue is not looked at.
    while (TickDiff(GetTickCount(), start) < waitMs) {
        if (!m_ResponseQueue.PopPacket(slot)) {
            Sleep(1);
            Sleep(1);
            continue;
        }
        // In serial mode the queued length includes two trailing check bytes, which must not end
        // up in the payload: 32 becomes 30, which gives 18 payload bytes. Lengths below 2 become 0
        // instead of wrapping around.
        std::uint16_t length = slot.m_Length;
        if (m_LibraryMode == XRAL_LIBRARY_MODE_SERLINK)
            length = length >= 2 ? static_cast<std::uint16_t>(length - 2) : 0;  // the frame check
        if (length <= kHeader)
            continue;
        const std::uint8_t* bytes = slot.m_Data;
        // Command code, subsystem, sub-command and delayed id must all match. Packets that do not
        // match have already left the queue and are dropped.
        if (bytes[0] == request[0] && bytes[1] == request[1] &&
            XRalGetLe16(bytes + 2) == XRalGetLe16(request + 2) && XRalGetLe16(bytes + 8) == delayedId) {
            block.insert(block.end(), bytes + kHeader, bytes + length);
            status = XRalGetLe32(bytes + 4);
            // The top bit of the field at offset 10 announces more packets: 0x8001 keeps the loop
            // going, 0x0002 ends it. The gathered block moves to the caller only then, so a
            // time-out hands over no partial data.
            if ((XRalGetLe16(bytes + 10) & 0x8000) == 0) {
                data = std::move(block);
                dataSize = static_cast<std::uint32_t>(data.size());
                m_TextLog.Log(LOG_FN_DEV, "FTM_RF_SendAndWait() Last Response. 0x%2x 0x%2x 0x%2x", bytes[0],
                              bytes[1], XRalGetLe16(bytes + 2));
                return true;
            }
        } else {
            Sleep(1);
        }
    }
    m_TextLog.Log(LOG_ERR, "FTM_RF_SendAndWait() -- Timeout waiting for the last delayed response message");
    return false;  // what was gathered goes with `block`
}

void Diag_FTM::LogFTM_Result(bool success, const char* commandName, const char* format, ...) {
    char text[kResultTextSize];
    text[0] = '\0';
    if (format != nullptr) {
        va_list args;
        va_start(args, format);
        // vsnprintf cuts a long text at 1,023 characters and still terminates it; a negative
        // result means a formatting error, after which the content is not relied on.
        const int written = std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        if (written < 0)
            text[0] = '\0';
    }
    if (m_BatchMode != 0)
        return;
    const char* name = commandName != nullptr ? commandName : "";
    if (success)
        m_TextLog.Log(LOG_RET, "%s (%s)", name, text);
    else
        m_TextLog.Log(LOG_ERR, "%s(%s) failed to a get response from HMSW", name, text);
}

bool Diag_FTM::LogFunctionCall(std::uint32_t level, const char* text, bool echo) {
    const char* line = text != nullptr ? text : "";
    // Passed as an argument, not as the format, so percent signs in the text are printed as they
    // are.
    m_TextLog.Log(level, "%s", line);
    if (echo) {
        std::printf("%s\n", line);
        std::fflush(stdout);
    }
    return true;
}

bool Diag_FTM::AddPackedItem(std::uint8_t* buffer, std::uint32_t capacity, std::uint32_t& used,
                             std::uint16_t itemId, const void* data, std::uint16_t dataLength,
                             std::uint8_t flag) {
    constexpr std::uint32_t kBufferHeader = 8;
    constexpr std::uint32_t kItemHeader = 8;
    // The header must be there before anything is read or written.
    if (buffer == nullptr || capacity < kBufferHeader || used < kBufferHeader ||
        (data == nullptr && dataLength > 0))
        return false;
    // Computed in 64 bits so that a large `used` cannot wrap and slip past the capacity test. With
    // used 8 and 4 data bytes, 20 bytes are needed.
    const std::uint64_t needed = std::uint64_t{used} + dataLength + kItemHeader;
    if (capacity < needed) {
        // `used` grows although nothing was stored. If the 20 bytes exceed a capacity of 16, it
        // becomes 20, and another 4-byte item raises it to 32. Later items therefore fail too, and
        // the caller ends up with the capacity that would hold them all.
        used = static_cast<std::uint32_t>(std::min<std::uint64_t>(needed, UINT32_MAX));
        XRalPutLe32(buffer + 4, 1);
        return false;
    }
    // The count is incremented in place, so the caller has to zero the 8-byte header and start
    // `used` at 8 before the first item.
    XRalPutLe32(buffer, XRalGetLe32(buffer) + 1);
    std::uint8_t* item = buffer + used;
    XRalPutLe16(item, itemId);
    XRalPutLe16(item + 2, flag != 0 ? 1 : 0);
    XRalPutLe32(item + 4, dataLength);
    if (dataLength > 0)
        std::memcpy(item + kItemHeader, data, dataLength);
    used += dataLength + kItemHeader;
    return true;
}

bool Diag_FTM::SetPhoneLoggingState(std::uint8_t enable) {
    m_TextLog.Log(LOG_FN, "XRAL_DIAG_SetPhoneLoggingState(bEnableLogging=%d)", enable);
    m_PacketListener.SetPhoneLoggingState(enable);
    return true;
}

// ---------------------------------------------------------------------------
// Time-outs

std::uint32_t Diag_FTM::TimeOutMs(std::uint32_t id) const {
    // An unknown id gives a wait of 0 instead of reading past the table.
    if (id >= kTimeOutCount)
        return 0;
    return m_TimeOuts[id] < 0 ? 0 : static_cast<std::uint32_t>(m_TimeOuts[id]);
}

bool Diag_FTM::ConfigureTimeOut(std::uint32_t id, std::int32_t milliseconds) {
    m_TextLog.Log(LOG_FN, "XRAL_ConfigureTimeOut( eTimeOutId = %d, iNewValue_ms = %d)", static_cast<int>(id),
                  milliseconds);
    if (id >= kTimeOutCount) {
        m_TextLog.Log(LOG_RET, "XRAL_ConfigureTimeOut() -- Error, invalid ID.");
        return false;
    }
    // Stored before the mode is examined: in phone-server mode ids 7 and 8 return false, yet
    // GetTimeOut reports the new value.
    m_TimeOuts[id] = milliseconds;
    if (id == 7 || id == 8) {
        if (m_LibraryMode == XRAL_LIBRARY_MODE_ZONR) {
            m_TextLog.Log(LOG_FN, "XRAL_ConfigureTimeOut() - error, this timeout cannot be set in ZONR mode");
            return false;
        }
        // The port gets its value through TimeOutMs, so a negative setting reaches it as 0 while
        // the table keeps the sign.
        if (id == 7)
            m_SerialTransport.SetWriteTimeout(TimeOutMs(7));
        else
            m_SerialTransport.SetReadTimeout(TimeOutMs(8));
    }
    return true;
}

std::int32_t Diag_FTM::GetTimeOut(std::uint32_t id) {
    m_TextLog.Log(LOG_FN, "XRAL_GetTimeOut( eTimeOutId = %d )", static_cast<int>(id));
    if (id >= kTimeOutCount) {
        m_TextLog.Log(LOG_RET, "XRAL_GetTimeOut() -- Error, invalid ID.");
        return 0;
    }
    m_TextLog.Log(LOG_RET, "XRAL_GetTimeOut( eTimeOutId = %d, iNewValue_ms = %d)", static_cast<int>(id),
                  m_TimeOuts[id]);
    return m_TimeOuts[id];
}

void Diag_FTM::ApplyDefaultTimeOut(std::uint32_t id, std::int32_t milliseconds) {
    m_TextLog.Log(LOG_FN, "XRAL_ConfigureTimeOut( eTimeOutId = %d, iNewValue_ms = %d)", static_cast<int>(id),
                  milliseconds);
    // The id is not checked, so it must be below kTimeOutCount; the callers here pass constants.
    // The mode is not checked either, which is why SetDefaults itself leaves out ids 7 and 8 for
    // the phone server.
    m_TimeOuts[id] = milliseconds;
    if (id == 7)
        m_SerialTransport.SetWriteTimeout(TimeOutMs(7));
    else if (id == 8)
        m_SerialTransport.SetReadTimeout(TimeOutMs(8));
}

// ---------------------------------------------------------------------------
// Logs

void Diag_FTM::StartTextLog(const char* fileName) {
    const std::string name = KeptFileName(fileName);
    m_TextLog.SetFileName(name.c_str());
    // The saved mask is applied at every start, so flags set through SetLogFlags while no log was
    // running take effect here.
    m_TextLog.SetLevelMask(m_SavedLogMask);
    m_TextLog.SetTextLogging(true);
    // A refused or unopened file leaves the log inactive, so the caller hears of it.
    const bool started = m_TextLog.StartLog();
    m_LoggingActive = name.empty() || !started ? 0 : 1;
}

bool Diag_FTM::StartLogging(const char* fileName) {
    m_TextLog.Log(LOG_FN, "XRAL_StartLogging( sLogFile = %s)", fileName != nullptr ? fileName : "");
    if (fileName == nullptr)
        return false;
    StartTextLog(fileName);
    return m_LoggingActive != 0;
}

bool Diag_FTM::StopLogging() {
    m_TextLog.Log(LOG_FN, "XRAL_StopLogging()");
    m_TextLog.SetFileName("");
    m_TextLog.StopLog();
    m_LoggingActive = 0;
    return true;
}

bool Diag_FTM::SetLogFlags(std::uint32_t mask) {
    m_TextLog.Log(LOG_FN, "XRAL_SetLogFlags(uiLogFlags=0x%04X)", mask);
    m_TextLog.SetLevelMask(mask);
    // Kept besides the log's own mask because StartTextLog sets the level again from this copy;
    // without it, the next start would bring back the old flags.
    m_SavedLogMask = mask;
    return true;
}

bool Diag_FTM::StartDLF_Logging(const char* fileName) {
    if (fileName == nullptr)
        return false;
    const std::string name = KeptFileName(fileName);
    // The header is written only after the file has been accepted, so a failed start writes
    // nothing.
    if (!m_TextLog.StartDLF(name.c_str()))
        return false;
    m_TextLog.WriteDLFHeader(6, 1, "431", "BRIX", "01/01/1970");
    return true;
}

bool Diag_FTM::StopDLF_Logging() {
    m_TextLog.StopDLF();
    return true;
}

void Diag_FTM::SetDefaults() {
    // 1. Plain settings.
    m_FTM_LogBufferCount = 1;
    // Mode, port and phone server are left alone, since the constructors set them before calling
    // this. The flags are only reset: an open transport is not closed, so this belongs to
    // construction, before anything is connected.
    m_SequencerMode = 1;
    m_FTM_CommandCode = 75;
    m_FTM_SubsystemId = 11;
    m_PortOpen = 0;
    m_SavedLogMask = kSavedLogMaskDefault;
    m_EventQueue.reset();
    m_UserTransport = 0;
    m_BatchMode = 0;
    m_CompressedPayload = 0;
    m_ResponseType = 0;
    m_ContextHandle = nullptr;
    m_LoggingActive = 0;
    m_NoPort = 0;

    // 2. The text log starts by itself when the probe file is there.
    if (std::FILE* probe = std::fopen(kAutoStartProbe, "r")) {
        std::fclose(probe);
        m_TextLog.Log(LOG_FN, "XRAL_SetLogFlags(uiLogFlags=0x%04X)", kSavedLogMaskDefault);
        m_TextLog.SetLevelMask(kSavedLogMaskDefault);
        m_SavedLogMask = kSavedLogMaskDefault;
        m_TextLog.Log(LOG_FN, "XRAL_StartLogging( sLogFile = %s)", kAutoStartLogName);
        // Runs after the mask is saved, because StartTextLog takes its levels from m_SavedLogMask.
        // Starting the log this early also lets it record the default time-outs below.
        StartTextLog(kAutoStartLogName);
    }

    // 3. Time-outs, then the connect delay of the configuration file.
    static constexpr std::int32_t kDefaults[][2] = {{0, 4000},   {1, 200},   {2, 200},   {5, 10000},
                                                    {10, 10000}, {16, 5000}, {17, 2000}, {20, 500},
                                                    {21, 10000}, {11, 150},  {12, 140},  {13, 3000}};
    // Ids 3, 4, 6, 9, 14, 15, 18 and 19 have no default here and keep their value, which is 0 in a
    // new object.
    for (const auto& entry : kDefaults)
        ApplyDefaultTimeOut(static_cast<std::uint32_t>(entry[0]), entry[1]);
    if (m_LibraryMode != XRAL_LIBRARY_MODE_ZONR) {
        ApplyDefaultTimeOut(7, 900);
        ApplyDefaultTimeOut(8, 900);
    }
    // Read after the defaults so that the file wins over them; without the file both connect
    // delays stay at 200.
    if (std::FILE* config = std::fopen(kConnectDelayFile, "r")) {
        char line[kConnectDelayLine];
        while (std::fgets(line, sizeof line, config) != nullptr) {
            char word[kConnectDelayLine];
            std::int32_t delay = 0;
            // The word buffer is as large as the line, so any word fgets delivers fits. The name
            // must match exactly, including case.
            if (ScanWordAndInteger(line, word, sizeof word, delay) &&
                std::strcmp(word, "ConnectDelay") == 0) {
                // "ConnectDelay 500" sets ids 1 and 2 to 500. Reading continues to the end of the
                // file, so the last such line counts.
                ApplyDefaultTimeOut(1, delay);
                ApplyDefaultTimeOut(2, delay);
            }
        }
        std::fclose(config);
    }

    // 4. The extended categories, each off.
    for (const char* category : {"Mobivis log parsing", "cdma2000 RDA log parsing", "NV Manager debug",
                                 "NV Tool debug", "SERLINK SW Download"})
        m_TextLog.AddLogCategory(category, false);

    // 5. The command queue's settings.
    ApplyCommandQueueDefaults();
}
