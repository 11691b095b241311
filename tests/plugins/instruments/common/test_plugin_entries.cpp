// Every built instrument plug-in, loaded as the host loads them: their one export, the
// factory each hands to a session, the names it registers and the algorithms
// it makes.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "KORA_Core_DLL.h"
#include "kora_test/scoped_library.h"

namespace {

// One row for each library under test. The second test takes its branch from factoryKey: with a
// key, a repeated entry call must find the stored factory again; without one, it must add another.
struct Plugin {
    const char* path;
    const char* deviceType;
    const char* factoryKey;  // null: a new anonymous factory at every call
};

const Plugin kPlugins[] = {
    {KORA_TEST_CMW_PLUGIN, "KORA_DEVICE_ROHDESCHWARZ_CMW",
     "KORA_Device_RohdeSchwarz_CMW_AlgorithmFactory_SUB6"},
    {KORA_TEST_T6290_PLUGIN, "KORA_DEVICE_WELZEK_T6290", nullptr},
    {KORA_TEST_KELPA_PLUGIN, "KORA_DEVICE_Danvik_Kelpa", nullptr},
};

// The order counts as well as the names: registration i of a device type is compared with entry i
// here.
const std::vector<std::string> kNames = {
    "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_COMMON_SEQUENCE_CONTROL", "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_INIT",
    "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_START", "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_MEASURE",
    "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_STOP"};

// The names of the dynamic symbols a library defines.
std::vector<std::string> Exports(const std::string& library) {
    std::vector<std::string> names;
    // The quotes keep a path with blanks in one piece. Error output is dropped, so when nm fails
    // the list comes back empty, and the comparison with the one expected name fails instead of
    // passing.
    const std::string command = "nm -D --defined-only '" + library + "' 2>/dev/null";
    // The deleter closes the pipe on each way out. A unique_ptr that holds null does not call its
    // deleter, so a failed popen needs no pclose.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return names;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
        std::istringstream fields(line);
        std::string address, kind, name;
        // A defined symbol is printed as address, kind and name, for example "0000000000001139 T
        // fnKORA_SetSession". A line with fewer than three fields is skipped.
        if (fields >> address >> kind >> name)
            names.push_back(name);
    }
    return names;
}

// Filters the session's registrations by device type and keeps their order, which the comparison
// by index with kNames needs.
std::vector<KORA_AlgorithmFactoryManager::Registration> Registrations(void* session, const char* deviceType) {
    std::vector<KORA_AlgorithmFactoryManager::Registration> out;
    for (const auto& registration : KORA_AlgorithmFactoryManager::GetRegistrations(session)) {
        if (registration.deviceType == deviceType)
            out.push_back(registration);
    }
    return out;
}

TEST(PluginEntry, TheOnlyExportIsTheEntry) {
    for (const Plugin& plugin : kPlugins)
        EXPECT_EQ(Exports(plugin.path), std::vector<std::string>{"fnKORA_SetSession"}) << plugin.path;
}

TEST(PluginEntry, EachPluginRegistersItsFiveNamesAsItsPartsSay) {
    for (const Plugin& plugin : kPlugins) {
        SCOPED_TRACE(plugin.path);
        kora_test::ScopedLibrary library(plugin.path);
        ASSERT_TRUE(library.loaded()) << library.error();
        auto setSession = library.Symbol<KORA_SetSessionFunction>(KORA_SET_SESSION_SYMBOL);
        ASSERT_NE(setSession, nullptr);
        {
            // The inner block ends the session's life before the library is closed. The factories
            // and algorithms run code of that library, so they must be gone while it is still
            // mapped.
            KORA_Session session;
            EXPECT_FALSE(setSession(nullptr));
            ASSERT_TRUE(setSession(&session));
            const auto first = Registrations(&session, plugin.deviceType);
            ASSERT_EQ(first.size(), kNames.size());
            // All five names have to share this one factory; it is also what the second
            // registration is compared with.
            KORA_AlgorithmFactory* factory = first[0].factory;
            for (size_t i = 0; i < kNames.size(); ++i) {
                EXPECT_EQ(first[i].algorithmName, kNames[i]);
                EXPECT_EQ(first[i].factory, factory);
            }
            // Taken between the two entry calls, so that the second call's effect on the session
            // can be told: no new object for a keyed factory, one more for an anonymous one.
            const size_t objects = session.GetObjectCount();

            ASSERT_TRUE(setSession(&session));
            const auto second = Registrations(&session, plugin.deviceType);
            // Still five and not ten: registering again replaces the entries of the device type.
            ASSERT_EQ(second.size(), kNames.size());
            if (plugin.factoryKey != nullptr) {
                EXPECT_EQ(session.GetObjectA(plugin.factoryKey), factory);
                EXPECT_EQ(session.GetObjectCount(), objects);
                EXPECT_EQ(second[0].factory, factory);
            } else {
                // An anonymous factory is counted among the session's objects but has no key to
                // look it up by.
                EXPECT_TRUE(session.GetObjectKeys().empty());
                EXPECT_EQ(session.GetObjectCount(), objects + 1);
                // The count grew by one, so the first factory is still held and the new one cannot
                // have reused its address.
                EXPECT_NE(second[0].factory, factory);
                for (const auto& registration : second)
                    EXPECT_EQ(registration.factory, second[0].factory);
            }

            // The factory now registered. For a keyed plug-in it is the same as after the first
            // call.
            KORA_AlgorithmFactory* current = second[0].factory;
            KORA_Algorithm* a = current->CreateAlgorithm("KORA_ALGORITHM_VANTOR_RFDAX_SUB6_MEASURE");
            KORA_Algorithm* b = current->CreateAlgorithm("KORA_ALGORITHM_VANTOR_RFDAX_SUB6_MEASURE");
            EXPECT_NE(a, nullptr);
            EXPECT_NE(b, nullptr);
            // Asking twice for the same name must make two separate objects, not hand out a shared
            // one.
            EXPECT_NE(a, b);
            for (const std::string& name : kNames)
                EXPECT_NE(current->CreateAlgorithm(name.c_str()), nullptr) << name;
            // Names are matched with regard to case, and an unknown name gives null, not a default
            // algorithm.
            EXPECT_EQ(current->CreateAlgorithm("kora_algorithm_vantor_rfdax_sub6_measure"), nullptr);
            EXPECT_EQ(current->CreateAlgorithm("KORA_ALGORITHM_VANTOR_RFDAX_SUB6_SELF_TEST"), nullptr);
            // Every algorithm made is destroyed once (the sanitizer build checks
            // for leaks and double frees).
            EXPECT_TRUE(current->DeleteAlgorithms());
            // With nothing left to delete the call must still report success.
            EXPECT_TRUE(current->DeleteAlgorithms());
            session.ReleaseObjects();
        }
        EXPECT_EQ(library.Close(), 0);
    }
}

}  // namespace
