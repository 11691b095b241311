/*
 * Checks the error vocabulary, the category lists drawn from it and the lookup from category
 * number to name. The vocabulary has a known size, while the lists end with a null pointer and are
 * walked until it is met. Texts are compared by content, so a name in a list need not be the same
 * pointer as in the vocabulary.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "ErrorNames.h"

namespace {

// Counts the entries before the terminating null pointer. The list must have that terminator,
// because nothing else stops the loop.
std::size_t ListLength(const char* const* list) {
    std::size_t n = 0;
    while (list[n] != nullptr) {
        ++n;
    }
    return n;
}

TEST(IdsErrorNames, FrameworkVocabularyHas181NamesWithTwoDoubledOnes) {
    const auto& names = ErrorNames::FRAMEWORK_ERROR_NAMES;
    ASSERT_EQ(names.size(), 181u);
    EXPECT_STREQ(names.front(), "GENERAL_EXCEPTION");
    EXPECT_STREQ(names.back(), "GENERAL_UE_SEQUENCE_MODE_TIMEOUT");

    std::map<std::string, int> counts;
    for (const char* name : names) {
        ++counts[name];
    }
    // Two names occur twice, so 181 entries leave 179 different ones.
    EXPECT_EQ(counts.size(), 179u);
    EXPECT_EQ(counts["GENERAL_EXCEPTION"], 2);
    EXPECT_EQ(counts["GENERAL_NO_PHONE_CONNECTED"], 2);

    // The texts keep their spelling, blanks and slashes.
    for (const char* kept :
         {"NO_SWEEP_PERFROMED", "GENERIAL_DESERIALIZATION_FROM_DISK_FAILED",
          "CDMA2000_PredcitionNotSupported", "CDMA2000_InvalidRSChdataRate", "RFFE__SCAN_RFC_INIT_FAILED",
          "Level Over", "Phase/Amplitude Measurements Mismatch", "zarnEventNotReceived",
          "GNSS_INVALID_SETTING"}) {
        // Uses count because indexing the map would insert a missing name and hide its absence.
        EXPECT_EQ(counts.count(kept), 1u) << kept;
    }
    EXPECT_STREQ(ErrorNames::BRIX_GENERAL_EXCEPTION, "GENERAL_EXCEPTION");
}

TEST(IdsErrorNames, CategoryListsHoldNamesOfTheVocabularyEachOnce) {
    const std::set<std::string> vocabulary(ErrorNames::FRAMEWORK_ERROR_NAMES.begin(),
                                           ErrorNames::FRAMEWORK_ERROR_NAMES.end());
    const std::size_t expectedLengths[] = {12, 1, 10, 4};
    std::set<std::string> listed;
    for (std::size_t i = 0; i < std::size(ErrorNames::CATEGORY_LISTS); ++i) {
        const char* const* list = ErrorNames::CATEGORY_LISTS[i];
        EXPECT_EQ(ListLength(list), expectedLengths[i]) << "list " << i + 1;
        for (const char* const* entry = list; *entry != nullptr; ++entry) {
            EXPECT_EQ(vocabulary.count(*entry), 1u) << *entry;
            // The set is shared by all four lists, so a name repeated within one list or across
            // two fails here.
            EXPECT_TRUE(listed.insert(*entry).second) << *entry << " is in two lists";
        }
    }
    EXPECT_STREQ(ErrorNames::CALL_EXCEPTION_LIST[0], "CDMA2000_CANNOT_START_CALL");
    EXPECT_STREQ(ErrorNames::CALL_EXCEPTION_LIST[11], "NR5G_CALL_FAILURE");
    EXPECT_STREQ(ErrorNames::MEASUREMENT_EXCEPTION_LIST[0], "CDMA2000_MeasurementTimeout");
    EXPECT_STREQ(ErrorNames::PHONE_EXCEPTION_LIST[0], "GENERAL_NV_READ_ERROR");
}

TEST(IdsErrorNames, CategoryNamesByNumber) {
    // Both sides of the valid range are tried: 5 lies just above the last category and -1 below
    // the first, and both must give "UNKNOWN".
    const std::pair<std::int32_t, const char*> cases[] = {{0, "GENERAL_EXCEPTION"},
                                                          {1, "CALL_EXCEPTION"},
                                                          {2, "MEASUREMENT_EXCEPTION"},
                                                          {3, "TESTENVIRONMENT_EXCEPTION"},
                                                          {4, "PHONE_EXCEPTION"},
                                                          {5, "UNKNOWN"},
                                                          {-1, "UNKNOWN"}};
    for (const auto& [category, name] : cases) {
        EXPECT_STREQ(ErrorNames::CategoryName(category), name) << category;
    }
}

}  // namespace
