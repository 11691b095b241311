/*
 * Writes time-stamped text lines to a numbered series of text files, or keeps them in memory while
 * no file name is set. Each CLoggerHelper adds its own name prefix and switch, then passes the
 * line to the one process-wide CLogger, whose WriteLocked picks memory, the open file or the next
 * file. Methods ending in Locked take no lock themselves; m_Lock must already be held once other
 * threads can reach the logger. m_FileOpen records that an opening was attempted and m_File
 * whether it worked, so m_FileOpen with a null m_File means that lines are dropped.
 */
#include "Wenk_Logger.h"

#include <cstdio>
#include <filesystem>
#include <locale>
#include <sstream>
#include <system_error>

#include "kora/safe_file.h"
#include "kora/win32_time.h"
#include "kora/winpath.h"

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#define KORA_WENK_LOGGER_KEPT(object) __lsan_ignore_object(object)
#else
#define KORA_WENK_LOGGER_KEPT(object) static_cast<void>(object)
#endif

namespace {

// "MM:SS:mmm" of the current UTC time.
std::string LineStamp() {
    kora::win32::SYSTEMTIME now{};
    kora::win32::GetSystemTime(&now);
    char text[32];
    std::snprintf(text, sizeof text, "%02u:%02u:%03u", static_cast<unsigned>(now.wMinute),
                  static_cast<unsigned>(now.wSecond), static_cast<unsigned>(now.wMilliseconds));
    return text;
}

// "YYYY-MM-DD_HH_MM_SS" of the current local time.
std::string FileTimeText() {
    kora::win32::SYSTEMTIME now{};
    kora::win32::GetLocalTime(&now);
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u_%02u_%02u_%02u", static_cast<unsigned>(now.wYear),
                  static_cast<unsigned>(now.wMonth), static_cast<unsigned>(now.wDay),
                  static_cast<unsigned>(now.wHour), static_cast<unsigned>(now.wMinute),
                  static_cast<unsigned>(now.wSecond));
    return text;
}

// Opens a file named by a Windows path for writing (truncating), creating
// its folder first. Null when it cannot be opened or is refused (a link, a
// second name, a non-regular file: kora::files says why, for this thread).
std::FILE* OpenForWriting(const std::string& windowsPath) {
    const std::filesystem::path native = kora::win32::WindowsToNativePath(windowsPath);
    if (native.has_parent_path()) {
        std::error_code ignored;
        // An error here can be ignored because the opening below fails as well when the folder is
        // missing.
        std::filesystem::create_directories(native.parent_path(), ignored);
    }
    return kora::files::OpenStream(native.string(), "w");
}

}  // namespace

const char* const CLogger::kSeparatorLine = "\n---------------------------------------------------\n";

CLogger& CLogger::Instance() {
    // Never destroyed: threads of the layer may still log while the process
    // ends; every line is flushed when it is written.
    // It is kept on purpose: once a library that carries it is unloaded, the
    // pointer is gone and the leak checker would count the logger as lost.
    static CLogger* const instance = [] {
        auto* logger = new CLogger();
        KORA_WENK_LOGGER_KEPT(logger);
        return logger;
    }();
    return *instance;
}

CLogger::CLogger() = default;
CLogger::~CLogger() {
    CloseFileLocked();
}

// Restarts the series under a new name, so its first file has no number. False means that the file
// could not be opened; while logging is off nothing is opened and the result is true.
bool CLogger::Open(const std::string& name, bool addTime) {
    std::lock_guard lock(m_Lock);
    if (m_FileOpen) {
        CloseFileLocked();
    }
    std::string full = name;
    if (addTime) {
        full += "-" + FileTimeText();
    }
    m_Name = full;
    m_FileCounter = 0;
    if (m_Enabled != 0) {
        OpenNextFileLocked();
        return m_File != nullptr;
    }
    return true;
}

// Leaves the stream itself open: with m_FileOpen cleared, the next write to a named log goes
// through OpenNextFileLocked, which closes the old stream first. The result is false in every
// case.
bool CLogger::Reset() {
    std::lock_guard lock(m_Lock);
    m_FileOpen = false;
    m_Block = "\n";
    return false;
}

// Leaves m_FileOpen as it is, so after closing an open log later lines are dropped instead of
// starting a new file, until a call such as Reset clears the flag.
bool CLogger::Close() {
    std::lock_guard lock(m_Lock);
    CloseFileLocked();
    return true;
}

void CLogger::CloseFileLocked() {
    if (m_File != nullptr)
        std::fclose(m_File);
    m_File = nullptr;
    // Rotation counts afresh with the next file.
    m_FileBytes = 0;
}

bool CLogger::Write(const std::string& text, int /*level*/) {
    std::lock_guard lock(m_Lock);
    return WriteLocked(text);
}

// Returns true on every path, even for a dropped line, so callers cannot learn of a loss from the
// result.
bool CLogger::WriteLocked(const std::string& text) {
    if (m_Enabled == 0) {
        return true;
    }
    if (!m_FileOpen) {
        if (m_Name.empty()) {
            std::string line = LineStamp() + ",\t" + text;
            // A line that would pass the limit is dropped whole; what is already held stays, and a
            // shorter line may still fit later.
            if (m_Memory.size() + line.size() <= kMemoryLimitBytes) {
                m_Memory += line;
            }
            return true;
        }
        OpenNextFileLocked();
    }
    if (m_File == nullptr) {
        return true;  // a file that did not open: the line is lost
    }
    // A text of one character, such as the "\n" that Flush passes, adds nothing to the file but
    // still reaches the rotation check below.
    if (text.size() > 1) {
        const std::string line = LineStamp() + ",\t" + text;
        if (std::fwrite(line.data(), 1, line.size(), m_File) != line.size() || std::fflush(m_File) != 0) {
            CloseFileLocked();  // a failed stream: later lines are lost
            return true;
        }
        m_FileBytes += line.size();
    }
    // Checked after the write, so a line is not split between files and a file can pass
    // kRotationBytes by up to one line.
    if (m_FileBytes > kRotationBytes) {
        CloseFileLocked();
        m_File = OpenForWriting(NextFileNameLocked());
    }
    return true;
}

void CLogger::OpenNextFileLocked() {
    CloseFileLocked();
    m_File = OpenForWriting(NextFileNameLocked());
    m_Block = "\n";
    // Set even when the opening failed; otherwise each later write would try again and use up
    // another file number.
    m_FileOpen = true;
}

void CLogger::StartSection(int id) {
    std::lock_guard lock(m_Lock);
    m_SectionStarts[id] = kora::win32::GetTickCount();
}

void CLogger::EndSection(const std::string& text, int id) {
    std::lock_guard lock(m_Lock);
    if (m_Enabled == 0) {
        return;  // the line would be dropped: do not format it
    }
    // Unsigned subtraction stays right when the tick count wraps: a start of 0xFFFFFF00 and an end
    // of 0x100 give 0x200, which is 512 ms or "0.512 sec".
    const std::uint32_t elapsed = kora::win32::GetTickCount() - m_SectionStarts[id];
    std::ostringstream line;
    // Keeps the decimal point a "." whatever the global locale is. The default precision is six
    // digits, so 1234567 ms reads "1234.57".
    line.imbue(std::locale::classic());
    line << text << " finished in " << static_cast<double>(elapsed) / 1000.0 << " sec" << "\n";
    WriteLocked(line.str());
}

bool CLogger::SaveMemoryTo(const std::string& path) {
    std::lock_guard lock(m_Lock);
    m_Memory += m_Block;
    // A collected line starts with a stamp of 9 characters plus ",\t", so fewer than 4 characters
    // means that no line was collected.
    if (m_Memory.size() < 4) {
        m_Memory.clear();
        m_Block.clear();
        return false;
    }
    if (m_FileOpen) {
        CloseFileLocked();
    }
    m_File = OpenForWriting(path);
    // Must be set before WriteLocked, which would otherwise append to memory or open the next
    // numbered file.
    m_FileOpen = true;
    const bool opened = m_File != nullptr;
    const std::string text = m_Memory;
    WriteLocked(text);
    m_Memory.clear();
    m_Block.clear();
    CloseFileLocked();
    // The next write goes to memory again, or to the next numbered file if a name is set.
    m_FileOpen = false;
    m_Block = "\n";
    // A refused or unopened file: the memory text is not written anywhere.
    return opened;
}

// The stream needs no flushing here, as WriteLocked does that after each line. With the usual "\n"
// block a file gains no text, but while no name is set the memory gains a stamped blank line of 12
// characters.
bool CLogger::Flush() {
    std::lock_guard lock(m_Lock);
    const std::string block = m_Block;
    WriteLocked(block);
    m_Block = "\n";
    return true;
}

// Flush locks m_Lock again on the same thread, so the lock has to be a recursive one. A non-zero
// suppress leaves just the two flushes.
void CLogger::Separator(const std::string& text, int suppress) {
    std::lock_guard lock(m_Lock);
    Flush();
    if (suppress == 0) {
        WriteLocked(kSeparatorLine);
        WriteLocked(text);
        WriteLocked(kSeparatorLine);
    }
    Flush();
}

bool CLogger::HasMemoryText() {
    std::lock_guard lock(m_Lock);
    return !m_Memory.empty();
}

// Neither opens nor closes a file: a current one stays in use until rotation or a reopening picks
// up the new name.
void CLogger::SetName(const std::string& name) {
    std::lock_guard lock(m_Lock);
    m_Name = name;
    m_FileCounter = 0;
}

std::string CLogger::NextFileName() {
    std::lock_guard lock(m_Lock);
    return NextFileNameLocked();
}

// Each call uses up a number, so NextFileName is more than a query. With m_Name "bus" the calls
// give "bus.txt", "bus_00000001.txt", "bus_00000002.txt".
std::string CLogger::NextFileNameLocked() {
    std::string name = m_Name;
    if (m_FileCounter != 0) {
        char counter[16];
        std::snprintf(counter, sizeof counter, "_%08d", m_FileCounter);
        name += counter;
    }
    name += ".txt";
    ++m_FileCounter;
    return name;
}

void CLogger::SetEnabled(int enabled) {
    std::lock_guard lock(m_Lock);
    m_Enabled = enabled;
}

int CLogger::IsEnabled() {
    std::lock_guard lock(m_Lock);
    return m_Enabled;
}

std::string CLogger::MemoryText() {
    std::lock_guard lock(m_Lock);
    return m_Memory;
}

void CLogger::ResetForTesting() {
    std::lock_guard lock(m_Lock);
    CloseFileLocked();
    m_FileOpen = false;
    m_Block = "\n";
    m_Memory.clear();
    m_SectionStarts.clear();
    m_Name.clear();
    m_FileCounter = 0;
    m_Enabled = 1;
}

// ---------------------------------------------------------------------------

CLoggerHelper::CLoggerHelper() : m_Logger(&CLogger::Instance()) {}

CLoggerHelper::~CLoggerHelper() = default;

std::string CLoggerHelper::Prefix() {
    std::lock_guard lock(m_NameLock);
    return m_Name.empty() ? std::string() : "[" + m_Name + "] ";
}

void CLoggerHelper::Open(const std::string& name, bool addTime) {
    if (SwitchedOn() && m_Logger != nullptr) {
        m_Logger->Open(name, addTime);
    }
}

void CLoggerHelper::Close() {
    if (SwitchedOn() && m_Logger != nullptr) {
        m_Logger->Close();
    }
}

void CLoggerHelper::LogAt(const std::string& text, const std::string& source, int line) {
    if (IsEnabled()) {
        Log(text + " (" + source + " at " + std::to_string(line) + " )");
    }
}

// IsEnabled and Prefix release m_NameLock before the logger takes m_Lock, so the two locks are not
// held together.
void CLoggerHelper::Log(const std::string& text) {
    if (IsEnabled()) {
        m_Logger->Write(Prefix() + text + "\n", 4);
    }
}

void CLoggerHelper::StartSection(int id) {
    if (SwitchedOn() && m_Logger != nullptr) {
        m_Logger->StartSection(id);
    }
}

// Adds no line end, since CLogger::EndSection puts one after the time.
void CLoggerHelper::EndSection(const std::string& text, int id) {
    if (IsEnabled()) {
        m_Logger->EndSection(Prefix() + text, id);
    }
}

void CLoggerHelper::Flush() {
    if (SwitchedOn() && m_Logger != nullptr) {
        m_Logger->Flush();
    }
}

void CLoggerHelper::SetName(const std::string& name) {
    std::lock_guard lock(m_NameLock);
    m_Name = name;
}

void CLoggerHelper::SetEnabled(bool enabled) {
    std::lock_guard lock(m_NameLock);
    m_Enabled = enabled;
}

bool CLoggerHelper::SwitchedOn() {
    std::lock_guard lock(m_NameLock);
    return m_Enabled;
}

bool CLoggerHelper::IsEnabled() {
    // A switched-off logger drops every line (it still keeps names, files
    // and section starts, hence SwitchedOn for the operations on those).
    return SwitchedOn() && m_Logger != nullptr && m_Logger->IsEnabled() != 0;
}

// Switches the shared CLogger and so affects every helper, while SetEnabled acts on this helper
// only.
void CLoggerHelper::SetLoggerEnabled(int enabled) {
    if (m_Logger != nullptr) {
        m_Logger->SetEnabled(enabled);
    }
}
