// The configuration vocabularies: their sizes, the texts that are easy to get
// wrong, and the entries the framework and the service-bus client depend on.

#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "Calibration_IDs.h"
#include "EquipmentModel_IDs.h"
#include "FrameworkConfig_IDs.h"
#include "HandsetLibrary_IDs.h"
#include "NVDefinition_IDs.h"

namespace {

namespace F = FrameworkConfigIDs;
namespace M = EquipmentModelIDs;

// Counts by content and case-sensitively, so "TypeId" and "typeID" are different texts here. Two
// constants that spell the same text at different addresses both count.
std::ptrdiff_t CountOf(std::span<const char* const> table, std::string_view text) {
    // The string_view on the right makes each comparison one of characters; two plain const char*
    // operands would compare addresses. Building the view needs a non-null row.
    return std::count_if(table.begin(), table.end(), [&](const char* t) { return t == text; });
}

TEST(ConfigTables, RowCountsAndNoEmptyEntry) {
    struct Table {
        const char* what;
        std::span<const char* const> rows;
        // Written by hand, not derived from the table, so adding or dropping a row fails the test
        // until the number here is changed as well.
        std::size_t count;
    };
    const Table tables[] = {
        {"NV-definition names", NVDefinitionIDs::NV_DEFINITION_NAMES, 10},
        {"calibration keys", CalibrationIDs::CALIBRATION_KEYS, 4},
        {"equipment types", EquipmentTypeIDs::EQUIPMENT_TYPES, 27},
        {"repository switches and keys", F::REPOSITORY_KEYS, 17},
        {"generic configuration names", F::GenericConfig::GENERIC_CONFIG_NAMES, 8},
        {"equipment configuration names", F::EquipmentConfig::EQUIPMENT_CONFIG_NAMES, 20},
        {"single model names", M::SINGLE_MODEL_NAMES, 28},
        {"fixed model list", M::MODEL_LIST, 16},
        {"application types", M::APPLICATION_TYPES, 6},
    };
    for (const Table& table : tables) {
        EXPECT_EQ(table.rows.size(), table.count) << table.what;
        for (const char* row : table.rows) {
            // Fatal, because strlen and string_view below must not be given a null pointer. It
            // ends the whole test, so later tables go unchecked after such a failure.
            ASSERT_NE(row, nullptr) << table.what;
            EXPECT_GT(std::strlen(row), 0u) << table.what;
            // Blanks are allowed inside a row, as in "GNB Test Box"; tabs and line breaks are not.
            EXPECT_EQ(std::string_view(row).find_first_of("\t\r\n"), std::string_view::npos) << table.what;
        }
    }
}

TEST(ConfigTables, NVDefinitionAndEquipmentTypeQuirks) {
    using namespace NVDefinitionIDs;
    // "Size" twice, as two constants; "TypeId" and "typeID" differ in case only.
    EXPECT_EQ(CountOf(NV_DEFINITION_NAMES, "Size"), 2);
    // The casts make this a comparison of addresses. Separate named arrays have distinct addresses
    // even with equal contents, whereas pointers to two equal literals may be merged into one.
    EXPECT_NE(static_cast<const void*>(Size), static_cast<const void*>(Size_2));
    EXPECT_STRNE(TypeId, typeID);
    // strcasecmp returns 0 for texts that are equal apart from case, so a lookup that ignores case
    // could not tell these two names apart.
    EXPECT_EQ(strcasecmp(TypeId, typeID), 0);
    EXPECT_STREQ(NV_DEFINITION_NAMES.front(), "value");
    EXPECT_STREQ(NV_DEFINITION_NAMES.back(), "Member");

    using namespace EquipmentTypeIDs;
    // The one type with blanks; every other joins its words with underscores.
    for (const char* type : EQUIPMENT_TYPES) {
        // Compares two truth values, so it fails in both directions: when another type gains a
        // blank, and when "GNB Test Box" loses one of its own.
        EXPECT_EQ(std::strchr(type, ' ') != nullptr, std::string_view(type) == "GNB Test Box") << type;
    }
    // The loop would also pass if the type with blanks were missing altogether; this line requires
    // it to be there, and last.
    EXPECT_STREQ(EQUIPMENT_TYPES.back(), "GNB Test Box");
    EXPECT_STREQ(AntennaInterferer_Positioner, "AntennaInterferer_Positioner");
    EXPECT_STREQ(BTCall_Processor, "BTCall_Processor");
    EXPECT_STREQ(USB_to_SSBI, "USB_to_SSBI");

    // Equal texts in other groups are constants of their own.
    EXPECT_STREQ(CalibrationIDs::currentDomIndexValue, F::currentDomIndexValue);
    // Equal text but separate storage: code that compares these constants by pointer would treat
    // the calibration key and the framework key as different.
    EXPECT_NE(static_cast<const void*>(CalibrationIDs::currentDomIndexValue),
              static_cast<const void*>(F::currentDomIndexValue));
    EXPECT_STREQ(NVDefinitionIDs::name, F::GenericConfig::name);
    EXPECT_STREQ(NVDefinitionIDs::type, F::EquipmentConfig::type);
}

TEST(ConfigTables, ModelNamesAreLowerCaseWithOneBlankBetweenMakerAndModel) {
    // The three tables differ in length; viewing each as a span gives them one type, so a single
    // loop can walk them all.
    for (std::span<const char* const> table : {M::SINGLE_MODEL_NAMES, M::MODEL_LIST, M::APPLICATION_TYPES}) {
        for (std::string_view text : table) {
            // The placeholder is the one text allowed to have capitals, so it skips the checks
            // below.
            if (text == "UNKNOWN")
                continue;
            EXPECT_TRUE(std::none_of(text.begin(), text.end(), [](char c) { return std::isupper(c); }))
                << text;
            EXPECT_EQ(text.find("  "), std::string_view::npos) << text;
            // front() and back() need a non-empty text, a condition RowCountsAndNoEmptyEntry
            // checks for these same tables.
            EXPECT_NE(text.front(), ' ');
            EXPECT_NE(text.back(), ' ');
        }
    }
    EXPECT_STREQ(M::SINGLE_MODEL_NAMES.front(), "UNKNOWN");
    EXPECT_STREQ(M::MODEL_LIST.front(), "datang ctp3110");
    EXPECT_STREQ(M::MODEL_LIST.back(), "welzek t6290e");
    EXPECT_STREQ(M::MODEL_LIST[8], "ni pxi-5644r");
    EXPECT_STREQ(M::SINGLE_MODEL_NAMES.back(), "rs cmp200");
}

TEST(ConfigTables, ModelNamesThatOccurTwice) {
    // "morgal rv9100" is single name 5 and again after the fixed list.
    EXPECT_EQ(CountOf(M::SINGLE_MODEL_NAMES, "morgal rv9100"), 2);
    // Index 4 is the fifth name counted from one, with "UNKNOWN" at index 0. Index 26 is the last
    // but one of 28 rows, directly before "rs cmp200".
    EXPECT_STREQ(M::SINGLE_MODEL_NAMES[4], "morgal rv9100");
    EXPECT_STREQ(M::SINGLE_MODEL_NAMES[26], "morgal rv9100");
    // These are single names and list entries, each a constant of its own.
    for (const char* text :
         {"brenwick falvo", "morgal rv3340", "morgal rv5410", "rv5410", "welzek t6290d", "welzek t6290e"}) {
        // A count of 1 in both tables means the rows found below are the only ones with this text,
        // so the address check concerns exactly one pair of constants.
        EXPECT_EQ(CountOf(M::SINGLE_MODEL_NAMES, text), 1) << text;
        EXPECT_EQ(CountOf(M::MODEL_LIST, text), 1) << text;
        // Here both sides are const char*, so one has to be wrapped in a string_view; a bare ==
        // would look for the same address instead of the same text.
        const auto single = std::find_if(M::SINGLE_MODEL_NAMES.begin(), M::SINGLE_MODEL_NAMES.end(),
                                         [&](const char* t) { return std::string_view(t) == text; });
        const auto listed = std::find_if(M::MODEL_LIST.begin(), M::MODEL_LIST.end(),
                                         [&](const char* t) { return std::string_view(t) == text; });
        EXPECT_NE(static_cast<const void*>(*single), static_cast<const void*>(*listed)) << text;
    }
    // Every other text is unique within its table.
    for (std::span<const char* const> table : {M::MODEL_LIST, M::APPLICATION_TYPES}) {
        // SINGLE_MODEL_NAMES is left out of this loop because "morgal rv9100" stands in it twice.
        for (std::string_view text : table)
            EXPECT_EQ(CountOf(table, text), 1) << text;
    }
}

// What the framework's UI manager, repository, IPC map and XML loader read.
TEST(ConfigTables, EntriesTheFrameworkReads) {
    EXPECT_STREQ(F::UIManagerVersion, "1.0");

    // The UI manager reads its switches in this order.
    ASSERT_GE(F::REPOSITORY_KEYS.size(), 5u);
    const char* const switches[] = {"enableServerDebugLogsOutput", "disableLogOut", "disableErrorOut",
                                    "disableDebugOut", "disableTPLOut"};
    // The size assertion above keeps the index in range for all five switches. Position matters as
    // well as presence, so swapping two rows fails.
    for (std::size_t i = 0; i < std::size(switches); ++i)
        EXPECT_STREQ(F::REPOSITORY_KEYS[i], switches[i]);
    EXPECT_STREQ(F::Multi_DUT_Index, "Multi_DUT_Index");
    EXPECT_STREQ(F::Multi_DUT_Index_2, F::Multi_DUT_Index);
    EXPECT_STREQ(F::REPOSITORY_KEYS.back(), "currentDomIndexValue");

    // Configuration-file kinds: 0 calibration database, 1 equipment, 2 station.
    struct Kind {
        std::int32_t kind;
        const char* pathKey;
        const char* fileKey;
    };
    for (const Kind& expected :
         {Kind{0, "CalibrationManagerDBPath", "CalibrationManagerDBFile"},
          Kind{1, "EquipConfigPath", "EquipConfigFile"}, Kind{2, "StationConfigPath", "StationConfigFile"}}) {
        const F::ConfigFileKind* kind = F::FindConfigFileKind(expected.kind);
        // Fatal, since the two lines below dereference the pointer, and an unknown kind yields
        // null.
        ASSERT_NE(kind, nullptr) << expected.kind;
        EXPECT_STREQ(kind->pathKey, expected.pathKey);
        EXPECT_STREQ(kind->fileKey, expected.fileKey);
    }
    // One past the last kind, a negative number and the largest 32-bit value: each must give null
    // and not be used as an index.
    for (std::int32_t other : {3, -1, 0x7FFFFFFF})
        EXPECT_EQ(F::FindConfigFileKind(other), nullptr) << other;
    // Also requires the lookup to remain usable in constant expressions; otherwise this line stops
    // the build.
    static_assert(F::FindConfigFileKind(3) == nullptr);

    // Item types 0 string, 1 double, 2 long, 3 bool.
    namespace G = F::GenericConfig;
    // The item type number is itself the index, so the rows of ITEM_GROUP_IDS must stay in the
    // order of the ITEM_TYPE constants.
    EXPECT_STREQ(G::ITEM_GROUP_IDS[G::ITEM_TYPE_STRING], "StringItems");
    EXPECT_STREQ(G::ITEM_GROUP_IDS[G::ITEM_TYPE_DOUBLE], "DoubleItems");
    EXPECT_STREQ(G::ITEM_GROUP_IDS[G::ITEM_TYPE_LONG], "LongItems");
    EXPECT_STREQ(G::ITEM_GROUP_IDS[G::ITEM_TYPE_BOOL], "BoolItems");

    // Equipment records: the element first, the two stored-only fields last.
    namespace E = F::EquipmentConfig;
    EXPECT_STREQ(E::EQUIPMENT_CONFIG_NAMES.front(), "Equipment");
    // With 20 rows in all, indexes 18 and 19 are the last two, so a name appended after them
    // breaks the count check and calls for a look at this order.
    EXPECT_STREQ(E::EQUIPMENT_CONFIG_NAMES[18], "comport");
    EXPECT_STREQ(E::EQUIPMENT_CONFIG_NAMES[19], "linktype");

    // One backslash only, after "Local"; the prefix ends in the hyphen that
    // the process tag follows.
    const std::string_view prefix = F::IPCMapNamePrefix;
    EXPECT_EQ(prefix, "Local\\D18BEC53-0376-4c6e-89A3-BB43B743B108-");
    // "Local" and the backslash make 6 characters, the identifier with its four inner hyphens 36,
    // and the closing hyphen 1, which gives 43.
    EXPECT_EQ(prefix.size(), 43u);
    EXPECT_EQ(std::count(prefix.begin(), prefix.end(), '\\'), 1);

    EXPECT_STREQ(F::DOMDocument60ProgID, "Msxml2.DOMDocument.6.0");
    EXPECT_STREQ(F::DOMDocument40ProgID, "Msxml2.DOMDocument.4.0");
    EXPECT_STREQ(F::SHUTDOWN, "SHUTDOWN");
}

TEST(ConfigTables, ServiceBusClientServiceRecords) {
    using namespace HandsetLibraryIDs;
    EXPECT_STREQ(DiagServiceName, "Diag Service");
    EXPECT_STREQ(DeviceConfigService.name, "Device Config Service");
    // The two records differ in shape: this one has first and second, RegistrationService has port
    // and value. Checking each number by field name catches initialisers that were swapped.
    EXPECT_EQ(DeviceConfigService.first, -1);
    EXPECT_EQ(DeviceConfigService.second, -1);
    EXPECT_EQ(RegistrationService.port, 50089);
    EXPECT_EQ(RegistrationService.value, -2);
    EXPECT_STREQ(RegistrationService.name, "WENK Service");
    EXPECT_STREQ(CallbackServiceName, "WENK Callback");
    EXPECT_STREQ(UtilityServiceName, "Utility Service");
    EXPECT_STREQ(DeviceManagerName, "Device Manager");
}

}  // namespace
