#include "KORA_LogServices.h"

#include "KORA_LogFiles.h"

#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <ctime>

namespace {

constexpr size_t kFolderBufferSize = 1024;   // the plug-ins' buffer of get_SourceFolderName
constexpr size_t kMessageBufferSize = 8192;  // longer messages are cut

// One line per call: line breaks inside a message become blanks. Most
// messages have none, which two memchr scans find out at once.
void FlattenLineBreaks(std::string& text) {
    for (const char lineBreak : {'\r', '\n'}) {
        char* at = text.data();
        char* const end = at + text.size();
        while ((at = static_cast<char*>(memchr(at, lineBreak, static_cast<size_t>(end - at)))) != nullptr) {
            *at++ = ' ';
        }
    }
}

// The length of the first `cut` bytes of a longer text, less a UTF-8
// sequence that the cut would split.
size_t TrimSplitSequence(const char* text, size_t cut) {
    // Back up over continuation bytes (at most three) to the lead byte of the last sequence.
    size_t lead = cut;
    while (lead > 0 && cut - lead < 3 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) {
        --lead;
    }
    if (lead == 0) {
        return cut;
    }
    const unsigned char c = static_cast<unsigned char>(text[lead - 1]);
    size_t need = 1;
    if ((c & 0xE0) == 0xC0) {
        need = 2;
    } else if ((c & 0xF0) == 0xE0) {
        need = 3;
    } else if ((c & 0xF8) == 0xF0) {
        need = 4;
    }
    return cut - (lead - 1) < need ? lead - 1 : cut;  // a sequence that does not fit whole is dropped
}

// Length of `text` cut to at most `limit` bytes without splitting a UTF-8 sequence.
size_t CutLength(const char* text, size_t length, size_t limit) {
    return length <= limit ? length : TrimSplitSequence(text, limit);
}

std::string TimeStamp() {
    struct timeval now {};
    gettimeofday(&now, nullptr);
    struct tm local {};
    time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
    char text[40];
    const size_t n = strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
    snprintf(text + n, sizeof(text) - n, ".%03d", static_cast<int>(now.tv_usec / 1000));
    return text;
}

// The text of a printf-style message, cut to the message buffer without
// splitting a UTF-8 sequence (Write makes it one line).
std::string FormatText(const char* format, va_list args) KORA_PRINTF_FORMAT(1, 0);

std::string FormatText(const char* format, va_list args) {
    char buffer[kMessageBufferSize];
    buffer[0] = '\0';
    if (format != nullptr) {
        const int needed = vsnprintf(buffer, sizeof(buffer), format, args);
        if (needed < 0) {
            buffer[0] = '\0';
        } else if (static_cast<size_t>(needed) >= sizeof(buffer)) {
            buffer[TrimSplitSequence(buffer, sizeof(buffer) - 1)] = '\0';  // cut
        }
    }
    return std::string(buffer);
}

}  // namespace

// --- KORA_LogServices -------------------------------------------------------

KORA_LogServices::KORA_LogServices() = default;

KORA_LogServices::~KORA_LogServices() {
    CloseHostLog();
}

void KORA_LogServices::get_SourceFolderName(char* buffer) {
    if (buffer == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    const size_t n = CutLength(m_SourceFolder.data(), m_SourceFolder.size(), kFolderBufferSize - 1);
    memcpy(buffer, m_SourceFolder.data(), n);
    buffer[n] = '\0';
}

void KORA_LogServices::RegistEquipLogFile(FILE* file) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_EquipLog = file;
}

void KORA_LogServices::RegistInstruHandle(int* handleAddress) {
    if (handleAddress == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (std::find(m_InstrumentHandles.begin(), m_InstrumentHandles.end(), handleAddress) ==
        m_InstrumentHandles.end()) {
        m_InstrumentHandles.push_back(handleAddress);
    }
}

void KORA_LogServices::Write(KORA_LogKind kind, int code, const std::string& text) {
    Write(kind, code, text.substr(0, CutLength(text.data(), text.size(), kMessageBufferSize - 1)));
}

void KORA_LogServices::Write(KORA_LogKind kind, int code, std::string&& text) {
    text.resize(CutLength(text.data(), text.size(), kMessageBufferSize - 1));
    FlattenLineBreaks(text);
    KORA_LogLine line{kind, kind == KORA_LogKind::Log ? 0 : code, std::move(text)};

    std::function<void(const KORA_LogLine&)> echo;
    KORA_LogLine echoed;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_HostLog != nullptr) {
            const std::string stamp = TimeStamp();
            if (fprintf(m_HostLog, "%s %-5s %d %s\n", stamp.c_str(),
                        kind == KORA_LogKind::Log ? "LOG" : "ERROR", line.code, line.text.c_str()) < 0 ||
                fflush(m_HostLog) != 0) {
                m_HostLogFailed = true;
            }
        }
        if (m_Echo) {
            echo = m_Echo;
            echoed = line;
        }
        m_Lines.push_back(std::move(line));
    }
    // Outside the lock, so that an echo that logs again cannot dead-lock.
    if (echo) {
        echo(echoed);
    }
}

void KORA_LogServices::SetSourceFolderName(const std::string& windowsFolder) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_SourceFolder = windowsFolder;
}

std::string KORA_LogServices::GetSourceFolderName() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_SourceFolder;
}

bool KORA_LogServices::OpenHostLog(const std::string& nativePath, std::string* error) {
    CloseHostLog();
    const int fd = kora_host::CreateNewFile(nativePath);
    FILE* file = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (file == nullptr) {
        const int code = errno;
        if (fd >= 0) {
            close(fd);
            unlink(nativePath.c_str());
        }
        if (error != nullptr) {
            *error = kora_host::CreateErrorText(nativePath, code);
        }
        return false;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_HostLog = file;
    m_HostLogPath = nativePath;
    m_HostLogFailed = false;
    return true;
}

void KORA_LogServices::CloseHostLog() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_HostLog != nullptr) {
        if (fsync(fileno(m_HostLog)) != 0 && errno != EINVAL) {
            m_HostLogFailed = true;
        }
        if (fclose(m_HostLog) != 0) {
            m_HostLogFailed = true;
        }
        m_HostLog = nullptr;
    }
}

bool KORA_LogServices::PublishHostLog(const std::string& finalPath, std::string* error) {
    const auto fail = [&](const std::string& text) {
        if (error != nullptr) {
            *error = text;
        }
        return false;
    };
    CloseHostLog();
    std::string path;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        path = m_HostLogPath;
        if (path.empty()) {
            return fail("no host log is open");
        }
        if (m_HostLogFailed) {
            return fail("it could not be written completely; what there is stays in " + path);
        }
        m_HostLogPath.clear();
    }
    if (const int code = kora_host::PublishWithoutReplacing(path, finalPath); code != 0) {
        return fail("cannot rename " + path + " to " + finalPath + ": " + kora_host::ErrorText(code));
    }
    kora_host::SyncFolderOf(finalPath);
    return true;
}

void KORA_LogServices::DiscardHostLog() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_HostLog != nullptr) {
        // Only the file this sink made goes, whatever else took the name since.
        if (kora_host::NamesFile(m_HostLogPath, fileno(m_HostLog))) {
            unlink(m_HostLogPath.c_str());
        }
        fclose(m_HostLog);
        m_HostLog = nullptr;
    }
    m_HostLogPath.clear();
}

bool KORA_LogServices::HostLogFailed() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_HostLogFailed;
}

void KORA_LogServices::SetEcho(std::function<void(const KORA_LogLine&)> echo) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Echo = std::move(echo);
}

std::vector<KORA_LogLine> KORA_LogServices::GetLines() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Lines;
}

void KORA_LogServices::ClearLines() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Lines.clear();
}

FILE* KORA_LogServices::GetEquipLogFile() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_EquipLog;
}

std::vector<int*> KORA_LogServices::GetInstrumentHandleAddresses() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_InstrumentHandles;
}

KORA_LogServices& KORA_LogServices::Fallback() {
    // Never destroyed: libraries may log from their own static destructors.
    static KORA_LogServices* fallback = new KORA_LogServices();
    return *fallback;
}

// --- KORA_LogServicesHelper -------------------------------------------------

KORA_LogServicesHelper::KORA_LogServicesHelper() = default;
KORA_LogServicesHelper::KORA_LogServicesHelper(std::shared_ptr<KORA_LogServices> services)
    : m_Services(std::move(services)) {}
KORA_LogServicesHelper::KORA_LogServicesHelper(const KORA_LogServicesHelper&) = default;
KORA_LogServicesHelper& KORA_LogServicesHelper::operator=(const KORA_LogServicesHelper&) = default;
KORA_LogServicesHelper::~KORA_LogServicesHelper() = default;

void KORA_LogServicesHelper::Log(const char* format, ...) const {
    va_list args;
    va_start(args, format);
    std::string text = FormatText(format, args);
    va_end(args);
    GetLogServices()->Write(KORA_LogKind::Log, 0, std::move(text));
}

void KORA_LogServicesHelper::Error(int code, const char* format, ...) const {
    va_list args;
    va_start(args, format);
    std::string text = FormatText(format, args);
    va_end(args);
    GetLogServices()->Write(KORA_LogKind::Error, code, std::move(text));
}

KORA_LogServices* KORA_LogServicesHelper::GetLogServices() const {
    return m_Services ? m_Services.get() : &KORA_LogServices::Fallback();
}
