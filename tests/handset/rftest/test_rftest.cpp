// The RF-test commands against the simulator over a pty: their request bytes,
// the batch-mode estimates, the bounds of the response lists, the chunked
// RFNV write and the transfer-size query, result lines, the ESN and the
// context's RF-test object.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DiagFtmCellular.h"
#include "XRAL_Api.h"
#include "XRal_ResourceManager.h"
#include "connected_ftm.h"

namespace {

using handset_test::Bytes;
using handset_test::ConnectedFtm;
using handset_test::HexBytes;
using handset_test::PropertyList;
using kora::sim::OutPacket;

// Two properties: {1, 0x0102030405060708}, {16, 0}.
constexpr char kProperties[] =
    "02 00 00 00 01 00 00 00 08 07 06 05 04 03 02 01 10 00 00 00 00 00 00 00 00 00 00 00";

// Keeps a request list and an empty response list for each test. The request must hold the same
// two properties as kProperties, because the expected packets end with those bytes: a 4-byte count
// and two properties of 12 bytes each, 28 in all.
class RfTest : public ConnectedFtm {
  protected:
    std::unique_ptr<FTM_RF_TEST_PROPERTY_LIST> request_ = PropertyList({{1, 0x0102030405060708}, {16, 0}});
    std::unique_ptr<FTM_RF_TEST_PROPERTY_LIST> response_ = PropertyList();
    std::uint32_t error_ = 0;
    std::uint32_t status_ = 0;
};

// Pins the exact bytes each command puts on the line. The calls differ in signature, so each is
// wrapped in a function returning 1 on success.
TEST_F(RfTest, RequestBytesOfEveryCommand) {
    FTM_RF_TEST_PROPERTY_LIST* q = request_.get();
    FTM_RF_TEST_PROPERTY_LIST* r = response_.get();
    std::uint32_t* e = &error_;
    std::uint32_t* s = &status_;
    auto calPath = std::make_unique<FTM_UNIFIED_TX_RX_CAL_PATH_INFO>();
    const std::string props = kProperties;
    struct Case {
        const char* what;
        std::function<std::uint8_t()> call;
        std::string expected;
    };
    // The wrappers capture by reference and run later in the loop, so the lists and output
    // variables must outlive this table. In the first four cases the two selectors follow the
    // first 18 bytes; 18 + 8 + 28 = 54, which is 0x36 in the length field. The capability query
    // uses 9 and 7 so that swapped selectors would show. The length field does not always equal
    // the packet size: Tx measure and the unified Tx query both send 46 bytes with other values
    // there.
    const std::vector<Case> cases = {
        {"radio configure", [&] { return XRAL_FTM_RF_TEST_CMD_RADIO_CONFIGURE(handle_, 0, 6, q, r, e, s); },
         "4B 0B 69 00 01 00 36 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 06 00 00 00 " + props},
        {"Rx measure", [&] { return XRAL_FTM_RF_TEST_CMD_RX_MEASURE(handle_, 0, 6, q, r, e, s); },
         "4B 0B 69 00 02 00 36 00 3A 00 00 00 00 00 00 00 00 00 00 00 00 00 06 00 00 00 " + props},
        {"Tx control", [&] { return XRAL_FTM_RF_TEST_CMD_TX_CONTROL(handle_, 0, 6, q, r, e, s); },
         "4B 0B 69 00 03 00 36 00 22 00 00 00 00 00 00 00 00 00 00 00 00 00 06 00 00 00 " + props},
        {"capability query",
         [&] { return XRAL_FTM_RF_TEST_CMD_COMMAND_CAPABILITY_QUERY(handle_, 9, 7, q, r, e, s); },
         "4B 0B 69 00 0C 00 36 00 22 00 00 00 00 00 00 00 00 00 09 00 00 00 07 00 00 00 " + props},
        {"Tx measure: 46 bytes, 54 in the length field",
         [&] { return XRAL_FTM_RF_TEST_CMD_TX_MEASURE(handle_, q, r, e, s); },
         "4B 0B 69 00 07 00 36 00 3A 00 00 00 00 00 00 00 00 00 " + props},
        {"wait trigger", [&] { return XRAL_FTM_RF_TEST_CMD_WAIT_TRIGGER(handle_, q, r, e, s); },
         "4B 0B 69 00 0A 00 2E 00 3A 00 00 00 00 00 00 00 00 00 " + props},
        {"recommended radio allocation",
         [&] { return XRAL_FTM_RF_TEST_CMD_QUERY_RECOMMENDED_RADIO_ALLOCATION(handle_, q, r, e, s); },
         "4B 0B 69 00 04 00 2E 00 3A 00 00 00 00 00 00 00 00 00 " + props},
        {"self-test switch", [&] { return XRAL_FTM_RF_SET_SELFTEST_MODE(handle_, 1); },
         "4B 0B 14 00 AA 03 00 00 00 00 01"},
        {"antenna-port state 3",
         [&] {
             // State 3 is sent as the single byte 0x33. The two outputs are separate variables
             // since the call fills one for each port.
             std::uint8_t a = 0;
             std::uint8_t b = 0;
             return XRAL_FTM_SET_TRM_ANT_PORT_STATE(handle_, 3, &b, &a);
         },
         "4B 0B 14 00 FB 03 00 00 00 00 33"},
        {"maximum transfer size",
         [&] {
             // The member function returns bool and is turned into 1 or 0 to fit the common
             // signature.
             std::uint16_t size = 0;
             std::uint16_t code = 0;
             return XRal_GetDiagFtmCellular(handle_)->FTM_GET_MAX_TRANSFER_SIZE(size, code) ? 1 : 0;
         },
         "4B 0B 24 00 79 02 00 00 00 00"},
        {"RFNV write",
         [&] {
             // The packet has 18 bytes and its field at offset 8 holds 14, the bytes after the
             // first four. The identifier is at 10, the data length at 12, the continuation flag
             // at 14 and the data from 15. The chunked-write test reads its pieces at these
             // offsets.
             const Bytes data = {0xAA, 0xBB, 0xCC};
             std::uint16_t code = 0;
             return XRal_GetDiagFtmCellular(handle_)->FTM_RFNV_WRITE_V2(0x1234, data.data(), 3, 0, &code) ? 1
                                                                                                          : 0;
         },
         "4B 0B 24 00 78 02 00 00 0E 00 34 12 03 00 00 AA BB CC"},
        {"unified Tx information",
         [&] {
             std::uint32_t info = 0;
             return XRAL_FTM_UNIFIED_TX_INFO_QUERY(handle_, q, r, e, &info);
         },
         "80 0B 7A 00 03 00 2A 18 00 00 00 00 00 00 00 00 00 00 " + props},
        {"calibration paths",
         [&] { return XRAL_FTM_GET_UNIFIED_TX_RX_CAL_PATH_INFO(handle_, q, calPath.get()); },
         "80 0B 7A 00 07 00 2E 00 00 00 00 00 00 00 00 00 00 00 " + props},
        {"ESN (NV item 0, 4 bytes)",
         [&] {
             // The request has nine bytes: the command, a 16-bit item number, four data bytes and
             // a 16-bit status, all zero after the command.
             std::uint32_t esn = 0;
             return XRAL_DIAG_READ_ESN_F(handle_, &esn);
         },
         "26 00 00 00 00 00 00 00 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The mark leaves out traffic sent earlier, such as the previous cases. Comparing with a
        // list of one packet also fails if a command sends a second request.
        const std::size_t mark = Mark();
        EXPECT_EQ(c.call(), 1);
        EXPECT_EQ(RequestsSince(mark), (std::vector<Bytes>{HexBytes(c.expected)}));
    }
}

// Checks how many bytes each command is expected to answer with, worked out from its property list
// alone. Nothing is sent to the handset.
TEST_F(RfTest, SequenceModeEstimates) {
    struct Case {
        const char* what;
        std::function<std::uint32_t(const FTM_RF_TEST_PROPERTY_LIST&)> estimate;
        std::vector<std::pair<std::uint32_t, std::uint64_t>> properties;
        std::uint32_t bytes;
    };
    // Turns the two-argument radio estimate into the one-argument form the table needs. The
    // selector is captured by value because the inner function is kept after this call has
    // returned.
    auto radio = [](std::uint32_t selectorB) {
        return [selectorB](const FTM_RF_TEST_PROPERTY_LIST& l) {
            return FtmRfTestRadioConfigureEstimate(selectorB, l);
        };
    };
    // The empty lists give the base amounts and the later cases add to them. Radio configure with
    // selector B 6 and two properties is 2 * 12 + 60 = 84. Tx measure starts from 36 and adds 36
    // for type 4, 816 for 37, 24 for 9 and 12 for another type, 924 in all. Type 16 twice gives
    // 24, and the type 3 between them adds nothing.
    const std::vector<Case> cases = {
        // empty lists
        {"radio configure", radio(0), {}, 12},
        {"radio configure, selector B 6", radio(6), {}, 60},
        {"radio configure, selector B 7", radio(7), {}, 60},
        {"Rx measure", FtmRfTestRxMeasureEstimate, {}, 0},
        {"Tx measure", FtmRfTestTxMeasureEstimate, {}, 36},
        {"Tx control and capability query", FtmRfTestType16Estimate, {}, 0},
        // the rules at work
        {"radio configure: 11, 19, 31 and another",
         radio(0),
         {{11, 0}, {19, 0}, {31, 0}, {5, 0}},
         36 + 12 + 96},
        {"radio configure, selector B 6: 12 a property + 60", radio(6), {{11, 0}, {19, 0}}, 84},
        {"Rx measure: 4 opens a group that 2 closes with 12 more",
         FtmRfTestRxMeasureEstimate,
         {{4, 0}, {2, 0}},
         36},
        {"Rx measure: the second 40 adds no marker 12", FtmRfTestRxMeasureEstimate, {{40, 0}, {40, 0}}, 48},
        {"Rx measure: 43 opens a group only", FtmRfTestRxMeasureEstimate, {{43, 0}}, 12},
        {"Rx measure: 13 adds 2,048", FtmRfTestRxMeasureEstimate, {{13, 0}}, 2048},
        {"Rx measure: 19, 26, 10",
         FtmRfTestRxMeasureEstimate,
         {{19, 0}, {26, 0}, {10, 0}},
         264 + 144 + 48 + 12},
        {"Tx measure: 4, 37, 9 and another",
         FtmRfTestTxMeasureEstimate,
         {{4, 0}, {37, 0}, {9, 0}, {2, 0}},
         36 + 36 + 816 + 24 + 12},
        {"Tx control: 12 for each 16", FtmRfTestType16Estimate, {{16, 0}, {3, 0}, {16, 0}}, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The list is a temporary that lives until the end of the statement, long enough for the
        // estimate to read it.
        EXPECT_EQ(c.estimate(*PropertyList(c.properties)), c.bytes);
    }
}

// Makes the handset answer with more properties than may be copied and checks where each command
// stops. The limit depends on the command: the room in a kept response, the capacity of the list,
// or the command's own estimate.
TEST_F(RfTest, AResponseListHoldsWhatWasCopiedAndNoMore) {
    struct Case {
        const char* what;
        std::uint32_t extra;
        std::function<std::uint8_t(FTM_RF_TEST_PROPERTY_LIST*)> call;
        std::uint32_t count;
    };
    FTM_RF_TEST_PROPERTY_LIST* q = request_.get();
    // A kept response of 4,048 bytes less 34 leaves 4,014, and at 12 bytes a property that is 334
    // whole ones; the half property at the end is dropped. Radio configure stops at its estimate,
    // (24 + 60) / 12 = 7. For the unified query a count over the limit is not cut to 512 but
    // becomes 0.
    const std::vector<Case> cases = {
        {"Rx measure of 4,810 bytes: what a kept response holds (4,048 bytes)", 398,
         [&](FTM_RF_TEST_PROPERTY_LIST* r) {
             // Both output pointers are null, and the call must still return 1, so callers may
             // leave them out.
             return XRAL_FTM_RF_TEST_CMD_RX_MEASURE(handle_, 0, 6, q, r, nullptr, nullptr);
         },
         (4048 - 34) / 12},
        {"allocation of over 8,192 bytes: 512 properties", 700,
         [&](FTM_RF_TEST_PROPERTY_LIST* r) {
             return XRAL_FTM_RF_TEST_CMD_QUERY_RECOMMENDED_RADIO_ALLOCATION(handle_, q, r, nullptr, nullptr);
         },
         512},
        {"unified Tx information of 600 properties: a count above 512 reads as 0", 600,
         [&](FTM_RF_TEST_PROPERTY_LIST* r) {
             return XRAL_FTM_UNIFIED_TX_INFO_QUERY(handle_, q, r, nullptr, nullptr);
         },
         0},
        {"radio configure: its estimate", 100,
         [&](FTM_RF_TEST_PROPERTY_LIST* r) {
             return XRAL_FTM_RF_TEST_CMD_RADIO_CONFIGURE(handle_, 0, 6, q, r, nullptr, nullptr);
         },
         (12 * 2 + 60) / 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ftm_.FaultExtraProperties(c.extra);
        // A new list for each case keeps the 0xCC filling of the unused slots, which the check
        // below relies on.
        auto response = PropertyList();
        ASSERT_EQ(c.call(response.get()), 1);
        EXPECT_EQ(response->count, c.count);
        // With 512 properties there is no slot after the last one, and reading it would run past
        // the array.
        if (c.count < FTM_RF_TEST_MAX_PROPERTIES) {
            // Copied to a local first so that the macro refers to an ordinary variable and not to
            // a field inside the 12-byte property.
            const std::uint32_t untouched = response->properties[c.count].type;
            EXPECT_EQ(untouched, 0xCCCCCCCCu) << "nothing past the copied properties";
        }
    }
}

// An error code from the handset does not make the call fail: it returns 1 and passes the code on
// through its output and the result line. The batch-mode test checks the other half, that no such
// line is written there.
TEST_F(RfTest, ResultLinesCarryTheErrorCodeOutsideBatchModeOnly) {
    // Both settings stay in force for the calls below, so the same code 5 has to appear in the
    // result lines of two different commands.
    ftm_.SetRfTestErrorCode(5);
    ftm_.SetUnifiedTxInfoWord(0x5A);
    ASSERT_EQ(XRAL_FTM_RF_TEST_CMD_RADIO_CONFIGURE(handle_, 0, 6, request_.get(), response_.get(), &error_,
                                                   &status_),
              1);
    EXPECT_EQ(error_, 5u);
    EXPECT_EQ(response_->count, 7u);  // the two properties and five status properties
    std::uint32_t info = 0;
    // The last argument receives the information word and not a status, which is why a separate
    // variable is passed.
    ASSERT_EQ(XRAL_FTM_UNIFIED_TX_INFO_QUERY(handle_, request_.get(), response_.get(), &error_, &info), 1);
    EXPECT_EQ(info, 0x5Au);
    EXPECT_TRUE(LogHas(",LOG_RET,XRAL_FTM_RF_TEST_CMD_RADIO_CONFIGURE (iFTM_Error_Code=5)"));
    EXPECT_TRUE(LogHas(",LOG_RET,FTM_UNIFIED_TX_INFO_QUERY (iFTM_Error_Code=5)"));
    EXPECT_TRUE(LogHas(",LOG_C_HIGH_LEVEL_START,XRAL_FTM_RF_TEST_CMD_RADIO_CONFIGURE"));
    ASSERT_EQ(XRAL_FTM_RF_SET_SELFTEST_MODE(handle_, 0), 1);
    EXPECT_TRUE(LogHas(",LOG_C_HIGH_LEVEL_START,XRAL_FTM_RF_SET_SELFTEST_MODE(iEnableFlag = 0)"));
    // A request list over 512 properties is refused before anything is sent.
    request_->count = 513;
    // Taken after the earlier commands, so an empty list of requests means that the refused call
    // sent nothing itself.
    const std::size_t mark = Mark();
    EXPECT_EQ(XRAL_FTM_RF_TEST_CMD_TX_MEASURE(handle_, request_.get(), response_.get(), &error_, &status_),
              0);
    EXPECT_TRUE(RequestsSince(mark).empty());
}

// In batch mode a queueable command reports success without an answer, so its outputs carry no
// result. Commands whose answer the caller needs at once still go to the handset.
TEST_F(RfTest, InBatchModeQueueableCommandsReturnAtOnceAndTheQueriesStillGoOut) {
    // The sequencer mode is set before batch mode is activated, and both must succeed or the
    // checks below would run against ordinary sending.
    ASSERT_EQ(XRAL_FTM_SEQ_SetSequencerMode(handle_, 0), 1);
    ASSERT_EQ(XRAL_FTM_SEQ_ActivateBatchMode(handle_), 1);
    const std::size_t mark = Mark();
    // A value the handset would not be expected to send shows that the queued command leaves the
    // caller's error code as it was.
    error_ = 0xEEEE;
    ASSERT_EQ(
        XRAL_FTM_RF_TEST_CMD_RX_MEASURE(handle_, 0, 6, request_.get(), response_.get(), &error_, &status_),
        1);
    EXPECT_EQ(response_->count, 0u);
    EXPECT_EQ(error_, 0xEEEEu);
    EXPECT_TRUE(RequestsSince(mark).empty());
    EXPECT_FALSE(LogHas("XRAL_FTM_RF_TEST_CMD_RX_MEASURE (iFTM_Error_Code="));
    // Sent at once: the allocation, the antenna-port state, the transfer size.
    auto allocation = PropertyList({{1, 0}, {1, 1}});
    ASSERT_EQ(XRAL_FTM_RF_TEST_CMD_QUERY_RECOMMENDED_RADIO_ALLOCATION(handle_, allocation.get(),
                                                                      response_.get(), &error_, &status_),
              1);
    EXPECT_EQ(response_->count, 10u);
    EXPECT_EQ(handset_test::PropertyOf(*response_, 5), (std::pair<std::uint32_t, std::uint64_t>{12, 2}));
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    ASSERT_EQ(XRAL_FTM_SET_TRM_ANT_PORT_STATE(handle_, 0x0A, &b, &a), 1);
    EXPECT_EQ(a, 0x0A);
    EXPECT_EQ(b, 0x0A);
    std::uint16_t size = 0;
    std::uint16_t code = 9;
    ASSERT_TRUE(XRal_GetDiagFtmCellular(handle_)->FTM_GET_MAX_TRANSFER_SIZE(size, code));
    EXPECT_EQ(size, 4096);
    // One request each for the allocation, the antenna-port state and the transfer size. A fourth
    // would mean that the queued Rx measure had gone out too.
    EXPECT_EQ(RequestsSince(mark).size(), 3u);
}

// Follows the write piece by piece. The size of a piece is the smaller of the given limit and
// 3,785 bytes, and the handset's answer to each piece decides whether another one is sent.
TEST_F(RfTest, TheChunkedRfnvWriteSendsPiecesWhileTheHandsetAsksForMore) {
    // The pattern repeats every 256 bytes, and neither 3,785 nor 3,000 is a multiple of that, so a
    // piece taken from the wrong place would differ. The second piece of 3,785, for instance,
    // starts with 127.
    Bytes data(8000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7);
    DiagFtmCellular* cellular = XRal_GetDiagFtmCellular(handle_);
    ASSERT_NE(cellular, nullptr);
    struct Case {
        const char* what;
        std::vector<std::uint16_t> codes;  // the handset's answers, piece by piece
        std::uint16_t limit;
        bool result;
        std::vector<std::size_t> pieces;
        std::uint16_t finalCode;
    };
    // 8,000 bytes split into 3,785 + 3,785 + 430 at a limit of 4,096, and into 3,000 + 3,000 +
    // 2,000 at 3,000. An answer of 0 to the first piece ends the write successfully although 4,215
    // bytes were not sent. A limit of 0 leaves no room for data, so the call returns false without
    // a request.
    const Case cases[] = {
        {"8,000 bytes at a limit of 4,096", {}, 4096, true, {3785, 3785, 430}, 2},
        {"a first piece answered with 0 ends the write", {0}, 4096, true, {3785}, 0},
        {"a limit below the largest piece", {}, 3000, true, {3000, 3000, 2000}, 2},
        {"a limit of 0 sends nothing", {}, 0, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ftm_.SetRfnvErrorCodes(c.codes);
        const std::size_t mark = Mark();
        std::uint16_t code = 0xEEEE;
        // 0x0321 is 801 in decimal, the form in which the log lines below show it.
        EXPECT_EQ(cellular->FTM_CALL_RFNV_WRITE_V2(0x0321, data.data(), 8000, c.limit, code), c.result);
        const std::vector<Bytes> sent = RequestsSince(mark);
        // Fatal because the loop uses the index of a sent packet to look up the expected piece.
        ASSERT_EQ(sent.size(), c.pieces.size());
        // Start of the current piece in the source data. In the first case it goes 0, 3,785, 7,570
        // and shows that the pieces join without a gap or overlap.
        std::size_t at = 0;
        for (std::size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(kora::sim::GetLe16(sent[i], 12), c.pieces[i]);
            // The first piece carries 0 and the later ones 1, which is how a continued write is
            // told from a new one.
            EXPECT_EQ(sent[i][14], i == 0 ? 0 : 1) << "continuation flag";
            EXPECT_EQ(Bytes(sent[i].begin() + 15, sent[i].end()),
                      Bytes(data.begin() + static_cast<long>(at),
                            data.begin() + static_cast<long>(at + c.pieces[i])));
            at += c.pieces[i];
        }
        // The final code is compared only after a successful write, since the case that sends
        // nothing has no answer to take it from.
        if (c.result) {
            EXPECT_EQ(code, c.finalCode);
        }
    }
    EXPECT_TRUE(LogHas(",LOG_RET,FTM_CALL_RFNV_WRITE_V2 (iRFNV_ID=801, iDataSz=8000, iFTM_Error_Code=2)"));
    EXPECT_TRUE(LogHas(
        ",LOG_ERR,FTM_CALL_RFNV_WRITE_V2(iRFNV_ID=801, iDataSz=8000) failed to a get response from HMSW"));
}

// Feeds prepared answers to the query. The error code is at offset 10 and the size at 12, low byte
// first, so 00 08 is 2,048. An answer of 12 bytes ends before the size and is refused by its
// length.
TEST_F(RfTest, TheTransferSizeAnswerHasExactly14Bytes) {
    DiagFtmCellular* cellular = XRal_GetDiagFtmCellular(handle_);
    struct Case {
        const char* what;
        std::string answer;
        bool result;
        const char* line;
    };
    // The second answer has a size as well, 00 10, but its error code of 3 must make the call fail
    // whatever follows.
    const Case cases[] = {
        {"12 bytes", "4B 0B 24 00 79 02 00 00 00 00 00 00", false,
         ",LOG_ERR,FTM_GET_MAX_TRANSFER_SIZE response packet size too small, expected 14 bytes"},
        {"an error code", "4B 0B 24 00 79 02 00 00 00 00 03 00 00 10", false,
         ",LOG_ERR,FTM_GET_MAX_TRANSFER_SIZE command failed. Error Code = 3"},
        {"a size", "4B 0B 24 00 79 02 00 00 00 00 00 00 00 08", true,
         ",LOG_RET,Max diag transfer size= 2048"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kora::sim::ScriptRule rule;
        // The six bytes match the beginning of the transfer-size request, so other commands are
        // not caught by the rule.
        rule.pattern.bytes = {0x4B, 0x0B, 0x24, 0x00, 0x79, 0x02};
        rule.answers = {OutPacket{HexBytes(c.answer)}};
        // The rule answers one request and is then used up, so it cannot answer the request of the
        // next case.
        rule.remaining = 1;
        model_.AddScript(rule);
        std::uint16_t size = 0;
        std::uint16_t code = 0;
        EXPECT_EQ(cellular->FTM_GET_MAX_TRANSFER_SIZE(size, code), c.result);
        EXPECT_TRUE(LogHas(c.line)) << c.line;
    }
}

// Covers the value read from the handset and a refused read. The same number is logged twice, in
// capitals in the result line and in small letters in the closing line.
TEST_F(RfTest, TheEsnIsNvItemZero) {
    model_.SetEsn(0x80A1B2C3);
    std::uint32_t esn = 0;
    ASSERT_EQ(XRAL_DIAG_READ_ESN_F(handle_, &esn), 1);
    EXPECT_EQ(esn, 0x80A1B2C3u);
    EXPECT_TRUE(LogHas(",LOG_RET,DIAG_READ_ESN_F() -- completed ( iESN = 0x80A1B2C3)"));
    EXPECT_TRUE(LogHas(",LOG_C_HIGH_LEVEL_STOP,XRAL_DIAG_READ_ESN_F( piESN = 0x80a1b2c3 )"));
    kora::sim::ScriptRule rule;
    // The command byte followed by item number 0 in two bytes, so reads of other items would not
    // match.
    rule.pattern.bytes = {0x26, 0x00, 0x00};
    // The status is in the last two bytes, at offset 7, and 05 00 reads as 5. A status other than
    // success must give 0 even though the answer has its full length.
    rule.answers = {OutPacket{HexBytes("26 00 00 00 00 00 00 05 00")}};
    rule.remaining = 1;
    model_.AddScript(rule);
    EXPECT_EQ(XRAL_DIAG_READ_ESN_F(handle_, &esn), 0);
    EXPECT_TRUE(LogHas(",LOG_RET,DIAG_READ_ESN_F() -- failed NV Read, status 5"));
}

// Asking twice for the RF-test object must give the same pointer, tied to the connection object of
// the same context. The call that creates it therefore has to look for an existing one first.
TEST_F(RfTest, TheContextKeepsOneRfTestObjectWithItsTimeOuts) {
    DiagFtmCellular* cellular = XRal_GetDiagFtmCellular(handle_);
    ASSERT_NE(cellular, nullptr);
    EXPECT_EQ(XRal_GetDiagFtmCellular(handle_), cellular);
    EXPECT_EQ(cellular->GetDiag_FTM(), diag_);
    // Read from the connection object, which the commands share, after the RF-test object has been
    // obtained.
    EXPECT_EQ(diag_->GetTimeOut(3), 3000);
    EXPECT_EQ(diag_->GetTimeOut(6), 10000);
    EXPECT_EQ(diag_->GetTimeOut(14), 100);
    // A handle that was not given out by the library. It must be looked up by value and never
    // followed as a pointer, so the calls return null or 0 and do not crash.
    const XRAL_HANDLE unknown = reinterpret_cast<XRAL_HANDLE>(0x5151);
    EXPECT_EQ(XRal_GetDiagFtmCellular(unknown), nullptr);
    EXPECT_EQ(XRAL_FTM_RF_TEST_CMD_TX_MEASURE(unknown, request_.get(), response_.get(), &error_, &status_),
              0);
    EXPECT_EQ(XRAL_FTM_RF_SET_SELFTEST_MODE(unknown, 1), 0);
    // The object goes with its context, before the connection object.
    XRal_ResourceContext* context = XRal_ResourceManager::FindContext(handle_);
    ASSERT_NE(context, nullptr);
    // A reference into the context, valid only as long as the context exists. The RF-test object
    // stands last, after the connection object it points to.
    const std::vector<std::string>& names = context->GetResourceNames();
    // Fatal because the three names are read by index below. The count also shows that repeated
    // lookups did not register the object again.
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], BRIX_RSC_DIAG_FTM_CORE);
    EXPECT_EQ(names[1], BRIX_RSC_FTM_SEQUENCER_STATE);
    EXPECT_EQ(names[2], BRIX_RSC_DIAG_FTM_CELLULAR);
}

}  // namespace
