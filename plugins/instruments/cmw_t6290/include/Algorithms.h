#pragma once
// The plug-in's algorithm classes and its factory (names from ModelNames.h):
//   KORA_Device_<maker>_<model>_AlgorithmFactory
//   KORA_Device_<maker>_<model>_Algorithms_SUB6_Common_SequenceControl
//   KORA_Device_<maker>_<model>_Algorithms_RFDAX_SUB6_Init, _Start, _Measure, _Stop
//
// Every operation the plug-in overrides first asks for the session's transmit
// self-test mode and returns true at once when it is ON (no instrument in the
// test), touching neither the tester nor the state object. An operation marked
// "true body" below does only that and returns true. No operation calls its
// base class's version.
//
// The state object: Initialize fetches it (creating it in the session on first
// use) and keeps the pointer. An operation that runs without its object's
// Initialize having fetched it (Initialize skipped in a self-test test, and the
// session's Shutdown then run with self-test OFF) fetches it from the session
// then, so that a handle opened by an earlier test is still released.

#include <cstdint>

#include "AlgorithmState.h"
#include "InstrumentAlgorithm.h"
#include "InstrumentAlgorithmFactory.h"
#include "KORA_Algorithm_Vantor_RFDAX_SUB6_Base.h"
#include "KORA_Algorithm_Vantor_SUB6_Base.h"
#include "ModelNames.h"

class KORA_PathLossManager;

namespace cmw_t6290 {

// What the plug-in's algorithm classes share: the state pointer and the
// self-test gate of the shared frame.
template <class Base>
using PluginAlgorithm = kora::instrument::InstrumentAlgorithm<Base, AlgorithmState>;

// The four phase classes add the path-loss manager (set by Init's and
// Measure's Initialize). Every phase replaces Configure to Report and
// ResetActions; each is the true body here until a phase class overrides it.
template <class Phase>
class PhaseAlgorithm : public kora::instrument::InstrumentPhaseAlgorithm<Phase, AlgorithmState> {
  public:
    using kora::instrument::InstrumentPhaseAlgorithm<Phase, AlgorithmState>::InstrumentPhaseAlgorithm;

  protected:
    // What the Initialize of Init and Measure take: the state, the path-loss
    // manager, and the segment counters set to 0.
    void TakeStatePathLossAndSegments() {
        AlgorithmState& state = this->FetchState();
        m_pPathLossManager = this->GetPathLossManager();
        state.m_SegmentNumber = 0;
        state.m_SegmentTotal = 0;
    }

    // "RX_SELF_TEST_MODE" is ON.
    bool RxSelfTestOn() const { return this->m_pInputsBase->m_RxSelfTestMode == KORA_RX_SELF_TEST_MODE_ON; }

    KORA_PathLossManager* m_pPathLossManager = nullptr;
};

}  // namespace cmw_t6290

// Sequence control: opens the equipment handle into the state, checks or resets
// the tester, resets the tester's status before the run, starts the generator
// list of an "Rx" run in sequence mode, clears the segment number between the
// phases and releases the handle at the end.
class KORA_CT_CLASS(Algorithms_SUB6_Common_SequenceControl)
    : public cmw_t6290::PluginAlgorithm<KORA_Algorithm_Vantor_SUB6_Common_SequenceControl> {
  public:
    using InstrumentAlgorithm::InstrumentAlgorithm;

    // State, segment counters 0, the handle (opened when the state has none; it
    // stays 0 for a bad device configuration) registered with the host's log
    // services, the model's tester check. True whatever was found.
    bool Initialize() override;
    // Segment counters 0; "Invalid GPIB handle" and false for a zero handle;
    // "*CLS;*OPC?" (with the start-up reset inhibit) or "*RST;*CLS;*OPC?", an
    // answer not beginning with '1' logged (the result stays); the model's
    // Configure check.
    bool Configure() override;
    // Segment number 0; with the trigger type "Rx" in sequence mode, the run
    // of the generator list and its result; otherwise true.
    bool Execute() override;
    // Collect, Process and Report: segment number 0, true.
    bool Collect() override { return ClearSegmentNumber(); }
    bool Process() override { return ClearSegmentNumber(); }
    bool Report() override { return ClearSegmentNumber(); }
    bool ResetActions() override { return TrueBody(); }
    // Segment number 0; the handle released when there is one (the state's
    // handle becomes 0 and the equipment log closes).
    bool Shutdown() override;

  private:
    bool ClearSegmentNumber();
};

// Init: Initialize (state, path-loss manager, segment counters 0) and
// PreSequence (the frequency offset); PostSequence and the other overridden
// operations are the true body.
class KORA_CT_CLASS(Algorithms_RFDAX_SUB6_Init)
    : public cmw_t6290::PhaseAlgorithm<KORA_Algorithm_Vantor_RFDAX_SUB6_Init> {
  public:
    using PhaseAlgorithm::PhaseAlgorithm;

    bool Initialize() override;
    // The legacy frequency-offset procedure ("NR_FORCE_LEGACY_FREQ_ADJUST",
    // "Tx" trigger): FREQ_OFFSET_SETUP resolves the ports (and sets up the
    // list segment in SEQUENCE mode), FREQ_OFFSET_COMPUTE loads the path
    // losses, resets the tester and measures; other modes do nothing.
    bool PreSequence() override;
    bool PostSequence() override { return TrueBody(); }
};

// Start: Initialize (state, then the path-loss map and time totals reset),
// Configure (the start configuration of the tester), Collect (the wait for
// the list); the other overridden operations are the true body.
class KORA_CT_CLASS(Algorithms_RFDAX_SUB6_Start)
    : public cmw_t6290::PhaseAlgorithm<KORA_Algorithm_Vantor_RFDAX_SUB6_Start> {
  public:
    using PhaseAlgorithm::PhaseAlgorithm;

    bool Initialize() override;
    bool Configure() override;
    // "Tx": the wait for the tester to finish the list (up to
    // "BASE_EQUIP_SEQ_TIMEOUT_MS"); "Rx": true.
    bool Collect() override;
};

// Measure: Initialize (state, path-loss manager, segment counters 0, the three
// statistic counts), Configure (one more segment of the lists; the TX-started
// flag handed on and cleared whatever the segment's result), Execute (one
// more segment), Collect and Report (its results), ResetActions (the nine
// measurement enables and the retrigger action cleared); the other overridden
// operations are the true body.
class KORA_CT_CLASS(Algorithms_RFDAX_SUB6_Measure)
    : public cmw_t6290::PhaseAlgorithm<KORA_Algorithm_Vantor_RFDAX_SUB6_Measure> {
  public:
    using PhaseAlgorithm::PhaseAlgorithm;

    bool Initialize() override;
    bool Configure() override;
    bool Execute() override;
    // The results of this step's segment into the equipment result records.
    bool Collect() override;
    // The equipment results judged and reported; in the DUAL self-test mode
    // the self-test switches are taken from the measurement switches first, so
    // that the reports compare both.
    bool Report() override;
    bool ResetActions() override;

  protected:
    // The tester's statistic counts of this step's segment.
    std::int32_t m_ModulationCount = 0;
    std::int32_t m_SpectrumCount = 0;
    std::int32_t m_AclrCount = 0;
};

// Stop: Initialize (state), Configure (the run), Collect (the abort),
// ResetActions (the generator-off action cleared); the other overridden
// operations are the true body.
class KORA_CT_CLASS(Algorithms_RFDAX_SUB6_Stop)
    : public cmw_t6290::PhaseAlgorithm<KORA_Algorithm_Vantor_RFDAX_SUB6_Stop> {
  public:
    using PhaseAlgorithm::PhaseAlgorithm;

    bool Initialize() override;
    // "Tx": the run (the path-loss tables, the measurement list armed); "Rx":
    // true (the sequence control starts an "Rx" run).
    bool Configure() override;
    // The measurement stopped.
    bool Collect() override;
    bool ResetActions() override;
};

// The factory: registers the five names under the model's device type and
// creates the classes above.
class KORA_CT_CLASS(AlgorithmFactory) : public kora::instrument::InstrumentAlgorithmFactory {
  public:
    explicit KORA_CT_CLASS(AlgorithmFactory)(void* session);
};

namespace cmw_t6290 {
using SequenceControl = ::KORA_CT_CLASS(Algorithms_SUB6_Common_SequenceControl);
using Init = ::KORA_CT_CLASS(Algorithms_RFDAX_SUB6_Init);
using Start = ::KORA_CT_CLASS(Algorithms_RFDAX_SUB6_Start);
using Measure = ::KORA_CT_CLASS(Algorithms_RFDAX_SUB6_Measure);
using Stop = ::KORA_CT_CLASS(Algorithms_RFDAX_SUB6_Stop);
using AlgorithmFactory = ::KORA_CT_CLASS(AlgorithmFactory);

// The five algorithm names, in the order they are compared and registered.
inline constexpr const char* kSequenceControlName =
    "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_COMMON_SEQUENCE_CONTROL";
inline constexpr const char* kInitName = "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_INIT";
inline constexpr const char* kStartName = "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_START";
inline constexpr const char* kMeasureName = "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_MEASURE";
inline constexpr const char* kStopName = "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_STOP";
}  // namespace cmw_t6290
