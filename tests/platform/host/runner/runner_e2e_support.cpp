/*
 * Starts child processes with their output captured in scratch files and turns what they leave
 * behind into values a test can compare. Spawn creates the processes; RunningKora wraps it for
 * kora-run, and RunKora is a RunningKora that is waited for at once. m_Ended and m_Status carry
 * the child's state between Running, Wait, Signal and the destructor, so that its pid is reaped
 * once and not signalled afterwards. The record file passes through Lines and Fields into field
 * lists, which Record splits into check pass and run and Transcript flattens into short strings.
 */
#include "runner_e2e_support.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <libxml/parser.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace runner_e2e {

namespace {

std::filesystem::path TemporaryFolder() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

}  // namespace

Scratch::Scratch() : ScratchFolder(TemporaryFolder(), "kora-runner-e2e.") {}

namespace {

// argv is a copy because posix_spawn takes non-const pointers into its strings. There is no PATH
// search, so argv[0] has to be a path.
int Spawn(std::vector<std::string> argv, const std::vector<std::string>& extraEnv, const std::string& outPath,
          const std::string& errPath) {
    std::vector<char*> cargv;
    for (std::string& arg : argv)
        cargv.push_back(arg.data());
    cargv.push_back(nullptr);

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        // An overridden variable is dropped, not just followed by its new value, so the child sees
        // one entry per overridden name. ASAN_OPTIONS=b in extraEnv removes an inherited
        // ASAN_OPTIONS=a.
        const bool overridden = std::any_of(extraEnv.begin(), extraEnv.end(), [&](const std::string& extra) {
            return extra.substr(0, extra.find('=')) == name;
        });
        if (!overridden)
            env.push_back(entry);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> cenv;
    // The pointers are taken after the last insertion, since growing env could move its strings.
    for (std::string& entry : env)
        cenv.push_back(entry.data());
    cenv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Files rather than pipes: the child cannot block on a full pipe, and its output outlives a
    // SIGKILL.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (spawned != 0)
        throw std::runtime_error(std::string("posix_spawn: ") + std::strerror(spawned));
    return pid;
}

int ExitCode(int status) {
    // The shell's convention: exit code 3 stays 3, death by SIGKILL (9) becomes 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace

RunningKora::RunningKora(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
    std::vector<std::string> argv = {KORA_RUN_EXECUTABLE, "-L", RUNNER_TEST_PLUGIN_DIR};
    argv.insert(argv.end(), args.begin(), args.end());
    m_Pid = Spawn(argv, extraEnv, (m_Io / "stdout").string(), (m_Io / "stderr").string());
}

RunningKora::~RunningKora() {
    // Reaping before m_Io is destroyed means that the child has ended when its output folder is
    // removed.
    if (!m_Ended) {
        kill(m_Pid, SIGKILL);
        waitpid(m_Pid, &m_Status, 0);
    }
}

void RunningKora::Signal(int signal) const {
    // Once reaped, the pid may belong to another process.
    if (!m_Ended)
        kill(m_Pid, signal);
}

bool RunningKora::Running(int milliseconds) {
    // Polls every 5 ms and counts sleeps, not clock time. With 0 it polls once; with 200 it polls
    // up to 41 times.
    for (int waited = 0; !m_Ended; waited += 5) {
        const pid_t done = waitpid(m_Pid, &m_Status, WNOHANG);
        if (done == m_Pid)
            m_Ended = true;
        else if (waited >= milliseconds)
            break;
        else
            usleep(5000);
    }
    return !m_Ended;
}

Result RunningKora::Wait() {
    // Skipped when Running has reaped the child already; a second waitpid would fail, so the
    // stored status is used.
    while (!m_Ended) {
        if (waitpid(m_Pid, &m_Status, 0) == m_Pid)
            m_Ended = true;
        else if (errno != EINTR)
            throw std::runtime_error("waitpid failed");
    }
    Result result;
    result.exitCode = ExitCode(m_Status);
    result.out = ReadFileBytes(m_Io / "stdout");
    result.err = ReadFileBytes(m_Io / "stderr");
    return result;
}

Result RunKora(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
    // The temporary lives to the end of the expression, so Wait has read the output files before
    // their folder goes.
    return RunningKora(args, extraEnv).Wait();
}

int RunProgram(const std::vector<std::string>& argv) {
    Scratch io;
    const pid_t pid = Spawn(argv, {}, (io / "stdout").string(), (io / "stderr").string());
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            throw std::runtime_error("waitpid failed");
    }
    return ExitCode(status);
}

bool WaitForRecordLine(const std::filesystem::path& recordFile, const std::string& prefix, int seconds) {
    for (int waited = 0; waited < seconds * 1000; waited += 10) {
        for (const std::string& line : Lines(ReadFileBytes(recordFile))) {
            if (line.rfind(prefix, 0) == 0)
                return true;
        }
        usleep(10000);
    }
    return false;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

std::string PluginLines(const std::string& hostLog) {
    std::string out;
    for (const std::string& line : Lines(hostLog)) {
        if (line.find("returned false: ") != std::string::npos)
            continue;
        out += line;
        out += '\n';
    }
    return out;
}

// Empty fields are kept, and an empty line gives one empty field, so fields[0] exists in every
// result.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
    return out;
}

namespace {

// The first "session" line whose third field is "2" switches to the run part and belongs to it
// itself; the switch is not undone later in the file.
std::vector<std::vector<std::string>> Record(const std::filesystem::path& file, bool runPart) {
    std::vector<std::vector<std::string>> out;
    bool inRun = false;
    for (const std::string& line : Lines(ReadFileBytes(file))) {
        const std::vector<std::string> fields = Fields(line);
        if (fields.size() >= 3 && fields[0] == "session" && fields[2] == "2")
            inRun = true;
        if (inRun == runPart)
            out.push_back(fields);
    }
    return out;
}

}  // namespace

std::vector<std::vector<std::string>> RunRecord(const std::filesystem::path& recordFile) {
    return Record(recordFile, true);
}

std::vector<std::vector<std::string>> CheckRecord(const std::filesystem::path& recordFile) {
    return Record(recordFile, false);
}

std::vector<std::string> Transcript(const std::vector<std::vector<std::string>>& record) {
    std::vector<std::string> out;
    for (const std::vector<std::string>& f : record) {
        // The size checks skip lines with too few fields, such as one cut short by a kill. Field 2
        // of call and attr lines is left out.
        if (f[0] == "create" && f.size() >= 3) {
            out.push_back("create " + f[1] + " " + f[2]);
        } else if (f[0] == "call" && f.size() >= 5) {
            out.push_back(f[1] + " " + f[3] + " " + f[4]);
        } else if (f[0] == "attr" && f.size() >= 5) {
            out.push_back(f[1] + " " + f[3] + "=" + f[4]);
        } else if ((f[0] == "delete" || f[0] == "destroy" || f[0] == "release" || f[0] == "unload") &&
                   f.size() >= 2) {
            out.push_back(f[0] + " " + f[1]);
        }
    }
    return out;
}

std::vector<std::string> FolderFiles(const std::filesystem::path& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        return out;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        out.push_back(entry.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool WellFormedXml(const std::filesystem::path& path, std::string* root) {
    xmlDocPtr doc =
        xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr)
        return false;
    if (root != nullptr) {
        // The name belongs to the document, so it is copied before xmlFreeDoc.
        xmlNodePtr element = xmlDocGetRootElement(doc);
        *root = element ? reinterpret_cast<const char*>(element->name) : "";
    }
    xmlFreeDoc(doc);
    return true;
}

}  // namespace runner_e2e
