#pragma once
// The base every algorithm class of an instrument plug-in takes over the
// algorithm library's class of its phase: the self-test gate and the pointer to
// the session's state object of the plug-in.
//
// StateT is the plug-in's state class; its static State_Get(KORA_Device*) gets
// or creates the session's object (see SessionObject). Gated is false only for
// a class that runs in every self-test mode.

#include "InstrumentSession.h"
#include "KORA_Algorithm_Vantor_SUB6_Inputs.h"

namespace kora::instrument {

template <class Base, class StateT, bool Gated = true>
class InstrumentAlgorithm : public Base {
  public:
    using Base::Base;

  protected:
    // True when the operation must return true at once (self-test ON and the
    // class is gated). An ungated class never asks for the mode.
    bool SelfTestOn() {
        if constexpr (Gated)
            return TxSelfTestOn(*this);
        else
            return false;
    }
    // The common true body: asks for the self-test mode (when gated) and
    // returns true.
    bool TrueBody() {
        SelfTestOn();
        return true;
    }
    // Fetches the session's state into m_pState (creating it on first use).
    StateT& FetchState() {
        m_pState = StateT::State_Get(this->m_pDevice);
        return *m_pState;
    }
    // The state fetched before, else the session's.
    StateT& State() { return m_pState != nullptr ? *m_pState : FetchState(); }

    StateT* m_pState = nullptr;
};

// A phase class (Init, Start, Measure, Stop): Configure to Report and
// ResetActions are the true body until the plug-in's class overrides them.
template <class Phase, class StateT>
class InstrumentPhaseAlgorithm : public InstrumentAlgorithm<Phase, StateT> {
  public:
    using InstrumentAlgorithm<Phase, StateT>::InstrumentAlgorithm;

    bool Configure() override { return this->TrueBody(); }
    bool Execute() override { return this->TrueBody(); }
    bool Collect() override { return this->TrueBody(); }
    bool Process() override { return this->TrueBody(); }
    bool Report() override { return this->TrueBody(); }
    bool ResetActions() override { return this->TrueBody(); }
};

// The nine transmit measurement enables every Measure ResetActions clears
// (the estimated-sensitivity flag stays).
inline void ClearTxMeasurementEnables(KORA_Algorithm_Vantor_SUB6_Inputs& inputs) {
    inputs.m_MeasULPower = false;
    inputs.m_MeasTxFreqError = false;
    inputs.m_MeasTxEvm = false;
    inputs.m_MeasTxOrigOffset = false;
    inputs.m_MeasTxSpecFlatness = false;
    inputs.m_MeasTxIbe = false;
    inputs.m_MeasSem = false;
    inputs.m_MeasObw = false;
    inputs.m_MeasAclr = false;
}

}  // namespace kora::instrument
