// The interface definition says what the bus's wire carries: every
// enumeration, record and method of wire_audit.txt (written by hand from the
// bus's tables) is checked against what the generated code writes and reads,
// walked by the test's own reader. What the generated code holds comes from its
// headers (servicebus_registry.inc, made at build time), so a missing, extra
// or reordered method or enumeration shows up as well.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <thrift/Thrift.h>
#include <thrift/TApplicationException.h>
#include <thrift/protocol/TProtocolException.h>

#include "ClientCallback.h"
#include "DeviceConfigService.h"
#include "DeviceManager.h"
#include "DiagService.h"
#include "ServiceBusIdl.h"
#include "WenkService.h"
#include "servicebus_test/wire.h"

namespace {

using apache::thrift::TApplicationException;
using apache::thrift::protocol::TProtocolException;
using sbtest::Bytes;

// ---------------------------------------------------------------------------
// The audit file
// ---------------------------------------------------------------------------

struct AuditEnum {
    std::string name;
    // Number of values the header line states. It is checked against the generated table for every
    // enumeration, and against the member lines below the header unless the enumeration is open.
    std::size_t count = 0;
    // An open enumeration is compared by its number of values and the length of their names; any
    // member lines are not looked at.
    bool open = false;
    std::vector<std::pair<std::string, int>> members;
};
struct AuditField {
    int id = 0;
    std::string name;
    std::string type;
    // Only record fields get a letter from the file. Arguments keep this D, which fits them
    // because a call writes them even when nothing was set.
    char requiredness = 'D';  // R, D or O; arguments are always written
};
struct AuditRecord {
    std::string name;
    std::vector<AuditField> fields;
};
struct AuditMethod {
    std::string name;
    std::string result;
    // Tells whether the reply may carry the declared exception in field 1; the reply test expects
    // "AppException 13 x" only where this is set.
    bool throws = false;
    std::vector<AuditField> args;
};
struct AuditService {
    std::string name;
    // Holds for the whole service: each of its methods must be registered as one-way, or none.
    bool oneway = false;
    std::vector<AuditMethod> methods;
};
struct Audit {
    std::vector<AuditEnum> enums;
    std::vector<AuditRecord> records;
    std::vector<AuditService> services;

    // The pointer leads into `records`, so it lasts only while that vector is left alone. Callers
    // go through TheAudit(), which hands out a const object that lives to the end of the run.
    // Unknown names give nullptr, which WriteSample uses to tell records from other types.
    const AuditRecord* Record(const std::string& name) const {
        for (const AuditRecord& r : records) {
            if (r.name == name) {
                return &r;
            }
        }
        return nullptr;
    }
    bool IsEnum(const std::string& name) const {
        return std::any_of(enums.begin(), enums.end(), [&](const AuditEnum& e) { return e.name == name; });
    }
};

// Reads one item per line, with words split at white space: "enum NAME COUNT [open]" followed by
// "MEMBER VALUE" lines, "record NAME" followed by "ID NAME TYPE R|D|O" lines, and "service NAME
// [oneway]" followed by "method NAME -> RESULT [throws]" lines, each with its "ID NAME TYPE"
// arguments. The word in the arrow's place is read but not checked. Since types are read as single
// words, they must be written without spaces, as in map<i32,string>.
Audit LoadAudit() {
    std::ifstream in(KORA_WIRE_AUDIT_FILE);
    if (!in) {
        throw std::runtime_error("cannot read " + std::string(KORA_WIRE_AUDIT_FILE));
    }
    Audit audit;
    // Lines that begin with no keyword mean different things by where they stand, and this
    // remembers the last header seen. Keywords are tested first, so no enumeration member can be
    // called enum, record, service or method.
    enum class Section { None, Enum, Record, Service } section = Section::None;
    std::string line;
    while (std::getline(in, line)) {
        // A # marks a comment only in the first column.
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "enum") {
            AuditEnum e;
            std::string open;
            // Without a third word `open` stays empty, and the enumeration counts as closed.
            words >> e.name >> e.count >> open;
            e.open = open == "open";
            audit.enums.push_back(e);
            section = Section::Enum;
        } else if (first == "record") {
            audit.records.push_back({});
            words >> audit.records.back().name;
            section = Section::Record;
        } else if (first == "service") {
            AuditService s;
            std::string oneway;
            words >> s.name >> oneway;
            s.oneway = oneway == "oneway";
            audit.services.push_back(s);
            section = Section::Service;
        } else if (first == "method") {
            AuditMethod m;
            std::string arrow, throws;
            words >> m.name >> arrow >> m.result >> throws;
            m.throws = throws == "throws";
            // A method belongs to the service read last, so a service line must come before it.
            // The section stays Service, which is what sends the lines that follow to the
            // arguments.
            audit.services.back().methods.push_back(m);
        } else if (section == Section::Enum) {
            int value = 0;
            words >> value;
            audit.enums.back().members.emplace_back(first, value);
        } else {
            AuditField f;
            // std::stoi throws when the line does not start with a number, so a misspelt keyword
            // above a field list ends the loading instead of passing as a field.
            f.id = std::stoi(first);
            std::string requiredness;
            words >> f.name >> f.type >> requiredness;
            if (section == Section::Record) {
                // at() throws when the letter is missing, so a record field cannot silently fall
                // back to D.
                f.requiredness = requiredness.at(0);
                audit.records.back().fields.push_back(f);
            } else {
                // Arguments go to the method read last, so a method line must stand between the
                // service line and these.
                audit.services.back().methods.back().args.push_back(f);
            }
        }
    }
    return audit;
}

// The file is read on first use and once only. If loading throws, the static stays uninitialized
// and the next test that asks tries again and reports the same error.
const Audit& TheAudit() {
    static const Audit audit = LoadAudit();
    return audit;
}

// ---------------------------------------------------------------------------
// Audit types on the wire
// ---------------------------------------------------------------------------

// Splits "K,V" at the comma outside angle brackets.
std::pair<std::string, std::string> SplitPair(const std::string& inner) {
    // Only a comma at depth 0 separates key from value. "i32,map<i32,bool>" splits at index 3 into
    // "i32" and "map<i32,bool>"; in "list<map<i32,bool>>,i64" the comma inside is passed at depth
    // 2.
    int depth = 0;
    for (std::size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] == '<') {
            ++depth;
        } else if (inner[i] == '>') {
            --depth;
        } else if (inner[i] == ',' && depth == 0) {
            return {inner.substr(0, i), inner.substr(i + 1)};
        }
    }
    throw std::runtime_error("no pair in " + inner);
}

// Searching backwards from position 0 can match only at the very start, so this is a prefix test
// that does not scan the string.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }
std::string Inner(const std::string& type) {
    // Cuts from the first bracket to the last character, which must be the closing bracket. For
    // "list<set<i32>>" the bracket is at 4 and the size 14, so 8 characters from index 5 remain:
    // "set<i32>".
    const std::size_t open = type.find('<');
    return type.substr(open + 1, type.size() - open - 2);
}

std::uint8_t WireType(const std::string& type) {
    static const std::map<std::string, std::uint8_t> scalars = {
        {"bool", sbtest::kBool},   {"byte", sbtest::kByte},     {"i16", sbtest::kI16},
        {"i32", sbtest::kI32},     {"i64", sbtest::kI64},       {"string", sbtest::kString},
        {"binary", sbtest::kString}, {"record(open)", sbtest::kStruct}};
    // The built-in names come first. string and binary share one wire type, so the walker cannot
    // tell them apart; only the sample bytes differ.
    if (const auto it = scalars.find(type); it != scalars.end()) {
        return it->second;
    }
    if (StartsWith(type, "list<")) {
        return sbtest::kList;
    }
    if (StartsWith(type, "set<")) {
        return sbtest::kSet;
    }
    if (StartsWith(type, "map<")) {
        return sbtest::kMap;
    }
    // Enumerations travel as plain i32, so the wire shows no difference between an enumeration
    // field and a number.
    if (TheAudit().IsEnum(type)) {
        return sbtest::kI32;
    }
    if (TheAudit().Record(type) != nullptr) {
        return sbtest::kStruct;
    }
    // A name that is neither built in nor defined in the audit is an error in the audit file;
    // throwing makes the test that meets it fail.
    throw std::runtime_error("unknown audit type " + type);
}

// What the walker shows for a value of `type`: with `populated`, containers
// hold one element each (nested element types show); without, they are empty
// (only the element types of the outer header show).
std::string Expected(const std::string& type, bool populated = true) {
    // The inner calls leave `populated` at true, so one populated container shows all its levels.
    // For list<list<i32>> the populated form goes down to i32, while the empty one stops at the
    // inner list, because an empty list's header names nothing deeper than its direct element
    // type.
    const std::uint8_t wire = WireType(type);
    if (wire == sbtest::kList || wire == sbtest::kSet) {
        const std::string element = Inner(type);
        return sbtest::TypeName(wire) + "<" +
               (populated ? Expected(element) : sbtest::TypeName(WireType(element))) + ">";
    }
    if (wire == sbtest::kMap) {
        const auto [key, value] = SplitPair(Inner(type));
        return "map<" + (populated ? Expected(key) : sbtest::TypeName(WireType(key))) + "," +
               (populated ? Expected(value) : sbtest::TypeName(WireType(value))) + ">";
    }
    return sbtest::TypeName(wire);
}

// Declared ahead because records and values write each other in turn. The default for `omitId`
// stands here and may not be repeated at the definition.
void WriteSample(Bytes& out, const std::string& type, int omitId = 0);

// Fields go out in the order of the audit file, which the round trip test compares byte by byte.
// An `omitId` of 0 leaves nothing out, as long as no record field has the id 0.
void WriteRecordSample(Bytes& out, const AuditRecord& record, int omitId) {
    for (const AuditField& field : record.fields) {
        if (field.id == omitId) {
            continue;
        }
        out.Field(WireType(field.type), static_cast<std::int16_t>(field.id));
        // `omitId` is not passed on, so only the outer record loses the field; a nested record
        // with a field of the same id stays complete.
        WriteSample(out, field.type);
    }
    out.Stop();
}

// A value of `type` with every field set and one element per container.
// Numbers are chosen so that a wrong width or sign shows; enumeration fields
// carry 42, which most enumerations do not list.
void WriteSample(Bytes& out, const std::string& type, int omitId) {
    const std::uint8_t wire = WireType(type);
    if (type == "record(open)") {
        out.Field(sbtest::kI32, 7).I32(1).Stop();  // content of the server's, skipped
    } else if (const AuditRecord* record = TheAudit().Record(type)) {
        WriteRecordSample(out, *record, omitId);
    } else if (TheAudit().IsEnum(type)) {
        out.I32(42);
    } else if (type == "bool") {
        out.U8(1);
    } else if (type == "byte") {
        // 0xF6 is -10 as a signed byte and 246 as an unsigned one.
        out.U8(0xF6);
    } else if (type == "i16") {
        // -300 needs more than one byte, -70000 below more than two and -5000000000 more than
        // four, so a narrower type could not bring them back.
        out.I16(-300);
    } else if (type == "i32") {
        out.I32(-70000);
    } else if (type == "i64") {
        out.I64(-5000000000LL);
    } else if (type == "string") {
        out.Str("text");
    } else if (type == "binary") {
        // The length is given because the text starts with a NUL, at which the constructor without
        // a length would stop and yield an empty string. 0xFF never occurs in UTF-8, so treating
        // the value as text would show as well.
        out.Str(std::string("\x00\xFF\x01", 3));
    } else if (wire == sbtest::kList || wire == sbtest::kSet) {
        const std::string element = Inner(type);
        // A list or set header is the element type and a 32-bit count; the single element follows
        // it.
        out.U8(WireType(element)).I32(1);
        WriteSample(out, element);
    } else if (wire == sbtest::kMap) {
        const auto [key, value] = SplitPair(Inner(type));
        // A map header names both types before the count, then key and value alternate.
        out.U8(WireType(key)).U8(WireType(value)).I32(1);
        WriteSample(out, key);
        WriteSample(out, value);
    } else {
        throw std::runtime_error("no sample for " + type);
    }
}

std::string RecordSample(const AuditRecord& record, int omitId = 0) {
    Bytes out;
    WriteRecordSample(out, record, omitId);
    return out;
}

// ---------------------------------------------------------------------------
// What the generated code holds
// ---------------------------------------------------------------------------

struct EnumEntry {
    std::string name;
    // Points at the generated table and does not own it. Only the address is taken while kEnums is
    // built and the map is read inside the tests, so it does not matter which of the two is
    // initialized first.
    const std::map<int, const char*>* table;
};
struct RecordEntry {
    std::string name;
    std::function<std::string()> writeDefault;
    // Fields the reader skips are gone from the result, which makes a wrong id or type visible as
    // missing bytes.
    std::function<std::string(const std::string&)> roundTrip;  // read, then write again
    std::function<std::string()> textOfDefault;
};
struct MethodEntry {
    std::string service;
    std::string method;
    bool oneway;
    std::function<std::string()> sendWithDefaults;         // the bytes sent
    // Empty for one-way methods, which have no reply; the reply test has to skip their services
    // before it calls this.
    std::function<void(const std::string&)> receive;      // recv_ over reply bytes
};

// The parameter types are deduced from the generated send_ method, so no signature is repeated
// here. decay_t turns a `const std::string&` into a plain std::string, and the braces
// value-initialize it: empty strings and containers, numbers 0, flags false. The scripted reply is
// empty because sending reads nothing.
template <class Client, class... Args>
std::string SendWithDefaults(void (Client::*send)(Args...)) {
    sbtest::Scripted<Client> scripted("");
    (scripted.client().*send)(std::decay_t<Args>{}...);
    return scripted.sent();
}

// Takes the recv_ methods without parameters, which return numbers, flags and enumerations by
// value, or nothing at all. The value is dropped; what counts is whether the call throws.
template <class Client, class Result>
void Receive(const std::string& reply, Result (Client::*recv)()) {
    sbtest::Scripted<Client> scripted(reply);
    (scripted.client().*recv)();
}

// Takes the recv_ methods that fill an output parameter, the form Thrift generates for strings,
// containers and records. The compiler chooses between the two overloads by the shape of the
// member pointer.
template <class Client, class Out>
void Receive(const std::string& reply, void (Client::*recv)(Out&)) {
    sbtest::Scripted<Client> scripted(reply);
    Out out;
    (scripted.client().*recv)(out);
}


// Each table below takes one kind of line of the registry.
#define KORA_SB_ENUM(E) {#E, &Rvo::_##E##_VALUES_TO_NAMES},
// The registry is included once for each table. The kinds of line a table does not want must
// expand to nothing, or their entries would land in the wrong initializer.
#define KORA_SB_RECORD(R)
#define KORA_SB_METHOD(S, M)
#define KORA_SB_ONEWAY(S, M)
// Entries keep the order of the registry, and the enumeration test compares them with the audit
// position by position.
const std::vector<EnumEntry> kEnums = {
#include "servicebus_registry.inc"
};
#undef KORA_SB_ENUM
// Switched to nothing before the next include, so that only record lines yield entries there.
#define KORA_SB_ENUM(E)

#undef KORA_SB_RECORD
// Each lambda makes a fresh Rvo::R, so no test sees fields set by another.
#define KORA_SB_RECORD(R)                                                                   \
    {#R, [] { return sbtest::Encode(Rvo::R{}); },                                           \
     [](const std::string& bytes) { return sbtest::Encode(sbtest::Decode<Rvo::R>(bytes)); }, \
     [] { return sbtest::TextOf(Rvo::R{}); }},
const std::vector<RecordEntry> kRecords = {
#include "servicebus_registry.inc"
};
#undef KORA_SB_RECORD
// From here on enumerations and records both expand to nothing, leaving the method lines for
// kMethods.
#define KORA_SB_RECORD(R)

#undef KORA_SB_METHOD
#undef KORA_SB_ONEWAY
// The entry pairs the send_ and recv_ halves of one method, so each can be driven alone: sending
// without a reply, and receiving without a call before it.
#define KORA_SB_METHOD(S, M)                                                                            \
    {#S, #M, false, [] { return SendWithDefaults(&Rvo::S##Client::send_##M); },                         \
     [](const std::string& reply) { Receive(reply, &Rvo::S##Client::recv_##M); }},
// One-way methods have no recv_ to point at, so the last member is null.
#define KORA_SB_ONEWAY(S, M) {#S, #M, true, [] { return SendWithDefaults(&Rvo::S##Client::send_##M); }, nullptr},
const std::vector<MethodEntry> kMethods = {
#include "servicebus_registry.inc"
};

// ---------------------------------------------------------------------------
// Enumerations
// ---------------------------------------------------------------------------

TEST(WireAudit, EnumerationsAreThoseOfTheBusInTheirOrderWithTheirTables) {
    const Audit& audit = TheAudit();
    ASSERT_EQ(audit.enums.size(), 36u);
    // Must stop the test on a mismatch, since the loop uses one index for both lists.
    ASSERT_EQ(kEnums.size(), audit.enums.size());
    for (std::size_t i = 0; i < kEnums.size(); ++i) {
        const AuditEnum& expected = audit.enums[i];
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(kEnums[i].name, expected.name) << "at position " << i + 1;
        const std::map<int, const char*>& table = *kEnums[i].table;
        EXPECT_EQ(table.size(), expected.count);
        if (expected.open) {
            for (const auto& [value, name] : table) {
                // The audit does not list these names, so besides their number only their form is
                // checked: four characters each.
                EXPECT_EQ(std::string(name).size(), 4u) << value;
            }
            continue;
        }
        // Compares the audit file with itself: the count in the header line against the member
        // lines under it, before those lines are used as the reference.
        ASSERT_EQ(expected.members.size(), expected.count) << "audit file";
        // Keyed by value, so the order of the member lines does not matter here, only which name
        // belongs to which number.
        std::map<int, std::string> want;
        for (const auto& [name, value] : expected.members) {
            want[value] = name;
        }
        // The generated table holds C strings; copied into std::string they compare by their text
        // and not by their address.
        std::map<int, std::string> got;
        for (const auto& [value, name] : table) {
            got[value] = name;
        }
        EXPECT_EQ(got, want);
    }
}

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

const RecordEntry* FindRecord(const std::string& name) {
    for (const RecordEntry& r : kRecords) {
        if (r.name == name) {
            return &r;
        }
    }
    // A null result is how the existence test below learns that the registry lacks a record of the
    // audit.
    return nullptr;
}

TEST(WireAudit, EveryRecordOfTheBusExistsAndTheOthersAreEmpty) {
    const Audit& audit = TheAudit();
    EXPECT_EQ(audit.records.size(), 20u);
    for (const AuditRecord& record : audit.records) {
        EXPECT_NE(FindRecord(record.name), nullptr) << record.name;
    }
    // Records of our own stand for records of open content: nothing in them.
    for (const RecordEntry& entry : kRecords) {
        if (audit.Record(entry.name) == nullptr) {
            // A record without fields is just the stop byte 00.
            EXPECT_EQ(sbtest::Hex(entry.writeDefault()), "00") << entry.name;
            // Field 1 with the value 5 stands for content the record does not know. The reader has
            // to skip it, so writing again gives the stop byte alone.
            EXPECT_EQ(sbtest::Hex(entry.roundTrip(Bytes().Field(sbtest::kI32, 1).I32(5).Stop())), "00")
                << entry.name << " keeps what it should skip";
        }
    }
}

TEST(WireAudit, RecordsWriteTheirRequiredAndDefaultFieldsWhenNothingIsSet) {
    for (const AuditRecord& record : TheAudit().records) {
        SCOPED_TRACE(record.name);
        const std::string bytes = FindRecord(record.name)->writeDefault();
        const sbtest::WireValue written = sbtest::ReadStruct(bytes);
        std::vector<std::pair<int, std::string>> expected, got;
        for (const AuditField& field : record.fields) {
            // Fields marked D are written even when never set; only those marked O stay out until
            // they are set.
            if (field.requiredness != 'O') {
                // Containers in a fresh record are empty, so only the element types of their
                // header can be compared.
                expected.emplace_back(field.id, Expected(field.type, false));
            }
        }
        for (const sbtest::WireField& field : written.fields) {
            got.emplace_back(field.id, sbtest::Describe(field.value));
        }
        EXPECT_EQ(got, expected) << sbtest::Hex(bytes);
    }
}

TEST(WireAudit, RecordsReadAndWriteEveryFieldWithItsIdAndType) {
    for (const AuditRecord& record : TheAudit().records) {
        SCOPED_TRACE(record.name);
        const std::string sample = RecordSample(record);
        std::string written;
        ASSERT_NO_THROW(written = FindRecord(record.name)->roundTrip(sample));
        // Every field was taken by the reader (a wrong id or type is skipped)
        // and written back the same way.
        EXPECT_EQ(sbtest::Hex(written), sbtest::Hex(sample));
        const sbtest::WireValue walked = sbtest::ReadStruct(written);
        // Has to hold before the loop, which uses the audit's index on the fields that were read.
        ASSERT_EQ(walked.fields.size(), record.fields.size());
        for (std::size_t i = 0; i < record.fields.size(); ++i) {
            EXPECT_EQ(walked.fields[i].id, record.fields[i].id) << record.fields[i].name;
            EXPECT_EQ(sbtest::Describe(walked.fields[i].value), Expected(record.fields[i].type))
                << record.fields[i].name;
        }
    }
}

TEST(WireAudit, OnlyRequiredFieldsMustArrive) {
    for (const AuditRecord& record : TheAudit().records) {
        const RecordEntry& entry = *FindRecord(record.name);
        for (const AuditField& field : record.fields) {
            SCOPED_TRACE(record.name + "." + field.name);
            // One field is left out at a time and all others are present, so a failure can be put
            // down to that field.
            const std::string without = RecordSample(record, field.id);
            if (field.requiredness == 'R') {
                try {
                    entry.roundTrip(without);
                    ADD_FAILURE() << "read without a required field";
                } catch (const TProtocolException& e) {
                    // Generated Thrift readers report a missing required field this way. An
                    // exception of another type is not caught here and fails the test by itself.
                    EXPECT_EQ(e.getType(), TProtocolException::INVALID_DATA);
                }
            } else {
                EXPECT_NO_THROW(entry.roundTrip(without));
            }
        }
    }
}

// "Name(a=1, b=<null>)" split into its top-level "name=value" parts.
std::vector<std::pair<std::string, std::string>> TextFields(const std::string& text, const std::string& record) {
    EXPECT_EQ(text.substr(0, record.size() + 1), record + "(");
    EXPECT_EQ(text.back(), ')');
    // Drops the name, the opening and the closing bracket. For "Name(a=1)" with a 4-character
    // name, 3 characters from index 5 remain: "a=1".
    const std::string body = text.substr(record.size() + 1, text.size() - record.size() - 2);
    std::vector<std::pair<std::string, std::string>> parts;
    int depth = 0;
    std::size_t start = 0;
    // Runs one step past the end, where a made-up comma closes the last part. In "a=1, b=<null>"
    // the comma at 3 yields "a=1" and sets start to 5, and the step at 13 yields "b=<null>".
    for (std::size_t i = 0; i <= body.size(); ++i) {
        const char c = i < body.size() ? body[i] : ',';
        if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            --depth;
        } else if (depth == 0 && (i == body.size() || body.compare(i, 2, ", ") == 0)) {
            // An empty body, from a record without fields, yields no parts at all.
            if (i > start) {
                const std::string part = body.substr(start, i - start);
                // The first = ends the name; a nested record in the value may hold more of them.
                const std::size_t eq = part.find('=');
                parts.emplace_back(part.substr(0, eq), part.substr(eq + 1));
            }
            start = i + 2;
        }
    }
    return parts;
}

TEST(WireAudit, TextFormsNameEveryFieldInOrderAndShowUnsetOptionalsAsNull) {
    for (const AuditRecord& record : TheAudit().records) {
        SCOPED_TRACE(record.name);
        const std::string text = FindRecord(record.name)->textOfDefault();
        const auto parts = TextFields(text, record.name);
        ASSERT_EQ(parts.size(), record.fields.size()) << text;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(parts[i].first, record.fields[i].name) << text;
            // Comparing the two conditions checks both ways: an unset optional field must read
            // <null>, and no other field may.
            EXPECT_EQ(parts[i].second == "<null>", record.fields[i].requiredness == 'O') << text;
        }
    }
}

// ---------------------------------------------------------------------------
// Services
// ---------------------------------------------------------------------------

std::vector<const MethodEntry*> MethodsOf(const std::string& service) {
    // Keeps the registry's order, which the callers compare with the interface. The pointers lead
    // into kMethods, which is const and is not rebuilt.
    std::vector<const MethodEntry*> out;
    for (const MethodEntry& m : kMethods) {
        if (m.service == service) {
            out.push_back(&m);
        }
    }
    return out;
}

TEST(WireAudit, EveryServiceHasItsMethodsInInterfaceOrder) {
    const Audit& audit = TheAudit();
    ASSERT_EQ(audit.services.size(), 5u);
    std::size_t total = 0;
    for (const AuditService& service : audit.services) {
        SCOPED_TRACE(service.name);
        std::vector<std::string> expected, got;
        for (const AuditMethod& m : service.methods) {
            expected.push_back(m.name);
        }
        for (const MethodEntry* m : MethodsOf(service.name)) {
            got.push_back(m->method);
            EXPECT_EQ(m->oneway, service.oneway) << m->method;
        }
        // Comparing whole lists catches missing, extra and swapped methods alike.
        EXPECT_EQ(got, expected);
        total += got.size();
    }
    // Methods were looked up by the audit's service names only. One registered under another name
    // is missing from the sum, and this is where it shows.
    EXPECT_EQ(total, kMethods.size()) << "a service of the generated code is not in the audit";
}

TEST(WireAudit, CallsWriteTheirArgumentsWithTheirIdsAndTypes) {
    for (const AuditService& service : TheAudit().services) {
        const auto methods = MethodsOf(service.name);
        // Both lists share the index, so the loop ends with the shorter one; a difference in
        // length is reported by the test of the interface order.
        for (std::size_t i = 0; i < std::min(methods.size(), service.methods.size()); ++i) {
            const AuditMethod& expected = service.methods[i];
            SCOPED_TRACE(service.name + "." + expected.name);
            const std::string sent = methods[i]->sendWithDefaults();
            std::size_t consumed = 0;
            const sbtest::WireMessage message = sbtest::ReadMessage(sent, &consumed);
            // The message has to use up all bytes sent, so nothing may trail behind it.
            EXPECT_EQ(consumed, sent.size());
            EXPECT_EQ(message.name, expected.name);
            EXPECT_EQ(message.type, service.oneway ? sbtest::kOneway : sbtest::kCall);
            EXPECT_EQ(message.seqid, 0);
            std::vector<std::pair<int, std::string>> want, got;
            for (const AuditField& arg : expected.args) {
                // The arguments were sent with default values, so their containers are empty and
                // are described without nested types.
                want.emplace_back(arg.id, Expected(arg.type, false));
            }
            for (const sbtest::WireField& field : message.body.fields) {
                got.emplace_back(field.id, sbtest::Describe(field.value));
            }
            EXPECT_EQ(got, want) << sbtest::Hex(sent);
        }
    }
}

// Runs `receive` over `reply` and tells what came out of it.
std::string Outcome(const std::function<void(const std::string&)>& receive, const std::string& reply) {
    // Turns an exception into text as well, so a normal return and each kind of failure can be
    // compared as plain strings.
    return sbtest::Outcome([&] {
        receive(reply);
        return std::string("returned");
    });
}

TEST(WireAudit, RepliesAreReadByTheirResultTypeAndDeclaredException) {
    // A result that carries the exception: a record in field 1 with code 13 and text "x". The one
    // Stop closes that inner record; the outer result is left open, like the results built further
    // down.
    const std::string appException =
        Bytes().Field(sbtest::kStruct, 1).Field(sbtest::kI32, 1).I32(13).Field(sbtest::kString, 2).Str("x").Stop();
    for (const AuditService& service : TheAudit().services) {
        // One-way methods have no reply, and their `receive` is empty.
        if (service.oneway) {
            continue;
        }
        const auto methods = MethodsOf(service.name);
        for (std::size_t i = 0; i < std::min(methods.size(), service.methods.size()); ++i) {
            const AuditMethod& expected = service.methods[i];
            const MethodEntry& entry = *methods[i];
            SCOPED_TRACE(service.name + "." + expected.name);
            // Type 5 is Thrift's MISSING_RESULT, thrown when a reply holds neither the result nor
            // a declared exception.
            const std::string missing = "TApplicationException 5 " + expected.name + " failed: unknown result";
            const bool isVoid = expected.result == "void";

            if (!isVoid) {
                Bytes result;
                // Thrift puts the return value in field 0 and declared exceptions in fields from 1
                // on.
                result.Field(WireType(expected.result), 0);
                WriteSample(result, expected.result);
                EXPECT_EQ(Outcome(entry.receive, sbtest::Reply(expected.name, result)), "returned");

                Bytes wrongType;
                // The value must have a type other than the expected one, so a string is used
                // unless the result is itself a string or binary; then an i32 is. The reader skips
                // a field of the wrong type, which leaves the same outcome as no result.
                if (WireType(expected.result) != sbtest::kString) {
                    wrongType.Field(sbtest::kString, 0).Str("zz");
                } else {
                    wrongType.Field(sbtest::kI32, 0).I32(1);
                }
                EXPECT_EQ(Outcome(entry.receive, sbtest::Reply(expected.name, wrongType)), missing);
            }
            // A void method has nothing to wait for, so an empty result is a normal return.
            EXPECT_EQ(Outcome(entry.receive, sbtest::Reply(expected.name, "")), isVoid ? "returned" : missing);
            EXPECT_EQ(Outcome(entry.receive, sbtest::Reply(expected.name, appException)),
                      expected.throws ? "AppException 13 x" : missing);
        }
    }
}

}  // namespace
