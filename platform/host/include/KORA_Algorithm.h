#pragma once
// The host's algorithm base class, the factory base class and the factory
// manager.
//
// KORA_Algorithm: thirteen virtual slots in this order (destructor, ClearData,
// AddAttribute, Initialize, PreSequence, Configure, Execute, Collect, Process,
// Report, PostSequence, ResetActions, Shutdown). The host's own bodies return
// true, except AddAttribute: it consumes (returns true for) only the names of
// the session's host set (KORA_Session::SetHostConsumedAttributes, empty by
// default) and returns false otherwise, so the libraries' attribute chain goes
// on. ClearData clears only host-side state of the object (nothing a library
// keeps) and returns true.
//
// The host binds each object to its device, device group, log services, result
// logger and segment id after creating it and before calling any operation.
// Until then an object built for a session logs to the session's log services
// and reports to the session's result logger (either may be null).

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "KORA_LogServices.h"
#include "kora_export.h"

class KORA_Device;
class KORA_DeviceGroup;
class KORA_Session;
class KORA_XML_Logger;

class KORA_EXPORT KORA_Algorithm {
public:
    explicit KORA_Algorithm(void* session);
    KORA_Algorithm(const KORA_Algorithm& other);
    KORA_Algorithm& operator=(const KORA_Algorithm& other);
    virtual ~KORA_Algorithm();

    virtual bool ClearData();
    virtual bool AddAttribute(const char* name, const char* value);
    virtual bool Initialize();
    virtual bool PreSequence();
    virtual bool Configure();
    virtual bool Execute();
    virtual bool Collect();
    virtual bool Process();
    virtual bool Report();
    virtual bool PostSequence();
    virtual bool ResetActions();
    virtual bool Shutdown();

    // The result logger, or null (no result records are then written).
    KORA_XML_Logger* GetXML_Logger();
    unsigned int GetAlgorithmSegmentID();

    // --- host side --------------------------------------------------------
    void* GetHostSession() const { return m_pHostSession; }
    void SetDevice(KORA_Device* device) { m_pDevice = device; }
    void SetDeviceGroup(KORA_DeviceGroup* group) { m_pDeviceGroup = group; }
    void SetLogServicesHelper(const KORA_LogServicesHelper& helper) { m_LogServicesHelper = helper; }
    void SetXML_Logger(KORA_XML_Logger* logger) { m_pXmlLogger = logger; }
    void SetAlgorithmSegmentID(unsigned int id) { m_SegmentID = id; }
    // Names the host base consumed since the last ClearData, in order.
    const std::vector<std::pair<std::string, std::string>>& GetHostConsumedAttributes() const {
        return m_HostAttributes;
    }

protected:
    // Members the libraries use.
    KORA_LogServicesHelper m_LogServicesHelper;
    KORA_Device* m_pDevice = nullptr;
    KORA_DeviceGroup* m_pDeviceGroup = nullptr;

private:
    void* m_pHostSession;
    KORA_XML_Logger* m_pXmlLogger = nullptr;
    unsigned int m_SegmentID = 0;
    std::vector<std::pair<std::string, std::string>> m_HostAttributes;
};

// Base of the plug-ins' algorithm factories. Slots: deleting destructor,
// CreateAlgorithm (name -> new algorithm or null), DeleteAlgorithms (destroys
// every algorithm the factory made), RegisterAlgorithms (registers its names).
class KORA_EXPORT KORA_AlgorithmFactory {
public:
    KORA_AlgorithmFactory();
    virtual ~KORA_AlgorithmFactory();
    virtual KORA_Algorithm* CreateAlgorithm(const char* name) = 0;
    virtual bool DeleteAlgorithms() = 0;
    virtual bool RegisterAlgorithms() = 0;
};

// Per-session registry of (device type, algorithm name) -> factory.
// Registering a pair again is accepted and the latest factory wins (a plug-in
// may register on every fnKORA_SetSession). Names match exactly.
class KORA_EXPORT KORA_AlgorithmFactoryManager {
public:
    struct Registration {
        std::string deviceType;
        std::string algorithmName;
        KORA_AlgorithmFactory* factory;
    };

    // False for a null name or factory.
    static bool RegisterFactory(void* session, const char* deviceType, const char* algorithmName,
                                KORA_AlgorithmFactory* factory);

    // --- host side --------------------------------------------------------
    static KORA_AlgorithmFactory* GetFactory(void* session, const std::string& deviceType,
                                             const std::string& algorithmName);
    // Registration order; a pair registered again keeps its place and takes the
    // latest factory.
    static std::vector<Registration> GetRegistrations(void* session);
    // The distinct factories of the current registrations, first-seen order.
    static std::vector<KORA_AlgorithmFactory*> GetFactories(void* session);
};

// The one export of every plug-in, called once per session and plug-in.
extern "C" {
typedef bool (*KORA_SetSessionFunction)(KORA_Session* session);
}
#define KORA_SET_SESSION_SYMBOL "fnKORA_SetSession"
