// Text forms of the service bus's records and enumerations: the stream
// operators and to_string functions that the generated code declares (and
// AppException::what() uses) but leaves to us. The format is described in
// ServiceBusIdl.h.

#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "ServiceBusIdl.h"

namespace Rvo {

namespace {

// These traits answer true only for the container they name, whatever its element type, comparator
// or allocator. PrintValue tests them at compile time to choose the brackets and the way to walk
// the value.
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsSet : std::false_type {};
template <class T, class C, class A>
struct IsSet<std::set<T, C, A>> : std::true_type {};

template <class T>
struct IsMap : std::false_type {};
template <class K, class V, class C, class A>
struct IsMap<std::map<K, V, C, A>> : std::true_type {};

template <class T>
void PrintValue(std::ostream& out, const T& value);

// Writes the elements between two brackets and leaves the form of each element to the callback.
// The separator is empty for the first element and ", " from then on, so a list of 1 and 2 gives
// [1, 2] and an empty one gives [] with no stray comma.
template <class Range, class Each>
void PrintJoined(std::ostream& out, const Range& range, char open, char close, Each each) {
    out << open;
    const char* separator = "";
    for (const auto& element : range) {
        out << separator;
        each(element);
        separator = ", ";
    }
    out << close;
}

// Picks one branch by the type of the value and calls itself for what a container holds, so
// nesting works to any depth: a map from "a" to the list 1, 2 gives {a: [1, 2]}. Branches not
// chosen are never instantiated, so a type only has to support the operations of its own branch.
// Integers obey the stream's flags: with std::hex set, 13 prints as d.
template <class T>
void PrintValue(std::ostream& out, const T& value) {
    // A bool is an integral type too, so this test must come before the integral one to have any
    // effect.
    if constexpr (std::is_same_v<T, bool>) {
        // Writing a character rather than the bool itself keeps the output at 1 or 0 even when the
        // stream has boolalpha set.
        out << (value ? '1' : '0');
    } else if constexpr (std::is_enum_v<T> || std::is_integral_v<T>) {
        // Enumerations by number; i8 as a number, not as a character.
        out << static_cast<std::int64_t>(value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        // The bytes go out without quotes or escapes, so a string that holds ", " or ")" looks
        // like part of the surrounding form. The text is for reading, not for parsing back.
        out << value;
    } else if constexpr (IsVector<T>::value) {
        PrintJoined(out, value, '[', ']', [&out](const auto& element) { PrintValue(out, element); });
    } else if constexpr (IsSet<T>::value) {
        PrintJoined(out, value, '{', '}', [&out](const auto& element) { PrintValue(out, element); });
    } else if constexpr (IsMap<T>::value) {
        // Entries come in the map's key order. Key and value each go through PrintValue, so either
        // may itself be an enumeration, a container or a record.
        PrintJoined(out, value, '{', '}', [&out](const auto& entry) {
            PrintValue(out, entry.first);
            out << ": ";
            PrintValue(out, entry.second);
        });
    } else {
        // The record's own operator is found through its namespace and builds a nested TextForm on
        // the same stream. Any other type that no test above matches, such as double, lands here
        // as well and prints as the stream formats it.
        out << value;  // an embedded record
    }
}

// Builds "Name(a=1, b=<null>)" field by field.
class TextForm {
  public:
    // The name and the opening parenthesis are written at once, and each later call writes
    // straight to the stream. Calls must therefore come in the order the text should have, with
    // End last.
    TextForm(std::ostream& out, const char* record) : out_(out) { out_ << record << '('; }

    template <class T>
    TextForm& Field(const char* name, const T& value) {
        Name(name);
        PrintValue(out_, value);
        return *this;
    }

    // The flag alone decides: while it is false the value is not looked at, so a default or
    // leftover value in an unset field never shows up as if it had been sent.
    template <class T>
    TextForm& Optional(const char* name, const T& value, bool isSet) {
        Name(name);
        if (isSet) {
            PrintValue(out_, value);
        } else {
            out_ << "<null>";
        }
        return *this;
    }

    // Returns the stream rather than the form, so the record's operator can return it directly and
    // the caller's chain of << goes on.
    std::ostream& End() { return out_ << ')'; }

  private:
    // Writes the separator left by the previous field, then sets it for the next one. For fields a
    // and b the first call writes "a=" and the second ", b=", so no field needs to know whether it
    // is the last.
    void Name(const char* name) {
        out_ << separator_ << name << '=';
        separator_ = ", ";
    }

    // Held by reference, not owned. The form is a temporary that lives only for the one return
    // expression in the record's operator.
    std::ostream& out_;
    const char* separator_ = "";
};

}  // namespace

// One line per enumeration and per record. FIELD is a required or default
// field (always shown), OPTIONAL an optional one (<null> while unset).
#define KORA_ENUM_TEXT_FORM(Enum)                                                        \
    std::ostream& operator<<(std::ostream& out, const Enum::type& val) {                 \
        return out << static_cast<std::int64_t>(val);                                    \
    }                                                                                    \
    std::string to_string(const Enum::type& val) { return std::to_string(static_cast<std::int64_t>(val)); }

// The field entries are written without commas between them, so they paste together into one chain
// of calls. EfsItem, for example, becomes TextForm(out, "EfsItem").Field("type",
// obj.type).Field("name", obj.name).End(). With no entries the chain is just End, which prints
// "Name()" and leaves obj unused, hence the maybe_unused.
#define KORA_RECORD_TEXT_FORM(Record, ...)                                               \
    std::ostream& operator<<(std::ostream& out, [[maybe_unused]] const Record& obj) {    \
        return TextForm(out, #Record) __VA_ARGS__.End();                                 \
    }
#define FIELD(name) .Field(#name, obj.name)
// Reads the generated __isset flag with the same name as the field. Thrift makes no such flag for
// a required field, so using this entry for one does not compile.
#define OPTIONAL(name) .Optional(#name, obj.name, obj.__isset.name)

// Enumerations are cast to a number before printing because writing val itself would pick the very
// operator being defined and recurse without end. In the record lines further down, the order of
// the entries is the order in the text. A renamed field stops the build, but a field missing from
// its line is silently missing from the text, so keep these lines in step with the definitions.
KORA_ENUM_TEXT_FORM(ErrorCode)
KORA_ENUM_TEXT_FORM(OpenProp)
KORA_ENUM_TEXT_FORM(ProtocolType)
KORA_ENUM_TEXT_FORM(ConnectionType)
KORA_ENUM_TEXT_FORM(ProtocolState)
KORA_ENUM_TEXT_FORM(Direction)
KORA_ENUM_TEXT_FORM(FlowControlStatus)
KORA_ENUM_TEXT_FORM(LockState)
KORA_ENUM_TEXT_FORM(DeviceMode)
KORA_ENUM_TEXT_FORM(DiagPacketType)
KORA_ENUM_TEXT_FORM(DataSourceType)
KORA_ENUM_TEXT_FORM(LogMaskFormat)
KORA_ENUM_TEXT_FORM(PakrinState)
KORA_ENUM_TEXT_FORM(DiagReturnFlags)
KORA_ENUM_TEXT_FORM(XepiMessageType)
KORA_ENUM_TEXT_FORM(XepiReturnFlag)
KORA_ENUM_TEXT_FORM(TextReturnFlag)
KORA_ENUM_TEXT_FORM(PacketReturnFlag)
KORA_ENUM_TEXT_FORM(TextReturnFlag2)
KORA_ENUM_TEXT_FORM(ModemTimestampReturnFlag)
KORA_ENUM_TEXT_FORM(IdTextReturnFlag)
KORA_ENUM_TEXT_FORM(VstrReturnFlag)
KORA_ENUM_TEXT_FORM(FunctionLogArea)
KORA_ENUM_TEXT_FORM(LogLevel)
KORA_ENUM_TEXT_FORM(LogFormat)
KORA_ENUM_TEXT_FORM(LogField)
KORA_ENUM_TEXT_FORM(PdcConfigType)
KORA_ENUM_TEXT_FORM(PdcConfigFeature)
KORA_ENUM_TEXT_FORM(NvReturnFlags)
KORA_ENUM_TEXT_FORM(EfsSystem)
KORA_ENUM_TEXT_FORM(EfsType)
KORA_ENUM_TEXT_FORM(CdmaProtocolRevision)
KORA_ENUM_TEXT_FORM(ChipVersion)
KORA_ENUM_TEXT_FORM(Subsystem)
KORA_ENUM_TEXT_FORM(HealthReportStatus)
KORA_ENUM_TEXT_FORM(OperatingMode)

KORA_RECORD_TEXT_FORM(ErrorType, FIELD(errorCode) FIELD(errorString))
KORA_RECORD_TEXT_FORM(AppException, FIELD(errorCode) FIELD(errorString))
KORA_RECORD_TEXT_FORM(LockStatus, FIELD(lockState) OPTIONAL(clientId) OPTIONAL(reason))
KORA_RECORD_TEXT_FORM(ProtocolInfo, FIELD(protocolHandle) FIELD(deviceHandle) FIELD(description) FIELD(protocolType)
                      FIELD(connectionType) FIELD(connectionStatus) FIELD(shareStatus) FIELD(protocolState))
KORA_RECORD_TEXT_FORM(DeviceInfo, FIELD(deviceHandle) FIELD(description) FIELD(protocols) FIELD(services)
                      FIELD(serialNumber) FIELD(adbSerialNumber) FIELD(location))
KORA_RECORD_TEXT_FORM(DiagIdFilterItem,
                      OPTIONAL(idOrName) OPTIONAL(regexFilter) OPTIONAL(summaryRegexFilter) OPTIONAL(caseInsensitive))
KORA_RECORD_TEXT_FORM(InputLogMask, OPTIONAL(dataSourceType) OPTIONAL(filename) OPTIONAL(maskFileContent) FIELD(format))
KORA_RECORD_TEXT_FORM(DiagPacketFilter, OPTIONAL(idOrNameMask) OPTIONAL(subscriptionId) OPTIONAL(logMask)
                                            OPTIONAL(formatStringFilter) OPTIONAL(enableMultiSim))
KORA_RECORD_TEXT_FORM(DiagReturns, OPTIONAL(flags) OPTIONAL(queries))
KORA_RECORD_TEXT_FORM(DiagReturnConfig,
                      FIELD(flags) OPTIONAL(fieldQueries) OPTIONAL(diagTimeSorted) OPTIONAL(formatStringArguments))
KORA_RECORD_TEXT_FORM(DiagPacket,
    OPTIONAL(errorCode) OPTIONAL(packetType) OPTIONAL(packetId) OPTIONAL(moreResponsesFlag) OPTIONAL(sessionIndex)
    OPTIONAL(protocolIndex) OPTIONAL(packetName) OPTIONAL(timeStampData) OPTIONAL(timeStampString)
    OPTIONAL(binaryPayload) OPTIONAL(parsedText) OPTIONAL(subscriptionId) OPTIONAL(processorId)
    OPTIONAL(hwTimeStampData) OPTIONAL(hwTimeStampString) OPTIONAL(ulogSource) OPTIONAL(receiveTimeData)
    OPTIONAL(receiveTimeString) OPTIONAL(queryResultJson) OPTIONAL(summaryText) OPTIONAL(transactionId)
    OPTIONAL(vstrChannelId) OPTIONAL(vstrMasterId) OPTIONAL(vstrAtid) OPTIONAL(defaultFormatText)
    OPTIONAL(callFrameNumber) OPTIONAL(timeStampTodAdjustedData) OPTIONAL(timeStampTodAdjustedString)
    OPTIONAL(formatStringArguments) OPTIONAL(packetSize))
KORA_RECORD_TEXT_FORM(BuildInfo,
                      OPTIONAL(hxmRevision) OPTIONAL(mobileModelId) OPTIONAL(mobileSoftwareRevision) OPTIONAL(mobileModelName))
KORA_RECORD_TEXT_FORM(NvItem, OPTIONAL(id) OPTIONAL(name) OPTIONAL(description) OPTIONAL(category))
KORA_RECORD_TEXT_FORM(XepiConnectionOptions, OPTIONAL(protocolHandle))
KORA_RECORD_TEXT_FORM(PdcMbnInfo, FIELD(errorCode) OPTIONAL(type) OPTIONAL(size) OPTIONAL(version) OPTIONAL(baseVersion)
                                      OPTIONAL(storageType) OPTIONAL(configId) OPTIONAL(description) OPTIONAL(path))
KORA_RECORD_TEXT_FORM(NvReturns, FIELD(flags) OPTIONAL(fieldQueries))
KORA_RECORD_TEXT_FORM(NvData, FIELD(errorCode) OPTIONAL(payload) OPTIONAL(parsedText) OPTIONAL(parsedJson)
                                  OPTIONAL(valueList) OPTIONAL(queryResultJson))
KORA_RECORD_TEXT_FORM(EfsItem, FIELD(type) FIELD(name))
KORA_RECORD_TEXT_FORM(DiagConnectionOptions, OPTIONAL(protocolHandle) OPTIONAL(openVstrPort)
                                                 OPTIONAL(enableDefaultVstrConfiguration) OPTIONAL(enableHdlcOnly))
KORA_RECORD_TEXT_FORM(DeviceConfigConnectionOptions, OPTIONAL(diagConnectionOptions) OPTIONAL(xepiConnectionOptions))
KORA_RECORD_TEXT_FORM(MbnValidationResult)
KORA_RECORD_TEXT_FORM(EfsFileAttributes)
KORA_RECORD_TEXT_FORM(TcpConnectionInfo)
KORA_RECORD_TEXT_FORM(ThroughputStatistics)
KORA_RECORD_TEXT_FORM(SpcCheckResult)
KORA_RECORD_TEXT_FORM(OperatingModeInfo)
KORA_RECORD_TEXT_FORM(FunctionLogOptions)
KORA_RECORD_TEXT_FORM(ProtocolLogOptions)

#undef OPTIONAL
#undef FIELD
#undef KORA_RECORD_TEXT_FORM
#undef KORA_ENUM_TEXT_FORM

}  // namespace Rvo
