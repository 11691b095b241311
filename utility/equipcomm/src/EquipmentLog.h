#pragma once
// The equipment log of a host session and the handle records that write to it.

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "IEquipCommTL.h"
#include "KORA_LogServices.h"

// One per host session, kept in the session under PRIVATE_DATA_KEY. Shared by
// the session and the handles made for it, so a handle that outlives its
// session still has a log to write to (or none); the last owner closes a log
// still open.
struct KORA_Equipment_PrivateData_TYPE : std::enable_shared_from_this<KORA_Equipment_PrivateData_TYPE> {
    static constexpr char PRIVATE_DATA_KEY[] =
        "KORA_Utility_Vantor_Equipment_Communication_Manager::KORA_Equipment_PrivateData_TYPE";

    std::FILE* m_logFile = nullptr;

    KORA_Equipment_PrivateData_TYPE() = default;
    ~KORA_Equipment_PrivateData_TYPE();
    KORA_Equipment_PrivateData_TYPE(const KORA_Equipment_PrivateData_TYPE&) = delete;
    KORA_Equipment_PrivateData_TYPE& operator=(const KORA_Equipment_PrivateData_TYPE&) = delete;

    // Closes the log (nothing when there is none).
    void Close();
    // The entries (nothing when there is no log).
    void LogWrite(std::string_view command);
    void LogRead(std::string_view answer);
};

// The record behind a handle.
struct KORA_Equipment_Handle_TYPE {
    std::unique_ptr<IEquipCommTL> m_transport;
    void* m_session = nullptr;
    std::shared_ptr<KORA_Equipment_PrivateData_TYPE> m_privateData;
    // What the handle reports through: the address it was opened for, as the
    // device configuration wrote it, and the log given to Handle_Get.
    std::string m_resource;
    KORA_LogServicesHelper m_log;
    // Set when the transport found the connection lost; from then on the
    // handle sends and reads nothing.
    std::atomic<bool> m_connectionLost{false};
};

namespace EquipmentLog {

// What the session holds under the key: the holder of the shared record.
struct SessionHolder {
    std::shared_ptr<KORA_Equipment_PrivateData_TYPE> data;
};

}  // namespace EquipmentLog
