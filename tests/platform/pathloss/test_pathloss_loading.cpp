// Loading and unloading the library at run time: the factory appears when the
// library is loaded and is gone once it is unloaded. This program does not
// link the library.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "KORA_Device.h"
#include "KORA_Session.h"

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

    void* library = dlopen(KORA_PATHLOSS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    EXPECT_TRUE(KORA_ResourceFactoryManager::HasResourceFactory(kName));
    {
        KORA_Session session;
        KORA_Resource* resource = KORA_ResourceFactoryManager::CreateResource(&session, kName);
        ASSERT_NE(resource, nullptr);
        std::string error;
        EXPECT_FALSE(resource->Configure("CalibrationFile", "/nonexistent/cal.csv", error));
        EXPECT_NE(error.find("/nonexistent/cal.csv"), std::string::npos) << error;
    }  // the session deletes its manager while the library is still loaded

    ASSERT_EQ(dlclose(library), 0);
    // The library must really unload (nothing may pin it), and its factory
    // must go with it: the host would otherwise call into unmapped code.
    void* probe = dlopen(KORA_PATHLOSS_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(probe, nullptr) << "the library stays mapped after dlclose (a unique symbol pins it?)";
    if (probe != nullptr) {
        dlclose(probe);
    }
    EXPECT_FALSE(KORA_ResourceFactoryManager::HasResourceFactory(kName));
    {
        KORA_Session session;
        EXPECT_EQ(KORA_ResourceFactoryManager::CreateResource(&session, kName), nullptr);
    }
}

}  // namespace
