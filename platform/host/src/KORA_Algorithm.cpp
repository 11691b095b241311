/*
 * Gives algorithm objects their default behaviour and keeps each session's table of algorithm
 * factories. An object takes its log targets from its session and stores only those attributes
 * that the session counts as consumed by the host; the life-cycle steps here do nothing and return
 * true. Factories are registered under a device type and an algorithm name, and the functions here
 * hold the mutex of the session's services whenever they touch that table.
 */
#include "KORA_Algorithm.h"

#include <algorithm>
#include <mutex>

#include "KORA_Session.h"
#include "KORA_SessionServices.h"

// --- KORA_Algorithm ---------------------------------------------------------

KORA_Algorithm::KORA_Algorithm(void* session) : m_pHostSession(session) {
    // Until the host binds the object, it logs and reports where its session does.
    if (KORA_Session* s = KORA_Session::FromHandle(session)) {
        // A session without log services leaves the helper as its default constructor made it.
        if (std::shared_ptr<KORA_LogServices> services = s->GetLogServices()) {
            m_LogServicesHelper = KORA_LogServicesHelper(std::move(services));
        }
        m_pXmlLogger = s->GetXML_Logger();
    }
}

KORA_Algorithm::KORA_Algorithm(const KORA_Algorithm& other) = default;
KORA_Algorithm& KORA_Algorithm::operator=(const KORA_Algorithm& other) = default;
KORA_Algorithm::~KORA_Algorithm() = default;

bool KORA_Algorithm::ClearData() {
    m_HostAttributes.clear();
    return true;
}

bool KORA_Algorithm::AddAttribute(const char* name, const char* value) {
    const KORA_Session* session = KORA_Session::FromHandle(m_pHostSession);
    // False means that nothing was stored: the name is null, the handle gives no session, or the
    // session does not claim the name.
    if (name == nullptr || session == nullptr || !session->IsHostConsumedAttribute(name)) {
        return false;
    }
    // Appends without looking for the name, so a name delivered twice is kept twice, in delivery
    // order, until ClearData. A null value becomes empty text.
    m_HostAttributes.emplace_back(name, value ? value : "");
    return true;
}

bool KORA_Algorithm::Initialize() {
    return true;
}
bool KORA_Algorithm::PreSequence() {
    return true;
}
bool KORA_Algorithm::Configure() {
    return true;
}
bool KORA_Algorithm::Execute() {
    return true;
}
bool KORA_Algorithm::Collect() {
    return true;
}
bool KORA_Algorithm::Process() {
    return true;
}
bool KORA_Algorithm::Report() {
    return true;
}
bool KORA_Algorithm::PostSequence() {
    return true;
}
bool KORA_Algorithm::ResetActions() {
    return true;
}
bool KORA_Algorithm::Shutdown() {
    return true;
}

KORA_XML_Logger* KORA_Algorithm::GetXML_Logger() {
    return m_pXmlLogger;
}

unsigned int KORA_Algorithm::GetAlgorithmSegmentID() {
    return m_SegmentID;
}

// --- KORA_AlgorithmFactory --------------------------------------------------

KORA_AlgorithmFactory::KORA_AlgorithmFactory() = default;
KORA_AlgorithmFactory::~KORA_AlgorithmFactory() = default;

// --- KORA_AlgorithmFactoryManager -------------------------------------------

bool KORA_AlgorithmFactoryManager::RegisterFactory(void* session, const char* deviceType,
                                                   const char* algorithmName,
                                                   KORA_AlgorithmFactory* factory) {
    if (deviceType == nullptr || algorithmName == nullptr || factory == nullptr) {
        return false;
    }
    KORA_SessionServices& services = KORA_SessionServices::Of(session);
    std::lock_guard<std::mutex> lock(services.mutex);
    // Device type and algorithm name together are the key. A repeated pair gets its new factory in
    // place, so it keeps its position and adds no second entry.
    for (Registration& registration : services.registrations) {
        if (registration.deviceType == deviceType && registration.algorithmName == algorithmName) {
            registration.factory = factory;  // the latest registration wins
            return true;
        }
    }
    services.registrations.push_back(Registration{deviceType, algorithmName, factory});
    return true;
}

KORA_AlgorithmFactory* KORA_AlgorithmFactoryManager::GetFactory(void* session, const std::string& deviceType,
                                                                const std::string& algorithmName) {
    KORA_SessionServices& services = KORA_SessionServices::Of(session);
    std::lock_guard<std::mutex> lock(services.mutex);
    for (const Registration& registration : services.registrations) {
        if (registration.deviceType == deviceType && registration.algorithmName == algorithmName) {
            return registration.factory;
        }
    }
    return nullptr;
}

std::vector<KORA_AlgorithmFactoryManager::Registration> KORA_AlgorithmFactoryManager::GetRegistrations(
    void* session) {
    KORA_SessionServices& services = KORA_SessionServices::Of(session);
    std::lock_guard<std::mutex> lock(services.mutex);
    // The copy is made before the lock is released, so the caller can walk it while others
    // register. The factory pointers in it still refer to the same objects.
    return services.registrations;
}

std::vector<KORA_AlgorithmFactory*> KORA_AlgorithmFactoryManager::GetFactories(void* session) {
    KORA_SessionServices& services = KORA_SessionServices::Of(session);
    std::lock_guard<std::mutex> lock(services.mutex);
    std::vector<KORA_AlgorithmFactory*> factories;
    for (const Registration& registration : services.registrations) {
        // One factory may serve several pairs; it is listed once, where it first appears.
        // Registrations with factories A, B, A give A, B.
        if (std::find(factories.begin(), factories.end(), registration.factory) == factories.end()) {
            factories.push_back(registration.factory);
        }
    }
    return factories;
}
