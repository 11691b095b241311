#pragma once
// The base every algorithm class of an instrument plug-in takes over the
// algorithm library's class of its phase: the self-test gate and the pointer to
// the session's state object of the plug-in.
//
// StateT is the plug-in's state class; its static State_Get(KORA_Device*) gets
// or creates the session's object (see SessionObject). Gated is false only for
// a class that runs in every self-test mode.

#include "InstrumentSession.h"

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

}  // namespace kora::instrument
