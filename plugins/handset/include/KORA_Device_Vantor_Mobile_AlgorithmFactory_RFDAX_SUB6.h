#pragma once
// The handset plug-in's algorithm factory: one per host session, kept in the
// session under MobileSessionNames::ALGORITHM_FACTORY. It registers the five
// handset algorithm names under the device type "KORA_DEVICE_VANTOR_MOBILE"
// and creates them by exact (case-sensitive) name; creating a Start makes
// "NR-FR1" the host's current technology. DeleteAlgorithms releases every
// connection context the handset library holds, then deletes the algorithms.
// Algorithms still in the list when the session ends are deleted too, before
// the session records they use: the session releases its objects last first,
// and every creation registers after the algorithm (so after the records its
// construction registered) an object whose release deletes what is left. The
// factory's destructor deletes what is left as well (for a factory released
// while the records are still there).
//
// Threads: the host's thread; no lock.

#include <memory>
#include <vector>

#include "KORA_Algorithm.h"

class KORA_Session;

namespace KORA_Device_Vantor_Mobile_Names {
inline constexpr char DEVICE_TYPE[] = "KORA_DEVICE_VANTOR_MOBILE";
inline constexpr char SEQUENCE_CONTROL[] = "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_COMMON_SEQUENCE_CONTROL";
inline constexpr char INIT[] = "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_INIT";
inline constexpr char START[] = "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_START";
inline constexpr char MEASURE[] = "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_MEASURE";
inline constexpr char STOP[] = "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_STOP";
inline constexpr char TECHNOLOGY[] = "NR-FR1";
inline constexpr char DISCONNECT_VARIABLE[] = "KORA_VARIABLE_DISCONNECT_PHONE_SERVERS";
}  // namespace KORA_Device_Vantor_Mobile_Names

class KORA_Device_Vantor_Mobile_AlgorithmFactory_RFDAX_SUB6 : public KORA_AlgorithmFactory {
  public:
    // Registers the five names (the result is not looked at).
    explicit KORA_Device_Vantor_Mobile_AlgorithmFactory_RFDAX_SUB6(void* session);
    ~KORA_Device_Vantor_Mobile_AlgorithmFactory_RFDAX_SUB6() override;
    KORA_Device_Vantor_Mobile_AlgorithmFactory_RFDAX_SUB6(
        const KORA_Device_Vantor_Mobile_AlgorithmFactory_RFDAX_SUB6&) = delete;
    KORA_Device_Vantor_Mobile_AlgorithmFactory_RFDAX_SUB6& operator=(
        const KORA_Device_Vantor_Mobile_AlgorithmFactory_RFDAX_SUB6&) = delete;

    // Null for an unknown name (nothing created).
    KORA_Algorithm* CreateAlgorithm(const char* name) override;
    // Releases the handset library's contexts, then deletes the algorithms in
    // creation order; always true.
    bool DeleteAlgorithms() override;
    // All five registrations, every time; their AND.
    bool RegisterAlgorithms() override;

    const std::vector<KORA_Algorithm*>& CreatedAlgorithms() const { return m_Algorithms->list; }

    // The created algorithms, shared with the session objects that delete
    // what is left.
    struct Created {
        std::vector<KORA_Algorithm*> list;
        void DeleteAll();
    };

  private:
    std::shared_ptr<Created> m_Algorithms = std::make_shared<Created>();
    void* m_pSession;
};

// The session entry: one factory per session, however often it is called.
// Never throws; true.
bool KORA_Device_Vantor_Mobile_SetSession(KORA_Session* session);
// The session's release callback of the factory; accepts null.
void KORA_Device_Vantor_Mobile_ReleaseFactory(void* factory);
