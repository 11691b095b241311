/*
 * Builds the RF-test, RFNV, antenna-port and calibration-path commands, sends them through one
 * Diag_FTM object and puts the answers into the caller's variables. A command checks its input,
 * lays a 6-byte head and its own fields into the shared m_Buffer, and then goes one of three ways.
 * SendOrQueue sends or queues the packet and registers where parts of the answer belong;
 * SendFTM_CheckHeader leaves the answer in m_Buffer to be read on the spot; the calibration-path
 * query waits for a payload and hands it to a decoder. In batch mode registered output pointers
 * are filled only later, so they must stay valid until the answers are applied.
 */
#include "DiagFtmCellular.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>

#include "Diag_FTM.h"
#include "FTM_CalPathInfo.h"
#include "XRalLittleEndian.h"
#include "XRal_ResourceManager.h"
#include "kora/win32_time.h"

namespace {

// A command number has a meaning only together with the mode that BeginPacket writes before it.
// The numbers down to kCapabilityQuery are sent under kModeRfTest.
constexpr std::uint16_t kRadioConfigure = 1;
constexpr std::uint16_t kRxMeasure = 2;
constexpr std::uint16_t kTxControl = 3;
constexpr std::uint16_t kRecommendedAllocation = 4;
constexpr std::uint16_t kTxMeasure = 7;
constexpr std::uint16_t kWaitTrigger = 10;
constexpr std::uint16_t kCapabilityQuery = 12;
// This number and the next go out under kModeRfCommon, the two after them under kModeRfnv.
constexpr std::uint16_t kSelfTest = 938;
constexpr std::uint16_t kAntennaPortState = 1019;
constexpr std::uint16_t kMaxTransferSize = 633;
constexpr std::uint16_t kRfnvWrite = 632;
// These two reuse the numbers 3 and 7 from above without a clash, because they are sent under
// kModeUnified.
constexpr std::uint16_t kUnifiedTxInfo = 3;
constexpr std::uint16_t kUnifiedCalPath = 7;
constexpr std::uint32_t kUnifiedTxInfoWord = 6186;
// Must equal the packed size of FTM_RF_TEST_PROPERTY (4 + 8 bytes), since AppendProperties copies
// whole properties by this stride.
constexpr std::uint32_t kPropertyBytes = 12;
// 512 * 12 = 6144 bytes: the properties of a full list without its 4-byte count.
constexpr std::uint32_t kMaxPropertyBytes = FTM_RF_TEST_MAX_PROPERTIES * kPropertyBytes;
constexpr std::uint32_t kCalPathWaitMs = 10000;
// Properties one calibration-path request can carry (22 + 12n bytes).
constexpr std::uint32_t kMaxCalPathProperties = (CXRalPacketBuffer::kSize - 22) / kPropertyBytes;

// The count is the first member of the packed list, so the list's address is also the count's. A
// null list is passed over, which lets TakeRequest call this before its null check.
void SetListCount(FTM_RF_TEST_PROPERTY_LIST* list, std::uint32_t count) {
    if (list != nullptr)
        XRalPutLe32(reinterpret_cast<std::uint8_t*>(list), count);
}

void DeleteDiagFtmCellular(DiagFtmCellular** object) {
    delete *object;
    *object = nullptr;
}

}  // namespace

// The diag pointer is used at once and must not be null; the factory at the end checks that. The
// log pointer refers into the Diag_FTM object, so that object has to outlive this one.
DiagFtmCellular::DiagFtmCellular(Diag_FTM* diag) : m_Diag(diag), m_Log(&diag->GetTextLog()) {
    m_Buffer.Reset();
    m_Diag->ConfigureTimeOut(3, 3000);
    m_Diag->ConfigureTimeOut(6, 10000);
    m_Diag->ConfigureTimeOut(14, 100);
}

// The store is owned only if a release function came with it; without one it is left to whoever
// supplied it.
DiagFtmCellular::~DiagFtmCellular() {
    if (m_NvStoreRelease != nullptr && m_NvStore != nullptr)
        m_NvStoreRelease(m_NvStore);
}

// Takes over a store together with the function that frees it, and frees the store held before.
void DiagFtmCellular::SetNvStore(void* store, void (*release)(void*)) {
    // Handing in the store already held must not release it, or the member would be left pointing
    // at freed memory.
    if (m_NvStoreRelease != nullptr && m_NvStore != nullptr && m_NvStore != store)
        m_NvStoreRelease(m_NvStore);
    m_NvStore = store;
    m_NvStoreRelease = release;
}

// Asked anew for each packet rather than kept. The code is narrowed to 8 bits because it fills a
// single byte of the head.
std::uint8_t DiagFtmCellular::CommandCode() const {
    std::int32_t code = 0;
    m_Diag->GetFTM_CommandCode(code);
    return static_cast<std::uint8_t>(code);
}

// Writes the 6-byte head: command code, subsystem, then mode and command as 16-bit words. The
// reset drops the previous packet, so this has to come before any other append.
void DiagFtmCellular::BeginPacket(std::uint8_t commandCode, std::uint16_t mode, std::uint16_t command) {
    m_Buffer.Reset();
    m_Buffer.AppendU8(commandCode);
    m_Buffer.AppendU8(m_Diag->GetFTM_SubsystemId());
    m_Buffer.AppendU16(mode);
    m_Buffer.AppendU16(command);
}

// Checks both lists and hands back the request's count, which is at most 512 when this returns
// true. Callers rely on that bound for their 16-bit length fields and for copying the properties.
bool DiagFtmCellular::TakeRequest(const char* name, const FTM_RF_TEST_PROPERTY_LIST* request,
                                  FTM_RF_TEST_PROPERTY_LIST* response, std::uint32_t& count) {
    // The response is emptied first, so a refused call leaves no old properties that look like an
    // answer. Request and response must therefore be different lists: with one list for both, the
    // count read below would already be 0.
    SetListCount(response, 0);
    if (request == nullptr || response == nullptr) {
        m_Log->Log(LOG_ERR, "%s() -- no request or no response list", name);
        return false;
    }
    count = request->count;
    if (count > FTM_RF_TEST_MAX_PROPERTIES) {
        m_Log->Log(LOG_ERR, "%s() -- a request list of %u properties holds more than %u", name, count,
                   FTM_RF_TEST_MAX_PROPERTIES);
        return false;
    }
    return true;
}

// Sends or queues the packet in m_Buffer. The callback runs before this returns, so it may capture
// the caller's locals by reference, but the output pointers it registers can be written later.
bool DiagFtmCellular::SendOrQueue(const std::function<void(std::uint32_t)>& addEntries) {
    m_Diag->ClearResponsesIfNotBatch();
    std::uint32_t id = 0;
    if (!m_Diag->SendFTM_ThroughSequencer(m_Buffer, id))
        return false;
    // The entries need the id that the sending returned, and they must be in place before the
    // update that applies them outside batch mode. After a failed send none are added.
    addEntries(id);
    m_Diag->UpdateResponsesIfNotBatch();
    return true;
}

// Copies the properties as they lie in memory, which works because the records are packed and
// little-endian like the packet. The caller must have checked the count.
void DiagFtmCellular::AppendProperties(const FTM_RF_TEST_PROPERTY_LIST& list, std::uint32_t count) {
    m_Buffer.AppendBytes(list.properties, std::size_t{count} * kPropertyBytes);
}

// ---------------------------------------------------------------------------
// Mode 105, queueable

bool DiagFtmCellular::RunRfTest(const char* name, std::uint16_t command, bool selectors,
                                std::uint32_t selectorA, std::uint32_t selectorB,
                                const FTM_RF_TEST_PROPERTY_LIST* request, FTM_RF_TEST_PROPERTY_LIST* response,
                                std::uint32_t* ftmErrorCode, std::uint32_t* secondStatus,
                                const RfTestSizes& sizes) {
    // Common body of the queueable mode 105 commands: it checks the lists, builds the packet, and
    // registers two status words and the property list as targets for the answer.
    std::uint32_t count = 0;
    if (!TakeRequest(name, request, response, count)) {
        m_Diag->LogFTM_Result(false, name, "iFTM_Error_Code=%d",
                              ftmErrorCode != nullptr ? static_cast<int>(*ftmErrorCode) : 0);
        return false;
    }
    // Lossless, as TakeRequest let through at most 512.
    const auto n = static_cast<std::uint16_t>(count);
    const bool longRequest = command != kRecommendedAllocation && command != kWaitTrigger;
    // With selectors the fixed part is 6 (head) + 4 (these two lengths) + 8 (two zero words) + 8
    // (selectors) + 4 (count) = 30 bytes. A radio configuration with 2 properties thus gives 30 +
    // 24 = 54.
    const auto requestField = static_cast<std::uint16_t>((longRequest ? 30 : 22) + 12 * n);
    // In the answer the list's count lies at byte 30 and its properties start at 34, so 34 stands
    // for an answer without properties. An RX measurement with 3 properties gives 34 + 36 = 70; a
    // radio configuration keeps 0.
    std::uint16_t responseField = 0;
    if (command == kTxControl || command == kCapabilityQuery)
        responseField = 34;
    else if (command != kRadioConfigure)
        responseField = static_cast<std::uint16_t>(34 + 12 * n);
    BeginPacket(CommandCode(), kModeRfTest, command);
    m_Buffer.AppendU16(requestField);
    m_Buffer.AppendU16(responseField);
    m_Buffer.AppendU32(0);
    m_Buffer.AppendU32(0);
    // The selectors sit between the zero words and the count, so leaving them out moves the count
    // from byte 26 to byte 18.
    if (selectors) {
        m_Buffer.AppendU32(selectorA);
        m_Buffer.AppendU32(selectorB);
    }
    m_Buffer.AppendU32(count);
    AppendProperties(*request, count);

    // The answer holds the first status at byte 18, the second at 26 and the list from 30.
    const bool sent = SendOrQueue([&](std::uint32_t id) {
        const bool batch = m_Diag->IsBatchModeActive();
        m_Diag->AddResponseEntry32(id, 18, ftmErrorCode);
        m_Diag->AddResponseEntry32(id, 26, secondStatus);
        const XRal_ResponseEntry::Kind kind = sizes.sized ? XRal_ResponseEntry::Kind::PropertyListSized
                                                          : XRal_ResponseEntry::Kind::PropertyList;
        // A queued command's answer is applied once it has been fetched, when
        // its real length is known: it may take the whole list. An estimate
        // from the request would cut answers that carry more than it foresees
        // (a self-test's emission-mask pairs).
        m_Diag->AddPropertyListEntry(id, 30, response, batch ? kMaxPropertyBytes : sizes.immediateBytes,
                                     kind);
    });
    // For a queued command the answer has not been applied yet, so the logged code is whatever the
    // caller's variable held.
    m_Diag->LogFTM_Result(sent, name, "iFTM_Error_Code=%d",
                          ftmErrorCode != nullptr ? static_cast<int>(*ftmErrorCode) : 0);
    return sent;
}

bool DiagFtmCellular::FTM_RF_TEST_CMD_RADIO_CONFIGURE(std::uint32_t selectorA, std::uint32_t selectorB,
                                                      const FTM_RF_TEST_PROPERTY_LIST* request,
                                                      FTM_RF_TEST_PROPERTY_LIST* response,
                                                      std::uint32_t* ftmErrorCode,
                                                      std::uint32_t* secondStatus) {
    // The estimate reads the request before RunRfTest has checked it, hence the null test here.
    // RunRfTest then refuses a null request, so the 0 is never used.
    const std::uint32_t estimate =
        request != nullptr ? FtmRfTestRadioConfigureEstimate(selectorB, *request) : 0;
    // Unlike the other queueable commands, this one limits an immediate answer to the estimate and
    // registers the list as PropertyList instead of PropertyListSized.
    return RunRfTest("XRAL_FTM_RF_TEST_CMD_RADIO_CONFIGURE", kRadioConfigure, true, selectorA, selectorB,
                     request, response, ftmErrorCode, secondStatus, {estimate, false});
}

// The answer may fill the whole list: the limit is 6144 bytes, with or without batch mode.
bool DiagFtmCellular::FTM_RF_TEST_CMD_RX_MEASURE(std::uint32_t selectorA, std::uint32_t selectorB,
                                                 const FTM_RF_TEST_PROPERTY_LIST* request,
                                                 FTM_RF_TEST_PROPERTY_LIST* response,
                                                 std::uint32_t* ftmErrorCode, std::uint32_t* secondStatus) {
    return RunRfTest("XRAL_FTM_RF_TEST_CMD_RX_MEASURE", kRxMeasure, true, selectorA, selectorB, request,
                     response, ftmErrorCode, secondStatus, {kMaxPropertyBytes, true});
}

bool DiagFtmCellular::FTM_RF_TEST_CMD_TX_CONTROL(std::uint32_t selectorA, std::uint32_t selectorB,
                                                 const FTM_RF_TEST_PROPERTY_LIST* request,
                                                 FTM_RF_TEST_PROPERTY_LIST* response,
                                                 std::uint32_t* ftmErrorCode, std::uint32_t* secondStatus) {
    return RunRfTest("XRAL_FTM_RF_TEST_CMD_TX_CONTROL", kTxControl, true, selectorA, selectorB, request,
                     response, ftmErrorCode, secondStatus, {kMaxPropertyBytes, true});
}

bool DiagFtmCellular::FTM_RF_TEST_CMD_COMMAND_CAPABILITY_QUERY(
    std::uint32_t selectorA, std::uint32_t selectorB, const FTM_RF_TEST_PROPERTY_LIST* request,
    FTM_RF_TEST_PROPERTY_LIST* response, std::uint32_t* ftmErrorCode, std::uint32_t* secondStatus) {
    return RunRfTest("XRAL_FTM_RF_TEST_CMD_COMMAND_CAPABILITY_QUERY", kCapabilityQuery, true, selectorA,
                     selectorB, request, response, ftmErrorCode, secondStatus, {kMaxPropertyBytes, true});
}

// Has no selectors; the two zeros passed for them are not put into the packet.
bool DiagFtmCellular::FTM_RF_TEST_CMD_TX_MEASURE(const FTM_RF_TEST_PROPERTY_LIST* request,
                                                 FTM_RF_TEST_PROPERTY_LIST* response,
                                                 std::uint32_t* ftmErrorCode, std::uint32_t* secondStatus) {
    return RunRfTest("XRAL_FTM_RF_TEST_CMD_TX_MEASURE", kTxMeasure, false, 0, 0, request, response,
                     ftmErrorCode, secondStatus, {kMaxPropertyBytes, true});
}

// Also without selectors, so the request is 22 bytes plus 12 per property.
bool DiagFtmCellular::FTM_RF_TEST_CMD_WAIT_TRIGGER(const FTM_RF_TEST_PROPERTY_LIST* request,
                                                   FTM_RF_TEST_PROPERTY_LIST* response,
                                                   std::uint32_t* ftmErrorCode, std::uint32_t* secondStatus) {
    return RunRfTest("XRAL_FTM_RF_TEST_CMD_WAIT_TRIGGER", kWaitTrigger, false, 0, 0, request, response,
                     ftmErrorCode, secondStatus, {kMaxPropertyBytes, true});
}

// ---------------------------------------------------------------------------
// Sent at once

bool DiagFtmCellular::FTM_RF_TEST_CMD_QUERY_RECOMMENDED_RADIO_ALLOCATION(
    const FTM_RF_TEST_PROPERTY_LIST* request, FTM_RF_TEST_PROPERTY_LIST* response,
    std::uint32_t* ftmErrorCode, std::uint32_t* secondStatus) {
    // Builds the same kind of packet as RunRfTest but does not queue it: the answer is read from
    // m_Buffer before this returns, so nothing is registered under an id.
    std::uint32_t count = 0;
    if (!TakeRequest("XRAL_FTM_RF_TEST_CMD_QUERY_RECOMMENDED_RADIO_ALLOCATION", request, response, count))
        return false;
    const auto n = static_cast<std::uint16_t>(count);
    BeginPacket(CommandCode(), kModeRfTest, kRecommendedAllocation);
    // Without selectors the fixed part is 22 bytes: 2 properties give a request of 46 and an
    // expected answer of 58.
    m_Buffer.AppendU16(static_cast<std::uint16_t>(22 + 12 * n));
    m_Buffer.AppendU16(static_cast<std::uint16_t>(34 + 12 * n));
    m_Buffer.AppendU32(0);
    m_Buffer.AppendU32(0);
    m_Buffer.AppendU32(count);
    AppendProperties(*request, count);
    if (!m_Diag->SendFTM_CheckHeader(m_Buffer))
        return false;
    const std::uint8_t* answer = m_Buffer.Response();
    const std::uint16_t length = m_Buffer.ResponseLength();
    // Each status is taken from one byte, and only if the answer reaches that far; otherwise the
    // caller's value stays as it was.
    if (length > 18 && ftmErrorCode != nullptr)
        *ftmErrorCode = answer[18];
    if (length > 26 && secondStatus != nullptr)
        *secondStatus = answer[26];
    // The entry is applied directly here, so its id of 0 is only a filler.
    const XRal_ResponseEntry list{0, 30, kMaxPropertyBytes, response, XRal_ResponseEntry::Kind::PropertyList};
    // A list that cannot be applied is logged but does not fail the call: true says that the
    // exchange worked, not that the list is complete.
    if (!XRal_ApplyResponseEntry(list, answer, length))
        m_Log->Log(LOG_ERR,
                   "XRAL_FTM_RF_TEST_CMD_QUERY_RECOMMENDED_RADIO_ALLOCATION() -- the %d-byte response counts "
                   "more properties than it carries or a list holds",
                   static_cast<int>(length));
    return true;
}

bool DiagFtmCellular::FTM_SET_TRM_ANT_PORT_STATE(std::uint8_t portState, std::uint8_t& byteB,
                                                 std::uint8_t& byteA) {
    BeginPacket(CommandCode(), kModeRfCommon, kAntennaPortState);
    m_Buffer.AppendU16(0);
    m_Buffer.AppendU16(0);
    // Puts the low four bits of the state into both halves of the byte: 3 becomes 0x33. Higher
    // bits of the state are lost in the cast.
    m_Buffer.AppendU8(static_cast<std::uint8_t>((portState & 15) | (portState << 4)));
    // Bytes 10 and 11 are read below, so the answer needs at least 12 bytes.
    if (!m_Diag->SendFTM_CheckHeader(m_Buffer) || m_Buffer.ResponseLength() < 12)
        return false;
    // Byte 10 goes to byteA and byte 11 to byteB, although the parameters are declared in the
    // opposite order.
    byteA = m_Buffer.Response()[10];
    byteB = m_Buffer.Response()[11];
    return true;
}

bool DiagFtmCellular::FTM_GET_MAX_TRANSFER_SIZE(std::uint16_t& size, std::uint16_t& ftmErrorCode) {
    BeginPacket(CommandCode(), kModeRfnv, kMaxTransferSize);
    m_Buffer.AppendU16(0);
    m_Buffer.AppendU16(0);
    if (!m_Diag->SendFTM_CheckHeader(m_Buffer))
        return false;
    // The length must match exactly: 10 bytes, the 16-bit error code and the 16-bit size.
    if (m_Buffer.ResponseLength() != 14) {
        m_Log->Log(LOG_ERR, "FTM_GET_MAX_TRANSFER_SIZE response packet size too small, expected 14 bytes");
        return false;
    }
    // The error code is handed out even when the call then fails; the size is written only on
    // success.
    ftmErrorCode = XRalGetLe16(m_Buffer.Response() + 10);
    if (ftmErrorCode != 0) {
        m_Log->Log(LOG_ERR, "FTM_GET_MAX_TRANSFER_SIZE command failed. Error Code = %d", ftmErrorCode);
        return false;
    }
    size = XRalGetLe16(m_Buffer.Response() + 12);
    m_Log->Log(LOG_RET, "Max diag transfer size= %d", size);
    return true;
}

// ---------------------------------------------------------------------------
// Sent or queued without a property list

bool DiagFtmCellular::FTM_RF_SET_SELFTEST_MODE(std::uint8_t enable) {
    BeginPacket(CommandCode(), kModeRfCommon, kSelfTest);
    m_Buffer.AppendU16(0);
    m_Buffer.AppendU16(0);
    m_Buffer.AppendU8(enable);
    // No part of the answer is registered, so the result tells only whether the command was sent
    // or queued.
    return SendOrQueue([](std::uint32_t) {});
}

bool DiagFtmCellular::FTM_UNIFIED_TX_INFO_QUERY(const FTM_RF_TEST_PROPERTY_LIST* request,
                                                FTM_RF_TEST_PROPERTY_LIST* response,
                                                std::uint32_t* ftmErrorCode, std::uint32_t* infoWord) {
    constexpr char kName[] = "FTM_UNIFIED_TX_INFO_QUERY";
    std::uint32_t count = 0;
    if (!TakeRequest(kName, request, response, count)) {
        m_Diag->LogFTM_Result(false, kName, "iFTM_Error_Code=%d",
                              ftmErrorCode != nullptr ? static_cast<int>(*ftmErrorCode) : 0);
        return false;
    }
    // Uses the fixed unified command code instead of asking Diag_FTM for one. Four 32-bit words
    // follow the head, which puts the properties at byte 22.
    BeginPacket(kUnifiedCommandCode, kModeUnified, kUnifiedTxInfo);
    m_Buffer.AppendU32(kUnifiedTxInfoWord);
    m_Buffer.AppendU32(0);
    m_Buffer.AppendU32(0);
    m_Buffer.AppendU32(count);
    AppendProperties(*request, count);
    // The offsets are 8 bytes further on than in the mode 105 answers: error code at 26, info word
    // at 34, list at 38.
    const bool sent = SendOrQueue([&](std::uint32_t id) {
        m_Diag->AddResponseEntry32(id, 26, ftmErrorCode);
        m_Diag->AddResponseEntry32(id, 34, infoWord);
        m_Diag->AddPropertyListEntry(id, 38, response, kMaxPropertyBytes,
                                     XRal_ResponseEntry::Kind::PropertyListUpTo512);
    });
    m_Diag->LogFTM_Result(sent, kName, "iFTM_Error_Code=%d",
                          ftmErrorCode != nullptr ? static_cast<int>(*ftmErrorCode) : 0);
    return sent;
}

// Writes one piece of an RFNV item. FTM_CALL_RFNV_WRITE_V2 cuts larger items into such pieces.
bool DiagFtmCellular::FTM_RFNV_WRITE_V2(std::uint16_t itemId, const std::uint8_t* data,
                                        std::uint16_t dataSize, std::uint8_t continuation,
                                        std::uint16_t* ftmErrorCode) {
    // The bytes ahead of the data: 6 for the head, four 16-bit words and the continuation byte.
    constexpr std::size_t kHead = 15;
    // Refuses a piece that would not fit the packet buffer together with its 15 bytes. A null
    // pointer is accepted for an empty piece.
    if ((data == nullptr && dataSize > 0) || kHead + dataSize > CXRalPacketBuffer::kSize) {
        m_Diag->LogFTM_Result(false, "FTM_RFNV_WRITE_V2", "iRFNV_ID=%d, iDataSz=%d", itemId, dataSize);
        return false;
    }
    BeginPacket(CommandCode(), kModeRfnv, kRfnvWrite);
    m_Buffer.AppendU16(0);
    m_Buffer.AppendU16(14);
    m_Buffer.AppendU16(itemId);
    m_Buffer.AppendU16(dataSize);
    m_Buffer.AppendU8(continuation);
    m_Buffer.AppendBytes(data, dataSize);
    const bool sent =
        SendOrQueue([&](std::uint32_t id) { m_Diag->AddResponseEntry16(id, 10, ftmErrorCode); });
    // The error code is logged only after a successful send, since a failed one registers no
    // target for it.
    if (sent) {
        m_Diag->LogFTM_Result(true, "FTM_RFNV_WRITE_V2", "iRFNV_ID=%d, iDataSz=%d, iFTM_Error_Code=%d",
                              itemId, dataSize, ftmErrorCode != nullptr ? *ftmErrorCode : 0);
    } else {
        m_Diag->LogFTM_Result(false, "FTM_RFNV_WRITE_V2", "iRFNV_ID=%d, iDataSz=%d", itemId, dataSize);
    }
    return sent;
}

// Writes an item of any size by sending pieces for as long as the answers ask for more. A true
// result means that the pieces were sent; whether the item was accepted is told by ftmErrorCode,
// which comes from the last piece.
bool DiagFtmCellular::FTM_CALL_RFNV_WRITE_V2(std::uint16_t itemId, const std::uint8_t* data,
                                             std::uint32_t dataSize, std::uint16_t phoneLimit,
                                             std::uint16_t& ftmErrorCode) {
    constexpr char kName[] = "FTM_CALL_RFNV_WRITE_V2";
    const int size = static_cast<int>(dataSize);
    // A limit of 0 would make every piece empty, so the offset would never move forward.
    if ((data == nullptr && dataSize > 0) || phoneLimit == 0) {
        if (phoneLimit == 0)
            m_Log->Log(LOG_ERR, "%s() -- a transfer limit of 0 bytes lets no piece through", kName);
        m_Diag->LogFTM_Result(false, kName, "iRFNV_ID=%d, iDataSz=%d", itemId, size);
        return false;
    }
    // The phone's limit applies to the data alone, while the largest piece includes the 15 bytes
    // ahead of them. The result is at most 65535, so the 16-bit cast of a piece's size below loses
    // nothing.
    const std::uint32_t limit = std::min<std::uint32_t>(phoneLimit, m_LargestRfnvPiece - 15u);
    std::uint32_t sent = 0;
    // With 2500 bytes and a limit of 1000 the pieces are 1000, 1000 and 500. An empty item still
    // sends one empty piece.
    std::uint32_t piece = std::min(dataSize, limit);
    std::uint8_t continuation = 0;
    for (;;) {
        std::unique_ptr<std::uint8_t[]> chunk(new (std::nothrow)
                                                  std::uint8_t[std::max<std::uint32_t>(piece, 1)]);
        if (!chunk) {
            m_Diag->LogFTM_Result(false, kName, "iRFNV_ID=%d, iDataSz=%d. Failed in memory allocation",
                                  itemId, size);
            return false;
        }
        if (piece > 0)
            std::memcpy(chunk.get(), data + sent, piece);
        // Cleared so that a code from the previous piece cannot be taken for this one's. The
        // target is a member because its address is registered and may be written after a local
        // would be gone.
        m_RfnvErrorCode = 0;
        if (!FTM_RFNV_WRITE_V2(itemId, chunk.get(), static_cast<std::uint16_t>(piece), continuation,
                               &m_RfnvErrorCode)) {
            m_Diag->LogFTM_Result(false, kName, "iRFNV_ID=%d, iDataSz=%d", itemId, size);
            return false;
        }
        // Every piece after the first is marked as a continuation.
        continuation = 1;
        // Only the code 2 asks for another piece; any other value, 0 included, ends the transfer.
        if (m_RfnvErrorCode != 2)
            break;
        sent += piece;
        // All data are out, so the loop ends even if the last answer was 2, and the caller then
        // receives that 2.
        if (sent >= dataSize)
            break;
        piece = std::min(dataSize - sent, limit);
        if (m_RfnvPauseMs != 0)
            Sleep(m_RfnvPauseMs);
    }
    ftmErrorCode = m_RfnvErrorCode;
    m_Diag->LogFTM_Result(true, kName, "iRFNV_ID=%d, iDataSz=%d, iFTM_Error_Code=%d", itemId, size,
                          ftmErrorCode);
    return true;
}

// Reads NV item 0 as a 4-byte little-endian number. The output is written only if both the read
// and its status succeed.
bool DiagFtmCellular::DIAG_READ_ESN_F(std::uint32_t& esn) {
    m_Log->Log(LOG_FN, "DIAG_READ_ESN_F() -- Start");
    std::uint8_t data[4] = {};
    std::uint16_t status = 0;
    if (!m_Diag->NV_Read(0, data, sizeof data, status)) {
        m_Log->Log(LOG_RET, "DIAG_READ_ESN_F() -- failed NV Read");
        return false;
    }
    if (status != 0) {
        m_Log->Log(LOG_RET, "DIAG_READ_ESN_F() -- failed NV Read, status %d", status);
        return false;
    }
    esn = XRalGetLe32(data);
    m_Log->Log(LOG_RET, "DIAG_READ_ESN_F() -- completed ( iESN = 0x%X)", esn);
    return true;
}

// ---------------------------------------------------------------------------
// Calibration paths

bool DiagFtmCellular::FTM_GET_UNIFIED_TX_RX_CAL_PATH_INFO(const FTM_RF_TEST_PROPERTY_LIST* request,
                                                          FTM_UNIFIED_TX_RX_CAL_PATH_INFO* result) {
    // Refused without a log line. The record takes about 44 MB, so the caller should hold it on
    // the heap, not on the stack.
    if (request == nullptr || result == nullptr)
        return false;
    const std::uint32_t count = request->count;
    // A count above this would run past the packet buffer, so it is refused before anything is
    // built.
    if (count > kMaxCalPathProperties) {
        m_Log->Log(LOG_ERR,
                   "FTM_GET_UNIFIED_TX_RX_CAL_PATH_INFO(). %u request properties do not fit one request "
                   "(at most %u) .",
                   count, kMaxCalPathProperties);
        return false;
    }
    BeginPacket(kUnifiedCommandCode, kModeUnified, kUnifiedCalPath);
    m_Buffer.AppendU16(static_cast<std::uint16_t>(22 + 12 * count));
    m_Buffer.AppendU16(0);
    m_Buffer.AppendU32(0);
    m_Buffer.AppendU32(0);
    m_Buffer.AppendU32(count);
    AppendProperties(*request, count);
    // This query does not use SendOrQueue and so has to clear earlier responses itself.
    m_Diag->ClearResponsesIfNotBatch();
    std::vector<std::uint8_t> payload;
    std::uint32_t size = 0;
    std::uint32_t status = 0;
    // Blocks for the answer with a limit of 10000 ms, in contrast to the queueable commands.
    if (!m_Diag->FTM_RF_SendAndWait(m_Buffer, payload, size, status, kCalPathWaitMs))
        return false;
    return XRal_DecodeCalPathAnswer(payload.data(), size, *result, m_Log);
}

// ---------------------------------------------------------------------------
// The context's object

DiagFtmCellular* XRal_GetDiagFtmCellular(XRAL_HANDLE handle) {
    // The object is kept under this name for each context and made on first use, so callers with
    // the same handle share its buffer and its NV store.
    static const std::string name = BRIX_RSC_DIAG_FTM_CELLULAR;
    return XRal_GetOrCreateResource<DiagFtmCellular>(
        handle, name,
        [handle]() -> DiagFtmCellular* {
            // Without a Diag_FTM there is nothing to send through, so no object is made. This
            // check upholds the constructor's need for a non-null pointer.
            Diag_FTM* diag = XRal_GetDiag_FTM(handle, 1);
            return diag != nullptr ? new DiagFtmCellular(diag) : nullptr;
        },
        &DeleteDiagFtmCellular);
}
