// The Falvo plug-in loaded as the host loads it: its one export, a new
// factory at every call registering the five names under the Falvo device
// type, and the algorithms made by exact name.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "KORA_Core_DLL.h"
#include "kora_test/scoped_library.h"

namespace {

const std::vector<std::string> kNames = {
    "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_COMMON_SEQUENCE_CONTROL", "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_INIT",
    "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_START", "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_MEASURE",
    "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_STOP"};

// Runs nm over the dynamic symbol table of the library and keeps the third column of its output,
// the symbol name. The path stands in single quotes so that blanks in it survive the shell, and
// nm's own error text is dropped: if nm cannot run, the list comes out empty and the comparison
// with the one expected name fails.
std::vector<std::string> Exports(const std::string& library) {
    std::vector<std::string> names;
    const std::string command = "nm -D --defined-only '" + library + "' 2>/dev/null";
    // If popen fails the pointer is null; the loop then reads nothing, and unique_ptr does not
    // call pclose on a null pipe.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char line[1024];
    while (pipe && std::fgets(line, sizeof line, pipe.get()) != nullptr) {
        std::istringstream fields(line);
        std::string address, kind, name;
        if (fields >> address >> kind >> name)
            names.push_back(name);
    }
    return names;
}

std::vector<KORA_AlgorithmFactoryManager::Registration> Registrations(void* session) {
    std::vector<KORA_AlgorithmFactoryManager::Registration> out;
    for (const auto& registration : KORA_AlgorithmFactoryManager::GetRegistrations(session)) {
        if (registration.deviceType == "KORA_DEVICE_BRENWICK_FALVO")
            out.push_back(registration);
    }
    return out;
}

TEST(FalvoLibrary, TheOnlyExportIsTheEntry) {
    EXPECT_EQ(Exports(KORA_TEST_FALVO_PLUGIN), std::vector<std::string>{"fnKORA_SetSession"});
}

TEST(FalvoLibrary, ANewFactoryAtEveryCallWithTheFiveNames) {
    kora_test::ScopedLibrary library(KORA_TEST_FALVO_PLUGIN);
    ASSERT_TRUE(library.loaded()) << library.error();
    auto setSession = library.Symbol<KORA_SetSessionFunction>(KORA_SET_SESSION_SYMBOL);
    ASSERT_NE(setSession, nullptr);
    {
        // The session lives in an inner scope so that it is gone before the library its factories
        // came from is closed.
        KORA_Session session;
        EXPECT_FALSE(setSession(nullptr));
        ASSERT_TRUE(setSession(&session));
        const auto first = Registrations(&session);
        ASSERT_EQ(first.size(), kNames.size());
        for (std::size_t i = 0; i < kNames.size(); ++i) {
            EXPECT_EQ(first[i].algorithmName, kNames[i]);
            EXPECT_EQ(first[i].factory, first[0].factory);
        }
        // The second call on the same session must leave five registrations, not ten, and under
        // another factory: the new set takes the place of the old one.
        ASSERT_TRUE(setSession(&session));
        const auto second = Registrations(&session);
        ASSERT_EQ(second.size(), kNames.size());
        EXPECT_NE(second[0].factory, first[0].factory);
        EXPECT_TRUE(session.GetObjectKeys().empty());
        KORA_AlgorithmFactory* factory = second[0].factory;
        for (const std::string& name : kNames)
            EXPECT_NE(factory->CreateAlgorithm(name.c_str()), nullptr) << name;
        // The same name in lower case gives null, so the lookup depends on letter case.
        EXPECT_EQ(factory->CreateAlgorithm("kora_algorithm_vantor_rfdax_sub6_start"), nullptr);
        EXPECT_TRUE(factory->DeleteAlgorithms());
        session.ReleaseObjects();
    }
    EXPECT_EQ(library.Close(), 0);
}

}  // namespace
