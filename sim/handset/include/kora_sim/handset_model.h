#pragma once
// The handset simulator's core: a diagnostic-protocol engine that takes one
// request (unframed bytes) and gives the packets the handset sends because of
// it, each with a delay. Front ends put it on a pseudo-terminal
// (PtyHandset), behind the library's user-transport callbacks
// (CallbackHandset), or call HandleRequest directly (the unframed entry, for
// fakes that carry diagnostic packets over other channels).
//
// Requests answered by the built-in responders (little-endian):
//
//   00                  version: 55 bytes: 00, compile date "Jan 02 2024",
//                       compile time "10:20:30", release date "Jan 02 2024",
//                       release time "10:20:30", version directory "SIMHS001",
//                       station class mark 0x2A, CAI revision 6, mobile model
//                       0x99, u16 firmware revision 0x0123, slot cycle index 2,
//                       vocoder 1.0; SetVersionPadding adds zero bytes.
//   7C                  extended build id: 7C 00 00 00, u32 hardware version
//                       0x00010002, u32 model 0x0000C0DE, "SIM.HS.1.0.0" NUL,
//                       "KORA-SIM-HANDSET" NUL.
//   7B ...              loopback: the request echoed.
//   29 u16 mode         mode control: the request echoed. Mode 3 switches to
//                       FTM (operating mode 1), 4 to online (5), 0 and 1 to
//                       offline (2), 5 to low power (6), after the mode-switch
//                       delay; other modes change nothing.
//   4B 0F 00 00         operating mode: 4B 0F 00 00, u32 0, u8 mode, 00, u16 0.
//   7D 04 ...           message filter: the request echoed (its first byte is
//                       an escape byte on the wire).
//   73 00 00 00 u32 op  log configuration: 73 00 00 00, u32 op, u32 status 0,
//                       then: op 1 the sixteen u32 last items (equipment 1:
//                       4095, 2: 1023, 3: 511, 4: 255, the others 0); op 3
//                       (u32 equipment, u32 last item, mask) keeps the mask,
//                       cut to the equipment's range, and echoes equipment,
//                       last item and mask; op 4 (u32 equipment) answers
//                       equipment, last item and the kept mask (zeros at
//                       first). Other operations get 13 + the request.
//   4B 12 5D 00         diagnostic buffer flush: the request echoed.
//   26 u16 item data u16 status
//                       NV read: the request with the item's data (as long as
//                       the request's data area) and status 0; item 0 is the
//                       ESN (u32); an item never written has status 5 and zero
//                       data.
//   4B 30 02 00 u16 item u16 context data u16 status
//                       NV write: keeps the data, echoes with status 0.
//   4B 13 26 00 u32 length u32 flags u16 1 data path NUL
//                       EFS put: keeps the file; answers 4B 13 26 00, u32 0
//                       (22 when the request is malformed).
//   4B 0B 09 00 00 00 .. u16 code u32 interval u32 buffers
//   4B 0B 09 00 01 00 .. u16 code
//                       FTM log enable / disable: the request echoed.
//   "AT$VNDMG\r"        "\r\nOK\r\n", unframed.
//   anything else       13 + the request.
// A request shorter than its fixed fields gets 15 + the request. No built-in
// answer starts with 10, 1F, 60, 79, 92, 98, 99, 9C or 9D (those first bytes
// are the handset's asynchronous traffic).
//
// The FTM sequencer, the RF-test commands and the calibration-path query
// are answered by FtmHandset (kora_sim/handset_ftm.h), which adds its
// responders to a model.
//
// Extending: AddResponder registers a responder that is asked before the
// built-in ones (newest first); it returns the packets to send, or nothing
// to pass the request on. Scripted answers (AddScript) come before every
// responder. Faults come before both.
//
// Faults (each for the next n requests, -1 for all): silence, a negative
// answer (13/14/15/18 + the request), a packet with a wrong first byte before
// the answer, garbage or a zero burst before the answer (ended by a flag),
// a bad FCS, an answer split in two writes, extra delay, and refusing FTM mode
// (the mode control is echoed but the mode stays). Unsolicited packets are
// injected with InjectUnsolicited; the Unsolicited* helpers build debug
// messages (0x79, with any format text), event reports (0x60), wrapped logs
// (0x98), messages (0x1F) and PKR messages (0x92).
//
// Latency: SetReplyDelayMs delays every answer; the front ends' wire adds the
// line time at the baud rate. Everything follows the model's SimClock.
//
// The transcript keeps every request (with its time), every packet sent and
// every framing error a front end met.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "kora_sim/handset_framing.h"
#include "kora_sim/sim_clock.h"

namespace kora::sim {

// One packet the handset sends.
struct OutPacket {
    Bytes payload;                 // the packet, framed on the wire unless `raw`
    std::uint32_t delayMs = 0;     // after the request (or the injection)
    bool raw = false;              // written as it is: AT answers, garbage
    bool badFcs = false;           // framed with a wrong FCS
    std::size_t splitAt = 0;       // > 0: the first splitAt frame bytes are written alone
    std::uint32_t splitGapMs = 0;  // then the rest after this gap
    bool mergeWithNext = false;    // written in one write with the next packet
};

struct TranscriptEntry {
    enum class Kind { Request, AtCommand, Answer, Unsolicited, FramingError, Note };
    Kind kind;
    std::uint64_t timeMs;
    Bytes bytes;
    std::string text;
};

class Transcript {
  public:
    void Add(TranscriptEntry entry);
    std::vector<TranscriptEntry> Entries() const;
    std::vector<TranscriptEntry> OfKind(TranscriptEntry::Kind kind) const;
    std::vector<Bytes> Requests() const;
    void Clear();
    // One line per entry: time, kind, hex bytes, text.
    void Write(std::ostream& out) const;

  private:
    mutable std::mutex m_Lock;
    std::vector<TranscriptEntry> m_Entries;
};

// A request pattern: the request starts with these bytes (-1 matches any
// byte); `exact` also requires the length.
struct RequestPattern {
    std::vector<int> bytes;
    bool exact = false;
    bool Matches(const Bytes& request) const;
};

struct ScriptRule {
    RequestPattern pattern;
    std::vector<OutPacket> answers;
    int remaining = -1;  // uses left; -1 for ever
};

// Parses scripted answers, one rule per line:
//   PATTERN => [+DELAY] HEX... [; [+DELAY] HEX...]
// PATTERN is hex bytes with ?? for any byte and a final $ for an exact length;
// +DELAY is in milliseconds; an answer of "-" sends nothing; '#' starts a
// comment line. Returns false with `error` naming the line on bad input.
bool ParseScript(const std::string& text, std::vector<ScriptRule>& rules, std::string& error);

class HandsetModel {
  public:
    using Responder =
        std::function<std::optional<std::vector<OutPacket>>(const Bytes& request, HandsetModel& model)>;
    using UnsolicitedOutput = std::function<void(const std::vector<OutPacket>& packets)>;

    // Operating modes as the handset reports them.
    static constexpr std::uint8_t kModeFtm = 1;
    static constexpr std::uint8_t kModeOffline = 2;
    static constexpr std::uint8_t kModeOnline = 5;
    static constexpr std::uint8_t kModeLowPower = 6;

    explicit HandsetModel(std::shared_ptr<SimClock> clock = std::make_shared<RealSimClock>());

    // The unframed entry: one request, the packets it causes.
    std::vector<OutPacket> HandleRequest(const Bytes& request);
    // What the handset answers a request (scripts, responders, built-ins),
    // without faults, delays or a transcript entry: for commands that reach
    // the handset inside other requests (a sequencer's queued records).
    std::vector<OutPacket> AnswerOf(const Bytes& request);
    // A note in the transcript, at the model's time.
    void Note(const std::string& text, const Bytes& bytes = {});
    std::vector<OutPacket> HandleAtCommand(const std::string& line);
    // A front end reports what it could not read.
    void NoteFramingError(const std::string& error, const Bytes& bytes);

    // Unsolicited packets go to the front end that attached its output.
    void SetUnsolicitedOutput(UnsolicitedOutput output);
    void InjectUnsolicited(OutPacket packet);
    void InjectUnsolicited(std::vector<OutPacket> packets);

    void AddResponder(std::string name, Responder responder);
    void AddScript(ScriptRule rule);

    // --- state
    std::uint8_t OperatingMode();
    void SetOperatingMode(std::uint8_t mode);
    void SetModeSwitchDelayMs(std::uint32_t delayMs);
    void SetReplyDelayMs(std::uint32_t delayMs);
    void SetVersionPadding(std::size_t bytes);
    void SetEsn(std::uint32_t esn);
    void SetNvItem(std::uint16_t item, const Bytes& data);
    std::optional<Bytes> NvItem(std::uint16_t item) const;
    std::optional<Bytes> EfsFile(const std::string& path) const;
    // The kept log mask of an equipment id (empty when none was set).
    Bytes LogMask(std::uint32_t equipmentId) const;
    bool IsFtmLogEnabled(std::uint16_t logCode) const;
    std::size_t RequestCount() const;

    // --- faults (count -1: every request from now on; 0: off)
    void FaultSilence(int count);
    void FaultNegativeAnswer(std::uint8_t code, int count);
    void FaultWrongFirstByteFirst(int count);
    void FaultGarbageBeforeAnswer(const Bytes& garbage, int count);
    void FaultZeroBurstBeforeAnswer(std::size_t zeros, int count);
    void FaultBadFcs(int count);
    void FaultSplitAnswer(std::size_t splitAt, std::uint32_t gapMs, int count);
    void FaultSlowReply(std::uint32_t extraDelayMs, int count);
    void FaultRefuseFtmMode(int count);
    void ClearFaults();

    // --- unsolicited packet builders
    // 0x79 with the given arguments, format text and file name.
    static Bytes DebugMessage(const std::vector<std::uint32_t>& arguments, const std::string& format,
                              const std::string& file = "sim.c", std::uint16_t line = 1,
                              std::uint16_t subsystem = 5, std::uint32_t mask = 2);
    // 0x60 with the given events (each already in its wire form).
    static Bytes EventReport(const std::vector<Bytes>& events);
    // One event: id, 2-byte time stamp, payload (kind chosen by its length:
    // 0, 1, 2 bytes, or a length byte and the bytes).
    static Bytes Event(std::uint16_t id, const Bytes& payload);
    // 0x10 log packet with a log code and payload, and 0x98 wrapping it.
    static Bytes LogPacket(std::uint16_t logCode, const Bytes& payload);
    static Bytes WrappedLog(std::uint16_t logCode, const Bytes& payload);
    static Bytes Message(const std::string& text);
    static Bytes PkrMessage(std::uint32_t hash, const std::vector<std::uint32_t>& arguments);

    Transcript& GetTranscript() { return m_Transcript; }
    SimClock& Clock() { return *m_Clock; }
    std::shared_ptr<SimClock> ClockPointer() const { return m_Clock; }

    // The built-in answers, also for responders that build on them.
    static Bytes Negative(std::uint8_t code, const Bytes& request);

  private:
    struct Fault {
        int count = 0;
        bool Take() {
            if (count == 0)
                return false;
            if (count > 0)
                --count;
            return true;
        }
    };
    std::vector<OutPacket> Answer(const Bytes& request);
    std::vector<OutPacket> BuiltIn(const Bytes& request);
    std::vector<OutPacket> LogConfiguration(const Bytes& request);
    std::vector<OutPacket> ModeControl(const Bytes& request);
    void Record(TranscriptEntry::Kind kind, const Bytes& bytes, const std::string& text = {});
    void SettleMode();

    std::shared_ptr<SimClock> m_Clock;
    mutable std::recursive_mutex m_Lock;
    Transcript m_Transcript;
    UnsolicitedOutput m_Output;
    std::vector<std::pair<std::string, Responder>> m_Responders;
    std::vector<ScriptRule> m_Scripts;

    std::uint8_t m_Mode = kModeOnline;
    std::optional<std::uint8_t> m_PendingMode;
    std::uint64_t m_PendingAtMs = 0;
    std::uint32_t m_ModeSwitchDelayMs = 0;
    std::uint32_t m_ReplyDelayMs = 0;
    std::size_t m_VersionPadding = 0;
    std::map<std::uint16_t, Bytes> m_Nv;
    std::map<std::string, Bytes> m_Efs;
    std::map<std::uint32_t, Bytes> m_LogMasks;
    std::set<std::uint16_t> m_FtmLogs;
    std::size_t m_Requests = 0;

    Fault m_Silence;
    Fault m_Negative;
    std::uint8_t m_NegativeCode = 0x13;
    Fault m_WrongFirst;
    Fault m_Garbage;
    Bytes m_GarbageBytes;
    Fault m_BadFcs;
    Fault m_Split;
    std::size_t m_SplitAt = 0;
    std::uint32_t m_SplitGapMs = 0;
    Fault m_Slow;
    std::uint32_t m_SlowMs = 0;
    Fault m_RefuseFtm;
};

}  // namespace kora::sim
