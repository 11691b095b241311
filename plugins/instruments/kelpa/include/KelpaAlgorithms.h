#pragma once
// The Kelpa plug-in's five algorithm classes and its factory.
//
// Every operation a class overrides opens with the self-test gate (self-test
// ON: true at once, no tester traffic, no state, no log line); the operations
// the table of the frame marks "true" only ask for the mode. A class that has
// no Initialize of its own in the running test (a self-test test whose
// Shutdown runs later with self-test OFF) fetches the session's state when it
// first needs it.
//
// One process-wide instrument context (KelpaState.h): one Kelpa session per
// process at a time.

#include <cstdint>

#include "InstrumentAlgorithm.h"
#include "InstrumentAlgorithmFactory.h"
#include "KORA_Algorithm_Vantor_RFDAX_SUB6_Base.h"
#include "KORA_Algorithm_Vantor_SUB6_Base.h"
#include "KelpaState.h"

class KORA_PathLossManager;

namespace kelpa {

template <class Base>
using PluginAlgorithm = kora::instrument::InstrumentAlgorithm<Base, State>;

template <class Phase>
using PhaseAlgorithm = kora::instrument::InstrumentPhaseAlgorithm<Phase, State>;

}  // namespace kelpa

class KORA_Device_Danvik_Kelpa_Algorithms_SUB6_Common_SequenceControl
    : public kelpa::PluginAlgorithm<KORA_Algorithm_Vantor_SUB6_Common_SequenceControl> {
  public:
    using InstrumentAlgorithm::InstrumentAlgorithm;

    // The state (counters 0); the handle opened when the state holds none and
    // copied into the instrument context; a handle registered with the host's
    // log services. True.
    bool Initialize() override;
    // "Invalid VISA handle" (false) for a zero handle; the preset; the device
    // information once; the alignment check; the error queue; both lists cut
    // back to their first entry.
    bool Configure() override;
    bool Execute() override { return LogAndResetCounters("Execute()"); }
    // Waits for the list and fetches every result into the analyzer list's
    // store; a list that did not end, or an answer that could not be read or
    // parsed, sets the device's no-data byte and gives false.
    bool Collect() override;
    bool Process() override { return LogAndResetCounters("Process()"); }
    bool Report() override { return LogAndResetCounters("Report()"); }
    bool ResetActions() override;
    // The handle released; the instrument context's handle 0. True.
    bool Shutdown() override;

  private:
    bool LogAndResetCounters(const char* operation);
    // Each entry of the tester's error queue logged as an SCPI error.
    void SystemErrorListQuery();
};

class KORA_Device_Danvik_Kelpa_Algorithms_RFDAX_SUB6_Init
    : public kelpa::PhaseAlgorithm<KORA_Algorithm_Vantor_RFDAX_SUB6_Init> {
  public:
    using InstrumentPhaseAlgorithm::InstrumentPhaseAlgorithm;

    bool Initialize() override;
    bool PreSequence() override;
    bool PostSequence() override { return TrueBody(); }
};

class KORA_Device_Danvik_Kelpa_Algorithms_RFDAX_SUB6_Start
    : public kelpa::PhaseAlgorithm<KORA_Algorithm_Vantor_RFDAX_SUB6_Start> {
  public:
    using InstrumentPhaseAlgorithm::InstrumentPhaseAlgorithm;

    // The state and its per-test reset. True.
    bool Initialize() override;
    bool Configure() override;
};

class KORA_Device_Danvik_Kelpa_Algorithms_RFDAX_SUB6_Measure
    : public kelpa::PhaseAlgorithm<KORA_Algorithm_Vantor_RFDAX_SUB6_Measure> {
  public:
    using InstrumentPhaseAlgorithm::InstrumentPhaseAlgorithm;

    // The state, the path-loss manager and the four counts (all 1). True.
    bool Initialize() override;
    bool Configure() override;
    // One more acquisition. True.
    bool Execute() override;
    bool Collect() override;
    bool Report() override;
    // The nine measurement enables and the dummy-segment flag cleared. True.
    bool ResetActions() override;

    std::uint32_t Carriers() const { return m_Carriers; }
    std::uint32_t Analyses() const { return m_Analyses; }
    std::uint32_t Averages() const { return m_Averages; }
    std::uint32_t Largest() const { return m_Largest; }
    // The record Collect fills.
    const KORA_Algorithm_Vantor_SUB6_Outputs_Equipment& EquipmentOutputs() const {
        return m_OutputsEquipment[0];
    }

  private:
    KORA_PathLossManager* m_pPathLossManager = nullptr;
    std::uint32_t m_Carriers = 0;
    std::uint32_t m_Analyses = 0;
    std::uint32_t m_Averages = 0;
    std::uint32_t m_Largest = 0;
};

class KORA_Device_Danvik_Kelpa_Algorithms_RFDAX_SUB6_Stop
    : public kelpa::PhaseAlgorithm<KORA_Algorithm_Vantor_RFDAX_SUB6_Stop> {
  public:
    using InstrumentPhaseAlgorithm::InstrumentPhaseAlgorithm;

    bool Initialize() override;
    bool Configure() override;
    // "NR_ACTION_RF_GEN_OFF" cleared. True.
    bool ResetActions() override;
};

class KORA_Device_Danvik_Kelpa_AlgorithmFactory : public kora::instrument::InstrumentAlgorithmFactory {
  public:
    explicit KORA_Device_Danvik_Kelpa_AlgorithmFactory(void* session);
};
