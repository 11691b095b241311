#pragma once
// Constants the shared test framework works with: the tool folders created at
// load, the UI-manager version, the repository switches and keys, the names of
// the configuration files' elements and attributes, the built-in default
// station configuration, the name prefix of the IPC map's shared memory and the
// XML document identifiers.
//
// Carried by the handset device plug-in and the utility library (target
// kora::ids_framework_config). The algorithm library carries only the tool
// folders (target kora::ids_framework_config_algorithm): ToolFolderPath,
// TOOL_FOLDERS and ToolFolder, with the folder creation at load. A library
// links one of the two targets, never both.
//
// Not here, though the framework needs them from load on: the eight UI output
// callback slots (framework/include/UIManager.h), the global parameter table
// and the registration of the base test class (framework/include/TestClass.h)
// are objects of the framework itself.
//
// Naming: see ConfigIDs_naming.h.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ConfigIDs_naming.h"

namespace FrameworkConfigIDs {

// ---- Tool folders -------------------------------------------------------

// The framework's tool folder, a Windows path.
inline constexpr char ToolFolderPath[] = "C:\\Vantor\\TARNIK\\Temp\\";

// The folders created while the library loads, in this order, each with
// default security; the results are ignored, so an existing folder or a root
// that cannot be written is no error. They are created through the Windows-path
// boundary: "C:\Vantor\" is "$KORA_ROOT/Vantor" (kora/winpath.h).
inline constexpr const char* const TOOL_FOLDERS[] = {"C:\\Vantor\\", "C:\\Vantor\\TARNIK\\", ToolFolderPath};

// The tool-folder text constant: built empty, then given ToolFolderPath during
// load at the moment the folders are created. Nothing reads it afterwards; a
// unit that needs the text at load time reads ToolFolderPath.
extern const std::string ToolFolder;

// ---- UI manager ---------------------------------------------------------

// The UI-manager version the framework requests; the lookup creates the UI
// manager only when this equals "1.0".
inline constexpr char UIManagerVersion[] = "1.0";

// ---- Repository switches and keys ---------------------------------------

// Read first when the UI manager is created: unless it exists and is true,
// all four outputs are off and the rest of the set-up is skipped.
inline constexpr char enableServerDebugLogsOutput[] = "enableServerDebugLogsOutput";
// Read next, in this order; each, when true, switches off the message, error,
// debug and template output.
inline constexpr char disableLogOut[] = "disableLogOut";
inline constexpr char disableErrorOut[] = "disableErrorOut";
inline constexpr char disableDebugOut[] = "disableDebugOut";
inline constexpr char disableTPLOut[] = "disableTPLOut";
// The multi-DUT index: read by the UI manager when it is created.
inline constexpr char Multi_DUT_Index[] = "Multi_DUT_Index";
// The same text for the repository's publication of the index and the
// configuration-file and per-DUT path lookups.
inline constexpr char Multi_DUT_Index_2[] = "Multi_DUT_Index";
// Written by the UI manager when it is created.
inline constexpr char ExecutablePath[] = "ExecutablePath";
inline constexpr char DatabasesPath[] = "DatabasesPath";
// The module whose folder the repository's module-folder lookup returns.
inline constexpr char dllName[] = "dllName";
// When set, the framework exception's report shows no message box.
inline constexpr char suppressModalDlg[] = "suppressModalDlg";
inline constexpr char dsLogID[] = "dsLogID";
// Read by the utility library's time profiler.
inline constexpr char EnableProfiling[] = "EnableProfiling";
inline constexpr char ProfilerBitMask[] = "ProfilerBitMask";
inline constexpr char SequenceWindowBitMask[] = "SequenceWindowBitMask";
inline constexpr char ProfilerStylesheet[] = "ProfilerStylesheet";
// The calibration keys hold a constant of their own with this text.
inline constexpr char currentDomIndexValue[] = "currentDomIndexValue";

// The 17 switches and keys above, in declaration order.
extern const std::span<const char* const> REPOSITORY_KEYS;

// ---- Configuration files and folders ------------------------------------

// The stem of the numbered database-folder items "ConfigDatabasePath1",
// "ConfigDatabasePath2", ...: the stem followed at once by the decimal number.
inline constexpr char ConfigDatabasePath[] = "ConfigDatabasePath";
inline constexpr char CalibrationManagerDBPath[] = "CalibrationManagerDBPath";
inline constexpr char CalibrationManagerDBFile[] = "CalibrationManagerDBFile";
inline constexpr char EquipConfigPath[] = "EquipConfigPath";
inline constexpr char EquipConfigFile[] = "EquipConfigFile";
inline constexpr char StationConfigPath[] = "StationConfigPath";
inline constexpr char StationConfigFile[] = "StationConfigFile";

// One kind of configuration file of the repository's configuration-file
// lookup: the file named under fileKey is sought in the numbered database
// folders first, and the path held under pathKey is the fallback.
// defaultFileName is the value the default station configuration gives the
// file key.
struct ConfigFileKind {
    std::int32_t kind;
    const char* description;
    const char* pathKey;
    const char* fileKey;
    const char* defaultFileName;
};

inline constexpr ConfigFileKind CONFIG_FILE_KINDS[] = {
    {0, "calibration-manager database", CalibrationManagerDBPath, CalibrationManagerDBFile, "CalDB_NET.xml"},
    {1, "equipment configuration", EquipConfigPath, EquipConfigFile, "EquipConfig.xml"},
    {2, "station configuration", StationConfigPath, StationConfigFile, "StationConfig.xml"},
};

// The keys of a kind, or null for any other kind (whose lookup yields the
// empty text).
constexpr const ConfigFileKind* FindConfigFileKind(std::int32_t kind) {
    for (const ConfigFileKind& entry : CONFIG_FILE_KINDS) {
        if (entry.kind == kind)
            return &entry;
    }
    return nullptr;
}

// ---- Generic configuration documents ------------------------------------

namespace GenericConfig {

// The item-group element (the reader finds groups by their ID attribute, so
// this constant itself is not read).
inline constexpr char ItemGroup[] = "ItemGroup";
inline constexpr char StringItems[] = "StringItems";
inline constexpr char LongItems[] = "LongItems";
inline constexpr char BoolItems[] = "BoolItems";
inline constexpr char DoubleItems[] = "DoubleItems";
inline constexpr char ConfigItem[] = "ConfigItem";
inline constexpr char name[] = "name";
inline constexpr char value[] = "value";

// The eight names above, in declaration order.
extern const std::span<const char* const> GENERIC_CONFIG_NAMES;

// The item types of the groups.
inline constexpr std::int32_t ITEM_TYPE_STRING = 0;
inline constexpr std::int32_t ITEM_TYPE_DOUBLE = 1;
inline constexpr std::int32_t ITEM_TYPE_LONG = 2;
inline constexpr std::int32_t ITEM_TYPE_BOOL = 3;

// The group identifier of each item type, indexed by the type.
inline constexpr const char* const ITEM_GROUP_IDS[] = {StringItems, DoubleItems, LongItems, BoolItems};

}  // namespace GenericConfig

// ---- Equipment configuration files --------------------------------------

namespace EquipmentConfig {

// The element of one piece of equipment.
inline constexpr char Equipment[] = "Equipment";
// Identity.
inline constexpr char identifier[] = "identifier";
inline constexpr char name[] = "name";
inline constexpr char type[] = "type";
// GPIB address.
inline constexpr char board_id[] = "board_id";
inline constexpr char pad[] = "pad";
inline constexpr char sad[] = "sad";
// Network address.
inline constexpr char ip[] = "ip";
inline constexpr char inst[] = "inst";
// Serial port.
inline constexpr char com[] = "com";
inline constexpr char comsettings[] = "comsettings";
// VISA resource.
inline constexpr char visa[] = "visa";
// Address.
inline constexpr char addr[] = "addr";
// Optional attributes.
inline constexpr char filterIndex[] = "filterIndex";
inline constexpr char cmdDelay[] = "cmdDelay";
inline constexpr char faded[] = "faded";
inline constexpr char language[] = "language";
inline constexpr char usrdll[] = "usrdll";
// Fields used only when a record is stored.
inline constexpr char comport[] = "comport";
inline constexpr char linktype[] = "linktype";

// The element and the 19 names above, in declaration order (20).
extern const std::span<const char* const> EQUIPMENT_CONFIG_NAMES;

}  // namespace EquipmentConfig

// Not read.
inline constexpr char SHUTDOWN[] = "SHUTDOWN";

// ---- Default station configuration --------------------------------------

// The built-in default station configuration: an XML document of 1,253
// characters on one line, loaded right after the default general
// configuration (source category 2). Its DOCTYPE names "GeneralConfiguration"
// although the root element is "StationConfiguration", so it is parsed with
// validation off. It yields fifteen items: ten string items, one long item
// ("Verbose"), three bool items and no double item. Every blank belongs to the
// text. Constant-initialised, so it may be read while the library loads.
extern const std::string_view DefaultStationConfiguration;
inline constexpr std::size_t DefaultStationConfigurationLength = 1253;

// ---- IPC map ------------------------------------------------------------

// The start of every shared-memory segment name of the IPC map; the process
// tag, the normalised key and, for later chunks, the chunk suffix follow.
// A kernel-object name, never a path.
inline constexpr char IPCMapNamePrefix[] = "Local\\D18BEC53-0376-4c6e-89A3-BB43B743B108-";

// ---- XML document identifiers -------------------------------------------

// The framework's XML loader creates its document by one of these; on the 6.0
// document it sets "ProhibitDTD" to false.
inline constexpr char DOMDocument60ProgID[] = "Msxml2.DOMDocument.6.0";
inline constexpr char DOMDocument40ProgID[] = "Msxml2.DOMDocument.4.0";

}  // namespace FrameworkConfigIDs
