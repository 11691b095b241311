// The diagnostic and FTM control commands of the connection object: identity,
// the connection check, operating modes, message and log masks, FTM logs, the
// buffer flush, NV items and the EFS file put. Requests are little-endian and
// built in the object's packet buffer; unless said otherwise the expected
// first byte of the answer is the request's and the time-out is id 0.
#include <algorithm>
#include <cstring>

#include "Diag_FTM.h"
#include "XRalLittleEndian.h"
#include "kora/win32_time.h"

namespace {

constexpr std::uint8_t kVersionCommand = 0;
constexpr std::uint8_t kExtendedBuildIdCommand = 124;
constexpr std::uint8_t kLoopbackCommand = 123;
constexpr std::uint8_t kModeControlCommand = 41;
constexpr std::uint8_t kSubsystemCommand = 75;
constexpr std::uint8_t kMessageFilterCommand = 125;
constexpr std::uint8_t kLogConfigurationCommand = 115;
constexpr std::uint8_t kNvReadCommand = 38;
constexpr std::uint16_t kFtmLogSubCommand = 9;
// A 16-bit log code splits into equipment id and item number: 0x117C / 4096 gives equipment 1, and
// the rest, 0x17C, is item 380. With one bit per item a whole mask takes 4096 / 8 = 512 bytes, so
// this value and kLogMaskBytes must change together.
constexpr std::uint32_t kLogItemsPerEquipment = 4096;
constexpr std::size_t kLogMaskBytes = 512;
constexpr std::uint32_t kModeReadBackPollMs = 100;
constexpr std::size_t kNvWriteDataBytes = 128;
constexpr std::uint32_t kEfsMaxData = 1024;

// These values go into the request as they are. DIAG_SetExtendedLogMask appends operation data for
// kSetLogMask and kGetLogMask; with other values it sends the bare header.
enum LogOperation : std::uint32_t { kGetLogRange = 1, kSetLogMask = 3, kGetLogMask = 4 };

// Copies a zero-terminated text that starts at `from` and must end before
// `end` (the answer's end ends it otherwise) into `out` (room `size`, cut to
// fit); returns where the next text starts.
const std::uint8_t* CopyAnswerText(const std::uint8_t* from, const std::uint8_t* end, char* out,
                                   std::size_t size) {
    // If no zero is found, stop equals end and the text is whatever remains of the answer.
    const std::uint8_t* stop = std::find(from, end, std::uint8_t{0});
    if (out != nullptr && size > 0) {
        // One byte of the room is kept for the closing zero. A text that is cut here still moves
        // the return value past its full length, so the next text is found correctly.
        const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(stop - from), size - 1);
        std::memcpy(out, from, length);
        out[length] = '\0';
    }
    // Returning end for an unterminated text makes a following call see an empty range and produce
    // an empty string instead of reading past the answer.
    return stop == end ? end : stop + 1;
}

// The operating mode the read-back waits for after a mode control.
bool ReachedMode(std::int32_t control, std::int32_t mode) {
    switch (control) {
        case 3:
            return mode == 1;
        case 4:
            return mode == 5;
        case 0:
        case 1:
            // Controls 0 and 1 are not told apart here: each of the three modes ends the wait.
            return mode == 2 || mode == 3 || mode == 4;
        case 5:
            return mode == 6;
        default:
            return false;
    }
}

}  // namespace

bool Diag_FTM::DIAG_VERNO_F(std::uint8_t (&record)[kVersionRecordSize]) {
    m_TextLog.Log(LOG_FN, "XRAL_DIAG_VERNO_F()");
    m_PacketBuffer.Reset();
    m_PacketBuffer.AppendU8(kVersionCommand);
    if (!SendPacket(kVersionCommand, 0))
        return false;
    // A longer answer is accepted and cut to the record size; a shorter one is refused before the
    // copy, so the caller's record stays untouched on failure.
    if (m_PacketBuffer.ResponseLength() < kVersionRecordSize) {
        m_TextLog.Log(LOG_ERR, "XRAL_DIAG_VERNO_F() -- the version answer has %d bytes, the record needs %d",
                      m_PacketBuffer.ResponseLength(), static_cast<int>(kVersionRecordSize));
        return false;
    }
    // The record must be copied out because the next command reuses the same packet buffer.
    std::memcpy(record, m_PacketBuffer.Response(), kVersionRecordSize);
    return true;
}

// The answer holds two 32-bit values at offsets 4 and 8, then two zero-terminated texts back to
// back from offset 12. On failure no output is written. Either text pointer may be null; otherwise
// its buffer needs room for up to kBuildIdTextSize bytes, including the zero.
bool Diag_FTM::DIAG_EXT_BUILD_ID_F(std::uint32_t& hardwareVersion, std::uint32_t& model,
                                   char* softwareRevision, char* modelText) {
    m_TextLog.Log(LOG_FN, "XRAL_DIAG_EXT_BUILD_ID_F()");
    m_PacketBuffer.Reset();
    m_PacketBuffer.AppendU8(kExtendedBuildIdCommand);
    // At least 12 bytes are needed for both numbers. An answer of exactly 12 bytes is valid and
    // gives two empty texts.
    if (!SendPacket(kExtendedBuildIdCommand, 0) || m_PacketBuffer.ResponseLength() <= 11)
        return false;
    const std::uint8_t* answer = m_PacketBuffer.Response();
    const std::uint8_t* end = answer + m_PacketBuffer.ResponseLength();
    hardwareVersion = XRalGetLe32(answer + 4);
    model = XRalGetLe32(answer + 8);
    // The texts go through local buffers because both are logged below even if the caller passed
    // null for them.
    char revision[kBuildIdTextSize];
    char text[kBuildIdTextSize];
    const std::uint8_t* next = CopyAnswerText(answer + 12, end, revision, sizeof revision);
    CopyAnswerText(next, end, text, sizeof text);
    if (softwareRevision != nullptr)
        std::memcpy(softwareRevision, revision, std::strlen(revision) + 1);
    if (modelText != nullptr)
        std::memcpy(modelText, text, std::strlen(text) + 1);
    m_TextLog.Log(
        LOG_RET,
        "XRAL_DIAG_EXT_BUILD_ID_F( iHXM_HW_Version = %d, iMobModel = %d, sMobSwRev = %s, sModelStr  = %s)",
        static_cast<int>(hardwareVersion), static_cast<int>(model), revision, text);
    return true;
}

// Opens the port if needed, then proves the link with two exchanges: a loopback whose echo is
// compared, and a version request. Both use time-out id 1. The result of Connect is not looked at;
// the transport check after it decides.
bool Diag_FTM::IsPhoneConnected() {
    if (m_PortOpen == 0)
        Connect();
    // With m_NoPort set the answer is yes without any exchange.
    if (m_NoPort != 0)
        return true;
    if (!IsTransportReady()) {
        // The short sleep keeps a caller that polls in a loop from spinning while the transport is
        // not ready.
        Sleep(1);
        return false;
    }
    m_TextLog.Log(LOG_RET, "XRAL_IsPhoneConnected() -- pinging phone with loopback command, 0x%X",
                  kLoopbackCommand);
    m_PacketBuffer.Reset();
    m_PacketBuffer.AppendU8(kLoopbackCommand);
    for (std::uint8_t i = 0; i <= 9; ++i)
        m_PacketBuffer.AppendU8(i);
    const std::uint16_t requestLength = m_PacketBuffer.RequestLength();
    if (!SendPacket(kLoopbackCommand, 1) || m_PacketBuffer.ResponseLength() != requestLength)
        return false;
    // The last nine bytes of the echo must be 1 to 9. The payload's leading 0 is not compared, but
    // the equal length checked above still accounts for it.
    const std::uint8_t* echo = m_PacketBuffer.Response() + requestLength - 9;
    for (std::uint8_t i = 0; i < 9; ++i) {
        if (echo[i] != i + 1)
            return false;
    }
    m_TextLog.Log(LOG_RET, "XRAL_IsPhoneConnected() -- pinging phone with version command, 0x%X",
                  kVersionCommand);
    m_PacketBuffer.Reset();
    m_PacketBuffer.AppendU8(kVersionCommand);
    // One byte would be just the echoed command, so the answer must carry something more.
    return SendPacket(kVersionCommand, 1) && m_PacketBuffer.ResponseLength() > 1;
}

// True means that the exchange worked, not that a mode was delivered: a short answer leaves mode
// as it was. Callers therefore preset it to -1, a value that the single unsigned byte read here
// cannot produce.
bool Diag_FTM::GetPhoneOperatingMode(std::int32_t& mode) {
    m_TextLog.Log(LOG_FN, "GetPhoneOperatingMode()");
    m_PacketBuffer.Reset();
    m_PacketBuffer.AppendU8(kSubsystemCommand);
    m_PacketBuffer.AppendU8(15);
    m_PacketBuffer.AppendU16(0);
    if (!SendPacket(kSubsystemCommand, 0))
        return false;
    // An answer without byte 8 carries no mode.
    if (m_PacketBuffer.ResponseLength() < 9)
        return true;
    mode = m_PacketBuffer.Response()[8];
    m_TextLog.Log(LOG_RET, "GetPhoneOperatingMode( iPhoneMode = %d )", mode);
    return true;
}

// Returns true in all cases. If no mode could be read, isFtmMode keeps the caller's value, so it
// must be initialised before the call.
bool Diag_FTM::IsFTM_Mode(std::uint8_t& isFtmMode) {
    m_TextLog.Log(LOG_FN, "XRAL_IsFTM_Mode()");
    std::int32_t mode = -1;
    if (GetPhoneOperatingMode(mode) && mode >= 0)
        isFtmMode = mode == 1 ? 1 : 0;
    m_TextLog.Log(LOG_RET, "XRAL_IsFTM_Mode(pbIsFTMMode=%d)", isFtmMode);
    return true;
}

// Blocks the calling thread for the configured delay. DIAG_CONTROL_F runs it before its first
// read-back, which gives the phone time to settle in the new mode.
void Diag_FTM::ModeSwitchDelay(std::uint32_t id, const char* modeName) {
    const std::int32_t delay = GetTimeOut(id);
    if (delay != 0) {
        m_TextLog.Log(LOG_RET, "XRAL_DIAG_CONTROL_F() -- post-%s-mode-switch delay is %dms.", modeName,
                      delay);
        Sleep(TimeOutMs(id));
    } else {
        m_TextLog.Log(LOG_RET, "XRAL_DIAG_CONTROL_F() -- post-%s-mode-switch delay is zero.", modeName);
    }
}

// Sends the mode control, waits the delay configured for that kind of switch, then polls
// GetPhoneOperatingMode until the phone reports the new mode or time-out 20 expires. Controls
// outside 0, 1, 3, 4 and 5 have no read-back and return the send result at once.
bool Diag_FTM::DIAG_CONTROL_F(std::int32_t mode) {
    // The cast to unsigned comes first so that negative values also land in 0 to 15: -1 becomes
    // 15, and 19 becomes 3.
    const std::int32_t control = static_cast<std::int32_t>(static_cast<std::uint32_t>(mode) % 16u);
    m_TextLog.Log(LOG_FN, "XRAL_DIAG_CONTROL_F(eMode=%d)", control);
    m_PacketBuffer.Reset();
    m_PacketBuffer.AppendU8(kModeControlCommand);
    m_PacketBuffer.AppendU16(static_cast<std::uint16_t>(control));
    const bool sent = SendPacket(kModeControlCommand, 0);
    switch (control) {
        case 3:
            ModeSwitchDelay(11, "FTM");
            break;
        case 4:
            ModeSwitchDelay(12, "ONLINE");
            break;
        case 0:
        case 1:
            ModeSwitchDelay(13, "OFFLINE");
            break;
        // There is no fixed delay for this control; the polling below has to cover the whole
        // switch.
        case 5:
            m_TextLog.Log(
                LOG_RET,
                "XRAL_DIAG_CONTROL_F() -- enabling phone mode read back flag for LPM, please make sure "
                "BRIX_Timeout_Runtime_Mode_Switching is configured long enough.");
            break;
        default:
            m_TextLog.Log(LOG_RET, "DIAG_CONTROL_F -- no mode read back for eMode = %d", control);
            return sent;
    }
    // The mode is read back; the send result no longer counts.
    const std::int32_t timeout = m_TimeOuts[20];
    m_TextLog.Log(LOG_RET, "DIAG_CONTROL_F -- post-runtime-mode-switch timeout is %d ms.", timeout);
    const DWORD start = GetTickCount();
    // The mode is tested before the time, so at least one read takes place even with a time-out of
    // zero. With 250 ms and instant answers the reads come at about 0, 100, 200 and 300 ms, and
    // the last one gives up. Slow exchanges can stretch the wait further, since the time is
    // checked only between them.
    for (;;) {
        // Reset in each pass, so a failed or short answer counts as not reached.
        std::int32_t current = -1;
        GetPhoneOperatingMode(current);
        const DWORD used = TickDiff(GetTickCount(), start);
        if (ReachedMode(control, current)) {
            m_TextLog.Log(
                LOG_RET,
                "DIAG_CONTROL_F -- mode switching status polling has succeeded (time used = %d, total "
                "timeout = %d) ms.",
                static_cast<int>(used), timeout);
            return true;
        }
        if (used >= TimeOutMs(20)) {
            m_TextLog.Log(
                LOG_RET,
                "DIAG_CONTROL_F -- mode switching status polling has timeout (time used = %d, total "
                "timeout = %d) ms.",
                static_cast<int>(used), timeout);
            return false;
        }
        Sleep(kModeReadBackPollMs);
    }
}

// Switches only if the present state differs from the wanted one, which spares the delay and
// polling of DIAG_CONTROL_F. Any nonzero ftmMode means on.
bool Diag_FTM::ChangeFTM_ModeRuntime(std::uint8_t ftmMode) {
    m_TextLog.Log(LOG_FN, "XRAL_ChangeFTM_ModeRuntime(bFTMMode=%d)", ftmMode);
    // This preset stands if the mode cannot be read: the phone then counts as not in FTM, so a
    // request for on is sent and a request for off returns true without sending.
    std::uint8_t current = 0;
    IsFTM_Mode(current);
    const bool wanted = ftmMode != 0;
    if (wanted != (current != 0))
        return DIAG_CONTROL_F(wanted ? 3 : 4);
    return true;
}

bool Diag_FTM::DIAG_SetMessageFilter(std::uint16_t subsystemId, std::uint32_t runtimeMask) {
    m_TextLog.Log(LOG_FN, "XRAL_DIAG_SetMessageFilter(iSSID=%d, iRT_MASK=%d)", subsystemId,
                  static_cast<int>(runtimeMask));
    m_PacketBuffer.Reset();
    m_PacketBuffer.AppendU8(kMessageFilterCommand);
    m_PacketBuffer.AppendU8(4);
    m_PacketBuffer.AppendU16(subsystemId);
    m_PacketBuffer.AppendU16(subsystemId);
    m_PacketBuffer.AppendU16(0);
    m_PacketBuffer.AppendU32(runtimeMask);
    return SendPacket(kMessageFilterCommand, 0);
}

// The data buffer serves both directions: operation data on the way in, the answer's data on the
// way out. Likewise dataSize enters as the size of the buffer and leaves as the number of bytes
// copied. If the call fails, both stay unchanged.
bool Diag_FTM::DIAG_SetExtendedLogMask(std::uint32_t operation, std::uint8_t* data, std::uint16_t& dataSize) {
    constexpr std::uint16_t kAnswerData = 12;
    const std::uint32_t first = data != nullptr && dataSize >= 4 ? XRalGetLe32(data) : 0;
    m_TextLog.Log(LOG_FN,
                  "XRAL_DIAG_SetExtendedLogMask( iOperation = 0x%X, piOperationData[0] = 0x%X, "
                  "iOperationDataSize=%d)",
                  operation, first, dataSize);
    m_PacketBuffer.Reset();
    m_PacketBuffer.AppendU8(kLogConfigurationCommand);
    // Three zero bytes after the command put the 32-bit operation at offset 4.
    for (int i = 0; i < 3; ++i)
        m_PacketBuffer.AppendU8(0);
    m_PacketBuffer.AppendU32(operation);
    if (operation == kSetLogMask || operation == kGetLogMask) {
        // A set sends the whole buffer, while a get sends just the leading 4-byte equipment id.
        // For a get, dataSize may thus be far larger than what is sent, as it is the room for the
        // mask that comes back.
        const std::size_t sent = operation == kSetLogMask ? dataSize : 4;
        if (data == nullptr || dataSize < sent ||
            sent >= std::size_t{CXRalPacketBuffer::kSize} - m_PacketBuffer.RequestLength()) {
            m_TextLog.Log(LOG_ERR,
                          "XRAL_DIAG_SetExtendedLogMask() -- the operation data does not fit the request");
            return false;
        }
        m_PacketBuffer.AppendBytes(data, sent);
    }
    if (!SendPacket(kLogConfigurationCommand, 0))
        return false;
    const std::uint16_t length = m_PacketBuffer.ResponseLength();
    // The comparison keeps the unsigned subtraction from wrapping when the answer has no data
    // after its 12-byte header.
    const std::uint16_t answered =
        length > kAnswerData ? static_cast<std::uint16_t>(length - kAnswerData) : 0;
    // An answer longer than the buffer is cut to fit. With null data nothing is copied and
    // dataSize becomes 0, yet the call succeeds.
    const std::uint16_t copied = data != nullptr ? std::min(answered, dataSize) : 0;
    if (copied > 0)
        std::memcpy(data, m_PacketBuffer.Response() + kAnswerData, copied);
    dataSize = copied;
    return true;
}

// Sets or clears the bits of the listed codes in one equipment's log mask by read, modify and
// write. The result is false for invalid arguments, a failed range request or a failed set; an
// unchanged mask counts as success.
bool Diag_FTM::DIAG_ModifyExtendedLogCodes(std::uint8_t equipmentId, const std::uint16_t* logCodes,
                                           std::uint16_t listSize, std::uint8_t activate) {
    m_TextLog.Log(LOG_FN,
                  "DIAG_ModifyExtendedLogCodes( iEquipmentID = %d,iLogCodeListSize = %d, bActivateLogs = %d)",
                  equipmentId, listSize, activate);
    // Every code must name a bit of this equipment's 4096-item mask.
    if (equipmentId >= 16 || (logCodes == nullptr && listSize > 0)) {
        m_TextLog.Log(LOG_ERR, "DIAG_ModifyExtendedLogCodes() -- invalid equipment id %d or log code list",
                      equipmentId);
        return false;
    }
    // The whole list is checked before anything is sent, so one bad code leaves the phone's mask
    // untouched.
    for (std::uint16_t i = 0; i < listSize; ++i) {
        if (logCodes[i] / kLogItemsPerEquipment != equipmentId) {
            m_TextLog.Log(LOG_ERR,
                          "DIAG_ModifyExtendedLogCodes() -- log code 0x%X does not belong to equipment %d",
                          logCodes[i], equipmentId);
            return false;
        }
    }
    m_TextLog.Log(LOG_RET, "No invalid log codes found...");

    std::uint8_t range[kLogRangeAreaSize] = {};
    std::uint16_t rangeSize = sizeof range;
    if (!DIAG_SetExtendedLogMask(kGetLogRange, range, rangeSize)) {
        m_TextLog.Log(LOG_RET, "DIAG_ModifyExtendedLogCodes() -- failed to get log range");
        return false;
    }
    // The range answer has one 32-bit entry per equipment id, so equipment 1 needs 8 bytes. A
    // missing entry counts as 0 and leads to an empty mask.
    const std::uint32_t lastItem =
        rangeSize >= 4u * (equipmentId + 1u) ? XRalGetLe32(range + 4 * equipmentId) : 0;
    // Bits are rounded up to whole bytes, for example 1001 gives 126. The sum is done in 64 bits
    // so that a huge value from the phone cannot wrap, and the cap keeps the later copy inside the
    // 512-byte arrays.
    const std::size_t maskSize =
        static_cast<std::size_t>(std::min<std::uint64_t>((std::uint64_t{lastItem} + 7) / 8, kLogMaskBytes));

    std::uint8_t area[kLogMaskAreaSize] = {};
    // The id is the operation data of the get. The answer overwrites this area from its start:
    // equipment id, four more bytes, then the mask from offset 8.
    XRalPutLe32(area, equipmentId);
    std::uint16_t areaSize = sizeof area;
    std::uint8_t current[kLogMaskBytes] = {};
    const bool fetched = DIAG_SetExtendedLogMask(kGetLogMask, area, areaSize);
    // An answer for another equipment is not used. Without a usable answer the work goes on from
    // the all-zero mask in current.
    if (!fetched || areaSize < 8 || XRalGetLe32(area) != equipmentId) {
        m_TextLog.Log(LOG_RET, "DIAG_ModifyExtendedLogCodes: Error fetching current log mask");
    } else {
        // Limited by both the range and the bytes received; the rest of current stays zero.
        std::memcpy(current, area + 8, std::min<std::size_t>(maskSize, areaSize - 8u));
    }

    std::uint8_t mask[kLogMaskBytes];
    // The edits go to a copy, so each code is compared with the mask as fetched. A code listed
    // twice therefore does no harm.
    std::memcpy(mask, current, sizeof mask);
    bool changed = false;
    for (std::uint16_t i = 0; i < listSize; ++i) {
        m_TextLog.Log(LOG_RET, "DIAG_ModifyExtendedLogCodes() -- modifying log code 0x%X, bActivateLogs = %d",
                      logCodes[i], activate);
        // Bits are counted from the lowest one of byte 0. For 0x117C of equipment 1 the bit is
        // 380, which is byte 47 with value 0x10.
        const std::uint32_t bit = logCodes[i] - kLogItemsPerEquipment * equipmentId;
        const auto value = static_cast<std::uint8_t>(1u << (bit % 8));
        std::uint8_t& byte = mask[bit / 8];
        if (activate != 0) {
            changed = changed || (current[bit / 8] & value) == 0;
            byte = static_cast<std::uint8_t>(byte | value);
        } else {
            changed = changed || (current[bit / 8] & value) != 0;
            byte = static_cast<std::uint8_t>(byte & ~value);
        }
    }

    bool result = true;
    if (changed) {
        std::uint8_t request[kLogMaskAreaSize] = {};
        XRalPutLe32(request, equipmentId);
        // The set covers the full mask regardless of the range answer: item value 4095 and all 512
        // bytes, 520 bytes of operation data in total.
        XRalPutLe32(request + 4, kLogItemsPerEquipment - 1);
        std::memcpy(request + 8, mask, sizeof mask);
        std::uint16_t requestSize = 8 + kLogMaskBytes;
        result = DIAG_SetExtendedLogMask(kSetLogMask, request, requestSize);
    } else {
        m_TextLog.Log(LOG_RET,
                      "The log mask hasn't changed, so no Set Logging Mask operation will be executed");
    }
    // Done even if the mask was already right or the set failed. Its outcome does not enter the
    // result.
    if (activate != 0)
        SetPhoneLoggingState(1);
    return result;
}

bool Diag_FTM::FTM_LOG_ENABLE(std::uint16_t logCode, std::uint32_t interval, std::uint32_t bufferCount) {
    m_TextLog.Log(LOG_FN, "XRAL_FTM_LOG_ENABLE( iLogCode = 0x%X, iInterval = %d, iNumBuffers = %d )", logCode,
                  static_cast<int>(interval), static_cast<int>(bufferCount));
    // The same sub-command serves enable and disable; the first 16-bit word after the header tells
    // them apart, 0 here and 1 in FTM_LOG_DISABLE.
    BeginFTM_Packet(m_PacketBuffer, kFtmLogSubCommand);
    m_PacketBuffer.AppendU16(0);
    m_PacketBuffer.AppendU16(0);
    m_PacketBuffer.AppendU16(0);
    m_PacketBuffer.AppendU16(logCode);
    m_PacketBuffer.AppendU32(interval);
    m_PacketBuffer.AppendU32(bufferCount);
    // BeginFTM_Packet writes the start of the packet, so the expected answer byte is taken from
    // the finished request.
    return SendPacket(m_PacketBuffer.Request()[0], 0);
}

bool Diag_FTM::FTM_LOG_DISABLE(std::uint16_t logCode) {
    m_TextLog.Log(LOG_FN, "XRAL_FTM_LOG_DISABLE( iLogCode = 0x%X )", logCode);
    BeginFTM_Packet(m_PacketBuffer, kFtmLogSubCommand);
    m_PacketBuffer.AppendU16(1);
    m_PacketBuffer.AppendU16(0);
    m_PacketBuffer.AppendU16(0);
    m_PacketBuffer.AppendU16(logCode);
    return SendPacket(m_PacketBuffer.Request()[0], 0);
}

// Enables the log, opens the mask for code 0x117C, switches phone logging on and then empties the
// async queue. The first failing step ends the sequence, and earlier steps are not undone.
bool Diag_FTM::FTM_LOG_StartFTM_Log(std::uint16_t logCode, std::uint32_t interval) {
    constexpr std::uint16_t kSequencerLogCode = 0x117C;
    m_TextLog.Log(LOG_FN, "XRAL_FTM_LOG_StartFTM_Log( iLogCode = 0x%X )", logCode);
    bool started = FTM_LOG_ENABLE(logCode, interval, static_cast<std::uint32_t>(m_FTM_LogBufferCount));
    if (started) {
        m_TextLog.Log(LOG_FN, "XRAL_DIAG_AddExtendedLogCodes( iEquipmentID = %d,iLogCodeListSize = %d)", 1,
                      1);
        // The mask bit is that of the fixed code, not of logCode. Equipment id 1 has to match it,
        // or the list check would refuse it.
        started = DIAG_ModifyExtendedLogCodes(1, &kSequencerLogCode, 1, 1);
        // DIAG_ModifyExtendedLogCodes has already requested this state but drops the outcome; here
        // it decides the result.
        if (started)
            started = SetPhoneLoggingState(1);
    }
    // Packets queued before this point are dropped, so a reader starts with data that arrives
    // after the start. After a failure the queue is left alone.
    if (started)
        m_AsyncPacketQueue.Flush();
    m_TextLog.Log(LOG_RET, "XRAL_FTM_LOG_StartFTM_Log() - completed");
    return started;
}

bool Diag_FTM::DIAG_FLUSH_BUFFER() {
    m_TextLog.Log(LOG_FN, "XRAL_DIAG_FLUSH_BUFFER");
    m_PacketBuffer.Reset();
    m_PacketBuffer.AppendU8(kSubsystemCommand);
    m_PacketBuffer.AppendU8(18);
    m_PacketBuffer.AppendU16(93);
    return SendPacket(kSubsystemCommand, 0);
}

// Both data and status travel in both directions: their present content is sent with the request,
// so the caller must initialise them. True means that an answer with a status arrived; data is
// valid only if status is also 0.
bool Diag_FTM::NV_Read(std::uint16_t itemId, std::uint8_t* data, std::uint16_t dataLength,
                       std::uint16_t& status) {
    if ((data == nullptr && dataLength > 0) || dataLength > CXRalPacketBuffer::kSize - 8)
        return false;
    m_PacketBuffer.Reset();
    m_PacketBuffer.AppendU8(kNvReadCommand);
    m_PacketBuffer.AppendU16(itemId);
    m_PacketBuffer.AppendBytes(data, dataLength);
    m_PacketBuffer.AppendU16(status);
    const std::uint16_t requestLength = m_PacketBuffer.RequestLength();
    // An answer at least as long as the request ensures that the data bytes copied from offset 3
    // are really there.
    if (!SendPacket(kNvReadCommand, 0) || m_PacketBuffer.ResponseLength() < requestLength)
        return false;
    std::uint16_t answered = 0;
    if (!m_PacketBuffer.ReadU16(answered))
        return false;
    status = answered;
    if (status == 0 && dataLength > 0)
        std::memcpy(data, m_PacketBuffer.Response() + 3, dataLength);
    return true;
}

// True means that the exchange succeeded, not that the item was stored; the caller has to look at
// status, which keeps its old value if the answer has none to read.
bool Diag_FTM::DIAG_NV_WRITE_EXT_F(std::uint16_t itemId, const std::uint8_t* data, std::uint16_t contextId,
                                   std::uint16_t dataLength, std::uint16_t& status) {
    m_TextLog.Log(LOG_FN, "XRAL_DIAG_NV_WRITE_EXT_F (iItemID = %d , pItemData[0] = %d, iContextID = %d)",
                  itemId, data != nullptr && dataLength > 0 ? data[0] : 0, contextId);
    // The item field has a fixed size of 128 bytes: shorter data is padded with zeros, longer data
    // is cut, and null data sends all zeros.
    std::uint8_t item[kNvWriteDataBytes] = {};
    if (data != nullptr)
        std::memcpy(item, data, std::min<std::size_t>(dataLength, sizeof item));
    m_PacketBuffer.Reset();
    m_PacketBuffer.AppendU8(kSubsystemCommand);
    m_PacketBuffer.AppendU8(48);
    m_PacketBuffer.AppendU16(2);
    m_PacketBuffer.AppendU16(itemId);
    m_PacketBuffer.AppendU16(contextId);
    m_PacketBuffer.AppendBytes(item, sizeof item);
    m_PacketBuffer.AppendU16(status);
    if (!SendPacket(kSubsystemCommand, 0))
        return false;
    std::uint16_t answered = 0;
    if (m_PacketBuffer.ReadU16(answered))
        status = answered;
    return true;
}

bool Diag_FTM::EFS2_DIAG_Put(const char* efsFile, const std::uint8_t* data, std::uint32_t dataLength) {
    m_TextLog.Log(LOG_FN, "XRAL_EFS2_DIAG_Put(memory_buffer, pEfsFile = %s)",
                  efsFile != nullptr ? efsFile : "");
    // Checked before the size sum further down, which keeps that sum small enough not to overflow.
    if (dataLength > kEfsMaxData) {
        m_TextLog.Log(LOG_FN, "XRAL_EFS2_DIAG_Put buffer size is too big. Item file max size is %i bytes, ",
                      static_cast<int>(kEfsMaxData));
        return false;
    }
    if (efsFile == nullptr || (data == nullptr && dataLength > 0))
        return false;
    const std::size_t pathLength = std::strlen(efsFile);
    // Header (14 bytes), data, path and its zero must fit the request.
    if (14 + dataLength + pathLength + 1 >= CXRalPacketBuffer::kSize) {
        m_TextLog.Log(LOG_ERR, "XRAL_EFS2_DIAG_Put -- the file path does not fit the request");
        return false;
    }
    m_PacketBuffer.Reset();
    m_PacketBuffer.AppendU8(kSubsystemCommand);
    m_PacketBuffer.AppendU8(19);
    m_PacketBuffer.AppendU16(38);
    m_PacketBuffer.AppendU32(dataLength);
    m_PacketBuffer.AppendU32(0x80040);
    m_PacketBuffer.AppendU16(1);
    m_PacketBuffer.AppendBytes(data, dataLength);
    // The path follows the data directly; dataLength in the header marks where it begins and the
    // zero where it ends.
    m_PacketBuffer.AppendBytes(efsFile, pathLength);
    m_PacketBuffer.AppendU8(0);
    if (!SendPacket(kSubsystemCommand, 0))
        return false;
    std::uint32_t error = 0;
    // An answer too short to hold the 32-bit error value counts as a failure, as does any nonzero
    // value.
    return m_PacketBuffer.ReadU32(error) && error == 0;
}
