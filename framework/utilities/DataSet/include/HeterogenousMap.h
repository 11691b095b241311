#pragma once
// HeterogenousMap: the repository's item map, an ordered map from key text to a
// shared typed holder, and NormalizeRepositoryKey, the key rule of every
// repository and IPC-map operation.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "EquipCommTL_Type.h"
#include "GenericType.h"
#include "RefPtr.h"

// The key with every tab, line feed, vertical tab, form feed, carriage return
// and space removed and the letters a to z upper-cased (as the C library's
// toupper does in the C locale; other bytes stay, whatever the process locale).
std::string NormalizeRepositoryKey(const std::string& key);

class HeterogenousMap {
  public:
    // Each setter puts a new holder of the value under the key, used unchanged,
    // replacing any earlier value of the key whatever its type (the earlier
    // holder goes when nothing else shares it).
    void SetBool(const std::string& key, bool value);
    void SetLong(const std::string& key, std::int32_t value);
    void SetInt(const std::string& key, int value);
    void SetDouble(const std::string& key, double value);
    void SetString(const std::string& key, const std::string& value);
    void SetLinkType(const std::string& key, EquipCommTL_Type value);

    // Normalises the key, then tells whether the map has it.
    bool Contains(const std::string& key) const;

    // Fills the variable from the value of the key, used unchanged, converting
    // when the types differ (GenericType.h). An absent key throws
    // CApplicationException "GENERAL_CONFIG_NO_GET" with the key as text, file
    // "utilities\DataSet\HeterogenousMap" and line 55; a value that cannot be
    // read with the variable's type throws "GENERAL_EXCEPTION" naming the key.
    void GetValue(const std::string& key, GenericVariablePointer variable) const;

    // The holder of the key, used unchanged; null when absent.
    const IGenericType* Find(const std::string& key) const;
    RefPtr<IGenericType> Holder(const std::string& key) const;

    // Removes the key (used unchanged); false when it was absent.
    bool Remove(const std::string& key);

    std::size_t Size() const { return m_items.size(); }

  private:
    void Put(const std::string& key, IGenericType* holder);

    std::map<std::string, RefPtr<IGenericType>> m_items;
};
