/*
 * Keeps values of different types in one map by wrapping each in an IGenericType holder under a
 * string key. The typed setters all store through Put, and GetValue finds the holder and has it
 * write into the caller's variable.
 */
#include "HeterogenousMap.h"

#include "ApplicationException.h"
#include "ErrorNames.h"

namespace {

constexpr char kSourceName[] = "utilities\\DataSet\\HeterogenousMap";
constexpr std::int32_t kNoGetLine = 55;

constexpr bool IsKeyBlank(char c) {
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

}  // namespace

// Drops blanks anywhere in the key and uppercases ASCII letters only, whatever the locale: " ab
// c1" becomes "ABC1".
std::string NormalizeRepositoryKey(const std::string& key) {
    std::string normalized;
    normalized.reserve(key.size());
    for (const char c : key) {
        if (IsKeyBlank(c))
            continue;
        normalized.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    return normalized;
}

void HeterogenousMap::Put(const std::string& key, IGenericType* holder) {
    // The RefPtr takes the new object before operator[] can allocate and throw. An existing entry
    // under the key is replaced, whatever type it held.
    RefPtr<IGenericType> value(holder);
    m_items[key] = value;
}

void HeterogenousMap::SetBool(const std::string& key, bool value) {
    Put(key, new CGenericType<bool>(value));
}

void HeterogenousMap::SetLong(const std::string& key, std::int32_t value) {
    Put(key, new CGenericType<std::int32_t>(value));
}

void HeterogenousMap::SetInt(const std::string& key, int value) {
    Put(key, new CGenericType<int>(value));
}

void HeterogenousMap::SetDouble(const std::string& key, double value) {
    Put(key, new CGenericType<double>(value));
}

void HeterogenousMap::SetString(const std::string& key, const std::string& value) {
    Put(key, new CGenericType<std::string>(value));
}

void HeterogenousMap::SetLinkType(const std::string& key, EquipCommTL_Type value) {
    Put(key, new CGenericType<EquipCommTL_Type>(value));
}

// Looks for the normalised form of the key, so "ab c" asks for an entry stored as "ABC".
bool HeterogenousMap::Contains(const std::string& key) const {
    return m_items.count(NormalizeRepositoryKey(key)) != 0;
}

// The raw pointer holds no reference, so use it before the entry is replaced or removed; Holder
// returns a RefPtr instead.
const IGenericType* HeterogenousMap::Find(const std::string& key) const {
    const auto found = m_items.find(key);
    return found != m_items.end() ? found->second.Get() : nullptr;
}

RefPtr<IGenericType> HeterogenousMap::Holder(const std::string& key) const {
    const auto found = m_items.find(key);
    return found != m_items.end() ? found->second : RefPtr<IGenericType>();
}

void HeterogenousMap::GetValue(const std::string& key, GenericVariablePointer variable) const {
    const IGenericType* holder = Find(key);
    if (holder == nullptr)
        throw CApplicationException(ErrorNames::GENERAL_CONFIG_NO_GET, key, kSourceName, kNoGetLine);
    try {
        holder->GetValue(variable);
    } catch (CApplicationException& e) {
        // e refers to the exception in flight, so the bare throw passes on that same object with
        // the key added in front of its text.
        e.SetText(key + ": " + e.GetText());
        throw;
    }
}

bool HeterogenousMap::Remove(const std::string& key) {
    return m_items.erase(key) != 0;
}
