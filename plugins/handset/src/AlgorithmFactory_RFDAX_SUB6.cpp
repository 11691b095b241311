// The handset plug-in's algorithm factory and session entry.
#include <cstring>
#include <new>
#include <string>

#include "KORA_Device_Vantor_Mobile_AlgorithmFactory_RFDAX_SUB6.h"
#include "KORA_Device_Vantor_Mobile_RFDAX_SUB6_Algorithms.h"
#include "KORA_Device_Vantor_Mobile_SUB6_Common_SequenceControl.h"
#include "KORA_RepositoryManager.h"
#include "KORA_Session.h"
#include "KORA_TestManager.h"
#include "MobileSessionNames.h"
#include "XRal_ResourceManager.h"

namespace N = KORA_Device_Vantor_Mobile_Names;
using Factory = KORA_Device_Vantor_Mobile_AlgorithmFactory_RFDAX_SUB6;

namespace {
// Creation function for one algorithm class, with a single signature so that kRows can hold it.
// The nothrow form turns a failed allocation into null, which CreateAlgorithm passes on to its
// caller.
template <class Algorithm>
KORA_Algorithm* Create(void* session) {
    return new (std::nothrow) Algorithm(session);
}

struct Row {
    const char* name;
    KORA_Algorithm* (*create)(void*);
};

// One table drives both sides: RegisterAlgorithms registers each name and CreateAlgorithm looks
// the same names up, so a row added here is registered and creatable at once.
const Row kRows[] = {
    {N::SEQUENCE_CONTROL, &Create<KORA_Device_Vantor_Mobile_SUB6_Common_SequenceControl>},
    {N::INIT, &Create<KORA_Device_Vantor_Mobile_RFDAX_SUB6_Init>},
    {N::START, &Create<KORA_Device_Vantor_Mobile_RFDAX_SUB6_Start>},
    {N::MEASURE, &Create<KORA_Device_Vantor_Mobile_RFDAX_SUB6_Measure>},
    {N::STOP, &Create<KORA_Device_Vantor_Mobile_RFDAX_SUB6_Stop>},
};
}  // namespace

Factory::KORA_Device_Vantor_Mobile_AlgorithmFactory_RFDAX_SUB6(void* session) : m_pSession(session) {
    RegisterAlgorithms();
}

// The list is swapped out before the first delete, so it is already empty while destructors run. A
// second call finds nothing to delete, which lets the factory and the session's holders all call
// this.
void Factory::Created::DeleteAll() {
    std::vector<KORA_Algorithm*> taken;
    taken.swap(list);
    for (KORA_Algorithm* algorithm : taken)
        delete algorithm;
}

namespace {
// The session object that deletes what the factory left.
void ReleaseLeftovers(void* object) {
    // The session holds a heap-allocated copy of the shared pointer, so the list outlives the
    // factory if the session lets go of its objects later.
    auto* created = static_cast<std::shared_ptr<Factory::Created>*>(object);
    (*created)->DeleteAll();
    delete created;
}
}  // namespace

// Holders still registered with the session keep the emptied list alive and later delete nothing
// from it.
Factory::~KORA_Device_Vantor_Mobile_AlgorithmFactory_RFDAX_SUB6() {
    m_Algorithms->DeleteAll();
}

KORA_Algorithm* Factory::CreateAlgorithm(const char* name) {
    if (name == nullptr)
        return nullptr;
    for (const Row& row : kRows) {
        if (std::strcmp(name, row.name) != 0)
            continue;
        // Looked up before the algorithm is created but used only after creation succeeded, so a
        // failed START leaves the current technology as it was.
        KORA_SequenceManager* sequence = nullptr;
        // Comparing pointers is enough here: the text was already matched above, and the START row
        // holds this very constant.
        if (row.name == N::START) {
            if (KORA_TestManager* tm = KORA_TestManager::GetTestManager(m_pSession))
                sequence = tm->GetSequenceManagerHandle();
        }
        KORA_Algorithm* algorithm = row.create(m_pSession);
        if (algorithm == nullptr)
            return nullptr;
        m_Algorithms->list.push_back(algorithm);
        if (m_pSession != nullptr) {
            // Each created algorithm registers its own holder of the same list. The first holder
            // to be released deletes all the algorithms, and the later ones only drop their share.
            auto* holder = new (std::nothrow) std::shared_ptr<Created>(m_Algorithms);
            // A holder the session did not accept is still ours, so it is deleted here; the
            // algorithm itself stays in the list.
            if (holder != nullptr &&
                !static_cast<KORA_Session*>(m_pSession)->RegisterObject(holder, &ReleaseLeftovers))
                delete holder;
        }
        if (sequence != nullptr)
            sequence->SetCurrentTechnology(N::TECHNOLOGY);
        return algorithm;
    }
    return nullptr;
}

bool Factory::DeleteAlgorithms() {
    if (KORA_RepositoryManager* repository = KORA_RepositoryManager::getRepositoryObject(m_pSession)) {
        // Read as the host expects; the contexts are released whatever it says.
        const std::string disconnect = repository->get(N::DISCONNECT_VARIABLE, -1);
        (void)disconnect;
    }
    XRal_ResourceManager::ReleaseAllContexts();
    // Pointers handed out by CreateAlgorithm are dead after this. The factory stays usable, and
    // later creations fill the list again.
    m_Algorithms->DeleteAll();
    return true;
}

bool Factory::RegisterAlgorithms() {
    bool all = true;
    for (const Row& row : kRows) {
        // The call stands on its own line, ahead of the &&, so that one refused row does not keep
        // the following rows from being registered.
        const bool one =
            KORA_AlgorithmFactoryManager::RegisterFactory(m_pSession, N::DEVICE_TYPE, row.name, this);
        all = all && one;
    }
    return all;
}

// Release function given to the session; the void pointer must be the Factory pointer registered
// in SetSession.
void KORA_Device_Vantor_Mobile_ReleaseFactory(void* factory) {
    delete static_cast<Factory*>(factory);
}

// Returns true on every path, including a null session and a caught exception, so the result tells
// the host nothing about whether a factory exists.
bool KORA_Device_Vantor_Mobile_SetSession(KORA_Session* session) {
    try {
        if (session == nullptr)
            return true;
        // One factory per session: a repeated call finds the registered one and changes nothing.
        if (session->GetObjectA(MobileSessionNames::ALGORITHM_FACTORY) != nullptr)
            return true;
        Factory* factory = new (std::nothrow) Factory(session);
        session->RegisterObject(MobileSessionNames::ALGORITHM_FACTORY, factory,
                                &KORA_Device_Vantor_Mobile_ReleaseFactory);
    } catch (...) {
        // Nothing may reach the host through the C entry.
    }
    return true;
}
