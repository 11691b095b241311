// Loading and unloading the library at run time: the factory appears when the
// library is loaded and is gone once it is unmapped. This program does not
// link the library.

#include <gtest/gtest.h>

#include <string>

#include "KORA_Device.h"
#include "KORA_Session.h"
#include "kora_test/scoped_library.h"

#ifndef KORA_PATHLOSS_LIBRARY
#error "KORA_PATHLOSS_LIBRARY must name the library file"
#endif

namespace {

constexpr const char* kName = "KORA_RESOURCE_PATHLOSSMANAGER";

TEST(PathLossLoading, RegistersOnLoadAndUnregistersOnUnload) {
    EXPECT_FALSE(KORA_ResourceFactoryManager::HasResourceFactory(kName));
    {
        KORA_Session session;
        EXPECT_EQ(KORA_ResourceFactoryManager::CreateResource(&session, kName), nullptr);
    }

    kora_test::ScopedLibrary library(KORA_PATHLOSS_LIBRARY);
    ASSERT_TRUE(library.loaded()) << library.error();
    EXPECT_TRUE(KORA_ResourceFactoryManager::HasResourceFactory(kName));
    {
        KORA_Session session;
        KORA_Resource* resource = KORA_ResourceFactoryManager::CreateResource(&session, kName);
        ASSERT_NE(resource, nullptr);
        std::string error;
        EXPECT_FALSE(resource->Configure("CalibrationFile", "/nonexistent/cal.csv", error));
        EXPECT_NE(error.find("/nonexistent/cal.csv"), std::string::npos) << error;
    }  // the session deletes its manager while the library is still loaded

    ASSERT_EQ(library.Close(), 0);
    // Whether dlclose really unmaps depends on the build (an unoptimised build
    // holds unique symbols of the standard library, which pin it). Either way
    // the host must never keep a factory that points into unmapped code.
    const kora_test::ScopedLibrary probe(KORA_PATHLOSS_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    KORA_Session session;
    if (!probe.loaded()) {
        RecordProperty("unloaded", "yes");
        EXPECT_FALSE(KORA_ResourceFactoryManager::HasResourceFactory(kName));
        EXPECT_EQ(KORA_ResourceFactoryManager::CreateResource(&session, kName), nullptr);
    } else {
        RecordProperty("unloaded", "no");
        EXPECT_NE(KORA_ResourceFactoryManager::CreateResource(&session, kName), nullptr);
    }
}

}  // namespace
