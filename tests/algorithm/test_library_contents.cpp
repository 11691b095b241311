// What each library holds once it is loaded on its own: the load-time work it
// carries (the framework's tool folders), its own hidden copies of the shared
// code (nothing of the band helper or the identifiers is exported), the
// algorithm library's build of the band helper without the NR bandwidth lists,
// and the service bus's value-to-name tables in the utility library only.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "kora_test/scoped_library.h"

namespace {

namespace fs = std::filesystem;

const std::string kLibDir = KORA_TEST_LIB_DIR;
const std::string kAlgorithm = kLibDir + "/libKORA_Algorithm_Vantor_RFDAX_SUB6.so";
const std::string kUtility = kLibDir + "/libKORA_Utility_Vantor_SUB6.so";

// Mangled names of members every build of the band helper defines, and of the
// bandwidth-list members only the utility library's build defines.
constexpr const char* kIsValidULChannel = "_ZN11CBandHelper16IsValidULChannelEii";
constexpr const char* kGetBandwidthList = "_ZN11CBandHelper16GetBandwidthListEiiPSt6vectorIiSaIiEE";
constexpr const char* kFrequencyManagerSymbolPrefix = "_ZN37KORA_Utility_Vantor_Frequency_Manager";
// The value-to-name table of one service-bus enumeration (Rvo::_ErrorCode_VALUES_TO_NAMES).
constexpr const char* kErrorCodeTable = "_ZN3Rvo26_ErrorCode_VALUES_TO_NAMESE";

std::string KoraRoot() {
    const char* root = std::getenv("KORA_ROOT");
    return root != nullptr ? root : "";
}

// The symbols a library defines, from its full symbol table (hidden ones
// included), as `nm` lists them.
std::string DefinedSymbols(const std::string& library) {
    std::string out;
    const std::string command = "nm --defined-only '" + library + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) {
        return out;
    }
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) {
        out.append(buffer, n);
    }
    return out;
}

TEST(LibraryContents, TheAlgorithmLibraryMakesTheToolFoldersWhenItLoads) {
    const fs::path temp = fs::path(KoraRoot()) / "Vantor" / "TARNIK" / "Temp";
    ASSERT_FALSE(KoraRoot().empty());
    ASSERT_FALSE(fs::exists(temp));
    const kora_test::ScopedLibrary algorithm(kAlgorithm.c_str());
    ASSERT_TRUE(algorithm.loaded()) << algorithm.error();
    EXPECT_TRUE(fs::is_directory(temp));
}

TEST(LibraryContents, SharedCodeStaysHiddenInEachLibrary) {
    for (const std::string& library : {kAlgorithm, kUtility}) {
        const kora_test::ScopedLibrary lib(library.c_str());
        ASSERT_TRUE(lib.loaded()) << lib.error();
        EXPECT_FALSE(lib.Exports(kIsValidULChannel)) << library;
        const std::string symbols = DefinedSymbols(library);
        ASSERT_FALSE(symbols.empty()) << "nm could not read " << library;
        EXPECT_NE(symbols.find(kIsValidULChannel), std::string::npos) << library << " has no band helper";
    }
}

TEST(LibraryContents, OnlyTheUtilityLibraryHoldsTheBandwidthListsAndTheFrequencyManager) {
    const std::string algorithm = DefinedSymbols(kAlgorithm);
    const std::string utility = DefinedSymbols(kUtility);
    ASSERT_FALSE(algorithm.empty());
    ASSERT_FALSE(utility.empty());
    EXPECT_EQ(algorithm.find(kGetBandwidthList), std::string::npos);
    EXPECT_NE(utility.find(kGetBandwidthList), std::string::npos);
    EXPECT_EQ(algorithm.find(kFrequencyManagerSymbolPrefix), std::string::npos);

    const kora_test::ScopedLibrary lib(kUtility.c_str());
    ASSERT_TRUE(lib.loaded()) << lib.error();
    // The frequency manager is exported: its members resolve by name.
    const size_t at = utility.find(kFrequencyManagerSymbolPrefix);
    ASSERT_NE(at, std::string::npos);
    const size_t end = utility.find_first_of(" \n", at);
    const std::string member = utility.substr(at, end - at);
    EXPECT_TRUE(lib.Exports(member.c_str())) << member;
}

// The 36 value-to-name tables of the service bus's enumerations: the utility
// library holds its own hidden copy of each, the algorithm library none.
TEST(LibraryContents, OnlyTheUtilityLibraryHoldsTheServiceBusTablesAndKeepsThemHidden) {
    const auto tables = [](const std::string& symbols) {
        std::istringstream lines(symbols);
        std::string address, kind, name;
        int count = 0;
        while (lines >> address >> kind >> name) {
            if (name.starts_with("_ZN3Rvo") && name.ends_with("_VALUES_TO_NAMESE")) {
                ++count;
            }
        }
        return count;
    };
    EXPECT_EQ(tables(DefinedSymbols(kUtility)), 36);
    EXPECT_EQ(tables(DefinedSymbols(kAlgorithm)), 0);

    const kora_test::ScopedLibrary lib(kUtility.c_str());
    ASSERT_TRUE(lib.loaded()) << lib.error();
    EXPECT_FALSE(lib.Exports(kErrorCodeTable));
}

}  // namespace
