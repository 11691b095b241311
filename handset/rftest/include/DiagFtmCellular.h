#pragma once
// DiagFtmCellular: the cellular FTM RF-test commands of one connection
// context (resource "BRIX_RSC_DIAG_FTM_CELLULAR"), built in a packet buffer of
// its own and sent through the context's connection object.
//
// Requests (little-endian; first byte the FTM command code, 75, for modes 20,
// 36 and 105, and 128 for mode 122; second byte the FTM subsystem, 11):
//  * mode 105 (RF test): u16 105, u16 command, u16 request-length field, u16
//    response-length field, u32 0, u32 0, [u32 selector A, u32 selector B for
//    commands 1, 2, 3 and 12], u32 n, n properties {u32 type, u64 value}.
//    Request-length field 30 + 12n for commands 1, 2, 3, 7 and 12 (command 7
//    has no selectors, so its packet is 22 + 12n bytes), 22 + 12n for 4 and
//    10; response-length field 0 (1), 34 + 12n (2, 4, 7, 10), 34 (3, 12); both
//    computed in 16 bits. Answer: bytes 0-9 echoed (u16 response length at 8),
//    u32 error code at 18, u32 second status at 26, u32 count at 30,
//    properties from 34.
//  * mode 20: command 938 (self-test switch, one byte), 1019 (antenna-port
//    state, one byte holding the 4-bit state in both halves; answer byte A at
//    10, B at 11); both length fields 0.
//  * mode 36: command 633 (maximum transfer size, 10 bytes; the answer has
//    exactly 14 bytes: u16 error at 10, u16 size at 12), 632 (RFNV write:
//    fields 0 and 14, u16 item, u16 size, u8 continuation flag, the data;
//    u16 error at 10, 2 asks for the next piece).
//  * mode 122: u16 122, u16 command, then command 3 (unified Tx information:
//    u32 6186, u32 0, u32 0, u32 n, properties; answer u32 error at 26, u32
//    info word at 34, u32 count at 38, properties from 42) or 7 (calibration
//    paths: u16 22 + 12n, u16 0, u32 0, u32 0, u32 n, properties; the answer
//    comes in delayed responses, see FTM_CalPathInfo.h).
//
// Send paths: the recommended radio allocation, the antenna-port state and
// the maximum transfer size go out at once (header checked), also in batch
// mode; the others are sent at once or, in batch mode, queued, with response
// entries for their outputs (see Diag_FTM.h). Request lists of mode 105 and
// 122 command 3 hold at most 512 properties.
//
// Construction sets time-outs 3 (3,000 ms), 6 (10,000 ms) and 14 (100 ms) of
// the context; they stay.

#include <cstdint>
#include <functional>
#include <vector>

#include "FTM_RF_Test_Types.h"
#include "XRalPacketBuffer.h"
#include "XRalTypes.h"

class Diag_FTM;
class DataLogFileHandler;

// The property bytes a response will carry, estimated from the request list
// (batch mode, before the answer is known).
std::uint32_t FtmRfTestRadioConfigureEstimate(std::uint32_t selectorB, const FTM_RF_TEST_PROPERTY_LIST& list);
std::uint32_t FtmRfTestRxMeasureEstimate(const FTM_RF_TEST_PROPERTY_LIST& list);
std::uint32_t FtmRfTestTxMeasureEstimate(const FTM_RF_TEST_PROPERTY_LIST& list);
// Tx control and capability query: 12 per property of type 16.
std::uint32_t FtmRfTestType16Estimate(const FTM_RF_TEST_PROPERTY_LIST& list);

class DiagFtmCellular {
  public:
    static constexpr std::uint16_t kLargestRfnvPiece = 3800;
    static constexpr std::uint16_t kModeRfCommon = 20;
    static constexpr std::uint16_t kModeRfnv = 36;
    static constexpr std::uint16_t kModeRfTest = 105;
    static constexpr std::uint16_t kModeUnified = 122;
    static constexpr std::uint8_t kUnifiedCommandCode = 128;

    explicit DiagFtmCellular(Diag_FTM* diag);
    ~DiagFtmCellular();
    DiagFtmCellular(const DiagFtmCellular&) = delete;
    DiagFtmCellular& operator=(const DiagFtmCellular&) = delete;

    bool DIAG_READ_ESN_F(std::uint32_t& esn);
    bool FTM_RF_SET_SELFTEST_MODE(std::uint8_t enable);

    // Null outputs are allowed. In batch mode the outputs are filled when the
    // queue's responses arrive.
    bool FTM_RF_TEST_CMD_RADIO_CONFIGURE(std::uint32_t selectorA, std::uint32_t selectorB,
                                         const FTM_RF_TEST_PROPERTY_LIST* request,
                                         FTM_RF_TEST_PROPERTY_LIST* response, std::uint32_t* ftmErrorCode,
                                         std::uint32_t* secondStatus);
    bool FTM_RF_TEST_CMD_RX_MEASURE(std::uint32_t selectorA, std::uint32_t selectorB,
                                    const FTM_RF_TEST_PROPERTY_LIST* request,
                                    FTM_RF_TEST_PROPERTY_LIST* response, std::uint32_t* ftmErrorCode,
                                    std::uint32_t* secondStatus);
    bool FTM_RF_TEST_CMD_TX_CONTROL(std::uint32_t selectorA, std::uint32_t selectorB,
                                    const FTM_RF_TEST_PROPERTY_LIST* request,
                                    FTM_RF_TEST_PROPERTY_LIST* response, std::uint32_t* ftmErrorCode,
                                    std::uint32_t* secondStatus);
    bool FTM_RF_TEST_CMD_COMMAND_CAPABILITY_QUERY(std::uint32_t selectorA, std::uint32_t selectorB,
                                                  const FTM_RF_TEST_PROPERTY_LIST* request,
                                                  FTM_RF_TEST_PROPERTY_LIST* response,
                                                  std::uint32_t* ftmErrorCode, std::uint32_t* secondStatus);
    bool FTM_RF_TEST_CMD_TX_MEASURE(const FTM_RF_TEST_PROPERTY_LIST* request,
                                    FTM_RF_TEST_PROPERTY_LIST* response, std::uint32_t* ftmErrorCode,
                                    std::uint32_t* secondStatus);
    bool FTM_RF_TEST_CMD_WAIT_TRIGGER(const FTM_RF_TEST_PROPERTY_LIST* request,
                                      FTM_RF_TEST_PROPERTY_LIST* response, std::uint32_t* ftmErrorCode,
                                      std::uint32_t* secondStatus);
    bool FTM_RF_TEST_CMD_QUERY_RECOMMENDED_RADIO_ALLOCATION(const FTM_RF_TEST_PROPERTY_LIST* request,
                                                            FTM_RF_TEST_PROPERTY_LIST* response,
                                                            std::uint32_t* ftmErrorCode,
                                                            std::uint32_t* secondStatus);
    bool FTM_SET_TRM_ANT_PORT_STATE(std::uint8_t portState, std::uint8_t& byteB, std::uint8_t& byteA);
    bool FTM_UNIFIED_TX_INFO_QUERY(const FTM_RF_TEST_PROPERTY_LIST* request,
                                   FTM_RF_TEST_PROPERTY_LIST* response, std::uint32_t* ftmErrorCode,
                                   std::uint32_t* infoWord);

    bool FTM_GET_MAX_TRANSFER_SIZE(std::uint16_t& size, std::uint16_t& ftmErrorCode);
    // One piece; its error code goes to `ftmErrorCode` (in batch mode when
    // the responses arrive).
    bool FTM_RFNV_WRITE_V2(std::uint16_t itemId, const std::uint8_t* data, std::uint16_t dataSize,
                           std::uint8_t continuation, std::uint16_t* ftmErrorCode);
    // The whole item in pieces of min(phone limit, largest piece - 15); the
    // next piece follows while the handset answers 2. A limit of 0 fails.
    bool FTM_CALL_RFNV_WRITE_V2(std::uint16_t itemId, const std::uint8_t* data, std::uint32_t dataSize,
                                std::uint16_t phoneLimit, std::uint16_t& ftmErrorCode);

    // The calibration paths (FTM_CalPathInfo.h): false for a failed exchange
    // or an answer the record cannot be filled from; a parse that stops
    // early still gives true.
    bool FTM_GET_UNIFIED_TX_RX_CAL_PATH_INFO(const FTM_RF_TEST_PROPERTY_LIST* request,
                                             FTM_UNIFIED_TX_RX_CAL_PATH_INFO* result);

    // The NV store of the context (Part of the NV storage): released with the
    // object.
    void SetNvStore(void* store, void (*release)(void*));
    void* GetNvStore() const { return m_NvStore; }
    void SetRfnvPause(std::uint16_t milliseconds) { m_RfnvPauseMs = milliseconds; }
    Diag_FTM* GetDiag_FTM() const { return m_Diag; }
    CXRalPacketBuffer& GetPacketBuffer() { return m_Buffer; }

  private:
    // What a queueable RF-test command reads of its answer.
    // In batch mode the whole list is open to the fetched answer.
    struct RfTestSizes {
        std::uint32_t immediateBytes;  // property bytes outside batch mode
        bool sized;                    // also bound by the answer's length field
    };
    // The send-or-queue path: outside batch mode the entries are cleared
    // first; the packet buffer's request is sent at once or queued; after
    // success `addEntries` registers the outputs under the command's sequence
    // id, applied at once outside batch mode.
    bool SendOrQueue(const std::function<void(std::uint32_t)>& addEntries);
    // Sets the response count to 0 and takes the request list's count; false
    // (logged) without both lists or for more than 512 properties.
    bool TakeRequest(const char* name, const FTM_RF_TEST_PROPERTY_LIST* request,
                     FTM_RF_TEST_PROPERTY_LIST* response, std::uint32_t& count);
    // The connection's FTM command code (75).
    std::uint8_t CommandCode() const;
    void BeginPacket(std::uint8_t commandCode, std::uint16_t mode, std::uint16_t command);
    void AppendProperties(const FTM_RF_TEST_PROPERTY_LIST& list, std::uint32_t count);
    bool RunRfTest(const char* name, std::uint16_t command, bool selectors, std::uint32_t selectorA,
                   std::uint32_t selectorB, const FTM_RF_TEST_PROPERTY_LIST* request,
                   FTM_RF_TEST_PROPERTY_LIST* response, std::uint32_t* ftmErrorCode,
                   std::uint32_t* secondStatus, const RfTestSizes& sizes);

    Diag_FTM* m_Diag;
    DataLogFileHandler* m_Log;
    CXRalPacketBuffer m_Buffer;
    std::uint16_t m_LargestRfnvPiece = kLargestRfnvPiece;
    std::uint16_t m_RfnvPauseMs = 0;
    // The error code of the RFNV piece in flight (a response entry may point here).
    std::uint16_t m_RfnvErrorCode = 0;
    void* m_NvStore = nullptr;
    void (*m_NvStoreRelease)(void*) = nullptr;
};

// The context's RF-test object, created on first use; null for an unknown
// handle or a context without a connection object.
DiagFtmCellular* XRal_GetDiagFtmCellular(XRAL_HANDLE handle);
