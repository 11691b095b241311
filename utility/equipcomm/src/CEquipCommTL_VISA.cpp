// The VISA transport (see CEquipCommTL_VISA.h).
#include "CEquipCommTL_VISA.h"

#include <algorithm>
#include <cstring>

#include "ApplicationException.h"
#include "ErrorNames.h"
#include "VisaLibrary.h"
#include "kora/win32_sync.h"
#include "kora/win32_time.h"

namespace {

// OpenWithRetry waits this long after its first attempt, whether or not that attempt worked.
constexpr kora::win32::DWORD kOpenRetryPauseMs = 20;
constexpr char kCheckSessionStatus[] = "CEquipCommTL_VISA::CheckSessionStatus";

// Holds the opening mutex for a scope (a failed wait holds nothing).
class OpeningLock {
  public:
    // Waits without limit. An abandoned mutex counts as held, because the wait has passed its
    // ownership to this thread.
    explicit OpeningLock(kora::win32::HANDLE mutex) : m_mutex(mutex) {
        const kora::win32::DWORD result = kora::win32::WaitForSingleObject(m_mutex, kora::win32::INFINITE);
        m_held = result == kora::win32::WAIT_OBJECT_0 || result == kora::win32::WAIT_ABANDONED;
    }
    // Releasing a mutex that this thread does not own is an error, so a failed wait skips it.
    ~OpeningLock() {
        if (m_held)
            kora::win32::ReleaseMutex(m_mutex);
    }
    OpeningLock(const OpeningLock&) = delete;
    OpeningLock& operator=(const OpeningLock&) = delete;

  private:
    kora::win32::HANDLE m_mutex;
    bool m_held = false;
};

// One open and, when it fails, one more after the pause, under the mutex.
template <class Open>
bool OpenWithRetry(kora::win32::HANDLE mutex, Open open) {
    // The lock spans both attempts and the pause, so openings that share the mutex follow one
    // another with at least the pause between them.
    OpeningLock lock(mutex);
    ViStatus status = open();
    kora::win32::Sleep(kOpenRetryPauseMs);
    // VISA errors are negative and warnings positive, so an open that ends with a warning counts
    // as success and is not repeated.
    if (status < VI_SUCCESS)
        status = open();
    return status >= VI_SUCCESS;
}

}  // namespace

// The two open steps only record whether they worked. The exception for a failed open comes from
// the CheckSessionStatus call inside the terminator steps, so those must stay after the opens.
CEquipCommTL_VISA::CEquipCommTL_VISA(const std::string& resourceName)
    : m_resourceName(resourceName), m_mutex(kora::win32::CreateMutexA(nullptr, FALSE, MUTEX_NAME)) {
    try {
        OpenResourceManager();
        OpenInstrument();
        ChooseWriteTerminator();
        SetReadTerminator('\n');
        m_ready = true;
    } catch (...) {
        // The destructor does not run when the constructor throws, so the sessions and the mutex
        // are released here before the exception goes on.
        CloseSessions();
        if (m_mutex != nullptr)
            kora::win32::CloseHandle(m_mutex);
        throw;
    }
}

// The instrument session is closed before the resource manager it was opened from. Sessions that
// Close already closed are VI_NULL and are skipped.
CEquipCommTL_VISA::~CEquipCommTL_VISA() {
    CVisaLibrary& visa = CVisaLibrary::Instance();
    if (m_instrument != VI_NULL)
        visa.viClose(m_instrument);
    if (m_resourceManager != VI_NULL)
        visa.viClose(m_resourceManager);
    if (m_mutex != nullptr)
        kora::win32::CloseHandle(m_mutex);
}

void CEquipCommTL_VISA::OpenResourceManager() {
    CVisaLibrary& visa = CVisaLibrary::Instance();
    m_resourceManagerOpen = OpenWithRetry(m_mutex, [&] { return visa.viOpenDefaultRM(&m_resourceManager); });
}

void CEquipCommTL_VISA::OpenInstrument() {
    CVisaLibrary& visa = CVisaLibrary::Instance();
    m_instrumentOpen = OpenWithRetry(m_mutex, [&] {
        return visa.viOpen(m_resourceManager, m_resourceName.c_str(), VI_NO_LOCK,
                           static_cast<ViUInt32>(m_timeoutMs), &m_instrument);
    });
    // The time-out given to viOpen does not govern later reads and writes, so the I/O time-out is
    // set as an attribute of its own.
    if (m_instrumentOpen)
        visa.viSetAttribute(m_instrument, VI_ATTR_TMO_VALUE, static_cast<ViUInt32>(m_timeoutMs));
}

// Links that mark the end of a message themselves (GPIB, VXI and TCPIP resources of class INSTR)
// need no terminator character. The rest, such as a raw TCPIP socket, get a line feed. If the type
// query fails, type stays 0 and the line feed is chosen.
void CEquipCommTL_VISA::ChooseWriteTerminator() {
    CVisaLibrary& visa = CVisaLibrary::Instance();
    ViUInt16 type = 0;
    visa.viGetAttribute(m_instrument, VI_ATTR_INTF_TYPE, &type);
    int terminator = '\n';
    if (type == VI_INTF_GPIB || type == VI_INTF_VXI || type == VI_INTF_GPIB_VXI) {
        terminator = 0;
    } else if (type == VI_INTF_TCPIP) {
        // A class text may take up to VI_FIND_BUFLEN bytes; only its start counts.
        char className[VI_FIND_BUFLEN] = {};
        visa.viGetAttribute(m_instrument, VI_ATTR_RSRC_CLASS, className);
        className[31] = '\0';
        if (std::strcmp(className, "INSTR") == 0)
            terminator = 0;
    }
    SetWriteTerminator(terminator);
}

// Exactly one end mark is in use: with a line feed or carriage return the END indicator is
// switched off, and without one it is switched on. Any other character counts as no terminator.
void CEquipCommTL_VISA::SetWriteTerminator(int terminator) {
    CheckSessionStatus();
    m_writeTerminator = terminator == '\n' || terminator == '\r' ? terminator : 0;
    CVisaLibrary::Instance().viSetAttribute(m_instrument, VI_ATTR_SEND_END_EN,
                                            m_writeTerminator == 0 ? VI_TRUE : VI_FALSE);
}

void CEquipCommTL_VISA::SetReadTerminator(int terminator) {
    CheckSessionStatus();
    CVisaLibrary& visa = CVisaLibrary::Instance();
    if (terminator == '\n' || terminator == '\r') {
        m_readTerminator = terminator;
        // The character is set before its use is enabled, so no read can stop at a previously set
        // one.
        visa.viSetAttribute(m_instrument, VI_ATTR_TERMCHAR, static_cast<ViAttrState>(terminator));
        visa.viSetAttribute(m_instrument, VI_ATTR_TERMCHAR_EN, VI_TRUE);
    } else {
        m_readTerminator = 0;
        visa.viSetAttribute(m_instrument, VI_ATTR_TERMCHAR_EN, VI_FALSE);
    }
}

// Only a lost connection marks the transport as dead. A time-out or another error leaves it usable
// for the next call.
void CEquipCommTL_VISA::NoteFailure(ViStatus status) {
    if (status == VI_ERROR_CONN_LOST)
        MarkConnectionLost();
}

// The resource manager is tested first because the instrument cannot open without it, so the
// message names the root cause.
void CEquipCommTL_VISA::CheckSessionStatus() {
    if (!m_resourceManagerOpen) {
        throw CApplicationException(ErrorNames::GENERAL_EXCEPTION,
                                    std::string("Cannot open VISA resource manager.") + kCheckSessionStatus);
    }
    if (!m_instrumentOpen) {
        throw CApplicationException(ErrorNames::GENERAL_EXCEPTION, "Cannot open VISA instrument session named: " +
                                                                       m_resourceName + ", in " + kCheckSessionStatus);
    }
}

bool CEquipCommTL_VISA::WriteBuffer(const char* data, int length) {
    CheckSessionStatus();
    if (length < 0 || (data == nullptr && length > 0))
        return false;
    // The bytes are copied so that the terminator leaves in the same viWrite as the command:
    // "*RST" with a line feed goes out as one 5-byte message.
    m_writeScratch.assign(data, static_cast<std::size_t>(length));
    if (m_writeTerminator != 0)
        m_writeScratch += static_cast<char>(m_writeTerminator);
    ViUInt32 written = 0;
    const ViStatus status =
        CVisaLibrary::Instance().viWrite(m_instrument, reinterpret_cast<ViConstBuf>(m_writeScratch.data()),
                                         static_cast<ViUInt32>(m_writeScratch.size()), &written);
    // Any status other than VI_SUCCESS is a failure here, completion codes and warnings included.
    // The time stamp below is therefore made only for writes that went out.
    if (status != VI_SUCCESS) {
        NoteFailure(status);
        m_lastWriteOk = false;
        return false;
    }
    m_lastWriteOk = true;
    std::string name = m_resourceName + ";" + EquipCommTL::TextOf(data, length);
    if (m_writeTerminator != 0)
        name += static_cast<char>(m_writeTerminator);
    EquipCommTL::StampWrite(name);
    return true;
}

// Collects an answer of any length in chunks. VI_SUCCESS_MAX_CNT means that the chunk filled
// before the answer ended, so the loop goes on: 10000 bytes arrive as 4096, 4096 and 1808. Any
// other status ends it, errors included.
bool CEquipCommTL_VISA::ReadString(std::string& text) {
    CheckSessionStatus();
    text.clear();
    int chunkSize = GetReadChunkSize();
    if (chunkSize <= 0)
        chunkSize = 4096;
    m_chunk.resize(static_cast<std::size_t>(chunkSize));
    CVisaLibrary& visa = CVisaLibrary::Instance();
    ViStatus status = VI_SUCCESS;
    do {
        std::fill(m_chunk.begin(), m_chunk.end(), 0);
        ViUInt32 count = 0;
        status = visa.viRead(m_instrument, m_chunk.data(), static_cast<ViUInt32>(chunkSize), &count);
        // Appending before the status is tested keeps the part of an answer that arrived ahead of
        // a time-out. The limit stops a count larger than the chunk from reading past it.
        text.append(reinterpret_cast<const char*>(m_chunk.data()),
                    std::min<std::size_t>(count, static_cast<std::size_t>(chunkSize)));
    } while (status == VI_SUCCESS_MAX_CNT);
    m_lastReadOk = status == VI_SUCCESS || status == VI_SUCCESS_TERM_CHAR;
    NoteFailure(status);
    EquipCommTL::StampRead(m_resourceName + ";" + text);
    return m_lastReadOk;
}

bool CEquipCommTL_VISA::ReadBinary(unsigned char* buffer, int size, int& count) {
    CheckSessionStatus();
    if (size < 0 || (buffer == nullptr && size > 0)) {
        m_lastReadOk = false;
        return false;
    }
    CVisaLibrary& visa = CVisaLibrary::Instance();
    // Binary data may contain the byte value of the line feed, which would end the read early
    // while the term char is enabled.
    visa.viSetAttribute(m_instrument, VI_ATTR_TERMCHAR_EN, VI_FALSE);
    ViUInt32 read = 0;
    const ViStatus status = visa.viRead(m_instrument, buffer, static_cast<ViUInt32>(size), &read);
    // Re-enabled before the status is examined, so the failure path also leaves the session ready
    // for ReadString.
    visa.viSetAttribute(m_instrument, VI_ATTR_TERMCHAR_EN, VI_TRUE);
    // Unlike in ReadString, a full buffer is simply a success: one viRead is made, and whatever
    // the instrument still holds waits for the next read. On failure count is left untouched.
    if (status != VI_SUCCESS && status != VI_SUCCESS_TERM_CHAR && status != VI_SUCCESS_MAX_CNT) {
        NoteFailure(status);
        m_lastReadOk = false;
        return false;
    }
    count = static_cast<int>(std::min<ViUInt32>(read, static_cast<ViUInt32>(size)));
    m_lastReadOk = true;
    EquipCommTL::StampRead(m_resourceName + ";BIN_RD");
    return true;
}

// The byte count is dropped and no NUL is added, so a caller that needs the length or a terminated
// text must prepare the buffer or use ReadBinary.
bool CEquipCommTL_VISA::ReadBuffer(char* buffer, int size) {
    int count = 0;
    return ReadBinary(reinterpret_cast<unsigned char*>(buffer), size, count);
}

void CEquipCommTL_VISA::Query(const std::string& command, std::string& answer) {
    WriteString(command);
    // ReadString empties answer first, so an old text never survives as the reply.
    ReadString(answer);
}

bool CEquipCommTL_VISA::GetStatus() {
    return m_resourceManagerOpen || m_instrumentOpen || m_lastReadOk || m_lastWriteOk;
}

bool CEquipCommTL_VISA::Clear() {
    CheckSessionStatus();
    // The clear's status is used only to notice a lost connection; the method returns true for any
    // outcome.
    NoteFailure(CVisaLibrary::Instance().viClear(m_instrument));
    return true;
}

// No poll is made: the result is false and the caller's byte is not written.
bool CEquipCommTL_VISA::SerialPoll(char*) {
    CheckSessionStatus();
    return false;
}

// An unconvertible value returns false before anything changes. Otherwise 1.5 seconds is stored as
// 1500 and handed to the driver, and only a plain VI_SUCCESS counts as accepted.
bool CEquipCommTL_VISA::SetTimeout(double seconds) {
    CheckSessionStatus();
    const std::optional<int> milliseconds = EquipCommTL::MillisecondsTowardZero(seconds);
    if (!milliseconds)
        return false;
    m_timeoutMs = *milliseconds;
    return CVisaLibrary::Instance().viSetAttribute(m_instrument, VI_ATTR_TMO_VALUE,
                                                   static_cast<ViUInt32>(m_timeoutMs)) == VI_SUCCESS;
}

// Reports the stored value without asking the driver.
double CEquipCommTL_VISA::GetTimeout() {
    return m_timeoutMs / 1000.0;
}

int CEquipCommTL_VISA::GetReadChunkSize() {
    return 4096;
}

// A handle is reset only when its close succeeded, so the destructor tries again with one that did
// not close. The instrument goes first because its session depends on the resource manager.
void CEquipCommTL_VISA::CloseSessions() {
    CVisaLibrary& visa = CVisaLibrary::Instance();
    if (visa.viClose(m_instrument) == VI_SUCCESS)
        m_instrument = VI_NULL;
    if (visa.viClose(m_resourceManager) == VI_SUCCESS)
        m_resourceManager = VI_NULL;
}

// The opening mutex stays with the object until the destructor.
void CEquipCommTL_VISA::Close() {
    CloseSessions();
}
