// The user-library transport (see CEquipCommTL_UsrDll.h).
#include "CEquipCommTL_UsrDll.h"

#include <algorithm>
#include <cstring>

#include "ApplicationException.h"
#include "ErrorNames.h"
#include "FrameworkServices.h"

namespace {

// The cast is unchecked: the typedef given as Function must match the exported C signature. A name
// that the library does not export gives null, which the constructor tests.
template <class Function>
Function Export(kora::win32::HMODULE library, const char* name) {
    return reinterpret_cast<Function>(kora::win32::GetProcAddress(library, name));
}

[[noreturn]] void Throw(const std::string& text) {
    throw CApplicationException(ErrorNames::GENERAL_EXCEPTION, text);
}

}  // namespace

// The destructor does not run for an object whose constructor throws, so every failure after the
// load has to unload the library itself before throwing.
CEquipCommTL_UsrDll::CEquipCommTL_UsrDll(const EquipmentConfigTypes::EquipmentRecord& record)
    : m_uiManager(FrameworkServices::UIManager()) {
    m_uiManager.LogDebug("User transport driver: " + record.m_identifier + " - " + record.m_usrDll, true);

    m_library = kora::win32::LoadLibraryA(record.m_usrDll.c_str());
    // The loader's error text is fetched before any other library call can replace it.
    if (m_library == nullptr)
        Throw(kora::win32::LastLoadError());

    m_gpibCreateSession = Export<instrument_gpib_create_session_t>(m_library, "instrument_gpib_create_session");
    m_visaCreateSession = Export<instrument_visa_create_session_t>(m_library, "instrument_visa_create_session");
    m_tcpipCreateSession = Export<instrument_tcpip_create_session_t>(m_library, "instrument_tcpip_create_session");
    m_rs232CreateSession = Export<instrument_rs232_create_session_t>(m_library, "instrument_rs232_create_session");
    m_releaseHandle = Export<instrument_release_handle_t>(m_library, "instrument_release_handle");
    m_write = Export<instrument_write_t>(m_library, "instrument_write");
    m_read = Export<instrument_read_t>(m_library, "instrument_read");
    m_getStatus = Export<instrument_get_status_t>(m_library, "instrument_get_status");
    m_clearDevice = Export<instrument_clear_device_t>(m_library, "instrument_clear_device");
    m_setIfaceTimeout = Export<instrument_set_iface_timeout_t>(m_library, "instrument_set_iface_timeout");
    m_getIfaceTimeout = Export<instrument_get_iface_timeout_t>(m_library, "instrument_get_iface_timeout");
    // All names are looked up before anything is judged, so one test covers the seven required
    // calls and a second one the four ways to create a session.
    const bool required = m_releaseHandle && m_write && m_read && m_getStatus && m_clearDevice &&
                          m_setIfaceTimeout && m_getIfaceTimeout;
    const bool anyCreate = m_gpibCreateSession || m_visaCreateSession || m_tcpipCreateSession || m_rs232CreateSession;
    if (!required || !anyCreate) {
        Unload();
        Throw("One or more required interfaces are not exported from the user DLL.");
    }

    // The pointer borrows the record's string, which is only sure to last for this constructor.
    const char* name = record.m_identifier.c_str();
    // The link type alone picks the create call; there is no fallback to another one. A library
    // that exports only the VISA call passes the export test, but with a GPIB record no session is
    // created and the check below throws.
    switch (record.m_linkType) {
        case EQUIP_LINK_GPIB:
            if (m_gpibCreateSession)
                m_userSession = m_gpibCreateSession(name, record.m_pad, record.m_sad, record.m_boardId);
            break;
        case EQUIP_LINK_TCPIP:
            if (m_tcpipCreateSession)
                m_userSession = m_tcpipCreateSession(name, record.m_ip.c_str(), record.m_inst);
            break;
        case EQUIP_LINK_SERIAL:
            if (m_rs232CreateSession)
                m_userSession = m_rs232CreateSession(name, record.m_comPort);
            break;
        case EQUIP_LINK_VISA:
            if (m_visaCreateSession)
                m_userSession = m_visaCreateSession(name, record.m_visa.c_str());
            break;
        default:
            break;
    }
    // 0 covers both a library that refused the session and a link type without a matching export,
    // so the two give the same error.
    if (m_userSession == 0) {
        Unload();
        Throw("Failed to create user transport driver session.");
    }
}

// The session must end before the unload, because m_releaseHandle points into the library's code.
CEquipCommTL_UsrDll::~CEquipCommTL_UsrDll() {
    if (m_releaseHandle != nullptr && m_userSession != 0)
        m_releaseHandle(&m_userSession);
    Unload();
}

// Clearing m_library makes a repeated call harmless. The entry pointers keep their old values, so
// nothing may be called through them after this.
void CEquipCommTL_UsrDll::Unload() {
    if (m_library != nullptr) {
        kora::win32::FreeLibrary(m_library);
        m_library = nullptr;
    }
}

bool CEquipCommTL_UsrDll::WriteBuffer(const char* data, int length) {
    if (m_userSession == 0 || m_write == nullptr)
        return false;
    // Only a complete write counts: if the library reports 10 of 12 bytes, the result is false.
    return m_write(m_userSession, data, length) == length;
}

bool CEquipCommTL_UsrDll::ReadBuffer(char* buffer, int size) {
    if (m_userSession == 0 || m_read == nullptr)
        return false;
    // The interface gives the read's result no meaning, so true here says only that the library
    // was called. An empty answer also returns true.
    m_read(m_userSession, buffer, size);
    return true;
}

bool CEquipCommTL_UsrDll::ReadBinary(unsigned char* buffer, int size, int& count) {
    if (!ReadBuffer(reinterpret_cast<char*>(buffer), size))
        return false;
    // The library reports no length, so the count is the distance to the first NUL: four
    // characters followed by a NUL in an 8-byte buffer give 4. Without a NUL the count is size,
    // and a size of 0 or less gives 0.
    count = size > 0 ? static_cast<int>(strnlen(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(size)))
                     : 0;
    return true;
}

// The buffer is filled with NULs before each read, so a short answer cannot drag in the tail of a
// longer earlier one, and a library that writes nothing yields an empty text. When the read cannot
// be made, text keeps its old content.
bool CEquipCommTL_UsrDll::ReadString(std::string& text) {
    m_answer.assign(ANSWER_BUFFER_SIZE, '\0');
    if (!ReadBuffer(m_answer.data(), ANSWER_BUFFER_SIZE))
        return false;
    text.assign(m_answer.data(), strnlen(m_answer.data(), m_answer.size()));
    return true;
}

void CEquipCommTL_UsrDll::Query(const std::string& command, std::string& answer) {
    // After a failed write no read is tried, since no answer would be coming; answer then stays as
    // the caller passed it.
    if (WriteString(command))
        ReadString(answer);
}

// The device is asked on every call. Without a session the answer is false and the library is not
// called.
bool CEquipCommTL_UsrDll::IsReady() {
    return m_userSession != 0 && m_getStatus != nullptr && m_getStatus(m_userSession) == 0;
}

bool CEquipCommTL_UsrDll::GetStatus() {
    return m_userSession != 0 && m_getStatus != nullptr && m_getStatus(m_userSession) != 0;
}

bool CEquipCommTL_UsrDll::Clear() {
    if (m_userSession == 0 || m_clearDevice == nullptr)
        return false;
    // The call's result has no meaning in the interface, so true says only that the clear was
    // requested.
    m_clearDevice(m_userSession);
    return true;
}

// A value that cannot be converted is refused before the library is called. Otherwise the library
// must report exactly the requested time-out: 2.5 seconds asks for 2500, and a library that
// settles on 3000 makes this false, although its time-out has changed.
bool CEquipCommTL_UsrDll::SetTimeout(double seconds) {
    if (m_userSession == 0 || m_setIfaceTimeout == nullptr)
        return false;
    const std::optional<int> milliseconds = EquipCommTL::MillisecondsTowardZero(seconds);
    if (!milliseconds)
        return false;
    return m_setIfaceTimeout(m_userSession, *milliseconds) == *milliseconds;
}

double CEquipCommTL_UsrDll::GetTimeout() {
    if (m_userSession == 0 || m_getIfaceTimeout == nullptr)
        return 0.0;
    // Dividing by 1000.0 keeps the fraction: 2500 ms gives 2.5 seconds.
    return m_getIfaceTimeout(m_userSession) / 1000.0;
}
