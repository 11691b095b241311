// The packet listener's technology log handlers: readable lines for the
// 1xEV-DO, CDMA2000, FTM2 and WCDMA AGC logs, capture buffers for the ANT,
// NFC and WCNSS audio logs.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "XRalEventListener.h"

namespace {

constexpr std::uint16_t kFtmLogCode = 0x117C;
constexpr std::uint16_t kAntLogId = 13;
constexpr std::uint16_t kNfcLogCode = 0x1802;
constexpr std::uint16_t kWcnssAudioLogCode = 0x1558;
// A log packet's log code ends here; an FTM log's identifier here.
constexpr std::size_t kLogCodeEnd = 8;
constexpr std::size_t kFtmLogIdEnd = 18;

std::uint16_t U16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}
std::uint32_t U32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16) |
           (std::uint32_t{at[3]} << 24);
}

using Handler = void (CXRalEventListener::*)(const XRalPacketSlot&, DataLogFileHandler*);

// Key of one row in the handler table. Without ftmLog the log code alone decides and ftmLogId is
// ignored; with it both must agree, which lets several rows share 0x117C.
struct TechnologyHandler {
    std::uint16_t logCode;
    bool ftmLog;  // log 0x117C: matched by its FTM log identifier too
    std::uint16_t ftmLogId;
};

// Indexed by the event number that a handler passes. The null entries at 4, 5 and 7 keep the later
// numbers in place; no handler here reports them, and one that did would hand a null to %s.
const char* const kEvdoEventNames[kEvdoEventCount] = {
    "FTM_EVDO_NS_Event_Synchronization",
    "FTM_EVDO_NS_Event_Idle",
    "FTM_EVDO_NS_Event_Traffic",
    "FTM_EVDO_NS_Event_Deassign",
    nullptr,
    nullptr,
    "FTM_EVDO_NS_Event_PER_Update",
    nullptr,
    "FTM_EVDO_NS_Event_FWD_Stat_Summary_Update",
    "FTM_EVDO_NS_Event_Power_Update",
    "FTM_EVDO_NS_Event_RevA_SU_FWD_Stat_Summary_Update",
    "FTM_EVDO_NS_Event_MC_Airlink_Summary_Update",
    "FTM_EVDO_NS_Event_MC_SU_FWD_Stat_Summary_Update",
    "FTM_EVDO_NS_Event_MC_Power_Update",
};

const char* const kCdma2000EventNames[kCdma2000EventCount] = {
    nullptr, nullptr, nullptr, "FTM_CDMA2000_NS_Event_RDA_Update", "FTM_CDMA2000_NS_Event_RDA2_Update",
    nullptr, nullptr,
};

// --- FTM2 message logs: the message id at 18, its name, then value lines
// "<text>%d" of a byte or a 16-bit value.

struct Ftm2ValueLine {
    std::uint8_t id;
    const char* text;
    // Counted from the start of the packet, not of the message, so 19 is the byte right after the
    // message id.
    std::uint8_t offset;
    // 1 for a byte or 2 for a 16-bit value with the low byte first. It also counts towards the
    // packet length that the message needs.
    std::uint8_t width;
};

// The texts for one family of messages. The name arrays are indexed by the message id alone, so
// lowNames needs 8 entries and highNames, where present, 3.
struct Ftm2Table {
    const char* const* lowNames;  // ids 0-7
    const char* const* highNames;  // ids 64-66, or null
    const Ftm2ValueLine* lines;
    std::size_t lineCount;
};

const char* const kGsmLowNames[8] = {
    "LOG_FTM2_START_GSM_MODE_CNF",  "LOG_FTM2_SELECT_SPECIFIC_BCCH_CNF", "LOG_FTM2_START_IDLE_MODE_CNF",
    "LOG_FTM2_CHANNEL_ASSIGN_CNF",  "LOG_FTM2_CHANNEL_RELEASE_CNF",      "LOG_FTM2_STOP_GSM_MODE_CNF",
    "LOG_FTM2_PH_DATA_IND",         "LOG_FTM2_FTM_LOG_GSM_BER_DED_RPT",
};
const char* const kGsmHighNames[3] = {
    "FTM_LOG_EGPRS_BER_TBF_IND",
    "FTM_LOG_EGPRS_BER_MAC_PH_DATA_IND",
    "FTM_LOG_EGPRS_BER_SERVING_MEAS_IND",
};
// Lines of one id are written in the order in which they stand here. An id that has a name but no
// line, such as 0, yields its name alone.
constexpr Ftm2ValueLine kGsmLines[] = {
    {1, "         LOG_FTM2_SELECT_SPECIFIC_BCCH_CNF.bSCCH_Found = ", 19, 1},
    {1, "            LOG_FTM2_SELECT_SPECIFIC_BCCH_CNF.iSchData = ", 20, 1},
    {3, "         LOG_FTM2_CHANNEL_ASSIGN_CNF.iCHANNEL_ASSIGN_CNF_status = ", 19, 1},
    {6, "      LOG_FTM2_PH_DATA_IND.iPH_ChannelType = ", 19, 1},
    {6, "         LOG_FTM2_PH_DATA_IND.iPH_CRC_Pass = ", 20, 1},
    {7, "      LOG_FTM2_FTM_LOG_GSM_BER_DED_RPT.iDED_RPtRxLev_Full = ", 19, 1},
    {7, "     LOG_FTM2_FTM_LOG_GSM_BER_DED_RPT.iDED_RPtRxQual_Full = ", 20, 1},
    {64, "         FTM_LOG_EGPRS_BER_TBF_IND.type = ", 19, 1},
    {64, "        FTM_LOG_EGPRS_BER_TBF_IND.event = ", 20, 1},
    {66, "         LOG_FTM2_CHANNEL_ASSIGN_CNF.RxLev_average = ", 19, 1},
};

const char* const kWcdmaLowNames[8] = {
    "LOG_FTM2_WCDMA_START_MODE_CNF",
    "LOG_FTM2_WCDMA_STOP_MODE_CNF",
    "LOG_FTM2_WCDMA_START_IDLE_MODE_REQ",
    "LOG_FTM2_WCDMA_ACQUIRE_CNF ",
    "LOG_FTM2_WCDMA_CPHY_SETUP_CNF",
    "LOG_FTM2_WCDMA_PHYCHAN_ESTABLISHED_IND",
    "LOG_FTM2_WCDMA_CPHY_ERROR_IND",
    "LOG_FTM2_WCDMA_RL_FAILURE_IND",
};
const char* const kWcdmaHighNames[3] = {
    "FTM_LOG_HSDPA_HS_CHANNEL_START_IND",
    "FTM_LOG_HSDPA_HS_CHANNEL_STOP_IND",
    "FTM_LOG_HSDPA_HS_CHANNEL_RECFG_IND",
};
// Id 3 needs the longest packet: its last value sits at 22 and is 2 bytes wide, so 24 bytes must
// be there before any of its lines is written.
constexpr Ftm2ValueLine kWcdmaLines[] = {
    {3, "        LOG_FTM2_WCDMA_ACQUIRE_CNF.status = ", 19, 1},
    {3, "     LOG_FTM2_WCDMA_ACQUIRE_CNF.frequency = ", 20, 2},
    {3, "      LOG_FTM2_WCDMA_ACQUIRE_CNF.scr_code = ", 22, 2},
    {4, "         LOG_FTM2_WCDMA_CPHY_SETUP_CNF.status = ", 19, 1},
    {5, "      LOG_FTM2_WCDMA_PHYCHAN_ESTABLISHED_IND.status = ", 19, 1},
    {64, "        FTM_LOG_HSDPA_HS_CHANNEL_START_IND.status = ", 19, 1},
    {65, "        FTM_LOG_HSDPA_HS_CHANNEL_STOP_IND.status = ", 19, 1},
    {66, "        FTM_LOG_HSDPA_HS_CHANNEL_RECFG_IND.ReconfigureStatus = ", 19, 1},
};

const char* const kTdscdmaLowNames[8] = {
    "LOG_FTM2_TDSCDMA_START_MODE_CNF",
    "LOG_FTM2_TDSCDMA_STOP_MODE_CNF",
    "LOG_FTM2_TDSCDMA_IDLE_MODE_CNF",
    "LOG_FTM2_TDSCDMA_ACQUIRE_CNF ",
    "LOG_FTM2_TDSCDMA_CPHY_SETUP_CNF",
    "LOG_FTM2_TDSCDMA_PHYCHAN_ESTABLISHED_IND",
    "LOG_FTM2_TDSCDMA_CPHY_ERROR_IND",
    "LOG_FTM2_TDSCDMA_RL_FAILURE_IND",
};
constexpr Ftm2ValueLine kTdscdmaLines[] = {
    {3, "        LOG_FTM2_TDSCDMA_ACQUIRE_CNF.status = ", 19, 1},
    {3, "     LOG_FTM2_TDSCDMA_ACQUIRE_CNF.frequency = ", 20, 2},
    {4, "         LOG_FTM2_TDSCDMA_CPHY_SETUP_CNF.status = ", 19, 1},
    {5, "      LOG_FTM2_TDSCDMA_PHYCHAN_ESTABLISHED_IND.status = ", 19, 1},
};

constexpr Ftm2Table kGsmTable{kGsmLowNames, kGsmHighNames, kGsmLines, std::size(kGsmLines)};
constexpr Ftm2Table kWcdmaTable{kWcdmaLowNames, kWcdmaHighNames, kWcdmaLines, std::size(kWcdmaLines)};
// The null for highNames makes ids 64 to 66 unknown in this table, so they print nothing.
constexpr Ftm2Table kTdscdmaTable{kTdscdmaLowNames, nullptr, kTdscdmaLines, std::size(kTdscdmaLines)};

// The name line and value lines of one FTM2 message; nothing for an id
// outside the table or a log too short for the message's fields.
void WriteFtm2Message(const Ftm2Table& table, const XRalPacketSlot& packet, DataLogFileHandler* log) {
    constexpr std::size_t kMessageIdAt = 18;
    if (packet.m_Length <= kMessageIdAt)
        return;
    const std::uint8_t id = packet.m_Data[kMessageIdAt];
    const char* name = nullptr;
    if (id < 8)
        name = table.lowNames[id];
    else if (id >= 64 && id <= 66 && table.highNames != nullptr)
        name = table.highNames[id - 64];
    if (name == nullptr)
        return;
    // The first pass finds the end of the furthest value for this id, so a short packet is refused
    // before the name is written rather than halfway through. GSM id 1 has bytes at 19 and 20 and
    // so needs 21; an id without value lines needs 19.
    std::size_t needed = kMessageIdAt + 1;
    for (std::size_t i = 0; i < table.lineCount; ++i) {
        if (table.lines[i].id == id)
            needed = std::max<std::size_t>(needed, std::size_t{table.lines[i].offset} + table.lines[i].width);
    }
    if (packet.m_Length < needed || log == nullptr)
        return;
    log->Log(LOG_ASYNC, "%s", name);
    for (std::size_t i = 0; i < table.lineCount; ++i) {
        const Ftm2ValueLine& line = table.lines[i];
        if (line.id != id)
            continue;
        const std::uint8_t* at = packet.m_Data + line.offset;
        // Both widths are read as unsigned, so a byte 0xFF prints as 255 and not as -1.
        const int value = line.width == 1 ? at[0] : U16(at);
        log->Log(LOG_ASYNC, "%s%d", line.text, value);
    }
}

// --- NFC

const char* NciNotificationType(const std::uint8_t* payload, std::size_t length) {
    if (length < 2)
        return "NCI Notification type = UNKNOWN_NTF";
    // In an NCI header, bit 4 of the first byte marks a segmented message and the top two bits of
    // the second are reserved, so they are cleared before comparing. 0x71 0x05 becomes group 0x61
    // with opcode 5, which is RF_INTF_ACTIVATED_NTF.
    const std::uint8_t group = payload[0] & 0xEF;
    const std::uint8_t opcode = payload[1] & 0x3F;
    // The group still holds the message type in its top three bits, so the cases match
    // notifications alone; a response with the same group number, 0x41 for instance, ends as
    // unknown.
    switch (group) {
        case 0x60:
            switch (opcode) {
                case 0: return "NCI Notification type = CORE_RESET_NTF";
                case 6: return "NCI Notification type = CORE_CONN_CREDITS_NTF";
                case 7: return "NCI Notification type = CORE_GENERIC_ERROR_NTF";
                case 8: return "NCI Notification type = CORE_INTERFACE_ERROR_NTF";
                default: break;
            }
            break;
        case 0x61:
            switch (opcode) {
                case 2: return "NCI Notification type = RF_GET_LISTEN_MODE_ROUTING_NTF";
                case 3: return "NCI Notification type = RF_DISCOVER_NTF";
                case 5: return "NCI Notification type = RF_INTF_ACTIVATED_NTF";
                case 6: return "NCI Notification type = RF_DEACTIVATE_NTF";
                case 7: return "NCI Notification type = RF_FIELD_INFO_NTF";
                case 8: return "NCI Notification type = RF_T3T_POLLING_NTF";
                case 9: return "NCI Notification type = RF_NFCEE_ACTION_NTF";
                case 10: return "NCI Notification type = RF_NFCEE_DISCOVERY_REQ_NTF";
                default: break;
            }
            break;
        case 0x62:
            if (opcode == 0)
                return "NCI Notification type = NFCEE_DISCOVER_NTF";
            break;
        case 0x6F:
            return "NCI Notification type = PROPRIETARY_NTF";
        default:
            break;
    }
    return "NCI Notification type = UNKNOWN_NTF";
}

// Copies a captured log (time stamp at 8, `length` payload bytes at `from`).
void Capture(XRalCaptureEntry& entry, const XRalPacketSlot& packet, std::size_t from, std::size_t length) {
    std::memcpy(entry.m_TimeStamp, packet.m_Data + 8, sizeof entry.m_TimeStamp);
    // Cleared before the copy, so the bytes behind m_PayloadLength read as zero. length must not
    // exceed kCapturePayloadMax, which CapturedLength sees to for its callers.
    std::memset(entry.m_Payload, 0, sizeof entry.m_Payload);
    std::memcpy(entry.m_Payload, packet.m_Data + from, length);
    entry.m_PayloadLength = static_cast<std::uint16_t>(length);
}

// The payload length a capture log announces (its log length at 2 minus
// `overhead`, at most 258), or -1 when the length is below the overhead or
// the payload did not arrive whole.
long CapturedLength(const XRalPacketSlot& packet, std::size_t from, std::size_t overhead) {
    if (packet.m_Length < 4)
        return -1;
    // With the overheads in use, the announced length counts from byte 4: 14 goes with a payload
    // at 18, and 12 with one at 16. A log at 18 that announces 20 has 6 payload bytes, and its
    // packet must be at least 24 bytes long.
    const std::size_t announced = U16(packet.m_Data + 2);
    if (announced < overhead)
        return -1;
    // Cut before the arrival test, so an oversized log is still captured, shortened, as long as
    // its first kCapturePayloadMax payload bytes came.
    const std::size_t length = std::min(announced - overhead, kCapturePayloadMax);
    if (from + length > packet.m_Length)
        return -1;
    return static_cast<long>(length);
}

}  // namespace

// Runs the first handler whose row fits and ignores a packet that has none. The handler gets the
// text log as it is at this moment, possibly null, and has to check the packet length itself
// before it reads beyond the log code. Supporting a further log takes a row here and a handler
// that keeps to this.
void CXRalEventListener::HandleTechnologyLog(const XRalPacketSlot& packet, std::uint16_t logCode,
                                             std::uint16_t ftmLogId) {
    struct Row {
        TechnologyHandler match;
        Handler handler;
    };
    static constexpr Row kHandlers[] = {
        {{0x108A, false, 0}, &CXRalEventListener::HandleEvdoFingerInfo},
        {{0x1068, false, 0}, &CXRalEventListener::HandleEvdoPer},
        {{0x1084, false, 0}, &CXRalEventListener::HandleEvdoForwardStatistics},
        {{0x1069, false, 0}, &CXRalEventListener::HandleEvdoPowerSummary},
        {{0x1192, false, 0}, &CXRalEventListener::HandleEvdoRevASuForwardStatistics},
        {{0x1296, false, 0}, &CXRalEventListener::HandleEvdoMcAirlinkSummary},
        {{0x12A2, false, 0}, &CXRalEventListener::HandleEvdoMcSuForwardStatistics},
        {{0x129C, false, 0}, &CXRalEventListener::HandleEvdoMcPowerSummary},
        {{0x10C9, false, 0}, &CXRalEventListener::HandleCdma2000Rda},
        {{0x10D9, false, 0}, &CXRalEventListener::HandleCdma2000Rda2},
        {{0x119A, false, 0}, &CXRalEventListener::HandleCdma2000FingerInfo},
        {{0x119C, false, 0}, &CXRalEventListener::HandleCdma2000FingerInfo},
        {{kFtmLogCode, true, 0x1004}, &CXRalEventListener::HandleWcdmaAgc},
        {{kFtmLogCode, true, 0x1005}, &CXRalEventListener::HandleGsmFtm2},
        {{kFtmLogCode, true, 0x1006}, &CXRalEventListener::HandleWcdmaFtm2},
        {{kFtmLogCode, true, 0x1122}, &CXRalEventListener::HandleTdscdmaFtm2},
        {{kFtmLogCode, true, kAntLogId}, &CXRalEventListener::HandleAntCapture},
        {{kNfcLogCode, false, 0}, &CXRalEventListener::HandleNfcCapture},
        {{kWcnssAudioLogCode, false, 0}, &CXRalEventListener::HandleWcnssAudioCapture},
    };
    if (packet.m_Length < kLogCodeEnd)
        return;
    for (const Row& row : kHandlers) {
        if (row.match.logCode != logCode)
            continue;
        // The identifier counts only if the packet reaches its end at byte 18; a shorter 0x117C
        // packet matches no row.
        if (row.match.ftmLog && (packet.m_Length < kFtmLogIdEnd || row.match.ftmLogId != ftmLogId))
            continue;
        (this->*row.handler)(packet, m_TextLog.load());
        return;
    }
}

// ---------------------------------------------------------------------------
// 1xEV-DO and CDMA2000

void CXRalEventListener::ReportEvdoEvent(std::size_t index, DataLogFileHandler* log) {
    // A report goes to LOG_ASYNC, and the first one for an event number to LOG_RET as well. The
    // mark is set even without a log, so an event first reported then gets no LOG_RET line later.
    // index must be below kEvdoEventCount and must have a text.
    const bool first = !m_EvdoEventSeen[index];
    m_EvdoEventSeen[index] = true;
    if (log == nullptr)
        return;
    log->Log(LOG_ASYNC, "1XEVDO NS Event: %s", kEvdoEventNames[index]);
    if (first)
        log->Log(LOG_RET, "1XEVDO NS Event: %s", kEvdoEventNames[index]);
}

// Same rule as ReportEvdoEvent but with separate marks, so a first report on one side does not use
// up the first on the other.
void CXRalEventListener::ReportCdma2000Event(std::size_t index, DataLogFileHandler* log) {
    const bool first = !m_Cdma2000EventSeen[index];
    m_Cdma2000EventSeen[index] = true;
    if (log == nullptr)
        return;
    log->Log(LOG_ASYNC, "CDMA2000 NS Event: %s", kCdma2000EventNames[index]);
    if (first)
        log->Log(LOG_RET, "CDMA2000 NS Event: %s", kCdma2000EventNames[index]);
}

// Derives an event from the searcher state at byte 16, whose numbers differ from the event
// numbers: state 0 reports event 3, and states 2, 3 and 4 report 0, 1 and 2. Other states, 1 among
// them, are logged without an event. The previous state is not kept, so a repeated state reports
// its event again.
void CXRalEventListener::HandleEvdoFingerInfo(const XRalPacketSlot& packet, DataLogFileHandler* log) {
    constexpr std::size_t kStateAt = 16;
    if (packet.m_Length <= kStateAt)
        return;
    const std::uint8_t state = packet.m_Data[kStateAt];
    XRalLog(log, LOG_ASYNC, "%s", "FTM_EVDO_NS_Log_FingerInfo");
    XRalLog(log, LOG_ASYNC, "Searcher state = %d", state);
    switch (state) {
        case 0: ReportEvdoEvent(3, log); break;
        case 2: ReportEvdoEvent(0, log); break;
        case 3: ReportEvdoEvent(1, log); break;
        case 4: ReportEvdoEvent(2, log); break;
        default: break;
    }
}

// The fields of this log are not read; its arrival is what gets reported. The same holds for the
// other handlers here that leave the packet parameter unnamed.
void CXRalEventListener::HandleEvdoPer(const XRalPacketSlot&, DataLogFileHandler* log) {
    XRalLog(log, LOG_ASYNC, "%s", "FTM_EVDO_NS_Log_PER");
    ReportEvdoEvent(6, log);
}

void CXRalEventListener::HandleEvdoForwardStatistics(const XRalPacketSlot&, DataLogFileHandler* log) {
    ReportEvdoEvent(8, log);
}

void CXRalEventListener::HandleEvdoPowerSummary(const XRalPacketSlot&, DataLogFileHandler* log) {
    ReportEvdoEvent(9, log);
}

void CXRalEventListener::HandleEvdoRevASuForwardStatistics(const XRalPacketSlot&, DataLogFileHandler* log) {
    ReportEvdoEvent(10, log);
}

void CXRalEventListener::HandleEvdoMcAirlinkSummary(const XRalPacketSlot&, DataLogFileHandler* log) {
    ReportEvdoEvent(11, log);
}

// A carrier above 2 adds an error line, but the event is reported either way. A packet that ends
// before the 16-bit word at 23 reports nothing.
void CXRalEventListener::HandleEvdoMcSuForwardStatistics(const XRalPacketSlot& packet, DataLogFileHandler* log) {
    constexpr std::size_t kCarrierAt = 22;
    constexpr std::size_t kBandChannelAt = 23;
    if (packet.m_Length < kBandChannelAt + 2)
        return;
    const int carrier = packet.m_Data[kCarrierAt] & 0x0F;
    // One word holds two numbers, the band class in the top 5 bits and the channel in the low 11:
    // 0x0A58 is band class 1, channel 600.
    const std::uint16_t bandChannel = U16(packet.m_Data + kBandChannelAt);
    if (carrier > 2) {
        XRalLog(log, LOG_ERR,
                "MC Throughput log packet 0x12A2 received with invalid carrier id = %d, band class = %d, channel = "
                "%d.",
                carrier, bandChannel >> 11, bandChannel & 0x07FF);
    }
    ReportEvdoEvent(12, log);
}

void CXRalEventListener::HandleEvdoMcPowerSummary(const XRalPacketSlot&, DataLogFileHandler* log) {
    ReportEvdoEvent(13, log);
}

void CXRalEventListener::HandleCdma2000Rda(const XRalPacketSlot&, DataLogFileHandler* log) {
    ReportCdma2000Event(3, log);
}

void CXRalEventListener::HandleCdma2000Rda2(const XRalPacketSlot&, DataLogFileHandler* log) {
    ReportCdma2000Event(4, log);
}

// Writes its line but reports no event, unlike the 1xEV-DO counterpart. Two log codes, 0x119A and
// 0x119C, lead here.
void CXRalEventListener::HandleCdma2000FingerInfo(const XRalPacketSlot&, DataLogFileHandler* log) {
    XRalLog(log, LOG_ASYNC, "%s", "FTM_CDMA2000_NS_Log_FingerInfo");
}

// ---------------------------------------------------------------------------
// FTM2 and WCDMA AGC

void CXRalEventListener::HandleWcdmaAgc(const XRalPacketSlot&, DataLogFileHandler* log) {
    if (log != nullptr && log->IsLevelEnabled(LOG_ASYNC))
        log->Log(LOG_ASYNC, "        LOG_FTM2_LOG_WCDMA_AGC detected");
}

void CXRalEventListener::HandleGsmFtm2(const XRalPacketSlot& packet, DataLogFileHandler* log) {
    WriteFtm2Message(kGsmTable, packet, log);
}

void CXRalEventListener::HandleWcdmaFtm2(const XRalPacketSlot& packet, DataLogFileHandler* log) {
    WriteFtm2Message(kWcdmaTable, packet, log);
}

void CXRalEventListener::HandleTdscdmaFtm2(const XRalPacketSlot& packet, DataLogFileHandler* log) {
    WriteFtm2Message(kTdscdmaTable, packet, log);
}

// ---------------------------------------------------------------------------
// Capture buffers

void CXRalEventListener::HandleAntCapture(const XRalPacketSlot& packet, DataLogFileHandler* log) {
    constexpr std::size_t kPayloadAt = 18;
    constexpr std::size_t kFilterEnd = 22;
    const long length = CapturedLength(packet, kPayloadAt, 14);
    // Both tests are needed: a short payload can be complete and still end before byte 21, which
    // the filter below reads.
    if (length < 0 || packet.m_Length < kFilterEnd)
        return;
    // Tested before the filter, so a full buffer writes this line even for a log that the filter
    // would have skipped.
    if (m_AntLogFull) {
        XRalLog(log, LOG_ASYNC,
                "Received ANT FTM log.  Buffer is already full. Log is NOT copied internal Bluetooth FTM log buffer!");
        return;
    }
    // Bytes 19 and 21 are the second and fourth of the payload. A log with this pair takes no slot
    // and leaves no line.
    if (packet.m_Data[19] == 0x40 && packet.m_Data[21] == 1)
        return;
    if (!m_AntLog)
        m_AntLog = std::make_unique<XRalCaptureEntry[]>(kAntLogEntries);
    Capture(m_AntLog[m_AntLogCount], packet, kPayloadAt, static_cast<std::size_t>(length));
    ++m_AntLogCount;
    XRalLog(log, LOG_ASYNC, "Received ANT FTM Log 0x117C.  Log is copied to the internal ANT FTM log buffer.");
    // The mark is set together with the last slot, so the next log stops at the full test above
    // and the count cannot index past the buffer.
    if (m_AntLogCount == kAntLogEntries) {
        m_AntLogFull = true;
        XRalLog(log, LOG_ASYNC, "Buffer is full!");
    }
}

// Follows the steps of HandleAntCapture with the payload at 16 and no filter. In addition the
// payload is written out in hex and named by its notification type, both read back from the stored
// slot, so a shortened payload is shown shortened.
void CXRalEventListener::HandleNfcCapture(const XRalPacketSlot& packet, DataLogFileHandler* log) {
    constexpr std::size_t kPayloadAt = 16;
    const long length = CapturedLength(packet, kPayloadAt, 12);
    if (length < 0)
        return;
    if (m_NfcLogFull) {
        XRalLog(log, LOG_ASYNC,
                "Received NFC FTM log.  Buffer is already full. Log is NOT copied internal NFC FTM log buffer!");
        return;
    }
    if (!m_NfcLog)
        m_NfcLog = std::make_unique<XRalCaptureEntry[]>(kNfcLogEntries);
    const XRalCaptureEntry& entry = m_NfcLog[m_NfcLogCount];
    Capture(m_NfcLog[m_NfcLogCount], packet, kPayloadAt, static_cast<std::size_t>(length));
    ++m_NfcLogCount;
    if (log != nullptr) {
        log->Log(LOG_ASYNC, "Received NFC FTM Log 0x1802.  Log is copied to the internal NFC FTM log buffer.");
        // The longest line: the head, three characters a byte, the close.
        char line[64 + 3 * kCapturePayloadMax];
        int at = std::snprintf(line, sizeof line, "NCI Notification( len = %d, payload = ", static_cast<int>(length));
        // snprintf returns the length it wanted, which may lie past the end of line, so at is
        // tested before it serves as an offset.
        for (long i = 0; i < length && at > 0 && static_cast<std::size_t>(at) < sizeof line; ++i) {
            at += std::snprintf(line + at, sizeof line - static_cast<std::size_t>(at), " %02X", entry.m_Payload[i]);
        }
        if (at > 0 && static_cast<std::size_t>(at) < sizeof line)
            std::snprintf(line + at, sizeof line - static_cast<std::size_t>(at), " )");
        log->Log(LOG_ASYNC, "%s", line);
        log->Log(LOG_ASYNC, "%s", NciNotificationType(entry.m_Payload, entry.m_PayloadLength));
    }
    if (m_NfcLogCount == kNfcLogEntries) {
        m_NfcLogFull = true;
        XRalLog(log, LOG_ASYNC, "Buffer is full!");
    }
}

// Keeps logs of one audio source. The parts it reads are a time stamp at 8, a word at 16, the
// source at 20, five words from 24 and the payload at 44. A full buffer ends the call without a
// line, whereas the ANT and NFC captures log each log they turn away for that reason.
void CXRalEventListener::HandleWcnssAudioCapture(const XRalPacketSlot& packet, DataLogFileHandler* log) {
    constexpr std::size_t kSourceEnd = 24;
    constexpr std::size_t kPayloadAt = 44;
    if (m_WcnssAudioFull || packet.m_Length < kSourceEnd)
        return;
    const std::uint8_t* data = packet.m_Data;
    const std::uint32_t source = U32(data + 20);
    if (source != m_WcnssDesiredSource) {
        XRalLog(log, LOG_ASYNC,
                "Received WCNSS AUDIO Log (0x%X). Audio Source (0x%X) is NOT the desired Audio Source (0x%X). Log is "
                "NOT copied to the internal WCNSS AUDIO log buffer",
                kWcnssAudioLogCode, source, m_WcnssDesiredSource);
        // A log from another source blanks the slot that is next in line. The index does not move,
        // so entries already captured stay, and the next wanted log lands in this slot. The full
        // test above keeps the index inside the buffer.
        if (m_WcnssAudioLog)
            m_WcnssAudioLog[m_WcnssAudioIndex] = XRalAudioCaptureEntry{};
        return;
    }
    if (packet.m_Length < kPayloadAt)
        return;
    const std::uint32_t announced = U32(data + 40);
    // Capped before the arrival test, so a payload over the maximum is kept shortened if the part
    // to be kept arrived. If it did not, the log is dropped without a line.
    const std::uint32_t size = std::min<std::uint32_t>(announced, kWcnssAudioPayloadMax);
    if (kPayloadAt + size > packet.m_Length)
        return;
    if (announced > kWcnssAudioPayloadMax) {
        XRalLog(log, LOG_ERR,
                "Received WCNSS AUDIO Log (0x%X). Payload size %d exceeds buffer size "
                "(WCNSS_AUDIO_LOG_PAYLOAD_MAX_SIZE = %d). Audio payload data has been truncated",
                kWcnssAudioLogCode, static_cast<int>(announced), static_cast<int>(kWcnssAudioPayloadMax));
    }
    if (!m_WcnssAudioLog)
        m_WcnssAudioLog = std::make_unique<XRalAudioCaptureEntry[]>(kWcnssAudioLogEntries);
    XRalAudioCaptureEntry& entry = m_WcnssAudioLog[m_WcnssAudioIndex];
    entry = XRalAudioCaptureEntry{};
    std::memcpy(entry.m_TimeStamp, data + 8, sizeof entry.m_TimeStamp);
    entry.m_Word16 = U32(data + 16);
    entry.m_AudioSource = source;
    // The fifth word, at 24 + 16 = 40, is the announced payload size. It is stored uncut, so a
    // value above kWcnssAudioPayloadMax tells a reader that the payload was shortened.
    for (std::size_t i = 0; i < 5; ++i)
        entry.m_Words[i] = U32(data + 24 + 4 * i);
    std::memcpy(entry.m_Payload, data + kPayloadAt, size);
    XRalLog(log, LOG_ASYNC,
            "Received WCNSS AUDIO Log (0x%X).  Log is copied to the internal WCNSS AUDIO log buffer at index %d",
            kWcnssAudioLogCode, static_cast<int>(m_WcnssAudioIndex));
    m_WcnssAudioTotal += size;
    ++m_WcnssAudioIndex;
    if (m_WcnssAudioIndex == kWcnssAudioLogEntries) {
        m_WcnssAudioFull = true;
        XRalLog(log, LOG_ASYNC, "WCNSS AUDIO Log Buffer is full!");
    }
}

// ---------------------------------------------------------------------------
// Reading the capture buffers

bool CXRalEventListener::GetAntLogEntry(std::size_t index, XRalCaptureEntry& entry) const {
    // Slots from m_AntLogCount on may be allocated but hold no log yet, so they are refused like
    // an index beyond the buffer. entry stays unchanged on false.
    if (index >= m_AntLogCount || !m_AntLog)
        return false;
    entry = m_AntLog[index];
    return true;
}

bool CXRalEventListener::GetNfcLogEntry(std::size_t index, XRalCaptureEntry& entry) const {
    if (index >= m_NfcLogCount || !m_NfcLog)
        return false;
    entry = m_NfcLog[index];
    return true;
}

// Unlike the ANT and NFC readers, this accepts an index within the buffer whether or not its slot
// was filled, and hands back an empty entry if nothing was captured there. A true result therefore
// does not prove that a log was stored.
bool CXRalEventListener::GetWcnssAudioLogEntry(std::size_t index, XRalAudioCaptureEntry& entry) const {
    if (index >= kWcnssAudioLogEntries)
        return false;
    entry = m_WcnssAudioLog ? m_WcnssAudioLog[index] : XRalAudioCaptureEntry{};
    return true;
}
