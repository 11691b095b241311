// The equipment-communication manager: handles, SCPI I/O and the equipment log
// (see KORA_Utility_Vantor_Equipment_Communication_Manager.h).
#include "KORA_Utility_Vantor_Equipment_Communication_Manager.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "ApplicationException.h"
#include "CEquipCommTLV1_0_PEGA.h"
#include "CEquipCommTL_UsrDll.h"
#include "CEquipCommTL_VISA.h"
#include "EquipmentConfigString.h"
#include "EquipmentLog.h"
#include "KORA_Device.h"
#include "KORA_Exception.h"
#include "KORA_LogServices.h"
#include "KORA_RepositoryManager.h"
#include "KORA_Session.h"
#include "KORA_StringHelper.h"
#include "KORA_TestManager.h"
#include "kora/safe_file.h"
#include "kora/winpath.h"

using Manager = KORA_Utility_Vantor_Equipment_Communication_Manager;

namespace {

// Connects integer handles to equipment transports and logs the traffic. Handle_Get parses the
// device configuration, builds a GPIB, VISA or user-library transport, opens the session's
// equipment log and stores all of it in a record in the handle table. The I/O methods look the
// record up, call its transport, write text traffic to the log and report failures through the log
// services given to Handle_Get. Once a transport reports its connection lost, the record is marked
// and further I/O on it is refused. Handle_Release drops the record and closes the log, which the
// handles of one session share.
constexpr char kHandleGet[] = "KORA_Utility_Vantor_Equipment_Communication_Manager::Handle_Get";
constexpr char kWriteTo[] = "KORA_Utility_Vantor_Equipment_Communication_Manager::Equipment_WriteTo";
constexpr char kReadFrom[] = "KORA_Utility_Vantor_Equipment_Communication_Manager::Equipment_ReadFrom";
constexpr char kBinRead[] = "KORA_Utility_Vantor_Equipment_Communication_Manager::BinRead";
constexpr char kClear[] = "KORA_Utility_Vantor_Equipment_Communication_Manager::Equipment_Clear";
constexpr char kInvalidGpib[] = "Invalid GPIB communications";
constexpr char kInvalidVisa[] = "Invalid VISA communications";
// Serves both as the size of the name buffers the host fills and as the longest log path accepted.
constexpr std::size_t kNameBufferSize = 1024;

// --- the handle table ------------------------------------------------------------

std::mutex g_handleMutex;
// Guarded by g_handleMutex. The value 0 means that the numbers are used up.
int g_nextHandle = 1;
std::unordered_map<int, std::shared_ptr<KORA_Equipment_Handle_TYPE>>& Handles() {
    // The table is allocated once and not destroyed at exit, so transports left in it are not torn
    // down during static destruction.
    static auto* handles = new std::unordered_map<int, std::shared_ptr<KORA_Equipment_Handle_TYPE>>();
    return *handles;
}

// 0 when the table has no number left (it never hands one out twice).
int AddHandle(std::shared_ptr<KORA_Equipment_Handle_TYPE> record) {
    std::lock_guard<std::mutex> lock(g_handleMutex);
    if (g_nextHandle <= 0)
        return 0;
    const int handle = g_nextHandle;
    // After the largest int the counter goes to 0 instead of overflowing, and from then on
    // AddHandle returns 0.
    g_nextHandle = handle == std::numeric_limits<int>::max() ? 0 : handle + 1;
    Handles().emplace(handle, std::move(record));
    return handle;
}

// Returns a shared reference, so the record stays alive for the whole operation even if another
// thread releases the handle meanwhile. The mutex covers the lookup only; slow I/O on one handle
// does not hold up the others.
std::shared_ptr<KORA_Equipment_Handle_TYPE> FindHandle(int handle) {
    if (handle == 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_handleMutex);
    const auto found = Handles().find(handle);
    return found == Handles().end() ? nullptr : found->second;
}

// Removes the entry under the lock but hands the record back, so the transport's destructor runs
// in the caller, after the lock is gone.
std::shared_ptr<KORA_Equipment_Handle_TYPE> TakeHandle(int handle) {
    if (handle == 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_handleMutex);
    const auto found = Handles().find(handle);
    if (found == Handles().end())
        return nullptr;
    std::shared_ptr<KORA_Equipment_Handle_TYPE> record = std::move(found->second);
    Handles().erase(found);
    return record;
}

// --- failures --------------------------------------------------------------------

// The start of a text for a report line (the equipment log has all of it).
std::string Excerpt(std::string_view text) {
    constexpr std::size_t kShown = 200;
    // Text of 200 characters is shown whole; 201 characters become the first 200 and "...".
    if (text.size() <= kShown)
        return std::string(text);
    return std::string(text.substr(0, kShown)) + "...";
}

// After a failed operation: when the transport found the connection lost,
// the handle is marked, so that it sends and reads nothing more, and the loss
// is reported once, naming the address. True when the connection is lost.
bool NoteConnectionLost(KORA_Equipment_Handle_TYPE& record, const char* operation, int line) {
    // Only transports derived from CEquipCommTL_Base can tell of a loss; for others the failure
    // counts as an ordinary one.
    const auto* transport = dynamic_cast<const CEquipCommTL_Base*>(record.m_transport.get());
    if (transport == nullptr || !transport->ConnectionLost())
        return false;
    // exchange gives back the earlier value, so when several threads notice the loss at once just
    // one of them reports it.
    if (!record.m_connectionLost.exchange(true)) {
        record.m_log.Error(
            0,
            "********** connection to the tester lost: [%s] closed or reset the connection; nothing more "
            "is sent or read through this handle : Function,Line: %s,%d",
            record.m_resource.c_str(), operation, line);
    }
    // Also true when the loss was reported before, so callers leave out their own failure message
    // in both cases.
    return true;
}

// --- the equipment log ------------------------------------------------------------

KORA_LogConfigurationManager* LogConfigurationManager(void* session) {
    return KORA_TestManager::GetTestManager(session)->GetLCMHandle();
}

// Handle_Get step 8: opens (or skips) the session's log and hands it to the host.
void OpenEquipmentLog(KORA_Device* device, KORA_LogServicesHelper* log,
                      KORA_Equipment_PrivateData_TYPE& privateData) {
    void* session = device->GetSession();
    KORA_LogServices* services = log->GetLogServices();
    char folder[kNameBufferSize] = {};
    if (services != nullptr)
        services->get_SourceFolderName(folder);

    std::string path;
    KORA_LogConfigurationManager* lcm = LogConfigurationManager(session);
    // In managed mode the configuration manager supplies the file name; otherwise it is built from
    // the source folder, the UUT id and the start time. The flag is false here and true in the
    // matching call of CloseEquipmentLog.
    if (lcm->m_ManagedMode == 1) {
        char name[kNameBufferSize] = {};
        lcm->HandleEQUIPLogFile(name, false);
        path.assign(name, strnlen(name, sizeof name));
    } else {
        path = std::string(folder, strnlen(folder, sizeof folder)) + "\\" + device->GetLogUUT_ID() + "_" +
               device->GetLogStartTime() + "_KORA_Log_EQUIP.txt";
    }
    // A path that is too long costs only the log: the error is reported, no file is opened and
    // Handle_Get carries on.
    const bool tooLong = path.size() > kNameBufferSize;
    if (tooLong)
        log->Error(0, "********** Filename too large [%s]", path.c_str());

    // The stream a second Handle_Get of the session replaces is closed first;
    // both name the same file, which the new stream appends to.
    privateData.Close();
    const std::string disabled = KORA_RepositoryManager::getRepositoryObject(session)->get(
        KORA_RepositoryManager::KORA_REPOSITORY_DisableEQUIP_Logging, -1);
    std::string refused;
    if (!KORA_StringHelper::StrCmp(disabled, "True") && !tooLong) {
        // A link, a second name or a non-regular file at the log name (planted
        // between two opens, too) is refused: nothing is written through it.
        privateData.m_logFile = kora::files::OpenStream(kora::win32::WindowsToNativePath(path), "a", &refused);
        if (privateData.m_logFile != nullptr || !kora::files::IsRefusal(errno))
            refused.clear();  // any other failure means no log, as before
    }
    // Registered even when null, so that the host does not keep the stream closed above. This has
    // to come before the throw below for the same reason.
    if (services != nullptr)
        services->RegistEquipLogFile(privateData.m_logFile);
    // A refused file, unlike other open failures, ends Handle_Get with an exception. No handle has
    // been added yet, and the transport goes as the stack unwinds.
    if (!refused.empty()) {
        log->Error(0, "********** Equipment log refused: %s : Function,Line: %s,%d", refused.c_str(), kHandleGet,
                   __LINE__);
        throw KORA_Exception("Equipment log refused: " + refused, 0);
    }
}

// Handle_Release step 2.
void CloseEquipmentLog(KORA_Device* device, KORA_LogServicesHelper* log,
                       KORA_Equipment_PrivateData_TYPE& privateData) {
    // The stream belongs to the session, so closing it ends logging for its other handles too,
    // until another Handle_Get opens the log again.
    if (privateData.m_logFile != nullptr) {
        privateData.Close();
        // The host must not keep the closed stream.
        if (log != nullptr && log->GetLogServices() != nullptr)
            log->GetLogServices()->RegistEquipLogFile(nullptr);
    }
    // Done whether or not a stream was open, so the configuration manager gets its closing call
    // even when logging was disabled.
    KORA_LogConfigurationManager* lcm = LogConfigurationManager(device->GetSession());
    if (lcm->m_ManagedMode == 1) {
        char name[kNameBufferSize] = {};
        lcm->HandleEQUIPLogFile(name, true);
    }
}

// Fills what both link types have in common; the caller adds the GPIB numbers or the VISA address
// before building the transport.
EquipmentConfigTypes::EquipmentRecord UserLibraryRecord(EquipCommTL_Type linkType, const std::string& library) {
    EquipmentConfigTypes::EquipmentRecord record;
    record.m_identifier = "CALL_PROCESSOR";
    record.m_linkType = linkType;
    record.m_usrDll = library;
    return record;
}

}  // namespace

// --- handles ------------------------------------------------------------------

int Manager::Handle_Get(KORA_Device* device, KORA_LogServicesHelper* log) {
    // Stands in for a missing log, so the code below can use the pointer without testing it. The
    // record gets its own helper by assignment, not a pointer to this local.
    KORA_LogServicesHelper fallback;
    if (log == nullptr)
        log = &fallback;
    if (device == nullptr) {
        log->Error(0,
                   "********** Unknown Configure Information. Either the information is incorrect or the configure "
                   "XML file doesn't exist : Function,Line: %s,%d",
                   kHandleGet, __LINE__);
        return 0;
    }
    // A device without a configuration is parsed as empty text.
    const char* configuration = device->GetDeviceConfig() != nullptr ? device->GetDeviceConfig() : "";
    const EquipmentConfigString::ConnectionRequest request = EquipmentConfigString::ParseConnection(configuration);

    std::unique_ptr<IEquipCommTL> transport;
    const bool gpib = request.type == EquipmentConfigString::ConnectionType::Gpib;
    try {
        if (gpib) {
            // The numbers the reading of the configuration found (-1 where
            // it found none); what it reported goes to the caller's log.
            ReportGPIBAddress(log, request.gpib);
            if (request.userLibrary) {
                EquipmentConfigTypes::EquipmentRecord record = UserLibraryRecord(EQUIP_LINK_GPIB, *request.userLibrary);
                record.m_pad = request.pad;
                record.m_sad = request.sad;
                record.m_boardId = request.board;
                transport = std::make_unique<CEquipCommTL_UsrDll>(record);
            } else {
                transport = std::make_unique<CEquipCommTLV1_0_PEGA>(request.pad, request.sad, request.board);
            }
        } else if (request.type == EquipmentConfigString::ConnectionType::Visa) {
            if (request.userLibrary) {
                EquipmentConfigTypes::EquipmentRecord record = UserLibraryRecord(EQUIP_LINK_VISA, *request.userLibrary);
                record.m_visa = request.address;
                transport = std::make_unique<CEquipCommTL_UsrDll>(record);
            } else {
                transport = std::make_unique<CEquipCommTL_VISA>(request.address);
            }
        } else {
            // An unknown type leaves the transport null. The equipment log is still opened below
            // before 0 is returned.
            log->Error(0,
                       "********** Unknown Connection String [%s], expected format: GPIB=EquipmentAddress or "
                       "VISA=EquipmentAddress : Function,Line: %s,%d",
                       configuration, kHandleGet, __LINE__);
        }
    } catch (const CApplicationException& error) {
        log->Error(0, "%s:%s", error.GetErrorName().c_str(), error.GetText().c_str());
        // The transport's own error text goes to the log; the caller gets a general exception that
        // names only the kind of link.
        throw KORA_Exception(gpib ? kInvalidGpib : kInvalidVisa, 0);
    }

    KORA_Equipment_PrivateData_TYPE* privateData = GetPrivateData(device->GetSession());
    OpenEquipmentLog(device, log, *privateData);
    if (transport == nullptr)
        return 0;
    auto record = std::make_shared<KORA_Equipment_Handle_TYPE>();
    record->m_transport = std::move(transport);
    record->m_session = device->GetSession();
    // shared_from_this needs a record already owned by a shared_ptr, which holds because
    // GetPrivateData creates them with make_shared. The handle's share keeps the record alive
    // after the session has dropped its own.
    record->m_privateData = privateData->shared_from_this();
    record->m_resource = request.address;
    record->m_log = *log;
    // When the numbers are used up this returns 0, and the record, with its transport, is
    // destroyed with the argument.
    return AddHandle(std::move(record));
}

void Manager::Handle_Release(int* handle, KORA_Device* device, KORA_LogServicesHelper* log) {
    // The caller's variable is set to 0, so a second release through it skips this part. If
    // another thread is still using the record, the transport closes when that use ends.
    if (handle != nullptr && *handle != 0) {
        // The transport closes its connection as the record goes.
        TakeHandle(*handle).reset();
        *handle = 0;
    }
    // Without a device the session cannot be found, so the log stays open.
    if (device != nullptr)
        CloseEquipmentLog(device, log, *GetPrivateData(device->GetSession()));
}

// --- I/O ---------------------------------------------------------------------------

bool Manager::Equipment_WriteTo(int handle, char* command, std::int32_t length) {
    const std::shared_ptr<KORA_Equipment_Handle_TYPE> record = FindHandle(handle);
    if (record == nullptr || command == nullptr || record->m_connectionLost)
        return false;
    const bool sent = record->m_transport->WriteBuffer(command, length);
    // The transport gets the full length, but the log entry stops at the first NUL; a length of
    // zero or less logs an empty command.
    const std::size_t text = length > 0 ? strnlen(command, static_cast<std::size_t>(length)) : 0;
    // Logged whether or not the write succeeded, so the log shows what was attempted.
    record->m_privateData->LogWrite(std::string_view(command, text));
    // A lost connection has its own report, so the general failure line is written only when the
    // connection still stands.
    if (!sent && !NoteConnectionLost(*record, kWriteTo, __LINE__)) {
        record->m_log.Error(0, "********** Write to [%s] failed: [%s] : Function,Line: %s,%d",
                            record->m_resource.c_str(), Excerpt(std::string_view(command, text)).c_str(),
                            kWriteTo, __LINE__);
    }
    return sent;
}

bool Manager::Equipment_WriteTo(int handle, char* command) {
    if (command == nullptr)
        return false;
    // A length beyond the 32-bit range is clamped, so the conversion cannot turn it negative.
    const std::size_t length = std::strlen(command);
    return Equipment_WriteTo(
        handle, command,
        static_cast<std::int32_t>(std::min<std::size_t>(length, std::numeric_limits<std::int32_t>::max())));
}

bool Manager::Equipment_ReadFrom(int handle, char* buffer, std::int32_t size) {
    const std::shared_ptr<KORA_Equipment_Handle_TYPE> record = FindHandle(handle);
    if (record == nullptr)
        return false;
    if (record->m_connectionLost) {
        // Nothing can arrive: no answer, rather than what the buffer held.
        if (buffer != nullptr && size > 0)
            buffer[0] = '\0';
        return false;
    }
    std::string answer;
    // The answer is read in full before the buffer is looked at, so a null or small buffer does
    // not leave the rest of it waiting in the transport. The result says whether the transport got
    // a whole answer, not whether it fitted the buffer.
    const bool whole = record->m_transport->ReadString(answer);
    std::size_t length = 0;
    if (buffer != nullptr && size > 0) {
        // One byte is kept for the terminator: with size 5, "12.34" arrives as "12.3".
        length = std::min(answer.size(), static_cast<std::size_t>(size) - 1);
        std::memcpy(buffer, answer.data(), length);
        buffer[length] = '\0';
        // Drops one newline, and only if it is the last character copied: "OK\n" becomes "OK".
        if (length > 0 && buffer[length - 1] == '\n')
            buffer[--length] = '\0';
        // An embedded NUL ends the text for a C caller, so the log entry is cut there as well.
        length = strnlen(buffer, length);
    }
    record->m_privateData->LogRead(std::string_view(buffer != nullptr ? buffer : "", length));
    if (!whole && !NoteConnectionLost(*record, kReadFrom, __LINE__)) {
        // A cut answer is no answer: the caller is told, and the text that
        // came is named here as well as in the equipment log.
        record->m_log.Error(
            0,
            "********** Read from [%s] failed: no whole answer within the time-out, %zu characters "
            "received [%s] : Function,Line: %s,%d",
            record->m_resource.c_str(), answer.size(), Excerpt(answer).c_str(), kReadFrom, __LINE__);
    }
    return whole;
}

bool Manager::BinRead(int handle, unsigned char* buffer, int size, int& count) {
    // Set before the early return, so a bad or lost handle does not leave an old count with the
    // caller.
    count = 0;
    const std::shared_ptr<KORA_Equipment_Handle_TYPE> record = FindHandle(handle);
    if (record == nullptr || record->m_connectionLost)
        return false;
    // Binary data does not go to the equipment log, and a failure without a loss is told by the
    // return value alone.
    const bool read = record->m_transport->ReadBinary(buffer, size, count);
    if (!read)
        NoteConnectionLost(*record, kBinRead, __LINE__);
    return read;
}

void Manager::Equipment_Clear(int handle) {
    const std::shared_ptr<KORA_Equipment_Handle_TYPE> record = FindHandle(handle);
    if (record == nullptr || record->m_connectionLost)
        return;
    record->m_transport->Clear();
    // Clear's outcome is not passed on, so the transport is asked about a loss after each clear.
    NoteConnectionLost(*record, kClear, __LINE__);
}

void Manager::Equipment_SetTimeOut(int handle, int seconds) {
    const std::shared_ptr<KORA_Equipment_Handle_TYPE> record = FindHandle(handle);
    if (record != nullptr && !record->m_connectionLost)
        record->m_transport->SetTimeout(static_cast<double>(seconds));
}

bool Manager::Equipment_ConnectionLost(int handle) {
    const std::shared_ptr<KORA_Equipment_Handle_TYPE> record = FindHandle(handle);
    // Returns the mark left by an earlier operation and does not probe the connection. An unknown
    // or released handle gives false.
    return record != nullptr && record->m_connectionLost;
}

// --- private members ------------------------------------------------------------

std::vector<std::string> Manager::ParseConfigString(char* configuration) {
    return EquipmentConfigString::SplitItems(configuration != nullptr ? configuration : "");
}

std::vector<std::string> Manager::ParseString(const std::string& text, const std::string& separator) {
    return EquipmentConfigString::SplitDropEmpty(text, separator);
}

void Manager::ReportGPIBAddress(KORA_LogServicesHelper* log,
                                const EquipmentConfigString::GpibAddressResult& result) {
    // Every report is logged before the throw, so the log names the causes. An address with a
    // wrong form but readable numbers is only reported, and Handle_Get goes on with it.
    for (const std::string& report : result.reports)
        log->Error(0, "%s", report.c_str());
    if (!result.numbersReadable)
        throw KORA_Exception(kInvalidGpib, 0);
}

KORA_Equipment_PrivateData_TYPE* Manager::GetPrivateData(void* session) {
    KORA_Session* host = KORA_Session::FromHandle(session);
    if (host == nullptr) {
        // Callers without a host session share this one record, which is kept until the process
        // ends.
        static auto* detached = new EquipmentLog::SessionHolder{std::make_shared<KORA_Equipment_PrivateData_TYPE>()};
        return detached->data.get();
    }
    if (auto* holder = static_cast<EquipmentLog::SessionHolder*>(
            host->GetObjectA(KORA_Equipment_PrivateData_TYPE::PRIVATE_DATA_KEY))) {
        return holder->data.get();
    }
    // The unique_ptr owns the holder until registration succeeds. If the session refuses it, the
    // holder is freed here and the shared detached record is used instead.
    auto holder = std::make_unique<EquipmentLog::SessionHolder>();
    holder->data = std::make_shared<KORA_Equipment_PrivateData_TYPE>();
    KORA_Equipment_PrivateData_TYPE* data = holder->data.get();
    if (host->RegisterObject(KORA_Equipment_PrivateData_TYPE::PRIVATE_DATA_KEY, holder.get(),
                             &Manager::ReleasePrivateData)) {
        holder.release();  // the session owns it now
        return data;
    }
    return GetPrivateData(nullptr);
}

// The session gets this function along with the holder, to free it. Deleting the holder drops only
// the session's share; the log record lives on while a handle still refers to it.
void Manager::ReleasePrivateData(void* data) {
    delete static_cast<EquipmentLog::SessionHolder*>(data);
}
