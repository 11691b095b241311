/*
 * Provides the algorithm steps that run one test on the tester in list mode, and the factory that
 * hands them to the host. Sequence control takes the handle, presets the tester, later fetches the
 * finished list and at the end releases the handle. In between, Start resets the shared State and
 * routes the ports, each Measure adds its entries to the analyzer and source lists, and Stop
 * writes both lists and starts them. After the fetch, each Measure finds its results by a counter
 * in State, so configure and collect must count alike. While self-test is on, the steps return
 * true before touching the tester.
 */
#include "KelpaAlgorithms.h"
#include "KelpaPrograms.h"

#include <algorithm>
#include <array>
#include <string>

#include "InstIo.h"
#include "InstrumentModels.h"
#include "InstrumentPlugin.h"
#include "KORA_LogServices.h"
#include "KORA_Utility_Vantor_Equipment_Communication_Manager.h"
#include "Stopwatch.h"

namespace {

using Manager = KORA_Utility_Vantor_Equipment_Communication_Manager;
using SequenceControl = KORA_Device_Danvik_Kelpa_Algorithms_SUB6_Common_SequenceControl;
using Init = KORA_Device_Danvik_Kelpa_Algorithms_RFDAX_SUB6_Init;
using Start = KORA_Device_Danvik_Kelpa_Algorithms_RFDAX_SUB6_Start;
using Measure = KORA_Device_Danvik_Kelpa_Algorithms_RFDAX_SUB6_Measure;
using Stop = KORA_Device_Danvik_Kelpa_Algorithms_RFDAX_SUB6_Stop;

constexpr const char* kSequenceControlClass =
    "KORA_Device_Danvik_Kelpa_Algorithms_SUB6_Common_SequenceControl";

// Init modes ("NR_INIT_MODE") and frequency-offset modes of the presequence.
constexpr int kInitModeLast = 5;
constexpr int kInitModeFreqOffsetSetup = 2;
constexpr int kInitModeFreqOffsetCompute = 3;
constexpr int kFreqOffsetNonSequence = 0;
constexpr int kFreqOffsetSequence = 1;

void LogOperation(KORA_LogServicesHelper& log, const char* operation) {
    log.Log("%s::%s", kSequenceControlClass, operation);
}

}  // namespace

// ---- sequence control ------------------------------------------------------

bool SequenceControl::LogAndResetCounters(const char* operation) {
    // Self-test skips the reset too, so State is left as it was.
    if (SelfTestOn())
        return true;
    LogOperation(m_LogServicesHelper, operation);
    State().ResetCounters();
    return true;
}

// Takes a handle only when State holds none, so a repeated call keeps the present one. A failure
// to get one is not reported here; Configure does that.
bool SequenceControl::Initialize() {
    if (SelfTestOn())
        return true;
    LogOperation(m_LogServicesHelper, "Initialize()");
    kelpa::State& state = FetchState();
    state.ResetCounters();
    if (state.m_EquipmentHandle == 0) {
        state.m_EquipmentHandle = Manager::Handle_Get(m_pDevice, &m_LogServicesHelper);
        // The io functions do nothing while Instrument() has no handle, so it must be set before
        // PrepareInstrument runs.
        kelpa::Instrument().SetHandle(state.m_EquipmentHandle);
        // Preparation is skipped once the instrument is marked as prepared, and put off while
        // there is no handle.
        if (state.m_EquipmentHandle != 0 && !kelpa::Instrument().Prepared()) {
            kelpa::PrepareInstrument();
            kelpa::Instrument().SetPrepared();
        }
    }
    if (state.m_EquipmentHandle != 0) {
        // The service gets the address of the field, not its value, so State must stay in place
        // while it is registered.
        if (KORA_LogServices* services = m_LogServicesHelper.GetLogServices())
            services->RegistInstruHandle(&state.m_EquipmentHandle);
    }
    return true;
}

// Only a missing handle makes the result false. The other problems are logged as errors, and the
// remaining steps still run.
bool SequenceControl::Configure() {
    if (SelfTestOn())
        return true;
    LogOperation(m_LogServicesHelper, "Configure()");
    kelpa::State& state = State();
    state.ResetCounters();
    bool result = true;
    if (state.m_EquipmentHandle == 0) {
        m_LogServicesHelper.Error(0, "Invalid VISA handle");
        result = false;
    }
    m_LogServicesHelper.Log("Danvik Kelpa Build: %s %s", __DATE__, __TIME__);
    // Passed to Preset, so the inputs decide whether the tester is reset at start-up.
    const bool inhibit = m_pInputsBase->m_EquipStartupResetInhibit;
    m_LogServicesHelper.Log("inputsEquip.bStartupReset_Inhibit = %d", inhibit ? 1 : 0);
    if (!kelpa::Preset(inhibit))
        m_LogServicesHelper.Error(
            0, "Error when resetting Kelpa %s, %d ",
            "KORA_Device_Danvik_Kelpa_Algorithms_SUB6_Common_SequenceControl::Configure", 110);
    // Clearing the flag at once means the identity and options are reported one time per request,
    // not in every test. CurrentIdentity sends no query; it returns what the last IdentityCheck
    // stored.
    if (m_pInputsBase->m_EquipIdentityPending) {
        m_pInputsBase->m_EquipIdentityPending = false;
        const kelpa::io::Identity& identity = kelpa::io::CurrentIdentity();
        m_LogServicesHelper.Log("DeviceInfo: Equipment: %s", identity.text.c_str());
        if (!identity.valid)
            m_LogServicesHelper.Error(0, "Equipment Expected Danvik Tarso or Verlo");
        if (identity.firmwareOk)
            kelpa::LogDeviceOption(m_LogServicesHelper);
        else
            m_LogServicesHelper.Error(0, "Requires Verlo/Tarso firmware of >= %s",
                                      kelpa::io::RequiredFirmware());
    }
    // An empty text means there is nothing to tell. Any other text is only logged and does not
    // change the result.
    const std::string alignment = kelpa::CheckAlignment();
    if (!alignment.empty())
        m_LogServicesHelper.Log("%s", alignment.c_str());
    // Empties the tester's error queue here, so that errors from the set-up are not blamed on the
    // measurement in Collect.
    SystemErrorListQuery();
    kelpa::AnalyzerList().SetNumAcquisitions(1);
    kelpa::SourceList().SetNumSteps(1);
    return result;
}

// Waits for the running list, fetches it into the analyzer list and returns whether that worked.
// The Measure steps read their results from there afterwards.
bool SequenceControl::Collect() {
    if (SelfTestOn())
        return true;
    LogOperation(m_LogServicesHelper, "Collect()");
    kelpa::State& state = State();
    // Measure_Collect works out its acquisition numbers from these counters, so this pass has to
    // start from the same values as the configure pass.
    state.ResetCounters();
    // A Verlo needs at least 25 s for a list.
    constexpr std::uint32_t kVerloMinimumMs = 25000;
    std::uint32_t limitMs = m_pInputsBase->m_EquipSeqTimeoutMs;
    // A Verlo asked for 10000 ms gets 25000 and one asked for 40000 keeps it; other models keep
    // the input as it is.
    if (kelpa::io::CurrentIdentity().verlo && limitMs < kVerloMinimumMs)
        limitMs = kVerloMinimumMs;
    kora::instrument::Stopwatch watch;
    watch.Start();
    double fetchSeconds = 0.0;
    bool fetched = false;
    // A broken binary block arrives as an exception. Catching it leaves fetched false, so it takes
    // the same path as a time-out.
    try {
        fetched = kelpa::io::FetchListSequence(static_cast<int>(limitMs), 20, fetchSeconds);
    } catch (const std::exception& error) {
        m_LogServicesHelper.Error(0, "%s::Collect: %s", kSequenceControlClass, error.what());
    }
    if (fetched) {
        watch.Stop();
        // This time covers the wait for the measurement and the fetch together; the next line
        // gives the fetch and parse alone.
        m_LogServicesHelper.Log("Kelpa FETCH:STATUS [%s:%s %.3f s]", state.m_StandardText.c_str(), "",
                                watch.Elapsed());
        m_LogServicesHelper.Log("Kelpa LSEQ:FETCH:TIME [%s:%s %.3f s]", state.m_StandardText.c_str(), "",
                                fetchSeconds);
    } else {
        // The test ends in ERROR (the line an error, so that the step names
        // why): every Measure Collect then reports the prior error instead of
        // passing on empty results.
        m_LogServicesHelper.Error(0, "Kelpa FETCH:STATUS ***DID NOT COMPLETE*** (%s:%s tMax=%d ms)",
                                  state.m_StandardText.c_str(), "", static_cast<int>(limitMs));
        // Measure_Collect tests this flag and then leaves its outputs alone.
        m_pDevice->m_NoDataCollectedFlag = 1;
    }
    // Read after success and failure alike, since the tester's own errors may explain a list that
    // did not complete.
    SystemErrorListQuery();
    return fetched;
}

// Each entry is taken off the queue as it is logged, so a second call reports only newer errors.
void SequenceControl::SystemErrorListQuery() {
    for (const std::string& error : kelpa::io::SystemErrorList())
        m_LogServicesHelper.Error(0, "SCPI Error [%s],%s, %d ", error.c_str(),
                                  "KORA_Device_Danvik_Kelpa_Algorithms_SUB6_Common_SequenceControl::"
                                  "SystemErrorListQuery",
                                  32);
}

bool SequenceControl::ResetActions() {
    if (SelfTestOn())
        return true;
    LogOperation(m_LogServicesHelper, "ResetActions()");
    return true;
}

bool SequenceControl::Shutdown() {
    if (SelfTestOn())
        return true;
    LogOperation(m_LogServicesHelper, "Shutdown()");
    kelpa::State& state = State();
    state.ResetCounters();
    if (state.m_EquipmentHandle != 0) {
        Manager::Handle_Release(&state.m_EquipmentHandle, m_pDevice, &m_LogServicesHelper);
        // From here on io::Write does nothing and io::Read returns empty, as both check this
        // handle.
        kelpa::Instrument().SetHandle(0);
    }
    return true;
}

// ---- Init ------------------------------------------------------------------

bool Init::Initialize() {
    if (SelfTestOn())
        return true;
    FetchState();
    return true;
}

// Acts on three pairs of init mode and offset mode: 2 with 1 and 3 with 1 go to the list-mode
// routine, 3 with 0 to the direct one. Every other pair up to mode 5 returns true without
// measuring.
bool Init::PreSequence() {
    if (SelfTestOn())
        return true;
    const int initMode = m_pInputs->m_InitMode;
    const int offsetMode = m_pInputsBase->m_FreqOffsetModeType;
    // A mode above 5 is logged as an error, yet the step itself still returns true.
    if (initMode > kInitModeLast) {
        m_LogServicesHelper.Error(0, "unhandled eInitMode");
        return true;
    }
    kelpa::State& state = State();
    const std::string port = kelpa::GetRfPortText(m_pDevice, m_LogServicesHelper);
    const std::uint32_t duration = m_pInputsBase->m_FreqOffsetSequenceDurationMs;
    // Exceptions from the measuring routines are logged and turned into a failed step instead of
    // reaching the host.
    try {
        if (initMode == kInitModeFreqOffsetSetup && offsetMode == kFreqOffsetSequence)
            return kelpa::Init_Presequence_ListMode(state, m_LogServicesHelper, *m_pInputs, m_pInternals,
                                                    port, m_pDevice, kInitModeFreqOffsetSetup, duration);
        if (initMode == kInitModeFreqOffsetCompute && offsetMode == kFreqOffsetNonSequence)
            return kelpa::Init_Presequence(state, m_LogServicesHelper, *m_pInputs, m_pInternals, port,
                                           m_pDevice);
        // The same routine as for the set-up, told by the mode argument that this is the compute
        // pass.
        if (initMode == kInitModeFreqOffsetCompute && offsetMode == kFreqOffsetSequence)
            return kelpa::Init_Presequence_ListMode(state, m_LogServicesHelper, *m_pInputs, m_pInternals,
                                                    port, m_pDevice, kInitModeFreqOffsetCompute, duration);
    } catch (const std::exception& error) {
        m_LogServicesHelper.Error(0, "KORA_Device_Danvik_Kelpa_Algorithms_RFDAX_SUB6_Init::PreSequence: %s",
                                  error.what());
        return false;
    }
    return true;
}

// ---- Start -----------------------------------------------------------------

bool Start::Initialize() {
    if (SelfTestOn())
        return true;
    Place_Carriers();  // refuses settings that cannot be configured, before any command
    kelpa::State& state = FetchState();
    // Comes before the waveform names and the port text are stored, so that the new test starts
    // from a reset State.
    state.ResetForTest();
    // Start_Configure and Measure_Configure look these names up by index, so the order of the
    // table must be kept.
    state.m_WaveformNames.assign(kelpa::WaveformTable().begin(), kelpa::WaveformTable().end());
    // Kept outside State: Configure routes by this text, and AddAcquisition uses it as the input
    // path on a multiport Verlo.
    kelpa::RfPortText() = kelpa::GetRfPortText(m_pDevice, m_LogServicesHelper);
    return true;
}

bool Start::Configure() {
    if (SelfTestOn())
        return true;
    // The port text goes into tester commands: a refused text fails the step.
    if (!kelpa::RouteRfPorts(m_LogServicesHelper, kelpa::RfPortText()))
        return false;
    // Reached only with the ports routed; otherwise no waveform is selected.
    return kelpa::Start_Configure(State(), m_LogServicesHelper, *m_pInputs);
}

// ---- Measure ---------------------------------------------------------------

bool Measure::Initialize() {
    if (SelfTestOn())
        return true;
    FetchState();
    m_pPathLossManager = GetPathLossManager();
    // The three counts come from one model value. Measure_Configure and Measure_Collect receive
    // them, in this order, as the power, modulation and mask counts.
    m_Carriers = kora::instrument::kKelpaModel.measureCountValue;
    m_Analyses = kora::instrument::kKelpaModel.measureCountValue;
    m_Averages = kora::instrument::kKelpaModel.measureCountValue;
    // At least 1, so the analysis loop in Measure_Configure runs even if the model value is 0.
    m_Largest = std::max({m_Carriers, m_Analyses, 1u});
    return true;
}

bool Measure::Configure() {
    if (SelfTestOn())
        return true;
    try {
        // Fills the lists held by the plugin; Stop::Configure sends them to the tester later.
        return kelpa::Measure_Configure(State(), m_LogServicesHelper, m_pDevice, m_pInputs,
                                        m_pPathLossManager, m_Carriers, m_Analyses, m_Averages, m_Largest);
    } catch (const std::exception& error) {
        m_LogServicesHelper.Error(0, "KORA_Device_Danvik_Kelpa_Algorithms_RFDAX_SUB6_Measure::Configure: %s",
                                  error.what());
        return false;
    }
}

bool Measure::Execute() {
    if (SelfTestOn())
        return true;
    // Only counts the step. The measuring itself belongs to the list that Stop::Configure started.
    ++State().m_AcquisitionCounter;
    return true;
}

bool Measure::Collect() {
    if (SelfTestOn())
        return true;
    // An acquisition the fetched answer does not hold ends the step's filling
    // here: the groups filled so far keep their values, and the step fails.
    try {
        // Results go into the first equipment record. Besides the fetched list, this may send
        // further queries to the tester, whose block errors are caught below.
        return kelpa::Measure_Collect(State(), m_LogServicesHelper, m_pDevice, *m_pInputs,
                                      m_OutputsEquipment[0], m_Carriers, m_Analyses, m_Averages);
    } catch (const std::exception& error) {
        m_LogServicesHelper.Error(0, "KORA_Device_Danvik_Kelpa_Algorithms_RFDAX_SUB6_Measure::Collect: %s",
                                  error.what());
        return false;
    }
}

bool Measure::Report() {
    if (SelfTestOn())
        return true;
    // Report_Equipment returns a number, of which any value but 0 means success.
    return Report_Equipment() != 0;
}

bool Measure::ResetActions() {
    if (SelfTestOn())
        return true;
    // Clears the requests in the inputs, so that the next use of this step does not inherit
    // measurements or a dummy segment.
    kora::instrument::ClearTxMeasurementEnables(*m_pInputs);
    m_pInputs->m_DummySegment = false;
    return true;
}

// ---- Stop ------------------------------------------------------------------

bool Stop::Initialize() {
    if (SelfTestOn())
        return true;
    FetchState();
    return true;
}

// Has to run after the Measure steps have been configured, because it totals and sends what they
// added.
bool Stop::Configure() {
    if (SelfTestOn())
        return true;
    kelpa::State& state = State();
    m_LogServicesHelper.Log("Segment Duration Total = %d ms", state.m_SegmentDurationTotalMs);
    m_LogServicesHelper.Log("Measurement Time Total = %d ms", state.m_MeasurementTimeTotalMs);
    std::uint32_t acquisitions = 0, analyses = 0;
    kelpa::AnalyzerList().CountAcquisitions(acquisitions, analyses);
    m_LogServicesHelper.Log("Num Red and Blue bars  = %u, %u", acquisitions, analyses);
    constexpr std::uint32_t kMaxAcquisitions = 1000;
    // Exactly 1000 is still accepted. Above that an error is logged, but the lists are written and
    // started all the same.
    if (acquisitions > kMaxAcquisitions)
        m_LogServicesHelper.Error(0, "# Acquisitions (red bars) EXCEEDS %d Limit",
                                  static_cast<int>(kMaxAcquisitions));
    kelpa::PathLoss_Table_Create(m_LogServicesHelper, m_pDevice, state);
    // Both lists are written before either is started, and the source is started ahead of the
    // analyzer.
    kelpa::WriteAnalyzerSequence(m_LogServicesHelper, state);
    kelpa::WriteSourceSequence(m_LogServicesHelper, state);
    kelpa::InitSourceSequence(m_LogServicesHelper);
    kelpa::InitAnalyzerSequence(m_LogServicesHelper, state);
    return true;
}

bool Stop::ResetActions() {
    if (SelfTestOn())
        return true;
    // Dropped after the step so that the request does not carry over to the next one.
    m_pInputs->m_ActionRFGenOff = false;
    return true;
}

// ---- factory and entry -----------------------------------------------------

namespace {

constexpr const auto& kAlgorithms =
    kora::instrument::kFiveAlgorithms<SequenceControl, Init, Start, Measure, Stop>;

const kora::instrument::FactoryRow kFactory{kora::instrument::kKelpaModel.deviceType, kAlgorithms};

KORA_AlgorithmFactory* CreateFactory(void* session) {
    // Nothing here deletes the factory, so whoever receives the pointer owns it.
    return new KORA_Device_Danvik_Kelpa_AlgorithmFactory(session);
}

const kora::instrument::PluginRow kPlugin =
    kora::instrument::PluginRowOf(kora::instrument::kKelpaModel, &CreateFactory);

}  // namespace

KORA_Device_Danvik_Kelpa_AlgorithmFactory::KORA_Device_Danvik_Kelpa_AlgorithmFactory(void* session)
    : InstrumentAlgorithmFactory(session, kFactory) {}

// The row is a constant of this module, so the reference stays good for as long as the module is
// loaded.
const kora::instrument::PluginRow& kora::instrument::ThisPlugin() {
    return kPlugin;
}
