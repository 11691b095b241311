// The port and calibration-path readers of the equipment-communication manager.
#include <cstring>
#include <string>

#include "Common_IDs.h"
#include "EquipmentConfigString.h"
#include "KORA_Device.h"
#include "KORA_Exception.h"
#include "KORA_LogServices.h"
#include "KORA_RepositoryManager.h"
#include "KORA_Utility_Vantor_Equipment_Communication_Manager.h"

using Manager = KORA_Utility_Vantor_Equipment_Communication_Manager;

namespace {

// The 64-byte buffers the callers pass.
constexpr std::size_t kValueBufferSize = 64;

// Missing covers unusable arguments as well as a configuration without a port; TooLong is kept
// apart so that the log can quote the identifier that did not fit.
enum class PortIdResult { Found, Missing, TooLong };

// The port identifier, copied whole or not at all.
PortIdResult FindPortId(KORA_Device* device, char* out, int size, std::string& value) {
    // With a size of 0 or less there is no room even for the terminator, so nothing is written.
    if (device == nullptr || out == nullptr || size <= 0)
        return PortIdResult::Missing;
    const char* configuration = device->GetDeviceConfig() != nullptr ? device->GetDeviceConfig() : "";
    const std::optional<std::string> port = EquipmentConfigString::RfPortId(configuration);
    if (!port)
        return PortIdResult::Missing;
    // Stored before the size check, because ReportPortId needs the text for its message when the
    // result is TooLong.
    value = *port;
    // The terminator needs one byte, so with size 64 an identifier of 63 characters fits and one
    // of 64 is refused; out is then left unchanged.
    if (value.size() >= static_cast<std::size_t>(size))
        return PortIdResult::TooLong;
    std::memcpy(out, value.c_str(), value.size() + 1);
    return PortIdResult::Found;
}

// Returns the same answer as the silent overloads and adds one error entry on failure; a null log
// only suppresses that entry.
bool ReportPortId(KORA_Device* device, KORA_LogServicesHelper* log, char* out, int size) {
    std::string value;
    const PortIdResult result = FindPortId(device, out, size, value);
    if (result == PortIdResult::Found || log == nullptr)
        return result == PortIdResult::Found;
    // The configuration is fetched again for the message, with an empty text in place of null
    // because %s needs a valid string.
    const char* configuration = device != nullptr && device->GetDeviceConfig() != nullptr ? device->GetDeviceConfig() : "";
    if (result == PortIdResult::Missing) {
        log->Error(0, "********** Port ID information was not found in the DeviceConfig string [%s]", configuration);
    } else {
        log->Error(0, "********** Port ID [%s] does not fit the buffer of %d characters in the DeviceConfig string [%s]",
                   value.c_str(), size - 1, configuration);
    }
    return false;
}

// The value starts empty, and both callers take an empty result to mean that the setting is
// absent.
std::string Read(KORA_RepositoryManager& repository, const std::string& key) {
    std::string value;
    repository.get(key, value, -1);
    return value;
}

}  // namespace

bool Manager::RfPortID_Get(KORA_Device* device, char* out, int size) {
    std::string value;
    return FindPortId(device, out, size, value) == PortIdResult::Found;
}

bool Manager::RfPortID_Get(KORA_Device* device, char* out) {
    return RfPortID_Get(device, out, static_cast<int>(kValueBufferSize));
}

bool Manager::RfPortID_Get(KORA_Device* device, KORA_LogServicesHelper* log, char* out, int size) {
    return ReportPortId(device, log, out, size);
}

bool Manager::RfPortID_Get(KORA_Device* device, KORA_LogServicesHelper* log, char* out) {
    return ReportPortId(device, log, out, static_cast<int>(kValueBufferSize));
}

// Leaves both buffers unchanged when the device is null or no setting exists, so a caller must
// initialise them to detect that case.
void Manager::GetMciPortConfig(KORA_Device* device, char* const analyzer, char* const generator) {
    if (device == nullptr)
        return;
    KORA_RepositoryManager& repository = *KORA_RepositoryManager::getRepositoryObject(device->GetSession());
    const std::string index = Read(repository, CommonIDs::DUT_INDEX);
    // The key of one DUT is tried first: index "2" gives the prefix followed by 2. Only an empty
    // value leads to the key without an index.
    std::string value = Read(repository, std::string(CommonIDs::MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG_DUT) + index);
    if (value.empty())
        value = Read(repository, CommonIDs::MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG);
    if (value.empty())
        return;
    // Both connectors are checked before either is copied, even if one output is null, so a throw
    // never leaves one buffer updated and the other old.
    const std::optional<EquipmentConfigString::MciPorts> ports = EquipmentConfigString::ParseMciPortConfig(value);
    // A connector cut to the buffer would name another connector.
    if (!ports || ports->analyzer.size() >= kValueBufferSize || ports->generator.size() >= kValueBufferSize)
        throw KORA_Exception("RF Port configuration is not valid", 0);
    if (analyzer != nullptr)
        std::memcpy(analyzer, ports->analyzer.c_str(), ports->analyzer.size() + 1);
    if (generator != nullptr)
        std::memcpy(generator, ports->generator.c_str(), ports->generator.size() + 1);
}

// Either output may be null when the caller needs only one list.
void Manager::GetCalPathNumbers(KORA_Device* device, char* const rx, char* const tx) {
    if (device == nullptr)
        return;
    KORA_RepositoryManager& repository = *KORA_RepositoryManager::getRepositoryObject(device->GetSession());
    const std::string index = Read(repository, CommonIDs::DUT_INDEX);
    std::string rxKey = std::string(CommonIDs::MCI_RX_CAL_PATH_NUMBERS_DUT) + index;
    std::string txKey = std::string(CommonIDs::MCI_TX_CAL_PATH_NUMBERS_DUT) + index;
    std::string rxValue = Read(repository, rxKey);
    std::string txValue = Read(repository, txKey);
    // The two lists are replaced as a pair: if the DUT has an rx list but no tx list, its rx list
    // is dropped too, so lists from the two sources are never mixed.
    if (rxValue.empty() || txValue.empty()) {
        // The keys are reassigned along with the values so that the exception below names the key
        // actually read.
        rxKey = CommonIDs::MCI_RX_CAL_PATH_NUMBERS;
        txKey = CommonIDs::MCI_TX_CAL_PATH_NUMBERS;
        rxValue = Read(repository, rxKey);
        txValue = Read(repository, txKey);
    }
    // A list cut to the buffer would name other paths.
    for (const auto& [key, value] : {std::pair{&rxKey, &rxValue}, std::pair{&txKey, &txValue}}) {
        // A list of 63 characters passes and one of 64 throws, before anything is copied to the
        // outputs.
        if (value->size() >= kValueBufferSize) {
            throw KORA_Exception("The calibration path numbers of " + *key + " are too long: " +
                                     std::to_string(value->size()) + " characters, at most " +
                                     std::to_string(kValueBufferSize - 1),
                                 0);
        }
    }
    // An empty list is skipped rather than copied, so the caller's buffer keeps its earlier
    // content instead of becoming an empty string.
    if (rx != nullptr && !rxValue.empty())
        std::memcpy(rx, rxValue.c_str(), rxValue.size() + 1);
    if (tx != nullptr && !txValue.empty())
        std::memcpy(tx, txValue.c_str(), txValue.size() + 1);
}
