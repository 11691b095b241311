// The connection object against the handset simulator over a pseudo-terminal,
// connected through the API, with short time-outs set through
// XRAL_ConfigureTimeOut.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "connected_handset.h"
#include "kora_sim/handset_framing.h"

namespace {

using handset_test::Bytes;
using handset_test::ConnectedHandset;
using handset_test::CountOf;
using kora::sim::HandsetModel;
using kora::sim::OutPacket;
using kora::sim::PutLe16;
using kora::sim::PutLe32;

// The payload is taken by value and moved in. Answers that must arrive one after another are given
// rising delays.
OutPacket Packet(Bytes payload, std::uint32_t delayMs = 0) {
    OutPacket packet;
    packet.payload = std::move(payload);
    packet.delayMs = delayMs;
    return packet;
}

// An answer of an FTM request with delayed responses: the four header bytes,
// u32 status, u16 delayed-response id, u16 response count, payload.
Bytes FtmAnswer(std::uint16_t subCommand, std::uint32_t status, std::uint16_t delayedId, std::uint16_t count,
                const Bytes& payload) {
    // Two bytes here, then 2 + 4 + 2 + 2 bytes, make the 12-byte header that the payload follows.
    Bytes packet = {0x4B, 0x0B};
    // The low byte goes first: 0x0150 is sent as 50 01, the order the responder further down
    // compares with.
    PutLe16(packet, subCommand);
    PutLe32(packet, status);
    PutLe16(packet, delayedId);
    PutLe16(packet, count);
    packet.insert(packet.end(), payload.begin(), payload.end());
    return packet;
}

// Adds nothing to the fixture but gives these tests a suite name. Each test gets its own
// simulator, connection and log file, so log checks see lines of the same test alone.
class DiagFtm : public ConnectedHandset {};

TEST_F(DiagFtm, NegativeAnswersAreNamedInTheLog) {
    struct Case {
        std::uint8_t code;
        const char* line;  // null: no error line
    };
    // The code is the first byte of the answer, and the number in brackets is the same code in
    // decimal: 0x13 is 19. Code 0x16 is not treated as a negative answer and gets no line.
    const Case cases[] = {
        {0x13, "ERROR:\tDIAG_BAD_CMD_F (19) received, bad command"},
        {0x14, "ERROR:\tDIAG_BAD_PARM_F (20) received, bad parameter"},
        {0x15, "ERROR:\tDIAG_BAD_LEN_F (21) received, bad request length"},
        {0x18, "ERROR:\tDIAG_BAD_MODE_F (24) received, command is invalid for the current mode"},
        {0x16, nullptr},
    };
    const Bytes request = {0x7C};
    for (const Case& c : cases) {
        model_.FaultNegativeAnswer(c.code, 1);
        // SendSync is given no capacity for the response, so the buffer has the full room the
        // class declares.
        std::uint8_t response[Diag_FTM::kResponseRoom];
        std::uint16_t size = 0;
        // 0x7C is the first byte a good answer must have; the log prints it in decimal as 124.
        EXPECT_FALSE(diag_->SendSync(1, request.data(), size, response, 0x7C, 300, 0)) << int{c.code};
        if (c.line != nullptr) {
            EXPECT_EQ(response[0], c.code);
            EXPECT_TRUE(LogHas(c.line)) << c.line;
            EXPECT_TRUE(LogHas("SEND SYNC Failed: expected 124 received " + std::to_string(c.code)));
        } else {
            // Not an answer at all: the request times out and leaves the first byte 0.
            EXPECT_EQ(response[0], 0);
        }
    }
    // The log grows over the whole loop: four named codes give four lines and 0x16 adds none.
    EXPECT_EQ(CountOf(Log(), ",LOG_ERR,ERROR:\t"), 4u);
    // The port closed by the time-out opens again for the next request.
    EXPECT_EQ(XRAL_IsPhoneConnected(handle_), 1);
}

TEST_F(DiagFtm, FtmAnswersMustRepeatTheRequestHeader) {
    kora::sim::ScriptRule wrong;
    // The sub-command 0x0010 with its low byte first. The pattern covers the start of the request,
    // so the value appended below does not prevent a match.
    wrong.pattern.bytes = {0x4B, 0x0B, 0x10, 0x00};
    // Differs from the request header in the third byte, 0x11 for 0x10.
    wrong.answers = {Packet({0x4B, 0x0B, 0x11, 0x00, 0x00})};
    // Good for one request, so it is used up before the second rule with the same pattern is
    // added.
    wrong.remaining = 1;
    model_.AddScript(wrong);
    diag_->BeginFTM_Packet(diag_->GetPacketBuffer(), 0x0010);
    diag_->GetPacketBuffer().AppendU16(0x1234);
    EXPECT_FALSE(diag_->SendFTM_CheckHeader());
    EXPECT_TRUE(LogHas(",LOG_ERR,FTM Command response packet header did not match"));
    // The copy keeps the pattern and the single use; the answer is all that changes.
    kora::sim::ScriptRule right = wrong;
    // The fifth byte has no counterpart in the request, which shows that the comparison stops
    // after the four header bytes.
    right.answers = {Packet({0x4B, 0x0B, 0x10, 0x00, 0x07})};
    model_.AddScript(right);
    // The packet buffer belongs to the connection object and still holds the first request, so the
    // packet is begun again.
    diag_->BeginFTM_Packet(diag_->GetPacketBuffer(), 0x0010);
    EXPECT_TRUE(diag_->SendFTM_CheckHeader());
}

TEST_F(DiagFtm, DelayedResponsesAreJoinedInArrivalOrder) {
    constexpr std::uint16_t kSub = 0x0150;
    struct Case {
        const char* what;
        std::vector<OutPacket> answers;
        // Limits the wait for the last response. The case that never gets one uses 150 ms to keep
        // the test short.
        std::uint32_t waitMs;
        bool result;
        // Expected to be empty after a failure, even if some responses had already arrived.
        Bytes data;
        // Compared when the call succeeds; after a failure the status is left unchecked.
        std::uint32_t status;
        const char* line;
    };
    // A count with its top bit set announces more responses, and 0x0002 without it ends the
    // series. The first case joins 10 11, 20, 30 31 and 40 and leaves out EE, which has id 8. The
    // status comes from the last response, and its 3 does not make the call fail. Without a
    // delayed id, status 9 is passed on with success too, but status 1 in a first answer that has
    // an id is a failure.
    const std::vector<Case> cases = {
        {"counts 0x8000, 0x8001, 0x0002",
         {Packet(FtmAnswer(kSub, 0, 7, 0x8000, {0x10, 0x11})),
          Packet(FtmAnswer(kSub, 0, 8, 0x0000, {0xEE}), 5),  // another id: dropped
          Packet(FtmAnswer(kSub, 0, 7, 0x8000, {0x20}), 10),
          Packet(FtmAnswer(kSub, 0, 7, 0x8001, {0x30, 0x31}), 20),
          Packet(FtmAnswer(kSub, 3, 7, 0x0002, {0x40}), 30)},
         2000,
         true,
         {0x10, 0x11, 0x20, 0x30, 0x31, 0x40},
         3,
         "FTM_RF_SendAndWait() Last Response. 0x4b 0x b 0x150"},
        {"no delayed id",
         {Packet(FtmAnswer(kSub, 9, 0, 0, {0x55, 0x56}))},
         2000,
         true,
         {0x55, 0x56},
         9,
         nullptr},
        {"a response under 12 bytes",
         {Packet({0x4B, 0x0B, 0x50, 0x01, 0, 0, 0, 0})},
         2000,
         false,
         {},
         0,
         "FTM_RF_SendAndWait() -- response of 8 bytes is shorter than its 12-byte header"},
        {"a failing status with a delayed id",
         {Packet(FtmAnswer(kSub, 1, 7, 0x8000, {}))},
         2000,
         false,
         {},
         0,
         nullptr},
        {"the last response never comes",
         {Packet(FtmAnswer(kSub, 0, 7, 0x8000, {0x10})), Packet(FtmAnswer(kSub, 0, 7, 0x8000, {0x20}), 5)},
         150,
         false,
         {},
         0,
         "FTM_RF_SendAndWait() -- Timeout waiting for the last delayed response message"},
    };
    for (const Case& c : cases) {
        // The responder captures this copy by value, so it does not depend on the loop variable
        // after the iteration ends.
        const std::vector<OutPacket> answers = c.answers;
        model_.AddResponder(
            "delayed",
            [answers](const Bytes& request, HandsetModel&) -> std::optional<std::vector<OutPacket>> {
                // These are the four header bytes of kSub, low byte first. For other requests the
                // responder returns nullopt and so gives no answer of its own.
                if (request.size() >= 4 && request[0] == 0x4B && request[1] == 0x0B && request[2] == 0x50 &&
                    request[3] == 0x01)
                    return answers;
                return std::nullopt;
            });
        CXRalPacketBuffer packet;
        diag_->BeginFTM_Packet(packet, kSub);
        packet.AppendU32(0xCAFE);
        // Starts with a stale byte, and the size below with 99, so that outputs left untouched
        // would show. The failing cases must bring them back to empty and 0.
        std::vector<std::uint8_t> data = {0xFF};
        std::uint32_t size = 99;
        std::uint32_t status = 0;
        EXPECT_EQ(diag_->FTM_RF_SendAndWait(packet, data, size, status, c.waitMs), c.result) << c.what;
        EXPECT_EQ(data, c.data) << c.what;
        // The size counts the joined payload without the headers: 6 bytes in the first case.
        EXPECT_EQ(size, c.data.size()) << c.what;
        if (c.result) {
            EXPECT_EQ(status, c.status) << c.what;
        }
        if (c.line != nullptr) {
            EXPECT_TRUE(LogHas(c.line)) << c.what;
        }
    }
}

TEST_F(DiagFtm, ModeControlReadsTheModeBack) {
    // Time-out 11 is the pause after a switch to FTM. At 0 the test does not wait, and the log
    // says so in the line checked at the end.
    ASSERT_EQ(XRAL_ConfigureTimeOut(handle_, 11, 0), 1);
    struct Case {
        const char* what;
        std::int32_t mode;
        // Goes into time-out 20, which limits how long the mode is polled.
        std::int32_t readBackMs;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*setUp)(HandsetModel&);
        bool result;
        // Not looked at for mode 2, which is recognised by its number and must send no poll at
        // all.
        std::size_t polls;  // 0: at least two
        const char* line;
    };
    // With time-out 20 at 0 the mode is still asked for once, and the 60-second switch delay makes
    // that poll fail. A refused switch is polled repeatedly until its 250 ms are over, hence at
    // least two polls. A switch without delay is seen by the first poll.
    const Case cases[] = {
        {"mode 2 has no read-back", 2, 500, [](HandsetModel&) {}, true, 1,
         "DIAG_CONTROL_F -- no mode read back for eMode = 2"},
        {"FTM with id 20 at 0 polls once", 3, 0, [](HandsetModel& m) { m.SetModeSwitchDelayMs(60000); },
         false, 1, "mode switching status polling has timeout (time used = "},
        {"FTM refused", 3, 250, [](HandsetModel& m) { m.FaultRefuseFtmMode(1); }, false, 0,
         "mode switching status polling has timeout"},
        {"FTM", 3, 500, [](HandsetModel&) {}, true, 1, "mode switching status polling has succeeded"},
        {"low power", 5, 500, [](HandsetModel&) {}, true, 1,
         "enabling phone mode read back flag for LPM, please make sure BRIX_Timeout_Runtime_Mode_Switching "
         "is "
         "configured long enough."},
    };
    for (const Case& c : cases) {
        model_.ClearFaults();
        model_.SetModeSwitchDelayMs(0);
        model_.SetOperatingMode(HandsetModel::kModeOnline);
        // Runs after the three resets above, which would otherwise wipe out the fault or delay it
        // sets.
        c.setUp(model_);
        ASSERT_EQ(XRAL_ConfigureTimeOut(handle_, 20, c.readBackMs), 1);
        // Taken just before the call, so that the first request found afterwards is the mode
        // control itself.
        const std::size_t mark = Mark();
        EXPECT_EQ(diag_->DIAG_CONTROL_F(c.mode), c.result) << c.what;
        const std::vector<Bytes> sent = RequestsSince(mark);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.front()[0], 0x29) << c.what;
        // The polls that follow, or none for a mode without read-back.
        std::size_t polls = 0;
        // A poll is the four-byte operating-mode query 4B 0F; the mode control starting with 0x29
        // is not counted.
        for (const Bytes& request : sent)
            polls += request.size() == 4 && request[0] == 0x4B && request[1] == 0x0F ? 1 : 0;
        if (c.mode == 2) {
            EXPECT_EQ(polls, 0u) << c.what;
        } else if (c.polls == 0) {
            EXPECT_GE(polls, 2u) << c.what;
        } else {
            EXPECT_EQ(polls, c.polls) << c.what;
        }
        EXPECT_TRUE(LogHas(c.line)) << c.what;
    }
    EXPECT_TRUE(LogHas("XRAL_DIAG_CONTROL_F() -- post-FTM-mode-switch delay is zero."));
}

TEST_F(DiagFtm, ChangingToTheModeThePhoneIsInSendsNothing) {
    // Set in the simulator directly, so no mode control from the library is on record.
    model_.SetOperatingMode(HandsetModel::kModeFtm);
    std::size_t mark = Mark();
    EXPECT_EQ(XRAL_ChangeFTM_ModeRuntime(handle_, 1), 1);
    std::vector<Bytes> sent = RequestsSince(mark);
    // The one request is the query that finds the phone already in FTM mode.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Bytes{0x4B, 0x0F, 0x00, 0x00}));
    // Back to online: the mode control goes out with mode 4.
    mark = Mark();
    EXPECT_EQ(XRAL_ChangeFTM_ModeRuntime(handle_, 0), 1);
    sent = RequestsSince(mark);
    // The query comes first again, then the mode control. Polls that read the mode back may
    // follow, so the total is left open.
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[1], (Bytes{0x29, 0x04, 0x00}));
    EXPECT_EQ(model_.OperatingMode(), HandsetModel::kModeOnline);
}

TEST_F(DiagFtm, AnOperatingModeAnswerWithoutByte8CarriesNoMode) {
    // The mode is at index 8, the ninth byte, so answers of 4 and 8 bytes both end before it.
    for (const Bytes& answer : {Bytes{0x4B, 0x0F, 0x00, 0x00}, Bytes{0x4B, 0x0F, 0x00, 0x00, 0, 0, 0, 0}}) {
        kora::sim::ScriptRule rule;
        rule.pattern.bytes = {0x4B, 0x0F, 0x00, 0x00};
        rule.answers = {Packet(answer)};
        // Two uses, because GetPhoneOperatingMode and IsFTM_Mode each send the query.
        rule.remaining = 2;
        model_.AddScript(rule);
        // A value that is no mode. The call succeeds without writing to it, so a caller has to
        // preset the variable to notice that no mode came.
        std::int32_t mode = -7;
        EXPECT_TRUE(diag_->GetPhoneOperatingMode(mode)) << answer.size();
        EXPECT_EQ(mode, -7) << answer.size();
        // Preset to 1, since a missing mode taken for "not FTM" would turn it into 0.
        std::uint8_t isFtm = 1;
        EXPECT_TRUE(diag_->IsFTM_Mode(isFtm));
        EXPECT_EQ(isFtm, 1) << "the flag stays as it was";
    }
}

TEST_F(DiagFtm, TheVersionNeedsItsWhole55ByteRecord) {
    // Two lengths below the limit, the limit itself and one above: longer records are accepted as
    // well.
    for (const std::size_t length : {53u, 54u, 55u, 57u}) {
        // Filled with the letter A, so that copied text can be recognised and has no terminator of
        // its own.
        Bytes answer(length, 0x41);
        answer[0] = 0x00;
        // Low byte first: 23 01 is read as 0x0123.
        answer[50] = 0x23;
        answer[51] = 0x01;
        kora::sim::ScriptRule rule;
        rule.pattern.bytes = {0x00};
        // The version request is the single byte 0x00. An exact match keeps the rule from
        // answering longer requests that begin with zero.
        rule.pattern.exact = true;
        rule.answers = {Packet(answer)};
        rule.remaining = 1;
        model_.AddScript(rule);
        // Eleven characters and the terminator. The text must survive a refused record unchanged.
        char compileDate[12] = "unchanged";
        std::uint16_t firmware = 0;
        // Null is passed for the outputs the test does not look at; they are skipped.
        const std::uint8_t result =
            XRAL_DIAG_VERNO_F(handle_, compileDate, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, &firmware, nullptr, nullptr, nullptr);
        EXPECT_EQ(result, length >= 55 ? 1 : 0) << length;
        if (length >= 55) {
            // The field is cut to eleven characters and terminated, although the record goes on
            // with the same letter.
            EXPECT_STREQ(compileDate, "AAAAAAAAAAA");
            EXPECT_EQ(firmware, 0x0123);
        } else {
            EXPECT_STREQ(compileDate, "unchanged") << length;
        }
    }
}

TEST_F(DiagFtm, TurningOnALogCodeSetsItsBitOnce) {
    // The top four bits of a log code are the equipment, here 1, and the low twelve are the item:
    // 0x1001 is item 1, 0x117C is item 380.
    const std::uint16_t first = 0x1001;
    const std::uint16_t sequencer = 0x117C;
    ASSERT_TRUE(diag_->DIAG_ModifyExtendedLogCodes(1, &first, 1, 1));
    ASSERT_TRUE(diag_->DIAG_ModifyExtendedLogCodes(1, &sequencer, 1, 1));
    // These eight bytes begin a set-mask request; requests that merely read the mask do not match.
    std::vector<Bytes> sets = handset_test::RequestsStartingWith(model_, {0x73, 0, 0, 0, 3, 0, 0, 0});
    ASSERT_EQ(sets.size(), 2u);
    const Bytes& set = sets.back();
    // The eight bytes above, then equipment and last item with four bytes each, then 512 mask
    // bytes, one bit for each of the items 0 to 4095.
    ASSERT_EQ(set.size(), 8u + 8u + 512u);
    EXPECT_EQ(kora::sim::GetLe32(set, 8), 1u);      // equipment
    EXPECT_EQ(kora::sim::GetLe32(set, 12), 4095u);  // last item
    Bytes expected(512, 0);
    expected[0] = 0x02;   // 0x1001: bit 1 of byte 0, kept from the current mask
    expected[47] = 0x10;  // 0x117C: bit 380, bit 4 of byte 47
    EXPECT_EQ(Bytes(set.begin() + 16, set.end()), expected);
    // The simulator holds the same mask, so both codes are on after the second request.
    EXPECT_EQ(model_.LogMask(1), expected);

    // Already on: no set-mask request, the logging state is on all the same.
    diag_->GetPacketListener().SetPhoneLoggingState(0);
    EXPECT_TRUE(diag_->DIAG_ModifyExtendedLogCodes(1, &sequencer, 1, 1));
    // Still the two requests from before; the unchanged mask was not sent again.
    EXPECT_EQ(handset_test::RequestsStartingWith(model_, {0x73, 0, 0, 0, 3, 0, 0, 0}).size(), 2u);
    EXPECT_TRUE(diag_->GetPacketListener().GetPhoneLoggingState());
    EXPECT_TRUE(LogHas("The log mask hasn't changed, so no Set Logging Mask operation will be executed"));

    // A code of another equipment is refused before anything is sent.
    const std::size_t mark = Mark();
    // The top four bits are 2, which does not fit equipment 1 in the call below.
    const std::uint16_t foreign = 0x2001;
    EXPECT_FALSE(diag_->DIAG_ModifyExtendedLogCodes(1, &foreign, 1, 1));
    EXPECT_TRUE(RequestsSince(mark).empty());
}

TEST_F(DiagFtm, AnswersAreCopiedIntoTheCallersAreasOnly) {
    // Log range: sixteen 32-bit values into a 16-byte area.
    std::uint8_t range[16 + 4] = {};
    // Four guard bytes behind the area; a copy of all 64 answered bytes would overwrite them.
    std::memset(range + 16, 0x5A, 4);
    // On entry the room in the area, on return the number of bytes written. Here 16 of the 64
    // answered bytes fit.
    std::uint16_t size = 16;
    ASSERT_TRUE(diag_->DIAG_SetExtendedLogMask(1, range, size));
    EXPECT_EQ(size, 16);
    // The second 32-bit value starts at index 4, and the low byte of 4095 (0x0FFF) is 0xFF.
    EXPECT_EQ(range[4], 0xFF);  // equipment 1: 4095
    EXPECT_EQ(range[16], 0x5A);

    // Build id texts longer than 127 characters are cut.
    const std::string revision(300, 'R');
    // Command byte and three zeros, then hardware 2 and model 3 as 32-bit values. The two texts
    // follow, each ended by a zero.
    Bytes answer = {0x7C, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    answer.insert(answer.end(), revision.begin(), revision.end());
    answer.push_back(0);
    answer.insert(answer.end(), {'M', 'O', 'D', 0});
    kora::sim::ScriptRule rule;
    rule.pattern.bytes = {0x7C};
    rule.answers = {Packet(answer)};
    rule.remaining = 1;
    model_.AddScript(rule);
    std::uint32_t hardware = 0;
    std::uint32_t model = 0;
    // Eight guard bytes behind the text area show a copy that runs past its size.
    char softwareRevision[kBuildIdTextSize + 8];
    std::memset(softwareRevision, 0x5A, sizeof softwareRevision);
    char modelText[kBuildIdTextSize];
    ASSERT_EQ(XRAL_DIAG_EXT_BUILD_ID_F(handle_, &hardware, &model, softwareRevision, modelText), 1);
    EXPECT_EQ(hardware, 2u);
    EXPECT_EQ(model, 3u);
    // 127 characters and the terminator: the text is cut but still ended properly.
    EXPECT_EQ(std::string(softwareRevision), std::string(127, 'R'));
    EXPECT_EQ(softwareRevision[kBuildIdTextSize], 0x5A);
    // The second text is found behind all 300 characters of the first, not behind the 127 that
    // were kept.
    EXPECT_STREQ(modelText, "MOD");
    EXPECT_TRUE(LogHas(",LOG_C_HIGH_LEVEL_STOP,DIAG_EXT_BUILD_ID_F( sMobSwRev = '"));
}

TEST_F(DiagFtm, TheLoopbackMustEchoExactly) {
    struct Case {
        const char* what;
        Bytes echo;
        bool connected;
    };
    // A good echo is the 11-byte request itself, 7B 00 and then 01 to 09. The bad ones differ in
    // the eighth, first or ninth data byte or lack the last one, so both ends and the length are
    // covered.
    const Case cases[] = {
        {"one byte differs", {0x7B, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x07, 0x09}, false},
        {"the first echoed byte differs", {0x7B, 0x00, 0x11, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09}, false},
        {"the ninth echoed byte differs", {0x7B, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x0A}, false},
        {"ten bytes", {0x7B, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}, false},
        {"the whole echo", {0x7B, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09}, true},
    };
    for (const Case& c : cases) {
        kora::sim::ScriptRule rule;
        rule.pattern.bytes = {0x7B};
        rule.answers = {Packet(c.echo)};
        // Good for one loopback, so each case is answered by its own echo.
        rule.remaining = 1;
        model_.AddScript(rule);
        const std::size_t mark = Mark();
        EXPECT_EQ(XRAL_IsPhoneConnected(handle_), c.connected ? 1 : 0) << c.what;
        // The version request follows only a good echo.
        EXPECT_EQ(RequestsSince(mark).size(), c.connected ? 2u : 1u) << c.what;
    }
}

TEST_F(DiagFtm, NvItemsAndEfsFiles) {
    // NV write: 200 bytes given, the first 128 sent.
    Bytes item(200);
    // Each byte holds its own index, so a copy that starts at the wrong place would show.
    for (std::size_t i = 0; i < item.size(); ++i)
        item[i] = static_cast<std::uint8_t>(i);
    // Preset to a value other than 0, so that the 0 checked below must come from the answer.
    std::uint16_t status = 0x55;
    ASSERT_TRUE(diag_->DIAG_NV_WRITE_EXT_F(0x1234, item.data(), 3, 200, status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(model_.NvItem(0x1234), Bytes(item.begin(), item.begin() + 128));
    // Shorter data is padded with zeros.
    ASSERT_TRUE(diag_->DIAG_NV_WRITE_EXT_F(0x0042, item.data(), 0, 2, status));
    Bytes padded(128, 0);
    // The two bytes sent are 0 and 1; the other 126 are padding.
    padded[1] = 1;
    EXPECT_EQ(model_.NvItem(0x0042), padded);

    // NV read: status 0 fills the data; another status leaves it alone.
    std::uint8_t data[128];
    std::memset(data, 0xEE, sizeof data);
    status = 0;
    ASSERT_TRUE(diag_->NV_Read(0x0042, data, sizeof data, status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(data[1], 1);
    std::memset(data, 0xEE, sizeof data);
    // The call returns true because the phone answered. Whether the item could be read is told by
    // the status alone, so a caller has to check both.
    ASSERT_TRUE(diag_->NV_Read(0x0777, data, sizeof data, status));
    EXPECT_EQ(status, 5);  // never written
    EXPECT_EQ(data[0], 0xEE);

    // EFS put: 1024 bytes go out, 1025 are refused before anything is sent.
    const Bytes file(1024, 0x5A);
    // The limit is inclusive: exactly 1024 bytes are accepted and stored whole.
    ASSERT_TRUE(diag_->EFS2_DIAG_Put("/nv/item_files/test", file.data(), 1024));
    EXPECT_EQ(model_.EfsFile("/nv/item_files/test"), file);
    const Bytes tooBig(1025, 0x5A);
    const std::size_t mark = Mark();
    EXPECT_FALSE(diag_->EFS2_DIAG_Put("/nv/item_files/big", tooBig.data(), 1025));
    EXPECT_TRUE(RequestsSince(mark).empty());
    EXPECT_TRUE(LogHas("XRAL_EFS2_DIAG_Put buffer size is too big. Item file max size is 1024 bytes, "));
}

TEST_F(DiagFtm, FtmResultLines) {
    diag_->LogFTM_Result(true, "FTM_SET_TX_ON", "power = %d", 23);
    diag_->LogFTM_Result(false, "FTM_SET_TX_OFF", "%s", "path 0");
    // The formatted text is cut to 1023 characters, but the closing bracket and the line end are
    // still written, as the last check shows.
    diag_->LogFTM_Result(true, "FTM_LONG", "%s", std::string(2000, 'x').c_str());
    EXPECT_TRUE(LogHas(",LOG_RET,FTM_SET_TX_ON (power = 23)"));
    EXPECT_TRUE(LogHas(",LOG_ERR,FTM_SET_TX_OFF(path 0) failed to a get response from HMSW"));
    EXPECT_TRUE(LogHas(",LOG_RET,FTM_LONG (" + std::string(1023, 'x') + ")\n"));
}

// A phone-server client that answers through the simulator's unframed entry
// and can be told to throw.
class FakePhoneServer : public IXRalPhoneServer {
  public:
    // Keeps a reference, so the model must outlive the server.
    explicit FakePhoneServer(HandsetModel& model) : model_(model) {}
    bool connect(std::int32_t, std::int32_t) override { return true; }
    void sendSync(std::uint16_t requestSize, const std::uint8_t* request, std::uint16_t& responseSize,
                  std::uint8_t* response, std::uint32_t) override {
        // Thrown before the response is touched, as when the server fails in the middle of an
        // exchange.
        if (throwText)
            throw std::runtime_error(*throwText);
        // The model is called directly, without framing or a port. The first packet alone is
        // handed back, and its delay is not observed.
        const auto packets = model_.HandleRequest(Bytes(request, request + requestSize));
        // Stays 0 if the model gives no answer, which tells the caller that nothing was received.
        responseSize = 0;
        if (!packets.empty()) {
            responseSize = static_cast<std::uint16_t>(packets[0].payload.size());
            std::memcpy(response, packets[0].payload.data(), responseSize);
        }
    }
    void addEventListener(CXRalEvents_Listener*, std::int32_t) override { ++listeners; }
    void removeEventListener(CXRalEvents_Listener*) override {
        // Counted down before the throw, so the test can see that the removal was asked for even
        // though it ends in an exception.
        --listeners;
        throw 7;  // anything else than a standard exception
    }
    // Empty means that sendSync answers normally; a text makes each call throw it.
    std::optional<std::string> throwText;
    int listeners = 0;

  private:
    HandsetModel& model_;
};

TEST(DiagFtmPhoneServer, ExchangesThroughTheClientAndItsExceptionsStayInside) {
    kora_test::ScratchFolder folder;
    HandsetModel model;
    FakePhoneServer server(model);
    {
        // Built directly on the server instead of through the API. The inner scope destroys it
        // before the second log is read.
        Diag_FTM object(&server, 12);
        ASSERT_TRUE(object.StartLogging(handset_test::WindowsName(folder / "zonr.txt").c_str()));
        object.SetLogFlags(0xFFFF);
        ASSERT_TRUE(object.Connect());
        // Connecting registers one listener, which ClosePort takes off again.
        EXPECT_EQ(server.listeners, 1);
        EXPECT_TRUE(object.IsPhoneConnected());

        // Time-outs 7 and 8 are kept but refused in this mode.
        EXPECT_FALSE(object.ConfigureTimeOut(7, 123));
        EXPECT_EQ(object.GetTimeOut(7), 123);
        // Asynchronous sending is refused when the object works through a server.
        EXPECT_FALSE(object.SendASync(1, reinterpret_cast<const std::uint8_t*>("\x00"), 100, 0));

        // From here on sendSync throws, and the connection check must return false instead of
        // letting the exception through.
        server.throwText = "port lost";
        EXPECT_FALSE(object.IsPhoneConnected());
        const std::string log = kora_test::ReadFileBytes(folder / "zonr.txt");
        EXPECT_NE(log.find("XRAL_ConfigureTimeOut() - error, this timeout cannot be set in ZONR mode"),
                  std::string::npos);
        EXPECT_NE(log.find("XRAL_SendASync() : FAIL in ZONR mode"), std::string::npos);
        EXPECT_NE(log.find("SEND SYNC Failed: exception thrown by ZONRServer, error msg = port lost"),
                  std::string::npos);
        // The loopback request is logged with its length of 11 and its bytes in hex.
        EXPECT_NE(log.find(",LOG_IO,SEND (11): 7B 00 01 02 03 04 05 06 07 08 09 "), std::string::npos);
        // Switches to a second file, so that the lines of ClosePort are found there.
        object.StartLogging(handset_test::WindowsName(folder / "zonr2.txt").c_str());
        object.ClosePort();
        EXPECT_EQ(server.listeners, 0);
    }
    const std::string log = kora_test::ReadFileBytes(folder / "zonr2.txt");
    // The int thrown by the server is not a std::exception, so it has no message and is logged as
    // unknown.
    EXPECT_NE(log.find("Unknown exception caught while removing an event listener in Diag_FTM::ClosePort()."),
              std::string::npos);
}

TEST(DiagFtmDefaults, ProbeFilesInTheCurrentDirectory) {
    kora_test::ScratchFolder folder;
    // Declared after the scratch folder and so destroyed before it: the process leaves the folder
    // before the folder goes.
    handset_test::ScopedCurrentDirectory here(folder.Root());
    {
        // Without the probe files: no log, the built-in connect delays.
        Diag_FTM object(7);
        EXPECT_FALSE(object.IsLoggingActive());
        EXPECT_EQ(object.GetTimeOut(1), 200);
        EXPECT_FALSE(std::filesystem::exists(folder / "BRIX_Log.txt"));
    }
    // The file is empty; that it exists is enough to start the log.
    folder.Write("BRIX_auto_start_log.txt", "");
    // Just the third line counts, giving 750. A longer name, a name of 300 characters, a missing
    // value and a number too large for 32 bits are passed over, and the last two do not disturb
    // the 750 already read.
    folder.Write("WLANEVKConfig.txt", "ConnectDelayX 5\n" + std::string(300, 'X') +
                                          " 9\nConnectDelay 750\n"
                                          "ConnectDelay\nConnectDelay 99999999999\n");
    Diag_FTM object(7);
    struct Expected {
        std::uint32_t id;
        std::int32_t ms;
    };
    // ConnectDelay changes both 1 and 2, which are 200 ms or another built-in value without the
    // file.
    for (const Expected& e : {Expected{0, 4000},
                              {1, 750},
                              {2, 750},
                              {3, 0},
                              {5, 10000},
                              {7, 900},
                              {8, 900},
                              {10, 10000},
                              {11, 150},
                              {12, 140},
                              {13, 3000},
                              {16, 5000},
                              {17, 2000},
                              {20, 500},
                              {21, 10000}})
        EXPECT_EQ(object.GetTimeOut(e.id), e.ms) << e.id;
    // The 900 ms of time-outs 7 and 8 have reached the serial port and its reader, not just the
    // table.
    EXPECT_EQ(object.GetSerialTransport().Port().GetWriteTimeout(), 900u);
    EXPECT_EQ(object.GetSerialTransport().GetReadTimeout(), 900u);
    EXPECT_EQ(object.GetSavedLogMask(), 0x421Fu);
    EXPECT_TRUE(object.IsLoggingActive());
    EXPECT_EQ(object.GetTextLog().GetFileName(), "BRIX_Log.txt");
    const std::string log = kora_test::ReadFileBytes(folder / "BRIX_Log.txt");
    EXPECT_NE(log.find(",LOG_FN,Start Log"), std::string::npos);
    // The log is already running when the defaults are set, so they appear in it.
    EXPECT_NE(log.find(",LOG_FN,XRAL_ConfigureTimeOut( eTimeOutId = 0, iNewValue_ms = 4000)"),
              std::string::npos);
    // Exactly one line each: the two bad ConnectDelay lines later in the file caused no further
    // setting.
    EXPECT_EQ(CountOf(log, "XRAL_ConfigureTimeOut( eTimeOutId = 1, iNewValue_ms = 750)"), 1u);
    EXPECT_EQ(CountOf(log, "XRAL_ConfigureTimeOut( eTimeOutId = 2, iNewValue_ms = 750)"), 1u);
    // The value of ConnectDelayX was not taken. The space before and the bracket after the 5 keep
    // 5000 and other longer numbers from matching.
    EXPECT_EQ(CountOf(log, "iNewValue_ms = 5)"), 0u);
    EXPECT_FALSE(object.GetTextLog().IsLogCategoryEnabled(0));
}

}  // namespace
