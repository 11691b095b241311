/*
 * Keeps the managers' state in memory: switch calls, technologies, bands, labels and the log files
 * handed out. The log part builds names from a folder, a UUT id and a start time, writes them into
 * the caller's buffers and remembers each until a later call marks it finished. SetNaming has to
 * come before the names are requested, because they are built from what it stored.
 */
#include "KORA_TestManager.h"

#include <algorithm>
#include <cstring>

#include "KORA_SessionServices.h"

namespace {

constexpr size_t kNameBufferSize = 1024;  // the libraries' file-name buffers

// A UUT id or time text comes from the station file: in a file name it keeps
// only characters that cannot leave the log folder or confuse a shell.
std::string FileNamePart(const std::string& text) {
    std::string part = text;
    for (char& c : part) {
        // Each refused byte becomes one '_', so the length stays the same: "A/B 1" gives "A_B_1".
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '_' || c == '.';
        if (!keep) {
            c = '_';
        }
    }
    return part;
}

// The buffer must hold 1024 bytes, as its real size is not passed in. An empty name still writes
// the terminator, so the caller gets an empty string.
void WriteName(char* buffer, const std::string& name) {
    if (buffer == nullptr) {
        return;
    }
    const size_t n = std::min(name.size(), kNameBufferSize - 1);
    memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
}

}  // namespace

// --- KORA_SequenceMultiplexManager ------------------------------------------

KORA_SequenceMultiplexManager::KORA_SequenceMultiplexManager() = default;
KORA_SequenceMultiplexManager::~KORA_SequenceMultiplexManager() = default;

bool KORA_SequenceMultiplexManager::Enabled() {
    return m_Enabled;
}

// Notes both lists and returns the preset result, whatever the paths are.
bool KORA_SequenceMultiplexManager::SwitchPath(std::vector<int> primary, std::vector<int> receive) {
    m_Calls.emplace_back(std::move(primary), std::move(receive));
    return m_SwitchResult;
}

// --- KORA_SequenceManager ---------------------------------------------------

KORA_SequenceManager::KORA_SequenceManager() = default;
KORA_SequenceManager::~KORA_SequenceManager() = default;

void KORA_SequenceManager::SetCurrentTechnology(const char* technology) {
    m_Technology = technology ? technology : "";
    // Each call adds an entry, even when the technology is unchanged.
    m_TechnologyHistory.push_back(m_Technology);
}

void KORA_SequenceManager::TestTime_AddBand(int band) {
    m_Bands.push_back(band);
}

// --- KORA_LogConfigurationManager -------------------------------------------

KORA_LogConfigurationManager::KORA_LogConfigurationManager() = default;
KORA_LogConfigurationManager::~KORA_LogConfigurationManager() = default;

void KORA_LogConfigurationManager::SetNaming(const std::string& windowsFolder, const std::string& uutId,
                                             const std::string& startTime) {
    // The folder is stored unfiltered, because FileNamePart would turn its separators into '_'.
    m_Folder = windowsFolder;
    m_UutId = FileNamePart(uutId);
    m_StartTime = FileNamePart(startTime);
}

// The folder C:\Log, the id A_1, the start T1 and the suffix _KORA_Log_EQUIP.txt give
// C:\Log\A_1_T1_KORA_Log_EQUIP.txt.
std::string KORA_LogConfigurationManager::Name(const char* suffix) const {
    std::string prefix = m_Folder;
    if (!prefix.empty() && prefix.back() != '\\') {
        prefix += '\\';
    }
    const std::string tail = "_" + m_StartTime + suffix;
    // Equality counts as too long because of the terminator. Passing this test also keeps the
    // unsigned subtraction for room from wrapping.
    if (prefix.size() + tail.size() >= kNameBufferSize) {
        return std::string();  // no room for a whole name: the library gets none
    }
    // A long UUT id is cut so that the name keeps its kind suffix and fits.
    const size_t room = kNameBufferSize - 1 - prefix.size() - tail.size();
    // With 40 bytes of prefix and tail, up to 983 bytes of the id are kept.
    return prefix + m_UutId.substr(0, room) + tail;
}

void KORA_LogConfigurationManager::MarkFinished(const std::string& kind) {
    // Searches from the newest entry back, so an end call closes the latest open file of its kind;
    // without one it does nothing.
    for (auto it = m_Files.rbegin(); it != m_Files.rend(); ++it) {
        if (it->kind == kind && !it->finished) {
            it->finished = true;
            return;
        }
    }
}

void KORA_LogConfigurationManager::HandleBRIXLogFiles(char* textLogName, char* dlfLogName, bool end) {
    // An end call leaves both name buffers untouched.
    if (end) {
        MarkFinished("BRIX");
        MarkFinished("DLF");
        return;
    }
    const std::string text = Name("_KORA_Log_BRIX.txt");
    const std::string dlf = Name("_KORA_Log_BRIX_DLF.dlf");
    WriteName(textLogName, text);
    WriteName(dlfLogName, dlf);
    // A file is remembered only if its name reached the caller: a null buffer or a name that did
    // not fit adds no entry.
    if (textLogName != nullptr && !text.empty()) {
        m_Files.push_back(HandedFile{"BRIX", text, false});
    }
    if (dlfLogName != nullptr && !dlf.empty()) {
        m_Files.push_back(HandedFile{"DLF", dlf, false});
    }
}

void KORA_LogConfigurationManager::HandleEQUIPLogFile(char* name, bool finished) {
    if (finished) {
        MarkFinished("EQUIP");
        return;
    }
    const std::string path = Name("_KORA_Log_EQUIP.txt");
    WriteName(name, path);
    if (name != nullptr && !path.empty()) {
        m_Files.push_back(HandedFile{"EQUIP", path, false});
    }
}

void KORA_LogConfigurationManager::AddTechnologyLabel(int label) {
    m_TechnologyLabels.push_back(label);
}

// --- KORA_TestManager -------------------------------------------------------

KORA_TestManager* KORA_TestManager::GetTestManager(void* session) {
    // The manager is a member of the session's services object, so the caller must not delete the
    // pointer.
    return &KORA_SessionServices::Of(session).testManager;
}

KORA_TestManager::KORA_TestManager() = default;
KORA_TestManager::~KORA_TestManager() = default;
