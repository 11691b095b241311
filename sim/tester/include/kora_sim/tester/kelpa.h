#pragma once
// The Kelpa testers of the tester simulator: the KX3517C (with its multiport
// adapter), the KX3517A, the KX2861A and the KX3520A ("Tarso"), one family
// behind the simulator's engine (profiles "kelpa-kx3517c", "kelpa-kx3517a",
// "kelpa-kx2861a", "kelpa-kx3520a").
//
// Using it
// --------
//   auto tester = kora::sim::tester::MakeTester("kelpa-kx3517c");
//   // or with a set-up of its own:
//   TesterProfile p = KelpaProfile(KelpaModel::Kx2861a).WithFirmware("A.12.62");
//   KelpaSetup& s = KelpaSetupOf(p);        // catalogue, alignment, faults, ...
//   s.catalogue.clear();  s.blockFault = {KelpaBlockFault::Kind::OversizeLength};
//   auto tester = std::make_shared<TesterModel>(p);
//   InProcessTester endpoint(tester, "GPIB0::18::INSTR");
//   // or on a model already made:
//   ChangeKelpaSetup(*tester, [](KelpaSetup& s) { s.countFault = {KelpaCountFault::Kind::Truncate, 5}; });
// The engine's faults serve Kelpa too: AddErrorAfter("INIT", -221),
// SilenceQueries("FETC:LSEQ?"), NeverCompleteRuns(1) (the list never ends),
// OverrideValue(acquisition, "ACLR", 53, -20.0) (a value of every ACLR record
// of that acquisition; kEverySegment for all), SetReliability(acquisition,
// acquisitionCode, measurementCode). The program takes the same as options
// (kora-sim-tester --model kelpa-kx3517c --help lists the Kelpa ones).
// Inspect<KelpaState>(...) shows what the tester holds: stored files, the
// loaded lists, correction sets, routing and every other setting.
//
// Protocol (beyond kora_sim/tester.h)
// -----------------------------------
//  * A header without a leading ':' continues the path of the unit before it
//    (":SERV:TRIG:LSEQ:GMAS:TYP LOW;TIM 0.0002" sets ...:GMAS:TIM); mnemonics
//    may have digits inside ("NR5G", "SCS30K"); ":SYST:ERR?" answers
//    "+0,\"No error\"" or "<negative number>,\"<text>\"".
//  * Blocks ("#<d><length><bytes>") are taken whole, whatever bytes they hold
//    (';', quotes, line feeds). A block that ends in a line feed may end its
//    message (the transports take a final line feed for the message's end).
//  * Binary answers: "#<d><length>" and the little-endian IEEE doubles (big
//    endian after "FORM:BORD NORM"), then the line feed; "FORM REAL,64"
//    selects them, "FORM ASC" and "*RST" go back to text. Text answers: the
//    numbers joined by ',' in their shortest exact form ("23.15", "9.91e+37").
//  * Errors of this family beyond the engine's: -161 a block shorter or
//    longer than its header; -200 "Execution error;<what>" for a list file
//    that does not read (its line and why), a selection or load of a file the
//    tester does not have (-256 "File name not found;<name>"), -221 a list run
//    or source list without its loaded list, a source list loaded while it
//    plays; -223 "Too much data" for a correction set of more than 2048
//    characters or a list of more than 1000 acquisitions or steps; -241 a
//    multiport-adapter command on a model without one; -113 the commands a
//    model lacks (CAL:NPEN outside the Tarso, LSEQ:ASRL:ARUL on the Tarso and
//    the KX3517C).
//
// Identity and stores (what the command descriptions leave open)
// ------------------------------------------------------------
//  * "*IDN?": "Danvik Technologies,<model>,<serial>,<firmware>", e.g.
//    "Danvik Technologies,KX3517C,SIM3517C1,A.12.70"; the Tarso
//    "Danvik Technologies,KX3520A,SIM3520A1,E.14.20". Maker, model (--idn),
//    serial and firmware are the profile's.
//  * "SYST:LIC:EXT:LIST?": the licences (the profile's software options)
//    quoted and joined by ',': "\"KW2034A-D24\"" on the KX3517 models,
//    "\"KW2034A-D24\",\"KW6120NR4E\"" on the KX2861A and the Tarso; "\"\""
//    for none.
//  * "INST <mode>" takes NR5G, SEQAN, SA; "INST?" answers the mode ("SA" at
//    first).
//  * Files: "MEM:DATA '<path>',<block>" stores the bytes under the path (any
//    case); "MMEM:HEAD:ID? '<path>'" answers the file's id, "-1" when there is
//    no such file; a file written by MEM:DATA has id 0; the set-up's stored
//    files have theirs. "SOUR:RAD:ARB:FCAT?" lists the waveforms in the ARB's
//    memory, quoted and joined by ',' ("\"\"" for none); "SOUR:RAD:ARB:WAV
//    '<name>'" selects one of them, or loads "C:\NVARB\<name>" into that
//    memory first (-256 when neither has it); "SOUR:RAD:ARB:WAV?" answers the
//    selection quoted ("\"\"" for none).
//  * Alignment: "CAL:TIME:LALL?" the whole seconds since the last alignment,
//    "CAL:TEMP:LALL?" and "CAL:TEMP:CURR?" degrees C with one decimal
//    ("3600;30.0;30.2" by default). "CAL:ALL?" aligns and answers the set-up's
//    result (0 passes); "CAL:ALL" starts an alignment that "VANT:SYST:OPC?"
//    answers 0 for `alignmentPolls` times, then 1; "CAL:NPEN" (Tarso) sets
//    bit 0 of the operation condition for `calibrationPolls` polls. A done
//    alignment sets the time to 0 and the temperature to the current one.
//    ":SOUR:POW?" answers the source level (-140), changing by 0.01 dB at
//    every query when the set-up says it drifts.
//  * "STAT:OPER:COND?" (":STATus:OPERation:CONDition?"): bits 4 and 5 (48)
//    while a list run goes on, bit 0 while the Tarso calibrates. "INIT"
//    starts a run of the loaded analyzer list (any run before ends); it
//    answers 48 for `runningPolls` polls, then 0 (for ever with the engine's
//    NeverCompleteRuns). "INIT:LSEQ:ARM?" answers 1 after INIT started a run,
//    else 0 (and 0 while refusals are set up).
//  * Correction sets ("[MPAD:]CORR:CSET<n>:DATA <Hz>,<dB>,...", n 1..16)
//    keep their points, their port (":...:RF:PORT <port>"), the direction of
//    ":...:RF:PORT:<port> BOTH|INP|OUTP" and their switch (":...:CSET<n> 1");
//    "CORR:CSET:ALL:DEL" deletes both kinds, "CORR:CSET:ALL 1" switches them
//    on. Ports: RFIO0..RFIO15, RFIN, RFO (RFOut); the KX2861A has RFIN and RFO
//    only.
//  * Every other setting (trigger, attenuation, the NR5G analysis set-up, the
//    auto-range rule, ...) is checked for its parameters' kinds and kept as
//    written in KelpaState::settings under its header in short forms with
//    suffixes ("LSEQ:NR5G:EVM:CCAR0:PUSC1:RNTI" -> "61").
//
// Lists
// -----
//  "MMEM:LOAD:SEQ:ALIST '<path>'" reads the stored analyzer list (sequence
//  file 1.3.0: CR LF lines, the 22-column header line, "### Analyzer ###",
//  "Version:1.3.0", then acquisition rows of 18 tab-separated fields each
//  followed by its analysis rows of 18 empty fields and 5 more; numbers in
//  any decimal form, "1e-005" too). Acquisitions and analyses are numbered
//  1, 2, ... in order. "MMEM:LOAD:SEQ:SLIST '<path>'" reads the source list
//  the same way (12 fields a step; its waveforms must be in the ARB memory or
//  in C:\NVARB\; "CONT" in step 1 continues what the ARB plays).
//
// "FETC:LSEQ?" after the run
// --------------------------
//  n1, n2, n3, the acquisition count; for each acquisition: its reliability,
//  its analysis count; for each analysis: its number, its bitmap; for each set
//  bit from the lowest: the record's reliability, its value count, its values.
//  n1 = 0 (the run completed), n2 = the list's length in seconds (recovery
//  and capture times), n3 = the number of analyses. Reliabilities are 0; an
//  analysis whose window (offset + interval) does not fit in its
//  acquisition's capture gets reliability 4 (acquisition error) and 9.91e37
//  values. A fetch before a run has completed answers "0,0,0,0" and queues
//  -230. Positions not listed below hold 9.91e37 (not modelled), so a reader
//  at a wrong index sees "no value".
//
//  With j = 0.01 x ((acquisition - 1) mod 10), P = the analysis's expected
//  power + `powerOffsetDb` (0.15) + j, and BW the channel bandwidth in MHz
//  (the set-up's `bandwidthMhz`, else "LSEQ:NR5G:RAD:STAN:BAND B<n>M" since
//  the last *RST, else the first "<n>MHZ" in a waveform name of the source
//  list or of the ARB's selection, else 20):
//   bit 1 power, 4 values: 0 peak power P + 4.2 (dBm), 1 crest factor 4.2
//     (dB), 3 channel power P (dBm).
//   bit 2048 modulation, 23 values: 2 EVM RMS 1.2 + j (%), 4 frequency error
//     12 + 10j (Hz), 6 origin offset -46.5 (dBc), 9 EVM peak 3.1 + j (%),
//     15 flatness ripple range 1 1.2, 16 range 2 1.6, 17 max range 1 - min
//     range 2 1.4, 18 max range 2 - min range 1 1.9 (dB), 19 range 1 minimum
//     peak -0.6, 20 range 1 maximum peak 0.6, 21 range 2 minimum peak -0.8,
//     22 range 2 maximum peak 0.8 (dB).
//   bit 256 ACLR, 75 values: 26 reference (carrier) power P (dBm); for offsets
//     k = 0..5: 51+4k lower relative (dBc), 52+4k lower absolute (dBm), 53+4k
//     upper relative, 54+4k upper absolute. k 0 (NR) -41.3 / -41.6, k 1
//     (UTRA 1) -44.2 / -44.0, k 2 (UTRA 2) -48.5 / -48.8 dBc (lower / upper,
//     - j); k 3..5 not modelled.
//   bit 512 SEM, 62 values: 0 reference power P (dBm); for areas i = 1..6:
//     2+10(i-1) the frequency of the lower side's worst point from the
//     carrier (Hz, negative), 6+10(i-1) its level P - 55 - 2(i-1) (dBm),
//     7+10(i-1) the upper side's frequency (Hz), 11+10(i-1) its level
//     P - 55.3 - 2(i-1) (dBm).
//   bit 1024 OBW, 4 values: 0 the power in it P (dBm), 1 the occupied
//     bandwidth 0.954 x BW (Hz; 19.08 MHz at 20 MHz), 2 its lower edge, 3 its
//     upper edge (Hz from the carrier).
//   any other bit: a record of one value, 9.91e37.
//
// FETC:LSEQ:ACQ<n>:AST:MEAS? RHO,"<result>" (n from 1 to the run's
// acquisitions, -114 else), from acquisition n's modulation analysis; without
// one (or before the run completed) the same count of 9.91e37 and -230:
//   "ULBWPSummary", 13 numbers: 0 status 0; 1 the worst in-band emission
//     relative to its limit, -9.5 - j (dB, negative inside: the margin is its
//     negative); 2 its resource block 12; 3 not modelled; 4 general in-band
//     emission level -31.2 (dB); 5 the same relative to its limit, -10.4 - j
//     (negative inside); 6 its resource block 40; 7 IQ image level -33.5
//     (dB); 8 its margin to the limit 8.5 + j (positive inside); 9 its
//     resource block 17; 10 carrier leakage -38.0 (dBc); 11 its margin 13.0 +
//     j (positive inside); 12 not modelled.
//   "PuschDmrsEvm", 2 numbers: 0 DMRS EVM RMS 1.1 + j (%), 1 DMRS EVM peak
//     2.6 + j (%).
// Value faults name these results "POW", "MOD", "ACLR", "SEM", "OBW",
// "ULBWPSummary", "PuschDmrsEvm" with the index of the layouts above; the
// reliability fault sets an acquisition's reliability and every record's. (A
// value fault for every result, fetch "", with index 0 or 1 also takes the
// place of the two reliabilities.)

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kora_sim/tester/command_table.h"
#include "kora_sim/tester/profile.h"

namespace kora::sim::tester {

enum class KelpaModel { Kx3517c, Kx3517a, Kx2861a, Kx3520a };

// What a model has (the rows in which the models differ).
struct KelpaVariant {
    KelpaModel model = KelpaModel::Kx3517c;
    const char* profileName = "";  // "kelpa-kx3517c"
    const char* modelField = "";   // "KX3517C"
    bool multiportAdapter = false;  // the MPAD commands
    bool tarso = false;             // CAL:NPEN; the short auto-range rule
    bool fixedPorts = false;        // RFIN and RFO only
};
const KelpaVariant& VariantOf(KelpaModel model);

// A binary answer's block header or bytes gone wrong (text answers take
// nothing from its count).
struct KelpaBlockFault {
    enum class Kind {
        None,
        NoHash,           // the numbers as comma text in place of the block
        NotDigit,         // "#?" where the digit count belongs
        OneByte,          // the answer is "#" alone
        TruncatedHeader,  // "#9" and only two length digits, nothing more
        OversizeLength,   // the header announces 999999999 bytes; the real bytes follow
        ShortData,        // the header announces the bytes, half of them come
        RaggedLength,     // three bytes more than whole doubles (header and bytes agree)
    };
    Kind kind = Kind::None;
    std::string pattern = "FETC:LSEQ?";  // the answers it serves (a piece of the query, any case)
    int count = 1;                       // how many; kEveryTime for all
};

// Counts of a list answer that disagree with the numbers sent (binary and
// text alike).
struct KelpaCountFault {
    enum class Kind {
        None,
        Acquisitions,  // the acquisition count + delta
        Analyses,      // the first acquisition's analysis count + delta
        Values,        // the first record's value count + delta
        Truncate,      // the last `delta` numbers left out
        Extra,         // `delta` zeros appended
    };
    Kind kind = Kind::None;
    double delta = 1;
    std::string pattern = "FETC:LSEQ?";
    int count = 1;
};

struct KelpaAlignment {
    long secondsSinceLast = 3600;
    double temperatureAtLast = 30.0;
    double temperatureNow = 30.2;
};

// What a Kelpa profile's tester starts with, and its own faults.
struct KelpaSetup {
    // Waveforms in the ARB's memory ("SOUR:RAD:ARB:FCAT?").
    std::vector<std::string> catalogue = {
        "5GNR_DL_20MHZ_QAM64.WFM", "5GNR_DL_40MHZ_QAM64.WFM", "5GNR_DL_50MHZ_QAM64.WFM",
        "5GNR_DL_60MHZ_QAM64.WFM", "5GNR_DL_80MHZ_QAM64.WFM", "5GNR_DL_90MHZ_QAM64.WFM",
        "5GNR_DL_100MHZ_QAM64.WFM"};
    // Waveform files in C:\NVARB\ (name -> the id "MMEM:HEAD:ID?" answers).
    std::map<std::string, std::int64_t> storedFiles;
    KelpaAlignment alignment;
    int alignmentResult = 0;       // "CAL:ALL?"
    int alignmentPolls = 1;        // "VANT:SYST:OPC?" 0 answers after "CAL:ALL"; kEveryTime: never done
    int calibrationPolls = 2;      // polls with bit 0 after "CAL:NPEN"; kEveryTime: never done
    bool sourcePowerDrifts = false;  // ":SOUR:POW?" differs at every query
    int runningPolls = 2;          // "STAT:OPER:COND?" 48 answers after INIT
    double powerOffsetDb = 0.15;   // the channel power above the expected power
    double bandwidthMhz = 0;       // the channel bandwidth for OBW; 0: see kelpa.h
    KelpaBlockFault blockFault;
    KelpaCountFault countFault;
    int armRefusals = 0;  // "INIT:LSEQ:ARM?" answers 0 this many times; kEveryTime: always
};

// --- what the tester holds --------------------------------------------------

struct KelpaAnalysis {
    double offsetMs = 0, intervalMs = 0;
    std::uint32_t bitmap = 0;
    double expectedPowerDbm = 0;
};

struct KelpaAcquisition {
    std::string standard, band, device;
    double frequency = 0;
    long averageCount = 1;
    double peakPowerDbm = 0;
    std::string gain;
    double recoveryMs = 0, durationMs = 0;
    std::string triggerType;
    double triggerLevelDbm = 0, triggerDelayMs = 0;
    std::string outputTrigger;
    long integerColumn = 0;
    std::string mpaPath;
    bool preamp = false;
    std::string integration;
    std::vector<KelpaAnalysis> analyses;
};

struct KelpaStep {
    std::string trigger;
    double transitionMs = 0;
    std::string band, link;
    double frequency = 0, powerDbm = 0;
    std::string waveform, duration;
    double timeOrCount = 0;
    bool outputTrigger = false;
    long portBitmap = 0;
};

struct KelpaCorrectionSet {
    std::vector<std::pair<double, double>> points;  // (Hz, dB)
    std::string port;       // ":...:RF:PORT <port>"
    std::string direction;  // "BOTH", "INP", "OUTP" of ":...:RF:PORT:<port> ..."
    bool on = false;
};

struct KelpaFile {
    std::string bytes;
    std::int64_t id = 0;
};

struct KelpaRun {
    bool started = false;
    bool armed = false;
    bool neverEnds = false;
    int pollsLeft = 0;
    std::vector<KelpaAcquisition> list;  // the analyzer list it runs
};

struct KelpaState final : ModelState {
    KelpaState(KelpaModel model, KelpaSetup setup);

    const KelpaVariant& variant;
    KelpaSetup setup;  // as made; the fault counts below are what is left

    std::map<std::string, KelpaFile> files;  // by path in upper case
    std::vector<std::string> catalogue;
    std::string selectedWaveform;
    bool arbOn = false;

    KelpaAlignment alignment;
    int alignmentPollsLeft = 0;    // CAL:ALL under way while > 0 (or kEveryTime)
    bool aligning = false;
    int calibrationPollsLeft = 0;  // CAL:NPEN under way
    long sourcePowerQueries = 0;

    bool binary = false;   // "FORM REAL,64"
    bool swapped = false;  // "FORM:BORD SWAP": little endian
    std::string instrument = "SA";

    std::string feedInput, feedOutput;  // ":FEED:RF:PORT", ":FEED:RF:PORT:OUTP"
    bool mpadOn = false;
    std::string mpadInput;  // ":MPAD:PORT:INP"
    long mpadOutputBitmap = 0;
    std::map<std::pair<bool, long>, KelpaCorrectionSet> corrections;  // (MPAD, n)
    bool correctionsOn = false;
    std::map<std::string, std::string> settings;

    std::optional<std::vector<KelpaAcquisition>> analyzerList;  // loaded by ALIST
    std::optional<std::vector<KelpaStep>> sourceList;           // loaded by SLIST
    bool sourceListOn = false;
    long sourceTriggers = 0;
    KelpaRun run;

    int blockFaultsLeft = 0;
    int countFaultsLeft = 0;
    int armRefusalsLeft = 0;

    // "*RST" and "SYST:DEF ALL": back to text answers, no routing, no
    // correction sets, no settings, no loaded lists, no run. Files, the ARB's
    // memory, the alignment and the faults stay.
    void Reset() override;
    // No block, count or arming faults any more (TesterModel::ClearFaults).
    void ClearFaults() override;
    // The fault counts afresh from the set-up.
    void TakeFaultCounts();
    // An alignment or calibration ended: no time since, at the current
    // temperature.
    void AlignmentDone();
};

// --- profiles -------------------------------------------------------------------

TesterProfile KelpaProfile(KelpaModel model, KelpaSetup setup = {});
// The set-up of a Kelpa profile, to change before the model is made; throws
// std::invalid_argument for a profile of another family.
KelpaSetup& KelpaSetupOf(TesterProfile& profile);

TesterProfile KelpaKx3517cProfile();
TesterProfile KelpaKx3517aProfile();
TesterProfile KelpaKx2861aProfile();
TesterProfile KelpaKx3520aProfile();

// Changes the set-up of a model made from a Kelpa profile, for the answers
// from now on: its fault counts start afresh; the ARB's memory, the files and
// the alignment are the model's state by now (Modify<KelpaState> changes
// them). Throws std::logic_error for a model of another family.
void ChangeKelpaSetup(TesterModel& model, const std::function<void(KelpaSetup&)>& change);

// --- the list files ------------------------------------------------------------

// The lists of a stored sequence file as the tester reads them; nothing, with
// `error` saying which line and why, for a text that does not read.
std::optional<std::vector<KelpaAcquisition>> ReadAnalyzerList(std::string_view text, std::string& error);
std::optional<std::vector<KelpaStep>> ReadSourceList(std::string_view text, std::string& error);

}  // namespace kora::sim::tester
