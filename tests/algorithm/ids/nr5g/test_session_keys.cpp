// The session keys of the shared algorithm records, character for character,
// and the pass/fail buffer size.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "SessionKeys.h"

namespace {

TEST(AlgorithmSessionKeys, KeyTextsAreExact) {
    using namespace AlgorithmSessionKeys;
    EXPECT_STREQ(Inputs_Base_ID,
                 "KORA_Algorithm_Vantor_RFDAX_NR5G_Base::KORA_Algorithm_Vantor_SUB6_Base_Inputs");
    EXPECT_STREQ(SequenceControl_Inputs_ID,
                 "KORA_Algorithm_Vantor_SUB6_Common_SequenceControl::"
                 "KORA_Algorithm_Vantor_SUB6_Common_SequenceControl_Inputs");
    EXPECT_STREQ(Inputs_ID, "KORA_Algorithm_Vantor_RFDAX_SUB6_Base::KORA_Algorithm_Vantor_SUB6_Inputs");
    EXPECT_STREQ(Config_ID, "KORA_Algorithm_Vantor_RFDAX_SUB6_Base::KORA_Algorithm_Vantor_SUB6_Config");
    EXPECT_STREQ(Internals_ID, "KORA_Algorithm_Vantor_RFDAX_SUB6_Base::KORA_Algorithm_Vantor_SUB6_Internals");
    EXPECT_STREQ(Cache_ID, "KORA_Algorithm_Vantor_RFDAX_SUB6_Base::KORA_Algorithm_Vantor_SUB6_Cache");
    EXPECT_STREQ(AttributeEngine_ID, "KORA_AttributeEngine_SUB6");
    // Nothing hidden after the terminator: the array holds the text and its
    // terminator only.
    EXPECT_EQ(sizeof(Inputs_Base_ID), std::strlen(Inputs_Base_ID) + 1);
    EXPECT_EQ(sizeof(AttributeEngine_ID), std::strlen(AttributeEngine_ID) + 1);
}

// The six record keys are a class name, "::" and the record's type name; the
// class part of the base-inputs key is not the class that exports it.
TEST(AlgorithmSessionKeys, RecordKeysNameClassAndRecordType) {
    using namespace AlgorithmSessionKeys;
    const struct {
        const char* key;
        std::string_view type;
    } keys[] = {
        {Inputs_Base_ID, "KORA_Algorithm_Vantor_SUB6_Base_Inputs"},
        {SequenceControl_Inputs_ID, "KORA_Algorithm_Vantor_SUB6_Common_SequenceControl_Inputs"},
        {Inputs_ID, "KORA_Algorithm_Vantor_SUB6_Inputs"},
        {Config_ID, "KORA_Algorithm_Vantor_SUB6_Config"},
        {Internals_ID, "KORA_Algorithm_Vantor_SUB6_Internals"},
        {Cache_ID, "KORA_Algorithm_Vantor_SUB6_Cache"},
    };
    std::set<std::string_view> distinct{AttributeEngine_ID};
    for (const auto& k : keys) {
        const std::string_view key = k.key;
        SCOPED_TRACE(key);
        const std::size_t sep = key.find("::");
        ASSERT_NE(sep, std::string_view::npos);
        EXPECT_EQ(key.find("::", sep + 2), std::string_view::npos);
        EXPECT_EQ(key.substr(sep + 2), k.type);
        distinct.insert(key);
    }
    EXPECT_EQ(distinct.size(), 7u);
    EXPECT_EQ(std::string_view(Inputs_Base_ID).substr(0, std::string_view(Inputs_Base_ID).find("::")),
              "KORA_Algorithm_Vantor_RFDAX_NR5G_Base");
}

TEST(AlgorithmSessionKeys, RfdaxBaseGetsItsObjectsInTableOrder) {
    using namespace AlgorithmSessionKeys;
    ASSERT_EQ(std::size(RFDAX_Base_Keys), 5u);
    EXPECT_EQ(RFDAX_Base_Keys[0], Inputs_ID);
    EXPECT_EQ(RFDAX_Base_Keys[1], Config_ID);
    EXPECT_EQ(RFDAX_Base_Keys[2], Internals_ID);
    EXPECT_EQ(RFDAX_Base_Keys[3], Cache_ID);
    EXPECT_EQ(RFDAX_Base_Keys[4], AttributeEngine_ID);
}

// The buffer holds the longest pass/fail text with its terminator and room to
// spare: a text is copied only when its length plus one is below the size.
TEST(AlgorithmSessionKeys, PassFailBufferHoldsTheLongestVerdictText) {
    static_assert(AlgorithmSessionKeys::MAX_PASS_FAIL_STRING_SIZE == 30);
    const std::string longest = std::string("FAIL") + " - Invalid Data" + "   <<<<<<";
    EXPECT_EQ(longest.size(), 28u);
    EXPECT_LT(longest.size() + 1, static_cast<std::size_t>(AlgorithmSessionKeys::MAX_PASS_FAIL_STRING_SIZE));
}

}  // namespace
