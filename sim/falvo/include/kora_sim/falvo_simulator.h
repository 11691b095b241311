#pragma once
// The Falvo tester simulator: a TCP server on 127.0.0.1 that speaks the
// tester's SCPI dialogue, shares its tester among many connections through
// tokens, keeps loss tables, waveform files, stored strings and captures
// tester-wide, and runs one segment sequence per connection. Tests start it in
// their own process (FalvoSimulator); kora-sim-falvo runs it as a program.
//
// Wire rules
//   - A command is every byte up to a line feed that is not inside a
//     definite-length block. A block is '#', one digit d, d length digits and
//     that many bytes; "#0" is an empty block (no length digits); a '#' that
//     is not followed by a digit, or whose d length digits are not all digits,
//     is a plain character. Quotes do not hide a line feed.
//   - A command holding a '?' anywhere (in a quoted text or a block too) gets
//     exactly one reply line; a command without one gets none. The reply is
//     the answers of the command's queries joined by ';' and a line feed; a
//     query that fails (an error in the queue) gives no answer, so a command
//     whose queries all fail, or whose only '?' sits in a text, gets an empty
//     line.
//   - A command is split into sub-commands at ';' outside quotes and blocks;
//     empty sub-commands (";;") are accepted. A sub-command that is only a
//     module name (VSA, VSG, ROUT with or without digits, CHAN<n>, SYS, 5G,
//     MVSGALL; any case) selects the module the following sub-commands apply
//     to; the selection lasts until the next one, across commands.
//   - Headers are case-insensitive, nodes joined by single colons (one leading
//     colon is allowed); an empty node ("5G;FETC:SEGM1::POW?") is a syntax
//     error (-102). Headers outside the tester's command set are -113. CONF,
//     CALC and FETC need the 5G module (-221 otherwise).
//   - Error queue, one per connection (at most 100 entries): "ERR:ALL?"
//     answers `0,"No error"` when empty, else the entries as
//     `<code>,"<text>;<header>"` joined by ',', and empties it; "*CLS" too.
//
// Replies the tester's dialogue leaves open (what this simulator answers)
//   *IDN?                      "Brenwick,<model>,SIM000<k>,1.0.0", <model> by
//                              the Model: Falvo-5G, VORNEL-5G, VORNEL-M8W, or
//                              Falvo-LTE (not supported by the stations)
//   *OPC?                      "1", once this connection's run has ended
//   *WAI                       waits until this connection's run has ended
//   OPT?                       "0417-TROSK,0310-NR5G,0200-SEQ" (without
//                              "0417-TROSK" under the no-MIMO fault)
//   HELP:SYNT? "<header>"      `"<header>"` for a header of the command set
//                              (FREQ:LOSC:SOUR: `"FREQ:LOSC:SOUR LO1|LO2"`);
//                              -113 and no answer otherwise, and for
//                              FREQ:LOSC:SOUR on a combined-module tester
//   MEM:STR:LIST?              `""` when no string is stored, else each name
//                              quoted, joined by ',' (`"a_24000","b_2400"`);
//                              MEM:STR:DEL takes a name with or without quotes
//   TOK:NAME:MAP:REQ? "<name>" the token's number: one number per name,
//                              tester-wide, from the first token number (5)
//                              upwards in the order names are first mapped
//   TOK:REQ:TIM <s>            this connection's request wait, seconds
//                              (default 0: answer at once)
//   TOK<n>:REQ?                "1" when granted (at once when this connection
//                              holds it), "0" when the wait ran out; requests
//                              are granted in arrival order. An unmapped n
//                              gives "0" and -222
//   TOK<n>:REL                 gives the token back (-221 when this connection
//                              does not hold it). Closing a connection frees
//                              every token it holds and takes it out of every
//                              queue (a simulator choice; a wedged holder keeps
//                              its token, see Faults)
//   WAVE:LOAD '<path>'         loads a file of the tester ("/user/" holds the
//                              seven uplink waveforms, nr5g_ul_*.iqvsg, at
//                              start); a missing file is -256 and unloads
//   WAVE:LOAD?                 `"<path>"` of the loaded file, `""` for none
//   SEQ1:DEF:INP <block>       defines this connection's sequence (see Run)
//   SEQ:EXEC:HSN?              starts the run: "1", or "0" and -200 when no
//                              sequence is defined
//   SEQ:EXEC:TST?              a block of the last run's step times, one line
//                              "<step>,<seconds>\n" per step (from step 1 at
//                              0); "#0" without time stamps
//                              (SEQ:EXEC:TST:STAT ON in the sequence) or run
//   CAPT:SEGM<n>:STOR '<path>' stores segment n's capture tester-wide under
//                              the path; -200 when n is no captured segment
//   TABL "<name>", MEM:DEL, TABL:DEF, TABL:INS:POIN <Hz>, <dB>, ...,
//   RFC:USE "<name>", <port>   tester-wide loss tables and their binding to a
//                              (module, port)
//   PORT:RES <port>,<module>, PORT:RES:ADD <port>,<module>
//                              the routes of the selected router
//   other set commands         are kept as the module's settings
//
// Run. The block of SEQ1:DEF:INP is split like a command and read with the
// module selections inside it: every INIT on an analyzer module (VSA...) is
// one captured segment, numbered from 1 (INIT:AINS adds a capture to it); the
// CALC:POW / CALC:SPEC / CALC:TXQ "0, <n>" that follow on 5G compute power,
// spectrum (ACLR, SEM, OBW) or modulation quality (TXQ, IEM, SFL) for the last
// captured segment with the NR settings then in force. Every QWA:ARM on a
// generator module (VSG..., MVSGALL) ends one step lasting that module's
// TIM1:TIME, except a final one that ends the block. The run lasts the sum of
// the steps (scaled; Options::runMs overrides it) and its settings become the
// tester's when it starts. Fetches, SEQ:EXEC:TST?, CAPT:SEGM:STOR and the
// sequence commands wait for a running sequence to end.
//
// Fetch replies "5G;FETC:SEGM<n>:<query>" (segment n of the last run of this
// connection) and "5G;FETC:<query>" (the capture made on this connection
// outside a sequence: INIT, then CALC:TXQ:CC1 0,1). Values are status first,
// then as below; P is the expected power, the capture's RLEV less the
// waveform headroom (12 dB, or 10 dB with CONF:NR:DMRS:USER:TFPC:CC1 ON; RLEV
// unset counts as 22 dBm) unless Options::ulPowerDbm fixes it. In a sequence
// each value but the frequency error varies by up to a few tenths per segment;
// the capture outside a sequence gives the values as they stand.
//   POW?                    0, P
//   TXQ?                    0, P, peak power, carrier frequency error (Hz,
//                           Options::freqErrorHz), clock error (ppm), EVM rms
//                           (%), EVM peak, DMRS EVM rms, DMRS EVM peak, IQ
//                           gain imbalance (dB), quadrature error (deg),
//                           timing offset (s), origin offset (dBc): 13 values
//   TXQ:CFR?                0, measured carrier frequency (Hz)
//   IEM:MARG:WORS?          0, worst in-band emission margin (dB)
//   IEM:MARG:WORS:RB?       0, its resource block
//   IEM:IQG:MARG:WORS?      0, worst IQ-image margin (dB)
//   IEM:IQG:MARG:WORS:RB?   0, its resource block
//   IEM:CLE?                0, carrier leakage (dBc)
//   IEM:CLE:MARG:WORS?      0, carrier-leakage margin (dB)
//   ACLR:REL?               0, carrier power, NR lower (dBc), NR lower (dBm),
//                           NR upper (dBc), NR upper (dBm), UTRA -2, UTRA -1
//                           (dBc), UTRA -1 (dBm), UTRA +1, UTRA +2 (dBc): 11
//   SFL:PPR?                0, ripple R1, R2, R12, R21 (dB)
//   SFL:PEAK?               0, the four peak-to-peak values (dB)
//   SEM:WORS?               0, six lower areas from the outermost inward, six
//                           upper areas from the innermost outward (dB): 13
//   SEM:WORS:FOOB?          0, the same areas' frequency offsets (Hz): 13
//   OBW?                    0, occupied bandwidth (Hz, about 0.954 of CBW)
// A group not computed for the segment answers status -1, a segment that was
// not captured (or no run) status -2, both followed by 9.91e37 in every
// value position. Numbers are written with a '.' whatever the locale.
//
// Transcript: every connection's opening, commands, replies, token and run
// events, errors and closing, in one order with a sequence number, the clock's
// milliseconds since the start and the connection number (from 1, in accept
// order). A connection that changes the tester (set commands other than the
// connection's own channel, format and sequence-memory switches) while
// another holder has a token gets a "warning" entry.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kora_sim/sim_clock.h"

namespace kora::sim::falvo {

enum class Model { Falvo5G, Vornel5G, VornelM8W, Unsupported };

// "falvo-5g", "vornel-5g", "vornel-m8w", "unsupported"; false for another text.
bool ParseModel(const std::string& text, Model& model);
// The identity reply of a model ("Brenwick,Falvo-5G,SIM0001,1.0.0").
std::string IdentityOf(Model model);

// Which lines of which connection a fault applies to. A line matches when it
// holds `pattern` (case-insensitive; "*" or "" matches every line), on
// connection `connection` (0: every connection); with `occurrence` k > 0 only
// the k-th matching line of each connection.
struct LineRule {
    int connection = 0;
    int occurrence = 0;
    std::string pattern;
};

struct Faults {
    // Every token is held from the start by a holder outside the simulator
    // that never gives it back.
    bool phantomHolder = false;
    // The token a connection holds is never freed, neither by TOK<n>:REL nor
    // by closing the connection (0: no connection, -1: every connection).
    int wedgedHolder = 0;
    // Every token request is answered "0" at once.
    bool refuseTokens = false;
    // Matching queries get no reply (the commands still take effect).
    std::vector<LineRule> silence;
    // Matching lines wait this long (modelled ms, scaled) before they are
    // carried out.
    std::vector<std::pair<LineRule, std::uint64_t>> delays;
    // Matching queries get this text (and a line feed) instead of their
    // reply; an empty text gives an empty line. The commands still take effect.
    std::vector<std::pair<LineRule, std::string>> replies;
    // Matching queries get only the first bytes of their reply (no line
    // feed), then the connection is closed.
    std::vector<std::pair<LineRule, std::size_t>> cutReplies;
    // Connection `first` (0: every connection) is closed after its command
    // number `second` has been carried out and answered.
    std::vector<std::pair<int, std::uint64_t>> dropAfter;
    // The status of fetch replies: segment (0: every fetch, the ones outside a
    // sequence included), query as written after "FETC:" / "FETC:SEGM<n>:"
    // ("POW?"; "" or "*": every query), status. The values stay.
    struct StatusRule {
        int segment = 0;
        std::string query;
        int status = 0;
    };
    std::vector<StatusRule> statuses;
    // HELP:SYNT? "FREQ:LOSC:SOUR" fails (the tester has separate modules that
    // the station must drive apart) and FREQ:LOSC:SOUR is unknown.
    bool combinedModule = false;
    // OPT? does not list the MIMO option.
    bool noMimo = false;
    // WAVE:LOAD? answers in capitals.
    bool upperCaseWaveform = false;
    // A run never ends (its waits last until the connection closes).
    bool runNeverEnds = false;
    // Replies are sent in pieces of this many bytes (0: whole), each piece
    // after a pause of chunkGapMs (modelled, scaled).
    std::size_t chunkBytes = 0;
    std::uint64_t chunkGapMs = 0;
};

struct TranscriptEntry;

struct Options {
    std::uint16_t port = 0;  // 0: the system chooses
    Model model = Model::Falvo5G;
    // Every modelled wait (token requests, delays, runs, reply pieces) is
    // multiplied by this.
    double timeScale = 1.0;
    // The clock that waits and transcript times follow; null: real time. A
    // manual clock is polled every millisecond.
    const kora::sim::SimClock* clock = nullptr;
    // Connection transcripts are written here when a connection closes
    // ("connection-<n>.log"), and the whole one at Stop ("tester.log").
    std::filesystem::path transcriptDir;
    Faults faults;
    int firstTokenNumber = 5;
    std::vector<std::string> storedStrings;
    std::vector<std::string> missingFiles;  // tester files removed at start
    std::optional<double> ulPowerDbm;
    double freqErrorHz = 12.5;
    std::optional<std::uint64_t> runMs;  // modelled run length instead of the steps' sum
    std::size_t maxConnections = 64;
    // Called with each transcript entry as it is recorded (a command before
    // it is carried out), on the thread that records it, with the
    // transcript's lock held; the program acts on it (its --die-at).
    std::function<void(const TranscriptEntry&)> onEntry;
};

enum class EntryKind { Open, Command, Reply, Event, Error, Warning, Close };
const char* EntryKindName(EntryKind kind);

struct TranscriptEntry {
    std::uint64_t sequence = 0;
    std::uint64_t timeMs = 0;  // clock ms since the simulator started
    int connection = 0;
    EntryKind kind = EntryKind::Event;
    std::string text;  // commands and replies without their line feed
};

// One transcript line: "<sequence>\t<ms>\t<connection>\t<kind>\t<text>", the
// text with \\, \n, \r, \t and \xHH for other control and non-ASCII bytes.
std::string FormatEntry(const TranscriptEntry& entry);

struct LossTable {
    std::string columns;                              // TABL:DEF text
    std::vector<std::pair<double, double>> points;    // Hz, dB
};

struct Route {
    std::string router, port, module;
};

class FalvoSimulator {
  public:
    explicit FalvoSimulator(Options options = {});
    ~FalvoSimulator();
    FalvoSimulator(const FalvoSimulator&) = delete;
    FalvoSimulator& operator=(const FalvoSimulator&) = delete;

    // Listens on 127.0.0.1 and serves on threads of its own; false (and the
    // reason) when it cannot listen.
    bool Start(std::string* error = nullptr);
    // Closes every connection, joins every thread and writes the transcripts.
    void Stop();
    std::uint16_t Port() const;

    void SetFaults(const Faults& faults);
    Faults GetFaults() const;

    std::vector<TranscriptEntry> Transcript() const;
    std::vector<TranscriptEntry> Transcript(int connection) const;
    int ConnectionsAccepted() const;

    // Tester-wide state.
    std::map<std::string, LossTable> LossTables() const;
    // (module, port) -> table name.
    std::map<std::pair<std::string, std::string>, std::string> TableBindings() const;
    std::vector<Route> Routes() const;
    std::vector<std::string> StoredStrings() const;
    void AddStoredString(const std::string& name);
    std::vector<std::string> Files() const;  // the tester's files, captures included
    std::vector<std::string> Captures() const;
    void AddFile(const std::string& path);
    void RemoveFile(const std::string& path);
    // The last value a set command gave `header` (as written, upper case) on
    // `module` ("VSG", "5G", ...).
    std::optional<std::string> Setting(const std::string& module, const std::string& header) const;
    std::optional<int> TokenNumber(const std::string& name) const;
    // 0: free, -1: a holder outside the simulator, else the connection.
    int TokenHolder(int number) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};

}  // namespace kora::sim::falvo
