// The entries of the equipment log.
#include "EquipmentLog.h"

#include "EquipmentConfigString.h"
#include "kora/win32_time.h"

namespace {

// "<mm>:<ss>:<mmm>\t" of the local time now.
void WriteTime(std::FILE* file) {
    kora::win32::SYSTEMTIME now{};
    kora::win32::GetLocalTime(&now);
    std::fprintf(file, "%02d:%02d:%03d\t", now.wMinute, now.wSecond, now.wMilliseconds);
}

void WriteText(std::FILE* file, std::string_view text) {
    // A string_view need not end in NUL, so the size is passed explicitly; embedded NULs are
    // written too.
    std::fwrite(text.data(), 1, text.size(), file);
}

}  // namespace

KORA_Equipment_PrivateData_TYPE::~KORA_Equipment_PrivateData_TYPE() {
    Close();
}

void KORA_Equipment_PrivateData_TYPE::Close() {
    if (m_logFile != nullptr) {
        std::fclose(m_logFile);
        // Clearing the pointer makes a second Close, or the destructor after a Close, do nothing
        // instead of closing the stream twice.
        m_logFile = nullptr;
    }
}

void KORA_Equipment_PrivateData_TYPE::LogWrite(std::string_view command) {
    std::FILE* file = m_logFile;
    if (file == nullptr)
        return;
    WriteText(file, "---WRITE---\n");
    // Flushing after each part hands it to the system, so a crash of the process loses little of
    // the log.
    std::fflush(file);
    WriteTime(file);
    // The command "A;;B" becomes the lines "A;" and "B;"; only the first carries the time.
    const std::vector<std::string> pieces = EquipmentConfigString::SplitDropEmpty(command, ";");
    if (pieces.empty()) {
        // A command of no pieces still ends its time line.
        WriteText(file, "\n");
        std::fflush(file);
    }
    for (const std::string& piece : pieces) {
        WriteText(file, piece);
        WriteText(file, ";\n");
        std::fflush(file);
    }
}

void KORA_Equipment_PrivateData_TYPE::LogRead(std::string_view answer) {
    std::FILE* file = m_logFile;
    if (file == nullptr)
        return;
    WriteText(file, "---READ---\n");
    WriteTime(file);
    // Unlike a command, an answer is written undivided, even when it contains semicolons.
    WriteText(file, answer);
    WriteText(file, "\n");
    std::fflush(file);
}
