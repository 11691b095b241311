#pragma once
// The UI manager: the framework's message output of one library in four streams
// (log, debug, error and tpl), with section banners, output callbacks and four
// text files in the tool's temporary folder.
//
// It is off unless the repository's "enableServerDebugLogsOutput" is true: then
// every output operation does nothing, no path is set and no file is touched.
// With it on, the four files are
//   C:\Vantor\TARNIK\Temp\[DUT_<n>\]Sorva_{Log,Debug,Error,tpl}_Window_Messages.txt
// (Windows paths, reached through the platform's path boundary; the DUT_<n>
// folder when "Multi_DUT_Index" is n != 0), each begun with "Starting Log at :"
// and the local time as "%d%b%Y_%Hh%Mm%Ss" (C locale), and the buffers are
// written out by WriteLogFiles.
//
// A stream's buffer never grows past its bound (SetStreamBufferBound, a few
// MiB by default): with file logging on, a buffer that passes it is appended to
// its file at once, as WriteLogFiles would write it but without the closing
// line break, and emptied. So nothing is lost and a long session's memory stays
// bounded; WriteLogFiles later appends the rest.
//
// One UI manager per library (GetUIManager), on the thread that drives the
// host's operations; no lock.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "kora/win32_time.h"

class IGlobalRepository;

// One output callback slot: the function gets the user data and one text.
struct UIOutputCallback {
    using Function = void (*)(std::int32_t userData, const char* text);

    std::int32_t m_userData = 0;
    Function m_function = nullptr;

    // No function, user data 0.
    UIOutputCallback& Reset() {
        m_userData = 0;
        m_function = nullptr;
        return *this;
    }
};

// The eight callback slots of this library, all reset when it loads. The UI
// manager hands message lines to slot 0, debug lines to 1, error lines to 2,
// tpl lines to 3 and the names of valid HTML files to 4; 5 to 7 are there for
// other parts of the library (CallUIOutputCallback). Nothing of the system
// installs a function, so in this system the buffers and files are the only
// outputs; a host (or a test) may set a slot through UIOutputCallbacks.
inline constexpr std::size_t UI_OUTPUT_CALLBACK_COUNT = 8;
inline constexpr std::size_t UI_CALLBACK_LOG = 0;
inline constexpr std::size_t UI_CALLBACK_DEBUG = 1;
inline constexpr std::size_t UI_CALLBACK_ERROR = 2;
inline constexpr std::size_t UI_CALLBACK_TPL = 3;
inline constexpr std::size_t UI_CALLBACK_HTML = 4;
std::array<UIOutputCallback, UI_OUTPUT_CALLBACK_COUNT>& UIOutputCallbacks();
// Calls the slot's function with the text; nothing when the slot is empty or
// out of range.
void CallUIOutputCallback(std::size_t slot, const std::string& text);

class IUIManager {
  public:
    // Slots 0 to 3: when newline is true the text gets a line break.
    virtual void LogMessage(const std::string& text, bool newline) = 0;
    // An error line opens the section's error banner first, once per section.
    virtual void LogError(const std::string& text, bool newline) = 0;
    virtual void LogDebug(const std::string& text, bool newline) = 0;
    // LogMessage, LogError, LogDebug.
    virtual void LogAll(const std::string& text, bool newline) = 0;

    // Slots 4 to 11: banners. A log section writes its banner to the log and
    // debug streams and opens the error banner on the section's first error.
    virtual void BeginLogSection(const std::string& name) = 0;
    virtual void EndLogSection(const std::string& name) = 0;
    virtual void BeginDebugSection(const std::string& name) = 0;
    virtual void EndDebugSection(const std::string& name) = 0;
    virtual void BeginErrorSection(const std::string& name) = 0;
    virtual void EndErrorSection(const std::string& name) = 0;
    virtual void BeginSection(const std::string& name) = 0;
    virtual void EndSection(const std::string& name) = 0;

    // Slots 12 to 14: status-window operations of a host with a window; no
    // effect here.
    virtual void ShowStatusWindow() = 0;
    virtual void HideStatusWindow() = 0;
    virtual void RefreshStatusWindow() = 0;

    // Slot 15: copies the tpl file to the path, replacing a file there.
    virtual bool CopyTplFile(const std::string& path) = 0;
    // Slots 16, 17: tpl lines "NODE_BEGIN" and "NODE_END" of the current node.
    virtual void NodeBegin(const std::string& nodeName, SYSTEMTIME timeStamp) = 0;
    virtual void NodeEnd(SYSTEMTIME timeStamp) = 0;
    // Slots 18, 19: timing notifications; no effect.
    virtual void BeginTiming(SYSTEMTIME timeStamp, const std::string& name, const std::string& kind) = 0;
    virtual void EndTiming(SYSTEMTIME timeStamp) = 0;
    // Slot 20: "<minute>:<second>:<milliseconds>,<kind>,<text up to its first
    // line feed>" and a line break to callback 3; the whole text and "\n" to the
    // tpl buffer.
    virtual void LogTplLine(SYSTEMTIME timeStamp, const std::string& text, const std::string& kind) = 0;

    // Slots 21 to 24. ".txt"; the paths are empty while file logging is off.
    virtual std::string GetLogFileExtension() = 0;
    virtual std::string GetLogFilePath() = 0;
    virtual std::string GetDebugFilePath() = 0;
    virtual std::string GetErrorFilePath() = 0;
    // Slot 25: empties the log, debug and error files (file logging on) and all
    // four buffers.
    virtual void ClearLogFiles() = 0;
    // Slot 26: appends each buffer and a line break to its file (file logging
    // on) and empties it; a file that does not open keeps its buffer.
    virtual void WriteLogFiles() = 0;

    // Slots 27 to 34: progress and status display of a host with a window; no
    // effect.
    virtual void ResetProgress() = 0;
    virtual void SetProgressRange(std::int32_t first, std::int32_t last, std::int32_t step) = 0;
    virtual void SetProgressPosition(std::int32_t position) = 0;
    virtual void SetTestNumber(std::int32_t number) = 0;
    virtual void SetTestCount(std::int32_t count) = 0;
    virtual void ShowStatusText(const std::string& text, SYSTEMTIME timeStamp) = 0;
    virtual void ShowResultText(const std::string& text, SYSTEMTIME timeStamp) = 0;
    virtual void SetDisplayMode(std::int32_t mode) = 0;

    // Slot 35: a file that opens for reading goes to callback 4; otherwise the
    // error line "The HTML file: [<path>] is invalid.".
    virtual void CheckHtmlFile(const std::string& path) = 0;
    // Slot 36: always false.
    virtual bool IsStopRequested() = 0;
    // Slot 37: throws CApplicationException "GENERAL_STOPPED_BY_USER" ("Test
    // stopped by user") when a stop is requested; false otherwise.
    virtual bool CheckStopRequested();
    // Slots 38, 39: no effect.
    virtual void SetOperatorOption(std::int32_t option) = 0;
    virtual void ClearOperatorOption(std::int32_t option) = 0;

    // Slot 40: releases texts and buffers without writing the files.
    virtual ~IUIManager();

  protected:
    IUIManager() = default;
    IUIManager(const IUIManager&) = delete;
    IUIManager& operator=(const IUIManager&) = delete;
};

class CUIManagerV1_0 : public IUIManager {
  public:
    // Every flag false (all four outputs on), every text and buffer empty:
    // usable at once, before Configure has read the repository.
    CUIManagerV1_0();
    ~CUIManagerV1_0() override;

    // Reads the configuration from the repository (once, as at construction):
    // the switches, the file paths, the folders and the four file headers, then
    // writes "ExecutablePath" and "DatabasesPath" into it.
    void Configure(IGlobalRepository& repository);

    void LogMessage(const std::string& text, bool newline) override;
    void LogError(const std::string& text, bool newline) override;
    void LogDebug(const std::string& text, bool newline) override;
    void LogAll(const std::string& text, bool newline) override;
    void BeginLogSection(const std::string& name) override;
    void EndLogSection(const std::string& name) override;
    void BeginDebugSection(const std::string& name) override;
    void EndDebugSection(const std::string& name) override;
    void BeginErrorSection(const std::string& name) override;
    void EndErrorSection(const std::string& name) override;
    void BeginSection(const std::string& name) override;
    void EndSection(const std::string& name) override;
    void ShowStatusWindow() override {}
    void HideStatusWindow() override {}
    void RefreshStatusWindow() override {}
    bool CopyTplFile(const std::string& path) override;
    void NodeBegin(const std::string& nodeName, SYSTEMTIME timeStamp) override;
    void NodeEnd(SYSTEMTIME timeStamp) override;
    void BeginTiming(SYSTEMTIME, const std::string&, const std::string&) override {}
    void EndTiming(SYSTEMTIME) override {}
    void LogTplLine(SYSTEMTIME timeStamp, const std::string& text, const std::string& kind) override;
    std::string GetLogFileExtension() override;
    std::string GetLogFilePath() override;
    std::string GetDebugFilePath() override;
    std::string GetErrorFilePath() override;
    void ClearLogFiles() override;
    void WriteLogFiles() override;
    void ResetProgress() override {}
    void SetProgressRange(std::int32_t, std::int32_t, std::int32_t) override {}
    void SetProgressPosition(std::int32_t) override {}
    void SetTestNumber(std::int32_t) override {}
    void SetTestCount(std::int32_t) override {}
    void ShowStatusText(const std::string&, SYSTEMTIME) override {}
    void ShowResultText(const std::string&, SYSTEMTIME) override {}
    void SetDisplayMode(std::int32_t) override {}
    void CheckHtmlFile(const std::string& path) override;
    bool IsStopRequested() override;
    void SetOperatorOption(std::int32_t) override {}
    void ClearOperatorOption(std::int32_t) override {}

    // The tpl file's path (empty while file logging is off).
    std::string GetTplFilePath() const;
    bool IsFileLoggingOn() const { return m_fileLogging; }

    // What the buffers hold now.
    enum class Stream { Log, Debug, Error, Tpl };
    const std::string& Buffer(Stream stream) const;

    // The size past which a buffer is appended to its file (file logging on).
    static constexpr std::size_t kDefaultStreamBufferBound = 4u << 20;
    void SetStreamBufferBound(std::size_t bytes) { m_bufferBound = bytes; }

  private:
    struct Output {
        std::string path;
        std::string buffer;
        // The size at which the buffer is next appended to its file.
        std::size_t spillAt = 0;
    };

    Output& Of(Stream stream) { return m_outputs[static_cast<std::size_t>(stream)]; }
    void Emit(Stream stream, std::size_t callback, const std::string& text, bool newline);
    void SpillIfFull(Output& output);
    void WriteHeaders();
    void Banner(void (CUIManagerV1_0::*log)(const std::string&, bool), const std::string& name, bool begin);

    bool m_logOff = false;
    bool m_errorOff = false;
    bool m_debugOff = false;
    bool m_tplOff = false;
    bool m_fileLogging = false;
    std::string m_sectionName;
    std::string m_nodeName;
    bool m_errorBannerPending = false;
    bool m_errorSectionOpen = false;
    std::array<Output, 4> m_outputs;
    std::size_t m_bufferBound = kDefaultStreamBufferBound;
};

// The library's UI manager, created at the first call and kept. The instance is
// published before it reads the repository, so the repository's first load,
// when it happens here, hands its held-back messages to this same instance; an
// exception of that first load still reaches this caller, with the instance
// configured from the repository as it then stands. Throws "GENERAL_EXCEPTION"
// "Unknown UI Manager version requested, version: <v>" unless the compiled-in
// version is "1.0".
IUIManager* GetUIManager();

// The version check of GetUIManager.
void CheckUIManagerVersion(const std::string& version);
