/*
 * Builds algorithms by name from a plug-in's table and remembers each one, so that
 * DeleteAlgorithms can free them together. The constructor already registers the table's names
 * with this object as their factory; RegisterAlgorithms repeats that.
 */
#include "InstrumentAlgorithmFactory.h"

#include <cstring>

namespace kora::instrument {

InstrumentAlgorithmFactory::InstrumentAlgorithmFactory(void* session, const FactoryRow& row)
    : m_pSession(session), m_Row(row) {
    RegisterRow();
    m_Algorithms.clear();
}

InstrumentAlgorithmFactory::~InstrumentAlgorithmFactory() = default;

KORA_Algorithm* InstrumentAlgorithmFactory::CreateAlgorithm(const char* name) {
    if (name == nullptr)
        return nullptr;
    for (const AlgorithmRow& row : m_Row.algorithms) {
        if (std::strcmp(name, row.name) == 0) {
            KORA_Algorithm* algorithm = row.create(m_pSession);
            m_Algorithms.push_back(algorithm);
            return algorithm;
        }
    }
    return nullptr;
}

// Pointers handed out by CreateAlgorithm are invalid after this. Emptying the list keeps a second
// call from deleting them again.
bool InstrumentAlgorithmFactory::DeleteAlgorithms() {
    for (KORA_Algorithm* algorithm : m_Algorithms)
        delete algorithm;
    m_Algorithms.clear();
    return true;
}

bool InstrumentAlgorithmFactory::RegisterAlgorithms() {
    return RegisterRow();
}

bool InstrumentAlgorithmFactory::RegisterRow() {
    bool registered = true;
    for (const AlgorithmRow& row : m_Row.algorithms) {
        const bool one =
            KORA_AlgorithmFactoryManager::RegisterFactory(m_pSession, m_Row.deviceType, row.name, this);
        // The result is combined after the call, so one refused name does not stop the later ones
        // from being registered.
        registered = registered && one;
    }
    return registered;
}

}  // namespace kora::instrument
