#pragma once
// The global repository: one per library, its store of named, typed
// configuration values.
//
// Keys are normalised (NormalizeRepositoryKey): "Tester Name", "testername" and
// "TESTERNAME\r\n" name one value. A key holds one value of one type (bool,
// long, double, text or EquipCommTL_Type); a later store replaces it whatever
// its type. A value read with another type than it was stored with is read
// through its text form (GenericType.h); a reading without a conversion throws
// CApplicationException.
//
// Values set at run time carry a scope; scope 0 makes a value read-once (the
// first read removes it). Values loaded from documents and files are recorded
// under their source category, so a category can be removed again:
//   2 built-in station document, 3 built-in general document,
//   6 equipment configuration, 7 station configuration file and
//   AddConfigurationItem, 8 nothing (removed with 6 and 7);
//   0, 4, 5, 9 and 10 are never stored; any other number is stored like 2.
//
// Values shared by the other libraries of the process live in the IPC map: the
// shared setters write only there, and every getter falls back to it for a key
// not held here. A getter without a default throws for a key held nowhere:
// CApplicationException "GENERAL_CONFIG_NO_GET", text "IPC: " + the normalised
// key. A shared text reads like atoi (long), atof (double), atoi != 0 (bool).
//
// The repository fills itself at the first GetGlobalRepository of the library:
// the built-in general and station documents, then the station and equipment
// configuration files located through the path keys. Messages of that first
// load are held back and handed to the UI manager afterwards, since the UI
// manager reads its own settings here.
//
// Paths keep their Windows form (module folder, "..\Databases\...", the DUT
// folder inserted before the last "\"); files are reached only through the
// platform's Windows-path boundary.
//
// No lock: the repository serves the thread that drives the host's operations.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "EquipmentConfiguration.h"
#include "GenericConfiguration.h"
#include "HeterogenousMap.h"
#include "IPCMap.h"

class IUIManager;

// Source categories of configuration values.
inline constexpr std::int32_t CATEGORY_STATION_DOCUMENT = 2;
inline constexpr std::int32_t CATEGORY_GENERAL_DOCUMENT = 3;
inline constexpr std::int32_t CATEGORY_CONFIGURATION_FILES = 5;  // removes 6, 7 and 8
inline constexpr std::int32_t CATEGORY_EQUIPMENT = 6;
inline constexpr std::int32_t CATEGORY_STATION_FILE = 7;
inline constexpr std::int32_t CATEGORY_UNUSED_FILE = 8;

// Where AddEquipment gets its record from: the source fills a record that holds
// the defaults.
class IEquipmentSource {
  public:
    virtual void FillEquipmentRecord(EquipmentConfigTypes::EquipmentRecord& record) const = 0;
    virtual ~IEquipmentSource() = default;
};

using EquipmentList = std::vector<EquipmentConfigTypes::EquipmentRecord>;

class IGlobalRepository {
  public:
    // Slot 0: fills the repository from the built-in documents and the
    // configuration files; the text is not used.
    virtual void LoadDefaultConfiguration(const std::string& unused) = 0;
    // Slot 1: a record with the defaults, filled by the source, stored as the
    // equipment file's records are (category 6, appended to the list).
    virtual void AddEquipment(const IEquipmentSource& source) = 0;
    // Slot 2: one item stored under category 7.
    virtual void AddConfigurationItem(const GenericConfigTypes::ConfigurationItem& item) = 0;
    // Slot 3: removes every value recorded under the category (5: 6, 7 and 8);
    // category 6 also empties the equipment list.
    virtual void RemoveCategory(std::int32_t category) = 0;
    // Slot 4: loads the station and the equipment configuration files.
    virtual void LoadStationConfiguration() = 0;

    // Slots 5 to 12: Exists(key) ? Get(key) : default, and the getters
    // without a default (local value, else the shared text).
    virtual std::int32_t GetLong(const std::string& key, std::int32_t defaultValue);
    virtual std::int32_t GetLong(const std::string& key);
    virtual double GetDouble(const std::string& key, double defaultValue);
    virtual double GetDouble(const std::string& key);
    virtual std::string GetString(const std::string& key, const std::string& defaultValue);
    virtual std::string GetString(const std::string& key);
    virtual bool GetBool(const std::string& key, bool defaultValue);
    virtual bool GetBool(const std::string& key);
    // Slot 13: held here, or shared by a library of the process.
    virtual bool Exists(const std::string& key);
    // Slots 14 to 17: store the value (replacing any value of the key) and
    // record its scope.
    virtual void SetLong(const std::string& key, std::int32_t value, std::int32_t scope);
    virtual void SetDouble(const std::string& key, double value, std::int32_t scope);
    virtual void SetString(const std::string& key, const std::string& value, std::int32_t scope);
    virtual void SetBool(const std::string& key, bool value, std::int32_t scope);
    // Slots 18 to 20: write to the IPC map only (doubles with six significant
    // digits, longs in decimal).
    virtual void SetSharedString(const std::string& key, const std::string& value);
    virtual void SetSharedDouble(const std::string& key, double value);
    virtual void SetSharedLong(const std::string& key, std::int32_t value);
    // Slot 21: replaces the list's contents with a copy of the equipment list.
    virtual EquipmentList& GetEquipmentList(EquipmentList& list);
    // Slot 22: the folder (Windows form, no final "\") of the module named by
    // "dllName", or of the executable when no such module is loaded.
    virtual std::string GetModuleFolder();
    // Slot 23: GetString(key); a relative path (starting neither with a drive
    // nor with "\" or "/") gets the module folder and "\" in front.
    virtual std::string GetPath(const std::string& key);
    // Slot 24.
    virtual ~IGlobalRepository();

  protected:
    IGlobalRepository() = default;
    IGlobalRepository(const IGlobalRepository&) = delete;
    IGlobalRepository& operator=(const IGlobalRepository&) = delete;

    // The value of a normalised key; scope 0 removes it after the read.
    template <class T>
    T ReadValue(const std::string& normalizedKey);
    // The getters: the local value, else the shared text converted, else (with
    // a default, when no segment exists) the default.
    template <class T, class FromText>
    T Read(const std::string& key, const T* defaultValue, FromText fromText);
    // Stores under the normalised key (store gets it) and records the scope.
    template <class Setter>
    void StoreScoped(const std::string& key, std::int32_t scope, Setter store);
    // Removes a normalised key from the item map and the scope map.
    void RemoveKey(const std::string& normalizedKey);

    HeterogenousMap m_items;
    CIPCMap m_sharedValues;
    std::map<std::string, std::int32_t> m_scopes;
    EquipmentList m_equipment;
};

class CGlobalRepositoryV1_0 : public IGlobalRepository {
  public:
    CGlobalRepositoryV1_0();
    ~CGlobalRepositoryV1_0() override;

    void LoadDefaultConfiguration(const std::string& unused) override;
    void AddEquipment(const IEquipmentSource& source) override;
    void AddConfigurationItem(const GenericConfigTypes::ConfigurationItem& item) override;
    void RemoveCategory(std::int32_t category) override;
    void LoadStationConfiguration() override;

    // The typed stores of the configuration readers: categories 0, 4, 5, 9 and
    // 10 are dropped; otherwise the normalised key gets the value (its scope
    // untouched) and (category, key) enters the category index.
    void StoreStringItem(std::int32_t category, const std::string& key, const std::string& value);
    void StoreLongItem(std::int32_t category, const std::string& key, std::int32_t value);
    void StoreDoubleItem(std::int32_t category, const std::string& key, double value);
    void StoreBoolItem(std::int32_t category, const std::string& key, bool value);
    void StoreIntItem(std::int32_t category, const std::string& key, int value);
    void StoreLinkTypeItem(std::int32_t category, const std::string& key, EquipCommTL_Type value);
    // Appends a copy of a record to the equipment list.
    void AppendEquipment(const EquipmentConfigTypes::EquipmentRecord& record);

    // Messages: held back while the default configuration loads, else handed
    // to the UI manager (debug and error lines); a configuration error is
    // thrown at once as CApplicationException(name, text) when not held.
    void ReportDebug(const std::string& text);
    void ReportError(const std::string& text);
    void ReportConfigurationError(const std::string& errorName, const std::string& text);
    // Hand the held messages over (nothing while deferred).
    void FlushPendingDebug();
    void FlushPendingErrors();
    // Logs each held configuration error as "<name>:  <text>" and throws one
    // "GENERAL_EXCEPTION" with their texts, each followed by a line break
    // (nothing while deferred or when none is held).
    void ThrowPendingConfigurationErrors();

    // Kind 0 calibration database, 1 equipment, 2 station configuration;
    // empty for any other kind.
    std::string GetConfigFilePath(std::int32_t kind);
    std::string FindConfigFile(const std::string& folderKey, const std::string& fileKey);
    std::string GetDutPath(const std::string& key);

    bool IsDeferred() const { return m_deferred; }

    // The UI manager that receives the messages: the library's (GetUIManager)
    // unless one is set here (null restores it).
    void SetUIManager(IUIManager* manager) { m_uiManager = manager; }

  private:
    IUIManager& UIManager();
    // Hands the texts, in order, to one of the UI manager's line outputs.
    void Flush(std::vector<std::string>& pending, void (IUIManager::*log)(const std::string&, bool));
    static bool IsDroppedCategory(std::int32_t category);
    template <class Store>
    void StoreItem(std::int32_t category, const std::string& key, Store store);
    bool LoadStationFile();
    bool LoadEquipmentFile();
    void LoadSoftwareConfiguration();

    bool m_deferred = false;
    std::vector<std::string> m_pendingDebug;
    std::vector<std::string> m_pendingErrors;
    std::vector<std::pair<std::string, std::string>> m_pendingConfigurationErrors;
    std::multimap<std::int32_t, std::string> m_categoryIndex;
    EquipmentConfigTypes::EquipmentConfiguration m_equipmentReader;
    GenericConfigTypes::GenericConfiguration m_genericReader;
    IUIManager* m_uiManager = nullptr;
};

// The library's repository, never null. The first call creates it, marks it
// loaded, loads the default configuration and hands the held messages to the
// UI manager; an exception of that first load (held configuration errors, such
// as "MSXML is not installed.") reaches this first caller, and the repository
// stays usable. Calls made during the load get the repository as it stands.
IGlobalRepository* GetGlobalRepository();
