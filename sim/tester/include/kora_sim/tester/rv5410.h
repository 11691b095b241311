#pragma once
// The RV5410 models of the tester simulator: "rv5410" (with the multi-port
// option RVK31) and "rv5410-single" (without it). The tester speaks its
// native sequence-table commands; the engine's message rules hold (units
// split at ';', an empty unit skipped, answers of one message joined by ';').
// Every message of at most 4096 characters is taken; a longer one is refused
// whole with -223 "Too much data" (nothing of it runs, no reply).
//
// Using it
// --------
//   auto tester = MakeTester("rv5410");     // or "rv5410-single"
//   InProcessTester endpoint(tester, "GPIB0::20::INSTR");
//   SetRv5410Polls(*tester, {.load = 2, .arm = 0, .run = 3});
//   SetSegmentStatus(*tester, 1, 5);        // and the other faults below
//   tester->Inspect<Rv5410State>([](const Rv5410State& s) { ... });
//   Program: kora-sim-tester --model rv5410 [--run-polls 3 ...] (--help).
//
// Commands and replies
// --------------------
// Numbers in replies: fixed point, at most four decimals, trailing zeros
// dropped ("23.15", "-999", "98280000"); -999 is "not measured". Frequencies
// in commands are in MHz unless a unit (HZ, KHZ, MHZ, GHZ) follows the number.
// A query with a malformed parameter queues its error and gets no answer.
//
//  Identity and system
//   "*IDN?"              "MORGAL,RV5410,SIM0001,1.00,RVK31" (rv5410-single:
//                        "MORGAL,RV5410,SIM0001,1.00"); the options follow
//                        the firmware, joined by ','.
//   "SYST:LANG NAT|SCPI", "RFMODE NORMAL|RFSEMAPHORE", "SYSSEL CELLULAR",
//   "STDSEL SEQ", "SEQTBL 0" (the one sequence table), "BANDCAL_TEMP 0..2":
//                        stored. "*RST", "*CLS", "*OPC?" -> "1" as the engine.
//   "SYSERRALL?"         "0" when the error queue is empty, else every entry
//                        as <code>,"<text>" joined by ',' (the queue empties).
//
//  Waveform packages (files on the tester: RVW47_NRFDD_0001, RVW48_NRTDD_0001,
//  version "1.00"; loaded packages survive "*RST")
//   "SOUR:GPRF:GEN:MODE NORMAL"
//   "SOUR:GPRF:GEN:ARB:FILE:LOAD? '<p>'"  the load status: "0" loaded, "1" a
//                        file not loaded, "2" being loaded, "3" no such file.
//                        ("4" and "5", memory full and a stale copy, only by
//                        the fault ForceLoadStatus.)
//   "SOUR:GPRF:GEN:ARB:FILE:LOAD '<p>'"   starts loading; no such file -256.
//   "SOUR:GPRF:GEN:ARB:WAV:DEL:ALL"       unloads every package.
//   "ESR0?"              "0" while a load runs (the first `load` polls after
//                        the load command), then "1"; "1" when idle.
//   "SOUR:GPRF:GEN:ARB:FILE:VERS? '<p>'"  the file's version ("1.00"), "" for
//                        no such file.
//   "PACKAGE '<p>'" (a loaded package, else -221), "DLPAT PAT<n>", "LVL ON|OFF",
//   "OLVL <dBm>" (-130..0), "MOD ON|OFF", "MEASSTOP" (ends a run): stored.
//
//  Loss tables (ports PORT1..PORT4; at most 2000 points per port and
//  direction, the next -225 "Out of memory")
//   "LOSSTBL 0|1" (the table off/on), "DELLOSSTBL" (every point removed),
//   "LOSSTBLVALIND <port>,OUTPUT|INPUT,<f>MHZ,<dB>" (a point appended, in the
//   order given), "EXTLOSSW COMMON|SEGMENT": stored.
//
//  Sequence segments (n = 0..999). "SEQTRX n,..." starts segment n afresh;
//  the other six commands complete it. A refused command queues its error
//  and marks the segment, which "SEQERR? STEP" then reports.
//   "SEQTRX n,<ul MHz>,<input level dBm>,<generator MHz>,<output level dBm>,PAT<k>|CW"
//   "SEQTRGEXT n,1,PWR|FREERUN,RISE|FALL,<level dB>,<delay s>,<time-out s>"
//   "SEQSGPORT n,<port>[,<port>...]"   several ports only with RVK31 (-108)
//   "SEQSAPORT n,<port>"
//   "SEQMEAS n,NR,<duration ms>,<result index>"
//   "NR_SETUP n,<carriers 1..4>,<band>,FDD|TDD,PUSCH|PUCCH,<DMRS position 0..3>,
//        CPOFDM|DFTOFDM,<5MHZ..400MHZ>,<15KHZ..240KHZ>,<period>MS,<slots>,
//        <RB count>,<RB start>,QPSK|16QAM|64QAM|256QAM|PI2BPSK,SINGLE|DOUBLE,
//        <9 further fields, taken as written>"   (24 values; the period "",
//        0_500, 0_625, 1, 1_250, 2, 2_500, 5 or 10; slots 1 up to the slots
//        of the period at the spacing; RB start + count <= 273)
//   "NR_MEAS n,<power ON|OFF>,<count>,<modulation>,<count>,<bandwidth>,<count>,
//        <mask>,<count>,<adjacent channel>,<count>"   (counts 1..1000)
//   "SEQERR?"            "0", or the sum of the errors found: 1 ILVL (an input
//                        level outside -64..35 dBm), 2 OLVL (an output level
//                        outside -130..0 dBm), 4 STEP (a segment not wholly
//                        set up, or refused), 8 LEN (a duration outside
//                        1..5000 ms). It checks segments 0 up to the highest
//                        one written since the last run was started (or
//                        "*RST"); none written: "0".
//   "SEQERR? ILVL|OLVL|STEP|LEN"  "0", or <segments with it>,<the first of them>.
//   "SEQCTRL <first>,<last>"      the segments of the next run.
//   "SNGLS"              starts one run over them (-221 when a segment of the
//                        range is not wholly set up, or none was given).
//   "ESR2?"              "0" before a run and for the first `arm` polls after
//                        "SNGLS", then "1" (trigger prepared) while it runs and
//                        "3" when it is done; "0" again after "MEASSTOP".
//   "SEQSEGSTAT? n"      the status of segment n: "9" while the run runs (the
//                        first `run` status polls of a run, any segment's
//                        counting, are answered "9"; then the run is done),
//                        then "0" (done), or a status a fault gives ("2"
//                        overdriven, "5" synchronisation error, "10", "12"
//                        trigger time-out); "1" for a segment no run measured.
//   "NR_TXMEASRESULT? n,101|2|3"  below; a segment without results (running,
//                        status 1 or 12) answers every value -999 and queues
//                        -230.
//
// Result layouts (v[i]: value i from 0), derived from the segment as the run
// took it: P its input level, e the EVM of its modulation (PI2BPSK 1.8, QPSK
// 1.6, 16QAM 1.3, 64QAM 1.0, 256QAM 0.7 %), j = 0.01 x (n mod 10). A group the
// segment's NR_MEAS switched off is -999 throughout.
//  ",101" (94 values; power switch: 0-6, modulation switch: 7-93)
//     0 TX power average P+0.15+j, 1 maximum P+0.4+j, 2 minimum P-0.25+j (dBm),
//     3 standard deviation (dB), 4 peak power average, 5 peak maximum (dBm),
//     6 power count;
//     7 frequency error average (ppm), 8 the same in Hz (35.2+10j),
//     9/10 maximum (ppm/Hz), 11/12 minimum, 13/14 worst (largest magnitude);
//     15 EVM RMS average e+j, 16 EVM RMS maximum, 17 EVM peak average, 18 EVM
//     peak maximum (%), 19/20 magnitude error RMS average/maximum (%),
//     21/22 EVM DMRS RMS average/maximum (%), 23/24 phase error RMS (deg),
//     25/26 magnitude error peak (%), 27/28 phase error peak (deg), 29/30
//     timing error average/maximum (ns), 31/32 IQ imbalance (dB), 33/34/35
//     origin offset average/maximum/minimum (dBc), 36 modulation count;
//     37 in-band emission general maximum (dB), 38 its RB, 39 general average,
//     40 IQ image maximum (dB), 41 its RB, 42 IQ image average, 43/44/45
//     carrier leakage maximum/average/minimum (dBc), 46/47 general maximum
//     below/above the allocation, 48/49 IQ image below/above, 50 allocated
//     RBs, 51 first RB, 52 slots measured;
//     53 flatness ripple range 1 (max - min), 54/55 range-1 maximum/minimum,
//     56/57 their frequencies (kHz from the centre), 58 range-1 limit, 59 its
//     margin, 60/61 frequencies of range-2 maximum/minimum (kHz), 62 ripple
//     range 2, 63/64 range-2 maximum/minimum, 65 max(range 1) - min(range 2),
//     66 its limit, 67 its margin, 68 max(range 2) - min(range 1), 69 its
//     limit, 70 its margin, 71 range-2 limit (dB);
//     72/73 EVM RMS low/high window average, 74/75 their maxima, 76/77 EVM peak
//     low/high window, 78 magnitude error DMRS, 79 phase error DMRS, 80/81
//     power of the highest/lowest slot (dBm), 82 power in the allocated RBs
//     (dBm), 83 power outside them (dBm), 84-86 0;
//     87 in-band emission general limit (dB), 88 IQ image limit (dB), 89
//     carrier leakage limit (dBc), 90 worst in-band emission margin
//     min(87-37, 88-40, 89-43), 91 its RB, 92 which (0 general, 1 IQ image,
//     2 carrier leakage), 93 slots measured.
//  ",2" (22 values; mask switch)
//     0 carrier power (dBm), 1 mask count, 2 worst margin against the
//     tester's general mask (dB), 3 its area (-4..-1, 1..4), 4 areas measured
//     (8), 5 channel bandwidth (Hz); then the level (dBm) and frequency of the
//     worst point (Hz from the carrier centre, negative below, at the middle
//     of the area) of each area: 6/7 area -1, 8/9 -2, 10/11 -3, 12/13 -4,
//     14/15 area 1, 16/17 2, 18/19 3, 20/21 4. Levels: min(P, 23) - 61, -54,
//     -58, -67 dBm for areas +-1..+-4, + j (0.3 dB more above the carrier).
//  ",3" (28 values; 0-3 and 10-27 adjacent-channel switch, 4-9 bandwidth)
//     0 carrier power (dBm), 1 adjacent-channel count, 2/3 carrier power
//     maximum/minimum (dBm), 4 bandwidth count, 5 channel bandwidth (Hz),
//     6 occupied bandwidth (Hz: RBs x 12 x spacing x 1.02, at most 0.99 x the
//     bandwidth; 0.95 x without RBs), 7/8 its lower/upper edge (Hz from the
//     centre), 9 its maximum (Hz);
//     10-15 ACLR averages (dBc, negative) NR-, NR+, UTRA-2, UTRA-1, UTRA+1,
//     UTRA+2 (-41.3, -41.6, -48.5, -44.2, -44.0, -48.8, each -j);
//     16-21 the adjacent channels' powers (dBm), same order;
//     22-27 the worst ACLR of the count (dBc), same order (the average + 0.3).
//
// Faults and settings (functions below; program options in --help)
//   a run that never ends:   TesterModel::NeverCompleteRuns (every status "9")
//   status 12:               TimeOutTrigger (every segment of the run "12")
//   per-segment statuses:    SetSegmentStatus(segment or kEverySegment, status)
//   short and empty replies: LimitResultValues(segment, group, count) (0: "")
//   value overrides:         TesterModel::OverrideValue(segment, "101"|"2"|"3",
//                            index, value)
//   parameter errors:        ForceSequenceError("ILVL"|"OLVL"|"STEP"|"LEN",
//                            segment, count of "SEQERR?" checks)
//   load statuses:           ForceLoadStatus(package piece or "", status, count)
//   a load never completing: NeverCompleteLoads(count) ("ESR0?" stays "0",
//                            the status "2")
//   poll counts:             SetRv5410Polls({load, arm, run})

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kora_sim/tester/command_table.h"
#include "kora_sim/tester/profile.h"

namespace kora::sim::tester {

class TesterModel;

// Segment statuses ("SEQSEGSTAT?").
inline constexpr int kRv5410Done = 0;
inline constexpr int kRv5410NotMeasured = 1;
inline constexpr int kRv5410Running = 9;
inline constexpr int kRv5410TriggerTimeOut = 12;

// Result groups ("NR_TXMEASRESULT? n,<group>") and their value counts.
inline constexpr int kRv5410Modulation = 101;
inline constexpr int kRv5410Mask = 2;
inline constexpr int kRv5410BandwidthAclr = 3;
inline constexpr std::size_t kRv5410ModulationValues = 94;
inline constexpr std::size_t kRv5410MaskValues = 22;
inline constexpr std::size_t kRv5410BandwidthAclrValues = 28;

struct Rv5410Segment {
    // The commands taken since its SEQTRX.
    bool hasTrx = false, hasTrigger = false, hasGeneratorPorts = false, hasAnalyzerPort = false,
         hasMeasure = false, hasSetup = false, hasMeasurements = false;
    bool refused = false;  // one of its commands was refused

    // SEQTRX
    double ulMhz = 0, inputLevelDbm = 0, generatorMhz = 0, outputLevelDbm = 0;
    std::string pattern;  // "PAT1", "CW"
    // SEQTRGEXT
    long triggerMode = 1;
    std::string triggerSource, triggerSlope;  // "PWR"/"FREERUN", "RISE"/"FALL"
    double triggerLevelDb = 0, triggerDelayS = 0, triggerTimeOutS = 0;
    // SEQSGPORT, SEQSAPORT
    std::vector<std::string> generatorPorts;
    std::string analyzerPort;
    // SEQMEAS
    std::string standard;
    long durationMs = 0, resultIndex = 0;
    // NR_SETUP
    long carriers = 1, band = 0, dmrsPosition = 0, slots = 0, rbCount = 0, rbStart = 0;
    std::string duplex, channel, waveform, bandwidth, spacing, period, modulation, dmrsLength;
    std::vector<std::string> setupTail;  // the fields after the DMRS length, as written
    // NR_MEAS: power, modulation, bandwidth, mask, adjacent channel
    bool power = false, modulationOn = false, obw = false, mask = false, aclr = false;
    long powerCount = 0, modulationCount = 0, obwCount = 0, maskCount = 0, aclrCount = 0;

    bool Complete() const {
        return hasTrx && hasTrigger && hasGeneratorPorts && hasAnalyzerPort && hasMeasure && hasSetup &&
               hasMeasurements && !refused;
    }
};

struct Rv5410LossTable {
    std::vector<std::pair<double, double>> output;  // (MHz, dB), in the order given
    std::vector<std::pair<double, double>> input;
};

// How many polls the tester takes: "ESR0?" answers "0" for `load` polls after
// a load command, "ESR2?" answers "0" for `arm` polls after "SNGLS", and the
// run answers "9" to its first `run` status polls.
struct Rv5410Polls {
    int load = 2;
    int arm = 0;
    int run = 3;
};

struct Rv5410Faults {
    std::map<long, int> segmentStatus;  // segment (or kEverySegment) -> final status
    int triggerTimeOutRuns = 0;         // the next runs end with status 12 (kEveryTime: all)
    struct SequenceError {
        std::string parameter;  // "ILVL", "OLVL", "STEP", "LEN"
        long segment;
        int remaining;  // "SEQERR?" checks it serves (kEveryTime: all)
    };
    std::vector<SequenceError> sequenceErrors;
    struct LoadStatus {
        std::string package;  // a piece of the package name, any case; "" every package
        int status;
        int remaining;
    };
    std::vector<LoadStatus> loadStatuses;
    int neverCompleteLoads = 0;
    std::map<std::pair<long, int>, std::size_t> resultValues;  // (segment or kEverySegment, group) -> count
};

// A run started by "SNGLS".
struct Rv5410Run {
    bool started = false;
    bool stopped = false;  // "MEASSTOP" while it ran
    bool neverEnds = false;
    bool triggerTimeOut = false;
    long first = 0, last = -1;
    int pollsLeft = 0;  // status polls still answered "9"
    int armPollsLeft = 0;
    std::map<long, Rv5410Segment> segments;  // as they were when it started

    bool Running() const { return started && !stopped && (neverEnds || pollsLeft > 0); }
};

struct Rv5410State final : ModelState {
    std::vector<std::string> ports{"PORT1", "PORT2", "PORT3", "PORT4"};

    std::string language = "NAT", rfMode = "NORMAL", system, standard;
    long sequenceTable = 0, bandCalibration = 0;

    // Waveform packages: the files (name -> version), the loaded ones, a load.
    std::map<std::string, std::string> packageFiles{{"RVW47_NRFDD_0001", "1.00"},
                                                    {"RVW48_NRTDD_0001", "1.00"}};
    std::set<std::string> loadedPackages;
    std::string loading;  // the package being loaded
    int loadPollsLeft = 0;
    bool loadNeverCompletes = false;
    std::string generatorMode, package, downlinkPattern;
    bool levelOn = false, modulationOn = false;
    double outputLevelDbm = -120;

    bool lossTableOn = false;
    std::string externalLoss;
    std::map<std::string, Rv5410LossTable> lossTables;  // port -> its points

    std::map<long, Rv5410Segment> segments;
    long highestWritten = -1;  // since the last run was started
    bool rangeSet = false;
    long rangeFirst = 0, rangeLast = -1;  // "SEQCTRL"
    std::vector<Rv5410Faults::SequenceError> liveSequenceErrors;  // the forced errors of the last check
    Rv5410Run run;

    Rv5410Polls polls;
    Rv5410Faults faults;

    // "*RST": everything back to power-on but the package files, the loaded
    // packages, the ports, the poll counts and the faults.
    void Reset() override;
    void ClearFaults() override { faults = Rv5410Faults(); }
};

// The status "SEQSEGSTAT? n" answers now (without counting a poll).
int SegmentStatus(const Rv5410State& state, long segment);
// The values of a result group for a segment with results (before the value
// faults); empty for a segment without.
std::vector<double> Rv5410Results(const Rv5410State& state, long segment, int group);

// The commands of the RV5410 profiles.
void AddRv5410Commands(CommandTable& table, const TesterProfile& profile);

// The profiles: firmware 1.00, the option RVK31 (none for the single-port
// variant), ports PORT1..PORT4, a 4096-character input buffer.
TesterProfile Rv5410Profile();
TesterProfile Rv5410SingleProfile();

// --- settings and faults of a model of an RV5410 profile (std::logic_error
// for another model)
void SetRv5410Polls(TesterModel& model, Rv5410Polls polls);
void SetSegmentStatus(TesterModel& model, long segment, int status);
void TimeOutTrigger(TesterModel& model, int runs = 1);
void ForceSequenceError(TesterModel& model, std::string parameter, long segment, int checks = 1);
void ForceLoadStatus(TesterModel& model, std::string package, int status, int count = 1);
void NeverCompleteLoads(TesterModel& model, int count = 1);
void LimitResultValues(TesterModel& model, long segment, int group, std::size_t count);
// A package file on the tester (any name), with its version.
void AddPackageFile(TesterModel& model, std::string name, std::string version = "1.00");

}  // namespace kora::sim::tester
