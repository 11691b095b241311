#pragma once
// The handset's FTM side for the simulator: its embedded FTM sequencer, the
// cellular RF-test commands and the unified calibration-path query, added to
// a HandsetModel as responders. Written from the wire formats (little-endian)
// and sharing no code with the handset library.
//
// Embedded sequencer: requests 4B 0B 25 00 + u16 command. Every answer is
// the request's bytes 0-9 and a u16 status (0, or 1 for a malformed packet,
// 14 for an unknown command), 12 bytes, unless said otherwise.
//   0  queue: u16 count at 10, records {u16 size, u32 id, bytes} from 12; a
//      record outside the packet refuses the whole packet.
//   14 compressed queue: bytes 12-15 must equal 20 + the inflated length of
//      bytes 20 to the end (a zlib stream), u32 count at 16, the records
//      inflated.
//   1  wait (u32 us at 10) and 10 timing marker: also queued as records; sent
//      on their own they are queued with id 0xFFFFFFFF.
//   4  clear: the queue is emptied.
//   5  status (25 bytes): u16 0 at 10, u32 queued records at 12, u8 executing
//      at 16, u32 0xFFFFFFFF at 17, u32 microseconds since the execution
//      started at 21.
//   3  execute: answered at once; then the queued records run in order (the
//      queue is emptied) and each is reported by one log packet: 10 00, u16
//      length - 4 at 2 and 4, u16 0x117C at 6, a time stamp at 8, then u16 17
//      at 16, u16 SEQ_STATUS at 18 (1 on the last report only), u32 command
//      status 20 (0), id 24, EST 28, AST 32, OVERRUN 36, DUR 40 (us), u32
//      answer length at 44, the answer at 48. A record is answered like the
//      same request sent on its own (RF-test commands below, anything else by
//      the model); waits and markers get a 12-byte sequencer answer.
//      Latency model: a command takes SetCommandDurationUs (1,000 us); a wait
//      moves the next start to its end; EST is the scheduled start, AST the
//      actual one (equal unless FaultOverrun delays it, which also sets
//      OVERRUN). Each report is sent (AST + DUR) ms / 1000, rounded up, after
//      the execute request, by the model's clock. Reports go out only while
//      FTM log 17 is enabled and bit 0x117C of equipment 1's log mask is set;
//      the answers are kept all the same.
//   13 fetch: u16 control at 10, u32 N at 12, N ids from 16. The items {u32
//      id, u32 length, answer} of the last execution, in the order asked (an
//      id that did not run has length 0), deflated when the control is not 0,
//      in packets of SetFetchPieceSize (2,000) bytes: bytes 0-9 echoed, u16 0
//      at 10, u16 packet index at 12, u32 total at 14 (the items' length
//      before deflation), u32 this packet's data length at 18, u16 last-packet
//      flag at 22, data from 24. The same request again gives the next packet;
//      after the last one it starts over.
//
// RF-test commands (answered at once or as queued records):
//   mode 105 (4B 0B 69 00), commands 1, 2, 3, 4, 7, 10, 12: bytes 0-9 echoed
//     with the real answer length at 8, u32 error at 18 (SetRfTestErrorCode,
//     0), u32 second status at 26 (0), u32 count at 30, properties from 34.
//     Properties {u32 type, u64 value}, by command:
//       1 radio configure: the request's properties (type 19, the execution
//         time, answered 1,500 us) and five status properties 50-54 (0); a
//         band (property 5) that is not an NR band id, 1499 + the band
//         number n (1 to 99), is refused with error 1 (unless an error code
//         is set);
//       2 Rx measure: per block opened by property 2 (device): 2 = device,
//         4 = level as signed tenths of dBm in its low 16 bits (the request's
//         property 3, or -600, minus 5), 5 = 0, and of 10, 11 and 12 those
//         the block asks for, for the n-th block (from 0): 10 = -9,850 - 10n
//         (estimated sensitivity, hundredths of dBm), 11 = 2,150 + 10n (C/N,
//         hundredths of dB), 12 = 1,250 + n (peak frequency, Hz x 1,000); 24 =
//         1,200 us when asked;
//       3 Tx control: 16 = 800 us when asked;
//       4 recommended allocation: per block opened by property 1: 12 = device
//         (1 + block), 13 = signal path (10 + block), 14 = antenna path
//         (20 + block), 15 = antenna number (block), 16 = PLL id (block); 17 =
//         900 us when asked;
//       7 Tx measure: per block opened by property 2 (carrier): 2 = carrier,
//         11 = 2,300 (power x 100) for 4, 12 = 150 for 5, 13-18 = 4,500 (45 dB) for
//         6, 19 = 120 for 7, 20-24 = -3,000 for 178, 184 = 99,000,000 for 183,
//         25 = 50 for 10; 129 = 2,000 us for 128;
//       10 wait trigger: the request's properties;
//       12 capability query: 1 = 1, 2 = 0xFFFF, 3 = 7, 4 = bits 26, 28 and
//         35, 5 = 0, 6 = 0.
//     SetRfTestProperties(command, list) answers a command with the given
//     properties in place of the ones above (nothing: the model's again).
//     FaultExtraProperties(n) appends n properties (type 1000 + i, value i).
//   mode 20: 938 self-test (12 bytes, u16 0 at 10); 1019 antenna-port state
//     (12 bytes: A = low nibble of the state byte at 10, B = high nibble at
//     11).
//   mode 36: 633 (exactly 14 bytes: u16 0 at 10, u16 SetMaxTransferSize,
//     4,096, at 12); 632 RFNV write (12 bytes, u16 error at 10: the next of
//     SetRfnvErrorCodes, else 2; continuation 0 starts the item, 1 appends).
//   mode 122 (80 0B 7A 00): command 3 (error at 26, info word 34 = 0, the
//     word of a handset that answered the query, or SetUnifiedTxInfoWord,
//     count 38, per block opened by property 8 (carrier): 8 = carrier, 19 =
//     230, 24 = 3; properties from 42); command 7 (calibration paths): an
//     immediate answer (80 0B 7A 00, u32 status 0, u16 delayed id 0x2A17,
//     u16 0x8000, no payload), then delayed packets (the same head with the
//     response count's bit 15 on all but the last) carrying the joined
//     payload in pieces of SetCalPathPieceSize (1,500) bytes: u16 0, u32
//     L = 18 + the plain data length, then the data plain (first byte 0) or
//     as a zlib stream. Plain data: u32 header word at 0 (its low byte 0),
//     bytes 4-15 zero, u32 version at 16, elements from 20; inflated data:
//     zero bytes 0-11, header word at 12, version at 16, elements from 20.
//     The elements come from the profile (SetCalPathProfile) or are given raw
//     (SetCalPathElements).
// Faults: a sequence that never completes (FaultStopAfterReports: only the
// first n records run and are reported), OVERRUN on one record, extra
// properties (answers over 4,096 or 8,192 bytes, over 512 properties), a
// missing last or a short delayed packet, a zlib stream that does not
// inflate, raw elements whose sizes lie.
//
// Threads: the responders run under the model's lock; the accessors lock too.

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kora_sim/handset_model.h"

namespace kora::sim {

// What the handset reports of its calibration paths, as elements.
struct CalPathProfile {
    struct Ndr {
        std::uint16_t value16 = 0;
        std::uint8_t value8 = 0;
        std::uint32_t valueA = 0;
        std::uint32_t valueB = 0;
        Bytes bytes;
    };
    struct Path {
        std::uint16_t id = 0;
        std::array<std::uint16_t, 5> rfm{};  // device, signal path, antenna path, two more words
        std::vector<std::uint16_t> associatedRx;
        std::vector<std::uint16_t> associatedTx;
        std::array<std::uint8_t, 2> twoBytes{};  // as sent (the library stores them reversed)
        std::uint8_t furtherByte = 0;
        std::uint8_t pathByte = 0;
        std::uint32_t pathValue = 0;
        std::uint8_t ndrLead = 0;
        std::vector<Ndr> ndr;
    };
    struct IdcRecord {
        std::uint16_t valueA = 0;
        std::uint16_t valueB = 0;
        std::uint32_t valueC = 0;
        std::vector<std::uint32_t> values;
    };
    struct Idc {
        std::uint8_t type = 0;
        std::vector<IdcRecord> records;
    };
    struct Band {
        std::uint16_t band = 0;
        std::uint8_t property = 0;
        std::array<std::uint32_t, 2> values{};
        std::vector<Path> paths;
        std::vector<Idc> idc;
    };

    std::uint32_t headerWord = 0x00C0FF00;  // low byte 0: plain data start with 0
    std::uint32_t version = 0;
    std::vector<Band> bands;

    // The version-0 elements: per band 2, 3, 16, then per path 4, 5, 9, 10,
    // 7, 8, 6, 17 (one per NDR state, the first led by its byte), then per
    // IDC type 14 and 15.
    Bytes Elements() const;
    // Two bands (n77, n78) with two paths each, NDR states and IDC records.
    static CalPathProfile Typical();
    // `bands` bands of `paths` paths each, every field filled.
    static CalPathProfile Large(std::size_t bands, std::size_t paths);
};

// One element: u32 type, u64 size, data.
Bytes CalPathElement(std::uint32_t type, const Bytes& data);
// The same with a declared size that differs from the data.
Bytes CalPathElement(std::uint32_t type, std::uint64_t declaredSize, const Bytes& data);

class FtmHandset {
  public:
    enum class CalPathFault { None, MissingLastPacket, ShortPacket, BadZlib };

    struct ExecutedRecord {
        std::uint32_t id = 0;
        Bytes request;
        Bytes answer;
        bool reported = false;
    };

    explicit FtmHandset(HandsetModel& model);
    FtmHandset(const FtmHandset&) = delete;
    FtmHandset& operator=(const FtmHandset&) = delete;

    // --- settings
    void SetCommandDurationUs(std::uint32_t durationUs);
    void SetFetchPieceSize(std::size_t bytes);
    void SetRfTestErrorCode(std::uint32_t code);
    void SetUnifiedTxInfoWord(std::uint32_t word);  // the unified Tx info answer's word at 34 (0)
    void SetMaxTransferSize(std::uint16_t bytes);
    void SetRfnvErrorCodes(std::vector<std::uint16_t> codes);
    void SetCalPathProfile(CalPathProfile profile);
    void SetCalPathElements(Bytes elements);  // raw elements in place of the profile's
    void SetCalPathCompressed(bool compressed);
    void SetCalPathPieceSize(std::size_t bytes);
    void SetRfTestProperties(std::uint16_t command,
                             std::optional<std::vector<std::pair<std::uint32_t, std::uint64_t>>> properties);

    // --- faults (each for every request from now on until cleared)
    void FaultStopAfterReports(std::optional<std::size_t> reports);
    void FaultOverrun(std::optional<std::size_t> recordIndex, std::uint32_t lateUs = 700);
    void FaultExtraProperties(std::uint32_t count);
    void FaultCalPath(CalPathFault fault);

    // --- state
    std::size_t QueuedRecords() const;
    std::size_t Executions() const;
    std::vector<ExecutedRecord> LastExecution() const;
    std::optional<Bytes> RfnvItem(std::uint16_t itemId) const;
    // The joined calibration-path payload the handset sends now.
    Bytes CalPathPayload() const;

    // The answer of an RF-test request of modes 105, 20, 36 or 122 command 3;
    // nothing for any other request.
    std::optional<Bytes> RfTestAnswer(const Bytes& request);

  private:
    struct Record {
        std::uint32_t id;
        Bytes bytes;
    };
    std::optional<std::vector<OutPacket>> Respond(const Bytes& request);
    std::vector<OutPacket> Sequencer(const Bytes& request);
    std::vector<OutPacket> Execute(const Bytes& request);
    std::vector<OutPacket> Fetch(const Bytes& request);
    std::vector<OutPacket> CalPath(const Bytes& request);
    bool QueueRecords(const Bytes& records, std::size_t count);
    bool ReportsEnabled() const;
    Bytes RecordAnswer(const Bytes& record);

    HandsetModel& m_Model;
    mutable std::recursive_mutex m_Lock;
    std::vector<Record> m_Queue;
    std::vector<ExecutedRecord> m_Executed;
    std::size_t m_Executions = 0;
    std::uint64_t m_ExecuteStartMs = 0;
    std::uint64_t m_ExecuteEndMs = 0;
    Bytes m_FetchRequest;
    std::vector<Bytes> m_FetchPackets;
    std::size_t m_FetchNext = 0;
    std::map<std::uint16_t, Bytes> m_Rfnv;

    std::uint32_t m_DurationUs = 1000;
    std::size_t m_FetchPieceSize = 2000;
    std::uint32_t m_RfTestError = 0;
    std::uint32_t m_UnifiedTxInfoWord = 0;
    std::map<std::uint16_t, std::vector<std::pair<std::uint32_t, std::uint64_t>>> m_ScriptedProperties;
    std::uint16_t m_MaxTransferSize = 4096;
    std::vector<std::uint16_t> m_RfnvCodes;
    CalPathProfile m_Profile = CalPathProfile::Typical();
    std::optional<Bytes> m_RawElements;
    bool m_CalPathCompressed = true;
    std::size_t m_CalPathPieceSize = 1500;

    std::optional<std::size_t> m_StopAfter;
    std::optional<std::size_t> m_OverrunIndex;
    std::uint32_t m_OverrunLateUs = 700;
    std::uint32_t m_ExtraProperties = 0;
    CalPathFault m_CalPathFault = CalPathFault::None;
};

}  // namespace kora::sim
