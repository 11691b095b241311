// The GPIB transport (see CEquipCommTLV1_0_PEGA.h).
#include "CEquipCommTLV1_0_PEGA.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ApplicationException.h"
#include "ErrorNames.h"
#include "FrameworkServices.h"
#include "GpibLibrary.h"
#include "StationKeys.h"
#include "TimeProfiler.h"
#include "kora/gpib.h"
#include "kora/win32_sync.h"
#include "kora/win32_time.h"

namespace {

using namespace kora::gpib;

// Seconds of the time-out codes TNONE (no limit) and T10us to T1000s.
constexpr double kCodeSeconds[T1000s + 1] = {0,    1e-5, 3e-5, 1e-4, 3e-4, 1e-3, 3e-3, 1e-2, 3e-2,
                                             1e-1, 3e-1, 1,    3,    10,   30,   100,  300,  1000};

// Used only between the two ibdev attempts of CGPIBController::Open, so a board that fails both
// costs the caller at least these two seconds before the exception.
constexpr DWORD kOpenRetryPauseMs = 2000;

// The line comes from the caller, so the exception points at the check that failed and not at this
// helper.
[[noreturn]] void ThrowInterfaceError(const std::string& text, int line) {
    throw CApplicationException(ErrorNames::GENERAL_GPIB_INTERFACE_ERROR, text, __FILE__, line,
                                "CGPIBController::Open");
}

}  // namespace

// --- CGPIBController -------------------------------------------------------------

CGPIBController::CGPIBController(int pad, int sad, int board)
    : m_pad(pad), m_sad(sad), m_board(board), m_mutex(kora::win32::CreateMutexA(nullptr, FALSE, MUTEX_NAME)) {}

// The order matters: the clear needs both the descriptor and the mutex, so the descriptor is given
// up after it and the mutex handle goes last. The clear is sent only after a completed Open. A
// controller whose Open threw just releases the descriptor it may hold.
CGPIBController::~CGPIBController() {
    if (m_opened)
        Clear();
    Offline();
    if (m_mutex != nullptr)
        kora::win32::CloseHandle(m_mutex);
}

// Rounds up to the next time-out the driver offers, never below one second: 5 is above the 3 s
// step and gives the 10 s code, 0 or a negative number gives T1s, and anything above 300 gives
// T1000s.
int CGPIBController::TimeoutCodeForStationSeconds(long seconds) {
    for (int code = T1s; code < T1000s; ++code) {
        if (static_cast<double>(seconds) <= kCodeSeconds[code])
            return code;
    }
    return T1000s;
}

int CGPIBController::StationTimeoutCode() {
    IGlobalRepository& repository = FrameworkServices::Repository();
    // A station that does not set the key gets 30 seconds.
    if (!repository.Exists(FunctionalIDs::StationKeys::StationConfigGPIBTimeout_s))
        return T30s;
    return TimeoutCodeForStationSeconds(repository.GetLong(FunctionalIDs::StationKeys::StationConfigGPIBTimeout_s));
}

// Returns true or throws; no path returns false. m_opened is set last, so the destructor sends a
// clear only to a device that passed every check here.
bool CGPIBController::Open() {
    CGpibLibrary& gpib = CGpibLibrary::Instance();
    const int code = StationTimeoutCode();
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt > 0)
            kora::win32::Sleep(kOpenRetryPauseMs);
        m_ud = gpib.ibdev(m_board, m_pad, m_sad, code, 1, 0);
        // -1 means that ibdev gave no descriptor. Any other value is a descriptor that Offline
        // must release later, even if a check below throws.
        if (m_ud != -1)
            break;
    }
    constexpr char kBoardText[] = "Interface board not installed or properly configured";
    if (m_ud == -1)
        ThrowInterfaceError(kBoardText, __LINE__);
    if ((gpib.Ibsta() & ERR) != 0) {
        if (gpib.Iberr() == EDVR || gpib.Iberr() == ENEB)
            ThrowInterfaceError(kBoardText, __LINE__);
    } else {
        // A descriptor alone does not prove that an instrument is there, so ibln asks whether
        // anything listens at the address. With board 0, primary 5 and secondary 0, the error text
        // names GPIB0::5::0::INSTR.
        short listen = 0;
        gpib.ibln(m_ud, m_pad, m_sad, &listen);
        if (listen == 0) {
            char text[96];
            std::snprintf(text, sizeof text, "Device not found or online at address GPIB%d::%d::%d::INSTR", m_board,
                          m_pad, m_sad);
            ThrowInterfaceError(text, __LINE__);
        }
    }
    // ibdev was already given this code. SetTimeoutCode asks the driver first and changes the
    // setting only if it differs.
    SetTimeoutCode(code);
    m_opened = true;
    return true;
}

// The wait is bounded by MUTEX_WAIT_MS, so a stuck owner makes the operation fail instead of
// hanging it. An abandoned mutex still passes to this thread, so it counts as locked and must be
// released.
bool CGPIBController::Lock() {
    if (m_mutex == nullptr)
        return false;
    const DWORD result = kora::win32::WaitForSingleObject(m_mutex, MUTEX_WAIT_MS);
    return result == kora::win32::WAIT_OBJECT_0 || result == kora::win32::WAIT_ABANDONED;
}

// Call this only after Lock returned true, and on the same thread, because a mutex belongs to the
// thread that acquired it.
void CGPIBController::Unlock() {
    kora::win32::ReleaseMutex(m_mutex);
}

void CGPIBController::NoteStatus(int status) {
    // No listener at the device's address: the instrument left the bus.
    if ((status & ERR) != 0 && CGpibLibrary::LastError() == ENOL)
        m_deviceGone = true;
}

bool CGPIBController::Write(const char* data, int length) {
    if (!Lock())
        return false;
    const int status = CGpibLibrary::Instance().ibwrt(m_ud, data, length);
    // NoteStatus reads the error left by the latest GPIB call, so no other GPIB call may come
    // between ibwrt and this line.
    NoteStatus(status);
    Unlock();
    return (status & ERR) == 0;
}

// Bytes that arrived before an error stay in the buffer and are counted in count, while the result
// is false. The buffer is zeroed before the lock is tried, so a read that never starts leaves an
// empty text and not the previous answer.
bool CGPIBController::Read(char* buffer, int size, int& count) {
    count = 0;
    if (buffer == nullptr)
        return false;
    if (size > 0)
        std::memset(buffer, 0, static_cast<std::size_t>(size));
    if (!Lock())
        return false;
    const int status = CGpibLibrary::Instance().ibrd(m_ud, buffer, size);
    // The clamp keeps count within 0 and size, so callers can use it as a length into the buffer
    // without checking it again.
    count = std::clamp(CGpibLibrary::LastCount(), 0, std::max(size, 0));
    NoteStatus(status);
    Unlock();
    return (status & ERR) == 0;
}

// True says that the clear was issued, not that the device accepted it. The call's outcome matters
// only to NoteStatus, which looks for a missing listener.
bool CGPIBController::Clear() {
    if (!Lock())
        return false;
    NoteStatus(CGpibLibrary::Instance().ibclr(m_ud));
    Unlock();
    return true;
}

// Resetting m_ud to -1 makes a second call do nothing.
bool CGPIBController::Offline() {
    if (m_ud != -1) {
        CGpibLibrary::Instance().ibonl(m_ud, 0);
        m_ud = -1;
    }
    return true;
}

bool CGPIBController::SetTimeoutCode(int code) {
    CGpibLibrary& gpib = CGpibLibrary::Instance();
    // -999 is no valid code, so if ibask leaves the variable untouched the comparison fails and
    // the time-out is set anyway.
    int current = -999;
    gpib.ibask(m_ud, IbaTMO, &current);
    if (current == code)
        return true;
    // A code outside TNONE to T1000s is passed on as -1, so that the driver refuses it and the
    // method returns false. TimeoutCodeForSeconds gives such a code for -1.0 seconds.
    const int status = gpib.ibtmo(m_ud, code >= TNONE && code <= T1000s ? code : -1);
    return (status & ERR) == 0;
}

// If the driver leaves the code untouched, -999 goes back, which SecondsForTimeoutCode turns into
// -999.0.
int CGPIBController::GetTimeoutCode() {
    int code = -999;
    CGpibLibrary::Instance().ibask(m_ud, IbaTMO, &code);
    return code;
}

bool CGPIBController::LastCallOk() const {
    return (CGpibLibrary::Instance().Ibsta() & ERR) == 0;
}

bool CGPIBController::SerialPoll(char* statusByte) {
    return CGpibLibrary::Instance().ibrsp(m_ud, statusByte) != 0;
}

// --- CEquipCommTLV1_0_PEGA ----------------------------------------------------------

CEquipCommTLV1_0_PEGA::CEquipCommTLV1_0_PEGA(int pad, int sad, int board)
    : m_controller(std::make_unique<CGPIBController>(pad, sad, board)) {
    // Open throws when the instrument cannot be reached. m_controller is already built by then, so
    // its destructor still releases the descriptor and the mutex.
    m_controller->Open();
    m_ready = true;
}

CEquipCommTLV1_0_PEGA::~CEquipCommTLV1_0_PEGA() = default;

// Rounds up to the next driver step: 0.5 gives the 1 s code and 2.0 the 3 s code. Exactly 0 means
// no limit, -1.0 passes through as the invalid code -1, other negatives give the shortest
// time-out, and values above 300 give T1000s.
int CEquipCommTLV1_0_PEGA::TimeoutCodeForSeconds(double seconds) {
    if (seconds == -1.0)
        return -1;
    if (seconds == 0.0)
        return TNONE;
    if (seconds < 0.0)
        return T10us;
    for (int code = T10us; code < T1000s; ++code) {
        if (seconds <= kCodeSeconds[code])
            return code;
    }
    return T1000s;
}

// This undoes the code, not the rounding: after a request for 2 seconds it reports 3.0. Codes
// outside the table give -999.0 and never index it.
double CEquipCommTLV1_0_PEGA::SecondsForTimeoutCode(int code) {
    if (code == -1)
        return -1.0;
    if (code < TNONE || code > T1000s)
        return -999.0;
    return kCodeSeconds[code];
}

bool CEquipCommTLV1_0_PEGA::WriteBuffer(const char* data, int length) {
    CTimeProfiler::CTimestamp stamp(std::to_string(m_controller->GetPrimaryAddress()) + ";" + EquipCommTL::TextOf(data, length),
                                    CTimeProfiler::IEEE488_WR);
    // The stamp is started before the write, so a write that fails is stamped too.
    CTimeProfiler::GetInstance()->StartTimestamp(stamp);
    return Noted(m_controller->Write(data, length));
}

// Wrap each controller call whose failure may mean a lost device. The argument is evaluated first,
// so DeviceGone already reflects that call; the call's own result passes through unchanged.
bool CEquipCommTLV1_0_PEGA::Noted(bool ok) {
    if (m_controller->DeviceGone())
        MarkConnectionLost();
    return ok;
}

bool CEquipCommTLV1_0_PEGA::ReadString(std::string& text) {
    int count = 0;
    const bool ok = Noted(m_controller->Read(m_buffer.data(), ANSWER_BUFFER_SIZE, count));
    // The text ends at the first NUL, which the zeroing in Read provides after a short answer;
    // strnlen bounds the case of a full buffer. The text is assigned on failure too, so a cut
    // answer reaches the caller along with false.
    text.assign(m_buffer.data(), strnlen(m_buffer.data(), m_buffer.size()));
    EquipCommTL::StampRead(std::to_string(m_controller->GetPrimaryAddress()) + ";" + text);
    return ok;
}

bool CEquipCommTLV1_0_PEGA::ReadBinary(unsigned char* buffer, int size, int& count) {
    int arrived = 0;
    const bool ok = Noted(m_controller->Read(reinterpret_cast<char*>(buffer), size, arrived));
    count = arrived;
    return ok;
}

bool CEquipCommTLV1_0_PEGA::ReadBuffer(char* buffer, int size) {
    int count = 0;
    return Noted(m_controller->Read(buffer, size, count));
}

void CEquipCommTLV1_0_PEGA::Query(const std::string& command, std::string& answer) {
    const std::size_t markers = static_cast<std::size_t>(m_queryPrefixLength + m_querySuffixLength);
    // A command enclosed in the two markers is answered locally with the text between them,
    // without bus traffic. The size test comes first so that the subtractions below cannot wrap.
    // The two length fields must equal the lengths of the marker strings, or the cut is misplaced.
    if (command.size() >= markers && command.compare(0, m_queryPrefix.size(), m_queryPrefix) == 0 &&
        command.compare(command.size() - m_querySuffix.size(), m_querySuffix.size(), m_querySuffix) == 0) {
        answer = command.substr(m_queryPrefix.size(), command.size() - markers);
        return;
    }
    WriteString(command);
    ReadString(answer);
}

bool CEquipCommTLV1_0_PEGA::GetStatus() {
    return m_controller->LastCallOk();
}

bool CEquipCommTLV1_0_PEGA::Clear() {
    return Noted(m_controller->Clear());
}

bool CEquipCommTLV1_0_PEGA::SerialPoll(char* statusByte) {
    return m_controller->SerialPoll(statusByte);
}

bool CEquipCommTLV1_0_PEGA::SetTimeout(double seconds) {
    // True also when the rounded code was already in force and nothing was sent to the driver.
    return m_controller->SetTimeoutCode(TimeoutCodeForSeconds(seconds));
}

double CEquipCommTLV1_0_PEGA::GetTimeout() {
    return SecondsForTimeoutCode(m_controller->GetTimeoutCode());
}

int CEquipCommTLV1_0_PEGA::GetAddress() {
    return m_controller->GetPrimaryAddress();
}
