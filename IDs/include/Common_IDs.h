#pragma once
// Common identifiers: the keys that the plug-ins and libraries exchange through
// the sequencer host's repository (multiplexer and RF-port configuration, DUT
// index, calibration path numbers), further repository and sequencer key
// names, and the library files of one station of each tester.
//
// Keys are compared by text. The per-DUT keys (the stems ending in "_DUT") are
// the stem followed at once by the "DUT_INDEX" value. Every library includes
// this header; the texts are constexpr, so they are safe to read at load time.

#include <cstddef>

namespace CommonIDs {

inline constexpr char MULTIPLEX_MANAGER_CONFIG_FILE[] = "MULTIPLEX_MANAGER_CONFIG_FILE";
inline constexpr char MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG[] = "MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG";
inline constexpr char DUT_INDEX[] = "DUT_INDEX";
inline constexpr char XTT_TIMEOUT[] = "XTT_TIMEOUT";
inline constexpr char MCI_SWITCH_MODE[] = "MCI_SWITCH_MODE";
// The switching mode the handset plug-in writes; the CMW and T6290 plug-ins set
// up list-mode RF connections only for this value.
inline constexpr char SWITCH_BY_ANT_NUM[] = "SWITCH_BY_ANT_NUM";
inline constexpr char LEGACY_SWITCH[] = "LEGACY_SWITCH";
inline constexpr char MCI_EQUIPMENT_BYPASS_VNT_SCPI[] = "MCI_EQUIPMENT_BYPASS_VNT_SCPI";
inline constexpr char TRUE_TEXT[] = "TRUE";
inline constexpr char MCI_RX_CAL_PATH_NUMBERS[] = "MCI_RX_CAL_PATH_NUMBERS";
inline constexpr char MCI_TX_CAL_PATH_NUMBERS[] = "MCI_TX_CAL_PATH_NUMBERS";
inline constexpr char MCI_RX_CAL_PATH_NUMBERS_DUT[] = "MCI_RX_CAL_PATH_NUMBERS_DUT";
inline constexpr char MCI_TX_CAL_PATH_NUMBERS_DUT[] = "MCI_TX_CAL_PATH_NUMBERS_DUT";
inline constexpr char MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG_DUT[] = "MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG_DUT";
inline constexpr char TesterName[] = "TesterName";
inline constexpr char DomainName[] = "DomainName";
inline constexpr char KORA_SeqPathRelativeTo[] = "KORA_SeqPathRelativeTo";
inline constexpr char KORA_SequenceLogFileNameTemplate[] = "KORA_SequenceLogFileNameTemplate";
inline constexpr char KORA_XMLLogStyleSheet[] = "KORA_XMLLogStyleSheet";
inline constexpr char KORA_XMLLogFileNameTemplate[] = "KORA_XMLLogFileNameTemplate";
inline constexpr char KORA_XMLLogStorageFolderPath[] = "KORA_XMLLogStorageFolderPath";
inline constexpr char KORA_CalDBPath[] = "KORA_CalDBPath";
inline constexpr char KORA_DeviceLogFileNameTemplate[] = "KORA_DeviceLogFileNameTemplate";
inline constexpr char BRIXLibraryMode[] = "BRIXLibraryMode";
inline constexpr char BRIX_COM_PORT[] = "BRIX_COM_PORT";
inline constexpr char KORA_TimeOutSec[] = "KORA_TimeOutSec";
inline constexpr char KORA_ResponsePayloadConfig[] = "KORA_ResponsePayloadConfig";
// A second constant with the text of the first.
inline constexpr char MULTIPLEX_MANAGER_CONFIG_FILE_2[] = "MULTIPLEX_MANAGER_CONFIG_FILE";

// The 28 keys above, in declaration order.
inline constexpr const char* const KEYS[] = {
    MULTIPLEX_MANAGER_CONFIG_FILE,
    MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG,
    DUT_INDEX,
    XTT_TIMEOUT,
    MCI_SWITCH_MODE,
    SWITCH_BY_ANT_NUM,
    LEGACY_SWITCH,
    MCI_EQUIPMENT_BYPASS_VNT_SCPI,
    TRUE_TEXT,
    MCI_RX_CAL_PATH_NUMBERS,
    MCI_TX_CAL_PATH_NUMBERS,
    MCI_RX_CAL_PATH_NUMBERS_DUT,
    MCI_TX_CAL_PATH_NUMBERS_DUT,
    MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG_DUT,
    TesterName,
    DomainName,
    KORA_SeqPathRelativeTo,
    KORA_SequenceLogFileNameTemplate,
    KORA_XMLLogStyleSheet,
    KORA_XMLLogFileNameTemplate,
    KORA_XMLLogStorageFolderPath,
    KORA_CalDBPath,
    KORA_DeviceLogFileNameTemplate,
    BRIXLibraryMode,
    BRIX_COM_PORT,
    KORA_TimeOutSec,
    KORA_ResponsePayloadConfig,
    MULTIPLEX_MANAGER_CONFIG_FILE_2,
};

// The libraries of one station, in load order: path-loss manager, utility
// library, algorithm library, handset plug-in, instrument plug-in.
inline constexpr std::size_t STATION_LIBRARY_COUNT = 5;
using StationLibraryList = const char* const[STATION_LIBRARY_COUNT];

inline constexpr char PATH_LOSS_MANAGER_DLL[] = "KORA_PathLossManager.dll";
inline constexpr char UTILITY_DLL[] = "KORA_Utility_Vantor_SUB6.dll";
inline constexpr char ALGORITHM_DLL[] = "KORA_Algorithm_Vantor_RFDAX_SUB6.dll";
inline constexpr char MOBILE_DEVICE_DLL[] = "KORA_Device_Vantor_Mobile_RFDAX_SUB6.dll";

inline constexpr StationLibraryList CMW_STATION_LIBRARIES = {PATH_LOSS_MANAGER_DLL, UTILITY_DLL,
                                                             ALGORITHM_DLL, MOBILE_DEVICE_DLL,
                                                             "KORA_Device_RohdeSchwarz_CMW_RFDAX_SUB6.dll"};
inline constexpr StationLibraryList KELPA_STATION_LIBRARIES = {PATH_LOSS_MANAGER_DLL, UTILITY_DLL,
                                                               ALGORITHM_DLL, MOBILE_DEVICE_DLL,
                                                               "KORA_Device_Danvik_Kelpa_RFDAX_SUB6.dll"};
inline constexpr StationLibraryList FALVO_STATION_LIBRARIES = {PATH_LOSS_MANAGER_DLL, UTILITY_DLL,
                                                               ALGORITHM_DLL, MOBILE_DEVICE_DLL,
                                                               "KORA_Device_Brenwick_Falvo_RFDAX_SUB6.dll"};
inline constexpr StationLibraryList RV5410_STATION_LIBRARIES = {PATH_LOSS_MANAGER_DLL, UTILITY_DLL,
                                                                ALGORITHM_DLL, MOBILE_DEVICE_DLL,
                                                                "KORA_Device_Morgal_RV5410_RFDAX_SUB6.dll"};
inline constexpr StationLibraryList T6290_STATION_LIBRARIES = {PATH_LOSS_MANAGER_DLL, UTILITY_DLL,
                                                               ALGORITHM_DLL, MOBILE_DEVICE_DLL,
                                                               "KORA_Device_Welzek_T6290_RFDAX_SUB6.dll"};

}  // namespace CommonIDs
