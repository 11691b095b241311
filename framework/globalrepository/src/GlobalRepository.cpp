/*
 * Holds configuration values by normalised key and answers typed lookups, first from local items
 * and then from values shared as text through CIPCMap. Values arrive through the Set methods with
 * a scope, or through the category Store methods, which record the key so that RemoveCategory can
 * delete a whole category later. The XML readers call back into the Store and Report methods.
 * While reports are deferred they are queued, and the flush methods deliver them afterwards.
 * GetGlobalRepository creates the single instance, loads it on the first call and then releases
 * the queued reports.
 */
#include "GlobalRepository.h"

#include <vector>

#include "ApplicationException.h"
#include "ErrorNames.h"
#include "FrameworkConfig_IDs.h"
#include "UIManager.h"
#include "kora/win32_module.h"

// ---- IGlobalRepository ----------------------------------------------------

IGlobalRepository::~IGlobalRepository() = default;

// Value and scope are removed together so that a later value under the same key does not inherit
// an old scope. The key must already be normalised.
void IGlobalRepository::RemoveKey(const std::string& normalizedKey) {
    m_items.Remove(normalizedKey);
    m_scopes.erase(normalizedKey);
}

// Reads a local item and, when its scope is 0, deletes it, so such a value can be read once: after
// SetLong("a", 5, 0) the first GetLong("a") returns 5 and the next one looks at the shared values.
// Items without a scope entry stay.
template <class T>
T IGlobalRepository::ReadValue(const std::string& normalizedKey) {
    // Value-initialised so that the result is defined even if GetValue writes nothing. The copy is
    // also taken before RemoveKey deletes the item.
    T value{};
    m_items.GetValue(normalizedKey, &value);
    const auto scope = m_scopes.find(normalizedKey);
    if (scope != m_scopes.end() && scope->second == 0)
        RemoveKey(normalizedKey);
    return value;
}

// Each getter normalises its key once. With a default: Exists(key) ?
// Get(key) : default, which is the local value, else the shared text when a
// segment of the key exists, else the default.
template <class T, class FromText>
T IGlobalRepository::Read(const std::string& key, const T* defaultValue, FromText fromText) {
    const std::string normalized = NormalizeRepositoryKey(key);
    // A local item hides a shared value of the same key, even if the shared one was set later.
    if (m_items.Find(normalized) != nullptr)
        return ReadValue<T>(normalized);
    // The default is used only when neither store has the key. A shared text that exists but is
    // not a number goes to the conversion and does not fall back to the default.
    if (defaultValue != nullptr && !m_sharedValues.Contains(normalized))
        return *defaultValue;
    // Without a default, a key that is nowhere makes CIPCMap::Get throw a CApplicationException.
    return fromText(m_sharedValues.Get(normalized));
}

std::int32_t IGlobalRepository::GetLong(const std::string& key, std::int32_t defaultValue) {
    return Read(key, &defaultValue, GenericText::ToLong);
}

std::int32_t IGlobalRepository::GetLong(const std::string& key) {
    // The type is spelled out because it cannot be deduced from nullptr.
    return Read<std::int32_t>(key, nullptr, GenericText::ToLong);
}

double IGlobalRepository::GetDouble(const std::string& key, double defaultValue) {
    return Read(key, &defaultValue, GenericText::ToDouble);
}

double IGlobalRepository::GetDouble(const std::string& key) {
    return Read<double>(key, nullptr, GenericText::ToDouble);
}

std::string IGlobalRepository::GetString(const std::string& key, const std::string& defaultValue) {
    return Read(key, &defaultValue, [](std::string text) { return text; });
}

std::string IGlobalRepository::GetString(const std::string& key) {
    return Read<std::string>(key, nullptr, [](std::string text) { return text; });
}

bool IGlobalRepository::GetBool(const std::string& key, bool defaultValue) {
    return Read(key, &defaultValue, GenericText::ToBool);
}

bool IGlobalRepository::GetBool(const std::string& key) {
    return Read<bool>(key, nullptr, GenericText::ToBool);
}

// Does not consume anything: a scope 0 item still exists after this call and is removed only by a
// getter.
bool IGlobalRepository::Exists(const std::string& key) {
    const std::string normalized = NormalizeRepositoryKey(key);
    return m_items.Find(normalized) != nullptr || m_sharedValues.Contains(normalized);
}

// Normalises once and uses the same key for the value and its scope. Storing again replaces the
// earlier scope, so a value that was to be read once can become lasting and the reverse.
template <class Setter>
void IGlobalRepository::StoreScoped(const std::string& key, std::int32_t scope, Setter store) {
    const std::string normalized = NormalizeRepositoryKey(key);
    store(normalized);
    m_scopes[normalized] = scope;
}

void IGlobalRepository::SetLong(const std::string& key, std::int32_t value, std::int32_t scope) {
    StoreScoped(key, scope, [&](const std::string& k) { m_items.SetLong(k, value); });
}

void IGlobalRepository::SetDouble(const std::string& key, double value, std::int32_t scope) {
    StoreScoped(key, scope, [&](const std::string& k) { m_items.SetDouble(k, value); });
}

void IGlobalRepository::SetString(const std::string& key, const std::string& value, std::int32_t scope) {
    StoreScoped(key, scope, [&](const std::string& k) { m_items.SetString(k, value); });
}

void IGlobalRepository::SetBool(const std::string& key, bool value, std::int32_t scope) {
    StoreScoped(key, scope, [&](const std::string& k) { m_items.SetBool(k, value); });
}

// Shared values travel as text, and the getters convert them back. The key is passed as it is
// because CIPCMap normalises it.
void IGlobalRepository::SetSharedString(const std::string& key, const std::string& value) {
    m_sharedValues.Set(key, value);
}

void IGlobalRepository::SetSharedDouble(const std::string& key, double value) {
    m_sharedValues.Set(key, GenericText::FromDouble(value));
}

void IGlobalRepository::SetSharedLong(const std::string& key, std::int32_t value) {
    m_sharedValues.Set(key, GenericText::FromLong(value));
}

// Fills the caller's list with a copy and returns that same list, so later changes to the
// repository do not reach it.
EquipmentList& IGlobalRepository::GetEquipmentList(EquipmentList& list) {
    list = m_equipment;
    return list;
}

std::string IGlobalRepository::GetModuleFolder() {
    // The module name is itself a configuration value. If it is set neither locally nor as a
    // shared value, this call throws.
    const std::string name = GetString(FrameworkConfigIDs::dllName);
    // For a module that is not loaded the handle is null, and GetModuleFileNameA then gives the
    // path of the running executable.
    kora::win32::HMODULE module = kora::win32::GetModuleHandleA(name.c_str());
    // A long path is not cut: the buffer grows until the whole name fits.
    std::vector<char> buffer(kora::win32::MAX_PATH);
    for (;;) {
        const kora::win32::DWORD size = static_cast<kora::win32::DWORD>(buffer.size());
        const kora::win32::DWORD length = kora::win32::GetModuleFileNameA(module, buffer.data(), size);
        // A length equal to the buffer size means the path was cut, so the buffer doubles: 260,
        // 520 and so on. Growth stops once the size exceeds 65536. A failed call returns 0, which
        // also ends the loop, and the folder is then empty.
        if (length < size || buffer.size() > (1u << 16))
            break;
        buffer.resize(buffer.size() * 2);
    }
    std::string path = buffer.data();
    // The backslash is dropped with the file name, so callers must add their own separator, as
    // GetPath does.
    const std::string::size_type slash = path.find_last_of('\\');
    if (slash != std::string::npos)
        path.erase(slash);
    return path;
}

std::string IGlobalRepository::GetPath(const std::string& key) {
    const std::string text = GetString(key);
    // Paths with a drive letter or a leading slash are returned unchanged, and so is "C:data".
    // Anything else is taken relative to the module folder: "cfg\a.xml" becomes that folder, a
    // backslash and the text.
    const bool drive = text.size() >= 2 && text[1] == ':' &&
                       ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
    const bool rooted = !text.empty() && (text[0] == '\\' || text[0] == '/');
    if (drive || rooted)
        return text;
    return GetModuleFolder() + "\\" + text;
}

// ---- CGlobalRepositoryV1_0 ------------------------------------------------

CGlobalRepositoryV1_0::CGlobalRepositoryV1_0() : m_equipmentReader(this), m_genericReader(this) {}

CGlobalRepositoryV1_0::~CGlobalRepositoryV1_0() = default;

// The fallback is looked up at each use and not in the constructor, so creating the repository
// does not need a UI manager.
IUIManager& CGlobalRepositoryV1_0::UIManager() {
    return m_uiManager != nullptr ? *m_uiManager : *GetUIManager();
}

// Items stored under these categories are discarded without a report. Values written through the
// Set methods have no category and are not affected.
bool CGlobalRepositoryV1_0::IsDroppedCategory(std::int32_t category) {
    return category == 0 || category == 4 || category == 5 || category == 9 || category == 10;
}

// Shared path of the typed Store methods. It records no scope, so it does not itself mark an item
// for removal after reading.
template <class Store>
void CGlobalRepositoryV1_0::StoreItem(std::int32_t category, const std::string& key, Store store) {
    if (IsDroppedCategory(category))
        return;
    const std::string normalized = NormalizeRepositoryKey(key);
    store(normalized);
    // The index is how RemoveCategory finds its keys; an item stored without this entry would
    // outlive its category.
    m_categoryIndex.emplace(category, normalized);
}

void CGlobalRepositoryV1_0::StoreStringItem(std::int32_t category, const std::string& key, const std::string& value) {
    StoreItem(category, key, [&](const std::string& k) { m_items.SetString(k, value); });
}

void CGlobalRepositoryV1_0::StoreLongItem(std::int32_t category, const std::string& key, std::int32_t value) {
    StoreItem(category, key, [&](const std::string& k) { m_items.SetLong(k, value); });
}

void CGlobalRepositoryV1_0::StoreDoubleItem(std::int32_t category, const std::string& key, double value) {
    StoreItem(category, key, [&](const std::string& k) { m_items.SetDouble(k, value); });
}

void CGlobalRepositoryV1_0::StoreBoolItem(std::int32_t category, const std::string& key, bool value) {
    StoreItem(category, key, [&](const std::string& k) { m_items.SetBool(k, value); });
}

void CGlobalRepositoryV1_0::StoreIntItem(std::int32_t category, const std::string& key, int value) {
    StoreItem(category, key, [&](const std::string& k) { m_items.SetInt(k, value); });
}

void CGlobalRepositoryV1_0::StoreLinkTypeItem(std::int32_t category, const std::string& key,
                                              EquipCommTL_Type value) {
    StoreItem(category, key, [&](const std::string& k) { m_items.SetLinkType(k, value); });
}

// Adds to the list only. To get the keyed items as well, go through AddEquipment, which reaches
// this method by way of the reader.
void CGlobalRepositoryV1_0::AppendEquipment(const EquipmentConfigTypes::EquipmentRecord& record) {
    m_equipment.push_back(record);
}

void CGlobalRepositoryV1_0::AddEquipment(const IEquipmentSource& source) {
    EquipmentConfigTypes::EquipmentRecord record;
    source.FillEquipmentRecord(record);
    m_equipmentReader.AddEquipment(record);
}

void CGlobalRepositoryV1_0::AddConfigurationItem(const GenericConfigTypes::ConfigurationItem& item) {
    // The item takes the same conversion as items from XML, so its value must be text that fits
    // its type.
    m_genericReader.StoreItem(CATEGORY_STATION_FILE, item);
}

void CGlobalRepositoryV1_0::RemoveCategory(std::int32_t category) {
    // This category stands for three others, which are cleared in turn; nothing is looked up under
    // its own number.
    if (category == CATEGORY_CONFIGURATION_FILES) {
        RemoveCategory(CATEGORY_EQUIPMENT);
        RemoveCategory(CATEGORY_STATION_FILE);
        RemoveCategory(CATEGORY_UNUSED_FILE);
        return;
    }
    const auto [first, last] = m_categoryIndex.equal_range(category);
    if (first == last)
        return;
    // The keys live in the index entries, so the items must be removed before the entries are
    // erased.
    for (auto entry = first; entry != last; ++entry)
        m_items.Remove(entry->second);
    m_categoryIndex.erase(first, last);
    // The equipment list repeats what the keyed items hold, so both are emptied together.
    if (category == CATEGORY_EQUIPMENT)
        m_equipment.clear();
}

void CGlobalRepositoryV1_0::ReportDebug(const std::string& text) {
    if (m_deferred) {
        m_pendingDebug.push_back(text);
        return;
    }
    UIManager().LogDebug(text, true);
}

void CGlobalRepositoryV1_0::ReportError(const std::string& text) {
    if (m_deferred) {
        m_pendingErrors.push_back(text);
        return;
    }
    UIManager().LogError(text, true);
}

// Outside deferred mode this does not return but throws at once. While deferred it returns
// normally, and the error surfaces later in ThrowPendingConfigurationErrors.
void CGlobalRepositoryV1_0::ReportConfigurationError(const std::string& errorName, const std::string& text) {
    if (m_deferred) {
        m_pendingConfigurationErrors.emplace_back(errorName, text);
        return;
    }
    throw CApplicationException(errorName, text);
}

void CGlobalRepositoryV1_0::Flush(std::vector<std::string>& pending,
                                  void (IUIManager::*log)(const std::string&, bool)) {
    // Texts stay queued until deferring has ended.
    if (m_deferred)
        return;
    std::vector<std::string> texts;
    // The queue is emptied before logging starts, so a log call that reports something new cannot
    // disturb the loop, and no text is logged twice.
    texts.swap(pending);
    for (const std::string& text : texts)
        (UIManager().*log)(text, true);
}

void CGlobalRepositoryV1_0::FlushPendingDebug() {
    Flush(m_pendingDebug, &IUIManager::LogDebug);
}

void CGlobalRepositoryV1_0::FlushPendingErrors() {
    Flush(m_pendingErrors, &IUIManager::LogError);
}

// Logs each queued error under its own name, then throws one exception for all of them. Two errors
// "a" and "b" give a message with a and b on separate lines, and the individual names appear only
// in the log.
void CGlobalRepositoryV1_0::ThrowPendingConfigurationErrors() {
    if (m_deferred || m_pendingConfigurationErrors.empty())
        return;
    std::vector<std::pair<std::string, std::string>> pending;
    // Emptied before the throw so that a second call finds nothing and returns quietly.
    pending.swap(m_pendingConfigurationErrors);
    std::string collected;
    for (const auto& [name, text] : pending) {
        collected += text + "\n";
        UIManager().LogError(name + ":  " + text, true);
    }
    throw CApplicationException(ErrorNames::GENERAL_EXCEPTION, collected);
}

// ---- The library's repository ---------------------------------------------

IGlobalRepository* GetGlobalRepository() {
    // The constructor reaches nothing that could come back here.
    static CGlobalRepositoryV1_0 repository;
    static bool loaded = false;
    if (!loaded) {
        loaded = true;  // calls made while loading get the repository as it stands
        try {
            repository.LoadDefaultConfiguration("");
        } catch (...) {
            // What the load reported so far still reaches the UI manager.
            repository.FlushPendingDebug();
            repository.FlushPendingErrors();
            // The flag remains set, so the next call returns the repository as it stands and does
            // not repeat the load.
            throw;
        }
        repository.FlushPendingDebug();
        repository.FlushPendingErrors();
        // Must come last: it may throw, and the debug and error texts would then remain queued.
        // Only the call that did the loading sees this exception.
        repository.ThrowPendingConfigurationErrors();
    }
    return &repository;
}
