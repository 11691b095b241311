// The library registers its resource when it loads. This program is linked
// with the library but uses nothing of it (it sees only the host's headers), so
// the resource can only exist because the library's load-time code ran.

#include <gtest/gtest.h>

#include <string>

#include "KORA_Device.h"
#include "KORA_Session.h"

namespace {

constexpr const char* kName = "KORA_RESOURCE_PATHLOSSMANAGER";

TEST(PathLossRegistration, TheResourceExistsWithoutCallingTheLibrary) {
    EXPECT_TRUE(KORA_ResourceFactoryManager::HasResourceFactory(kName));

    KORA_Session session;
    KORA_Resource* resource = KORA_ResourceFactoryManager::CreateResource(&session, kName);
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(KORA_ResourceFactoryManager::CreateResource(&session, kName), resource);

    KORA_Session other;
    EXPECT_NE(KORA_ResourceFactoryManager::CreateResource(&other, kName), resource);

    // The host's set-up reaches the manager's Configure: it knows the
    // calibration file key (and names the file it could not open).
    std::string error;
    EXPECT_FALSE(resource->Configure("CalibrationFile", "/nonexistent/station-cal.csv", error));
    EXPECT_NE(error.find("/nonexistent/station-cal.csv"), std::string::npos) << error;
}

}  // namespace
