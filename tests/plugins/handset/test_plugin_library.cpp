// The handset plug-in library as the host loads it: its one export, and the
// factory it hands a session under its session name with the five names.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "KORA_Core_DLL.h"
#include "kora_test/scoped_library.h"

namespace {

// Runs nm on the library and returns the third column of its output, the symbol names. If nm
// cannot run, the list is empty, so the comparison with the one expected name fails instead of
// passing unnoticed.
std::vector<std::string> Exports(const std::string& library) {
    std::vector<std::string> names;
    const std::string command = "nm -D --defined-only '" + library + "' 2>/dev/null";
    // pclose as the deleter ends the pipe on each way out and is not called for a null pointer.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return names;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
        std::istringstream fields(line);
        std::string address, kind, name;
        if (fields >> address >> kind >> name)
            names.push_back(name);
    }
    return names;
}

TEST(HandsetPluginLibrary, ExportsOnlyTheEntryWhichRegistersOneFactoryPerSession) {
    EXPECT_EQ(Exports(KORA_TEST_HANDSET_PLUGIN), std::vector<std::string>{"fnKORA_SetSession"});
    kora_test::ScopedLibrary library(KORA_TEST_HANDSET_PLUGIN);
    ASSERT_TRUE(library.loaded()) << library.error();
    auto setSession = library.Symbol<KORA_SetSessionFunction>(KORA_SET_SESSION_SYMBOL);
    ASSERT_NE(setSession, nullptr);
    KORA_Session session;
    EXPECT_TRUE(setSession(&session));
    // The second call for the same session succeeds but adds nothing: five registrations are
    // expected below, not ten.
    EXPECT_TRUE(setSession(&session));
    void* factory = session.GetObjectA("KORA_Device_VNX_Mobile_AlgFactory_RFDAX_SUB6");
    ASSERT_NE(factory, nullptr);
    const auto registrations = KORA_AlgorithmFactoryManager::GetRegistrations(&session);
    ASSERT_EQ(registrations.size(), 5u);
    for (const auto& r : registrations) {
        EXPECT_EQ(r.deviceType, "KORA_DEVICE_VANTOR_MOBILE");
        EXPECT_EQ(static_cast<void*>(r.factory), factory);
    }
    KORA_Algorithm* measure =
        registrations[3].factory->CreateAlgorithm("KORA_ALGORITHM_VANTOR_RFDAX_SUB6_MEASURE");
    EXPECT_NE(measure, nullptr);
    EXPECT_TRUE(registrations[3].factory->DeleteAlgorithms());
    // The factory's code lives in the library, so the session lets go of its objects while the
    // library is still loaded.
    session.ReleaseObjects();
}

}  // namespace
