#pragma once
// Log services of the host.
//
// KORA_LogServices is the sink of one run: it writes the host log and keeps
// every line for read-back (tests assert the exact texts and codes). Plug-ins
// reach it through KORA_LogServicesHelper, a cheap handle that the algorithm
// classes copy by value; every copy writes to the same sink. A helper without a
// sink (default-constructed) writes to the process-wide fallback sink, which
// also keeps its lines, so a library used outside a run never crashes.
//
// Host log layout, one line per call, UTF-8, LF:
//     2026-12-26 06:55:31.123 LOG   0 <text>
//     2026-12-26 06:55:31.124 ERROR 5 <text>
// The text is the formatted message with line breaks replaced by blanks. A
// message longer than 8 KiB is cut (formatting is always bounded).
//
// The sink is safe to use from several threads (the handset library logs from
// its own threads).

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kora_export.h"

enum class KORA_LogKind { Log, Error };

struct KORA_LogLine {
    KORA_LogKind kind;
    int code;          // 0 for Log lines
    std::string text;  // the formatted message
};

class KORA_EXPORT KORA_LogServices {
  public:
    KORA_LogServices();
    ~KORA_LogServices();
    KORA_LogServices(const KORA_LogServices&) = delete;
    KORA_LogServices& operator=(const KORA_LogServices&) = delete;

    // --- what the plug-ins call -------------------------------------------
    // Copies the log folder (Windows form, as the plug-ins build file names with
    // backslashes) into a buffer of 1024 bytes, always terminated.
    void get_SourceFolderName(char* buffer);
    // The equipment log stream of the session (or null when it does not log).
    void RegistEquipLogFile(FILE* file);
    // The address of an instrument handle; the host reads the handle through it.
    // A null address is ignored; an address already registered is kept once.
    void RegistInstruHandle(int* handleAddress);

    // --- host side --------------------------------------------------------
    void Write(KORA_LogKind kind, int code, const std::string& text);
    // The same, taking the text over (no copy of it is made).
    void Write(KORA_LogKind kind, int code, std::string&& text);
    void SetSourceFolderName(const std::string& windowsFolder);
    std::string GetSourceFolderName() const;
    // Also write every line to this file (a native path, meant to be a
    // temporary name). The file is created new: a name that exists, a
    // symbolic or a hard link included, is refused and never written through
    // (O_CREAT | O_EXCL | O_NOFOLLOW, mode 0644). False, with the reason in
    // `error`, when it cannot be created. Each line is flushed as it is written.
    bool OpenHostLog(const std::string& nativePath, std::string* error = nullptr);
    void CloseHostLog();
    // Closes the host log and, when every line was written, gives it the name
    // `finalPath` (a rename that never replaces a file of that name). False,
    // with the reason, otherwise; the file then keeps its temporary name.
    bool PublishHostLog(const std::string& finalPath, std::string* error = nullptr);
    // Closes the host log and removes it (what it holds is not wanted).
    void DiscardHostLog();
    // True when, since the last OpenHostLog, a line could not be written to the
    // host log or closing it failed: the file is then not whole.
    bool HostLogFailed() const;
    // Echo every line to a callback (the runner's verbose mode).
    void SetEcho(std::function<void(const KORA_LogLine&)> echo);

    std::vector<KORA_LogLine> GetLines() const;
    void ClearLines();
    FILE* GetEquipLogFile() const;
    std::vector<int*> GetInstrumentHandleAddresses() const;

    // The sink of helpers that were given none.
    static KORA_LogServices& Fallback();

  private:
    mutable std::mutex m_Mutex;
    std::vector<KORA_LogLine> m_Lines;
    std::string m_SourceFolder;
    FILE* m_HostLog = nullptr;
    std::string m_HostLogPath;
    bool m_HostLogFailed = false;
    FILE* m_EquipLog = nullptr;
    std::vector<int*> m_InstrumentHandles;
    std::function<void(const KORA_LogLine&)> m_Echo;
};

class KORA_EXPORT KORA_LogServicesHelper {
  public:
    KORA_LogServicesHelper();
    explicit KORA_LogServicesHelper(std::shared_ptr<KORA_LogServices> services);
    KORA_LogServicesHelper(const KORA_LogServicesHelper&);
    KORA_LogServicesHelper& operator=(const KORA_LogServicesHelper&);
    ~KORA_LogServicesHelper();

    void Log(const char* format, ...) const KORA_PRINTF_FORMAT(2, 3);
    void Error(int code, const char* format, ...) const KORA_PRINTF_FORMAT(3, 4);
    KORA_LogServices* GetLogServices() const;

  private:
    std::shared_ptr<KORA_LogServices> m_Services;
};
