#pragma once
// The service-bus layer's trace: one process-wide text-file logger (CLogger)
// and the logging front (CLoggerHelper) that every class of the layer embeds
// and that puts its owner's name in front of each line.
//
// A line is the UTC stamp "MM:SS:mmm" (minutes, seconds, milliseconds; no
// hour), ",\t" and the text. The file name is built from a stem (prefix and
// optional local time "-YYYY-MM-DD_HH_MM_SS"), a counter from the second file
// on ("_00000001") and ".txt"; after 10,000,000 bytes the logger goes on in
// the next file. Names are Windows paths; they reach the file system through
// WindowsToNativePath, and missing folders are created. While the logger has
// neither a file nor a name it keeps lines in memory, at most 1 MiB of them:
// a line that does not fit is dropped. Times come from the layer's clock
// (GetTickCount, GetSystemTime, GetLocalTime), so ManualClock drives them.
//
// Every operation holds the logger's lock for its whole length, so lines of
// different threads never interleave. Nothing here reports an error: a file
// that cannot be opened leaves the stream failed and its lines are lost.
// Files are opened through kora::files (kora/safe_file.h): a link, a second
// name or a non-regular file at a log name is refused, never written
// through; Open and SaveMemoryTo then return false and LastOpenError says why.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

class CLogger {
  public:
    // Bytes after which the logger goes on in the next file.
    static constexpr std::uint64_t kRotationBytes = 10000000;
    // Most bytes kept in memory while there is no file and no name.
    static constexpr std::size_t kMemoryLimitBytes = 1024 * 1024;
    // The separator line: a line end, 51 dashes, a line end.
    static const char* const kSeparatorLine;

    // The process-wide logger, created (enabled) on first use.
    static CLogger& Instance();

    virtual bool Open(const std::string& name, bool addTime);
    virtual bool Reset();
    virtual bool Close();
    virtual bool Write(const std::string& text, int level);
    virtual void StartSection(int id);
    virtual void EndSection(const std::string& text, int id);
    virtual bool SaveMemoryTo(const std::string& path);
    virtual bool Flush();
    virtual void Separator(const std::string& text, int suppress);
    virtual bool HasMemoryText();
    virtual void SetName(const std::string& name);
    virtual std::string NextFileName();
    virtual void SetEnabled(int enabled);
    virtual int IsEnabled();
    virtual std::string MemoryText();

    // Tests only: back to the state after construction (enabled, no name, no
    // file, nothing in memory, no sections).
    void ResetForTesting();

    CLogger(const CLogger&) = delete;
    CLogger& operator=(const CLogger&) = delete;

  protected:
    CLogger();
    virtual ~CLogger();

  private:
    bool WriteLocked(const std::string& text);
    void OpenNextFileLocked();
    void CloseFileLocked();
    std::string NextFileNameLocked();

    std::recursive_mutex m_Lock;
    std::string m_Block = "\n";
    std::string m_Memory;
    std::FILE* m_File = nullptr;
    std::uint64_t m_FileBytes = 0;
    bool m_FileOpen = false;
    std::map<int, std::uint32_t> m_SectionStarts;
    std::string m_Name;
    int m_FileCounter = 0;
    int m_Enabled = 1;
};

class CLoggerHelper {
  public:
    CLoggerHelper();
    virtual ~CLoggerHelper();
    CLoggerHelper(const CLoggerHelper&) = delete;
    CLoggerHelper& operator=(const CLoggerHelper&) = delete;

    // All but the last four do nothing while the front is switched off; Log,
    // LogAt and EndSection also do nothing while the shared logger is.
    virtual void Open(const std::string& name, bool addTime);
    virtual void Close();
    // Log of text + " (" + source + " at " + line + " )".
    virtual void LogAt(const std::string& text, const std::string& source, int line);
    // One line: "[name] " (when the name is not empty), the text, a line end.
    virtual void Log(const std::string& text);
    virtual void StartSection(int id);
    virtual void EndSection(const std::string& text, int id);
    virtual void Flush();
    virtual void SetName(const std::string& name);
    virtual void SetEnabled(bool enabled);
    // True when a line logged now would be written: the front and the shared
    // logger are both switched on. Callers check it before building costly
    // text (hex dumps of every request and reply).
    virtual bool IsEnabled();
    // Switches the shared logger, for every front.
    virtual void SetLoggerEnabled(int enabled);

  private:
    std::string Prefix();
    // The front's own switch only: what guards the operations that change the
    // shared logger's state even while it is switched off.
    bool SwitchedOn();

    std::mutex m_NameLock;
    std::string m_Name;
    bool m_Enabled = false;
    CLogger* m_Logger;
};
