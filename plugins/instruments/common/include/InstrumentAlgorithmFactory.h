#pragma once
// The algorithm factory every instrument plug-in hands to its session: it
// registers the plug-in's algorithm names under its device type with the host's
// factory manager and creates an algorithm whenever the host asks for one of
// them. A plug-in describes itself by one row (device type, and its algorithm
// names with their classes in the order in which they are compared and
// registered) and derives its named factory class from this one.
//
// Ownership: the factory owns the algorithms it created until DeleteAlgorithms
// destroys them; its destructor frees only the list, so a host that releases a
// factory without calling DeleteAlgorithms first leaves its algorithms alive.
//
// Everything runs on the host's thread; nothing is locked.

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "KORA_Algorithm.h"

namespace kora::instrument {

// One algorithm a plug-in makes: its full name and how to build one for a
// session.
struct AlgorithmRow {
    const char* name;
    KORA_Algorithm* (*create)(void* session);
};

// Builds one algorithm of class A for a session.
template <class A>
KORA_Algorithm* CreateAlgorithmOf(void* session) {
    return new A(session);
}

// The five algorithms of an instrument plug-in under the names the host asks
// for, in the order in which they are compared and registered.
template <class SequenceControl, class Init, class Start, class Measure, class Stop>
inline constexpr std::array<AlgorithmRow, 5> kFiveAlgorithms{{
    {"KORA_ALGORITHM_VANTOR_RFDAX_SUB6_COMMON_SEQUENCE_CONTROL", &CreateAlgorithmOf<SequenceControl>},
    {"KORA_ALGORITHM_VANTOR_RFDAX_SUB6_INIT", &CreateAlgorithmOf<Init>},
    {"KORA_ALGORITHM_VANTOR_RFDAX_SUB6_START", &CreateAlgorithmOf<Start>},
    {"KORA_ALGORITHM_VANTOR_RFDAX_SUB6_MEASURE", &CreateAlgorithmOf<Measure>},
    {"KORA_ALGORITHM_VANTOR_RFDAX_SUB6_STOP", &CreateAlgorithmOf<Stop>},
}};

// What a factory registers: the device type and the algorithms in table order.
struct FactoryRow {
    const char* deviceType;
    std::span<const AlgorithmRow> algorithms;
};

class InstrumentAlgorithmFactory : public KORA_AlgorithmFactory {
  public:
    // Keeps the session and registers every name of the row (its result is
    // not looked at). An exception of the registration goes on to the caller.
    InstrumentAlgorithmFactory(void* session, const FactoryRow& row);
    ~InstrumentAlgorithmFactory() override;
    InstrumentAlgorithmFactory(const InstrumentAlgorithmFactory&) = delete;
    InstrumentAlgorithmFactory& operator=(const InstrumentAlgorithmFactory&) = delete;

    // The first row whose name equals `name` byte for byte builds a new
    // algorithm for the factory's session, which the list keeps; null for any
    // other name (also for a table name in other letter case) and for null.
    KORA_Algorithm* CreateAlgorithm(const char* name) override;
    // Destroys every algorithm of the list in creation order and empties it.
    bool DeleteAlgorithms() override;
    // Registers every name of the row, all of them every time, and gives the
    // AND of the registrations.
    bool RegisterAlgorithms() override;

    // The algorithms created and not yet destroyed, in creation order.
    const std::vector<KORA_Algorithm*>& CreatedAlgorithms() const { return m_Algorithms; }
    void* Session() const { return m_pSession; }

  private:
    bool RegisterRow();

    std::vector<KORA_Algorithm*> m_Algorithms;
    void* m_pSession;
    const FactoryRow& m_Row;
};

}  // namespace kora::instrument
