#pragma once
// The two records that describe an identifier of the shared vocabulary:
// ParameterIDRecord for a parameter, limit or result, TestIDRecord for a test
// case, and the value formatter a parameter record may name.
//
// Records are namespace-scope constants of the units that declare them, built
// while their library loads and read-only afterwards. The report writers read
// displayName and unit (and a test's displayName and testNumber); the other
// fields are carried with the values their declarations give.

#include <cstdint>
#include <string>

// Replaces the whole of *text with the text of the value *value. A two-state
// formatter reads one byte at value (zero is false, anything else true); every
// other formatter reads a signed 32-bit integer.
using ValueFormatter = void (*)(const std::int32_t* value, std::string* text);

struct ParameterIDRecord {
    std::string key;
    std::string displayName;
    std::string unit;
    std::int32_t level;
    std::int32_t flag;
    ValueFormatter formatter;
    std::int32_t radix;

    // Three empty texts, level 0, flag 1, no formatter, radix 10: the elements
    // of a record array that are filled in afterwards.
    ParameterIDRecord();

    // A record declared with its key only: the display name is the key.
    explicit ParameterIDRecord(std::string key_);

    // The key and a level of its own (1000 on set-up and file identifiers).
    ParameterIDRecord(std::string key_, std::int32_t level_);

    // Key, display name, unit and formatter; level 0, flag 1, radix 10.
    ParameterIDRecord(std::string key_, std::string displayName_, std::string unit_ = std::string(),
                      ValueFormatter formatter_ = nullptr);

    // Every field, in field order (the algorithm library's descriptors carry
    // the error code of their check in flag).
    ParameterIDRecord(std::string key_, std::string displayName_, std::string unit_, std::int32_t level_,
                      std::int32_t flag_, ValueFormatter formatter_, std::int32_t radix_);
};

struct TestIDRecord {
    // The test number of a test case without a number of its own (0xFEFEFEFE).
    static constexpr std::int32_t NO_TEST_NUMBER = static_cast<std::int32_t>(0xFEFEFEFEu);

    std::string name;
    std::string displayName;
    std::int32_t testNumber;
    std::int32_t extra;

    // The display name is the name.
    TestIDRecord(std::string name_, std::int32_t testNumber_);
    TestIDRecord(std::string name_, std::string displayName_, std::int32_t testNumber_);
};
