// The frequency-offset presequence: the stand-alone measurement with its NR5G
// analysis set-up, and the list-mode set-up that the handset's sequence
// triggers.
#include <array>
#include <exception>
#include <initializer_list>

#include "AnswerNumbers.h"
#include "InstIo.h"
#include "InstrumentText.h"
#include "KORA_Algorithm_Vantor_SUB6_Inputs.h"
#include "KORA_Algorithm_Vantor_SUB6_Records.h"
#include "KORA_LogServices.h"
#include "KelpaNumber.h"
#include "KelpaPrograms.h"

namespace kelpa {

namespace {

using kora::instrument::FormatText;

constexpr const char* kUtility = "KORA_Device_Danvik_Kelpa_Algorithms_Utility_SUB6";

// Band edges in MHz, the unit in which ConfigureNr5gAnalysis sends them as the EVM window.
struct BandRow {
    int band;
    double low, high;
};

// BandEdges takes the first match, so the order is free but a band number must not appear twice.
// The size has to follow the rows: a larger one would leave a zero-filled row that answers to band
// 0.
constexpr std::array<BandRow, 19> kBands{{{1, 1920, 1980},
                                          {2, 1850, 1910},
                                          {3, 1710, 1785},
                                          {5, 824, 849},
                                          {7, 2500, 2570},
                                          {8, 880, 915},
                                          {12, 699, 716},
                                          {20, 832, 862},
                                          {25, 1850, 1915},
                                          {28, 703, 748},
                                          {34, 2010, 2025},
                                          {38, 2570, 2620},
                                          {39, 1880, 1920},
                                          {40, 2300, 2400},
                                          {41, 2496, 2690},
                                          {66, 1710, 1780},
                                          {77, 3300, 4200},
                                          {78, 3300, 3800},
                                          {79, 4400, 5000}}};

// The five offset texts of a bandwidth (list, integration bandwidths, mask
// start, stop and measurement bandwidths); the texts are the tester's as
// written, spacing included.
struct OffsetRow {
    // Compared with the MHz value from BandwidthGrid; a bandwidth without a row sends none of the
    // five texts.
    int mhz;
    const char* texts[5];
};

constexpr const char* kSemBandwidth15k = "LSEQ:NR5G:SEM:OFFS2:LIST:BANDwidth 15KHz, 510KHz, 1MHz, 1MHz";

// The numbers follow from the bandwidth. For 20 MHz the ACP offsets are half of it (10 MHz), then
// 2.5 and 7.5 MHz more. The first integration bandwidth is blocks times 12 subcarriers plus one
// subcarrier: 106 x 12 x 15 kHz + 15 kHz = 19.095 MHz; rows from 60 MHz up use 30 kHz. The first
// mask segment starts at its own measurement bandwidth and stops that far short of 1 MHz (100 and
// 900 KHz); the last runs from 0.5 to 4.5 MHz beyond the bandwidth.
constexpr std::array<OffsetRow, 7> kOffsets{{
    {20,
     {"LSEQ:NR5G:ACP:OFFS2:LIST 10000000,12500000,17500000,0,0,0",
      "LSEQ:NR5G:ACP:OFFS2:OUT:LIST:BAND:INT 19095000,3840000, 3840000, 0, 0, 0",
      "LSEQ:NR5G:SEM:OFFS2:LIST:FREQ:STAR 100KHz, 1.5MHz, 5.5MHz, 20.5MHz",
      "LSEQ:NR5G:SEM:OFFS2:LIST:FREQ:STOP 900KHz, 4.5MHz, 19.5MHz, 24.5MHz",
      "LSEQ:NR5G:SEM:OFFS2:LIST:BANDwidth 100KHz, 510KHz, 1MHz, 1MHz"}},
    {40,
     {"LSEQ:NR5G:ACP:OFFS2:LIST 20000000,22500000,27500000,0,0,0",
      "LSEQ:NR5G:ACP:OFFS2:OUT:LIST:BAND:INT 38895000,3840000, 3840000, 0, 0, 0",
      "LSEQ:NR5G:SEM:OFFS2:LIST:FREQ:STAR 200KHz, 1.5MHz, 5.5MHz, 40.5MHz",
      "LSEQ:NR5G:SEM:OFFS2:LIST:FREQ:STOP 800KHz, 4.5MHz, 39.5MHz, 44.5MHz",
      "LSEQ:NR5G:SEM:OFFS2:LIST:BANDwidth 200KHz, 510KHz, 1MHz, 1MHz"}},
    {50,
     {"LSEQ:NR5G:ACP:OFFS2:LIST 25000000,27500000,32500000,0,0,0",
      "LSEQ:NR5G:ACP:OFFS2:OUT:LIST:BAND:INT 48615000,3840000, 3840000, 0, 0, 0",
      "LSEQ:NR5G:SEM:OFFS2:LIST:FREQ:STAR 15KHz, 1.5MHz, 5.5MHz, 50.5MHz",
      "LSEQ:NR5G:SEM:OFFS2:LIST:FREQ:STOP 985KHz, 4.5MHz, 49.5MHz, 54.5MHz", kSemBandwidth15k}},
    {60,
     {"LSEQ:NR5G:ACP:OFFS2:LIST 30000000,32500000,37500000,0,0,0",
      "LSEQ:NR5G:ACP:OFFS2:OUT:LIST:BAND:INT 58350000,3840000, 3840000, 0, 0, 0",
      "LSEQ:NR5G:SEM:OFFS2:LIST:FREQ:STAR 15KHz, 1.5MHz, 5.5MHz, 60.5MHz",
      "LSEQ:NR5G:SEM:OFFS2:LIST:FREQ:STOP 985KHz, 4.5MHz, 59.5MHz, 64.5MHz", kSemBandwidth15k}},
    {80,
     {"LSEQ:NR5G:ACP:OFFS2:LIST 40000000,42500000,47500000,0,0,0",
      "LSEQ:NR5G:ACP:OFFS2:OUT:LIST:BAND:INT 78150000,3840000, 3840000, 0, 0, 0",
      "LSEQ:NR5G:SEM:OFFS2:LIST:FREQ:STAR 15KHz, 1.5MHz, 5.5MHz, 80.5MHz",
      "LSEQ:NR5G:SEM:OFFS2:LIST:FREQ:STOP 985KHz, 4.5MHz, 79.5MHz, 84.5MHz", kSemBandwidth15k}},
    {90,
     {"LSEQ:NR5G:ACP:OFFS2:LIST 45000000,47500000,52500000,0,0,0",
      "LSEQ:NR5G:ACP:OFFS2:OUT:LIST:BAND:INT 88230000,3840000, 3840000, 0, 0, 0",
      "LSEQ:NR5G:SEM:OFFS2:LIST:FREQ:STAR 15KHz, 1.5MHz, 5.5MHz, 90.5MHz",
      "LSEQ:NR5G:SEM:OFFS2:LIST:FREQ:STOP 985KHz, 4.5MHz, 89.5MHz, 94.5MHz", kSemBandwidth15k}},
    {100,
     {"LSEQ:NR5G:ACP:OFFS2:LIST 50000000,52500000,57500000,0,0,0",
      "LSEQ:NR5G:ACP:OFFS2:OUT:LIST:BAND:INT 98310000,3840000,3840000, 0, 0, 0",
      "LSEQ:NR5G:SEM:OFFS2:LIST:FREQ:STAR 15KHz, 1.5MHz, 5.5MHz, 100.5MHz",
      "LSEQ:NR5G:SEM:OFFS2:LIST:FREQ:STOP 985KHz, 4.5MHz, 99.5MHz, 104.5MHz", kSemBandwidth15k}},
}};

// "*OPC?" read without a wait.
void Opc() {
    // The answer is dropped. By the IEEE 488.2 meaning of the query it comes once pending
    // operations are complete, which sets off one block of set-up from the next.
    io::Query("*OPC?", 64, 0);
}

void Send(std::initializer_list<const char*> commands) {
    for (const char* command : commands)
        io::Write(command);
}

// The caller's port counts only on an identity with verloMpad set; otherwise the list entry names
// RFIO0 whatever was passed.
std::string MultiportPath(const std::string& port) {
    return io::CurrentIdentity().verloMpad ? port : std::string("RFIO0");
}

}  // namespace

// The edges are written only on a match. On false they keep the caller's values, so the result has
// to be checked before they are used.
bool BandEdges(int band, double& low, double& high) {
    for (const BandRow& row : kBands) {
        if (row.band == band) {
            low = row.low;
            high = row.high;
            return true;
        }
    }
    return false;
}

// Takes kHz and answers in MHz and resource blocks. Where two counts are given, a spacing of 15
// picks the first and any other value the second: 40000 gives 216 blocks at 15 and 106 at 30. From
// 60 MHz up there is one count, as NR has no 15 kHz carriers that wide.
AnalysisGrid BandwidthGrid(int bandwidthKHz, int spacingKHz) {
    const bool narrow = spacingKHz == 15;
    switch (bandwidthKHz) {
        case 10000:
            return {10, 52, true};
        case 20000:
            return {20, narrow ? 106 : 51, true};
        case 30000:
            return {30, 51, true};
        case 40000:
            return {40, narrow ? 216 : 106, true};
        case 50000:
            return {50, narrow ? 270 : 133, true};
        case 60000:
            return {60, 162, true};
        case 80000:
            return {80, 217, true};
        case 90000:
            return {90, 245, true};
        case 100000:
            return {100, 273, true};
        default:
            // The fallback is still a complete grid, marked as not known; Init_Presequence logs
            // the case and carries on with these values.
            return {20, 51, false};
    }
}

// The window holds the low edge first and the high edge second, in MHz; null leaves both frequency
// commands out. Everything goes straight to the instrument and nothing is returned, so a caller
// learns of rejected commands only by checking errors afterwards, as Init_Presequence does.
void ConfigureNr5gAnalysis(int bandwidthMHz, int spacingKHz, int resourceBlocks, bool transformPrecoding,
                           const std::pair<double, double>* window) {
    io::Write(":LSEQuencer:NR5G:CCARrier:RADio:STANdard:FRANge FR1");
    Opc();
    io::Write("LSEQ:NR5G:RADio:STANdard:DIRection ULINk");
    io::Write(FormatText("LSEQ:NR5G:RADio:STANdard:BANDwidth B%dM", bandwidthMHz));
    io::Write("LSEQ:NR5G:OBWidth:FREQuency:SPAN 160Mhz");
    io::Write(FormatText("LSEQ:NR5G:EVM:CCAR0:RGR:SCS%dk ON", spacingKHz));
    // Leaves the chosen grid as the one in use. At 30 kHz this command has to be skipped, since it
    // would undo the ON just sent.
    if (spacingKHz != 30)
        io::Write("LSEQ:NR5G:EVM:CCAR0:RGR:SCS30k OFF");
    io::Write("LSEQ:NR5G:EVM:CCAR0:ULIN:BWP1:RB:OFFS 0;");
    io::Write(FormatText("LSEQ:NR5G:EVM:CCAR0:ULIN:BWP1:RB:NUMB %d", resourceBlocks));
    Send({"LSEQ:NR5G:EVM:CCAR0:PROFile:PUSCh:AUTO 1", "LSEQ:NR5G:EVM:CCAR0:PUSC1:RNTI 61",
          "LSEQ:NR5G:EVM:CCAR0:PUSC1:MCS 2"});
    Opc();
    Send({"LSEQ:NR5G:EVM:CCAR0:PUSC1:DMRS:TAP 3", "LSEQ:NR5G:EVM:CCAR0:PUSC1:ANT:PORT:IND 0",
          "LSEQ:NR5G:EVM:CCAR0:PUSC1:ANT:PORT 0", "LSEQ:NR5G:EVM:CCAR0:PUSC1:RANK 2"});
    // Grid, bandwidth part and PUSCH all get the same block count, so with the offset of 0 sent
    // above the allocation fills the carrier: 273 in all three for 100 MHz at 30 kHz.
    io::Write(FormatText("LSEQ:NR5G:EVM:CCAR0:RGRid:SCS%dK:SIZE %d", spacingKHz, resourceBlocks));
    io::Write(FormatText("LSEQ:NR5G:EVM:CCAR0:ULINk:BWP1:RB:NUMBer %d", resourceBlocks));
    io::Write(FormatText("LSEQ:NR5G:EVM:CCAR0:PUSCh1:RB:NUMBer %d", resourceBlocks));
    // Sent only to switch precoding on; with false this function leaves the setting as it stands.
    if (transformPrecoding)
        io::Write("LSEQ:NR5G:EVM:CCAR0:PUSC1:TPRecoding 1");
    Send({"LSEQ:NR5G:EVM:CCARrier0:PHASe:COMPensation:AUTO 0",
          "LSEQ:NR5G:EVM:CCARrier0:PHASe:COMPensation:FREQuency 0Mhz",
          "LSEQ:NR5G:EVM:CCAR0:PUSC1:SCIDn:NID -1", "LSEQ:NR5G:EVM:CCAR0:PUSC1:SCID 0",
          "LSEQ:NR5G:EVM:CCARrier0:CID:MODE MAN", "LSEQ:NR5G:EVM:CCAR0:PUSC1:NID:PUSC -1",
          "LSEQ:NR5G:EVM:CCAR0:CID 3", "LSEQ:NR5G:EVM:CCAR0:PUSC1:SLOT:ALL '0:1'",
          "LSEQ:NR5G:EVM:CCAR0:EFLock:RANGe 1", "LSEQ:NR5G:EVM:CCAR0:DC:PUNCture 1"});
    if (window != nullptr) {
        // Three decimals give plain notation for any edge: band 78 sends 3800.000Mhz as high and
        // 3300.000Mhz as low.
        io::Write("LSEQ:NR5G:EVM:CCAR0:ULINk:FREQuency:HIGH " + FormatFixed(window->second, 3) + "Mhz");
        io::Write("LSEQ:NR5G:EVM:CCAR0:ULINk:FREQuency:LOW " + FormatFixed(window->first, 3) + "Mhz");
    }
    Opc();
    // Bandwidths are unique in the table, so at most one row is sent, its five texts in array
    // order.
    for (const OffsetRow& row : kOffsets) {
        if (row.mhz != bandwidthMHz)
            continue;
        for (const char* text : row.texts)
            io::Write(text);
    }
    // The three enabled ACP entries match the three non-zero offsets in the rows above, and the
    // four ON states match the four mask segments.
    Send({"LSEQ:NR5G:ACP:OFFS2:TYPE CTOE", "LSEQ:NR5G:ACP:OFFS2:LIST:STAT 1,1,1,0,0,0",
          "LSEQ:NR5G:ACP:OFFS2:OUT:LIST:FILTer 0,1,1,0,0,0",
          "LSEQ:NR5G:ACP:OFFS2:LIST:RCAR 30,33.0,36.0,0,0,0", "LSEQ:NR5G:ACP:FREQ:SPAN 100000000",
          "LSEQ:NR5G:SEM:OFFS2:LIST:STAT ON, ON, ON, ON"});
    Opc();
    SetAutoRangeLevel("IMAT", 0, 0);
}

// The rule is sent only in the second form of the command. For "IMAT", 0, 0 an identity with tarso
// or verloMpad gets "MSNR 0;PPM 5", as 5 is added to ppm there; any other gets "ARUL IMAT;MSNR
// 0;PPM 0".
void SetAutoRangeLevel(const char* rule, double snr, double ppm) {
    const io::Identity& identity = io::CurrentIdentity();
    std::string command;
    if (identity.tarso || identity.verloMpad) {
        command = "LSEQ:ASRL:MSNR " + FormatNumber(snr, 6) + ";PPM " + FormatNumber(ppm + 5, 6) + "\n";
    } else {
        command = std::string("LSEQ:ASRL:ARUL ") + rule + ";MSNR " + FormatNumber(snr, 6) + ";PPM " +
                  FormatNumber(ppm, 6) + "\n";
    }
    io::Write(command);
}

// Fills the shared analyzer list with one acquisition holding one analysis; nothing is sent to the
// instrument until the caller writes the list. Times are in ms and the frequency in MHz.
void AddFreeRunAcquisition(double durationMs, const std::string& standard, const std::string& band,
                           double frequencyMHz, double referenceLevel, double offsetMs, double intervalMs,
                           std::uint32_t bitmap, double expectedPower) {
    auto& list = AnalyzerList();
    // Acquisitions and analyses count from 1, and each count is set before its entry is filled.
    list.SetNumAcquisitions(1);
    // The list file takes Hz.
    AcquisitionSettings settings{standard,
                                 band,
                                 "MS",
                                 frequencyMHz * 1000000.0,
                                 1,
                                 referenceLevel,
                                 "LOW",
                                 1.0,
                                 durationMs,
                                 "IMMediate",
                                 expectedPower,
                                 0.0,
                                 "NONE",
                                 0,
                                 MultiportPath(RfPortText()),
                                 false,
                                 "NORMal"};
    list.SetAcquisition(1, settings);
    list.SetNumAnalyses(1, 1);
    list.SetAnalysisValues(1, 1, offsetMs, intervalMs, bitmap, expectedPower);
}

// Hz over MHz is parts per million, so the factor 1000 gives ppb: 350 Hz at 3500 MHz is 100 ppb.
// The division drops the fraction toward zero, so 5 Hz and -5 Hz there give 1 and -1. The product
// is formed in 64 bits because an offset above about 2.1 MHz would overflow 32. A zero carrier
// gives 0 instead of a division by zero.
std::int32_t OffsetPpb(std::int32_t offsetHz, std::uint32_t carrierMHz) {
    if (carrierMHz == 0)
        return 0;
    return static_cast<std::int32_t>((static_cast<long long>(offsetHz) * 1000) /
                                     static_cast<long long>(carrierMHz));
}

// Resets, routes, configures, runs one free-run acquisition and stores the negated frequency error
// in internals. False means a failed reset, refused routing or an unknown band. An unknown spacing
// or bandwidth and a missing measurement are only logged, so true does not prove that an offset
// was stored.
bool Init_Presequence(State& state, KORA_LogServicesHelper& log, KORA_Algorithm_Vantor_SUB6_Inputs& inputs,
                      KORA_Algorithm_Vantor_SUB6_Internals* internals, const std::string& port,
                      KORA_Device* /*device*/) {
    // A failed reset is remembered but does not stop the run; only refused routing ends it early.
    bool result = Reset(log);
    // A port text that could change the routing command is refused (logged):
    // nothing is measured on a port left unrouted.
    if (!RouteRfPorts(log, port))
        return false;
    const KORA_SUB6_CC_Data& first = inputs.m_CarrierData[0];
    const bool tdd = first.m_DuplexMode == 1;
    const bool transformPrecoding = static_cast<int>(inputs.m_OfdmType) == 3;

    std::pair<double, double> window;
    const bool bandKnown = BandEdges(static_cast<int>(inputs.m_Band), window.first, window.second);
    if (!bandKnown) {
        // No window is sent for a band the table does not hold, and the step
        // fails: an EVM window of undefined edges is no measurement.
        log.Error(0, "unknown Band");
        result = false;
    }
    static constexpr std::array<int, 5> kSpacingKHz{15, 30, 60, 120, 240};
    // The value is an index into the spacing table: 0 is 15 kHz, 1 is 30 and 4 is 240. Anything
    // outside 0 to 4 is logged and measured as 30 kHz, so the array is never read out of bounds.
    const int spacingValue = static_cast<int>(first.m_SubCarrierSpacing);
    int spacing = 30;
    if (spacingValue >= 0 && spacingValue < 5)
        spacing = kSpacingKHz[static_cast<std::size_t>(spacingValue)];
    else
        log.Error(0, "unknown SCS");
    const AnalysisGrid grid = BandwidthGrid(static_cast<int>(first.m_Bandwidth), spacing);
    if (!grid.known)
        log.Error(0, "unknown NR5G BANDWIDTH");
    ConfigureNr5gAnalysis(grid.bandwidthMHz, spacing, grid.resourceBlocks, transformPrecoding,
                          bandKnown ? &window : nullptr);
    CheckScpiErrors(log, "KORA_Device_Danvik_Kelpa_Algorithms_Utility_SUB6::Init_Presequence", 220);

    const double reference = inputs.m_ULPowerRefLevel;
    // TDD shares one carrier between the directions, so the downlink frequency serves there, while
    // FDD needs the uplink one. The analysis covers 22 ms from the start, which fits both the 99
    // ms and the 40 ms capture. Expected power is set 5 below the reference level.
    AddFreeRunAcquisition(tdd ? 99 : 40, "NR5G", "NONE",
                          tdd ? inputs.m_DLFrequencyMHz : inputs.m_ULFrequencyMHz, reference, 0, 22,
                          kBitModulation, reference - 5);
    // The order matters: the list is filled above, then written, started and finally fetched.
    WriteAnalyzerSequence(log, state);
    InitAnalyzerFreeRunSequence(log);

    double fetchSeconds = 0.0;
    bool fetched = false;
    // An exception leaves fetched false, so it ends in the same "did not complete" log and the
    // closing steps still run.
    try {
        fetched = io::FetchListSequence(10000, 10, fetchSeconds);
    } catch (const std::exception& error) {
        log.Error(0, "%s::Init_Presequence: %s", kUtility, error.what());
    }
    if (fetched) {
        // Starting at -1 keeps an untouched flag from passing as the 0 that marks a good result.
        std::int32_t flags = -1;
        double value = 0.0;
        bool measured = false;
        try {
            measured = AnalyzerList().m_Results.GetModulationValue4(flags, value);
        } catch (const std::exception& error) {
            log.Error(0, "%s::Init_Presequence: %s", kUtility, error.what());
        }
        // The tester's "no value" is no frequency error: no offset for the
        // handset to apply.
        if (measured && flags == 0 && internals != nullptr && value != kNoValue) {
            // The sign is turned to make a correction out of an error: +120 Hz measured at a 1950
            // MHz carrier is stored as -120 Hz and -61 ppb.
            const std::int32_t offset = kora::instrument::SaturatedInt32(-value);
            // Only the ppb figure is lost with a zero carrier; the offset in Hz is still stored.
            if (internals->m_ULFrequencyMHz == 0)
                log.Log("Equip: bAction_FreqOffset_Compute: uplink carrier of 0 MHz, offset stored as 0 ppb");
            const std::int32_t ppb = OffsetPpb(offset, internals->m_ULFrequencyMHz);
            // Both fields change together and only after a usable measurement; otherwise they keep
            // their earlier values.
            internals->m_RxFreqErrorHz = offset;
            internals->m_RxFreqError = ppb;
            log.Log("Equip: bAction_FreqOffset_Compute: [computed value= %d Hz : %d ppb]", offset, ppb);
        } else {
            log.Log("Error on Frequency error measurement");
        }
    } else {
        log.Log("Kelpa FETCH:STATUS ***DID NOT COMPLETE***");
    }
    // Reached with or without a measured value; the early return for refused routing skips it.
    Instrument().SetAlignmentDone();
    return result;
}

// Prepares and starts the list sequence but fetches no results. A mode other than 2 returns true
// before the instrument is touched.
bool Init_Presequence_ListMode(State& state, KORA_LogServicesHelper& log,
                               KORA_Algorithm_Vantor_SUB6_Inputs& inputs,
                               KORA_Algorithm_Vantor_SUB6_Internals* /*internals*/, const std::string& port,
                               KORA_Device* /*device*/, int mode, std::uint32_t durationMs) {
    log.Log("%s::Init_Presequence_ListMode()", kUtility);
    if (mode != 2)
        return true;
    const bool result = Reset(log);
    if (!RouteRfPorts(log, port))
        return false;
    CheckScpiErrors(log, "KORA_Device_Danvik_Kelpa_Algorithms_Utility_SUB6::Init_Presequence_ListMode", 343);
    const KORA_SUB6_CC_Data& first = inputs.m_CarrierData[0];
    const std::string band = FormatText("BAND%d", static_cast<int>(first.m_Band));
    // One analysis per full 10 ms; the division drops the rest, so 95 ms gives 9 and less than 10
    // ms gives none.
    const std::uint32_t analyses = durationMs / 10;
    const double reference = inputs.m_ULPowerRefLevel;
    AnalyzerList().SetNumAcquisitions(1);
    AddAcquisition(true, 1, durationMs, "NR5G", band, inputs.m_DLFrequencyMHz, reference, reference - 30, 0,
                   "NORMal");
    // The windows follow each other without a gap, starting at 2, 12, 22 ms and so on, each 10 ms
    // long. The index starts at 1, so i - 1 cannot wrap.
    for (std::uint32_t i = 1; i <= analyses; ++i)
        AnalyzerList().SetAnalysis(1, i, 2.0 + 10.0 * (i - 1), 10, kBitModulation, reference - 8);
    // Writing comes after the last analysis is set, and starting comes after writing.
    WriteAnalyzerSequence(log, state);
    InitAnalyzerSequence(log, state);
    return result;
}

}  // namespace kelpa
