// The listener's technology log handlers, fed log packets as the transport
// delivers them: the lines they write, their seen flags, the capture buffers,
// and short or truncated logs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "XRalEventListener.h"
#include "kora_sim/handset_model.h"
#include "kora_test/sha256.h"
#include "listener_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;
// Both helpers append to the end of the vector, low byte first, so the order of the calls below
// fixes each field's offset.
constexpr auto Put16 = kora::sim::PutLe16;
constexpr auto Put32 = kora::sim::PutLe32;

// The payload begins at packet byte 16, after a length field at bytes 2-3 and a time stamp at
// bytes 8-15. The length field counts from byte 4, so it is 12 plus the payload size; the offsets
// and cut lengths in the tests follow from this.
Bytes Log(std::uint16_t logCode, const Bytes& payload = {}) {
    return kora::sim::HandsetModel::LogPacket(logCode, payload);
}

// An FTM log (0x117C) whose payload starts with the FTM log identifier.
Bytes FtmLog(std::uint16_t ftmLogId, const Bytes& rest = {}) {
    // The identifier takes packet bytes 16 and 17, which puts the first byte of `rest` at packet
    // byte 18.
    Bytes payload;
    Put16(payload, ftmLogId);
    payload.insert(payload.end(), rest.begin(), rest.end());
    return Log(0x117C, payload);
}

// A log whose payload has `bytes` at payload offsets 0, 1, ...
Bytes WithPayloadAt(std::uint16_t logCode, std::size_t payloadOffset, const Bytes& bytes) {
    Bytes payload(payloadOffset, 0);
    payload.insert(payload.end(), bytes.begin(), bytes.end());
    return Log(logCode, payload);
}

// `size` is the length the log claims and `payloadBytes` the number of audio bytes it really
// carries; they are separate so that a test can make them disagree. The audio starts at packet
// byte 44, after seven 32-bit words.
Bytes WcnssAudio(std::uint32_t source, std::uint32_t size, std::size_t payloadBytes) {
    Bytes payload;
    Put32(payload, 0xA1A2A3A4);  // word at 16
    Put32(payload, source);      // 20
    for (std::uint32_t w = 0; w < 4; ++w)
        Put32(payload, 0xB0 + w);  // 24 .. 36
    Put32(payload, size);          // 40
    // Each audio byte is its own index modulo 256, so a byte copied to the wrong place shows up.
    for (std::size_t i = 0; i < payloadBytes; ++i)
        payload.push_back(static_cast<std::uint8_t>(i));
    return Log(0x1558, payload);
}

// There is no identifier ahead of the payload as in FTM logs: the first NCI byte is packet byte
// 16.
Bytes Nfc(const Bytes& payload) {
    return Log(0x1802, payload);
}

Bytes Ant(const Bytes& afterId) {
    return FtmLog(13, afterId);
}

// Tests either feed the inherited `listener_`, whose flags and buffers last through the test, or
// call LinesOf, which starts from a clean listener. Both write to the same log. Inside the class
// `Lines` names the inherited function, so the vector alias has to be written `::Lines`.
class TechnologyLogTest : public handset_test::ListenerTest {
  protected:
    std::size_t Mark() const { return Lines().size(); }
    ::Lines Since(std::size_t mark) const {
        // One local copy gives both iterators the same container. The mark must not exceed the
        // number of lines, so it has to be taken before the packets are fed.
        const ::Lines all = Lines();
        return ::Lines(all.begin() + static_cast<long>(mark), all.end());
    }
    // The lines a fresh listener writes for the packets.
    ::Lines LinesOf(const std::vector<Bytes>& packets) {
        // Seen flags and capture buffers start empty here, so one case can't affect the next,
        // while packets of the same call share them. That is what lets a case show the difference
        // between a first and a repeated event.
        CXRalEventListener fresh(&async_, &responses_, &records_);
        fresh.SetTextLog(&log_);
        // The text log is shared with earlier calls, so only lines after this mark belong to these
        // packets.
        const std::size_t mark = Mark();
        for (const Bytes& packet : packets)
            fresh.HandleEvent(static_cast<std::int32_t>(packet.size()), packet.data(), 0, 0, 0, 0);
        return Since(mark);
    }
};

TEST_F(TechnologyLogTest, EdgeCasesAsPackets) {
    const std::string per = ",LOG_ASYNC,1XEVDO NS Event: FTM_EVDO_NS_Event_PER_Update";
    const std::string perFirst = ",LOG_RET,1XEVDO NS Event: FTM_EVDO_NS_Event_PER_Update";
    Bytes mcInvalid(7, 0);
    // The high four bits are set on purpose: 0xF5 must be reported as carrier id 5, not 245.
    mcInvalid[6] = 0xF5;  // carrier id 5 in the low four bits
    // Appended after the seven bytes, at payload offset 7. The channel is in the low 11 bits and
    // the band class above them: 3 * 2048 + 283 = 6427 must be read back as band class 3, channel
    // 283.
    Put16(mcInvalid, (3u << 11) | 283u);
    Bytes mcValid(7, 0);
    mcValid[6] = 0x02;
    Put16(mcValid, 0);
    // Id 3 lands at packet byte 18, the status 1 at 19, the frequency at 20-21 and the scrambling
    // code at 22-23, 24 bytes in all.
    Bytes acquire{3, 1};
    Put16(acquire, 10700);
    Put16(acquire, 300);
    struct Case {
        const char* what;
        std::vector<Bytes> packets;
        ::Lines lines;
    };
    // The expected lines are the full output in order, so an extra line fails a case as surely as
    // a missing one. A packet that writes nothing adds no entry: the three GSM packets give two
    // lines because id 8 is silent. Note that 0x1005 selects the GSM table only as an FTM log
    // identifier; as a log code of its own it gives nothing.
    const Case cases[] = {
        {"the first PER log adds the event at LOG_RET, the second does not",
         {Log(0x1068), Log(0x1068)},
         {",LOG_ASYNC,FTM_EVDO_NS_Log_PER", per, perFirst, ",LOG_ASYNC,FTM_EVDO_NS_Log_PER", per}},
        {"finger info in searcher state 1: no event",
         {WithPayloadAt(0x108A, 0, {1})},
         {",LOG_ASYNC,FTM_EVDO_NS_Log_FingerInfo", ",LOG_ASYNC,Searcher state = 1"}},
        {"finger info in searcher state 0: deassign",
         {WithPayloadAt(0x108A, 0, {0})},
         {",LOG_ASYNC,FTM_EVDO_NS_Log_FingerInfo", ",LOG_ASYNC,Searcher state = 0",
          ",LOG_ASYNC,1XEVDO NS Event: FTM_EVDO_NS_Event_Deassign",
          ",LOG_RET,1XEVDO NS Event: FTM_EVDO_NS_Event_Deassign"}},
        {"summaries give their event only",
         {Log(0x1084), Log(0x1069), Log(0x1192), Log(0x1296), Log(0x129C)},
         {",LOG_ASYNC,1XEVDO NS Event: FTM_EVDO_NS_Event_FWD_Stat_Summary_Update",
          ",LOG_RET,1XEVDO NS Event: FTM_EVDO_NS_Event_FWD_Stat_Summary_Update",
          ",LOG_ASYNC,1XEVDO NS Event: FTM_EVDO_NS_Event_Power_Update",
          ",LOG_RET,1XEVDO NS Event: FTM_EVDO_NS_Event_Power_Update",
          ",LOG_ASYNC,1XEVDO NS Event: FTM_EVDO_NS_Event_RevA_SU_FWD_Stat_Summary_Update",
          ",LOG_RET,1XEVDO NS Event: FTM_EVDO_NS_Event_RevA_SU_FWD_Stat_Summary_Update",
          ",LOG_ASYNC,1XEVDO NS Event: FTM_EVDO_NS_Event_MC_Airlink_Summary_Update",
          ",LOG_RET,1XEVDO NS Event: FTM_EVDO_NS_Event_MC_Airlink_Summary_Update",
          ",LOG_ASYNC,1XEVDO NS Event: FTM_EVDO_NS_Event_MC_Power_Update",
          ",LOG_RET,1XEVDO NS Event: FTM_EVDO_NS_Event_MC_Power_Update"}},
        {"0x12A2 with carrier id 5",
         {WithPayloadAt(0x12A2, 0, mcInvalid)},
         {",LOG_ERR,MC Throughput log packet 0x12A2 received with invalid carrier id = 5, band class = 3, "
          "channel = 283.",
          ",LOG_ASYNC,1XEVDO NS Event: FTM_EVDO_NS_Event_MC_SU_FWD_Stat_Summary_Update",
          ",LOG_RET,1XEVDO NS Event: FTM_EVDO_NS_Event_MC_SU_FWD_Stat_Summary_Update"}},
        {"0x12A2 with carrier id 2",
         {WithPayloadAt(0x12A2, 0, mcValid)},
         {",LOG_ASYNC,1XEVDO NS Event: FTM_EVDO_NS_Event_MC_SU_FWD_Stat_Summary_Update",
          ",LOG_RET,1XEVDO NS Event: FTM_EVDO_NS_Event_MC_SU_FWD_Stat_Summary_Update"}},
        {"CDMA2000 finger info and the two rate determinations",
         {Log(0x119A), Log(0x119C), Log(0x10C9), Log(0x10D9), Log(0x10D9)},
         {",LOG_ASYNC,FTM_CDMA2000_NS_Log_FingerInfo", ",LOG_ASYNC,FTM_CDMA2000_NS_Log_FingerInfo",
          ",LOG_ASYNC,CDMA2000 NS Event: FTM_CDMA2000_NS_Event_RDA_Update",
          ",LOG_RET,CDMA2000 NS Event: FTM_CDMA2000_NS_Event_RDA_Update",
          ",LOG_ASYNC,CDMA2000 NS Event: FTM_CDMA2000_NS_Event_RDA2_Update",
          ",LOG_RET,CDMA2000 NS Event: FTM_CDMA2000_NS_Event_RDA2_Update",
          ",LOG_ASYNC,CDMA2000 NS Event: FTM_CDMA2000_NS_Event_RDA2_Update"}},
        {"GSM ids 5, 65 and 8", {FtmLog(0x1005, {5}), FtmLog(0x1005, {65}), FtmLog(0x1005, {8})},
         {",LOG_ASYNC,LOG_FTM2_STOP_GSM_MODE_CNF", ",LOG_ASYNC,FTM_LOG_EGPRS_BER_MAC_PH_DATA_IND"}},
        {"GSM id 1 with its two bytes",
         {FtmLog(0x1005, {1, 7, 9})},
         {",LOG_ASYNC,LOG_FTM2_SELECT_SPECIFIC_BCCH_CNF",
          ",LOG_ASYNC,         LOG_FTM2_SELECT_SPECIFIC_BCCH_CNF.bSCCH_Found = 7",
          ",LOG_ASYNC,            LOG_FTM2_SELECT_SPECIFIC_BCCH_CNF.iSchData = 9"}},
        {"WCDMA acquisition with its 16-bit values",
         {FtmLog(0x1006, acquire)},
         {",LOG_ASYNC,LOG_FTM2_WCDMA_ACQUIRE_CNF ", ",LOG_ASYNC,        LOG_FTM2_WCDMA_ACQUIRE_CNF.status = 1",
          ",LOG_ASYNC,     LOG_FTM2_WCDMA_ACQUIRE_CNF.frequency = 10700",
          ",LOG_ASYNC,      LOG_FTM2_WCDMA_ACQUIRE_CNF.scr_code = 300"}},
        {"TD-SCDMA has ids 0-7 only", {FtmLog(0x1122, {64, 1}), FtmLog(0x1122, {7})},
         {",LOG_ASYNC,LOG_FTM2_TDSCDMA_RL_FAILURE_IND"}},
        {"WCDMA AGC", {FtmLog(0x1004)}, {",LOG_ASYNC,        LOG_FTM2_LOG_WCDMA_AGC detected"}},
        {"the AGC logs of 1xEV-DO and CDMA2000 and unknown logs give nothing",
         {FtmLog(4), FtmLog(5), FtmLog(6), FtmLog(7), FtmLog(0x1007), Log(0x1234), Log(0x1005)},
         {}},
        {"an NFC notification",
         {Nfc({0x61, 0x05})},
         {",LOG_ASYNC,Received NFC FTM Log 0x1802.  Log is copied to the internal NFC FTM log buffer.",
          ",LOG_ASYNC,NCI Notification( len = 2, payload =  61 05 )",
          ",LOG_ASYNC,NCI Notification type = RF_INTF_ACTIVATED_NTF"}},
        {"WCNSS audio from another source",
         {WcnssAudio(0x1004, 4, 4)},
         {",LOG_ASYNC,Received WCNSS AUDIO Log (0x1558). Audio Source (0x1004) is NOT the desired Audio Source "
          "(0x1003). Log is NOT copied to the internal WCNSS AUDIO log buffer"}},
        {"WCNSS audio over 960 bytes",
         {WcnssAudio(0x1003, 1000, 1000)},
         {",LOG_ERR,Received WCNSS AUDIO Log (0x1558). Payload size 1000 exceeds buffer size "
          "(WCNSS_AUDIO_LOG_PAYLOAD_MAX_SIZE = 960). Audio payload data has been truncated",
          ",LOG_ASYNC,Received WCNSS AUDIO Log (0x1558).  Log is copied to the internal WCNSS AUDIO log buffer at "
          "index 0"}},
    };
    // The label is printed on a mismatch, and EXPECT lets the remaining cases run.
    for (const Case& c : cases)
        EXPECT_EQ(LinesOf(c.packets), c.lines) << c.what;
}

TEST_F(TechnologyLogTest, NotificationTypes) {
    struct Case {
        Bytes payload;
        const char* type;
    };
    // The type comes from the message kind in the top three bits of the first byte, the group in
    // its low four bits and the opcode in the low six bits of the second. For example 0x45 & 0x3F
    // is 5, the same opcode as 0x05, whereas 0x40 in the first byte is not a notification and
    // stays unknown.
    const Case cases[] = {
        {{0x71, 0x05}, "RF_INTF_ACTIVATED_NTF"},  // bit 4 of the first byte is not looked at
        {{0x61, 0x45}, "RF_INTF_ACTIVATED_NTF"},  // nor the top bits of the opcode
        {{0x60, 0x00}, "CORE_RESET_NTF"},
        {{0x60, 0x08}, "CORE_INTERFACE_ERROR_NTF"},
        {{0x60, 0x01}, "UNKNOWN_NTF"},
        {{0x61, 0x0A}, "RF_NFCEE_DISCOVERY_REQ_NTF"},
        {{0x62, 0x00}, "NFCEE_DISCOVER_NTF"},
        {{0x62, 0x01}, "UNKNOWN_NTF"},
        {{0x6F, 0x3F, 0x01}, "PROPRIETARY_NTF"},
        {{0x40, 0x00}, "UNKNOWN_NTF"},
        {{0x61}, "UNKNOWN_NTF"},  // one byte: no opcode to look at
        {{}, "UNKNOWN_NTF"},
    };
    for (const Case& c : cases) {
        const ::Lines lines = LinesOf({Nfc(c.payload)});
        // An assertion that stops the test, because the next line indexes the third entry: the
        // copy notice, the bytes, then the type.
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[2], std::string(",LOG_ASYNC,NCI Notification type = ") + c.type) << lines[1];
    }
}

// Every name and value line of the three FTM2 tables, ids 0 to 127, with the
// bytes 11 22 33 44 55 from offset 19, by a digest of the texts as given
// (name, then its value lines; one per line).
TEST_F(TechnologyLogTest, Ftm2TablesByDigest) {
    // Ids that write nothing leave no trace in the text, and the id itself is not recorded; the
    // digest covers the lines and their order.
    std::string text;
    for (const std::uint16_t table : {std::uint16_t{0x1005}, std::uint16_t{0x1006}, std::uint16_t{0x1122}}) {
        for (int id = 0; id < 128; ++id) {
            for (const std::string& line :
                 LinesOf({FtmLog(table, {static_cast<std::uint8_t>(id), 0x11, 0x22, 0x33, 0x44, 0x55})})) {
                // Searching backwards from position 0 can only match at the start, so this is a
                // prefix test. It also guards the fixed cut that follows.
                ASSERT_EQ(line.rfind(",LOG_ASYNC,", 0), 0u) << line;
                // 11 is the length of ",LOG_ASYNC,".
                text += line.substr(11) + "\n";
            }
        }
    }
    // Changing one character or swapping two lines in any table changes the digest. A failure
    // doesn't say which line differs, so compare the collected text to find it.
    EXPECT_EQ(kora_test::Sha256Hex(text), "ec4f4bed2efca65b7b1eb600f5c79b3e1f59771f45e6d7e9d1b66eabcab82c61");
}

TEST_F(TechnologyLogTest, AntBufferCountsFiltersAndFills) {
    // Filtered: bytes 19 and 21 are 0x40 and 1.
    Feed(Ant({0x00, 0x40, 0x00, 0x01}));
    EXPECT_EQ(listener_.AntLogCount(), 0);
    EXPECT_TRUE(Lines().empty());
    // Packet bytes 19 and 21 are 0xA1 and 0xA3 here, so the filter lets these through.
    const Bytes first = Ant({0xA0, 0xA1, 0xA2, 0xA3, 0xA4});
    for (int i = 0; i < 254; ++i)
        Feed(first);
    EXPECT_FALSE(listener_.IsAntLogFull());
    std::size_t mark = Mark();
    Feed(first);
    // The full notice comes with the log that takes the last slot, the 255th, after that log's own
    // copy line.
    EXPECT_EQ(Since(mark),
              (::Lines{",LOG_ASYNC,Received ANT FTM Log 0x117C.  Log is copied to the internal ANT FTM log buffer.",
                       ",LOG_ASYNC,Buffer is full!"}));
    EXPECT_EQ(listener_.AntLogCount(), 255);
    EXPECT_TRUE(listener_.IsAntLogFull());
    mark = Mark();
    Feed(first);
    Feed(Ant({0x00, 0x40, 0x00, 0x01}));  // full comes first
    // Two identical lines: the filtered packet is reported like the other because the full check
    // runs before the filter.
    EXPECT_EQ(Since(mark), ::Lines(2, ",LOG_ASYNC,Received ANT FTM log.  Buffer is already full. Log is NOT copied "
                                      "internal Bluetooth FTM log buffer!"));
    EXPECT_EQ(listener_.AntLogCount(), 255);

    XRalCaptureEntry entry;
    ASSERT_TRUE(listener_.GetAntLogEntry(254, entry));
    EXPECT_EQ(entry.m_PayloadLength, 5);  // log length 12 + 2 + 5, less 14
    // Six bytes are read although five were stored, to show that the entry is zero after its
    // payload.
    EXPECT_EQ(Bytes(entry.m_Payload, entry.m_Payload + 6), (Bytes{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0x00}));
    EXPECT_EQ(Bytes(entry.m_TimeStamp, entry.m_TimeStamp + 8), Bytes(first.begin() + 8, first.begin() + 16));
    // Indexes start at 0, so with 255 entries 254 is the last and 255 is refused.
    EXPECT_FALSE(listener_.GetAntLogEntry(255, entry));
}

TEST_F(TechnologyLogTest, CapturesAreCutTo258BytesAndNfcFillsAtAThousand) {
    // The log length is 12 + 2 + 300, which leaves 300 payload bytes before the cut.
    Feed(Ant(Bytes(300, 0x5A)));
    XRalCaptureEntry entry;
    ASSERT_TRUE(listener_.GetAntLogEntry(0, entry));
    EXPECT_EQ(entry.m_PayloadLength, 258);

    for (int i = 0; i < 999; ++i)
        Feed(Nfc({0x61, 0x05}));
    EXPECT_FALSE(listener_.IsNfcLogFull());
    std::size_t mark = Mark();
    // The thousandth log is also the overlong one, so cutting the payload and filling the buffer
    // are checked together.
    Feed(Nfc(Bytes(300, 0x6F)));
    const ::Lines lines = Since(mark);
    ASSERT_EQ(lines.size(), 4u);
    // Each byte prints as a space and two hex digits, and " )" closes the line: 3 * 258 + 2
    // characters after the prefix. The printed length and bytes are thus those after the cut.
    EXPECT_EQ(lines[1].size(), std::string(",LOG_ASYNC,NCI Notification( len = 258, payload = ").size() + 3 * 258 + 2);
    EXPECT_EQ(lines[3], ",LOG_ASYNC,Buffer is full!");
    EXPECT_EQ(listener_.NfcLogCount(), 1000);
    mark = Mark();
    Feed(Nfc({0x61, 0x05}));
    EXPECT_EQ(Since(mark), (::Lines{",LOG_ASYNC,Received NFC FTM log.  Buffer is already full. Log is NOT copied "
                                    "internal NFC FTM log buffer!"}));
    EXPECT_EQ(listener_.NfcLogCount(), 1000);
}

TEST_F(TechnologyLogTest, WcnssAudioKeepsItsEntriesAndFills) {
    Feed(WcnssAudio(0x1003, 1000, 1000));
    Feed(WcnssAudio(0x1004, 8, 8));  // not counted, and its entry stays clear
    Feed(WcnssAudio(0x1003, 16, 16));
    EXPECT_EQ(listener_.WcnssAudioLogIndex(), 2u);
    // The total adds what was stored, 960 of the first log's 1000 bytes, so it is 976.
    EXPECT_EQ(listener_.WcnssAudioPayloadTotal(), 960u + 16u);
    XRalAudioCaptureEntry entry;
    ASSERT_TRUE(listener_.GetWcnssAudioLogEntry(0, entry));
    EXPECT_EQ(entry.m_Word16, 0xA1A2A3A4u);
    EXPECT_EQ(entry.m_AudioSource, 0x1003u);
    EXPECT_EQ(entry.m_Words[0], 0xB0u);
    // The fifth word is the size field as received. It keeps 1000 although only 960 bytes were
    // stored, so it can't be used as the stored length.
    EXPECT_EQ(entry.m_Words[4], 1000u);
    // 959 modulo 256 is 191.
    EXPECT_EQ(entry.m_Payload[959], static_cast<std::uint8_t>(959));
    ASSERT_TRUE(listener_.GetWcnssAudioLogEntry(1, entry));
    EXPECT_EQ(entry.m_Words[4], 16u);
    // Entry 2 lies beyond the two that were stored and can still be read, unlike an unfilled ANT
    // entry; its source is 0 because nothing was written there.
    ASSERT_TRUE(listener_.GetWcnssAudioLogEntry(2, entry));
    EXPECT_EQ(entry.m_AudioSource, 0u);

    const Bytes small = WcnssAudio(0x1003, 4, 4);
    // Two entries are already stored, so this brings the index to 4095 and leaves one slot free.
    for (std::uint32_t i = 2; i < 4095; ++i)
        Feed(small);
    std::size_t mark = Mark();
    Feed(small);
    EXPECT_EQ(Since(mark), (::Lines{",LOG_ASYNC,Received WCNSS AUDIO Log (0x1558).  Log is copied to the internal "
                                    "WCNSS AUDIO log buffer at index 4095",
                                    ",LOG_ASYNC,WCNSS AUDIO Log Buffer is full!"}));
    EXPECT_TRUE(listener_.IsWcnssAudioLogFull());
    mark = Mark();
    Feed(small);
    Feed(WcnssAudio(0x1004, 4, 4));
    // A full audio buffer drops logs without a line, whatever their source, where the ANT and NFC
    // buffers report each refused log.
    EXPECT_TRUE(Since(mark).empty());
    EXPECT_EQ(listener_.WcnssAudioLogIndex(), 4096u);
}

TEST_F(TechnologyLogTest, WithoutATextLogFlagsAndCountsStillChange) {
    listener_.SetTextLog(nullptr);
    Feed(Log(0x1068));
    Feed(Log(0x10C9));
    Feed(Ant({1, 2, 3, 4}));
    Feed(Nfc({0x61, 0x05}));
    Feed(WcnssAudio(0x1003, 4, 4));
    // Event 6 is the one set by the PER log 0x1068, and CDMA2000 event 3 the one set by 0x10C9.
    // Event 8 was not fed and must stay clear.
    EXPECT_TRUE(listener_.IsEvdoEventSeen(6));
    EXPECT_FALSE(listener_.IsEvdoEventSeen(8));
    EXPECT_TRUE(listener_.IsCdma2000EventSeen(3));
    EXPECT_EQ(listener_.AntLogCount(), 1);
    EXPECT_EQ(listener_.NfcLogCount(), 1);
    EXPECT_EQ(listener_.WcnssAudioLogIndex(), 1u);
    EXPECT_TRUE(Lines().empty());
    // The first PER with a log attached is not the first any more.
    listener_.SetTextLog(&log_);
    Feed(Log(0x1068));
    // There is no LOG_RET line: the flag was already set while no log was attached.
    EXPECT_EQ(Lines(), (::Lines{",LOG_ASYNC,FTM_EVDO_NS_Log_PER",
                                ",LOG_ASYNC,1XEVDO NS Event: FTM_EVDO_NS_Event_PER_Update"}));
}

// A log cut below the fields its handler reads is ignored; at that length it
// is handled. Capture logs whose length field is too small, or claims more
// than arrived, are ignored too.
TEST_F(TechnologyLogTest, ShortAndTruncatedLogsAreIgnored) {
    Bytes mc(7, 0);
    mc[6] = 0x05;
    Put16(mc, 0x1234);
    Bytes acquire{3, 1};
    Put16(acquire, 10700);
    Put16(acquire, 300);
    struct Case {
        const char* what;
        Bytes packet;
        // One byte less must write nothing, and exactly this length must write at least one line.
        std::size_t shortest;  // the shortest length that is handled
    };
    // The limits follow from the last field read. 0x12A2 needs its 16-bit word at packet bytes
    // 23-24, hence 25; WCNSS audio from another source is turned away once the source word at
    // 20-23 is there, hence 24, while the desired source needs all 44 + 8 bytes.
    const Case cases[] = {
        {"PER", Log(0x1068), 8},
        {"finger info", WithPayloadAt(0x108A, 0, {2}), 17},
        {"0x12A2", WithPayloadAt(0x12A2, 0, mc), 25},
        {"CDMA2000 finger info", Log(0x119A), 8},
        {"WCDMA AGC", FtmLog(0x1004), 18},
        {"GSM id 1", FtmLog(0x1005, {1, 7, 9}), 21},
        {"WCDMA id 3", FtmLog(0x1006, acquire), 24},
        {"TD-SCDMA id 3", FtmLog(0x1122, {3, 1, 0x10, 0x27}), 22},
        {"ANT", Ant({1, 2, 3, 4}), 22},
        {"NFC (an empty payload is a payload)", Nfc({0x61, 0x05}), 16},
        {"WCNSS audio, another source", WcnssAudio(0x1004, 8, 8), 24},
        {"WCNSS audio", WcnssAudio(0x1003, 8, 8), 52},
    };
    for (const Case& c : cases) {
        // Stops the test before a cut could run past the end of a packet that was built too short.
        ASSERT_GE(c.packet.size(), c.shortest) << c.what;
        for (std::size_t length = 2; length < c.shortest; ++length) {
            Bytes cut(c.packet.begin(), c.packet.begin() + static_cast<long>(length));
            // The capture logs are cut with their length field telling the truth.
            if (length >= 4) {
                // One byte is enough for the length, since the longest case is 52 bytes and gives
                // 48.
                cut[2] = static_cast<std::uint8_t>(length - 4);
                cut[3] = 0;
            }
            EXPECT_TRUE(LinesOf({cut}).empty()) << c.what << " cut to " << length;
        }
        Bytes whole(c.packet.begin(), c.packet.begin() + static_cast<long>(c.shortest));
        // Some packets are built longer than their limit, such as the 16-byte PER log cut to 8, so
        // the length field has to be brought down with them. Its high byte is already 0 at these
        // sizes.
        whole[2] = static_cast<std::uint8_t>(c.shortest - 4);
        EXPECT_FALSE(LinesOf({whole}).empty()) << c.what << " at " << c.shortest;
    }
    // Length fields below the capture headers, or beyond the bytes received.
    Bytes ant = Ant({1, 2, 3, 4});
    // An ANT log must count at least 14 bytes, 12 of header and 2 of identifier; an NFC log at
    // least 12, so 11 is one too few.
    ant[2] = 13;
    Bytes nfc = Nfc({0x61, 0x05});
    nfc[2] = 11;
    Bytes antLong = Ant({1, 2, 3, 4});
    // One more than the bytes that follow, 19 instead of 18: the smallest overclaim.
    antLong[2] = static_cast<std::uint8_t>(antLong[2] + 1);
    Bytes nfcLong = Nfc({0x61, 0x05});
    nfcLong[2] = 200;
    // Here the log length is true and the audio size word is what overclaims, 9 bytes with 8
    // present.
    Bytes audioLong = WcnssAudio(0x1003, 9, 8);
    // These go to the shared listener rather than through LinesOf, so that its counts can be
    // checked afterwards as well as the missing lines.
    const std::size_t mark = Mark();
    for (const Bytes& packet : {ant, nfc, antLong, nfcLong, audioLong})
        Feed(packet);
    EXPECT_TRUE(Since(mark).empty());
    EXPECT_EQ(listener_.AntLogCount(), 0);
    EXPECT_EQ(listener_.NfcLogCount(), 0);
    EXPECT_EQ(listener_.WcnssAudioLogIndex(), 0u);
}

}  // namespace
