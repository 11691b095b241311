// The packet listener's routing, its sequencer store and the decoders of event
// reports and debug messages, fed with packets as the transport delivers them.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "XRalEventListener.h"
#include "listener_fixture.h"
#include "kora/win32_time.h"
#include "kora_sim/handset_model.h"
#include "kora_test/scoped_env.h"
#include "kora_test/test_files.h"

namespace {

using handset_test::ListenerTest;

using Bytes = std::vector<std::uint8_t>;
// Both append to the vector with the low byte first: Put16 of 0x4321 adds 21 43.
constexpr auto Put16 = kora::sim::PutLe16;
constexpr auto Put32 = kora::sim::PutLe32;

// An FTM sequencer status log packet (log code 0x117C, FTM log id 17).
Bytes SequencerLog(std::int32_t id, std::uint16_t seqStatus, std::uint32_t overrun,
                   std::uint8_t responseByte) {
    // The fields below take bytes 0 to 43, with the ID at 24. The two lengths of 60 are the 64
    // bytes of the whole packet less its first 4.
    Bytes p{0x10, 0x00};
    Put16(p, 60);
    Put16(p, 60);
    Put16(p, 0x117C);
    Put32(p, 0);
    Put32(p, 0);
    Put16(p, 17);
    Put16(p, seqStatus);
    Put32(p, 0);                               // command status
    Put32(p, static_cast<std::uint32_t>(id));  // ID
    Put32(p, 100);                             // EST
    Put32(p, 130);                             // AST
    Put32(p, overrun);
    Put32(p, 7);  // DUR
    // Fills only the new bytes, 44 to 63, and leaves the fields before them alone. Tests read byte
    // 48 to tell which report was kept.
    p.resize(64, responseByte);
    return p;
}

// A debug message (0x79) with arguments, format and file name (line 321,
// subsystem 5, mask 2); `count` overrides the argument count it announces.
Bytes DebugMessage(const std::vector<std::uint32_t>& args, const std::string& format,
                   const std::string& file = "ftm.c", int count = -1) {
    Bytes packet = kora::sim::HandsetModel::DebugMessage(args, format, file, 321, 5, 2);
    // The count is byte 2 of the packet. Changing it adds no arguments, so a packet can announce
    // more than it carries; the default of -1 keeps the true count.
    if (count >= 0)
        packet[2] = static_cast<std::uint8_t>(count);
    return packet;
}

TEST_F(ListenerTest, PacketsAreRoutedByTheirFirstByte) {
    // What to feed, whether phone logging is on, and how many packets each queue must then hold.
    // Two zeros mean that the packet went to neither of these queues.
    struct Case {
        Bytes packet;
        bool logging;
        int toAsync;
        int toResponses;
    };
    // The length 0x0E is given twice: 14 bytes follow the first 4, 18 in all. Log code 0x1234 is
    // not the sequencer's, so this packet shows plain routing without the sequencer store.
    const Bytes logPacket = {0x10, 0x00, 0x0E, 0x00, 0x0E, 0x00, 0x34, 0x12, 0,
                             0,    0,    0,    0,    0,    0,    0,    0xAA, 0xBB};
    // The same packet appears with logging on and off where the state matters. The size cases sit
    // just outside the limits: 1 byte, and 13,313 bytes where 13,312 are allowed.
    const Case cases[] = {
        {{0x00, 0x01, 0x02}, false, 0, 1},  // an answer, whatever the logging state
        {{0x4B, 0x0F, 0x00, 0x00}, true, 0, 1},
        {logPacket, false, 0, 0},  // log packets only while logging
        {logPacket, true, 1, 0},
        {{0x1F, 0x41, 0x00}, true, 1, 0},  // debug messages
        {{0x92, 0x00, 0x00}, true, 1, 0},
        {{0x99, 0x00, 0x00}, true, 1, 0},
        {{0x9C, 0x00, 0x00}, true, 1, 0},
        {{0x1F, 0x41, 0x00}, false, 0, 0},
        {{0x9D, 0x00, 0x00}, true, 0, 0},           // dropped
        {{0x60, 0x00, 0x00}, true, 0, 1},           // no event data: the answer to an event request
        {{0x00}, true, 0, 0},                       // under 2 bytes
        {Bytes(13313, 0x00), true, 0, 0},           // over 13,312 bytes
        {{0x98, 1, 2, 3, 4, 5, 6, 7}, true, 0, 0},  // a wrapped packet with nothing inside
    };
    for (const Case& c : cases) {
        // The counts below are per packet, so what the case before left behind must go first.
        async_.Flush();
        responses_.Flush();
        // This is the state of the phone's logging. The text log of the fixture is a separate
        // switch and stays on throughout.
        listener_.SetPhoneLoggingState(c.logging ? 1 : 0);
        Feed(c.packet);
        EXPECT_EQ(async_.GetCount(), c.toAsync)
            << "first byte " << int{c.packet[0]} << " size " << c.packet.size();
        EXPECT_EQ(responses_.GetCount(), c.toResponses) << "first byte " << int{c.packet[0]};
    }
    // The text log names packets by kind, not by queue: the 0x60 packet is written as ASYNC
    // although it went to the responses. Debug messages use a level of their own, LOG_IO_DEV.
    EXPECT_TRUE(HasLine(",LOG_IO,SYNC REC--listener--(3 bytes): 00 01 02 "));
    EXPECT_TRUE(HasLine(",LOG_IO,ASYNC REC--listener--(3 bytes): 60 00 00 "));
    EXPECT_TRUE(HasLine(",LOG_IO_DEV,    ASYNC REC (3 bytes): 1F 41 00 "));
}

TEST_F(ListenerTest, AWrappedLogPacketIsHandledAsTheLogPacketItCarries) {
    listener_.SetPhoneLoggingState(1);
    // The wrapper is 8 bytes, so the packet inside starts at offset 8, and the whole has 8 + 64 =
    // 72 bytes.
    Bytes wrapped{0x98, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    const Bytes log = SequencerLog(9, 1, 0, 0xCD);
    wrapped.insert(wrapped.end(), log.begin(), log.end());
    Feed(wrapped);
    // The report inside has status 1, so the flag proves that the inner packet also went through
    // the sequencer handling.
    EXPECT_TRUE(listener_.IsSequenceCompleted());
    XRalPacketSlot slot;
    ASSERT_TRUE(async_.PopPacket(slot));
    // The queue receives the 64 inner bytes without the wrapper, while the text log shows all 72
    // as they arrived.
    EXPECT_EQ(slot.m_Length, log.size());
    EXPECT_EQ(slot.m_Data[0], 0x10);
    EXPECT_TRUE(HasLine(",LOG_IO,ASYNC REC (72 bytes): " + [&] {
        std::string dump;
        // Room for two digits, the blank and the closing zero. The last byte also leaves a blank
        // at the end of the line, as the log writes it.
        char hex[4];
        for (auto b : wrapped) {
            std::snprintf(hex, sizeof hex, "%02X ", b);
            dump += hex;
        }
        return dump;
    }()));
}

TEST_F(ListenerTest, SequencerLogsAreKeptPerIdAndSetTheFlagsEvenWhileLoggingIsOff) {
    listener_.SetPhoneLoggingState(0);
    // Status 0 stores the report but does not complete the sequence. With logging off, nothing
    // reaches the async queue either.
    Feed(SequencerLog(5, 0, 0, 0x11));
    EXPECT_FALSE(listener_.IsSequenceCompleted());
    EXPECT_EQ(async_.GetCount(), 0);
    // GetSequenceResponse takes no size, so the buffer is made kSequenceResponseSize long, which
    // is more than the 64 bytes of the packet.
    std::vector<std::uint8_t> kept(kSequenceResponseSize);
    ASSERT_TRUE(listener_.GetSequenceResponse(5, kept.data()));
    EXPECT_EQ(kept[48], 0x11);
    EXPECT_EQ(kept[64], 0x00);  // past the packet: zero

    Feed(SequencerLog(5, 1, 1, 0x22));  // the same id again replaces the copy
    EXPECT_TRUE(listener_.IsSequenceCompleted());
    EXPECT_TRUE(listener_.IsOverrun());
    ASSERT_TRUE(listener_.GetSequenceResponse(5, kept.data()));
    EXPECT_EQ(kept[48], 0x22);
    // Two reports with the same id take one place in the store, and id 6, which was not reported,
    // is not found.
    EXPECT_EQ(listener_.SequenceResponseCount(), 1u);
    EXPECT_FALSE(listener_.GetSequenceResponse(6, kept.data()));
    // DELTA_T is not in the packet; it is AST less EST, 130 - 100 = 30.
    EXPECT_TRUE(
        HasLine(",LOG_ASYNC,FTM_LOG_SEQUENCER SEQ_STATUS=1, ID=5, EST=100, AST=130, DELTA_T=30, DUR=7, "
                "OVERRUN FLAG=1"));
    EXPECT_TRUE(HasLine(",LOG_ASYNC,Sequence Completed ID=5"));

    // The two flags and the stored reports are cleared by separate calls, so a caller starting
    // afresh needs all three.
    listener_.ClearSequenceCompleted();
    listener_.ClearOverrun();
    listener_.ClearSequenceResponses();
    EXPECT_FALSE(listener_.IsSequenceCompleted());
    EXPECT_FALSE(listener_.IsOverrun());
    EXPECT_EQ(listener_.SequenceResponseCount(), 0u);
}

// A handset that reports ever new sequence ids must not grow the store
// without end: the newest reports stay, as many as a sequence can hold, and
// the log says that reports were dropped.
TEST_F(ListenerTest, TheSequencerStoreKeepsTheNewestReportsAndLogsWhatItDropped) {
    const auto extra = static_cast<std::int32_t>(500);
    // 1020 + 500 = 1520 reports with ids 0 to 1519, so 500 of them cannot be kept.
    const auto total = static_cast<std::int32_t>(kMaxSequenceResponses) + extra;
    for (std::int32_t id = 0; id < total; ++id) {
        // The fill byte is the low byte of the id; for the last one, 1519, that is 0xEF.
        Feed(SequencerLog(id, 0, 0, static_cast<std::uint8_t>(id)));
        // After id 1019 the store is exactly full. Repeating id 1 now drops nothing but makes it
        // the newest, so the next new id pushes out 0 and the one after that pushes out 2.
        if (id == static_cast<std::int32_t>(kMaxSequenceResponses) - 1)
            Feed(SequencerLog(1, 0, 0, 0xEE));  // reported again: the newest now
    }
    EXPECT_EQ(listener_.SequenceResponseCount(), kMaxSequenceResponses);
    std::vector<std::uint8_t> kept(kSequenceResponseSize);
    // The newest id must be there, and 501 further down is the oldest of the first run to survive.
    // With id 1 that makes 1019 + 1 = 1020 reports.
    ASSERT_TRUE(listener_.GetSequenceResponse(total - 1, kept.data()));
    EXPECT_EQ(kept[48], static_cast<std::uint8_t>(total - 1));
    // Dropped, oldest first: 0, then 2 to 500 (1 was reported again late).
    ASSERT_TRUE(listener_.GetSequenceResponse(extra + 1, kept.data()));
    EXPECT_FALSE(listener_.GetSequenceResponse(extra, kept.data()));
    EXPECT_FALSE(listener_.GetSequenceResponse(0, kept.data()));
    EXPECT_FALSE(listener_.GetSequenceResponse(2, kept.data()));
    ASSERT_TRUE(listener_.GetSequenceResponse(1, kept.data()));
    // 0xEE is the repeated report; the first one for id 1 was filled with 0x01.
    EXPECT_EQ(kept[48], 0xEE);

    // The first drop writes a line and the other 499 stay silent, so a flood of ids cannot fill
    // the log.
    std::size_t dropLines = 0;
    for (const std::string& line : Lines())
        dropLines += line.find("is dropped") != std::string::npos ? 1 : 0;
    EXPECT_EQ(dropLines, 1u);  // one line, not one per report
    EXPECT_TRUE(HasLine(",LOG_ERR,FTM_LOG_SEQUENCER: more than 1020 sequence ids reported; the report of the "
                        "oldest, ID=0, is dropped (and so on for each further id)"));
    // The total is known only at the clear, which is why the summary line is written there.
    listener_.ClearSequenceResponses();
    EXPECT_TRUE(HasLine(",LOG_ERR,FTM_LOG_SEQUENCER: 500 reports were dropped, only the newest 1020 were kept"));
    EXPECT_EQ(listener_.SequenceResponseCount(), 0u);
    // The count starts again after a clear.
    Feed(SequencerLog(3, 1, 0, 0x33));
    // One report was stored and none dropped since the last clear, so no second summary may
    // appear. A drop count that was not reset would add one.
    listener_.ClearSequenceResponses();
    std::size_t countLines = 0;
    for (const std::string& line : Lines())
        countLines += line.find("reports were dropped") != std::string::npos ? 1 : 0;
    EXPECT_EQ(countLines, 1u);
}

TEST_F(ListenerTest, EventReportsBecomeRecordsAndLogLines) {
    listener_.SetPhoneLoggingState(1);
    // Event 256 with a 2-byte time stamp and five payload bytes (kind 3):
    // 2 + 2 + 1 + 5 = 10 bytes; then event 1 with an 8-byte stamp, no payload.
    Bytes events;
    // The low bits hold the event id, bits 13 and 14 the payload kind, and bit 15 marks the short
    // time stamp: 0x0100 + 0x6000 + 0x8000 = 0xE100. Kind 3 puts a length byte before its payload.
    Put16(events, static_cast<std::uint16_t>(256 | (3 << 13) | 0x8000));
    Put16(events, 0x4321);
    events.push_back(5);
    for (int b : {0xA1, 0xA2, 0xA3, 0xA4, 0xA5})
        events.push_back(static_cast<std::uint8_t>(b));
    Put16(events, 1);
    // With no upper bits set in the id word, the stamp takes the full 8 bytes and the event ends
    // after it: 2 + 8 = 10 bytes.
    events.insert(events.end(), 8, 0x07);
    Bytes packet{0x60};
    // The length is 10 + 10 = 20 and leaves out the two bytes added at the end. The walk has to
    // stop by this length, or it would take those bytes for a third event.
    Put16(packet, static_cast<std::uint16_t>(events.size()));
    packet.insert(packet.end(), events.begin(), events.end());
    packet.push_back(0xF1);  // the FCS bytes the transport leaves on
    packet.push_back(0xF2);
    Feed(packet);

    XRalEventRecord record;
    ASSERT_TRUE(records_.PopEventRecord(record));
    EXPECT_EQ(record.TimeStampLength(), 2);
    // The low byte of 0x4321 comes first.
    EXPECT_EQ(record.TimeStamp()[0], 0x21);
    EXPECT_EQ(record.EventId(), 256);
    EXPECT_EQ(record.PayloadLength(), 5);
    EXPECT_EQ(record.Payload()[4], 0xA5);
    ASSERT_TRUE(records_.PopEventRecord(record));
    EXPECT_EQ(record.TimeStampLength(), 8);
    EXPECT_EQ(record.EventId(), 1);
    EXPECT_EQ(record.PayloadLength(), 0);
    // The packet itself is queued once, as a whole, in addition to the two records made from it.
    EXPECT_EQ(async_.GetCount(), 1);
    EXPECT_TRUE(HasLine(",LOG_ASYNC,Event ID: 256, EVENT_BAND_CLASS_CHANGE"));
    EXPECT_TRUE(HasLine(",LOG_ASYNC, Event payload data: A1 A2 A3 A4 A5 "));
    // An id without a known name still gets its record and a log line with a substitute name.
    EXPECT_TRUE(HasLine(",LOG_ASYNC,Event ID: 1, EVENT_NOT_FOUND_IN_BRIX_LIST"));
}

TEST_F(ListenerTest, AnEventRunningPastTheEndStopsTheWalk) {
    // The announced length is passed on its own so that it can disagree with the bytes that
    // follow.
    const auto report = [](const Bytes& events, std::uint16_t announced) {
        Bytes packet{0x60};
        Put16(packet, announced);
        packet.insert(packet.end(), events.begin(), events.end());
        return packet;
    };
    Bytes good;
    // Kind 1 means a single payload byte with no length byte before it, so this event takes 2 + 2
    // + 1 = 5 bytes.
    Put16(good, static_cast<std::uint16_t>(700 | (1 << 13) | 0x8000));
    Put16(good, 0);
    good.push_back(0x42);
    Bytes cut;  // kind 3 announcing 200 payload bytes it does not have
    Put16(cut, static_cast<std::uint16_t>(701 | (3 << 13) | 0x8000));
    Put16(cut, 0);
    cut.push_back(200);
    cut.push_back(0x01);
    Bytes both = good;
    both.insert(both.end(), cut.begin(), cut.end());
    // The announced 5 + 6 = 11 bytes are right here; only the second event lies about its payload.
    // The good one before it must still become a record.
    Feed(report(both, static_cast<std::uint16_t>(both.size())));
    // An event-data length longer than the packet.
    Feed(report(good, 0x3000));
    // The second report announces 0x3000 = 12,288 bytes but holds 5. The walk must keep to what is
    // there and still deliver the event.
    EXPECT_EQ(records_.GetCount(), 2);  // the good event, twice
    int unmatched = 0;
    for (const auto& line : Lines())
        unmatched += line == ",LOG_ASYNC,Event ID: 9998, EVENT_BRIX_EVENT_UNMATCH_PAYLOAD_LENGTH";
    EXPECT_EQ(unmatched, 1);  // the second report ends exactly after its event
    EXPECT_TRUE(HasLine(",LOG_ASYNC,Event ID: 700, EVENT_PLOM_UNDEFINED_700"));
}

TEST_F(ListenerTest, DebugMessagesAreExpandedOrReportedAsUndecodable) {
    listener_.SetPhoneLoggingState(1);
    Feed(DebugMessage({3, 4}, "%d and %d"));
    // A character travels as a 32-bit argument like any number, so 'B' and 2 take one place each.
    Feed(DebugMessage({'B', 2}, "chain %c%d"));
    Feed(DebugMessage({0}, "name %s"));
    // The prefix is subsystem and mask, then file and line. The tab before the text survives
    // because Lines() cuts only up to the first tab, the one after the time stamp.
    EXPECT_TRUE(HasLine(",LOG_ASYNC,Debug Msg: 5.2 - ftm.c-321\t3 and 4"));
    EXPECT_TRUE(HasLine(",LOG_ASYNC,Debug Msg: 5.2 - ftm.c-321\tchain B2"));
    // A format that cannot be expanded costs only its text: the message still leaves a line in the
    // log.
    EXPECT_TRUE(
        HasLine(",LOG_ASYNC,Debug Msg (cannot display expanded text): ParseExtendedMessage returns fail."));
}

TEST(ParseExtendedMessage, OnlyIntegerAndCharacterConversionsOnTheTenArgumentsAreExpanded) {
    struct Case {
        std::vector<std::uint32_t> args;
        std::string format;
        bool ok;
        std::string expanded;
    };
    // Arguments the message lacks count as 0, hence "-1 0" from one argument. Short types are cut
    // as in C: 0x1FF as %hhu is 255, and 0x18001 as %hd is 0x8001, or -32767. A refused format
    // leaves the text empty.
    const Case cases[] = {
        {{3, 4}, "%d and %d", true, "3 and 4"},
        {{0xFFFFFFFF}, "%d %u", true, "-1 0"},
        {{0xAB, 7}, "%#x|%5.3d|%%", true, "0xab|  007|%"},
        {{0x1FF, 0x18001}, "%hhu %hd", true, "255 -32767"},
        {{0x7FFFFFFF}, "%ld %lx", true, "2147483647 0"},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "%d%d%d%d%d%d%d%d%d%d", true, "12345678910"},
        {{}, "no conversions", true, "no conversions"},
        {{}, "", true, ""},
        // A character is the low byte of its argument, with a width and '-'.
        {{0x141, 'b', 'c'}, "[%c][%-3c][%2c]", true, "[A][b  ][ c]"},
        {{'k', 7}, "%c=%d", true, "k=7"},
        {{0, 'z'}, "a%cz", true, "a"},  // a zero byte ends the text, as on the handset
        {{'A'}, "%.2c", false, ""},
        {{'A'}, "%05c", false, ""},
        {{'A'}, "%+c", false, ""},
        {{'A'}, "%lc", false, ""},
        {{'A'}, "%hc", false, ""},
        // Conversions that would misread the 32-bit arguments, or write.
        {{1}, "%s", false, ""},
        {{1}, "%ls", false, ""},
        {{1, 2}, "%lld", false, ""},
        {{1}, "%p", false, ""},
        {{1, 2}, "%*d", false, ""},
        {{1}, "%n", false, ""},
        {{1}, "%f", false, ""},
        {{1}, "%", false, ""},
        {{1}, "%d%d%d%d%d%d%d%d%d%d%d", false, ""},  // an eleventh conversion
    };
    for (const Case& c : cases) {
        const Bytes packet = DebugMessage(c.args, c.format);
        // A new message for each case, so no text of the case before can satisfy the comparison.
        XRalDebugMessage message;
        EXPECT_EQ(ParseExtendedMessage(packet.data(), packet.size(), message, nullptr), c.ok) << c.format;
        EXPECT_STREQ(message.m_Expanded, c.expanded.c_str()) << c.format;
    }
}

TEST(ParseExtendedMessage, HeaderFieldsAndTheBoundsOfItsTexts) {
    // Four arguments for one conversion: the arguments are kept whether or not the format uses
    // them.
    Bytes packet = DebugMessage({3, 4, 5, 6}, "v=%d", "a.c");
    XRalDebugMessage message;
    ASSERT_TRUE(ParseExtendedMessage(packet.data(), packet.size(), message, nullptr));
    EXPECT_EQ(message.m_ArgumentCount, 4);
    EXPECT_EQ(message.m_LineNumber, 321);
    EXPECT_EQ(message.m_SubsystemId, 5);
    EXPECT_EQ(message.m_FirstArguments[2], 5u);
    EXPECT_EQ(message.m_Arguments[3], 6u);
    EXPECT_STREQ(message.m_FileName, "a.c");

    // Each packet breaks one bound and is otherwise well formed. In the last, the result would
    // have 1999 + 1 + 9 = 2009 characters. The '%' case matters because the file name is refused
    // for it, not expanded.
    const Bytes refused[] = {
        DebugMessage(std::vector<std::uint32_t>(11, 1), "%d"),  // 11 arguments
        DebugMessage({1}, std::string(200, 'f')),               // format over 199
        DebugMessage({1}, "%d", std::string(200, 'n')),         // file name over 199
        DebugMessage({1}, "%d", "50%.c"),                       // '%' in the file name
        DebugMessage({1}, "%d", "", 4),                         // arguments past the end
        DebugMessage({1}, "%1999d %9d"),                        // expands to over 1,999 characters
    };
    for (const Bytes& bad : refused)
        EXPECT_FALSE(ParseExtendedMessage(bad.data(), bad.size(), message, nullptr));

    // Texts must end inside the packet.
    Bytes open = DebugMessage({1}, "%d", "file.c");
    // Takes away the byte that ends the file name, so reading on would leave the packet.
    open.pop_back();
    EXPECT_FALSE(ParseExtendedMessage(open.data(), open.size(), message, nullptr));
    Bytes noFormatEnd = DebugMessage({1}, "%d");
    // Keeps the 24 bytes before the format and the two characters of "%d", but not the zero after
    // them.
    noFormatEnd.resize(24 + 2);
    EXPECT_FALSE(ParseExtendedMessage(noFormatEnd.data(), noFormatEnd.size(), message, nullptr));
    // Too short for a header, and its first byte is not that of this message type (0x79).
    const Bytes other{0x1F, 0, 0};
    EXPECT_FALSE(ParseExtendedMessage(other.data(), other.size(), message, nullptr));
}

TEST(ParseExtendedMessage, RefusalsAreLoggedWithTheirTexts) {
    kora_test::ScratchFolder folder;
    // The log is given a path with a drive letter, while the test reads the same file through its
    // folder. The part after the drive must therefore be relative to the test root.
    const std::string name =
        "C:\\" + std::filesystem::relative(folder / "p.txt", kora_test::TestRoot()).string();
    DataLogFileHandler log;
    log.SetFileName(name.c_str());
    log.SetTextLogging(true);
    // Only this level is let through, so the lines are found below only if refusals are logged as
    // errors.
    log.SetLevelMask(LOG_ERR);
    XRalDebugMessage message;
    const Bytes many = DebugMessage(std::vector<std::uint32_t>(11, 1), "%d");
    // The result is not looked at here; only the line left in the log matters.
    ParseExtendedMessage(many.data(), many.size(), message, &log);
    const Bytes longText = DebugMessage({1}, "%1999d %9d");
    ParseExtendedMessage(longText.data(), longText.size(), message, &log);
    // The log is still open at this point, so its lines must already have been written to the
    // file.
    const std::string text = kora_test::ReadFileBytes(folder / "p.txt");
    // Searches for a part of the text because a time stamp comes before it and more text after it.
    EXPECT_NE(
        text.find(
            ",LOG_ERR,Debug Msg: Bad NUM_ARGS (11) exceeded max num supported arguments (10) at file - "),
        std::string::npos);
    // The search ends at the bracket, so the test does not depend on the number printed there.
    EXPECT_NE(text.find(",LOG_ERR,Debug Msg: 5.2 - sprintf returns a bad value ("), std::string::npos);
}

}  // namespace
