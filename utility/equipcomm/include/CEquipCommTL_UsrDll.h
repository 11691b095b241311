#pragma once
// The user-library transport: forwards every operation to a user transport
// library (UserTransportLibrary.h) loaded from the record's m_usrDll, through
// one session the library creates for the record's link type.
//
// The library's path may be in Windows form ("C:\Tools\transport.dll"): it
// reaches the file system through the platform's Windows-path boundary, and a
// Windows module name maps to its Linux file as the platform's loader says.
//
// Answers are texts: ReadBinary counts the bytes before the first NUL, and
// ReadString reads into a 65,536-byte buffer whose text ends within it. No
// profiler stamps and no lock: serialising access is the library's business.

#include <string>
#include <vector>

#include "EquipCommTL_Shared.h"
#include "EquipmentConfiguration.h"
#include "UserTransportLibrary.h"
#include "kora/win32_module.h"

class IUIManager;

class CEquipCommTL_UsrDll : public CEquipCommTL_Base {
  public:
    static constexpr int ANSWER_BUFFER_SIZE = 65536;

    // Writes the debug line, loads the library, checks its exports and creates
    // the session. Throws CApplicationException ("GENERAL_EXCEPTION") when the
    // library does not load (the loader's message), lacks a required export or
    // gives no session, having unloaded the library.
    explicit CEquipCommTL_UsrDll(const EquipmentConfigTypes::EquipmentRecord& record);
    // Releases the session, then unloads the library.
    ~CEquipCommTL_UsrDll() override;

    bool WriteBuffer(const char* data, int length) override;
    bool ReadBinary(unsigned char* buffer, int size, int& count) override;
    bool ReadBuffer(char* buffer, int size) override;
    bool ReadString(std::string& text) override;
    void Query(const std::string& command, std::string& answer) override;
    bool IsReady() override;
    bool GetStatus() override;
    bool Clear() override;
    bool SerialPoll(char*) override { return false; }
    bool SetTimeout(double seconds) override;
    double GetTimeout() override;
    int GetAddress() override { return 0; }
    void Close() override {}

  private:
    void Unload();

    instrument_gpib_create_session_t m_gpibCreateSession = nullptr;
    instrument_visa_create_session_t m_visaCreateSession = nullptr;
    instrument_tcpip_create_session_t m_tcpipCreateSession = nullptr;
    instrument_rs232_create_session_t m_rs232CreateSession = nullptr;
    instrument_release_handle_t m_releaseHandle = nullptr;
    instrument_write_t m_write = nullptr;
    instrument_read_t m_read = nullptr;
    instrument_get_status_t m_getStatus = nullptr;
    instrument_clear_device_t m_clearDevice = nullptr;
    instrument_set_iface_timeout_t m_setIfaceTimeout = nullptr;
    instrument_get_iface_timeout_t m_getIfaceTimeout = nullptr;
    kora::win32::HMODULE m_library = nullptr;
    int m_userSession = 0;
    IUIManager& m_uiManager;
    std::vector<char> m_answer;  // the answer buffer of ReadString
};
