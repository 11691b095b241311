// A test plug-in for the runner: it registers the five algorithm names, records
// every call it receives and fails where its device configuration says. It uses
// the host headers only.
//
// Built twice (compile definitions):
//   KORA_Device_Test_Recorder   tag A: all five names for "KORA_DEVICE_VANTOR_MOBILE"
//                               and "KORA_DEVICE_TEST_TESTER";
//   KORA_Device_Test_RecorderB  tag B: every name but INIT for "KORA_DEVICE_TEST_TESTER_B".
//
// The record file is named by the repository item "TEST_RECORDER_FILE" (the
// factory writes to it before any device is bound). One line per event, fields
// separated by tabs:
//   session <tag> <n>                 fnKORA_SetSession, n-th session of this load
//   session-again <tag>               a further call for the same session
//   create <id> <ALG> <test>          CreateAlgorithm (ALG without the common prefix)
//   call <id> <device> <Op> <segment> <fail flag> <no-data flag>
//   attr <id> <device> <name> <value> <taken 1|0>
//   facts <id> <device> key=value ... (at Initialize: what the plug-ins read of the host)
//   lcm <id> <device> <name>          the equipment log name the host handed out
//   delete <tag> <count>              DeleteAlgorithms
//   destroy <id>                      an algorithm's destructor
//   release <tag>                     the factory's release callback
//   unload <tag>                      the library is unloaded
//
// Device configuration ('|'-separated KEY=value items, lists ','-separated):
//   name=<label>          device label in the record (default: the device type)
//   consume=<names>|*     the attribute names AddAttribute takes (the sequence
//                         control also takes ACTIVATE_SEQUENCE_MODE)
//   false=<specs>         return false           } a spec is Op@ALG or Op@ALG#test,
//   throw=<specs>         throw KORA_Exception   } ALG a short name or *, test the
//   throwstd=<specs>      throw std::runtime_error } 1-based test of the session;
//   throwother=<specs>    throw an int            } Op may be ClearData
//   throwapp=<specs>      throw CApplicationException }
//   throwbrix=<specs>     throw CBRIX_Exception       }
//   failflag=<specs>      set the device's fail flag
//   nodata=<specs>        set the device's "no data collected" flag
//   refuse=<names>        AddAttribute throws KORA_Exception for these names
//   logerror=<specs>      log an Error line "<Op>: <error text>" (before any
//                         failure the same call injects)
//   errortext=<text>      the error text (default: two lines, the second
//                         ending in an ESC sequence, as a careless plug-in
//                         might log them)
//   lcm=1                 the sequence control takes an equipment log name at
//                         Initialize and hands the file over at Shutdown
//   hold=<specs>          record "held <id>", wait until the file "<record
//                         file>.release" exists (at most 60 s), record
//                         "released <id>", then go on
//   exit=<specs>          call exit(0)
//   results=<n>@<ALG>     the Report of ALG writes n double results with limits
//                         (instead of its one segment result)
// Environment: KORA_TEST_RECORDER_CREATE=null:<ALG> or throw:<ALG> makes
// CreateAlgorithm fail for that name.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "ApplicationException.h"
#include "BRIX_Exception.h"
#include "KORA_Core_DLL.h"

#ifndef RECORDER_TAG
#error RECORDER_TAG must be defined
#endif

namespace {

const std::string kPrefix = "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_";
std::string g_RecordFile;
int g_Sessions = 0;

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find(separator, start);
        const std::string piece =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!piece.empty())
            out.push_back(piece);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
    for (const std::string& entry : list) {
        if (entry == item)
            return true;
    }
    return false;
}

void Record(const std::vector<std::string>& fields) {
    if (g_RecordFile.empty())
        return;
    FILE* file = std::fopen(g_RecordFile.c_str(), "a");
    if (file == nullptr)
        return;
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i)
            line += '\t';
        line += fields[i];
    }
    line += '\n';
    std::fputs(line.c_str(), file);
    std::fclose(file);
}

struct DeviceConfig {
    std::string name;
    std::vector<std::string> consume;
    bool consumeAll = false;
    std::vector<std::string> falseAt, throwAt, throwStdAt, throwOtherAt, throwAppAt, throwBrixAt, failFlagAt,
        noDataAt, refuse, holdAt, exitAt, logErrorAt;
    std::string errorText = "cannot reach TCPIP0::192.0.2.7::5025::SOCKET\n(timed out)\x1b[7m";
    bool lcm = false;
    int results = 0;
    std::string resultsAt;
};

DeviceConfig ParseConfig(const char* text) {
    DeviceConfig config;
    for (const std::string& item : Split(text ? text : "", '|')) {
        const size_t eq = item.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = item.substr(0, eq);
        const std::string value = item.substr(eq + 1);
        const std::vector<std::string> list = Split(value, ',');
        if (key == "name")
            config.name = value;
        else if (key == "consume") {
            config.consume = list;
            config.consumeAll = value == "*";
        } else if (key == "false")
            config.falseAt = list;
        else if (key == "throw")
            config.throwAt = list;
        else if (key == "throwstd")
            config.throwStdAt = list;
        else if (key == "throwother")
            config.throwOtherAt = list;
        else if (key == "throwapp")
            config.throwAppAt = list;
        else if (key == "throwbrix")
            config.throwBrixAt = list;
        else if (key == "failflag")
            config.failFlagAt = list;
        else if (key == "nodata")
            config.noDataAt = list;
        else if (key == "refuse")
            config.refuse = list;
        else if (key == "lcm")
            config.lcm = value == "1";
        else if (key == "hold")
            config.holdAt = list;
        else if (key == "exit")
            config.exitAt = list;
        else if (key == "logerror")
            config.logErrorAt = list;
        else if (key == "errortext")
            config.errorText = value;
        else if (key == "results" && value.find('@') != std::string::npos) {
            config.results = std::atoi(value.c_str());
            config.resultsAt = value.substr(value.find('@') + 1);
        }
    }
    return config;
}

// "Op@ALG" or "Op@ALG#test".
bool Matches(const std::vector<std::string>& specs, const std::string& op, const std::string& algorithm,
             int test) {
    for (const std::string& spec : specs) {
        const size_t at = spec.find('@');
        if (at == std::string::npos || spec.substr(0, at) != op)
            continue;
        std::string rest = spec.substr(at + 1);
        int wantedTest = 0;
        if (const size_t hash = rest.find('#'); hash != std::string::npos) {
            wantedTest = std::atoi(rest.c_str() + hash + 1);
            rest = rest.substr(0, hash);
        }
        if ((rest == "*" || rest == algorithm) && (wantedTest == 0 || wantedTest == test))
            return true;
    }
    return false;
}

class RecorderAlgorithm : public KORA_Algorithm {
  public:
    RecorderAlgorithm(void* session, std::string algorithm, std::string id, int test)
        : KORA_Algorithm(session), m_Algorithm(std::move(algorithm)), m_Id(std::move(id)), m_Test(test) {}
    ~RecorderAlgorithm() override { Record({"destroy", m_Id}); }

    bool ClearData() override {
        KORA_Algorithm::ClearData();
        return Op("ClearData");
    }

    bool AddAttribute(const char* name, const char* value) override {
        const DeviceConfig& config = Config();
        const std::string text = name ? name : "";
        const bool taken = KORA_Algorithm::AddAttribute(name, value) || config.consumeAll ||
                           Contains(config.consume, text) ||
                           (m_Algorithm == "COMMON_SEQUENCE_CONTROL" && text == "ACTIVATE_SEQUENCE_MODE");
        Record({"attr", m_Id, Device(), text, value ? value : "", taken ? "1" : "0"});
        if (Contains(config.refuse, text)) {
            throw KORA_Exception("Invalid " + text + " (" + (value ? value : "") + ")", 0);
        }
        return taken;
    }

    bool Initialize() override { return Op("Initialize"); }
    bool PreSequence() override { return Op("PreSequence"); }
    bool Configure() override { return Op("Configure"); }
    bool Execute() override { return Op("Execute"); }
    bool Collect() override { return Op("Collect"); }
    bool Process() override { return Op("Process"); }
    bool Report() override { return Op("Report"); }
    bool PostSequence() override { return Op("PostSequence"); }
    bool ResetActions() override { return Op("ResetActions"); }
    bool Shutdown() override { return Op("Shutdown"); }

  private:
    const DeviceConfig& Config() {
        if (!m_Parsed) {
            m_Config = ParseConfig(m_pDevice ? m_pDevice->GetDeviceConfig() : "");
            m_Parsed = true;
        }
        return m_Config;
    }

    std::string Device() {
        const DeviceConfig& config = Config();
        if (!config.name.empty())
            return config.name;
        return m_pDevice ? m_pDevice->GetDeviceType() : "?";
    }

    void Facts() {
        void* session = GetHostSession();
        char start[32] = {};
        KORA_TimeHelper::SequenceStartTime_String_Get(session, start);
        char folder[1024] = {};
        if (KORA_LogServices* logs = m_LogServicesHelper.GetLogServices())
            logs->get_SourceFolderName(folder);
        KORA_LogConfigurationManager* lcm = KORA_TestManager::GetTestManager(session)->GetLCMHandle();
        Record(
            {"facts", m_Id, Device(), std::string("uut=") + (m_pDevice ? m_pDevice->GetLogUUT_ID() : ""),
             "repository_uut=" + KORA_RepositoryManager::getRepositoryObject(session)->get(
                                     KORA_RepositoryManager::KORA_REPOSITORY_UUT_ID),
             std::string("start=") + (m_pDevice ? m_pDevice->GetLogStartTime() : ""),
             std::string("session_start=") + start, std::string("folder=") + folder,
             "pack=" + std::to_string(m_pDevice ? m_pDevice->GetResponsePayloadPack() : -1),
             "transfer=" + std::to_string(m_pDevice ? m_pDevice->GetResponsePayloadTransfer() : -1),
             std::string("pathloss=") +
                 (m_pDeviceGroup && m_pDeviceGroup->GetResourceByName("KORA_RESOURCE_PATHLOSSMANAGER")
                      ? "yes"
                      : "no"),
             std::string("xml=") + (GetXML_Logger() ? "yes" : "no"),
             "managed=" + std::to_string(lcm->m_ManagedMode),
             "repository_station=" +
                 KORA_RepositoryManager::getRepositoryObject(session)->get("STATION_ITEM"),
             "repository_dut0=" + KORA_RepositoryManager::getRepositoryObject(session)->get("DUT_ITEM", 0)});
    }

    bool Op(const std::string& op) {
        const DeviceConfig& config = Config();
        Record({"call", m_Id, Device(), op, std::to_string(GetAlgorithmSegmentID()),
                std::to_string(m_pDevice ? m_pDevice->m_FailFlag : 0),
                std::to_string(m_pDevice ? m_pDevice->m_NoDataCollectedFlag : 0)});
        const bool sequenceControl = m_Algorithm == "COMMON_SEQUENCE_CONTROL";
        if (op == "Initialize")
            Facts();
        m_LogServicesHelper.Log("recorder %s %s %s", m_Id.c_str(), m_Algorithm.c_str(), op.c_str());
        if (config.lcm && sequenceControl && (op == "Initialize" || op == "Shutdown")) {
            KORA_LogConfigurationManager* lcm =
                KORA_TestManager::GetTestManager(GetHostSession())->GetLCMHandle();
            char name[1024] = {};
            if (op == "Initialize") {
                lcm->HandleEQUIPLogFile(name, false);
                Record({"lcm", m_Id, Device(), name});
            } else {
                lcm->HandleEQUIPLogFile(name, true);
            }
        }
        if (m_pDevice && Matches(config.failFlagAt, op, m_Algorithm, m_Test))
            m_pDevice->m_FailFlag = 1;
        if (m_pDevice && Matches(config.noDataAt, op, m_Algorithm, m_Test))
            m_pDevice->m_NoDataCollectedFlag = 1;
        if (Matches(config.holdAt, op, m_Algorithm, m_Test)) {
            Record({"held", m_Id});
            const std::string release = g_RecordFile + ".release";
            for (int i = 0; i < 12000; ++i) {
                if (FILE* file = std::fopen(release.c_str(), "r")) {
                    std::fclose(file);
                    break;
                }
                usleep(5000);
            }
            Record({"released", m_Id});
        }
        if (Matches(config.exitAt, op, m_Algorithm, m_Test))
            std::exit(0);
        if (Matches(config.logErrorAt, op, m_Algorithm, m_Test))
            m_LogServicesHelper.Error(3, "%s: %s", op.c_str(), config.errorText.c_str());
        if (op == "Report") {
            if (KORA_XML_Logger* xml = GetXML_Logger()) {
                xml->BeginTest(Device() + " " + m_Algorithm, m_Test, 0);
                if (config.results > 0 && config.resultsAt == m_Algorithm) {
                    for (int i = 0; i < config.results; ++i) {
                        xml->AddDoubleResult("result " + std::to_string(i), -40.0 + 0.25 * i, "dB", 0, 10,
                                             true);
                        xml->SetLimits(-60.0, -30.0);
                        xml->SetPassFail(true);
                    }
                } else {
                    xml->AddIntResult("segment", static_cast<int>(GetAlgorithmSegmentID()), "", 0, 10, true);
                }
                xml->SetVerdict(m_pDevice == nullptr || m_pDevice->m_FailFlag == 0);
            }
        }
        if (Matches(config.throwAt, op, m_Algorithm, m_Test))
            throw KORA_Exception("injected failure in " + op, 7);
        if (Matches(config.throwStdAt, op, m_Algorithm, m_Test))
            throw std::runtime_error("injected std failure in " + op);
        if (Matches(config.throwOtherAt, op, m_Algorithm, m_Test))
            throw 42;
        if (Matches(config.throwAppAt, op, m_Algorithm, m_Test))
            throw CApplicationException("GENERAL_EXCEPTION", "injected application failure in " + op);
        if (Matches(config.throwBrixAt, op, m_Algorithm, m_Test))
            throw CBRIX_Exception("GENERAL_EXCEPTION", "injected handset failure in " + op, "", -1);
        return !Matches(config.falseAt, op, m_Algorithm, m_Test);
    }

    std::string m_Algorithm;
    std::string m_Id;
    int m_Test;
    bool m_Parsed = false;
    DeviceConfig m_Config;
};

class RecorderFactory : public KORA_AlgorithmFactory {
  public:
    explicit RecorderFactory(void* session) : m_Session(session) { RegisterAlgorithms(); }

    KORA_Algorithm* CreateAlgorithm(const char* name) override {
        const std::string full = name ? name : "";
        if (full.compare(0, kPrefix.size(), kPrefix) != 0)
            return nullptr;
        const std::string algorithm = full.substr(kPrefix.size());
        if (!Contains(Split(RECORDER_ALGORITHMS, ','), algorithm))
            return nullptr;
        if (const char* env = std::getenv("KORA_TEST_RECORDER_CREATE")) {
            const std::string how(env);
            if (how == "null:" + algorithm)
                return nullptr;
            if (how == "throw:" + algorithm)
                throw std::runtime_error("injected CreateAlgorithm failure");
        }
        if (algorithm == "COMMON_SEQUENCE_CONTROL")
            ++m_Tests;
        const std::string id = std::string(RECORDER_TAG) + std::to_string(++m_Created);
        Record({"create", id, algorithm, std::to_string(m_Tests)});
        auto* object = new RecorderAlgorithm(m_Session, algorithm, id, m_Tests);
        m_Algorithms.push_back(object);
        return object;
    }

    bool DeleteAlgorithms() override {
        Record({"delete", RECORDER_TAG, std::to_string(m_Algorithms.size())});
        for (KORA_Algorithm* algorithm : m_Algorithms)
            delete algorithm;
        m_Algorithms.clear();
        return true;
    }

    bool RegisterAlgorithms() override {
        bool ok = true;
        for (const std::string& type : Split(RECORDER_TYPES, ',')) {
            for (const std::string& algorithm : Split(RECORDER_ALGORITHMS, ',')) {
                const std::string full = kPrefix + algorithm;
                ok = KORA_AlgorithmFactoryManager::RegisterFactory(m_Session, type.c_str(), full.c_str(),
                                                                   this) &&
                     ok;
            }
        }
        return ok;
    }

  private:
    void* m_Session;
    int m_Tests = 0;
    int m_Created = 0;
    std::vector<KORA_Algorithm*> m_Algorithms;
};

void ReleaseFactory(void* object) {
    Record({"release", RECORDER_TAG});
    delete static_cast<RecorderFactory*>(object);
}

struct UnloadRecord {
    ~UnloadRecord() { Record({"unload", RECORDER_TAG}); }
} g_UnloadRecord;

}  // namespace

extern "C" KORA_EXPORT bool fnKORA_SetSession(KORA_Session* session) {
    try {
        const std::string file =
            KORA_RepositoryManager::getRepositoryObject(session)->get("TEST_RECORDER_FILE");
        if (!file.empty())
            g_RecordFile = file;
        const std::string key = std::string("KORA_Device_Test_Recorder_") + RECORDER_TAG + "_AlgFactory";
        if (session->GetObjectA(key) != nullptr) {
            Record({"session-again", RECORDER_TAG});
            return true;
        }
        Record({"session", RECORDER_TAG, std::to_string(++g_Sessions)});
        auto* factory = new RecorderFactory(session);
        session->RegisterObject(key, factory, &ReleaseFactory);
        return true;
    } catch (...) {
        return false;
    }
}
