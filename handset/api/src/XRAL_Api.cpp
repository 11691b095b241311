/*
 * Turns opaque handles into Diag_FTM objects and forwards C calls to them. A caller gets a handle
 * from one of the two connect functions, uses it in the other calls and gives it back to
 * XRAL_DisconnectServer, which closes the port and drops one context reference. Entry points that
 * work on a phone first write a line to the object's text log, and resolving the handle for that
 * line may already build the object. The library mode and the last port-open failure are shared by
 * the whole process, so the mode has to be set before a handle's object is first built.
 */
#include "XRAL_Api.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "Diag_FTM.h"
#include "XRal_ApiSupport.h"
#include "XRal_LibraryModes.h"
#include "XRal_ResourceManager.h"
#include "kora/win32_time.h"

namespace {

constexpr unsigned kVersionMajor = 6;
constexpr unsigned kVersionMinor = 1;
constexpr unsigned kVersionBuild = 431;
constexpr std::size_t kApiLineSize = 4000;  // 3,999 characters
// Spacing between connection attempts; it also sets how often the time-out is checked.
constexpr DWORD kConnectRetryPauseMs = 10;

// Read when a handle's object is first built. Changing it later leaves objects that already exist
// as they are.
std::int32_t g_LibraryMode = XRAL_LIBRARY_MODE_SERLINK;

// The COM port of the last XRAL_ConnectServerWithWait and the system's error
// when that port could not be opened (0 otherwise).
struct PortOpenFailure {
    std::uint16_t port = 0;
    std::uint32_t error = 0;
};
// Holds one record only, so a connect to another port overwrites the failure of the one before.
PortOpenFailure g_PortOpenFailure;

// In the attribute, 3 is the position of the format string and 0 says that the arguments come as a
// va_list, so the compiler checks the format alone. It stands on a separate declaration because
// GCC does not accept it in this place on a definition.
void LogApiLine(XRAL_HANDLE handle, std::uint32_t level, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
void LogApiLine(XRAL_HANDLE handle, std::uint32_t level, const char* format, va_list args) {
    // With create set to 1, a log line can be what builds the object of a valid handle. An unknown
    // handle gives null and the line is dropped.
    Diag_FTM* object = XRal_GetDiag_FTM(handle, 1);
    if (object == nullptr || format == nullptr || !object->GetTextLog().IsTextLogging())
        return;
    char text[kApiLineSize];
    // Longer text is cut to fit and still terminated. A formatting error returns a negative value
    // and is logged as an empty line, since the buffer content cannot be relied on then.
    if (std::vsnprintf(text, sizeof text, format, args) < 0)
        text[0] = '\0';
    object->LogFunctionCall(level, text, false);
}

// Copies a text field of the version record with a terminating zero.
void CopyField(char* out, const std::uint8_t* record, std::size_t offset, std::size_t length) {
    // A null destination means that the caller does not want this field.
    if (out == nullptr)
        return;
    // The record's fields carry no terminator, so the destination needs length + 1 bytes: 12 for
    // an 11-character date.
    std::memcpy(out, record + offset, length);
    out[length] = '\0';
}

}  // namespace

// Logs the function name at the start level and returns the handle's object, built on demand. Null
// means that the handle is unknown or the object could not be built, so callers test the result
// before use.
Diag_FTM* XRal_ResolveWithNameLine(XRAL_HANDLE handle, const char* name) {
    if (Diag_FTM* object = XRal_GetDiag_FTM(handle, 1))
        object->LogFunctionCall(LOG_C_HIGH_LEVEL_START, name, false);
    return XRal_GetDiag_FTM(handle, 1);
}

std::int32_t XRal_GetLibraryMode() {
    return g_LibraryMode;
}

std::string XRal_GetLibraryVersionText() {
    const char* name = g_LibraryMode == XRAL_LIBRARY_MODE_SERLINK ? "SERLINK"
                       : g_LibraryMode == XRAL_LIBRARY_MODE_ZONR  ? "ZONR"
                                                                  : "WENK";
    char text[64];
    // Gives for example "XRAL V6.1.431,SERLINK", 21 characters, well inside the buffer.
    std::snprintf(text, sizeof text, "XRAL V%u.%u.%u,%s", kVersionMajor, kVersionMinor, kVersionBuild, name);
    return text;
}

extern "C" {

// Logs a call and its arguments at the start level. Nothing is reported back: an unknown handle, a
// null format or inactive text logging just drops the line. Exceptions stop here because the
// function has C linkage and may be called from C.
void XRal_LogApiText(XRAL_HANDLE handle, const char* format, ...) {
    try {
        va_list args;
        va_start(args, format);
        LogApiLine(handle, LOG_C_HIGH_LEVEL_START, format, args);
        va_end(args);
    } catch (...) {
    }
}

// Counterpart of XRal_LogApiText at the stop level, for values known only after the work is done,
// such as the strings of XRAL_DIAG_EXT_BUILD_ID_F.
void XRal_LogApiResultText(XRAL_HANDLE handle, const char* format, ...) {
    try {
        va_list args;
        va_start(args, format);
        LogApiLine(handle, LOG_C_HIGH_LEVEL_STOP, format, args);
        va_end(args);
    } catch (...) {
    }
}

// No buffer size is passed, so the caller must provide room for the text and its terminator: 22
// bytes for "XRAL V6.1.431,SERLINK". If building the text throws, the caller gets an empty string.
void XRAL_GetLibraryVersion(char* version) {
    if (version == nullptr)
        return;
    try {
        const std::string text = XRal_GetLibraryVersionText();
        std::memcpy(version, text.c_str(), text.size() + 1);
    } catch (...) {
        version[0] = '\0';
    }
}

void XRAL_SetLibraryMode(std::uint8_t mode) {
    g_LibraryMode = mode;
}

// Tries to connect until a phone answers, the system refuses the port or the time-out has passed.
// At least one attempt is made, even with a time-out of 0, and an attempt under way is not cut
// short, so the call can outlast timeoutMs. A returned handle carries one reference, which the
// caller gives back through XRAL_DisconnectServer; on failure the reference is dropped here and
// null is returned.
XRAL_HANDLE XRAL_ConnectServerWithWait(std::uint16_t port, std::uint32_t timeoutMs) {
    try {
        const DWORD start = GetTickCount();
        XRAL_HANDLE handle = nullptr;
        // Cleared before the first attempt, so that XRAL_GetPortOpenError does not report an error
        // left by an earlier call.
        g_PortOpenFailure = {port, 0};
        for (;;) {
            // A context is taken once: retries reuse it instead of adding
            // references.
            if (handle == nullptr)
                handle = XRal_ResourceManager::CreateContext(port);
            bool connected = false;
            std::uint32_t openError = 0;
            if (handle != nullptr) {
                if (Diag_FTM* object = XRal_GetDiag_FTM(handle, 1)) {
                    // The phone is queried only once Connect has succeeded. An open port without
                    // an answering phone counts as not connected.
                    connected = object->Connect() && object->IsPhoneConnected();
                    openError = connected ? 0 : object->PortOpenError();
                }
            }
            // A COM port the system refuses (no such device, or one in use) is
            // not waited on: no retry within the time-out can open it.
            if (openError != 0) {
                g_PortOpenFailure = {port, openError};
                break;
            }
            // The pause comes before the success test, so a connection made at the first attempt
            // also waits this long before the handle is returned.
            Sleep(kConnectRetryPauseMs);
            if (connected)
                return handle;
            // The tick counter wraps to 0 after about 49.7 days, so the elapsed time is compared,
            // not two absolute tick values.
            if (TickDiff(GetTickCount(), start) >= timeoutMs)
                break;
        }
        // Null here means that no attempt obtained a context, so there is no port to close and no
        // reference to drop.
        if (handle == nullptr)
            return nullptr;
        XRal_LogApiText(handle, "XRAL_DisconnectServer()");
        if (Diag_FTM* object = XRal_GetDiag_FTM(handle, 1))
            object->ClosePort();
        // Without force, this drops only the reference taken above. A context that another caller
        // already held for the same port stays in use.
        XRal_ResourceManager::ReleaseContext(handle, 0);
    } catch (...) {
    }
    return nullptr;
}

// Answers only for the port number given to the last XRAL_ConnectServerWithWait. If that call
// failed on port 5 with error 2, asking for 5 gives 2 and asking for 6 gives 0; a later connect to
// port 7 makes the answer for 5 zero again.
std::uint32_t XRAL_GetPortOpenError(std::uint16_t port) {
    return g_PortOpenFailure.port == port ? g_PortOpenFailure.error : 0;
}

// Connects through the caller's write, read and flush functions. The handle is returned whatever
// Connect reports, and null only when no context could be made or something threw;
// XRAL_IsPhoneConnected tells whether a phone answers.
XRAL_HANDLE XRAL_ConnectServer_UserDefinedTransport(std::uint16_t port, XRAL_UserWriteFunction write,
                                                    XRAL_UserReadFunction read, XRAL_UserFlushFunction flush,
                                                    std::uint8_t framing, std::uint8_t reserved) {
    try {
        // Set before the context is created, because both the search for a free choice of port and
        // the building of the object depend on the mode. The change stays in force for the whole
        // process.
        g_LibraryMode = XRAL_LIBRARY_MODE_SERLINK;
        XRAL_HANDLE handle = XRal_ResourceManager::CreateContext(port);
        if (handle == nullptr)
            return nullptr;
        if (Diag_FTM* object = XRal_GetDiag_FTM(handle, 1)) {
            // CreateContext may return a context already in use for this port, whose object may
            // have its port open. It is closed before the new functions are put in place.
            object->ClosePort();
            XRal_ConnectArguments arguments;
            arguments.m_Port = port;
            arguments.m_Handle = handle;
            arguments.m_Write = write;
            arguments.m_Read = read;
            arguments.m_Flush = flush;
            arguments.m_Framing = framing;
            arguments.m_Reserved = reserved;
            object->Connect(arguments);
        }
        return handle;
    } catch (...) {
        return nullptr;
    }
}

// Gives back one reference. A handle obtained twice for the same port is the same value with a
// count of 2, and stays valid until the second call.
void XRAL_DisconnectServer(XRAL_HANDLE handle) {
    try {
        // A null, unknown or already released handle ends here, before anything is logged or
        // closed.
        if (XRal_ResourceManager::FindContext(handle) == nullptr)
            return;
        // Logged first, because the object that owns the text log may be destroyed with the
        // context below.
        XRal_LogApiText(handle, "XRAL_DisconnectServer()");
        if (Diag_FTM* object = XRal_GetDiag_FTM(handle, 1))
            object->ClosePort();
        XRal_ResourceManager::ReleaseContext(handle, 0);
    } catch (...) {
    }
}

std::uint8_t XRAL_IsPhoneConnected(XRAL_HANDLE handle) {
    return XRal_Guarded([&] {
        Diag_FTM* object = XRal_ResolveWithNameLine(handle, "XRAL_IsPhoneConnected");
        return object != nullptr && object->IsPhoneConnected();
    });
}

std::uint8_t XRAL_ConfigureTimeOut(XRAL_HANDLE handle, std::uint32_t timeOutId, std::int32_t milliseconds) {
    return XRal_Guarded([&] {
        XRal_LogApiText(handle, "XRAL_ConfigureTimeOut( eTimeOutId = %d, iNewValue_ms = %d )",
                        static_cast<int>(timeOutId), milliseconds);
        // Identifiers below kTimeOutCount belong to the Diag_FTM object, the one equal to it
        // belongs to the software download, and higher ones are refused. The call is logged in
        // every case.
        if (timeOutId < Diag_FTM::kTimeOutCount) {
            Diag_FTM* object = XRal_GetDiag_FTM(handle, 1);
            return object != nullptr && object->ConfigureTimeOut(timeOutId, milliseconds);
        }
        if (timeOutId == Diag_FTM::kTimeOutCount) {
            // The download object is created only in the ZONR mode, and the configure function is
            // null until a phone-server mode that has it is registered. Either one missing makes
            // the call fail.
            SoftwareDownload* download = XRal_GetSoftwareDownload(handle);
            const auto configure = XRal_PhoneServerModeFunctions().configureSoftwareDownloadTimeOut;
            return download != nullptr && configure != nullptr &&
                   configure(download, static_cast<std::int32_t>(timeOutId), milliseconds);
        }
        return false;
    });
}

std::uint8_t XRAL_StartLogging(XRAL_HANDLE handle, const char* fileName) {
    return XRal_Guarded([&] {
        Diag_FTM* object = XRal_ResolveWithNameLine(handle, "XRAL_StartLogging");
        if (object == nullptr || !object->StartLogging(fileName))
            return false;
        // Written only after StartLogging has succeeded, so that the log being started records the
        // library version.
        object->GetTextLog().Log(LOG_FN, "BRIX DLL Version: %s", XRal_GetLibraryVersionText().c_str());
        return true;
    });
}

std::uint8_t XRAL_StopLogging(XRAL_HANDLE handle) {
    return XRal_Guarded([&] {
        Diag_FTM* object = XRal_ResolveWithNameLine(handle, "XRAL_StopLogging");
        return object != nullptr && object->StopLogging();
    });
}

std::uint8_t XRAL_StartDLF_Logging(XRAL_HANDLE handle, const char* fileName) {
    return XRal_Guarded([&] {
        // A null name is logged as an empty string because printf's %s needs a valid pointer;
        // StartDLF_Logging still receives the original pointer. The second value is a fixed 0, as
        // this function has no such parameter.
        XRal_LogApiText(handle, "XRAL_StartDLF_Logging( sLogFile = %s, bAlwaysUsePC_Time = %d )",
                        fileName != nullptr ? fileName : "", 0);
        Diag_FTM* object = XRal_GetDiag_FTM(handle, 1);
        return object != nullptr && object->StartDLF_Logging(fileName);
    });
}

std::uint8_t XRAL_StopDLF_Logging(XRAL_HANDLE handle) {
    return XRal_Guarded([&] {
        Diag_FTM* object = XRal_ResolveWithNameLine(handle, "XRAL_StopDLF_Logging");
        return object != nullptr && object->StopDLF_Logging();
    });
}

std::uint8_t XRAL_SetLogFlags(XRAL_HANDLE handle, std::uint32_t logFlags) {
    return XRal_Guarded([&] {
        XRal_LogApiText(handle, "XRAL_SetLogFlags( uiLogFlags = 0x%X )", logFlags);
        Diag_FTM* object = XRal_GetDiag_FTM(handle, 1);
        return object != nullptr && object->SetLogFlags(logFlags);
    });
}

std::uint8_t XRal_LogApiCall(XRAL_HANDLE handle, std::uint32_t level, const char* text, std::uint8_t echo) {
    return XRal_Guarded([&] {
        Diag_FTM* object = XRal_GetDiag_FTM(handle, 1);
        // Only an echo of exactly 1 counts as true; 2, for instance, is passed on as false.
        return object != nullptr && object->LogFunctionCall(level, text, echo == 1);
    });
}

std::uint8_t XRAL_DIAG_VERNO_F(XRAL_HANDLE handle, char* compileDate, char* compileTime, char* releaseDate,
                               char* releaseTime, char* versionDirectory, std::uint8_t* stationClassMark,
                               std::uint8_t* caiRevision, std::uint8_t* mobileModel,
                               std::uint16_t* firmwareRevision, std::uint8_t* slotCycleIndex,
                               std::uint8_t* vocoderMajor, std::uint8_t* vocoderMinor) {
    return XRal_Guarded([&] {
        Diag_FTM* object = XRal_ResolveWithNameLine(handle, "XRAL_DIAG_VERNO_F");
        std::uint8_t record[kVersionRecordSize];
        if (object == nullptr || !object->DIAG_VERNO_F(record))
            return false;
        // The text fields follow one another from offset 1: 1 + 11 = 12, 12 + 8 = 20, 20 + 11 =
        // 31, 31 + 8 = 39 and 39 + 8 = 47, where the numbers begin. With terminators the caller's
        // buffers need 12, 9, 12, 9 and 9 bytes. Nothing is written if the request failed.
        CopyField(compileDate, record, 1, 11);
        CopyField(compileTime, record, 12, 8);
        CopyField(releaseDate, record, 20, 11);
        CopyField(releaseTime, record, 31, 8);
        CopyField(versionDirectory, record, 39, 8);
        XRal_Put(stationClassMark, record[47]);
        XRal_Put(caiRevision, record[48]);
        XRal_Put(mobileModel, record[49]);
        // The low byte comes first: bytes 0x34 and 0x12 give 0x1234.
        XRal_Put(firmwareRevision, static_cast<std::uint16_t>(record[50] | (record[51] << 8)));
        XRal_Put(slotCycleIndex, record[52]);
        XRal_Put(vocoderMajor, record[53]);
        XRal_Put(vocoderMinor, record[54]);
        return true;
    });
}

std::uint8_t XRAL_DIAG_EXT_BUILD_ID_F(XRAL_HANDLE handle, std::uint32_t* hardwareVersion,
                                      std::uint32_t* model, char* softwareRevision, char* modelText) {
    return XRal_Guarded([&] {
        Diag_FTM* object = XRal_ResolveWithNameLine(handle, "XRAL_DIAG_EXT_BUILD_ID_F");
        // The answer is collected in local variables first, so a failed request leaves the
        // caller's outputs untouched.
        std::uint32_t hardware = 0;
        std::uint32_t modelNumber = 0;
        char revision[kBuildIdTextSize] = {};
        char text[kBuildIdTextSize] = {};
        if (object == nullptr || !object->DIAG_EXT_BUILD_ID_F(hardware, modelNumber, revision, text))
            return false;
        XRal_Put(hardwareVersion, hardware);
        XRal_Put(model, modelNumber);
        // Copies the terminator too. The caller's buffer must hold the whole string;
        // kBuildIdTextSize bytes are enough for either text.
        if (softwareRevision != nullptr)
            std::memcpy(softwareRevision, revision, std::strlen(revision) + 1);
        if (modelText != nullptr)
            std::memcpy(modelText, text, std::strlen(text) + 1);
        XRal_LogApiResultText(handle, "DIAG_EXT_BUILD_ID_F( sMobSwRev = '%s', sModelStr = '%s')", revision,
                              text);
        return true;
    });
}

std::uint8_t XRAL_DIAG_SetPhoneLoggingState(XRAL_HANDLE handle, std::uint8_t enable) {
    return XRal_Guarded([&] {
        Diag_FTM* object = XRal_ResolveWithNameLine(handle, "XRAL_DIAG_SetPhoneLoggingState");
        // Reduces the flag to 0 or 1. Only 1 enables logging, so a value such as 2 switches it
        // off.
        return object != nullptr && object->SetPhoneLoggingState(enable == 1 ? 1 : 0);
    });
}

std::uint8_t XRAL_DIAG_SetMessageFilter(XRAL_HANDLE handle, std::uint16_t subsystemId,
                                        std::uint32_t runtimeMask) {
    return XRal_Guarded([&] {
        Diag_FTM* object = XRal_ResolveWithNameLine(handle, "XRAL_DIAG_SetMessageFilter");
        return object != nullptr && object->DIAG_SetMessageFilter(subsystemId, runtimeMask);
    });
}

std::uint8_t XRAL_ChangeFTM_ModeRuntime(XRAL_HANDLE handle, std::uint8_t ftmMode) {
    return XRal_Guarded([&] {
        Diag_FTM* object = XRal_ResolveWithNameLine(handle, "XRAL_ChangeFTM_ModeRuntime");
        return object != nullptr && object->ChangeFTM_ModeRuntime(ftmMode);
    });
}

}  // extern "C"
