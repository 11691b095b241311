#pragma once
// The RV5410 plug-in's five algorithm classes and its factory.
//
// The sequence control has no self-test gate: it opens, resets and releases
// the tester in every self-test mode. Every operation of the four phase
// classes opens with the gate (self-test ON: true at once, no tester traffic,
// no state object). The shared RF mode some of these testers offer (RF
// resources locked per run) is not offered: nothing in the system switches it
// on.

#include <cstdint>

#include "InstrumentAlgorithm.h"
#include "InstrumentAlgorithmFactory.h"
#include "KORA_Algorithm_Vantor_RFDAX_SUB6_Base.h"
#include "KORA_Algorithm_Vantor_SUB6_Base.h"
#include "Rv5410State.h"

class KORA_PathLossManager;

namespace rv5410 {

template <class Base, bool Gated = true>
using PluginAlgorithm = kora::instrument::InstrumentAlgorithm<Base, State, Gated>;

template <class Phase>
using PhaseAlgorithm = kora::instrument::InstrumentPhaseAlgorithm<Phase, State>;

}  // namespace rv5410

class KORA_Device_Morgal_RV5410_Algorithms_SUB6_Common_SequenceControl
    : public rv5410::PluginAlgorithm<KORA_Algorithm_Vantor_SUB6_Common_SequenceControl, false> {
  public:
    using InstrumentAlgorithm::InstrumentAlgorithm;

    // Opens, identifies and resets the tester once per session; registers the
    // state's handle address with the host. True.
    bool Initialize() override;
    // The segment bookkeeping emptied; false without a handle.
    bool Configure() override;
    bool Execute() override;
    bool Collect() override { return CursorToZero(); }
    bool Process() override { return CursorToZero(); }
    bool Report() override { return CursorToZero(); }
    bool ResetActions() override { return true; }
    bool Shutdown() override;

  private:
    bool CursorToZero();
};

class KORA_Device_Morgal_RV5410_Algorithms_RFDAX_SUB6_Init
    : public rv5410::PhaseAlgorithm<KORA_Algorithm_Vantor_RFDAX_SUB6_Init> {
  public:
    using InstrumentPhaseAlgorithm::InstrumentPhaseAlgorithm;

    bool Initialize() override;
    bool PreSequence() override;
    bool PostSequence() override { return TrueBody(); }

  private:
    KORA_PathLossManager* m_pPathLossManager = nullptr;
};

class KORA_Device_Morgal_RV5410_Algorithms_RFDAX_SUB6_Start
    : public rv5410::PhaseAlgorithm<KORA_Algorithm_Vantor_RFDAX_SUB6_Start> {
  public:
    using InstrumentPhaseAlgorithm::InstrumentPhaseAlgorithm;

    bool Initialize() override;
    bool Configure() override;
    // Waits for the run of a transmit-triggered test.
    bool Collect() override;

  private:
    [[maybe_unused]] KORA_PathLossManager* m_pPathLossManager = nullptr;  // never set
};

class KORA_Device_Morgal_RV5410_Algorithms_RFDAX_SUB6_Measure
    : public rv5410::PhaseAlgorithm<KORA_Algorithm_Vantor_RFDAX_SUB6_Measure> {
  public:
    using InstrumentPhaseAlgorithm::InstrumentPhaseAlgorithm;

    bool Initialize() override;
    bool Configure() override;
    bool Execute() override;
    bool Collect() override;
    bool Report() override;
    bool ResetActions() override;

    std::uint32_t Count1() const { return m_Count1; }
    std::uint32_t Count2() const { return m_Count2; }
    std::uint32_t Count3() const { return m_Count3; }
    const KORA_Algorithm_Vantor_SUB6_Outputs_Equipment& EquipmentOutputs(int record) const {
        return m_OutputsEquipment[record];
    }

  private:
    KORA_PathLossManager* m_pPathLossManager = nullptr;
    std::uint32_t m_Count1 = 0;
    std::uint32_t m_Count2 = 0;
    std::uint32_t m_Count3 = 0;
};

class KORA_Device_Morgal_RV5410_Algorithms_RFDAX_SUB6_Stop
    : public rv5410::PhaseAlgorithm<KORA_Algorithm_Vantor_RFDAX_SUB6_Stop> {
  public:
    using InstrumentPhaseAlgorithm::InstrumentPhaseAlgorithm;

    bool Initialize() override;
    // Checks the table, writes the loss tables and starts the run.
    bool Configure() override;
    bool Collect() override;
    bool ResetActions() override;

  private:
    [[maybe_unused]] KORA_PathLossManager* m_pPathLossManager = nullptr;  // never set
};

class KORA_Device_Morgal_RV5410_AlgorithmFactory : public kora::instrument::InstrumentAlgorithmFactory {
  public:
    explicit KORA_Device_Morgal_RV5410_AlgorithmFactory(void* session);
};
