// Registry keys: the serial-port list and values set by the layers and tests.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "handles.h"
#include "kora/win32_registry.h"
#include "kora/win32_serial.h"

namespace kora::win32 {
namespace {

using Values = std::vector<std::pair<std::string, std::string>>;  // (value name, data)

// Written in the form NormalKey produces, so a plain comparison is enough.
constexpr const char* kSerialComm = "hardware\\devicemap\\serialcomm";

// Only these roots can be the parent in RegOpenKeyExA; a key it has opened cannot.
bool IsRoot(HKEY key) {
    return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE;
}

// Lower case, single separators, no separator at either end.
std::string NormalKey(std::string_view path) {
    std::string out;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            // Leading separators are dropped because `out` is still empty, and repeated ones
            // because it already ends in one. "\Software//Demo\" becomes "software\demo" after the
            // trim below.
            if (!out.empty() && out.back() != '\\')
                out.push_back('\\');
        } else {
            out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        }
    }
    while (!out.empty() && out.back() == '\\')
        out.pop_back();
    return out;
}

struct Store {
    std::mutex lock;
    // Keyed by root and normal path. The sorted order puts a key's descendants together, which
    // RegOpenKeyExA uses to find parents that were never set themselves.
    std::map<std::pair<std::uintptr_t, std::string>, Values> keys;
};

// Never deleted, so the store outlives other static objects at exit.
Store& TheStore() {
    static Store* store = new Store;
    return *store;
}

// An open key holds a copy of its values. Indexes therefore stay steady during an enumeration, and
// later changes show only after the key is opened again.
class RegKeyObject : public detail::Object {
  public:
    explicit RegKeyObject(Values values) : Object(detail::Kind::RegKey), values_(std::move(values)) {}
    const Values& values() const { return values_; }

  private:
    Values values_;
};

std::shared_ptr<RegKeyObject> KeyOf(HKEY key) {
    return detail::LookupAs<RegKeyObject>(reinterpret_cast<HANDLE>(key), detail::Kind::RegKey);
}

// Copies a string value into a caller's buffer the Win32 way.
LONG CopyData(const std::string& text, LPBYTE data, LPDWORD dataLength) {
    // The length counts the terminator, so "COM3" needs 5. With null `data` only the length is
    // reported, and a buffer that is too small gets the needed length but no bytes.
    const auto needed = static_cast<DWORD>(text.size() + 1);
    if (data != nullptr) {
        if (dataLength == nullptr)
            return static_cast<LONG>(ERROR_INVALID_PARAMETER);
        if (*dataLength < needed) {
            *dataLength = needed;
            return static_cast<LONG>(ERROR_MORE_DATA);
        }
        std::memcpy(data, text.c_str(), needed);
    }
    if (dataLength)
        *dataLength = needed;
    return static_cast<LONG>(ERROR_SUCCESS);
}

}  // namespace

// The registry calls return their error code directly, so callers must test the result and not
// GetLastError. `*result` is cleared first and stays null on every later failure.
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM, PHKEY result) {
    if (result == nullptr)
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    *result = nullptr;
    if (!IsRoot(key))
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    const std::string path = NormalKey(subKey ? subKey : "");
    Values values;
    // The serial list is built from the registered devices at each open and does not come from the
    // store.
    if (key == HKEY_LOCAL_MACHINE && path == kSerialComm) {
        // The pair is turned round: in this key the device is the value name and the port name is
        // the data.
        for (auto& [name, device] : SerialPortDevices())
            values.emplace_back(device, name);
        if (values.empty())
            return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    } else {
        Store& store = TheStore();
        std::lock_guard<std::mutex> guard(store.lock);
        const auto root = reinterpret_cast<std::uintptr_t>(key);
        // An exact match wins. An empty path without values of its own still opens, so a root
        // exists even when nothing is stored under it.
        if (auto exact = store.keys.find({root, path}); exact != store.keys.end()) {
            values = exact->second;
        } else if (!path.empty()) {
            // A key exists when some key lies below it.
            const std::string prefix = path + "\\";
            // The first key not less than the prefix is a descendant if there is one. Opening
            // "software" succeeds when only "software\demo" is stored; "software2" does not count,
            // because the prefix ends in a separator.
            auto below = store.keys.lower_bound({root, prefix});
            if (below == store.keys.end() || below->first.first != root ||
                below->first.second.compare(0, prefix.size(), prefix) != 0) {
                return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
            }
        }
    }
    HANDLE handle = detail::InsertHandle(std::make_shared<RegKeyObject>(std::move(values)));
    if (handle == nullptr)
        return static_cast<LONG>(GetLastError());
    *result = reinterpret_cast<HKEY>(handle);
    return static_cast<LONG>(ERROR_SUCCESS);
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD dataLength) {
    auto object = KeyOf(key);
    if (!object)
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    // A null name asks for the unnamed default value.
    const char* wanted = valueName ? valueName : "";
    for (const auto& [name, text] : object->values()) {
        if (strcasecmp(name.c_str(), wanted) != 0)
            continue;
        // The type is set before the copy, so a caller that only asks for the size, or whose
        // buffer is too small, learns it too.
        if (type)
            *type = REG_SZ;
        return CopyData(text, data, dataLength);
    }
    return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
}

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameLength, LPDWORD, LPDWORD type,
                   LPBYTE data, LPDWORD dataLength) {
    auto object = KeyOf(key);
    if (!object)
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    if (valueName == nullptr || valueNameLength == nullptr)
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    if (index >= object->values().size())
        return static_cast<LONG>(ERROR_NO_MORE_ITEMS);
    const auto& [name, text] = object->values()[index];
    // The room must include the terminator, but the length reported on success does not: a name of
    // 10 characters needs 11 and reports 10. Callers must therefore set the room again before each
    // call. The data length, in contrast, counts the terminator.
    if (name.size() + 1 > *valueNameLength)
        return static_cast<LONG>(ERROR_MORE_DATA);
    std::memcpy(valueName, name.c_str(), name.size() + 1);
    *valueNameLength = static_cast<DWORD>(name.size());
    if (type)
        *type = REG_SZ;
    return CopyData(text, data, dataLength);
}

LONG RegCloseKey(HKEY key) {
    // The lookup by kind keeps this call from closing a handle that belongs to some other sort of
    // object.
    if (!KeyOf(key))
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    CloseHandle(reinterpret_cast<HANDLE>(key));
    return static_cast<LONG>(ERROR_SUCCESS);
}

bool SetRegistryString(HKEY root, const std::string& subKey, const std::string& valueName,
                       const std::string& data) {
    if (!IsRoot(root))
        return false;
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    // Creates the key when it does not exist yet.
    Values& values = store.keys[{reinterpret_cast<std::uintptr_t>(root), NormalKey(subKey)}];
    for (auto& [name, text] : values) {
        // Names match whatever their case. A replaced value keeps its first spelling and its place
        // in the enumeration.
        if (strcasecmp(name.c_str(), valueName.c_str()) == 0) {
            text = data;
            return true;
        }
    }
    values.emplace_back(valueName, data);
    return true;
}

void RemoveRegistryKey(HKEY root, const std::string& subKey) {
    const std::string path = NormalKey(subKey);
    const auto rootValue = reinterpret_cast<std::uintptr_t>(root);
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    for (auto it = store.keys.begin(); it != store.keys.end();) {
        const std::string& key = it->first.second;
        // Matches the key itself and all below it; an empty path matches everything under the
        // root. Comparing with the separator added means that removing "software" takes
        // "software\demo" but leaves "software2".
        if (it->first.first == rootValue &&
            (key == path || path.empty() || key.compare(0, path.size() + 1, path + "\\") == 0)) {
            it = store.keys.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace kora::win32
