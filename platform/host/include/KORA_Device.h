#pragma once
// Devices, device groups and resources of the host.
//
// KORA_Device: one device of the station (the handset or the tester) in one
// session: its device type, configuration string, the UUT id and sequence start
// time its logs are named from, and the bytes and handle that the plug-ins read
// and write. The fail flag and the "no data collected" flag are separate bytes;
// the plug-ins set them and never clear them; the runner clears both at the
// start of every test.
//
// KORA_Resource: a named resource of a device group (the path-loss manager is
// the resource "KORA_RESOURCE_PATHLOSSMANAGER"). Resource libraries register a
// factory by name with KORA_ResourceFactoryManager when they load;
// CreateResource makes one instance per (session, name) and returns the same
// one on later calls; the session owns it and deletes it when it ends.

#include <string>
#include <vector>

#include "kora_export.h"

enum KORA_RESPONSE_PAYLOAD_PACK { KORA_RESPONSE_PAYLOAD_PACK_NONE = 0, KORA_RESPONSE_PAYLOAD_PACK_ENABLED = 1 };
enum KORA_RESPONSE_PAYLOAD_TRANSFER {
    KORA_RESPONSE_PAYLOAD_TRANSFER_NONE = 0,
    KORA_RESPONSE_PAYLOAD_TRANSFER_ENABLED = 1
};

class KORA_EXPORT KORA_Device {
public:
    KORA_Device(void* session, const std::string& deviceType, const std::string& config,
                const std::string& uutId, const std::string& startTime);
    virtual ~KORA_Device();
    KORA_Device(const KORA_Device&) = delete;
    KORA_Device& operator=(const KORA_Device&) = delete;

    void* GetSession() const { return m_pSession; }
    const char* GetDeviceType() const { return m_DeviceType.c_str(); }
    const char* GetDeviceConfig() const { return m_Config.c_str(); }
    const char* GetLogUUT_ID() const { return m_UutId.c_str(); }
    const char* GetLogStartTime() const { return m_StartTime.c_str(); }

    void SetDeviceSWVersion(const char* version);
    const char* GetDeviceSWVersion() const { return m_SWVersion.c_str(); }

    KORA_RESPONSE_PAYLOAD_PACK GetResponsePayloadPack() const { return m_PayloadPack; }
    KORA_RESPONSE_PAYLOAD_TRANSFER GetResponsePayloadTransfer() const { return m_PayloadTransfer; }

    // --- host side --------------------------------------------------------
    void SetResponsePayloadPack(KORA_RESPONSE_PAYLOAD_PACK pack) { m_PayloadPack = pack; }
    void SetResponsePayloadTransfer(KORA_RESPONSE_PAYLOAD_TRANSFER transfer) { m_PayloadTransfer = transfer; }
    void ClearTestFlags() {
        m_FailFlag = 0;
        m_NoDataCollectedFlag = 0;
    }

    // Members the plug-ins read and write directly.
    unsigned char m_FailFlag = 0;             // a report judged a measurement FAIL
    unsigned char m_NoDataCollectedFlag = 0;  // a list did not complete; later fetches skip
    void* m_MobileHandle = nullptr;           // the handset library's handle of this device

private:
    void* m_pSession;
    std::string m_DeviceType;
    std::string m_Config;
    std::string m_UutId;
    std::string m_StartTime;
    std::string m_SWVersion;
    KORA_RESPONSE_PAYLOAD_PACK m_PayloadPack = KORA_RESPONSE_PAYLOAD_PACK_ENABLED;
    KORA_RESPONSE_PAYLOAD_TRANSFER m_PayloadTransfer = KORA_RESPONSE_PAYLOAD_TRANSFER_ENABLED;
};

class KORA_EXPORT KORA_Resource {
public:
    KORA_Resource();
    virtual ~KORA_Resource();
    KORA_Resource(const KORA_Resource&) = delete;
    KORA_Resource& operator=(const KORA_Resource&) = delete;

    // Host-side set-up from the station file (KEY=value settings); returns false
    // and fills `error` for a setting the resource refuses. The base refuses
    // every key.
    virtual bool Configure(const std::string& key, const std::string& value, std::string& error);
};

typedef KORA_Resource* (*KORA_ResourceFactoryFunction)(void* session);

class KORA_EXPORT KORA_ResourceFactoryManager {
public:
    // Registers (or replaces) the factory of a resource name, process-wide.
    static bool RegisterResourceFactory(const char* name, KORA_ResourceFactoryFunction factory);
    static bool UnregisterResourceFactory(const char* name);
    static bool HasResourceFactory(const char* name);
    // The session's instance of the named resource, created on first call; null
    // when no factory has that name or the factory fails.
    static KORA_Resource* CreateResource(void* session, const char* name);
};

class KORA_EXPORT KORA_DeviceGroup {
public:
    explicit KORA_DeviceGroup(void* session);
    ~KORA_DeviceGroup();
    KORA_DeviceGroup(const KORA_DeviceGroup&) = delete;
    KORA_DeviceGroup& operator=(const KORA_DeviceGroup&) = delete;

    // The resource of that name in this group, or null.
    KORA_Resource* GetResourceByName(const char* name);

    // --- host side --------------------------------------------------------
    void AddResource(const std::string& name, KORA_Resource* resource);  // not owned
    void AddDevice(KORA_Device* device);                                 // not owned
    const std::vector<KORA_Device*>& GetDevices() const { return m_Devices; }
    void* GetSession() const { return m_pSession; }

private:
    void* m_pSession;
    std::vector<std::pair<std::string, KORA_Resource*>> m_Resources;
    std::vector<KORA_Device*> m_Devices;
};
