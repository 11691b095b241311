// What moves whole blocks of configuration to the tester: the RF port
// routing, the loss points of a test and their correction sets, the two list
// files and the start of both lists, the ARB waveforms, and the one-time
// preparation after a handle was opened.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "InstIo.h"
#include "InstrumentText.h"
#include "KORA_LogServices.h"
#include "KORA_PathLossManager.h"
#include "KORA_Utility_Vantor_Equipment_Communication_Manager.h"
#include "KelpaNumber.h"
#include "KelpaPrograms.h"
#include "Stopwatch.h"
#include "kora/win32_module.h"
#include "kora/winpath.h"

namespace kelpa {

namespace {

using kora::instrument::FormatText;
using Manager = KORA_Utility_Vantor_Equipment_Communication_Manager;

// Paths on the tester, not the host. The upload and the load command of a list must name the same
// file, so both take it from here.
constexpr const char* kAnalyzerFile = "C:\\NVARB\\KORA_Analyzer.txt";
constexpr const char* kSourceFile = "C:\\NVARB\\KORA_Source.txt";
constexpr const char* kNr5gOption = "KW2034A-D24";
// Two output frequencies closer than 10 kHz count as the same loss point.
constexpr double kSamePointMHz = 0.01;

std::string Upper(std::string text) {
    // The cast to unsigned char matters: toupper is undefined for the negative values a plain char
    // can hold.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The definite-length block of a text: '#', the digit count, the length, the
// bytes.
std::string Block(const std::string& bytes) {
    // "hello" becomes "#15hello": one digit of length, length 5, then the bytes. A text of 1234
    // bytes starts with "#41234". The length counts bytes, so binary waveform data passes through
    // unchanged.
    std::string length;
    AppendInteger(length, static_cast<long long>(bytes.size()));
    std::string block = "#";
    AppendInteger(block, static_cast<long long>(length.size()));
    block += length;
    block += bytes;
    return block;
}

// The data text of one set: "<Hz>,<dB>" pairs, as many as fit the limit.
std::string CorrectionData(const LossPoints& points, std::size_t& leftOut) {
    std::string data;
    // Stops at the first point that does not fit and adds it and all later ones to leftOut, so a
    // pair is never cut in half. The count is added to, not set, which lets two sets share one
    // total.
    for (std::size_t i = 0; i < points.size(); ++i) {
        std::string point = data.empty() ? "" : ",";
        // Points are kept in MHz and sent in Hz: 2450 goes out as 2450000000.
        AppendNumber(point, points[i].first * 1000000.0, 6);
        point += ',';
        AppendNumber(point, points[i].second, 6);
        // The separating comma is already part of point here, so it counts towards the limit too.
        if (data.size() + point.size() > kMaxCorrectionData) {
            leftOut += points.size() - i;
            break;
        }
        data += point;
    }
    return data;
}

// Looks at the second character, behind the sign: "+0,..." is no error, "-113,..." is one. An
// answer shorter than two characters, such as an empty one, counts as an error.
bool ErrorAnswer(const std::string& answer) {
    return answer.size() < 2 || answer[1] != '0';
}

// An empty result can mean an empty file or one that could not be opened; opened tells them apart.
// Binary mode keeps line ends and waveform bytes as they are on disk.
std::string ReadHostFile(const std::string& windowsPath, bool& opened) {
    std::ifstream file(kora::win32::WindowsToNativePath(windowsPath), std::ios::binary);
    opened = file.is_open();
    if (!opened)
        return {};
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

// ---- ports -------------------------------------------------------------------

std::string RfPortRoutingCommand(const std::string& port) {
    const io::Identity& identity = io::CurrentIdentity();
    if (identity.verloMpad) {
        const char last = port.empty() ? '\0' : port.back();
        // The last digit of the port name picks the bit of the output bitmap: a port ending in 3
        // gives 1 << 3 = 8. A name without a final digit counts as 0 and gives bitmap 1.
        const int n = std::isdigit(static_cast<unsigned char>(last)) ? last - '0' : 0;
        return FormatText(":MPAD ON;:FEED:RF:PORT:OUTP RFO;:MPAD:PORT:INP %s;OUTP:BITM %d\n", port.c_str(),
                          1 << n);
    }
    // This model has fixed port names, so the port argument is ignored.
    if (identity.kx2861a)
        return ":FEED:RF:PORT RFIN;PORT:OUTP RFOut\n";
    return FormatText(":FEED:RF:PORT %s;PORT:OUTP %s\n", port.c_str(), port.c_str());
}

// Sends nothing when the text is refused, so the tester keeps its former routing and the caller
// learns of it from the false.
bool RouteRfPorts(KORA_LogServicesHelper& log, const std::string& port) {
    if (!SafeInstrumentText(port)) {
        log.Error(0,
                  "RF port text refused (empty, or it holds a path separator, \"..\", a quote, ';' or a "
                  "control character): %s",
                  port.c_str());
        return false;
    }
    io::Write(RfPortRoutingCommand(port));
    return true;
}

// ---- loss points and correction sets ---------------------------------------

void AddPathLossPoints(State& state, KORA_PathLossManager* manager, const char* outputConfiguration,
                       const char* inputConfiguration, std::uint32_t outputPath, std::uint32_t inputPath,
                       double outputMHz, double inputMHz) {
    // Only the output frequency decides whether a pair is already known. A new input frequency
    // that comes with a known output frequency is therefore not added.
    for (const auto& point : state.m_OutputLossPoints)
        if (std::fabs(point.first - outputMHz) < kSamePointMHz)
            return;
    // Without a path loss manager both losses stay 0 dB, but the points are still stored.
    double outputLoss = 0.0;
    double inputLoss = 0.0;
    if (manager != nullptr) {
        manager->SetCalConfiguration(outputConfiguration);
        manager->GetPathLoss(static_cast<int>(outputPath), outputMHz, outputLoss);
    }
    state.m_OutputLossPoints.emplace_back(outputMHz, outputLoss);
    if (manager != nullptr) {
        // The calibration configuration has to be switched again before the input lookup, since
        // the output lookup just selected its own.
        manager->SetCalConfiguration(inputConfiguration);
        manager->GetPathLoss(static_cast<int>(inputPath), inputMHz, inputLoss);
    }
    // One point is added to each list per call, so the two lists stay equally long and an index
    // names the same pair in both.
    state.m_InputLossPoints.emplace_back(inputMHz, inputLoss);
}

// Only builds the commands, in the order they must be sent; PathLoss_Table_Create sends them.
// Input points go to set 1 and output points to set 2, unless both directions use one port.
CorrectionCommands CorrectionSetCommands(bool multiportAdapter, const std::string& inputPort,
                                         const std::string& outputPort, const LossPoints& inputPoints,
                                         const LossPoints& outputPoints) {
    CorrectionCommands result;
    const char* prefix = multiportAdapter ? "MPAD:" : "";
    const auto header = [&](int set) { return FormatText(":%sCORR:CSET%d", prefix, set); };
    // A set without points gets no DATA command, though its port and switch-on commands still
    // follow.
    const auto data = [&](int set, const LossPoints& points) {
        const std::string text = CorrectionData(points, result.pointsLeftOut);
        if (!text.empty())
            result.commands.push_back(FormatText("%sCORR:CSET%d:DATA %s\n", prefix, set, text.c_str()));
    };
    // A shared port needs just one set, marked BOTH. The input points come first in it, so when
    // the data limit is reached the output points are the first to be dropped.
    if (inputPort == outputPort) {
        LossPoints all = inputPoints;
        all.insert(all.end(), outputPoints.begin(), outputPoints.end());
        data(1, all);
        const std::string h = header(1);
        // The header starts with ':' because it is used again after a ';', where SCPI would
        // otherwise read it relative to the preceding command: ":CORR:CSET1:RF:PORT
        // <port>;PORT:<port> BOTH;:CORR:CSET1 1".
        result.commands.push_back(FormatText("%s:RF:PORT %s;PORT:%s BOTH;%s 1\n", h.c_str(),
                                             inputPort.c_str(), inputPort.c_str(), h.c_str()));
    } else {
        data(1, inputPoints);
        const std::string h1 = header(1);
        result.commands.push_back(
            FormatText("%s:RF:PORT %s;%s 1\n", h1.c_str(), inputPort.c_str(), h1.c_str()));
        data(2, outputPoints);
        const std::string h2 = header(2);
        result.commands.push_back(
            FormatText("%s:RF:PORT %s;%s 1\n", h2.c_str(), outputPort.c_str(), h2.c_str()));
    }
    result.commands.emplace_back("CORR:CSET:ALL 1\n");
    return result;
}

// Sends the points that AddPathLossPoints gathered in the state, so it belongs after the last of
// those calls. Points beyond the data limit are logged and left out; the sets are sent all the
// same.
void PathLoss_Table_Create(KORA_LogServicesHelper& log, KORA_Device* device, State& state) {
    const io::Identity& identity = io::CurrentIdentity();
    std::string inputPort = GetRfPortText(device, log);
    std::string outputPort = inputPort;
    // The fixed names replace the configured port text here, so that text needs no check on this
    // model.
    if (identity.kx2861a) {
        inputPort = "RFIN";
        outputPort = "RFO";
    } else if (!SafeInstrumentText(inputPort)) {
        log.Error(0, "RF port text refused, no correction sets sent: %s", inputPort.c_str());
        return;
    }
    const CorrectionCommands sets = CorrectionSetCommands(identity.verloMpad, inputPort, outputPort,
                                                          state.m_InputLossPoints, state.m_OutputLossPoints);
    if (sets.pointsLeftOut != 0)
        log.Error(0, "Correction set data limited to %u characters: %u loss points left out",
                  static_cast<unsigned>(kMaxCorrectionData), static_cast<unsigned>(sets.pointsLeftOut));
    for (const std::string& command : sets.commands)
        io::Write(command);
    CheckScpiErrors(log, "KORA_Device_Danvik_Kelpa_Algorithm_State::PathLoss_Table_Create", 139);
}

// ---- list uploads and starts -----------------------------------------------

std::string ListFileCommand(const char* file, const std::string& text) {
    // The quoted file name is followed by the list text as a definite-length block, so tabs and
    // line ends inside the list do not end the command.
    return std::string("MEM:DATA '") + file + "', " + Block(text);
}

// Takes whatever AnalyzerList() holds at this moment, stores it as a file on the tester and loads
// that file. The list must be fully configured before the call; a later change needs another
// upload.
void WriteAnalyzerSequence(KORA_LogServicesHelper& log, State& state) {
    kora::instrument::Stopwatch watch;
    watch.Start();
    std::string text;
    AnalyzerList().WriteSequence(text);
    io::Write(ListFileCommand(kAnalyzerFile, text));
    io::Write(std::string("MMEM:LOAD:SEQ:ALIST '") + kAnalyzerFile + "'\n");
    // Sent after the load, and its answer awaited, so the measured time covers the transfer and
    // the load. One error entry is read here, not the whole queue.
    io::Write("SYST:ERR?");
    const std::string answer = io::Read(1024, 2);
    watch.Stop();
    log.Log("Kelpa Analyzer:Sequence:Write:Load [%s:%s %.3f s]", state.m_StandardText.c_str(), "",
            watch.Elapsed());
    if (ErrorAnswer(answer))
        log.Error(0, "Error [%s],%s, %d ", answer.c_str(),
                  "KORA_Device_Danvik_Kelpa_Algorithm_State::WriteAnalyzerSequence", 333);
}

void WriteSourceSequence(KORA_LogServicesHelper& log, State& state) {
    kora::instrument::Stopwatch watch;
    watch.Start();
    std::string text;
    SourceList().WriteSequence(text);
    // The source list is switched off while its file is replaced and loaded, and on again in the
    // same message that asks for the error.
    io::Write("SOUR:LIST 0\n");
    io::Write(ListFileCommand(kSourceFile, text));
    io::Write(std::string("MMEM:LOAD:SEQ:SLIST '") + kSourceFile + "'\n");
    io::Write("SOUR:LIST 1;:SYST:ERR?");
    const std::string answer = io::Read(1024, 2);
    watch.Stop();
    log.Log("Kelpa Source:Sequence:Write:Load [%s:%s %.3f s]", state.m_StandardText.c_str(), "",
            watch.Elapsed());
    if (ErrorAnswer(answer))
        log.Error(0, "Error [%s],%s, %d ", answer.c_str(),
                  "KORA_Device_Danvik_Kelpa_Algorithm_State::WriteSourceSequence", 353);
}

void InitSourceSequence(KORA_LogServicesHelper& log) {
    const std::string error = io::SourceListTrigger();
    if (!error.empty())
        log.Error(0, "Error [%s],%s, %d ", error.c_str(),
                  "KORA_Device_Danvik_Kelpa_Algorithm_State::InitSourceSequence", 361);
}

// Starts the analyzer list without waiting for the trigger to be armed; InitAnalyzerSequence is
// the variant that waits.
void InitAnalyzerFreeRunSequence(KORA_LogServicesHelper& log) {
    const std::string error = io::AnalyzerListInit();
    if (!error.empty())
        log.Error(0, "Error [%s],%s, %d ", error.c_str(),
                  "KORA_Device_Danvik_Kelpa_Algorithm_State::InitAnalyzerFreeRunSequence", 390);
}

void InitAnalyzerSequence(KORA_LogServicesHelper& log, State& state) {
    kora::instrument::Stopwatch watch;
    watch.Start();
    const std::string error = io::AnalyzerListInit();
    if (!error.empty())
        log.Error(0, "Error [%s],%s, %d ", error.c_str(),
                  "KORA_Device_Danvik_Kelpa_Algorithm_State::InitAnalyzerSequence", 374);
    // Arming is tried even if the list start above reported an error, so one call can log both.
    // The time is logged only on success.
    if (io::ListSequenceArm(5)) {
        watch.Stop();
        log.Log("Kelpa Analyzer:Trigger:Armed [%s:%s %.3f s]", state.m_StandardText.c_str(), "",
                watch.Elapsed());
    } else {
        log.Error(0, "Verlo analyzer trigger arming timeout, %s, %d",
                  "KORA_Device_Danvik_Kelpa_Algorithm_State::InitAnalyzerSequence", 377);
    }
}

// ---- waveforms -----------------------------------------------------------------

const std::array<const char*, 7>& WaveformTable() {
    // PrepareInstrument walks this table and makes sure each waveform is on the tester, so a name
    // added here also costs time at preparation.
    static const std::array<const char*, 7> table{"5GNR_DL_20MHZ_QAM64.wfm", "5GNR_DL_40MHZ_QAM64.wfm",
                                                  "5GNR_DL_50MHZ_QAM64.wfm", "5GNR_DL_60MHZ_QAM64.wfm",
                                                  "5GNR_DL_80MHZ_QAM64.wfm", "5GNR_DL_90MHZ_QAM64.wfm",
                                                  "5GNR_DL_100MHZ_QAM64.wfm"};
    return table;
}

std::string WaveformFolder() {
    // Worked out once and kept for the life of the process. A module at "C:\\A\\bin\\x.dll" gives
    // "C:\\A\\bin\\..\\Device\\Danvik\\Kelpa\\Waveforms\\"; if no module path was found, the
    // folder is relative to the current directory.
    static const std::string folder = [] {
        char name[1024] = {};
        kora::win32::GetModuleFileNameA(kora::win32::GetModuleHandleA("KORA_CORE_DLL"), name, sizeof name);
        std::string path = name;
        const std::size_t slash = path.rfind('\\');
        path = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        return path + "..\\Device\\Danvik\\Kelpa\\Waveforms\\";
    }();
    return folder;
}

// Returns text only when the host file could not be opened. An empty result means that the data
// was sent or that the tester already holds the same ID; it does not say that the tester accepted
// the data.
std::string DownloadWaveformIfNeeded(const std::string& name) {
    const std::string hostPath = WaveformFolder() + name;
    bool opened = false;
    const std::string bytes = ReadHostFile(hostPath, opened);
    if (!opened)
        return hostPath + " waveform file not found on host - waveform ID check and download skipped.";
    bool idOpened = false;
    const std::string idText = ReadHostFile(hostPath + ".id", idOpened);
    // A missing .id file, or one without a number, gives 0. Then the tester is not asked for its
    // ID and the waveform is sent each time.
    const long long id = idOpened ? std::strtoll(idText.c_str(), nullptr, 10) : 0;
    const std::string testerFile = "'C:\\NVARB\\" + name + "'";
    bool download = true;
    if (id != 0) {
        const long long testerId =
            std::strtoll(io::Query("MMEM:HEAD:ID? " + testerFile, 20, 0).c_str(), nullptr, 10);
        // After an ID of -1 the status and error queue are cleared and the download goes ahead.
        // Any other ID that differs from the host's also leads to a download.
        if (testerId == -1)
            io::Write("*CLS\n");
        else if (testerId == id)
            download = false;
    }
    if (download)
        io::Write("MEM:DATA " + testerFile + "," + Block(bytes));
    return {};
}

// The message has two meanings: with true it is a note, for instance that the host file was
// missing but the tester could select the waveform anyway; with false it is the error.
bool EnsureArbWaveform(const std::string& name, std::string& message) {
    message.clear();
    // The quotes are part of the search, so "A.wfm" is not found inside "BA.wfm". Both sides are
    // in upper case, which makes the comparison ignore case.
    if (Upper(io::ArbCatalogQuery()).find("\"" + Upper(name) + "\"") != std::string::npos)
        return true;
    message = DownloadWaveformIfNeeded(name);
    io::ArbWaveformSelect(name);
    if (io::ArbWaveformIsSelected(name))
        return true;
    message = "Error: ARB Waveform File [" + name + "] not found.";
    return false;
}

bool SelectStartWaveform(KORA_LogServicesHelper& log, const std::string& explicitName,
                         const std::string& tableName) {
    // The explicit name wins over the table's. Whichever is chosen is checked next, before it
    // becomes part of a host path and of commands.
    const std::string name = explicitName.empty() ? tableName : explicitName;
    if (!SafeInstrumentText(name)) {
        log.Error(0,
                  "Waveform name refused (empty, or it holds a path separator, \"..\", a quote, ';' or a "
                  "control character): %s",
                  name.c_str());
        return false;
    }
    std::string message;
    if (!EnsureArbWaveform(name, message)) {
        log.Error(0, "%s", message.c_str());
        return false;
    }
    if (!message.empty())
        log.Log("%s", message.c_str());
    return true;
}

// ---- one-time preparation --------------------------------------------------

Preparation& Prepared() {
    // Filled by PrepareInstrument and read by LogDeviceOption; until the first preparation it
    // holds its default values.
    static Preparation preparation;
    return preparation;
}

// The order matters: the interface is cleared and the defaults restored first, then the identity
// is checked, because the option, waveform and alignment steps depend on the model. If that check
// fails the rest is skipped and the option fields keep their earlier values.
void PrepareInstrument() {
    if (Instrument().Handle() != 0)
        Manager::Equipment_Clear(Instrument().Handle());
    io::Write("*CLS;:SYST:DEF ALL\n");
    io::Write("CAL:AUTO:ALER NONE;:CAL:AUTO OFF\n");
    io::OpcQuery(10);
    Preparation& preparation = Prepared();
    preparation.identityValid = io::IdentityCheck();
    if (!preparation.identityValid)
        return;
    const io::Identity& identity = io::CurrentIdentity();
    preparation.optionIdentifier = identity.verlo ? "" : "KW6120NR4E";
    preparation.optionPresent = io::OptionListQuery().find(kNr5gOption) != std::string::npos;
    io::InstrumentModeSelect();
    // Read once before the loop and not refreshed, which is enough because each table name is
    // looked up a single time.
    const std::string catalogue = Upper(io::ArbCatalogQuery());
    for (const char* name : WaveformTable()) {
        if (catalogue.find("\"" + Upper(name) + "\"") != std::string::npos)
            continue;
        // The returned text is dropped: a waveform missing on the host does not stop the
        // preparation, and the select is still tried.
        DownloadWaveformIfNeeded(name);
        io::ArbWaveformSelect(name);
        // Reading the errors here keeps a failed select from turning up in a later
        // CheckScpiErrors, where it would be blamed on another caller.
        io::SystemErrorList();
    }
    // May start an alignment that takes minutes. Its report is not passed on.
    CheckAlignment();
}

void LogDeviceOption(KORA_LogServicesHelper& log) {
    const Preparation& preparation = Prepared();
    // The Verlo models have no identifier of their own for the option: the
    // line names the option that was looked for.
    const std::string identifier =
        preparation.optionIdentifier.empty() ? kNr5gOption : preparation.optionIdentifier;
    // optionPresent comes from searching the tester's option list for kNr5gOption, whichever
    // identifier is printed here.
    if (preparation.optionPresent)
        log.Log("DeviceInfo: Equipment: %s", identifier.c_str());
    else
        log.Log("DeviceInfo: Equipment: %s <system option not present>", identifier.c_str());
}

}  // namespace kelpa
