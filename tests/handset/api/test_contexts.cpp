// The 50 connection contexts: counting, handles, and resources that die in
// reverse order of creation.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Diag_FTM.h"
#include "XRal_ResourceManager.h"

namespace {

// A resource object whose deleter notes its name and the resources its
// context still holds at that moment.
struct Probe {
    std::string name;
    // Not owned. Left null, the probe records its bare name; set, the names still in that context
    // are added to the entry.
    const XRal_ResourceContext* context = nullptr;
};
// Shared by the cases and added to by each probe that dies, so a case clears it just before the
// step whose deaths it wants to see.
std::vector<std::string> g_Destroyed;
void DestroyProbe(Probe** probe) {
    // The entry starts with a copy of the name, because the probe is deleted before the function
    // returns.
    std::string entry = (*probe)->name;
    if ((*probe)->context != nullptr) {
        for (const std::string& left : (*probe)->context->GetResourceNames())
            entry += " " + left;
    }
    g_Destroyed.push_back(entry);
    delete *probe;
    *probe = nullptr;
}

// Throws instead of using ASSERT_NE, which needs a function returning void. The exception ends the
// whole test, not just the case that asked.
XRal_ResourceContext& ContextOf(XRAL_HANDLE handle) {
    XRal_ResourceContext* context = XRal_ResourceManager::FindContext(handle);
    if (context == nullptr)
        throw std::runtime_error("no context");
    return *context;
}

TEST(Contexts, TheTableHoldsFiftyFreeRecordsAtLoad) {
    const auto& contexts = XRal_ResourceManager::Contexts();
    EXPECT_EQ(contexts.size(), 50u);
    // A free record shows all four signs together: not in use, null handle, port 0 and count 0.
    for (const auto& context : contexts) {
        EXPECT_FALSE(context.IsInUse());
        EXPECT_EQ(context.GetHandle(), nullptr);
        EXPECT_EQ(context.GetPort(), 0);
        EXPECT_EQ(context.GetReferenceCount(), 0);
    }
}

TEST(Contexts, EdgeCases) {
    struct Case {
        const char* what;
        std::function<void()> run;
    };
    // An ASSERT that fails inside a case returns from that lambda alone, so the loop below still
    // releases the contexts and goes on to the next case.
    const std::vector<Case> cases = {
        {"the same port twice: one handle, two references",
         [] {
             XRAL_HANDLE first = XRal_ResourceManager::CreateContext(5);
             XRAL_HANDLE second = XRal_ResourceManager::CreateContext(5);
             ASSERT_NE(first, nullptr);
             EXPECT_EQ(first, second);
             EXPECT_EQ(ContextOf(first).GetReferenceCount(), 2);
             // With 0 as second argument a release gives back one reference: 2 becomes 1 and the
             // handle stays valid; the next release takes 1 to 0 and frees the context.
             XRal_ResourceManager::ReleaseContext(first, 0);
             ASSERT_NE(XRal_ResourceManager::FindContext(first), nullptr);
             EXPECT_EQ(ContextOf(first).GetReferenceCount(), 1);
             XRal_ResourceManager::ReleaseContext(first, 0);
             EXPECT_EQ(XRal_ResourceManager::FindContext(first), nullptr);
         }},
        {"force frees whatever the count",
         [] {
             XRAL_HANDLE handle = XRal_ResourceManager::CreateContext(6);
             XRal_ResourceManager::CreateContext(6);
             XRal_ResourceManager::CreateContext(6);
             // Three creations left a count of 3. One forced release is enough, where three plain
             // ones would be needed.
             XRal_ResourceManager::ReleaseContext(handle, 1);
             EXPECT_EQ(XRal_ResourceManager::FindContext(handle), nullptr);
             EXPECT_EQ(XRal_ResourceManager::ContextsInUse(), 0u);
         }},
        {"a null or unknown handle names nothing",
         [] {
             XRal_ResourceManager::CreateContext(7);
             // Free records carry a null handle too, so a lookup that merely compared handles
             // would find one of them here.
             EXPECT_EQ(XRal_ResourceManager::FindContext(nullptr), nullptr);
             XRal_ResourceManager::ReleaseContext(nullptr, 1);
             XRal_ResourceManager::ReleaseContext(reinterpret_cast<XRAL_HANDLE>(0x7777777), 1);
             // The forced releases above matched nothing, so the context of port 7 is still there.
             EXPECT_EQ(XRal_ResourceManager::ContextsInUse(), 1u);
             EXPECT_EQ(XRal_GetDiag_FTM(nullptr, 1), nullptr);
             EXPECT_EQ(XRal_GetZonrServer(nullptr), nullptr);
         }},
        {"a freed context comes back with a new handle and a higher number",
         [] {
             XRAL_HANDLE old = XRal_ResourceManager::CreateContext(8);
             // Copied while the context is alive, since the lookup through the old handle fails
             // after the release.
             const std::string oldName = ContextOf(old).GetName();
             XRal_ResourceManager::ReleaseContext(old, 0);
             XRAL_HANDLE fresh = XRal_ResourceManager::CreateContext(8);
             // A caller that kept the old handle must not reach the context now serving the same
             // port.
             EXPECT_NE(fresh, old);
             EXPECT_EQ(XRal_ResourceManager::FindContext(old), nullptr);
             const std::string prefix = "XRal_ResourceManager::CreateContext() - #";
             // rfind from position 0 tests for a leading prefix. It has to hold before the substr
             // calls below, which cut the number off behind it.
             ASSERT_EQ(oldName.rfind(prefix, 0), 0u);
             // Compared as integers, because as text "10" would sort before "9".
             EXPECT_GT(std::stoi(ContextOf(fresh).GetName().substr(prefix.size())),
                       std::stoi(oldName.substr(prefix.size())));
         }},
        {"fifty contexts, then none for a new port",
         [] {
             // A set drops duplicates, so a size of 50 proves that the ports 100 to 149 got 50
             // different handles.
             std::set<XRAL_HANDLE> handles;
             for (std::uint16_t port = 100; port < 150; ++port)
                 handles.insert(XRal_ResourceManager::CreateContext(port));
             EXPECT_EQ(handles.size(), 50u);
             EXPECT_EQ(handles.count(nullptr), 0u);
             EXPECT_EQ(XRal_ResourceManager::CreateContext(150), nullptr);
             EXPECT_NE(XRal_ResourceManager::CreateContext(120), nullptr);  // an existing port still counts
         }},
        {"resources die in reverse order of creation",
         [] {
             XRAL_HANDLE handle = XRal_ResourceManager::CreateContext(9);
             // Asked for first, so that the connection object is the oldest resource, listed as
             // BRIX_RSC_DIAG_FTM_CORE ahead of both probes.
             ASSERT_NE(XRal_GetDiag_FTM(handle, 1), nullptr);
             XRal_ResourceContext& context = ContextOf(handle);
             context.AddResource<Probe>(BRIX_RSC_FTM_SEQUENCER_STATE, new Probe{"sequencer", &context},
                                        &DestroyProbe);
             context.AddResource<Probe>(BRIX_RSC_DIAG_FTM_CELLULAR, new Probe{"cellular", &context},
                                        &DestroyProbe);
             g_Destroyed.clear();
             context.Reset();
             // Each dies while the ones created before it are still there; the
             // connection object is the last to go.
             EXPECT_EQ(g_Destroyed, (std::vector<std::string>{
                                        "cellular BRIX_RSC_DIAG_FTM_CORE BRIX_RSC_FTM_SEQUENCER_STATE "
                                        "BRIX_RSC_DIAG_FTM_CELLULAR",
                                        "sequencer BRIX_RSC_DIAG_FTM_CORE BRIX_RSC_FTM_SEQUENCER_STATE"}));
             EXPECT_FALSE(context.IsInUse());
             EXPECT_TRUE(context.GetResourceNames().empty());
         }},
        {"a resource under an existing name replaces it, the older one dying first",
         [] {
             XRal_ResourceContext& context = ContextOf(XRal_ResourceManager::CreateContext(10));
             context.AddResource<Probe>("TEST_FIRST", new Probe{"first"}, &DestroyProbe);
             context.AddResource<Probe>("TEST_SECOND", new Probe{"other"}, &DestroyProbe);
             g_Destroyed.clear();
             // The old probe is destroyed inside this call, not when the context ends.
             context.AddResource<Probe>("TEST_FIRST", new Probe{"replacement"}, &DestroyProbe);
             EXPECT_EQ(g_Destroyed, (std::vector<std::string>{"first"}));
             Probe* found = nullptr;
             ASSERT_TRUE(context.GetResource("TEST_FIRST", found));
             EXPECT_EQ(found->name, "replacement");
             EXPECT_FALSE(context.GetResource("TEST_NONE", found));
             // The replacement counts as newly created and moves behind TEST_SECOND, which is why
             // it is the first to die below.
             EXPECT_EQ(context.GetResourceNames(), (std::vector<std::string>{"TEST_SECOND", "TEST_FIRST"}));
             g_Destroyed.clear();
             XRal_ResourceManager::ReleaseAllContexts();
             EXPECT_EQ(g_Destroyed, (std::vector<std::string>{"replacement", "other"}));
         }},
        {"a context builds its serial connection object once and drops it with the context",
         [] {
             XRAL_HANDLE handle = XRal_ResourceManager::CreateContext(11);
             Diag_FTM* object = XRal_GetDiag_FTM(handle, 1);
             ASSERT_NE(object, nullptr);
             // The second request returns the same pointer, so callers share one object per
             // context.
             EXPECT_EQ(XRal_GetDiag_FTM(handle, 1), object);
             EXPECT_EQ(object->GetContextHandle(), handle);
             EXPECT_EQ(object->GetComPort(), 11);
             EXPECT_EQ(object->GetLibraryMode(), 0);
             XRal_ResourceManager::ReleaseContext(handle, 0);
             // The object went with its context, so the stale handle gives null and the old
             // pointer must not be used again.
             EXPECT_EQ(XRal_GetDiag_FTM(handle, 1), nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.run();
        // Some cases leave contexts behind, such as port 7 or the full table, and the counts
        // checked by later cases start from zero.
        XRal_ResourceManager::ReleaseAllContexts();
        ASSERT_EQ(XRal_ResourceManager::ContextsInUse(), 0u);
    }
    // Releasing everything again changes nothing.
    XRal_ResourceManager::ReleaseAllContexts();
    EXPECT_EQ(XRal_ResourceManager::ContextsInUse(), 0u);
}

}  // namespace
