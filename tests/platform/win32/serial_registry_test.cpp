// The COMn -> device registry and its registry key.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "kora/win32_pty.h"
#include "kora/win32_serial.h"
#include "kora/winpath.h"

namespace {

namespace fs = std::filesystem;

class Win32SerialRegistry : public testing::Test {
  protected:
    // The environment and the port registry are shared by the whole process. Both variables are
    // removed so that a later reload cannot pick up this test's ports, and the ports already
    // entered are dropped.
    void TearDown() override {
        unsetenv("KORA_SERIAL_PORTS");
        unsetenv("KORA_SERIAL_PORTS_FILE");
        ClearSerialPortDevices();
    }
};

TEST_F(Win32SerialRegistry, PortNames) {
    struct Case {
        const char* name;
        DWORD number;
    };
    const Case cases[] = {
        {"COM1", 1},  {"com7", 7},     {"\\\\.\\COM12", 12}, {"COM3:", 3},     {"COM65535", 65535},
        {"COM0", 0},  {"COM65536", 0}, {"COM", 0},           {"COMx", 0},      {"LPT1", 0},
        {"COM1 ", 0}, {"\\\\.\\", 0},  {"COM-1", 0},         {"COM123456", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SerialPortNumber(c.name), c.number) << c.name;
}

TEST_F(Win32SerialRegistry, FileThenEnvironment) {
    const fs::path file = fs::path(kora::win32::KoraRoot()) / "ports.conf";
    fs::create_directories(file.parent_path());
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the reload reads it. The lines cover a comment, spaces around the equals sign, a
    // blank line, a CRLF ending, and three bad entries: no device, port 0 and a relative path.
    std::ofstream(file) << "# station ports\n"
                           "COM3 = /dev/ttyUSB0\n"
                           "\n"
                           "COM7=/dev/ttyUSB1\r\n"
                           "COM8\n"
                           "COM0=/dev/x\n"
                           "COM9=relative/path\n";
    setenv("KORA_SERIAL_PORTS_FILE", file.c_str(), 1);
    // COM7 is also in the file, with another device, to show which source wins. The space after
    // the comma and the lower-case com20 must be tolerated.
    setenv("KORA_SERIAL_PORTS", "COM7=/dev/pts/5, com20=/dev/pts/6", 1);
    // Bad entries are reported on stderr during the reload, so the capture has to start before it.
    testing::internal::CaptureStderr();
    ReloadSerialPortDevices();
    const std::string messages = testing::internal::GetCapturedStderr();
    // COM3 comes from the file alone, COM7 has the environment's device instead of /dev/ttyUSB1,
    // and com20 is listed under its upper-case name. The bad lines add nothing and do not stop the
    // good ones.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"COM3", "/dev/ttyUSB0"}, {"COM7", "/dev/pts/5"}, {"COM20", "/dev/pts/6"}};
    EXPECT_EQ(SerialPortDevices(), expected);
    // Each bad entry is named.
    EXPECT_NE(messages.find("COM8"), std::string::npos);
    EXPECT_NE(messages.find("COM0"), std::string::npos);
    EXPECT_NE(messages.find("relative/path"), std::string::npos);
}

TEST_F(Win32SerialRegistry, ListsParsedByTests) {
    ClearSerialPortDevices();
    std::vector<std::string> errors;
    // The result counts the entries added. The empty item between the two semicolons is passed
    // over silently, while "bogus" adds one error and no port.
    EXPECT_EQ(AddSerialPortDevices("COM2=/dev/a;COM4=/dev/b;;bogus", ';', &errors), 2u);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("bogus"), std::string::npos);
    // Lookup accepts the prefixed spelling of a port that was entered as plain COM4.
    EXPECT_EQ(SerialPortDevice("\\\\.\\COM4"), "/dev/b");
    EXPECT_TRUE(RemoveSerialPortDevice("COM4"));
    EXPECT_FALSE(RemoveSerialPortDevice("COM4"));
    // An unknown port gives an empty string, so callers can test for it without a separate error.
    EXPECT_EQ(SerialPortDevice("COM4"), "");
    // A single entry is held to the same rules as a list: the device path must be absolute and the
    // name must be a COM port.
    EXPECT_FALSE(SetSerialPortDevice("COM4", "dev/b"));
    EXPECT_FALSE(SetSerialPortDevice("PORT4", "/dev/b"));
}

TEST_F(Win32SerialRegistry, KeyListsThePortsInOrder) {
    ClearSerialPortDevices();
    HKEY key = nullptr;
    // The key exists only while at least one port is registered, so this open must come before the
    // ports below are added.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key),
              static_cast<LONG>(ERROR_FILE_NOT_FOUND))
        << "no ports, no key";

    // COM12 is registered before COM3 so that the expected order cannot come from the order of
    // entry.
    kora::win32::PseudoTerminal pty("COM12");
    SetSerialPortDevice("COM3", "/dev/ttyUSB0");
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key), 0);
    std::vector<std::pair<std::string, std::string>> values;
    for (DWORD index = 0;; ++index) {
        char name[16383];
        // Both lengths are overwritten by the call, so they are set back to the full capacity on
        // each pass; otherwise a short value would limit the next one.
        DWORD nameLength = sizeof name;
        BYTE data[16383];
        DWORD dataLength = sizeof data;
        DWORD type = 0;
        const LONG rc = RegEnumValueA(key, index, name, &nameLength, nullptr, &type, data, &dataLength);
        if (rc == static_cast<LONG>(ERROR_NO_MORE_ITEMS))
            break;
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(type, REG_SZ);
        // The data length counts the terminating zero, whereas the name length used below does
        // not.
        EXPECT_EQ(dataLength, std::strlen(reinterpret_cast<char*>(data)) + 1);
        values.emplace_back(std::string(name, nameLength), reinterpret_cast<char*>(data));
    }
    // The value name is the device and its data is the port. Ports are sorted by number: as text,
    // COM12 would come before COM3.
    const std::vector<std::pair<std::string, std::string>> expected = {{"/dev/ttyUSB0", "COM3"},
                                                                       {pty.SlavePath(), "COM12"}};
    EXPECT_EQ(values, expected);
    // The port number is the decimal text after the first three characters.
    EXPECT_EQ(std::atoi(values[1].second.c_str() + 3), 12);

    // The name "/dev/ttyUSB0" has 12 characters, so four bytes cannot hold it.
    char small[4];
    DWORD smallLength = sizeof small;
    EXPECT_EQ(RegEnumValueA(key, 0, small, &smallLength, nullptr, nullptr, nullptr, nullptr),
              static_cast<LONG>(ERROR_MORE_DATA));
    char name[64];
    DWORD nameLength = sizeof name;
    BYTE data[2];
    DWORD dataLength = sizeof data;
    EXPECT_EQ(RegEnumValueA(key, 0, name, &nameLength, nullptr, nullptr, data, &dataLength),
              static_cast<LONG>(ERROR_MORE_DATA));
    // The needed size is returned with the failure: the four characters of COM3 and the
    // terminator.
    EXPECT_EQ(dataLength, 5u);
    EXPECT_EQ(RegCloseKey(key), 0);
    // Closing ends the handle's validity, so a second close is refused rather than ignored.
    EXPECT_EQ(RegCloseKey(key), static_cast<LONG>(ERROR_INVALID_HANDLE));

    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other", 0, KEY_READ, &key),
              static_cast<LONG>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Win32SerialRegistry, PseudoTerminalRegistersAndUnregisters) {
    std::string path;
    {
        kora::win32::PseudoTerminal pty("COM21");
        path = pty.SlavePath();
        EXPECT_EQ(SerialPortDevice("COM21"), path);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(path.rfind("/dev/pts/", 0), 0u);
    }
    // The destructor took the port out of the registry, so the registration lasts exactly as long
    // as the object.
    EXPECT_EQ(SerialPortDevice("COM21"), "");
}

}  // namespace

namespace {

// The installation test of the XML layer reads the default value of a class's
// InProcServer32 key.
bool ServerOf(const char* classId, std::string* server) {
    HKEY key = nullptr;
    const std::string path = std::string("CLSID\\") + classId + "\\InProcServer32";
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_QUERY_VALUE, &key) != 0)
        return false;
    char value[260] = {};
    DWORD size = sizeof value;
    DWORD type = 0;
    // A null value name asks for the key's default value, the same one that is set and read with
    // an empty name in the test below.
    const LONG rc = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    // The key is closed before the result is examined, so the failure return does not leak it. On
    // failure the caller's string is left as it was.
    RegCloseKey(key);
    if (rc != 0 || type != REG_SZ)
        return false;
    *server = value;
    return true;
}

TEST(Win32Registry, ValuesSetByTheLayers) {
    // A class nothing registers (the XML layer enters its 6.0 document when it
    // loads; this is the 4.0 one).
    const char* classId = "{88d969c0-f192-11d4-a65f-0040963251e5}";
    std::string server;
    EXPECT_FALSE(ServerOf(classId, &server));
    // Setting the value creates the key and its missing parents in one call.
    ASSERT_TRUE(kora::win32::SetRegistryString(HKEY_CLASSES_ROOT,
                                               std::string("CLSID\\") + classId + "\\InProcServer32", "",
                                               "C:\\Windows\\System32\\classId.dll"));
    ASSERT_TRUE(ServerOf(classId, &server));
    EXPECT_EQ(server, "C:\\Windows\\System32\\classId.dll");
    // Key names ignore case and surplus separators; parents of a key exist.
    HKEY key = nullptr;
    // This differs from the stored path in case, in a doubled separator and in a trailing one, yet
    // must reach the same key.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "clsid\\\\{88D969C0-F192-11D4-A65F-0040963251E5}\\", 0,
                            KEY_READ, &key),
              0);
    RegCloseKey(key);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &key), 0);
    // CLSID exists only as a parent and was given no default value, so the key opens but the query
    // finds nothing.
    EXPECT_EQ(RegQueryValueExA(key, "", nullptr, nullptr, nullptr, nullptr),
              static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    RegCloseKey(key);
    // A name that is merely the beginning of an existing key's name must not match.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSI", 0, KEY_READ, &key),
              static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "CLSID", 0, KEY_READ, &key),
              static_cast<LONG>(ERROR_FILE_NOT_FOUND))
        << "another root";

    // Sizes: asking, too small, exact.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + classId + "\\InProcServer32").c_str(),
                            0, KEY_READ, &key),
              0);
    DWORD size = 0;
    // With no data buffer the call succeeds and only reports the size, here 31 characters and the
    // terminator, 32 bytes.
    EXPECT_EQ(RegQueryValueExA(key, "", nullptr, nullptr, nullptr, &size), 0);
    EXPECT_EQ(size, std::strlen("C:\\Windows\\System32\\classId.dll") + 1);
    char tiny[4];
    DWORD tinySize = sizeof tiny;
    EXPECT_EQ(RegQueryValueExA(key, "", nullptr, nullptr, reinterpret_cast<BYTE*>(tiny), &tinySize),
              static_cast<LONG>(ERROR_MORE_DATA));
    // A buffer that is too small also learns the full size: 4 goes in and 32 comes back.
    EXPECT_EQ(tinySize, size);
    RegCloseKey(key);

    // Removing the parent takes the keys beneath it as well, so the class entered above is gone
    // too.
    kora::win32::RemoveRegistryKey(HKEY_CLASSES_ROOT, "CLSID");
    EXPECT_FALSE(ServerOf(classId, &server));
    // A handle that is neither a known root nor an open key is refused with false.
    EXPECT_FALSE(
        kora::win32::SetRegistryString(reinterpret_cast<HKEY>(std::uintptr_t{0x1234}), "x", "", "y"));
}

}  // namespace
