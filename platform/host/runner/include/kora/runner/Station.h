#pragma once
// The station-and-sequence file of kora-run: what it holds once read and
// checked. The file format is described in README.md ("Running a station:
// kora-run"); ParseStationFile refuses everything that does not follow it,
// with a one-line message "file.xml:12: ...".

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kora::runner {

// Bad input or usage: the run stops before anything is written (exit code 2).
// The message is one line and names the file and line where it has them.
class InputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One name/value attribute as delivered through KORA_Algorithm::AddAttribute.
// line is 0 for attributes the runner adds itself.
struct Attribute {
    std::string name;
    std::string value;
    int line = 0;
};

enum class StepKind { SequenceControl, Init, Start, Measure, Stop };

inline constexpr const char* kAlgorithmPrefix = "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_";
inline constexpr const char* kHandsetDeviceType = "KORA_DEVICE_VANTOR_MOBILE";
inline constexpr const char* kPathLossResource = "KORA_RESOURCE_PATHLOSSMANAGER";
inline constexpr const char* kPathLossLibrary = "KORA_PathLossManager";

// The full algorithm name of a kind ("KORA_ALGORITHM_VANTOR_RFDAX_SUB6_START").
std::string AlgorithmName(StepKind kind);
// The short form ("START"); the sequence control is "COMMON_SEQUENCE_CONTROL".
std::string_view ShortAlgorithmName(StepKind kind);
// The kind of a full or short algorithm name; nothing for another text.
// Short forms: "COMMON_SEQUENCE_CONTROL" (or "SEQUENCE_CONTROL"), "INIT",
// "START", "MEASURE", "STOP". Names match exactly (upper case).
std::optional<StepKind> AlgorithmKind(std::string_view name);

struct StepSpec {
    StepKind kind = StepKind::SequenceControl;
    std::string algorithm;  // full name
    int line = 0;
    std::vector<Attribute> attributes;  // in file order; a name may repeat
};

struct TestSpec {
    std::string name;
    int line = 0;
    std::vector<Attribute> base;  // test-level base attributes
    std::vector<StepSpec> steps;  // sequence control, Init*, Start, Measure+, Stop
};

struct RepositoryItem {
    std::string key;
    std::string value;
    int index = -1;  // -1 station-wide, >= 0 per DUT
    int line = 0;
};

struct DeviceSpec {
    std::string name;    // label in progress lines; defaults to the device type
    std::string plugin;  // module name, X.dll, or a path (relative to the station file)
    std::string type;    // device type the plug-in registers its algorithms for
    std::string config;  // device configuration string, passed unchanged
    int payloadPack = 1;
    int payloadTransfer = 1;
    int line = 0;
};

struct Station {
    std::string file;    // the file name as given (used in messages)
    std::string folder;  // absolute folder of the file
    std::string name;
    std::string uut;  // may be empty when --uut gives it
    int uutLine = 0;
    std::vector<RepositoryItem> repository;
    std::string calibrationFile;  // absolute native path, empty when none
    int calibrationLine = 0;
    std::vector<DeviceSpec> devices;  // file order
    std::vector<TestSpec> tests;

    // "file.xml:12: text" (or "file.xml: text" for line 0).
    std::string At(int line, std::string_view text) const;
};

// Reads and checks a station file. Throws InputError.
Station ParseStationFile(const std::string& path);
// The same for a text in memory; fileName is used in messages and folder
// resolves the relative paths of the file.
Station ParseStationText(std::string_view text, const std::string& fileName, const std::string& folder);

// UUT ids become part of file names: only [A-Za-z0-9._-], 1 to 100
// characters, and not beginning with a dot.
bool IsSafeUutId(std::string_view id);
inline constexpr size_t kMaxUutIdLength = 100;

// YYYYMMDD_HHMMSS with a plausible date and time.
bool IsStartTimeText(std::string_view text);

}  // namespace kora::runner
