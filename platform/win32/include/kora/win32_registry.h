#pragma once
// The registry, as far as the libraries read it: open a key, read its string
// values, list them, close it.
//
// Kept from the real platform: keys named by a root (HKEY_LOCAL_MACHINE, ...)
// and a path of '\'-separated names, compared without regard to letter case; a
// key that does not exist gives ERROR_FILE_NOT_FOUND; the default value is the
// one named "" (or NULL); REG_SZ data are counted with their terminating zero;
// a buffer too small gives ERROR_MORE_DATA and the size needed; RegEnumValueA
// ends with ERROR_NO_MORE_ITEMS. An open key is a snapshot: later changes are
// not seen through it. Results are LONG error codes, as in Win32.
//
// Where values come from:
//  * HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM lists the serial-port
//    registry (win32_serial.h): one value per port, named by its device path,
//    with the port name ("COM3") as data, in port-number order. The key does
//    not exist while no port is mapped, as on a machine without serial ports.
//  * Every other key holds what SetRegistryString put there (the layers that
//    stand in for installed components, and tests). A key exists when a value
//    was set in it or below it.
//
// Left out: keys opened relative to another open key (RegOpenKeyExA takes a
// predefined root only), writing through the Win32 calls (RegSetValueEx, RegCreateKeyEx),
// value types other than REG_SZ, subkey enumeration, security, the 32/64-bit
// registry views.

#include <string>

#include "kora/win32_base.h"

namespace kora::win32 {

using HKEY = struct HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using LPBYTE = BYTE*;
inline const HKEY HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u));
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u));
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u));
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr DWORD REG_SZ = 1;

KORA_EXPORT LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result);
KORA_EXPORT LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                  LPDWORD dataLength);
KORA_EXPORT LONG RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameLength,
                               LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataLength);
KORA_EXPORT LONG RegCloseKey(HKEY key);

// Sets a REG_SZ value ("" names the default value), creating the key. `root`
// must be one of the predefined roots above; false otherwise.
KORA_EXPORT bool SetRegistryString(HKEY root, const std::string& subKey, const std::string& valueName,
                                   const std::string& data);
// Removes a key with its values and every key below it.
KORA_EXPORT void RemoveRegistryKey(HKEY root, const std::string& subKey);

}  // namespace kora::win32
