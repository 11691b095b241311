/*
 * Sends text to four streams (log, debug, error and tpl), each with an optional callback, a memory
 * buffer and a file. Text goes to the callback at once and collects in the buffer, which is
 * appended to the file when it outgrows a bound or when WriteLogFiles runs. GetUIManager creates
 * the single instance on first use and configures its switches and paths from the global
 * repository. Sections put banners around the text, with the error banner held back until an error
 * occurs.
 */
#include "UIManager.h"

#include <ctime>
#include <exception>
#include <memory>

#include <locale.h>

#include "ApplicationException.h"
#include "ErrorNames.h"
#include "FrameworkConfig_IDs.h"
#include "GlobalRepository.h"
#include "kora/safe_file.h"
#include "kora/win32_file.h"

namespace {

using Stream = CUIManagerV1_0::Stream;

constexpr char kBanner[] = "================================================================";
constexpr char kRequiredVersion[] = "1.0";
constexpr char kToolRoot[] = "C:\\Vantor\\TARNIK";
constexpr char kUnknownSection[] = "UNKNOWN";
constexpr std::int32_t kRepositoryScope = 3;

struct StreamFile {
    Stream stream;
    const char* fileName;
    std::size_t callback;
    // The start of WriteLogFiles' error line when the file does not open (the
    // tpl file shares the error file's text).
    const char* openError;
};

// The order counts: WriteLogFiles walks this table, so a failure on the log or debug file adds its
// error line before the error buffer is written in the same pass. A tpl failure comes after that
// and waits in the buffer for a later write.
constexpr StreamFile kStreams[] = {
    {Stream::Log, "Sorva_Log_Window_Messages.txt", UI_CALLBACK_LOG, "Error Opening Log Text File: "},
    {Stream::Debug, "Sorva_Debug_Window_Messages.txt", UI_CALLBACK_DEBUG, "Error Opening Debug Text File: "},
    {Stream::Error, "Sorva_Error_Window_Messages.txt", UI_CALLBACK_ERROR, "Error Opening Error Text File: "},
    {Stream::Tpl, "Sorva_tpl_Window_Messages.txt", UI_CALLBACK_TPL, "Error Opening Error Text File: "},
};

std::array<UIOutputCallback, UI_OUTPUT_CALLBACK_COUNT> g_callbacks;

// Every slot is reset while the library loads.
[[maybe_unused]] const bool g_callbacksReset = [] {
    for (UIOutputCallback& slot : g_callbacks)
        slot.Reset();
    return true;
}();

std::unique_ptr<CUIManagerV1_0> g_uiManager;

// "%d%b%Y_%Hh%Mm%Ss" of the local time, with the C locale's month names.
std::string LocalTimeStamp() {
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[64] = {};
    const std::size_t length = ::strftime_l(text, sizeof text, "%d%b%Y_%Hh%Mm%Ss", &local, cLocale);
    return std::string(text, length);
}

// Appends bytes to a file; false when it does not open (a link, a second name
// or a non-regular file at the name is refused; `why` then says why) or the
// write fails.
bool AppendToFile(const std::string& path, const std::string& bytes, std::string* why = nullptr) {
    // The reason for a refused open is kept outside the call, so it is cleared to keep an earlier
    // one from being reported for this file.
    kora::files::ClearLastOpenError();
    std::FILE* file = kora::win32::_fsopen(path.c_str(), "a", kora::win32::_SH_DENYNO);
    if (file == nullptr) {
        if (why != nullptr && kora::files::IsRefusal(errno))
            *why = kora::files::LastOpenError();
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first in the expression so the file is closed even after a short write. It
    // also flushes, so a full disk may show up only here.
    return std::fclose(file) == 0 && written;
}

bool ReadBool(IGlobalRepository& repository, const char* key) {
    return repository.Exists(key) && repository.GetBool(key);
}

}  // namespace

std::array<UIOutputCallback, UI_OUTPUT_CALLBACK_COUNT>& UIOutputCallbacks() {
    return g_callbacks;
}

void CallUIOutputCallback(std::size_t slot, const std::string& text) {
    if (slot >= g_callbacks.size())
        return;
    const UIOutputCallback& callback = g_callbacks[slot];
    if (callback.m_function != nullptr)
        callback.m_function(callback.m_userData, text.c_str());
}

IUIManager::~IUIManager() = default;

bool IUIManager::CheckStopRequested() {
    if (IsStopRequested()) {
        throw CApplicationException(ErrorNames::GENERAL_STOPPED_BY_USER, "Test stopped by user");
    }
    return false;
}

CUIManagerV1_0::CUIManagerV1_0() = default;
CUIManagerV1_0::~CUIManagerV1_0() = default;

void CUIManagerV1_0::Configure(IGlobalRepository& repository) {
    m_fileLogging = ReadBool(repository, FrameworkConfigIDs::enableServerDebugLogsOutput);
    if (!m_fileLogging) {
        // Without file logging all four streams are off, which silences their callbacks too, since
        // the logging methods return before reaching them.
        m_logOff = m_errorOff = m_debugOff = m_tplOff = true;
        return;
    }
    m_logOff = ReadBool(repository, FrameworkConfigIDs::disableLogOut);
    m_errorOff = ReadBool(repository, FrameworkConfigIDs::disableErrorOut);
    m_debugOff = ReadBool(repository, FrameworkConfigIDs::disableDebugOut);
    m_tplOff = ReadBool(repository, FrameworkConfigIDs::disableTPLOut);

    const std::string root = kToolRoot;
    const std::string temp = root + "\\Temp\\";
    const std::string databases = root + "\\Databases";
    try {
        std::string folder = temp;
        // Index 2 gives the folder "C:\Vantor\TARNIK\Temp\DUT_2\", while a missing index or 0 uses
        // Temp itself.
        if (repository.Exists(FrameworkConfigIDs::Multi_DUT_Index)) {
            const std::int32_t index = repository.GetLong(FrameworkConfigIDs::Multi_DUT_Index);
            if (index != 0)
                folder += "DUT_" + std::to_string(index) + "\\";
        }
        for (const StreamFile& file : kStreams)
            Of(file.stream).path = folder + file.fileName;
        // One level each. "C:\Vantor" is the folder the library made when it
        // loaded (a folder differing only in case would be a second one here).
        for (const std::string& path : {std::string(FrameworkConfigIDs::TOOL_FOLDERS[0]), root, temp, folder})
            static_cast<void>(kora::win32::CreateDirectoryA(path.c_str(), nullptr));
        WriteHeaders();
    } catch (...) {
        // The switches stay as read, so enabled streams still fill their callbacks and buffers,
        // and later writes try the files again.
        LogError("Cannot Log to Files", true);
    }

    try {
        repository.SetString(FrameworkConfigIDs::ExecutablePath, "", kRepositoryScope);
        repository.SetString(FrameworkConfigIDs::DatabasesPath, databases, kRepositoryScope);
    } catch (const CApplicationException&) {
        // The paths are a courtesy to other components; the UI manager works without them.
    }
}

void CUIManagerV1_0::WriteHeaders() {
    const std::string header = "Starting Log at :" + LocalTimeStamp() + "\n";
    for (const StreamFile& file : kStreams) {
        // Mode "w" empties a file left from an earlier run, and later writes append to it. A file
        // that does not open is skipped so the others still get their header.
        std::FILE* out = kora::win32::_fsopen(Of(file.stream).path.c_str(), "w", kora::win32::_SH_DENYNO);
        if (out == nullptr)
            continue;
        static_cast<void>(std::fwrite(header.data(), 1, header.size(), out));
        std::fclose(out);
    }
}

const std::string& CUIManagerV1_0::Buffer(Stream stream) const {
    return m_outputs[static_cast<std::size_t>(stream)].buffer;
}

void CUIManagerV1_0::SpillIfFull(Output& output) {
    // After a failed write, spillAt delays the next try. If the bound were 1000, a failure at 1001
    // bytes would set spillAt to 2001, so growth up to 2000 bytes opens no file and the write is
    // tried again from 2001.
    if (!m_fileLogging || output.buffer.size() <= m_bufferBound || output.buffer.size() < output.spillAt)
        return;
    if (AppendToFile(output.path, output.buffer)) {
        output.buffer.clear();
        output.spillAt = 0;
    } else {
        // Kept for the next attempt, which waits for another bound of text.
        output.spillAt = output.buffer.size() + m_bufferBound;
    }
}

void CUIManagerV1_0::Emit(Stream stream, std::size_t callback, const std::string& text, bool newline) {
    Output& output = Of(stream);
    if (g_callbacks[callback].m_function != nullptr)
        CallUIOutputCallback(callback, newline ? text + "\n" : text);
    output.buffer += text;
    if (newline)
        output.buffer += '\n';
    SpillIfFull(output);
}

void CUIManagerV1_0::LogMessage(const std::string& text, bool newline) {
    if (!m_logOff)
        Emit(Stream::Log, UI_CALLBACK_LOG, text, newline);
}

void CUIManagerV1_0::LogError(const std::string& text, bool newline) {
    if (m_errorOff)
        return;
    if (m_errorBannerPending) {
        // The first error of a section brings the start banner with it. The flag is cleared before
        // the banner is written, because the banner goes through LogError again and would
        // otherwise recurse without end.
        m_errorBannerPending = false;
        m_errorSectionOpen = true;
        BeginErrorSection(m_sectionName);
    }
    Emit(Stream::Error, UI_CALLBACK_ERROR, text, newline);
}

void CUIManagerV1_0::LogDebug(const std::string& text, bool newline) {
    if (!m_debugOff)
        Emit(Stream::Debug, UI_CALLBACK_DEBUG, text, newline);
}

void CUIManagerV1_0::LogAll(const std::string& text, bool newline) {
    LogMessage(text, newline);
    LogError(text, newline);
    LogDebug(text, newline);
}

// The log method passed in decides the stream, so its off switch and, for errors, the pending
// banner apply to these lines as well.
void CUIManagerV1_0::Banner(void (CUIManagerV1_0::*log)(const std::string&, bool), const std::string& name,
                            bool begin) {
    if (begin) {
        (this->*log)(kBanner, true);
        (this->*log)(name + " start", true);
        (this->*log)(kBanner, true);
    } else {
        (this->*log)("", true);
        (this->*log)(name + " complete", true);
        (this->*log)(kBanner, true);
        (this->*log)("", true);
        (this->*log)("", true);
    }
}

void CUIManagerV1_0::BeginLogSection(const std::string& name) {
    Banner(&CUIManagerV1_0::LogMessage, name, true);
    BeginDebugSection(name);
    // One name and one pair of flags are kept, so sections do not nest: a second begin before the
    // end replaces the first name.
    m_sectionName = name;
    m_errorBannerPending = true;
    m_errorSectionOpen = false;
}

void CUIManagerV1_0::EndLogSection(const std::string& name) {
    Banner(&CUIManagerV1_0::LogMessage, name, false);
    EndDebugSection(name);
    // Closed only if an error opened it, and before the flags are reset. While the error section
    // is open no banner is pending, so the closing lines do not trigger a start banner.
    if (m_errorSectionOpen)
        EndErrorSection(name);
    m_sectionName = kUnknownSection;
    m_errorBannerPending = false;
    m_errorSectionOpen = false;
}

void CUIManagerV1_0::BeginDebugSection(const std::string& name) {
    Banner(&CUIManagerV1_0::LogDebug, name, true);
}

void CUIManagerV1_0::EndDebugSection(const std::string& name) {
    Banner(&CUIManagerV1_0::LogDebug, name, false);
}

void CUIManagerV1_0::BeginErrorSection(const std::string& name) {
    Banner(&CUIManagerV1_0::LogError, name, true);
}

void CUIManagerV1_0::EndErrorSection(const std::string& name) {
    Banner(&CUIManagerV1_0::LogError, name, false);
}

void CUIManagerV1_0::BeginSection(const std::string& name) {
    BeginLogSection(name);
}

void CUIManagerV1_0::EndSection(const std::string& name) {
    EndLogSection(name);
}

bool CUIManagerV1_0::CopyTplFile(const std::string& path) {
    // FALSE lets the copy overwrite an existing target. The file on disk is copied, so buffered
    // tpl text is included only after a spill or WriteLogFiles.
    return kora::win32::CopyFileA(GetTplFilePath().c_str(), path.c_str(), FALSE) != FALSE;
}

void CUIManagerV1_0::NodeBegin(const std::string& nodeName, SYSTEMTIME timeStamp) {
    // NodeEnd is given no name and uses this one, so it closes the node begun last.
    m_nodeName = nodeName;
    LogTplLine(timeStamp, nodeName, "NODE_BEGIN");
}

void CUIManagerV1_0::NodeEnd(SYSTEMTIME timeStamp) {
    LogTplLine(timeStamp, m_nodeName, "NODE_END");
}

void CUIManagerV1_0::LogTplLine(SYSTEMTIME timeStamp, const std::string& text, const std::string& kind) {
    if (m_tplOff)
        return;
    // The callback gets the time, the kind and the first line of the text, while the buffer gets
    // the whole text alone. Minute 9, second 5 and millisecond 7 with kind NODE_BEGIN and text
    // "Scan" give "9:5:7,NODE_BEGIN,Scan", without zero padding.
    if (g_callbacks[UI_CALLBACK_TPL].m_function != nullptr) {
        std::string line = std::to_string(timeStamp.wMinute) + ":" + std::to_string(timeStamp.wSecond) + ":" +
                           std::to_string(timeStamp.wMilliseconds) + "," + kind + ",";
        line.append(text, 0, text.find('\n'));
        line += '\n';
        CallUIOutputCallback(UI_CALLBACK_TPL, line);
    }
    Output& output = Of(Stream::Tpl);
    output.buffer += text;
    output.buffer += '\n';
    SpillIfFull(output);
}

std::string CUIManagerV1_0::GetLogFileExtension() {
    return ".txt";
}

std::string CUIManagerV1_0::GetLogFilePath() {
    return Of(Stream::Log).path;
}

std::string CUIManagerV1_0::GetDebugFilePath() {
    return Of(Stream::Debug).path;
}

std::string CUIManagerV1_0::GetErrorFilePath() {
    return Of(Stream::Error).path;
}

std::string CUIManagerV1_0::GetTplFilePath() const {
    return m_outputs[static_cast<std::size_t>(Stream::Tpl)].path;
}

void CUIManagerV1_0::ClearLogFiles() {
    if (m_fileLogging) {
        // The tpl file is not in this list and keeps what is already on disk, while the loop
        // further down empties the tpl buffer along with the others.
        for (const Stream stream : {Stream::Log, Stream::Debug, Stream::Error}) {
            if (std::FILE* file = kora::win32::_fsopen(Of(stream).path.c_str(), "w", kora::win32::_SH_DENYNO))
                std::fclose(file);
        }
    }
    for (Output& output : m_outputs) {
        output.buffer.clear();
        output.spillAt = 0;
    }
}

void CUIManagerV1_0::WriteLogFiles() {
    if (!m_fileLogging)
        return;
    for (const StreamFile& file : kStreams) {
        Output& output = Of(file.stream);
        std::string why;
        // The added line feed is written even when the buffer is empty, so each successful call
        // lengthens the file.
        if (AppendToFile(output.path, output.buffer + "\n", &why)) {
            output.buffer.clear();
            output.spillAt = 0;
        } else {
            // The unwritten buffer is kept for a later call. The message joins the error buffer,
            // or is dropped when errors are off.
            LogError(file.openError + output.path, true);
            if (!why.empty())
                LogError(why, true);
        }
    }
}

void CUIManagerV1_0::CheckHtmlFile(const std::string& path) {
    if (std::FILE* file = kora::win32::_fsopen(path.c_str(), "r", kora::win32::_SH_DENYNO)) {
        // Opening serves only to prove that the file can be read. It is closed before the
        // callback, so the receiver does not find it held open here.
        std::fclose(file);
        CallUIOutputCallback(UI_CALLBACK_HTML, path);
        return;
    }
    LogError("The HTML file: [" + path + "] is invalid.", true);
}

bool CUIManagerV1_0::IsStopRequested() {
    return false;
}

void CheckUIManagerVersion(const std::string& version) {
    if (version != kRequiredVersion) {
        throw CApplicationException(ErrorNames::GENERAL_EXCEPTION,
                                    "Unknown UI Manager version requested, version: " + version);
    }
}

IUIManager* GetUIManager() {
    // A call made while the first one is still loading the repository also ends here, and gets the
    // instance before Configure has run.
    if (g_uiManager)
        return g_uiManager.get();
    // Checked before anything is created, so a mismatch leaves no instance and the next call
    // checks again.
    CheckUIManagerVersion(FrameworkConfigIDs::UIManagerVersion);
    // Published before the repository is read: the repository's first load may
    // run right here and hand its held messages to this instance.
    g_uiManager = std::make_unique<CUIManagerV1_0>();
    CUIManagerV1_0& manager = *g_uiManager;
    std::exception_ptr firstLoadError;
    IGlobalRepository* repository = nullptr;
    try {
        repository = GetGlobalRepository();
    } catch (...) {
        // The error of a failed first load is held back so that the manager can still be
        // configured from the repository the second call returns.
        firstLoadError = std::current_exception();
        repository = GetGlobalRepository();  // loaded now; returns it as it stands
    }
    manager.Configure(*repository);
    // Raised last: this first caller sees the load error, while later calls return the configured
    // instance at the top.
    if (firstLoadError)
        std::rethrow_exception(firstLoadError);
    return &manager;
}
