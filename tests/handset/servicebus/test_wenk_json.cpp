// The layer's JSON: the reader's character walk and its edge cases, the
// writer's exact text (the device example byte for byte), escaping, the
// limits, and a comparison with a reference reader (nlohmann-json) on
// generated texts inside the subset the reader understands.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Wenk_Json.h"

namespace {

using Oracle = nlohmann::ordered_json;

// Parses a text that has to be accepted. The check is not fatal because GoogleTest's fatal
// assertions cannot be used in a function that returns a value, so a document comes back in either
// case.
JSON_DATA Read(const std::string& text) {
    JSON_DATA document;
    EXPECT_TRUE(document.Read(text)) << text;
    return document;
}

std::string Write(JSON_DATA& document) {
    std::string text;
    EXPECT_TRUE(document.Write(text));
    return text;
}

// Gives the text in the writer's layout, with a comma and a blank between members and no blank
// after a colon. A text already in that layout has to come back unchanged.
std::string RoundTrip(const std::string& text) {
    JSON_DATA document = Read(text);
    return Write(document);
}

TEST(WenkJson, AQueryTextBecomesTwoTopLevelNodes) {
    JSON_DATA document = Read(R"({"diagId":"5", "request" : {"cmd":"nvReadItem"}})");
    // The outer braces make no node of their own; their members are the top-level nodes. The check
    // is fatal because the nodes are indexed next.
    ASSERT_EQ(document.m_Nodes.size(), 2u);
    const JSON_NODE_TYPE& diag = document.m_Nodes[0];
    EXPECT_EQ(diag.name, "diagId");
    EXPECT_EQ(diag.kind, JSON_KIND_STRING);
    EXPECT_EQ(diag.string_value, "5");
    const JSON_NODE_TYPE& request = document.m_Nodes[1];
    EXPECT_EQ(request.name, "request");
    EXPECT_EQ(request.kind, JSON_KIND_OBJECT);
    ASSERT_EQ(request.children.size(), 1u);
    EXPECT_EQ(request.children[0].name, "cmd");
    EXPECT_EQ(request.children[0].string_value, "nvReadItem");
    // A child points to its parent by id and not by address, and 0 stands for no parent.
    EXPECT_EQ(request.children[0].parent_id, request.id);
    EXPECT_NE(diag.id, request.id);
    EXPECT_EQ(diag.parent_id, 0u);
    int port = 0;
    // The value is the string "5", yet it can be read as an integer, because the getter works on
    // the value's text.
    EXPECT_TRUE(document.GetInt("diagId", port));
    EXPECT_EQ(port, 5);
    EXPECT_EQ(document.GetValueText("cmd"), "nvReadItem");
}

TEST(WenkJson, NumbersBoolsAndNullAsTheReaderSeesThem) {
    // Integers are printed as signed 64-bit numbers whatever their kind, so 18446744073709551615
    // is stored as unsigned and printed as -1. Numbers out of range stop at the nearest limit. One
    // with a point or an exponent is kept as a string, so nothing is cut off. A value that is
    // unknown or unfinished leaves the member as an object with an empty text.
    struct Case {
        const char* text;
        std::int32_t kind;
        const char* valueText;  // GetValueText("v")
    } cases[] = {
        {R"({"v":12})", JSON_KIND_UNSIGNED, "12"},
        {R"({"v":-12})", JSON_KIND_SIGNED, "-12"},
        {R"({"v":-0})", JSON_KIND_UNSIGNED, "0"},
        {R"({"v":9223372036854775808})", JSON_KIND_UNSIGNED, "-9223372036854775808"},  // 2^63 prints signed
        {R"({"v":18446744073709551615})", JSON_KIND_UNSIGNED, "-1"},
        {R"({"v":99999999999999999999999})", JSON_KIND_UNSIGNED, "-1"},                // saturates
        {R"({"v":-9223372036854775808})", JSON_KIND_SIGNED, "-9223372036854775808"},
        {R"({"v":-99999999999999999999})", JSON_KIND_SIGNED, "-9223372036854775808"},
        {R"({"v":1.5})", JSON_KIND_STRING, "1.5"},  // not cut to 1
        {R"({"v":2e3})", JSON_KIND_STRING, "2e3"},
        {R"({"v":true})", JSON_KIND_BOOL, "true"},
        {"{\"v\":false\n}", JSON_KIND_BOOL, "false"},
        {R"({"v":null})", JSON_KIND_NULL, ""},
        {R"({"v":nullx})", JSON_KIND_OBJECT, ""},  // not a word the reader knows
        {R"({"v":12)", JSON_KIND_OBJECT, ""},      // a number that ends the text is dropped
        {R"({"v":"x")", JSON_KIND_STRING, "x"},
        {R"({"v":"x)", JSON_KIND_OBJECT, ""},      // the text ends inside a string
        {R"({"v": ? "s"})", JSON_KIND_STRING, "s"},  // unknown characters are skipped
    };
    for (const Case& c : cases) {
        // Read reports success even for the broken texts in this table, so its return value is no
        // check that a text is well-formed JSON.
        JSON_DATA document = Read(c.text);
        ASSERT_FALSE(document.m_Nodes.empty()) << c.text;
        EXPECT_EQ(document.m_Nodes[0].name, "v") << c.text;
        EXPECT_EQ(document.m_Nodes[0].kind, c.kind) << c.text;
        EXPECT_EQ(document.GetValueText("v"), c.valueText) << c.text;
    }
}

TEST(WenkJson, GettersReadTheValueTextTheWayTheCallersExpect) {
    JSON_DATA document = Read(R"({"s":"TRUE", "n":1, "f":"false", "i":" -42abc", "t":"abc", "big":"99999999999"})");
    bool flag = false;
    EXPECT_TRUE(document.GetBool("s", flag));
    EXPECT_TRUE(flag);
    // The return value only says that the name was found. The flag becomes true for the text
    // "true" in upper or lower case and false for the other values tried here.
    EXPECT_TRUE(document.GetBool("n", flag));
    EXPECT_FALSE(flag);  // the number 1 is not "true"
    EXPECT_TRUE(document.GetBool("f", flag));
    EXPECT_FALSE(flag);
    // The flag is set to true first, to show that a missing name leaves the caller's variable
    // alone and does not write false.
    flag = true;
    EXPECT_FALSE(document.GetBool("missing", flag));
    EXPECT_TRUE(flag);
    int value = 0;
    // The conversion skips the leading blank and stops at the first character that is not a digit,
    // so " -42abc" gives -42.
    EXPECT_TRUE(document.GetInt("i", value));
    EXPECT_EQ(value, -42);
    // A text without digits still counts as found and gives 0, so the caller cannot tell it from a
    // real 0.
    EXPECT_TRUE(document.GetInt("t", value));
    EXPECT_EQ(value, 0);
    // 99999999999 does not fit an int and stops at the largest one instead of wrapping around.
    EXPECT_TRUE(document.GetInt("big", value));
    EXPECT_EQ(value, std::numeric_limits<int>::max());
    value = 7;
    EXPECT_FALSE(document.GetInt("missing", value));
    EXPECT_EQ(value, 7);
}

TEST(WenkJson, TheSearchTakesTheFirstNameDepthFirst) {
    // The whole content of "a" is searched before its neighbours, so the "x" inside it is found
    // before the one at the top. The second "y" cannot be reached by name and is looked up through
    // "b" below.
    JSON_DATA document = Read(R"({"a":{"x":"deep", "y":"1"}, "x":"shallow", "b":[{"y":"2"}]})");
    EXPECT_EQ(document.GetValueText("x"), "deep");
    EXPECT_EQ(document.GetValueText("y"), "1");
    // Names are compared with upper and lower case kept apart, unlike the words true and false in
    // GetBool.
    EXPECT_EQ(document.GetValueText("X"), "");
    JSON_NODE_TYPE found;
    JSON_Data_Search search;
    ASSERT_TRUE(search.Find(document.m_Nodes, "b", found));
    EXPECT_EQ(found.kind, JSON_KIND_ARRAY);
    ASSERT_EQ(found.children.size(), 1u);
    // An array element is a child without a name, so the member "y" lies one level below it.
    EXPECT_EQ(found.children[0].children[0].string_value, "2");
}

TEST(WenkJson, TheWriterPutsBracesWhereTheLayoutSays) {
    JSON_NODE_CONSTRUCT_HELPER make;
    JSON_DATA document;
    JSON_NODE_TYPE top = make.MakeEmpty("", JSON_KIND_OBJECT);  // unnamed at the top: no braces
    // The members of an unnamed top-level object are written directly inside the outer braces, so
    // they stand beside "l" and the others.
    top.AddChild(make.MakeInteger("a", -1));
    top.AddChild(make.MakeString("b", "t"));
    // The document stores a copy, so the children have to be added before this.
    document.m_Nodes.push_back(top);
    JSON_NODE_TYPE list = make.MakeEmpty("l", JSON_KIND_ARRAY);
    JSON_NODE_TYPE element = make.MakeEmpty("", JSON_KIND_OBJECT);  // in an array: braces
    element.AddChild(make.MakeString("c", "d"));
    list.AddChild(element);
    list.AddChild(make.MakeString("", "e"));
    JSON_NODE_TYPE flag = make.MakeEmpty("", JSON_KIND_BOOL);
    flag.integer_value = 0x101;  // the lowest byte decides
    list.AddChild(flag);
    list.AddChild(make.MakeEmpty("", JSON_KIND_NULL));
    document.m_Nodes.push_back(list);
    // A node whose kind is not set is written as its name and a colon with nothing after them.
    document.m_Nodes.push_back(make.MakeEmpty("unset", JSON_KIND_NOT_SET));
    document.m_Nodes.push_back(make.MakeEmpty("empty", JSON_KIND_OBJECT));
    JSON_NODE_TYPE unsignedValue = make.MakeEmpty("u", JSON_KIND_UNSIGNED);
    // The field is signed, and the kind decides how it is printed: -1 with the unsigned kind comes
    // out as 18446744073709551615.
    unsignedValue.integer_value = -1;
    document.m_Nodes.push_back(unsignedValue);
    EXPECT_EQ(Write(document),
              R"({"a":-1, "b":"t", "l":[{"c":"d"}, "e", true, null], "unset":, "empty":{}, "u":18446744073709551615})");
}

TEST(WenkJson, TheWriterEscapesAndTheReaderTakesTheEscapesBack) {
    const std::string tricky = std::string("say \"hi\" \\ C:\\Temp\n\t\x01 end");
    JSON_NODE_CONSTRUCT_HELPER make;
    JSON_DATA document;
    document.m_Nodes.push_back(make.MakeString("k\"ey", tricky));
    const std::string text = Write(document);
    EXPECT_EQ(text, R"({"k\"ey":"say \"hi\" \\ C:\\Temp\n\t\u0001 end"})");
    // Reading with the reference parser shows that the escapes are standard JSON and not merely a
    // form that this writer and this reader agree on.
    EXPECT_EQ(Oracle::parse(text)["k\"ey"], tricky);
    JSON_DATA back = Read(text);
    EXPECT_EQ(back.GetValueText("k\"ey"), tricky);
    // Ordinary texts are written as before.
    EXPECT_EQ(RoundTrip(R"j({"description":"diag (COM3)"})j"), R"j({"description":"diag (COM3)"})j");
    // Standard escapes and \u with surrogate pairs; a backslash before
    // anything else stays with its character.
    JSON_DATA escapes = Read(R"({"a":"\u00e9\ud83d\ude00\/\b\f\r", "b":"C:\Temp\q"})");
    EXPECT_EQ(escapes.GetValueText("a"), "\xC3\xA9\xF0\x9F\x98\x80/\b\f\r");
    // Neither \T nor \q is an escape, so the backslash stays and a Windows path survives. A
    // lower-case \t would have become a tab.
    EXPECT_EQ(escapes.GetValueText("b"), "C:\\Temp\\q");
}

TEST(WenkJson, EmptyArraysAndObjectsSurviveARoundTrip) {
    // An empty container has no children to tell its type by, so the node's kind alone has to
    // decide between [] and {}.
    EXPECT_EQ(RoundTrip(R"({"a":[], "b":{}, "c":[[]], "d":[{}]})"), R"({"a":[], "b":{}, "c":[[]], "d":[{}]})");
    EXPECT_EQ(RoundTrip("{}"), "{}");
}

TEST(WenkJson, TextsBeyondTheLimitsAreRefusedAndLeaveTheDocument) {
    // This document is the target of all the refused reads below, and its old content has to
    // outlive each of them.
    JSON_DATA document = Read(R"({"keep":"me"})");
    // The braces, the name and the quotes add 8 characters, so the text is just over the byte
    // limit.
    const std::string big = "{\"a\":\"" + std::string(JSON_Reader::kMaxTextBytes, 'x') + "\"}";
    EXPECT_FALSE(document.Read(big));
    EXPECT_EQ(document.GetValueText("keep"), "me");

    // Builds objects inside each other around a 1; a depth of 2 gives {"n":{"n":1}}.
    auto nested = [](std::size_t depth) {
        std::string text;
        for (std::size_t i = 0; i < depth; ++i) {
            text += "{\"n\":";
        }
        text += "1";
        text += std::string(depth, '}');
        return text;
    };
    // The outer braces add no node: depth d of objects gives d nodes deep.
    EXPECT_TRUE(JSON_DATA().Read(nested(JSON_Reader::kMaxDepth)));
    EXPECT_FALSE(document.Read(nested(JSON_Reader::kMaxDepth + 1)));
    EXPECT_EQ(document.GetValueText("keep"), "me");

    std::string many = "{\"a\":[";
    // The loop adds as many elements as there may be nodes. The last element and the array itself
    // come on top, so the text is two nodes over the limit.
    for (std::size_t i = 0; i < JSON_Reader::kMaxNodes; ++i) {
        many += "1,";
    }
    many += "1]}";
    EXPECT_FALSE(document.Read(many));
    EXPECT_EQ(document.GetValueText("keep"), "me");
    std::string fewer = "{\"a\":[";
    // This gives two elements fewer than the limit, and with the last element and the array the
    // total is exactly the limit, which is still allowed. Adding 2 on the left avoids a
    // subtraction from an unsigned value.
    for (std::size_t i = 0; i + 2 < JSON_Reader::kMaxNodes; ++i) {
        fewer += "1,";
    }
    fewer += "1]}";
    EXPECT_TRUE(JSON_DATA().Read(fewer));
}

// A protocol with every field of the expected text filled in. The enum fields are written by name,
// so their spelling is part of that text.
Rvo::ProtocolInfo UsbDiag() {
    Rvo::ProtocolInfo protocol;
    protocol.protocolHandle = 9;
    protocol.deviceHandle = 7;
    protocol.description = "diag (COM3)";
    protocol.protocolType = Rvo::ProtocolType::PROT_DIAG;
    protocol.connectionType = Rvo::ConnectionType::CONNECT_USB;
    protocol.connectionStatus = Rvo::OpenProp::OPEN_NONE;
    protocol.shareStatus = Rvo::OpenProp::OPEN_READ_WRITE;
    protocol.protocolState = Rvo::ProtocolState::STATE_AVAILABLE;
    return protocol;
}

TEST(WenkJson, TheDeviceDescriptionByteForByte) {
    Rvo::DeviceInfo device;
    device.deviceHandle = 7;
    device.description = "phone";
    device.protocols.push_back(UsbDiag());
    char buffer[1024];
    std::uint32_t size = sizeof buffer;
    std::int32_t error = -1;
    ASSERT_TRUE(write_device_json(device, size, buffer, error));
    // The pieces form one string. Those with "diag (COM3)" need the delimiter j, because the
    // characters )" in the description would otherwise end the raw string.
    const std::string expected =
        R"({"deviceHandle":7, "description":"phone", "serialNumber":"", "adbSerialNumber":"", "location":"", )"
        R"j("protocols":[{"protocolHandle":9, "deviceHandle":7, "description":"diag (COM3)", )j"
        R"("protocolType":"PROT_DIAG", "connectionType":"CONNECT_USB", "connectionStatus":"OPEN_NONE", )"
        R"("shareStatus":"OPEN_READ_WRITE", "protocolState":"STATE_AVAILABLE"}]})";
    EXPECT_EQ(std::string(buffer), expected);
    // On success the size changes from the buffer's capacity to the text's length without the
    // terminator.
    EXPECT_EQ(size, expected.size());
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(Oracle::accept(expected));
}

TEST(WenkJson, TheDeviceDescriptionOfABareDeviceAndOfAShortBuffer) {
    // This device has no protocols and no services, and both names are left out of the text, while
    // empty strings such as the serial number are still written.
    Rvo::DeviceInfo bare;
    bare.deviceHandle = -3;
    bare.description = "a \"quoted\" phone";
    char buffer[256];
    std::uint32_t size = sizeof buffer;
    std::int32_t error = -1;
    ASSERT_TRUE(write_device_json(bare, size, buffer, error));
    // The text is copied because the next call writes over the buffer.
    const std::string text = buffer;
    EXPECT_EQ(text,
              R"({"deviceHandle":-3, "description":"a \"quoted\" phone", "serialNumber":"", "adbSerialNumber":"", "location":""})");
    EXPECT_EQ(Oracle::parse(text)["description"], bare.description);

    Rvo::DeviceInfo listed = bare;
    listed.services = {"Diag Service", "Device Config Service"};
    size = sizeof buffer;
    ASSERT_TRUE(write_device_json(listed, size, buffer, error));
    EXPECT_NE(std::string(buffer).find(R"("services":["Diag Service", "Device Config Service"])"), std::string::npos);

    // A buffer of exactly the text's length is one byte short.
    char exact[256];
    std::memset(exact, 'z', sizeof exact);
    std::uint32_t shortSize = static_cast<std::uint32_t>(text.size());
    EXPECT_FALSE(write_device_json(bare, shortSize, exact, error));
    EXPECT_EQ(error, 2);
    // On refusal the size is the capacity that would be needed, terminator included, so it can be
    // used directly for a second attempt.
    EXPECT_EQ(shortSize, text.size() + 1);
    EXPECT_EQ(exact[0], 'z');  // untouched
}

// --- comparison with the reference reader on generated texts

class Generator {
  public:
    // The fixed seed makes a failure repeatable with the same standard library. The distributions,
    // unlike the engine, may give other values with another library.
    explicit Generator(std::uint32_t seed) : m_Random(seed) {}

    // The top level is an object with at least one draw. A name drawn twice overwrites the earlier
    // member, so there may be fewer members than draws.
    Oracle Document() {
        Oracle object = Oracle::object();
        const int members = Pick(1, 6);
        for (int i = 0; i < members; ++i) {
            object[Key()] = Value(0);
        }
        return object;
    }

  private:
    // Both ends are included, so the ranges below have to end at the last index of their tables.
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_Random); }

    std::string Key() {
        // With only nine names, the same one often turns up at several depths, which puts the
        // order of the search to the test. Some need escaping or contain a colon.
        static const char* const keys[] = {"a", "b", "cmd", "diagId", "x y", "k:1", "q\"t", "back\\slash", "é"};
        return keys[Pick(0, 8)];
    }

    std::string Text() {
        // Brackets, commas, colons and words such as null appear inside strings, where the reader
        // must not take them for structure.
        static const char* const pieces[] = {"plain", " ", "\"", "\\", "\n", "\t", "\x01", "{", "}", "[",
                                             "]",     ",", ":",  "é",  "€",  "\xF0\x9F\x98\x80", "null", "true", "7"};
        std::string text;
        const int count = Pick(0, 5);
        for (int i = 0; i < count; ++i) {
            text += pieces[Pick(0, 18)];
        }
        return text;
    }

    // Picks a value from the subset both readers treat alike. Fractions are left out, because the
    // layer's reader turns them into strings and the comparison would fail.
    Oracle Scalar() {
        switch (Pick(0, 5)) {
            case 0:
                return Text();
            case 1:
                return std::uniform_int_distribution<std::int64_t>(std::numeric_limits<std::int64_t>::min(),
                                                                   std::numeric_limits<std::int64_t>::max())(m_Random);
            case 2:
                // These numbers start at 2^63, so they fit only an unsigned 64-bit integer and
                // exercise the signed printing.
                return std::uniform_int_distribution<std::uint64_t>(
                    static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1,
                    std::numeric_limits<std::uint64_t>::max())(m_Random);
            case 3:
                return Pick(0, 1) == 1;
            case 4:
                return nullptr;
            default:
                return Pick(-1000, 1000);
        }
    }

    Oracle Value(int depth) {
        // From depth 4 on only scalars are made, which ends the recursion. Above that, three draws
        // in five give a scalar, one an object and one an array.
        const int kind = depth >= 4 ? 0 : Pick(0, 4);
        if (kind <= 2) {
            return Scalar();
        }
        if (kind == 3) {
            Oracle object = Oracle::object();
            const int members = Pick(0, 3);
            // No members at all is allowed, so empty containers occur at different depths.
            for (int i = 0; i < members; ++i) {
                object[Key()] = Value(depth + 1);
            }
            return object;
        }
        Oracle array = Oracle::array();
        const int elements = Pick(0, 3);
        for (int i = 0; i < elements; ++i) {
            array.push_back(Value(depth + 1));
        }
        return array;
    }

    std::mt19937 m_Random;
};

// The first value of that name, depth first, as GetValueText prints it.
bool OracleFirst(const Oracle& value, const std::string& name, std::string& text) {
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            if (key == name) {
                if (member.is_string()) {
                    text = member.get<std::string>();
                } else if (member.is_number_unsigned()) {
                    // This case has to come before the next one, because is_number_integer is true
                    // for unsigned numbers as well. The cast repeats the signed printing: 2^63
                    // becomes -9223372036854775808.
                    text = std::to_string(static_cast<std::int64_t>(member.get<std::uint64_t>()));
                } else if (member.is_number_integer()) {
                    text = std::to_string(member.get<std::int64_t>());
                } else if (member.is_boolean()) {
                    text = member.get<bool>() ? "true" : "false";
                } else {
                    // Null, objects and arrays have no text of their own, so a match on them ends
                    // the search with an empty text.
                    text.clear();
                }
                return true;
            }
            // A member's own name is compared before its content is searched, and its content
            // before the next member; the layer's search has to follow the same order.
            if (OracleFirst(member, name, text)) {
                return true;
            }
        }
    } else if (value.is_array()) {
        for (const auto& element : value) {
            if (OracleFirst(element, name, text)) {
                return true;
            }
        }
    }
    return false;
}

// Gathers the names at all depths. The set keeps each one once, since only the first value of a
// name can be asked for.
void CollectKeys(const Oracle& value, std::set<std::string>& keys) {
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            keys.insert(key);
            CollectKeys(member, keys);
        }
    } else if (value.is_array()) {
        for (const auto& element : value) {
            CollectKeys(element, keys);
        }
    }
}

TEST(WenkJson, AgreesWithTheReferenceReaderOnGeneratedTexts) {
    Generator generate(20240601);
    for (int round = 0; round < 1500; ++round) {
        const Oracle oracle = generate.Document();
        // Compact, indented, and with every non-ASCII character escaped.
        for (const std::string& text : {oracle.dump(), oracle.dump(2), oracle.dump(-1, ' ', true)}) {
            JSON_DATA document;
            // The three forms differ in blanks, line breaks and escapes but mean the same, so one
            // set of expected values serves them all.
            ASSERT_TRUE(document.Read(text)) << text;
            std::set<std::string> keys;
            CollectKeys(oracle, keys);
            for (const std::string& key : keys) {
                std::string expected;
                // Each name comes from this same document, so the search has to find it; a failure
                // here would be a mistake in the test's own helpers.
                ASSERT_TRUE(OracleFirst(oracle, key, expected));
                ASSERT_EQ(document.GetValueText(key), expected) << key << " in " << text;
            }
            std::string written;
            ASSERT_TRUE(document.Write(written));
            // The ordered type compares members in sequence, so the layer has to keep their order
            // as well as their values.
            ASSERT_EQ(Oracle::parse(written), oracle) << text << "\nwritten: " << written;
            // What the writer wrote reads back to the same text.
            ASSERT_EQ(RoundTrip(written), written);
        }
    }
}

}  // namespace
