// The item map's pieces: key normalisation, the shared pointer, the typed
// holders and how a value is read with another type than it was stored with.

#include <gtest/gtest.h>

#include <string>

#include "ApplicationException.h"
#include "GenericType.h"
#include "HeterogenousMap.h"
#include "RefPtr.h"

namespace {

TEST(FrameworkDataSet, NormalizeRepositoryKeyDropsBlanksAndUpperCasesLetters) {
    // All six kinds of white space are dropped wherever they stand, so a key of blanks becomes
    // empty. The byte 0xE4 stays as it is, because only a to z are raised; the result therefore
    // does not depend on a locale. The hex escape ends before the r, which is no hex digit.
    const struct {
        const char* key;
        const char* normalized;
    } cases[] = {
        {"Tester Name", "TESTERNAME"},
        {" tester\tname\r\n", "TESTERNAME"},
        {"a\vb\fc", "ABC"},
        {"", ""},
        {" \t\r\n\v\f", ""},
        {"Multi_DUT-Index.2", "MULTI_DUT-INDEX.2"},  // underscores, hyphens, dots and digits stay
        {"\xe4rger", "\xe4RGER"},                    // only a to z change
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeRepositoryKey(c.key), c.normalized) << '"' << c.key << '"';
}

// Adds one to an outside counter when destroyed, so a test can see when and how often an object is
// deleted. The counter has to outlive the object.
struct Counted {
    explicit Counted(int* deletions) : m_deletions(deletions) {}
    ~Counted() { ++*m_deletions; }
    int* m_deletions;
};

TEST(FrameworkDataSet, RefPtrDeletesItsObjectWithTheLastCopy) {
    // Declared outside the block so that it can still be written when the last pointer in the
    // block goes.
    int deletions = 0;
    {
        RefPtr<Counted> first(new Counted(&deletions));
        {
            RefPtr<Counted> second(first);
            EXPECT_EQ(first.UseCount(), 2);
            RefPtr<Counted> third;
            third = second;
            third = third;  // to itself: nothing changes
            // The three owners are first, second and third. Self-assignment must not release
            // before it acquires, or the count would be off or the object gone.
            EXPECT_EQ(first.UseCount(), 3);
            EXPECT_TRUE(third == first);
        }
        // Leaving the inner block drops two of the three owners, and the object lives on with one.
        EXPECT_EQ(deletions, 0);
        EXPECT_EQ(first.UseCount(), 1);
        // Assigning another object releases the first one.
        int otherDeletions = 0;
        RefPtr<Counted> other(new Counted(&otherDeletions));
        EXPECT_TRUE(other != first);
        // The ordering is that of the raw addresses. Which of the two objects lies lower is up to
        // the allocator, so the test compares both results instead of expecting a fixed one.
        EXPECT_EQ((first < other), (first.Get() < other.Get()));
        first = other;
        // The old object is deleted during the assignment itself, not at the end of the block,
        // since first was its only owner.
        EXPECT_EQ(deletions, 1);
        EXPECT_EQ(other.UseCount(), 2);
        EXPECT_EQ(otherDeletions, 0);
    }
    RefPtr<Counted> empty;
    // A pointer that never had an object reports 0 owners and converts to false.
    EXPECT_EQ(empty.UseCount(), 0);
    EXPECT_FALSE(empty);
}

TEST(FrameworkDataSet, ALaterStoreReplacesTheValueWhateverItsType) {
    HeterogenousMap map;
    map.SetLong("KEY", 7);
    const RefPtr<IGenericType> longHolder = map.Holder("KEY");
    // One owner is the map, the other this variable, which keeps the old holder alive after the
    // map replaces it.
    EXPECT_EQ(longHolder.UseCount(), 2);
    map.SetString("KEY", "text");
    EXPECT_EQ(map.Size(), 1u);
    // A store under an existing key puts a new holder in place instead of changing the old one, so
    // whoever still has the old holder keeps the long value.
    EXPECT_EQ(longHolder.UseCount(), 1) << "the map let go of the long holder";
    ASSERT_NE(map.Find("KEY"), nullptr);
    EXPECT_EQ(map.Find("KEY")->GetType(), GenericValueType::Text);
    // The map uses its keys as given; only Contains normalises.
    EXPECT_TRUE(map.Contains(" key "));
    EXPECT_EQ(map.Find("key"), nullptr);
    // The result tells whether something was removed, so a second call for the same key gives
    // false and does not throw.
    EXPECT_TRUE(map.Remove("KEY"));
    EXPECT_FALSE(map.Remove("KEY"));
}

TEST(FrameworkDataSet, GetValueOfAnAbsentKeyThrowsNoGetWithLine55) {
    HeterogenousMap map;
    std::int32_t value = 0;
    try {
        map.GetValue("MISSING", &value);
        FAIL() << "no exception";
    } catch (const CApplicationException& e) {
        // File text and line are part of what is expected here, so an edit to the map that changes
        // the reported 55 fails this test. The key is the whole text, without a prefix.
        EXPECT_EQ(e.GetErrorName(), "GENERAL_CONFIG_NO_GET");
        EXPECT_EQ(e.GetText(), "MISSING");
        std::int32_t line = 0;
        EXPECT_EQ(e.GetFile(line), "utilities\\DataSet\\HeterogenousMap");
        EXPECT_EQ(line, 55);
        EXPECT_EQ(e.GetFunctionInfo(), "");
    }
}

TEST(FrameworkDataSet, CloneOfATextHolderIsIndependent) {
    CGenericType<std::string> original("one");
    // The clone belongs to the caller and is deleted below through the interface pointer.
    IGenericType* copy = original.Clone();
    const std::string changed = "two";
    // A value goes in and out through a pointer to a variable of the held type, here a
    // std::string.
    copy->SetValue(&changed);
    std::string read;
    original.GetValue(&read);
    EXPECT_EQ(read, "one");
    copy->GetValue(&read);
    EXPECT_EQ(read, "two");
    delete copy;
}

// Reading with another type goes through the text form, never through the
// stored bytes: a text holder read as a long must give its number.
TEST(FrameworkDataSet, AValueReadWithAnotherTypeIsConvertedThroughItsText) {
    HeterogenousMap map;
    map.SetString("TEXT42", "42");
    map.SetString("WORD", "true");
    map.SetString("LONGTEXT", "a text longer than any number's bytes");
    map.SetLong("LONG12", 12);
    map.SetInt("INTNEG", -3);
    map.SetDouble("DOUBLE", 2.5);
    map.SetDouble("SMALL", 0.1234567);
    map.SetBool("TRUE", true);
    map.SetLinkType("LINK", EQUIP_LINK_VISA);

    const auto asLong = [&](const char* key) {
        // The starting value -99 is no expected result, so a read that leaves the variable
        // untouched shows up.
        std::int32_t v = -99;
        map.GetValue(key, &v);
        return v;
    };
    const auto asDouble = [&](const char* key) {
        double v = -99;
        map.GetValue(key, &v);
        return v;
    };
    const auto asText = [&](const char* key) {
        std::string v;
        map.GetValue(key, &v);
        return v;
    };
    const auto asBool = [&](const char* key) {
        bool v = false;
        map.GetValue(key, &v);
        return v;
    };
    EXPECT_EQ(asLong("TEXT42"), 42);
    EXPECT_EQ(asLong("LONGTEXT"), 0);
    // The text of 2.5 is read as a long up to the dot, which gives 2; nothing is rounded.
    EXPECT_EQ(asLong("DOUBLE"), 2);
    EXPECT_EQ(asLong("TRUE"), 1);
    // A link type converts through its number, and VISA is 3.
    EXPECT_EQ(asLong("LINK"), 3);
    EXPECT_EQ(asLong("INTNEG"), -3);
    EXPECT_DOUBLE_EQ(asDouble("LONG12"), 12.0);
    EXPECT_DOUBLE_EQ(asDouble("TEXT42"), 42.0);
    EXPECT_EQ(asText("LONG12"), "12");
    // The text form keeps six digits here: 0.1234567 becomes 0.123457, so precision is lost when a
    // double is read as text.
    EXPECT_EQ(asText("SMALL"), "0.123457");
    EXPECT_EQ(asText("TRUE"), "1");
    EXPECT_EQ(asText("LINK"), "3");
    // Here a non-zero number is true, unlike the BoolItems of the configuration reader, where only
    // 1 is. A word has no number and gives false.
    EXPECT_TRUE(asBool("TEXT42"));
    EXPECT_FALSE(asBool("WORD"));
    EXPECT_TRUE(asBool("LONG12"));

}

TEST(FrameworkDataSet, ALinkTypeIsReadOnlyFromANumberThatNamesOne) {
    HeterogenousMap map;
    // Blanks around the number are accepted: " 5 " names the address link, and the long 2 below
    // names the serial one.
    map.SetString("TEXT5", " 5 ");
    map.SetLong("LONG2", 2);
    map.SetString("TEXT42", "42");
    map.SetString("TEXT4", "4");
    map.SetString("WORD", "GPIB");
    map.SetDouble("DOUBLE3", 3.0);
    map.SetBool("BOOL", false);

    EquipCommTL_Type link = EQUIP_LINK_NONE;
    map.GetValue("TEXT5", &link);
    EXPECT_EQ(link, EQUIP_LINK_ADDR);
    map.GetValue("LONG2", &link);
    EXPECT_EQ(link, EQUIP_LINK_SERIAL);
    // 42 and 4 name no link type and the word is no number. The double 3.0 and the bool false are
    // refused for their stored type, although 3 is VISA and 0 is GPIB.
    for (const char* key : {"TEXT42", "TEXT4", "WORD", "DOUBLE3", "BOOL"}) {
        // Set anew in each round, so that the check at the end can tell an untouched variable from
        // one overwritten before the throw.
        link = EQUIP_LINK_TCPIP;
        try {
            map.GetValue(key, &link);
            ADD_FAILURE() << key << " was read as a link type";
        } catch (const CApplicationException& e) {
            EXPECT_EQ(e.GetErrorName(), "GENERAL_EXCEPTION") << key;
            // The text starts with the key, so a report tells which entry could not be read.
            EXPECT_EQ(e.GetText().rfind(std::string(key) + ": ", 0), 0u) << e.GetText();
        }
        EXPECT_EQ(link, EQUIP_LINK_TCPIP) << "the variable is left alone";
    }
}

}  // namespace
