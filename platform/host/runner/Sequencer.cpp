#include "kora/runner/Sequencer.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <utility>

#include "ApplicationException.h"
#include "BRIX_Exception.h"
#include "KORA_Core_DLL.h"
#include "kora/runner/ConsoleText.h"
#include "kora/runner/Delivery.h"
#include "kora/runner/Libraries.h"
#include "kora/runner/RunGuard.h"
#include "kora/winpath.h"

namespace kora::runner {

namespace {

namespace fs = std::filesystem;

enum class Verdict { Pass, Fail, Error };

const std::string kPathLossModule = kPathLossLibrary;

// A plug-in misbehaved before anything ran (exit code 3, not bad input).
class PluginFault : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

const char* VerdictText(Verdict verdict) {
    switch (verdict) {
        case Verdict::Pass:
            return "PASS";
        case Verdict::Fail:
            return "FAIL";
        case Verdict::Error:
            return "ERROR";
    }
    return "ERROR";
}

struct Phase {
    const char* name;
    bool (KORA_Algorithm::*operation)();
};

// The per-test phases, breadth-first over every object of the test.
constexpr Phase kPhases[] = {
    {"Initialize", &KORA_Algorithm::Initialize},
    {"PreSequence", &KORA_Algorithm::PreSequence},
    {"Configure", &KORA_Algorithm::Configure},
    {"Execute", &KORA_Algorithm::Execute},
    {"Collect", &KORA_Algorithm::Collect},
    {"Process", &KORA_Algorithm::Process},
    {"Report", &KORA_Algorithm::Report},
    {"PostSequence", &KORA_Algorithm::PostSequence},
    {"ResetActions", &KORA_Algorithm::ResetActions},
};

// The outcome of one call into a plug-in.
struct CallResult {
    bool returned = false;  // the value returned (false when it threw)
    bool threw = false;
    std::string exception;                 // the exception's kind and text
    int code = 0;                          // KORA_Exception code
    std::optional<std::string> errorLine;  // the first Error line logged during the call
};

// The console line of a failed step carries the plug-in's own first Error
// line, cut to this many bytes: enough for a reason and a resource name.
constexpr size_t kErrorLineLimit = 200;

// Notes the first Error line the host log gets while a call into a plug-in
// runs. Plug-ins log from threads of their own, hence the lock.
class ErrorLineCatcher {
  public:
    void Arm() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Armed = true;
        m_Caught.reset();
    }
    std::optional<std::string> Disarm() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Armed = false;
        return std::exchange(m_Caught, std::nullopt);
    }
    void Note(const KORA_LogLine& line) {
        if (line.kind != KORA_LogKind::Error)
            return;
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Armed && !m_Caught)
            m_Caught = line.text;
    }

  private:
    std::mutex m_Mutex;
    bool m_Armed = false;
    std::optional<std::string> m_Caught;
};

CallResult Invoke(const std::function<bool()>& call) {
    CallResult result;
    try {
        result.returned = call();
    } catch (const KORA_Exception& e) {
        result.threw = true;
        result.code = e.get_ExceptionCode();
        result.exception = std::string("KORA_Exception: ") +
                           (e.get_ExceptionText() ? e.get_ExceptionText() : "") + " (code " +
                           std::to_string(result.code) + ")";
    } catch (const CApplicationException& e) {
        // The framework's and the handset library's exceptions derive from
        // nothing; their own handlers name them.
        result.threw = true;
        result.exception = "CApplicationException: " + e.GetErrorName() + ": " + e.GetText();
    } catch (const CBRIX_Exception& e) {
        result.threw = true;
        result.exception = "CBRIX_Exception: " + e.GetErrorName() + ": " + e.GetText();
    } catch (const std::exception& e) {
        result.threw = true;
        result.exception = std::string("std::exception: ") + e.what();
    } catch (...) {
        result.threw = true;
        result.exception = "an exception of unknown type";
    }
    return result;
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

struct ObjectRun {
    size_t device = 0;  // index into the station's devices
    KORA_Algorithm* algorithm = nullptr;
    std::optional<std::string> firstErrorLine;  // of every call of this test on it
};

struct StepRun {
    const StepSpec* spec = nullptr;
    size_t number = 0;     // 1-based within the test
    unsigned segment = 0;  // 0, or k for the k-th Measure
    std::vector<ObjectRun> objects;
    std::vector<Attribute> delivery;
    bool error = false;
    bool fail = false;
    std::string firstError;
    size_t errorCount = 0;
};

struct TestRun {
    const TestSpec* spec = nullptr;
    size_t number = 0;  // 1-based
    std::vector<StepRun> steps;
    bool ran = false;
    bool skipped = false;      // nothing after creation or Initialize ran
    bool interrupted = false;  // a stop request ended it early
    bool failFlag = false;
    Verdict verdict = Verdict::Pass;
};

// One session of the host with what the runner sets up around it.
struct Rig {
    std::unique_ptr<KORA_Session> session;
    std::shared_ptr<KORA_LogServices> logs;
    KORA_XML_Logger* xml = nullptr;
    std::vector<std::unique_ptr<KORA_Device>> devices;  // station file order
    std::unique_ptr<KORA_DeviceGroup> group;
    std::vector<KORA_LogConfigurationManager::HandedFile> handedFiles;  // read at teardown
};

class Sequencer {
  public:
    Sequencer(const Station& station, const RunSettings& settings, std::ostream& out, std::ostream& err)
        : m_Station(station), m_Settings(settings), m_Out(out), m_Err(err) {}

    void SetGuard(ExitGuard* guard) { m_Guard = guard; }

    // A plug-in ended the process: the host log says so and is published;
    // the result log keeps what was published last (the finished tests).
    void OnUnexpectedExit(const std::string& message) {
        if (!m_RunLogs)
            return;
        m_RunLogs->Write(KORA_LogKind::Error, 0, message);
        m_RunLogs->SetEcho(nullptr);
        m_RunLogs->PublishHostLog(m_HostPath);
        if (m_RunResult != nullptr)
            m_RunResult->AbandonLogFile();
    }

    int Run() {
        try {
            CheckSettings();
            LoadLibraries();
            CheckPass();
        } catch (const InputError& e) {
            Complain(e.what());
            return kExitBadInput;
        } catch (const PluginFault& e) {
            Complain(e.what());
            return kExitError;
        }
        if (const int signal = StopSignals::Requested(); signal != 0) {
            Complain("kora-run: interrupted by " + SignalName(signal) +
                     " before the run started; nothing was run or written");
            return ExitCodeFor(signal);
        }
        if (m_Settings.checkOnly) {
            if (!m_Settings.quiet) {
                size_t steps = 0;
                for (const TestSpec& test : m_Station.tests)
                    steps += test.steps.size();
                Print(m_Station.file + ": check passed (" + std::to_string(m_Station.tests.size()) +
                      " tests, " + std::to_string(steps) + " steps)");
            }
            return kExitPass;
        }
        return RealRun();
    }

  private:
    // ---- calls into the plug-ins ---------------------------------------

    // Invoke, with the exit guard told what is being called (`describe()`
    // is called only when a plug-in ends the process).
    template <class Describe>
    CallResult Call(const std::string& plugin, const Describe& describe,
                    const std::function<bool()>& operation) {
        GuardedCall<Describe> guarded(m_Guard, plugin, describe);
        m_ErrorLines->Arm();
        CallResult result = Invoke(operation);
        result.errorLine = m_ErrorLines->Disarm();
        return result;
    }

    // A call on one of the test's objects: its first Error line is kept.
    template <class Describe>
    CallResult CallOn(ObjectRun& object, const Describe& describe, const std::function<bool()>& operation) {
        CallResult result = Call(DevicePlugin(object.device), describe, operation);
        if (!object.firstErrorLine && result.errorLine)
            object.firstErrorLine = std::move(result.errorLine);
        return result;
    }

    // "returned false", with the first Error line the object logged in the
    // test: why it failed, in the plug-in's own words, on the same line.
    static std::string ReturnedFalse(const std::string& call, const ObjectRun& object) {
        std::string text = call.empty() ? std::string("returned false") : call + " returned false";
        if (object.firstErrorLine)
            text += ": " + ConsoleExcerpt(*object.firstErrorLine, kErrorLineLimit);
        return text;
    }

    const std::string& DevicePlugin(size_t device) const {
        static const std::string none = "?";
        return device < m_DeviceLibrary.size() ? m_Libraries.At(m_DeviceLibrary[device]).module : none;
    }

    // The plug-in whose code an object is (found by its virtual table).
    std::string PluginOf(const void* object) const {
        Dl_info info{};
        if (object == nullptr || dladdr(*static_cast<void* const*>(object), &info) == 0 ||
            info.dli_fname == nullptr)
            return "?";
        std::error_code ec;
        const fs::path file = fs::weakly_canonical(info.dli_fname, ec);
        for (size_t i = 0; i < m_Libraries.Count(); ++i) {
            if (m_Libraries.At(i).path == (ec ? std::string(info.dli_fname) : file.string()))
                return m_Libraries.At(i).module;
        }
        return info.dli_fname;
    }

    // "Execute of test 1 "t", step 3 ..._MEASURE on handset" (in the check pass: "... (check pass)").
    std::string CallLabel(const std::string& operation, const TestRun& run, const StepRun& step,
                          size_t device) const {
        return operation + " of " + StepLabel(run, step) + " on " + DeviceName(device) +
               (m_InCheckPass ? " (check pass)" : "");
    }

    // A stop request (first signal) has come.
    static bool StopRequested() { return StopSignals::Requested() != 0; }

    // Every line printed is made safe for a terminal (ConsoleText) and
    // flushed, so a file or pipe has every finished line whatever ends the
    // process.
    void Print(const std::string& line) {
        m_Out << ConsoleText(line) << '\n';
        m_Out.flush();
    }

    void Complain(const std::string& line) {
        m_Err << ConsoleText(line) << '\n';
        m_Err.flush();
    }

    // ---- set-up --------------------------------------------------------

    void CheckSettings() {
        if (!IsSafeUutId(m_Settings.uut)) {
            const int line = m_Settings.uut == m_Station.uut ? m_Station.uutLine : 0;
            if (m_Settings.uut.empty()) {
                throw InputError(m_Station.At(0, "no UUT id (give uut= on <station> or --uut)"));
            }
            throw InputError(m_Station.At(
                line, "UUT id '" + m_Settings.uut +
                          "' is not safe in file names (only A-Z a-z 0-9 . _ -, not beginning with a dot, "
                          "at most " +
                          std::to_string(kMaxUutIdLength) + " characters)"));
        }
        if (!IsStartTimeText(m_Settings.startTime)) {
            throw InputError("kora-run: start time '" + m_Settings.startTime + "' is not YYYYMMDD_HHMMSS");
        }
        // The handset comes first in creation and in every phase; the other
        // devices follow in file order.
        for (size_t i = 0; i < m_Station.devices.size(); ++i) {
            if (m_Station.devices[i].type == kHandsetDeviceType)
                m_Order.push_back(i);
        }
        for (size_t i = 0; i < m_Station.devices.size(); ++i) {
            if (m_Station.devices[i].type != kHandsetDeviceType)
                m_Order.push_back(i);
        }
        m_WindowsFolder = kora::win32::NativeToWindowsPath(m_Settings.outputDir);
    }

    std::vector<std::string> SearchFolders() const {
        std::vector<std::string> folders{m_Station.folder};
        folders.insert(folders.end(), m_Settings.libraryPaths.begin(), m_Settings.libraryPaths.end());
        const std::string own = ExecutableFolder();
        if (!own.empty()) {
            folders.push_back(own);
            folders.push_back((fs::path(own) / ".." / "lib").lexically_normal().string());
        }
        return folders;
    }

    void LoadLibraries() {
        const std::vector<std::string> folders = SearchFolders();
        // The path-loss manager registers its resource factory when it loads,
        // so it goes first: the plug-ins that link it then find it loaded.
        if (!m_Station.calibrationFile.empty()) {
            const auto loading = [] { return std::string("loading"); };
            GuardedCall guarded(m_Guard, kPathLossModule, loading);
            m_Libraries.Load(kPathLossLibrary, folders, m_Station.folder, false,
                             m_Station.At(m_Station.calibrationLine, ""));
        }
        m_DeviceLibrary.resize(m_Station.devices.size());
        for (size_t index : m_Order) {
            const DeviceSpec& device = m_Station.devices[index];
            const auto loading = [] { return std::string("loading"); };
            GuardedCall guarded(m_Guard, device.plugin, loading);
            const size_t library = m_Libraries.Load(device.plugin, folders, m_Station.folder, true,
                                                    m_Station.At(device.line, ""));
            m_DeviceLibrary[index] = library;
            if (std::find(m_Plugins.begin(), m_Plugins.end(), library) == m_Plugins.end()) {
                m_Plugins.push_back(library);
                m_PluginLines.push_back(device.line);
            }
        }
    }

    // Everything the plug-ins read of the host is in place before the first
    // CreateAlgorithm. Throws InputError for a setting the host cannot make.
    void SetUpSession(Rig& rig) {
        rig.session = std::make_unique<KORA_Session>();
        void* session = rig.session.get();
        rig.logs->SetSourceFolderName(m_WindowsFolder);
        rig.session->SetLogServices(rig.logs);
        rig.session->SetXML_Logger(rig.xml);
        rig.session->SetSequenceStartTime(m_Settings.startTime);

        KORA_RepositoryManager* repository = KORA_RepositoryManager::getRepositoryObject(session);
        for (const RepositoryItem& item : m_Station.repository)
            repository->put(item.key, item.value, item.index);
        repository->put(KORA_RepositoryManager::KORA_REPOSITORY_UUT_ID, m_Settings.uut);

        KORA_LogConfigurationManager* lcm = KORA_TestManager::GetTestManager(session)->GetLCMHandle();
        lcm->SetNaming(m_WindowsFolder, m_Settings.uut, m_Settings.startTime);
        lcm->m_ManagedMode = 1;  // the host names the libraries' logs and takes the finished files over

        for (const DeviceSpec& spec : m_Station.devices) {
            auto device = std::make_unique<KORA_Device>(session, spec.type, spec.config, m_Settings.uut,
                                                        m_Settings.startTime);
            device->SetResponsePayloadPack(spec.payloadPack ? KORA_RESPONSE_PAYLOAD_PACK_ENABLED
                                                            : KORA_RESPONSE_PAYLOAD_PACK_NONE);
            device->SetResponsePayloadTransfer(spec.payloadTransfer ? KORA_RESPONSE_PAYLOAD_TRANSFER_ENABLED
                                                                    : KORA_RESPONSE_PAYLOAD_TRANSFER_NONE);
            rig.devices.push_back(std::move(device));
        }
        rig.group = std::make_unique<KORA_DeviceGroup>(session);
        for (size_t index : m_Order)
            rig.group->AddDevice(rig.devices[index].get());

        if (!m_Station.calibrationFile.empty()) {
            const std::string where = m_Station.At(m_Station.calibrationLine, "");
            KORA_Resource* resource = nullptr;
            std::string error;
            const CallResult made = Call(
                kPathLossModule, [] { return std::string("CreateResource"); },
                [&] {
                    resource = KORA_ResourceFactoryManager::CreateResource(session, kPathLossResource);
                    return resource != nullptr;
                });
            if (made.threw)
                throw InputError(where + "creating the path-loss manager threw " + made.exception);
            if (resource == nullptr) {
                throw InputError(where + "no resource factory for " + std::string(kPathLossResource) + " (" +
                                 kPathLossLibrary + " registered none)");
            }
            const CallResult configured = Call(
                kPathLossModule, [] { return std::string("Configure"); },
                [&] { return resource->Configure("CalibrationFile", m_Station.calibrationFile, error); });
            if (configured.threw)
                throw InputError(where + "the path-loss manager threw " + configured.exception);
            if (!configured.returned) {
                throw InputError(where + "the path-loss manager refused the calibration file: " +
                                 (error.empty() ? std::string("no reason given") : error));
            }
            // The manager's record of every call is for tests; over a long run it
            // would only grow. A manager that does not know the setting keeps it.
            std::string ignored;
            (void)Call(
                kPathLossModule, [] { return std::string("Configure"); },
                [&] { return resource->Configure("CallRecording", "off", ignored); });
            rig.group->AddResource(kPathLossResource, resource);
        }

        for (size_t i = 0; i < m_Plugins.size(); ++i) {
            const LoadedLibrary& plugin = m_Libraries.At(m_Plugins[i]);
            const CallResult result = Call(
                plugin.module, [] { return std::string(KORA_SET_SESSION_SYMBOL); },
                [&] { return plugin.setSession(rig.session.get()); });
            if (result.threw || !result.returned) {
                throw InputError(m_Station.At(
                    m_PluginLines[i],
                    "plug-in " + plugin.module + ": " KORA_SET_SESSION_SYMBOL " " +
                        (result.threw ? "threw " + result.exception : std::string("returned false"))));
            }
        }
    }

    // Shutdown has run (or is not wanted): the factories delete their
    // algorithms, then the session releases its objects, and the runner's own
    // objects go before the libraries are closed.
    void Teardown(Rig& rig) {
        if (!rig.session)
            return;
        for (KORA_AlgorithmFactory* factory : KORA_AlgorithmFactoryManager::GetFactories(rig.session.get())) {
            const std::string plugin = PluginOf(factory);
            const CallResult result = Call(
                plugin, [] { return std::string("DeleteAlgorithms"); },
                [&] { return factory->DeleteAlgorithms(); });
            if (result.threw)
                Log(rig, KORA_LogKind::Error, result.code, "DeleteAlgorithms threw " + result.exception);
        }
        rig.handedFiles = KORA_TestManager::GetTestManager(rig.session.get())->GetLCMHandle()->GetFiles();
        rig.session->ReleaseObjects();
        rig.group.reset();
        rig.devices.clear();
        rig.session.reset();
    }

    static void Log(Rig& rig, KORA_LogKind kind, int code, const std::string& text) {
        if (rig.logs)
            rig.logs->Write(kind, code, text);
    }

    // Every line of the host log passes here: the first Error line of a call
    // is noted (ErrorLineCatcher) and, in verbose mode, the line is echoed.
    // The handset library logs from its own threads, so the echo serialises
    // its lines.
    void WatchLog(KORA_LogServices& logs) {
        const bool verbose = m_Settings.verbose;
        std::ostream& err = m_Err;
        auto mutex = std::make_shared<std::mutex>();
        logs.SetEcho([verbose, &err, mutex, catcher = m_ErrorLines](const KORA_LogLine& line) {
            catcher->Note(line);
            if (!verbose)
                return;
            const std::string text = std::string("[host] ") +
                                     (line.kind == KORA_LogKind::Error ? "ERROR " : "LOG   ") +
                                     std::to_string(line.code) + " " + ConsoleText(line.text) + "\n";
            std::lock_guard<std::mutex> lock(*mutex);
            err << text << std::flush;
        });
    }

    // Creates every object of every step of the test (handset first within a
    // step) and binds it. Returns false when a creation failed.
    bool CreateObjects(Rig& rig, TestRun& run,
                       const std::function<void(StepRun&, size_t, const std::string&)>& fail) {
        bool ok = true;
        unsigned measures = 0;
        for (size_t s = 0; s < run.spec->steps.size(); ++s) {
            const StepSpec& spec = run.spec->steps[s];
            StepRun step;
            step.spec = &spec;
            step.number = s + 1;
            step.segment = spec.kind == StepKind::Measure ? ++measures : 0;
            step.delivery = CompletedDelivery(*run.spec, s);
            run.steps.push_back(std::move(step));
        }
        for (StepRun& step : run.steps) {
            bool any = false;
            for (size_t index : m_Order) {
                const DeviceSpec& device = m_Station.devices[index];
                KORA_AlgorithmFactory* factory = KORA_AlgorithmFactoryManager::GetFactory(
                    rig.session.get(), device.type, step.spec->algorithm);
                if (factory == nullptr)
                    continue;
                any = true;
                KORA_Algorithm* algorithm = nullptr;
                const CallResult result = Call(
                    DevicePlugin(index), [&] { return CallLabel("CreateAlgorithm", run, step, index); },
                    [&] {
                        algorithm = factory->CreateAlgorithm(step.spec->algorithm.c_str());
                        return algorithm != nullptr;
                    });
                if (result.threw || algorithm == nullptr) {
                    fail(step, index,
                         result.threw ? "CreateAlgorithm threw " + result.exception
                                      : std::string("CreateAlgorithm returned null"));
                    ok = false;
                    continue;
                }
                algorithm->SetDevice(rig.devices[index].get());
                algorithm->SetDeviceGroup(rig.group.get());
                algorithm->SetLogServicesHelper(KORA_LogServicesHelper(rig.logs));
                algorithm->SetXML_Logger(rig.xml);
                algorithm->SetAlgorithmSegmentID(step.segment);
                step.objects.push_back(ObjectRun{index, algorithm, std::nullopt});
            }
            if (!any) {
                fail(step, m_Station.devices.size(), "no device has a factory for " + step.spec->algorithm);
                ok = false;
            }
        }
        return ok;
    }

    std::string TestLabel(const TestRun& run) const {
        return "test " + std::to_string(run.number) + " " + Quoted(run.spec->name);
    }

    std::string StepLabel(const TestRun& run, const StepRun& step) const {
        return TestLabel(run) + ", step " + std::to_string(step.number) + " " + step.spec->algorithm;
    }

    std::string DeviceName(size_t index) const {
        return index < m_Station.devices.size() ? m_Station.devices[index].name : std::string("station");
    }

    // ---- the check pass -----------------------------------------------

    // In a scratch session of its own: every step's objects for every test,
    // every step's attributes delivered once. A name no object of its step
    // takes, a base attribute no object of the test takes, a refused value or
    // an algorithm nobody makes is bad input.
    void CheckPass() {
        m_InCheckPass = true;
        Rig rig;
        rig.logs = std::make_shared<KORA_LogServices>();
        WatchLog(*rig.logs);
        KORA_XML_Logger scratchLog;
        scratchLog.SetCallRecording(false);
        rig.xml = &scratchLog;
        std::string error;
        try {
            SetUpSession(rig);
            for (size_t t = 0; t < m_Station.tests.size() && error.empty(); ++t)
                error = CheckTest(rig, t);
        } catch (const InputError& e) {
            error = e.what();
        }
        Teardown(rig);
        m_InCheckPass = false;
        if (!m_Fault.empty())
            throw PluginFault(m_Fault);
        if (!error.empty())
            throw InputError(error);
    }

    std::string CheckTest(Rig& rig, size_t t) {
        TestRun run;
        run.spec = &m_Station.tests[t];
        run.number = t + 1;
        std::string error;
        CreateObjects(rig, run, [&](StepRun& step, size_t device, const std::string& what) {
            if (error.empty()) {
                error = m_Station.At(step.spec->line, StepLabel(run, step) + ": " +
                                                          (device < m_Station.devices.size()
                                                               ? "device " + DeviceName(device) + ": "
                                                               : std::string()) +
                                                          what);
            }
        });
        if (!error.empty())
            return error;

        const TestSpec& test = *run.spec;
        std::vector<bool> baseTaken(test.base.size(), false);
        for (StepRun& step : run.steps) {
            std::vector<bool> taken(step.spec->attributes.size(), false);
            for (const ObjectRun& object : step.objects) {
                const std::string device = DeviceName(object.device);
                const CallResult cleared = Call(
                    DevicePlugin(object.device),
                    [&] { return CallLabel("ClearData", run, step, object.device); },
                    [&] { return object.algorithm->ClearData(); });
                if (cleared.threw) {
                    // Not the file's fault: the plug-in failed where it is given nothing.
                    m_Fault = m_Station.At(step.spec->line, StepLabel(run, step) + ": device " + device +
                                                                ": ClearData threw " + cleared.exception);
                    return m_Fault;
                }
                auto deliver = [&](const Attribute& attribute,
                                   const std::string& where) -> std::optional<bool> {
                    const CallResult result = Call(
                        DevicePlugin(object.device),
                        [&] { return CallLabel("AddAttribute " + attribute.name, run, step, object.device); },
                        [&] {
                            return object.algorithm->AddAttribute(attribute.name.c_str(),
                                                                  attribute.value.c_str());
                        });
                    if (result.threw) {
                        error = m_Station.At(attribute.line,
                                             where + ": device " + device + " refused " + attribute.name +
                                                 "=" + Quoted(attribute.value) + ": " + result.exception);
                        return std::nullopt;
                    }
                    return result.returned;
                };
                for (size_t i = 0; i < test.base.size(); ++i) {
                    const auto took = deliver(test.base[i], TestLabel(run) + ", base attributes");
                    if (!took)
                        return error;
                    if (*took)
                        baseTaken[i] = true;
                }
                for (size_t i = 0; i < step.spec->attributes.size(); ++i) {
                    const auto took = deliver(step.spec->attributes[i], StepLabel(run, step));
                    if (!took)
                        return error;
                    if (*took)
                        taken[i] = true;
                }
            }
            for (size_t i = 0; i < taken.size(); ++i) {
                if (!taken[i]) {
                    const Attribute& attribute = step.spec->attributes[i];
                    return m_Station.At(attribute.line, StepLabel(run, step) +
                                                            ": no device of the step takes the attribute " +
                                                            attribute.name);
                }
            }
        }
        for (size_t i = 0; i < baseTaken.size(); ++i) {
            if (!baseTaken[i]) {
                return m_Station.At(
                    test.base[i].line,
                    TestLabel(run) + ", base attributes: no step of the test takes " + test.base[i].name);
            }
        }
        return {};
    }

    // ---- the run ------------------------------------------------------

    void StepError(Rig& rig, TestRun& run, StepRun& step, const std::string& phase, size_t device,
                   const std::string& what, int code) {
        const std::string text =
            (device < m_Station.devices.size() ? DeviceName(device) + ": " : std::string()) + what;
        if (!step.error)
            step.firstError = "ERROR in " + phase + ": " + text;
        step.error = true;
        ++step.errorCount;
        Log(rig, KORA_LogKind::Error, code, StepLabel(run, step) + ": " + phase + ": " + text);
    }

    // ClearData, then the delivery, each failure recorded against `phase`.
    void Deliver(Rig& rig, TestRun& run, StepRun& step, ObjectRun& object,
                 const std::vector<Attribute>& delivery, const std::string& phase) {
        const CallResult cleared = CallOn(
            object, [&] { return CallLabel("ClearData before " + phase, run, step, object.device); },
            [&] { return object.algorithm->ClearData(); });
        if (cleared.threw) {
            StepError(rig, run, step, phase, object.device, "ClearData threw " + cleared.exception,
                      cleared.code);
        } else if (!cleared.returned) {
            StepError(rig, run, step, phase, object.device, ReturnedFalse("ClearData", object), 0);
        }
        for (const Attribute& attribute : delivery) {
            const CallResult result = CallOn(
                object,
                [&] {
                    return CallLabel("AddAttribute " + attribute.name + " before " + phase, run, step,
                                     object.device);
                },
                [&] {
                    return object.algorithm->AddAttribute(attribute.name.c_str(), attribute.value.c_str());
                });
            if (result.threw) {
                StepError(rig, run, step, phase, object.device,
                          "AddAttribute " + attribute.name + "=" + Quoted(attribute.value) + " threw " +
                              result.exception,
                          result.code);
            }
        }
    }

    void RunTest(Rig& rig, TestRun& run) {
        run.ran = true;
        for (auto& device : rig.devices)
            device->ClearTestFlags();
        rig.xml->BeginSequenceTest(run.spec->name);
        Log(rig, KORA_LogKind::Log, 0, TestLabel(run) + ": begins");

        const bool created =
            CreateObjects(rig, run, [&](StepRun& step, size_t device, const std::string& what) {
                StepError(rig, run, step, "CreateAlgorithm", device, what, 0);
            });
        if (!created)
            run.skipped = true;

        // A stop request ends the test after the operation it came in: the
        // rest of the test is skipped (Shutdown still runs at the end).
        const auto stopped = [&](const auto& after) {
            if (!run.interrupted && StopRequested()) {
                run.interrupted = true;
                Log(rig, KORA_LogKind::Error, 0,
                    TestLabel(run) + ": stop requested by " + SignalName(StopSignals::Requested()) +
                        " during " + after() + "; the rest of the run is skipped, Shutdown still runs");
            }
            return run.interrupted;
        };
        if (stopped([] { return std::string("CreateAlgorithm"); }))
            run.skipped = true;

        for (const Phase& phase : kPhases) {
            if (run.skipped || run.interrupted)
                break;
            const bool isReport = phase.operation == &KORA_Algorithm::Report;
            for (StepRun& step : run.steps) {
                for (ObjectRun& object : step.objects) {
                    if (run.interrupted)
                        break;
                    Deliver(rig, run, step, object, step.delivery, phase.name);
                    if (stopped([&] {
                            return CallLabel(std::string("the delivery before ") + phase.name, run, step,
                                             object.device);
                        }))
                        break;
                    KORA_Device& device = *rig.devices[object.device];
                    // A Report is judged by the fail flag it sets itself, so it
                    // starts from a clear flag; what earlier steps set is put
                    // back after it.
                    const unsigned char flagBefore = device.m_FailFlag;
                    if (isReport)
                        device.m_FailFlag = 0;
                    Log(rig, KORA_LogKind::Log, 0,
                        StepLabel(run, step) + " on " + DeviceName(object.device) + ": " + phase.name);
                    const CallResult result = CallOn(
                        object, [&] { return CallLabel(phase.name, run, step, object.device); },
                        [&] { return (object.algorithm->*phase.operation)(); });
                    if (result.threw) {
                        StepError(rig, run, step, phase.name, object.device, "threw " + result.exception,
                                  result.code);
                    } else if (!result.returned && isReport) {
                        step.fail = true;  // a false Report is a verdict, not an error
                        Log(rig, KORA_LogKind::Log, 0,
                            StepLabel(run, step) + " on " + DeviceName(object.device) +
                                ": Report returned false (FAIL)");
                    } else if (!result.returned) {
                        StepError(rig, run, step, phase.name, object.device, ReturnedFalse("", object), 0);
                    }
                    if (isReport) {
                        if (device.m_FailFlag != 0)
                            step.fail = true;
                        device.m_FailFlag = static_cast<unsigned char>(flagBefore | device.m_FailFlag);
                    }
                    stopped([&] { return CallLabel(phase.name, run, step, object.device); });
                }
            }
            // Nothing has reached the devices before PreSequence: a failed
            // Initialize ends the test here. From PreSequence on every phase runs,
            // because the plug-ins leave batch modes, tokens and lists behind
            // otherwise.
            if (phase.operation == &KORA_Algorithm::Initialize) {
                run.skipped =
                    std::any_of(run.steps.begin(), run.steps.end(), [](const StepRun& s) { return s.error; });
            }
        }

        for (auto& device : rig.devices) {
            if (device->m_FailFlag != 0)
                run.failFlag = true;
        }
        const bool error =
            std::any_of(run.steps.begin(), run.steps.end(), [](const StepRun& s) { return s.error; });
        const bool fail = run.failFlag || std::any_of(run.steps.begin(), run.steps.end(),
                                                      [](const StepRun& s) { return s.fail; });
        // A test cut short has no verdict of its own: it did not pass.
        run.verdict = error || run.interrupted ? Verdict::Error : fail ? Verdict::Fail : Verdict::Pass;
        rig.xml->EndSequenceTest(VerdictText(run.verdict));
        Log(rig, KORA_LogKind::Log, 0,
            TestLabel(run) + ": " + VerdictText(run.verdict) + (run.interrupted ? " (interrupted)" : ""));
        PrintTest(run);
    }

    std::string DeviceList(const StepRun& step) const {
        std::string devices;
        for (const ObjectRun& object : step.objects) {
            if (!devices.empty())
                devices += ", ";
            devices += DeviceName(object.device);
        }
        return devices.empty() ? "no device" : devices;
    }

    // "ok", "FAIL", or the first error and how many more.
    static std::string StepStatus(const StepRun& step, const char* clean) {
        std::string status = step.error ? step.firstError : step.fail ? "FAIL" : clean;
        if (step.errorCount > 1)
            status += " (and " + std::to_string(step.errorCount - 1) + " more)";
        return status;
    }

    void PrintTest(const TestRun& run) {
        if (m_Settings.quiet)
            return;
        for (const StepRun& step : run.steps) {
            Print(TestLabel(run) + ": step " + std::to_string(step.number) + " " + step.spec->algorithm +
                  " on " + DeviceList(step) + ": " +
                  StepStatus(step, run.interrupted ? "interrupted"
                                   : run.skipped   ? "not run"
                                                   : "ok"));
        }
        Print(TestLabel(run) + ": " + VerdictText(run.verdict) +
              (run.interrupted ? " (interrupted by " + SignalName(StopSignals::Requested()) + ")" : ""));
    }

    // Once per session, on the sequence controls of the last test that has
    // them: ClearData, the base attributes with the TX self-test mode OFF (an ON
    // test would otherwise skip the release of handles opened earlier), Shutdown.
    void Shutdown(Rig& rig, std::vector<TestRun>& runs) {
        TestRun* last = nullptr;
        for (TestRun& run : runs) {
            if (!run.steps.empty() && !run.steps.front().objects.empty())
                last = &run;
        }
        if (last == nullptr)
            return;
        const StepRun& step = last->steps.front();
        const std::vector<Attribute> delivery = ShutdownDelivery(*last->spec);
        StepRun shutdown;  // its own error record; the test's verdict is settled
        shutdown.spec = step.spec;
        shutdown.number = step.number;
        for (const ObjectRun& ran : step.objects) {
            // Only what the object logs from here on explains a failed Shutdown.
            ObjectRun object{ran.device, ran.algorithm, std::nullopt};
            Deliver(rig, *last, shutdown, object, delivery, "Shutdown");
            Log(rig, KORA_LogKind::Log, 0,
                StepLabel(*last, step) + " on " + DeviceName(object.device) + ": Shutdown");
            const CallResult result = CallOn(
                object, [&] { return CallLabel("Shutdown", *last, step, object.device); },
                [&] { return object.algorithm->Shutdown(); });
            if (result.threw) {
                StepError(rig, *last, shutdown, "Shutdown", object.device, "threw " + result.exception,
                          result.code);
            } else if (!result.returned) {
                StepError(rig, *last, shutdown, "Shutdown", object.device, ReturnedFalse("", object), 0);
            }
        }
        m_ShutdownError = shutdown.error;
        if (!m_Settings.quiet) {
            Print("shutdown: sequence control of test " + std::to_string(last->number) + " on " +
                  DeviceList(step) + ": " + StepStatus(shutdown, "ok"));
        }
    }

    // Publishes the result log as it stands, with the first `finished` tests.
    // False when it could not: a run that cannot keep its results does not
    // go on measuring (a full disk would otherwise lose every later test
    // while the run reports them passed).
    bool UpdateResultLog(Rig& rig, KORA_XML_Logger& result, size_t finished) {
        std::string error;
        if (result.UpdateLogFile(&error)) {
            m_PublishedTests = finished;
            return true;
        }
        m_ResultLogError = error;
        m_LogStoppedAfter = finished;
        const size_t rest = m_Station.tests.size() - finished;
        const std::string consequence = rest == 0 ? std::string()
                                                  : "; the run stops here (" + std::to_string(rest) +
                                                        (rest == 1 ? " test" : " tests") + " not run)";
        Complain("kora-run: cannot update the result log: " + error + consequence);
        Log(rig, KORA_LogKind::Error, 0, "cannot update the result log: " + error + consequence);
        return false;
    }

    // "tests 1 to 3 of 5", "test 1 of 5", "all 5 tests", "none of the 5 tests".
    static std::string HeldTests(size_t held, size_t total) {
        if (held == 0)
            return "none of the " + std::to_string(total) + " tests";
        if (held >= total)
            return total == 1 ? std::string("the one test") : "all " + std::to_string(total) + " tests";
        if (held == 1)
            return "test 1 of " + std::to_string(total);
        return "tests 1 to " + std::to_string(held) + " of " + std::to_string(total);
    }

    // What the summary says of a result log that could not be kept: what
    // went wrong and what the file holds. Empty when nothing went wrong.
    std::string ResultLogState(const std::string& path, bool finalWritten, size_t ran) const {
        const size_t total = m_Station.tests.size();
        if (!finalWritten) {
            if (!m_PublishedTests)
                return "the result log could not be written; none was kept";
            return "the result log could not be written; " + path + " holds " +
                   HeldTests(*m_PublishedTests, total) + ", marked incomplete";
        }
        if (!m_LogStoppedAfter)
            return {};
        const std::string when = *m_LogStoppedAfter == 0 ? std::string("before the first test")
                                                         : "after test " + std::to_string(*m_LogStoppedAfter);
        return "the result log could not be updated " + when +
               (ran < total ? ", so the run stopped there" : std::string()) + "; " + path + " holds " +
               HeldTests(ran, total);
    }

    int RealRun() {
        const fs::path folder(m_Settings.outputDir);
        const fs::path resultPath = folder / ResultLogName(m_Settings.uut, m_Settings.startTime);
        const fs::path hostPath = folder / HostLogName(m_Settings.uut, m_Settings.startTime);
        const std::string hostTemp = hostPath.string() + ".tmp";

        auto logs = std::make_shared<KORA_LogServices>();
        KORA_XML_Logger result;
        try {
            std::error_code ec;
            fs::create_directories(folder, ec);
            if (ec || !fs::is_directory(folder)) {
                throw InputError("kora-run: cannot create the output folder " + folder.string() +
                                 (ec ? ": " + ec.message() : std::string()));
            }
            for (const fs::path& path : {resultPath, hostPath}) {
                // Any entry counts, a dangling link too.
                const fs::file_type type = fs::symlink_status(path, ec).type();
                if (type == fs::file_type::none)
                    throw InputError("kora-run: cannot check " + path.string() + ": " + ec.message());
                if (type != fs::file_type::not_found) {
                    throw InputError("kora-run: " + path.string() +
                                     " exists already; choose another --start-time or --output-dir");
                }
            }
            // Both temporary files are made new here, before anything runs.
            std::string error;
            if (!logs->OpenHostLog(hostTemp, &error))
                throw InputError("kora-run: cannot create the host log: " + error + "; nothing was run");
            if (!result.BeginLogFile(resultPath.string(), &error)) {
                logs->DiscardHostLog();
                throw InputError("kora-run: cannot create the result log: " + error + "; nothing was run");
            }
        } catch (const InputError& e) {
            Complain(e.what());
            return kExitBadInput;
        }
        WatchLog(*logs);

        // The calls of a run are not read back: keeping them would only cost.
        result.SetCallRecording(false);
        result.SetRunInfo(m_Station.name, m_Settings.uut, m_Settings.startTime);
        Rig rig;
        rig.logs = logs;
        rig.xml = &result;
        try {
            SetUpSession(rig);
        } catch (const InputError& e) {
            // The check pass made the same set-up; failing now means the run never started.
            Teardown(rig);
            logs->SetEcho(nullptr);
            logs->DiscardHostLog();
            result.AbandonLogFile();
            Complain(e.what());
            return kExitBadInput;
        }
        // From here on a plug-in that ends the process leaves both logs.
        m_RunLogs = logs;
        m_RunResult = &result;
        m_HostPath = hostPath.string();
        Log(rig, KORA_LogKind::Log, 0,
            "kora-run " KORA_RUN_VERSION ": station " + Quoted(m_Station.name) + " from " + m_Station.file +
                ", UUT " + m_Settings.uut + ", start " + m_Settings.startTime);
        bool logKept = UpdateResultLog(rig, result, 0);

        std::vector<TestRun> runs(m_Station.tests.size());
        for (size_t t = 0; t < m_Station.tests.size(); ++t) {
            runs[t].spec = &m_Station.tests[t];
            runs[t].number = t + 1;
            if (StopRequested() || !logKept)
                continue;  // not run
            RunTest(rig, runs[t]);
            logKept = UpdateResultLog(rig, result, t + 1);
        }
        const int signal = StopSignals::Requested();
        if (signal != 0)
            Log(rig, KORA_LogKind::Error, 0, "run interrupted by " + SignalName(signal));
        Shutdown(rig, runs);
        Teardown(rig);

        size_t counts[3] = {0, 0, 0};
        size_t notRun = 0;
        bool uutFail = false;
        for (const TestRun& run : runs) {
            if (!run.ran) {
                ++notRun;
                continue;
            }
            ++counts[static_cast<int>(run.verdict)];
            if (run.failFlag || run.verdict == Verdict::Fail)
                uutFail = true;
        }
        // A result log that could not be kept leaves the UUT without a
        // verdict of record: it cannot pass.
        const bool anyError = counts[2] > 0 || m_ShutdownError || signal != 0 || !m_ResultLogError.empty();
        const auto uutVerdict = [&](bool error) {
            return uutFail ? Verdict::Fail : error ? Verdict::Error : Verdict::Pass;
        };
        for (const auto& file : rig.handedFiles) {
            if (file.finished)
                result.AddLogFile(file.kind, kora::win32::WindowsToNativePath(file.path));
        }
        result.SetRunVerdict(VerdictText(uutVerdict(anyError)));
        result.SetRunInterrupted(signal != 0 || notRun > 0);

        bool writeError = !m_ResultLogError.empty();
        std::string error;
        const bool finalWritten = result.FinishLogFile(&error);
        if (!finalWritten) {
            writeError = true;
            Complain("kora-run: cannot write the result log " + resultPath.string() + ": " + error);
            logs->Write(KORA_LogKind::Error, 0,
                        "cannot write the result log " + resultPath.string() + ": " + error);
        }
        m_RunResult = nullptr;
        const Verdict uut = uutVerdict(anyError || !finalWritten);
        std::ostringstream summary;
        summary << "summary: " << runs.size() << " tests, " << counts[0] << " PASS, " << counts[1]
                << " FAIL, " << counts[2] << " ERROR";
        if (notRun > 0 || signal != 0)
            summary << ", " << notRun << " not run";
        if (signal != 0)
            summary << "; interrupted by " << SignalName(signal);
        if (const std::string state = ResultLogState(resultPath.string(), finalWritten, runs.size() - notRun);
            !state.empty())
            summary << "; " << state;
        summary << "; UUT " << m_Settings.uut << " " << VerdictText(uut);
        logs->Write(KORA_LogKind::Log, 0, summary.str());
        logs->SetEcho(nullptr);
        m_RunLogs.reset();
        bool hostLogWritten = false;
        if (!logs->PublishHostLog(hostPath.string(), &error)) {
            // Not whole, or not published: it keeps its temporary name rather
            // than pass for a complete log.
            writeError = true;
            Complain("kora-run: the host log " + hostPath.string() + " is not complete: " + error);
        } else {
            hostLogWritten = true;
        }

        Print(summary.str());
        if (!m_Settings.quiet) {
            if (finalWritten)
                Print("result log: " + resultPath.string());
            if (hostLogWritten)
                Print("host log: " + hostPath.string());
        }
        if (signal != 0)
            return ExitCodeFor(signal);
        if (anyError || writeError)
            return kExitError;
        return uutFail ? kExitFail : kExitPass;
    }

    // Declared first, so the libraries close after everything below is gone.
    Libraries m_Libraries;
    const Station& m_Station;
    const RunSettings& m_Settings;
    std::ostream& m_Out;
    std::ostream& m_Err;
    std::vector<size_t> m_Order;          // device indices: handset first, then file order
    std::vector<size_t> m_DeviceLibrary;  // library of each device
    std::vector<size_t> m_Plugins;        // distinct plug-in libraries, in load order
    std::vector<int> m_PluginLines;       // the line of the first device of each
    std::string m_WindowsFolder;
    bool m_ShutdownError = false;
    bool m_InCheckPass = false;
    std::string m_Fault;                      // a plug-in fault of the check pass
    std::string m_ResultLogError;             // why the result log could not be updated
    std::optional<size_t> m_PublishedTests;   // the finished tests the log on disk holds
    std::optional<size_t> m_LogStoppedAfter;  // the finished tests when an update failed
    ExitGuard* m_Guard = nullptr;
    std::shared_ptr<ErrorLineCatcher> m_ErrorLines = std::make_shared<ErrorLineCatcher>();
    // What a plug-in's exit() finishes: the run's logs, while they are open.
    std::shared_ptr<KORA_LogServices> m_RunLogs;
    KORA_XML_Logger* m_RunResult = nullptr;
    std::string m_HostPath;
};

}  // namespace

std::string ResultLogName(const std::string& uut, const std::string& startTime) {
    return uut + "_" + startTime + "_KORA_Result.xml";
}

std::string HostLogName(const std::string& uut, const std::string& startTime) {
    return uut + "_" + startTime + "_KORA_Host.log";
}

int RunStation(const Station& station, const RunSettings& settings, std::ostream& out, std::ostream& err) {
    StopSignals signals;
    Sequencer sequencer(station, settings, out, err);
    ExitGuard guard([&sequencer](const std::string& message) { sequencer.OnUnexpectedExit(message); });
    sequencer.SetGuard(&guard);
    const int code = sequencer.Run();
    sequencer.SetGuard(nullptr);
    return code;
}

}  // namespace kora::runner
