#include "KORA_LogServices.h"

#include "KORA_LogFiles.h"

#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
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

// The directives the libraries' messages are made of, formatted directly:
// %% and, without width, %s, %d, %i and %u (also with l, ll or z) and %f
// (precision up to 60, the flag 0 allowed: without a width it changes
// nothing) of a finite value. glibc's printf takes the slow multi-precision
// way for every %f, and a report writes a few dozen lines of them; to_chars
// writes the same digits (the exact value rounded half to even, as printf
// rounds it in the default rounding mode). Anything else, a null text or a
// message that would not fit makes it give up (false), and the caller
// formats the whole message with vsnprintf from its own copy of the
// arguments.
bool FormatDirect(char* out, size_t room, size_t& length, const char* format, va_list args)
    KORA_PRINTF_FORMAT(4, 0);

bool FormatDirect(char* out, size_t room, size_t& length, const char* format, va_list args) {
    char* at = out;
    char* const end = out + room - 1;  // the terminator's place
    const auto put = [&](const char* text, size_t n) {
        if (static_cast<size_t>(end - at) < n) {
            return false;
        }
        memcpy(at, text, n);
        at += n;
        return true;
    };
    const auto putNumber = [&](auto value) {
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        return put(digits, static_cast<size_t>(result.ptr - digits));
    };
    for (const char* f = format; *f != '\0';) {
        if (*f != '%') {
            const char* next = strchr(f, '%');
            const size_t n = next != nullptr ? static_cast<size_t>(next - f) : strlen(f);
            if (!put(f, n)) {
                return false;
            }
            f += n;
            continue;
        }
        ++f;
        if (*f == '%') {
            if (!put("%", 1)) {
                return false;
            }
            ++f;
            continue;
        }
        bool zeroFlag = false;
        while (*f == '0') {
            zeroFlag = true;
            ++f;
        }
        int precision = -1;
        if (*f == '.') {
            ++f;
            precision = 0;
            while (*f >= '0' && *f <= '9') {
                precision = precision * 10 + (*f - '0');
                if (precision > 60) {
                    return false;
                }
                ++f;
            }
        }
        int longs = 0;
        bool sizeType = false;
        if (*f == 'z') {
            sizeType = true;
            ++f;
        } else {
            while (*f == 'l' && longs < 2) {
                ++longs;
                ++f;
            }
        }
        const char conversion = *f++;
        if (conversion == 'f') {
            if (sizeType || longs > 1) {
                return false;
            }
            const double value = va_arg(args, double);
            if (!std::isfinite(value)) {
                return false;
            }
            char digits[400];  // the largest double in fixed notation, 60 decimals
            const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed,
                                              precision < 0 ? 6 : precision);
            if (result.ec != std::errc() || !put(digits, static_cast<size_t>(result.ptr - digits))) {
                return false;
            }
            continue;
        }
        // The flag 0 and a precision change integers and texts: not taken here.
        if (zeroFlag || precision >= 0) {
            return false;
        }
        bool fits = false;
        switch (conversion) {
            case 'd':
            case 'i':
                fits = sizeType       ? putNumber(va_arg(args, ssize_t))
                       : longs == 2   ? putNumber(va_arg(args, long long))
                       : longs == 1   ? putNumber(va_arg(args, long))
                                      : putNumber(va_arg(args, int));
                break;
            case 'u':
                fits = sizeType       ? putNumber(va_arg(args, size_t))
                       : longs == 2   ? putNumber(va_arg(args, unsigned long long))
                       : longs == 1   ? putNumber(va_arg(args, unsigned long))
                                      : putNumber(va_arg(args, unsigned int));
                break;
            case 's': {
                if (sizeType || longs > 0) {
                    return false;
                }
                const char* text = va_arg(args, const char*);
                fits = text != nullptr && put(text, strlen(text));
                break;
            }
            default:
                return false;
        }
        if (!fits) {
            return false;
        }
    }
    *at = '\0';
    length = static_cast<size_t>(at - out);
    return true;
}

std::string FormatText(const char* format, va_list args) {
    char buffer[kMessageBufferSize];
    buffer[0] = '\0';
    if (format != nullptr) {
        va_list direct;
        va_copy(direct, args);
        size_t length = 0;
        const bool done = FormatDirect(buffer, sizeof(buffer), length, format, direct);
        va_end(direct);
        if (done) {
            return std::string(buffer, length);
        }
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
