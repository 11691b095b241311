#pragma once
// The state of the CMW and T6290 models (one family, two command tables): the
// GPRF generator and its list, the switch unit's connector usage, the NR
// sub-6 multi-evaluation measurement and its list of segments (the MELM
// list), emission-mask limit areas, frequency-dependent correction tables,
// and the modelled run. Values are kept as the tester took them (frequencies
// in Hz, levels in dBm, durations in ms, mnemonics in their short form).
//
// "*RST" clears all of it except the correction tables (kept like files in
// the tester's memory) and the number of sub-instruments in use.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kora_sim/tester/command_table.h"

namespace kora::sim::tester {

struct GeneratorEntry {
    std::optional<double> levelDbm;
    std::optional<double> frequencyHz;
    std::optional<bool> modulation;  // ":SOUR:GPRF:GEN:LIST:MOD n,ON|OFF"
    std::optional<double> dwellTimeS;
    std::optional<std::array<bool, 8>> usage;  // the switch-unit usage of the entry
};

struct Generator {
    std::string connector;  // ":ROUT:GPRF:GEN:SCEN:SAL <connector or group>,<converter>"
    std::string converter;
    double externalAttenuationDb = 0;
    std::string basebandMode = "CW";
    std::string arbFile;
    std::string arbRepetition = "CONT";
    long arbCycles = 1;
    bool arbRetrigger = false;
    bool arbAutostart = false;
    std::string arbSegmentMode;
    bool on = false;
    bool listOn = false;
    std::string listRepetition = "SING";
    std::string increment;
    std::string incrementEnable;
    long listStart = 1;
    long listStop = 1;
    std::string connectionSetting;  // "LIST" after "...:CSET LIST"
    long singleExecutions = 0;      // ":SOUR:GPRF:GEN:LIST:ESIN" count
    std::map<long, GeneratorEntry> list;
};

struct ModulationSetup {  // "...:SEGM<n>:MOD count,enable,EVM,magnitude,phase,IBE,flatness[,modulation]"
    long count = 0;
    bool enable = false, evm = false, magnitude = false, phase = false, ibe = false, flatness = false;
    std::string modulation;
};
struct SpectrumSetup {  // "...:SEGM<n>:SEM count,enable,OBW,SEM"
    long count = 0;
    bool enable = false, obw = false, sem = false;
};
struct AclrSetup {  // "...:SEGM<n>:ACLR count,enable,UTRA1,UTRA2,NR"
    long count = 0;
    bool enable = false, utra1 = false, utra2 = false, nr = false;
};
struct PowerSetup {  // CMW "...:SEGM<n>:POW count,ON|OFF"; T6290 "...:SEGM<n>:PMON ON|OFF"
    long count = 0;
    bool enable = false;
};

// One segment of the multi-evaluation list.
struct Segment {
    bool set = false;      // its SETup was taken (either form)
    bool newForm = false;  // set up with the ":CONF:NRS:MEAS:LIST:SEGM<n>:..." commands
    long durationMs = 0;
    double expectedLevelDbm = 0;
    std::string duplex, band, scs, bandwidth, cyclicPrefix, channelType, dftPrecoding, retrigger, nsValue;
    double ulFrequencyHz = 0;
    long lastValue = 0;  // the number before the NS value
    // Allocation ("...:SEGM<n>:PUSC" or the new form's ALL:PUSC and DMTA/DMTB).
    std::string modulation;
    long rbCount = 0, rbStart = 0, symbols = 14, startSymbol = 0, dmrsValue = 0;
    long bandwidthOffset = 0, typeAPosition = 0;
    ModulationSetup mod;
    SpectrumSetup spectrum;
    AclrSetup aclr;
    PowerSetup power;
    std::string connector;  // "...:SEGM<n>:CONN"
};

struct SemArea {
    bool enabled = false;
    double startHz = 0, stopHz = 0, limitDbm = 0;
    std::string rbw;  // "K030", "PC1", "M1"
};

struct Measurement {
    std::string duplex, connector, converter, band, scs, bandwidth, dftPrecoding;
    std::vector<std::string> pusch;  // ":CONF:NRS:MEAS:MEV:PUSC" as given
    bool phaseCompensation = false;
    double phaseCompensationHz = 0;
    long plcid = 0;
    double externalAttenuationDb = 0, userMarginDb = 0, frequencyHz = 0, expectedPowerDbm = 0;
    std::string stopCondition, noiseFilter, repetition = "SING", nsValue, slot, listPlcMode, connectionMode;
    long countModulation = 0, countAclr = 0, countSem = 0;
    bool modulationException = false, listOn = false;
    double timeoutS = 0;
    std::vector<bool> results;  // ":CONF:NRS:MEAS:MEV:RES:ALL"
    std::string triggerSource, triggerSlope, triggerMode, listTriggerMode;
    double triggerThresholdDb = 0, triggerTimeoutS = 0, triggerGapS = 0, triggerDelayS = 0;
    long rangeStart = 1, rangeCount = 0;  // ":CONF:NRS:MEAS:MEV:LIST:LRAN start,count"
};

// The measurement run started by ":INIT:NRS:MEAS:MEV".
struct Run {
    enum class Kind { None, List, Single };
    Kind kind = Kind::None;
    std::uint64_t startMs = 0;
    bool aborted = false;
    std::uint64_t abortMs = 0;
    bool neverCompletes = false;
    std::map<long, std::uint64_t> segmentEndMs;  // list segment -> when it is measured
    std::uint64_t endMs = 0;
    Measurement single;  // the set-up a single measurement ran with
};

struct NrListState final : ModelState {
    Generator generator;
    std::map<std::string, std::array<bool, 8>> usage;  // connector group -> the eight connectors' usage
    Measurement measurement;
    std::map<long, Segment> segments;
    std::map<std::pair<long, long>, SemArea> semAreas;  // (area, channel bandwidth in MHz)
    std::map<std::string, std::vector<std::pair<double, double>>> correctionTables;  // name -> (Hz, dB)
    std::map<std::pair<std::string, std::string>, std::string>
        activations;  // (connector, "TX"/"RX") -> table
    Run run;
    long subInstrumentsInUse = 1;

    void Reset() override;
};

// The fetch answers, by the tail of their query, with their layouts
// (kora_sim/tester.h lists the fields).
enum class Fetch {
    ModulationAverage,  // "MOD:AVER"
    ModulationExtreme,  // "MOD:EXTR"
    FlatnessAverage,    // "ESFL:AVER"
    IbeMargin,          // "IEM:MARG:CURR"
    IbeRbIndex,         // "IEM:MARG:CURR:RBIN"
    SpectrumAverage,    // "SEM:AVER" (OBW)
    SemMarginNegative,  // "SEM:MARG:MIN:NEG"
    SemMarginPositive,  // "SEM:MARG:MIN:POS"
    AclrAverage,        // "ACLR:AVER"
    PowerAverage,       // "POW:AVER" (CMW)
    PowerMinimum,       // "POW:MIN" (CMW)
    PowerMaximum,       // "POW:MAX" (CMW)
    PowerMonitor,       // "PMON:RMS" (T6290)
    SingleModulation,   // ":FETC:NRS:MEAS:MEV:MOD:AVER?" (not in list mode)
};

struct FetchLayout {
    const char* name;           // the query's tail
    std::size_t count;          // numbers in the answer (the power monitor's varies)
    std::size_t firstValue;     // the first measured value; before it reliability, count, ...
    std::size_t reliabilities;  // reliability codes at the start
};
const FetchLayout& LayoutOf(Fetch fetch);

// The numbers a fetch answers for a list segment (or for the single
// measurement, segment kSingleMeasurement), before the value faults; sets
// `measured` to false (and gives the "no result" answer) when the segment has
// not been measured by `nowMs`.
std::vector<double> FetchValues(const NrListState& state, Fetch fetch, long segment, std::uint64_t nowMs,
                                bool& measured);

// The main state of the measurement ("OFF", "RUN", "RDY") at `nowMs`.
std::string MeasurementState(const NrListState& state, std::uint64_t nowMs);

// The commands of the CMW and T6290 profiles.
void AddNrListCommands(CommandTable& table, const TesterProfile& profile);

// Connectors: the tester's own and the switch unit's, the group a switch-unit
// connector belongs to and its slot (1..8) there.
bool IsRfConnector(std::string_view name);
bool IsSwitchConnector(std::string_view name);
bool IsSwitchGroup(std::string_view name);
std::optional<std::pair<std::string, int>> SwitchSlot(std::string_view connector);

// Bandwidth mnemonics ("B005".."B100") and spacings ("S15K", "S30K", "S60K").
std::optional<long> BandwidthMhz(std::string_view mnemonic);
std::optional<long> SpacingKhz(std::string_view mnemonic);

}  // namespace kora::sim::tester
