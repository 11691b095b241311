#pragma once
// The Falvo plug-in's five algorithm classes and its factory.
//
// Every operation a class overrides opens with the self-test gate (self-test
// ON: true at once, no tester traffic, no shared object). Each class keeps a
// pointer to the session's shared object, fetched again through the device
// whenever a program needs it.

#include <cstdint>

#include "FalvoUtility.h"
#include "InstrumentAlgorithm.h"
#include "InstrumentAlgorithmFactory.h"
#include "KORA_Algorithm_Vantor_RFDAX_SUB6_Base.h"
#include "KORA_Algorithm_Vantor_SUB6_Base.h"

class KORA_PathLossManager;

namespace falvo {

template <class Base>
using PluginAlgorithm = kora::instrument::InstrumentAlgorithm<Base, Utility>;

template <class Phase>
using PhaseAlgorithm = kora::instrument::InstrumentPhaseAlgorithm<Phase, Utility>;

}  // namespace falvo

class KORA_Device_Brenwick_Falvo_Algorithms_SUB6_Common_SequenceControl
    : public falvo::PluginAlgorithm<KORA_Algorithm_Vantor_SUB6_Common_SequenceControl> {
  public:
    using InstrumentAlgorithm::InstrumentAlgorithm;

    // Connects on first use in the session, registers the handle with the
    // host's log services, identifies the tester. False without a connection
    // or for an unsupported tester.
    bool Initialize() override;
    // One body: the segment index back to 0. True.
    bool Configure() override { return SegmentIndexToZero(); }
    bool Execute() override { return SegmentIndexToZero(); }
    bool Collect() override { return SegmentIndexToZero(); }
    bool Process() override { return SegmentIndexToZero(); }
    bool Report() override { return SegmentIndexToZero(); }
    bool ResetActions() override { return TrueBody(); }
    // A held token given back, then the connection closed. True.
    bool Shutdown() override;

  private:
    bool SegmentIndexToZero();
};

class KORA_Device_Brenwick_Falvo_Algorithms_RFDAX_SUB6_Init
    : public falvo::PhaseAlgorithm<KORA_Algorithm_Vantor_RFDAX_SUB6_Init> {
  public:
    using InstrumentPhaseAlgorithm::InstrumentPhaseAlgorithm;

    bool Initialize() override;
    // The frequency-offset compute for "FREQ_OFFSET_COMPUTE"; true.
    bool PreSequence() override;
    bool PostSequence() override { return TrueBody(); }
};

class KORA_Device_Brenwick_Falvo_Algorithms_RFDAX_SUB6_Start
    : public falvo::PhaseAlgorithm<KORA_Algorithm_Vantor_RFDAX_SUB6_Start> {
  public:
    using InstrumentPhaseAlgorithm::InstrumentPhaseAlgorithm;

    // The shared object and its per-test reset. True.
    bool Initialize() override;
    bool Configure() override;
    // Runs the sequence of a receive-triggered test.
    bool Execute() override;
};

class KORA_Device_Brenwick_Falvo_Algorithms_RFDAX_SUB6_Measure
    : public falvo::PhaseAlgorithm<KORA_Algorithm_Vantor_RFDAX_SUB6_Measure> {
  public:
    using InstrumentPhaseAlgorithm::InstrumentPhaseAlgorithm;

    // The shared object, the path-loss manager and the three counts (1). True.
    bool Initialize() override;
    bool Configure() override;
    bool Collect() override;
    bool Report() override;
    // The nine measurement enables cleared. True.
    bool ResetActions() override;

    std::uint32_t Averages() const { return m_Averages; }
    std::uint32_t SecondCount() const { return m_SecondCount; }
    std::uint32_t ThirdCount() const { return m_ThirdCount; }
    const KORA_Algorithm_Vantor_SUB6_Outputs_Equipment& EquipmentOutputs() const {
        return m_OutputsEquipment[0];
    }

  private:
    KORA_PathLossManager* m_pPathLossManager = nullptr;
    std::uint32_t m_Averages = 0;
    std::uint32_t m_SecondCount = 0;
    std::uint32_t m_ThirdCount = 0;
};

class KORA_Device_Brenwick_Falvo_Algorithms_RFDAX_SUB6_Stop
    : public falvo::PhaseAlgorithm<KORA_Algorithm_Vantor_RFDAX_SUB6_Stop> {
  public:
    using InstrumentPhaseAlgorithm::InstrumentPhaseAlgorithm;

    bool Initialize() override;
    // Runs the sequence of a transmit-triggered test.
    bool Configure() override;
    // "NR_ACTION_RF_GEN_OFF" cleared. True.
    bool ResetActions() override;
};

class KORA_SUB6_Device_Brenwick_Falvo_AlgorithmFactory : public kora::instrument::InstrumentAlgorithmFactory {
  public:
    explicit KORA_SUB6_Device_Brenwick_Falvo_AlgorithmFactory(void* session);
};
