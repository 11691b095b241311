// The repository's start-up: the built-in documents, the station and equipment
// configuration files, and how those files are found (with a per-DUT folder
// for a multi-DUT index).

#include <string>

#include "ComSupport.h"
#include "ErrorNames.h"
#include "FrameworkConfig_IDs.h"
#include "GlobalRepository.h"
#include "HandsetLibrary_IDs.h"
#include "TestClass.h"
#include "kora/win32_file.h"

namespace {

constexpr char kDutIndexParameter[] = "DUT_INDEX";
// Bounds only the copying of numbered folder parameters in LoadDefaultConfiguration; the search in
// FindConfigFile runs on until a number is missing.
constexpr std::int32_t kConfigDatabaseFolders = 16;
constexpr std::int32_t kRepositoryScope = 3;
// These selectors go to FindConfigFileKind, which supplies the file key and the path key; a
// selector it does not know ends in an empty path.
constexpr std::int32_t kEquipmentFile = 1;
constexpr std::int32_t kStationFile = 2;

}  // namespace

// Has to run before the station files are looked up, because FindConfigFile and GetDutPath read
// the index stored here to pick the DUT folder.
void CGlobalRepositoryV1_0::LoadSoftwareConfiguration() {
    std::int32_t index = 0;
    const std::string dutIndex = SORVAK_CTest::GetGlobalParameterText(kDutIndexParameter);
    if (!dutIndex.empty()) {
        // "3" gives 3 and later the folder DUT_3, "abc" gives 0 and so no DUT folder, and "-2" is
        // reported and replaced by 0.
        index = GenericText::ToLong(dutIndex);  // 0 when it does not start with a number
        if (index < 0) {
            ReportError("Invalid Multi-DUT Index requested. Multi-DUT Index will be set to 0.");
            index = 0;
        }
    }
    SetSharedLong(FrameworkConfigIDs::Multi_DUT_Index_2, index);
    if (index != 0)
        ReportDebug("Multi-DUT Index set to " + std::to_string(index));
    // A failure here is only reported, so the caller goes on to the station configuration.
    if (!m_genericReader.AddConfigurationFromXmlString(CATEGORY_GENERAL_DOCUMENT,
                                                       std::string(HandsetLibraryIDs::DefaultGeneralConfiguration))) {
        ReportDebug("   -> FAILED: Default software configuration loading.");
        ReportError("   -> FAILED: Default software configuration loading.");
    }
}

// Loads from the built-in documents towards the files on disk: general document, station document,
// folder parameters, then the station and equipment files. The argument is ignored. m_deferred
// stays set for the whole load and is cleared on both the normal and the exceptional way out.
void CGlobalRepositoryV1_0::LoadDefaultConfiguration(const std::string&) {
    m_deferred = true;
    try {
        // Both readers may use different MSXML versions, so both must be registered; otherwise no
        // document is loaded at all.
        if (IsMsxmlInstalled(m_equipmentReader.m_msxmlVersion) && IsMsxmlInstalled(m_genericReader.m_msxmlVersion)) {
            ReportDebug("Loading default software configuration...");
            LoadSoftwareConfiguration();

            ReportDebug("Loading default station configuration...");
            if (!m_genericReader.AddConfigurationFromXmlString(
                    CATEGORY_STATION_DOCUMENT, std::string(FrameworkConfigIDs::DefaultStationConfiguration))) {
                ReportDebug("   -> FAILED: Default station configuration loading.");
                ReportError("   -> FAILED: Default station configuration loading.");
            }

            // The folders must be stored before LoadStationConfiguration, which searches them. An
            // empty parameter is skipped and leaves its key as it was. Since FindConfigFile stops
            // at the first missing number, folder 3 is not reached when key 2 does not exist.
            for (std::int32_t n = 1; n <= kConfigDatabaseFolders; ++n) {
                const std::string name = FrameworkConfigIDs::ConfigDatabasePath + std::to_string(n);
                const std::string value = SORVAK_CTest::GetGlobalParameterText(name);
                if (!value.empty())
                    SetString(name, value, kRepositoryScope);
            }

            LoadStationConfiguration();
        } else {
            ReportConfigurationError(ErrorNames::GENERAL_EXCEPTION, "MSXML is not installed.");
        }
    } catch (...) {
        m_deferred = false;
        throw;
    }
    m_deferred = false;
}

// Follows at most one redirection: after the first file is loaded the path is worked out again,
// and a different path is loaded as well. If that second load fails the result is false, though
// nothing here takes back what the first file added.
bool CGlobalRepositoryV1_0::LoadStationFile() {
    const std::string path = GetConfigFilePath(kStationFile);
    if (path.empty())
        return false;
    if (!m_genericReader.AddConfigurationFromXmlFile(CATEGORY_STATION_FILE, path)) {
        ReportDebug("Failed to load Station Config File: " + path);
        return false;
    }
    ReportDebug("Using StationConfigPath: " + path);
    // The file may have changed the path keys.
    const std::string second = GetConfigFilePath(kStationFile);
    // An empty or unchanged path means there was no redirection, and stopping here keeps the same
    // file from being loaded twice.
    if (second.empty() || second == path)
        return true;
    const bool loaded = m_genericReader.AddConfigurationFromXmlFile(CATEGORY_STATION_FILE, second);
    ReportDebug((loaded ? "Using StationConfigPath File: " : "Failed to load Station Config File: ") + second);
    return loaded;
}

bool CGlobalRepositoryV1_0::LoadEquipmentFile() {
    const std::string path = GetConfigFilePath(kEquipmentFile);
    if (path.empty())
        return false;
    const bool loaded = m_equipmentReader.AddConfigurationFromXmlFile(path);
    ReportDebug((loaded ? "Using EquipConfigPath File: " : "Failed to load Equip Config File: ") + path);
    return loaded;
}

// The station file comes first because it can set the keys from which the equipment path is built.
// Neither failure stops the start-up; each leaves only a debug message.
void CGlobalRepositoryV1_0::LoadStationConfiguration() {
    ReportDebug("Loading local station configuration...");
    if (!LoadStationFile()) {
        ReportDebug("   -> FAILED/WARNING: Station configuration loading from statonconfig.xml.  Please call Test "
                    "Server API to set up station configuration items");
    }
    ReportDebug("Loading equipment configuration...");
    if (!LoadEquipmentFile()) {
        ReportDebug("   -> -> FAILED/WARNING: Equipment configuration loading from equipconfig.xml.  Please call "
                    "Test Server API to set up test equipment items.");
    }
}

std::string CGlobalRepositoryV1_0::GetConfigFilePath(std::int32_t kind) {
    const FrameworkConfigIDs::ConfigFileKind* entry = FrameworkConfigIDs::FindConfigFileKind(kind);
    if (entry == nullptr)
        return {};
    // The folder search takes precedence; the complete path stored under pathKey is used only when
    // the search finds nothing.
    std::string result = FindConfigFile(FrameworkConfigIDs::ConfigDatabasePath, entry->fileKey);
    if (result.empty())
        result = GetDutPath(entry->pathKey);
    return result;
}

// An unnumbered folder key wins over the numbered ones, and its path is returned without looking
// on disk, so a missing file shows only when loading fails. Without a file key the result is
// empty.
std::string CGlobalRepositoryV1_0::FindConfigFile(const std::string& folderKey, const std::string& fileKey) {
    std::string separator = "\\";
    if (Exists(FrameworkConfigIDs::Multi_DUT_Index_2)) {
        const std::int32_t index = GetLong(FrameworkConfigIDs::Multi_DUT_Index_2);
        if (index > 0)
            separator = "\\DUT_" + std::to_string(index) + "\\";
    }
    const bool hasFolder = Exists(folderKey);
    const bool hasFile = Exists(fileKey);
    if (hasFolder && hasFile)
        return GetPath(folderKey) + "\\" + GetString(fileKey);
    if (!hasFile)
        return {};
    // Tries folderKey1, folderKey2 and so on, and returns the first candidate that exists. With
    // index 2, folder C:\cfg and file a.xml, the candidate is C:\cfg\DUT_2\a.xml. The first absent
    // key is the only other way out of the loop.
    for (std::int32_t n = 1;; ++n) {
        const std::string numbered = folderKey + std::to_string(n);
        if (!Exists(numbered))
            return {};
        const std::string candidate = GetPath(numbered) + separator + GetString(fileKey);
        if (kora::win32::PathFileExistsA(candidate.c_str()))
            return candidate;
    }
}

std::string CGlobalRepositoryV1_0::GetDutPath(const std::string& key) {
    if (!Exists(key))
        return {};
    std::string path = GetPath(key);
    if (Exists(FrameworkConfigIDs::Multi_DUT_Index_2)) {
        const std::int32_t index = GetLong(FrameworkConfigIDs::Multi_DUT_Index_2);
        const std::string::size_type slash = path.find_last_of('\\');
        if (index > 0 && slash != std::string::npos)
            path.insert(slash, "\\DUT_" + std::to_string(index));
    }
    return path;
}
