#pragma once
// The host's test manager of a session with its sequence manager, RF
// multiplexer manager and log-configuration manager. These record what the
// plug-ins tell them; the runner and tests read it back.

#include <string>
#include <utility>
#include <vector>

#include "kora_export.h"

class KORA_EXPORT KORA_SequenceMultiplexManager {
public:
    KORA_SequenceMultiplexManager();
    ~KORA_SequenceMultiplexManager();

    bool Enabled();
    // Routes the antenna numbers of a command; returns the scripted result
    // (true by default) and records the call.
    bool SwitchPath(std::vector<int> primary, std::vector<int> receive);

    // --- host side --------------------------------------------------------
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    void SetSwitchResult(bool result) { m_SwitchResult = result; }
    const std::vector<std::pair<std::vector<int>, std::vector<int>>>& GetSwitchCalls() const { return m_Calls; }

private:
    bool m_Enabled = false;
    bool m_SwitchResult = true;
    std::vector<std::pair<std::vector<int>, std::vector<int>>> m_Calls;
};

class KORA_EXPORT KORA_SequenceManager {
public:
    KORA_SequenceManager();
    ~KORA_SequenceManager();

    void SetCurrentTechnology(const char* technology);
    const char* GetCurrentTechnology() const { return m_Technology.c_str(); }
    void TestTime_AddBand(int band);
    KORA_SequenceMultiplexManager* GetMultiplexManager() { return &m_Multiplexer; }

    // --- host side --------------------------------------------------------
    const std::vector<std::string>& GetTechnologyHistory() const { return m_TechnologyHistory; }
    const std::vector<int>& GetBands() const { return m_Bands; }

private:
    std::string m_Technology;
    std::vector<std::string> m_TechnologyHistory;
    std::vector<int> m_Bands;
    KORA_SequenceMultiplexManager m_Multiplexer;
};

// Log-configuration manager. When m_ManagedMode is 1 the host chooses the file
// names of the libraries' logs and takes the finished files over; otherwise the
// libraries name their logs themselves in the log folder.
//  * HandleBRIXLogFiles(text, dlf, false) writes the two names (Windows form,
//    1024-byte buffers) "<folder>\<uut>_<start>_KORA_Log_BRIX.txt" and
//    "..._KORA_Log_BRIX_DLF.dlf"; (.., .., true) marks both finished.
//  * HandleEQUIPLogFile(name, false) writes "<folder>\<uut>_<start>_KORA_Log_EQUIP.txt";
//    (name, true) marks the equipment log finished.
// Finished files are listed in the result log. In names, every character of the
// UUT id and start time other than A-Z, a-z, 0-9, '-', '_' and '.' becomes '_'
// (the UUT id comes from the station file and must not leave the folder); a UUT
// id too long for the buffer is cut so that the name keeps its suffix; when not
// even that fits, the empty text is written and nothing is handed over.
// The end calls mark the latest unfinished file of each kind.
class KORA_EXPORT KORA_LogConfigurationManager {
public:
    KORA_LogConfigurationManager();
    ~KORA_LogConfigurationManager();

    void HandleBRIXLogFiles(char* textLogName, char* dlfLogName, bool end);
    void HandleEQUIPLogFile(char* name, bool finished);
    void AddTechnologyLabel(int label);

    unsigned char m_ManagedMode = 0;

    // --- host side --------------------------------------------------------
    void SetNaming(const std::string& windowsFolder, const std::string& uutId, const std::string& startTime);
    struct HandedFile {
        std::string kind;  // "BRIX", "DLF", "EQUIP"
        std::string path;  // Windows form, as handed to the library
        bool finished;
    };
    const std::vector<HandedFile>& GetFiles() const { return m_Files; }
    const std::vector<int>& GetTechnologyLabels() const { return m_TechnologyLabels; }

private:
    std::string Name(const char* suffix) const;
    void MarkFinished(const std::string& kind);
    std::string m_Folder;
    std::string m_UutId;
    std::string m_StartTime;
    std::vector<HandedFile> m_Files;
    std::vector<int> m_TechnologyLabels;
};

class KORA_EXPORT KORA_TestManager {
public:
    // The test manager of a session (a process-wide detached one for a null session).
    static KORA_TestManager* GetTestManager(void* session);

    KORA_TestManager();
    ~KORA_TestManager();

    KORA_SequenceManager* GetSequenceManagerHandle() { return &m_SequenceManager; }
    KORA_LogConfigurationManager* GetLCMHandle() { return &m_LogConfigurationManager; }

    // Service-bus DMC file path and log-compression hash file path.
    char m_WenkDmcFilePath[1024] = {};
    char m_WenkShrinkFilePath[1024] = {};

private:
    KORA_SequenceManager m_SequenceManager;
    KORA_LogConfigurationManager m_LogConfigurationManager;
};
