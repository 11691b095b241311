// Rows of the attribute engine and what reaches the converters.

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "KORA_AttributeEngine.h"
#include "KORA_Exception.h"
#include "KORA_Session.h"
#include "KORA_StringHelper.h"

namespace {

// Tests the attribute engine, which finds a row by name and has the row's converter turn a text
// into a field of a record given by offset and size. The fixture registers seven rows for this
// struct and clears one instance; the tests then deliver values by name and look at the fields.
// Refusal takes two forms: a false result when the name has no row or an argument is missing, and
// an exception when a converter rejects the value. The last test hands an engine to a session,
// which then releases it.
struct Inputs {
    char m_PathLabel[16];
    uint32_t m_PathNumFL;
    int16_t m_Offset;
    uint8_t m_OverrideLnaState;
    uint16_t m_LnaState;
    double m_ULPower;
    bool m_MeasureAclr;
    uint32_t m_CANSValue;
};

class HostAttributeEngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The tests count on this zero state: a field that is still 0, false or empty shows that
        // nothing was written to it.
        memset(&inputs, 0, sizeof(inputs));
        ASSERT_TRUE(engine.IsMapEmpty());
        ASSERT_TRUE(engine.AddAttributeToMap("NR_PATH_LABEL", KORA_StringHelper::StrCpy,
                                             KORA_ATTRIBUTE_FIELD(Inputs, m_PathLabel)));
        ASSERT_TRUE(engine.AddAttributeToMap("NR_PATH_NUM_FL", KORA_StringHelper::AtoI_ulong,
                                             KORA_ATTRIBUTE_FIELD(Inputs, m_PathNumFL)));
        ASSERT_TRUE(engine.AddAttributeToMap("NR_OFFSET", KORA_StringHelper::AtoI_short,
                                             KORA_ATTRIBUTE_FIELD(Inputs, m_Offset)));
        // One text for two fields of different width: the first is one byte, the second two.
        ASSERT_TRUE(engine.AddAttributeToMap("NR_OVERRIDE_LNA_STATE", KORA_StringHelper::AtoI_ushort_pair,
                                             KORA_ATTRIBUTE_FIELD(Inputs, m_OverrideLnaState),
                                             KORA_ATTRIBUTE_FIELD(Inputs, m_LnaState)));
        ASSERT_TRUE(engine.AddAttributeToMap("NR_UL_POWER", KORA_StringHelper::AtoF_double,
                                             KORA_ATTRIBUTE_FIELD(Inputs, m_ULPower)));
        ASSERT_TRUE(engine.AddAttributeToMap("NR_MEAS_ACLR", KORA_StringHelper::AtoBoolean,
                                             KORA_ATTRIBUTE_FIELD(Inputs, m_MeasureAclr)));
        // The low 8 bits of a 32-bit field, as a row may name.
        ASSERT_TRUE(engine.AddAttributeToMap("NR_CA_NS_VALUE", KORA_StringHelper::AtoI_uchar,
                                             offsetof(Inputs, m_CANSValue), 1));
    }
    // Made anew for each test, so rows added or replaced by one test do not reach the next.
    KORA_AttributeEngine engine;
    Inputs inputs;
};

TEST_F(HostAttributeEngineTest, DeliversValuesIntoTheRowsFields) {
    EXPECT_FALSE(engine.IsMapEmpty());
    EXPECT_EQ(engine.GetMapSize(), 7u);
    EXPECT_TRUE(engine.InputValueToVariable("NR_PATH_LABEL", "NR5G_PATH_LABEL", &inputs));
    // The largest value 32 bits hold; a conversion through a signed 32-bit type could not deliver
    // it.
    EXPECT_TRUE(engine.InputValueToVariable("NR_PATH_NUM_FL", "4294967295", &inputs));
    EXPECT_TRUE(engine.InputValueToVariable("NR_OFFSET", "-12", &inputs));
    // Split at the comma: 1 goes to m_OverrideLnaState and 3 to m_LnaState.
    EXPECT_TRUE(engine.InputValueToVariable("NR_OVERRIDE_LNA_STATE", "1,3", &inputs));
    EXPECT_TRUE(engine.InputValueToVariable("NR_UL_POWER", "23.5", &inputs));
    EXPECT_TRUE(engine.InputValueToVariable("NR_MEAS_ACLR", "TRUE", &inputs));
    // Gives the field a low byte of 0 before the row, whose size is 1, writes its 3 there.
    inputs.m_CANSValue = 0xAABBCC00u;
    EXPECT_TRUE(engine.InputValueToVariable("NR_CA_NS_VALUE", "3", &inputs));

    EXPECT_STREQ(inputs.m_PathLabel, "NR5G_PATH_LABEL");  // 15 characters and the terminator fill it
    EXPECT_EQ(inputs.m_PathNumFL, 0xFFFFFFFFu);
    EXPECT_EQ(inputs.m_Offset, -12);
    EXPECT_EQ(inputs.m_OverrideLnaState, 1u);
    EXPECT_EQ(inputs.m_LnaState, 3u);
    EXPECT_DOUBLE_EQ(inputs.m_ULPower, 23.5);
    EXPECT_TRUE(inputs.m_MeasureAclr);
    uint8_t low = 0;
    memcpy(&low, &inputs.m_CANSValue, 1);  // little-endian: the first byte is the low one
    EXPECT_EQ(low, 3u);
}

// A value the row's converter cannot read whole leaves the engine as the
// converter's exception, which names the row's attribute; the field keeps
// what it held.
TEST_F(HostAttributeEngineTest, ARefusedValueNamesTheAttributeAndWritesNothing) {
    // Values other than zero, so that a converter which stored 0 before refusing would be noticed.
    inputs.m_ULPower = 7.0;
    inputs.m_PathNumFL = 5;
    const struct {
        const char* name;
        const char* value;
        const char* message;
    } cases[] = {
        {"NR_UL_POWER", "23,5",
         "Invalid NR_UL_POWER (23,5): a finite number with '.' as decimal point expected"},
        {"NR_MEAS_ACLR", "TURE",
         "Invalid NR_MEAS_ACLR (TURE): TRUE/FALSE, YES/NO, ON/OFF or a whole number expected"},
        {"NR_PATH_NUM_FL", "-1", "Invalid NR_PATH_NUM_FL (-1): a whole number from 0 to 4294967295 expected"},
        {"NR_PATH_LABEL", "NR5G_PATH_LABEL_TOO_LONG",
         "Invalid NR_PATH_LABEL (NR5G_PATH_LABEL_TOO_LONG): a text of at most 15 characters expected"},
    };
    for (const auto& c : cases) {
        try {
            engine.InputValueToVariable(c.name, c.value, &inputs);
            // Reached when the converter took the bad value. It records the failure without
            // leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << c.name << " took " << c.value;
        } catch (const KORA_Exception& e) {
            EXPECT_STREQ(e.get_ExceptionText(), c.message);
        }
    }
    EXPECT_EQ(inputs.m_ULPower, 7.0);
    // SetUp left this false and the label empty, so the rejected texts changed neither. The long
    // label has 24 characters and the field takes 15.
    EXPECT_FALSE(inputs.m_MeasureAclr);
    EXPECT_EQ(inputs.m_PathNumFL, 5u);
    EXPECT_STREQ(inputs.m_PathLabel, "");
}

TEST_F(HostAttributeEngineTest, UnknownNamesAndMissingArgumentsAreRefused) {
    EXPECT_FALSE(engine.InputValueToVariable("nr_ul_power", "1", &inputs));  // names are case-sensitive
    // The trailing space makes it another name; the engine does not trim.
    EXPECT_FALSE(engine.InputValueToVariable("NR_UL_POWER ", "1", &inputs));
    EXPECT_FALSE(engine.InputValueToVariable(nullptr, "1", &inputs));
    EXPECT_FALSE(engine.InputValueToVariable("NR_UL_POWER", "1", nullptr));
    EXPECT_DOUBLE_EQ(inputs.m_ULPower, 0.0);
    EXPECT_TRUE(engine.HasAttribute("NR_UL_POWER"));
    EXPECT_FALSE(engine.HasAttribute("nr_ul_power"));
    EXPECT_FALSE(engine.HasAttribute(nullptr));

    // Refused in turn: no name, no converter, a field of size 0, and a second field of size 0. The
    // unchanged map size shows that none of them left a row behind.
    EXPECT_FALSE(engine.AddAttributeToMap(nullptr, KORA_StringHelper::AtoI_int, 0, 4));
    EXPECT_FALSE(engine.AddAttributeToMap("X", nullptr, 0, 4));
    EXPECT_FALSE(engine.AddAttributeToMap("X", KORA_StringHelper::AtoI_int, 0, 0));
    EXPECT_FALSE(engine.AddAttributeToMap("X", KORA_StringHelper::AtoI_ushort_pair, 0, 1, 2, 0));
    EXPECT_EQ(engine.GetMapSize(), 7u);
}

TEST_F(HostAttributeEngineTest, AddingANameAgainReplacesItsRow) {
    // The new row brings its own converter and field: the 9 lands in m_Offset, while m_PathNumFL,
    // the old target, stays 0.
    ASSERT_TRUE(engine.AddAttributeToMap("NR_PATH_NUM_FL", KORA_StringHelper::AtoI_short,
                                         KORA_ATTRIBUTE_FIELD(Inputs, m_Offset)));
    EXPECT_EQ(engine.GetMapSize(), 7u);
    EXPECT_TRUE(engine.InputValueToVariable("NR_PATH_NUM_FL", "9", &inputs));
    EXPECT_EQ(inputs.m_Offset, 9);
    EXPECT_EQ(inputs.m_PathNumFL, 0u);
}

// The engine remembers the row a text at an address named; a buffer that is
// written again with another name there is still looked up by what it holds.
TEST_F(HostAttributeEngineTest, ATextAtTheSameAddressIsLookedUpByWhatItHolds) {
    char name[64] = "NR_PATH_NUM_FL";
    EXPECT_TRUE(engine.InputValueToVariable(name, "4", &inputs));
    // Same address and same text as the call before, so the remembered row may serve; the value
    // must still be converted afresh, giving 5 and not 4.
    EXPECT_TRUE(engine.InputValueToVariable(name, "5", &inputs));
    EXPECT_EQ(inputs.m_PathNumFL, 5u);
    // The address stays and the text changes. Trusting the address alone would put -3 into
    // m_PathNumFL.
    std::strcpy(name, "NR_OFFSET");
    EXPECT_TRUE(engine.InputValueToVariable(name, "-3", &inputs));
    EXPECT_EQ(inputs.m_Offset, -3);
    EXPECT_EQ(inputs.m_PathNumFL, 5u);
    // A comparison that stopped at the end of the shorter text would take this for NR_OFFSET and
    // store 7. The longer name below tests the other direction, and m_Offset must remain -3 after
    // both.
    std::strcpy(name, "NR_OFFSE");  // a prefix of the name remembered there
    EXPECT_FALSE(engine.InputValueToVariable(name, "7", &inputs));
    std::strcpy(name, "NR_OFFSETS");  // and one longer
    EXPECT_FALSE(engine.InputValueToVariable(name, "7", &inputs));
    EXPECT_EQ(inputs.m_Offset, -3);
    // Many names through their own texts, each found again.
    for (int round = 0; round < 2; ++round) {
        // The first round adds a row and uses it at once; the second finds each again after all
        // 200 were added. The name is a new string on each pass, so an address may well come back
        // with different text.
        for (int i = 0; i < 200; ++i) {
            const std::string extra = "EXTRA_" + std::to_string(i);
            if (round == 0) {
                ASSERT_TRUE(engine.AddAttributeToMap(extra.c_str(), KORA_StringHelper::AtoI_short,
                                                     KORA_ATTRIBUTE_FIELD(Inputs, m_Offset)));
            }
            EXPECT_TRUE(engine.InputValueToVariable(extra.c_str(), std::to_string(i).c_str(), &inputs));
            EXPECT_EQ(inputs.m_Offset, i);
        }
    }
    EXPECT_EQ(engine.GetMapSize(), 207u);  // the seven of the fixture and 200
    EXPECT_TRUE(engine.HasAttribute("EXTRA_199"));
    EXPECT_FALSE(engine.HasAttribute("EXTRA_200"));
}

// A converter is passed as a plain function and returns nothing, so Capture leaves what it
// received in these two globals. The pointers in g_Seen lead into the fixture's record and are
// good only within the test that delivered the value.
KORA_AttributeTarget g_Seen;
std::string g_SeenValue;

void Capture(const char* value, const KORA_AttributeTarget& target) {
    g_Seen = target;
    // A null is stored as "(null)" to tell it from an empty text; the test below depends on the
    // difference.
    g_SeenValue = value ? value : "(null)";
}

TEST_F(HostAttributeEngineTest, TheConverterReceivesTheRecordAndBothFields) {
    ASSERT_TRUE(engine.AddAttributeToMap("PAIR", Capture, KORA_ATTRIBUTE_FIELD(Inputs, m_OverrideLnaState),
                                         KORA_ATTRIBUTE_FIELD(Inputs, m_LnaState)));
    ASSERT_TRUE(engine.AddAttributeToMap("SINGLE", Capture, KORA_ATTRIBUTE_FIELD(Inputs, m_ULPower)));
    EXPECT_TRUE(engine.InputValueToVariable("PAIR", "v", &inputs));
    EXPECT_EQ(g_Seen.record, &inputs);
    EXPECT_EQ(g_Seen.field, &inputs.m_OverrideLnaState);
    // KORA_ATTRIBUTE_FIELD supplies offset and size together: 1 for the uint8_t here and 2 for the
    // uint16_t below.
    EXPECT_EQ(g_Seen.fieldSize, 1u);
    EXPECT_EQ(g_Seen.secondField, &inputs.m_LnaState);
    EXPECT_EQ(g_Seen.secondSize, 2u);
    EXPECT_EQ(g_SeenValue, "v");
    EXPECT_TRUE(engine.InputValueToVariable("SINGLE", nullptr, &inputs));
    EXPECT_EQ(g_Seen.field, &inputs.m_ULPower);
    // PAIR left a second field in g_Seen just before, so null and 0 here show that a row with one
    // field passes its own empty second half.
    EXPECT_EQ(g_Seen.secondField, nullptr);
    EXPECT_EQ(g_Seen.secondSize, 0u);
    EXPECT_EQ(g_SeenValue, "");  // a null value reaches the converter as the empty text
}

// Appends `value` without a check, which relies on the engine passing an empty text in place of
// null.
void ThrowKora(const char* value, const KORA_AttributeTarget&) {
    throw KORA_Exception(std::string("Invalid NR_CH_BANDWIDTH (") + value + ")", 0);
}

// Stands for a failure that is not a KORA_Exception; the engine must let that type through as
// well.
void ThrowOutOfRange(const char*, const KORA_AttributeTarget&) {
    throw std::out_of_range("vector::at");
}

TEST_F(HostAttributeEngineTest, WhatAConverterThrowsPassesThrough) {
    ASSERT_TRUE(
        engine.AddAttributeToMap("NR_CH_BANDWIDTH", ThrowKora, KORA_ATTRIBUTE_FIELD(Inputs, m_PathNumFL)));
    ASSERT_TRUE(engine.AddAttributeToMap("NR_SUB_BAND_UL_CHANNEL_RANGE", ThrowOutOfRange,
                                         KORA_ATTRIBUTE_FIELD(Inputs, m_PathNumFL)));
    try {
        engine.InputValueToVariable("NR_CH_BANDWIDTH", "45", &inputs);
        ADD_FAILURE() << "no exception";
    } catch (const KORA_Exception& e) {
        // The text and the code are exactly what ThrowKora gave, so the engine neither wraps nor
        // rewrites the exception.
        EXPECT_STREQ(e.get_ExceptionText(), "Invalid NR_CH_BANDWIDTH (45)");
        EXPECT_EQ(e.get_ExceptionCode(), 0);
    }
    EXPECT_THROW(engine.InputValueToVariable("NR_SUB_BAND_UL_CHANNEL_RANGE", "10", &inputs),
                 std::out_of_range);

    // A host converter on a field of the wrong width refuses too.
    ASSERT_TRUE(
        engine.AddAttributeToMap("WRONG", KORA_StringHelper::AtoI_ulong, offsetof(Inputs, m_ULPower), 8));
    // The row claims 8 bytes and AtoI_ulong writes 4-byte fields. Adding such a row succeeds; the
    // mismatch comes up when a value is delivered, before anything is written.
    EXPECT_THROW(engine.InputValueToVariable("WRONG", "1", &inputs), KORA_Exception);
    EXPECT_DOUBLE_EQ(inputs.m_ULPower, 0.0);
}

TEST(HostAttributeEngineLifetime, CreateAndReleaseServeAsTheSessionsCallbacks) {
    KORA_Session session;
    void* engine = KORA_AttributeEngine::Create_AttributeEngine();
    ASSERT_NE(engine, nullptr);
    // Gives the engine a row, so that releasing it has more to free than an empty map.
    static_cast<KORA_AttributeEngine*>(engine)->AddAttributeToMap("A", KORA_StringHelper::AtoI_int, 0, 4);
    // From here the session releases the engine through the callback, so the test must not release
    // it too.
    EXPECT_TRUE(session.RegisterObject("KORA_AttributeEngine_SUB6", engine,
                                       KORA_AttributeEngine::Release_AttributeEngine));
    EXPECT_EQ(session.GetObjectA("KORA_AttributeEngine_SUB6"), engine);
    session.ReleaseObjects();  // ASan reports a leak or a double free if the release is wrong
    // A null is accepted and does nothing.
    KORA_AttributeEngine::Release_AttributeEngine(nullptr);
}

}  // namespace
