// Session registry, resources, the algorithm base and the factory manager.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "KORA_Core_DLL.h"

namespace {

// The release callbacks are plain functions that receive only the object, so they reach the list
// of the running test through this pointer. It is null outside a fixture test, and the callbacks
// then record nothing.
std::vector<std::string>* g_Events = nullptr;

struct Tracked {
    std::string name;
};

// The session hands the object over for good, so the callback deletes it. The name has to be read
// before that.
void ReleaseTracked(void* object) {
    auto* tracked = static_cast<Tracked*>(object);
    if (g_Events) {
        g_Events->push_back("release " + tracked->name);
    }
    delete tracked;
}

// Connects the callbacks to a list that belongs to the test. The pointer is cleared in TearDown,
// before the list goes away, because a resource of the detached session can outlive the test.
class HostSessionTest : public ::testing::Test {
  protected:
    void SetUp() override { g_Events = &events; }
    void TearDown() override { g_Events = nullptr; }
    std::vector<std::string> events;
};

TEST_F(HostSessionTest, ReleasesInReverseOrderEachOnceNamedAndAnonymousAlike) {
    {
        // The inner scope ends the session, and its destructor does the releasing; the checks
        // after the scope see the result.
        KORA_Session session;
        EXPECT_TRUE(session.RegisterObject("a", new Tracked{"a"}, ReleaseTracked));
        EXPECT_TRUE(session.RegisterObject(new Tracked{"anon1"}, ReleaseTracked));
        EXPECT_TRUE(session.RegisterObject("b", new Tracked{"b"}, ReleaseTracked));
        EXPECT_TRUE(session.RegisterObject(new Tracked{"anon2"}, ReleaseTracked));
        // Anonymous objects have no key to list but they do count, so there are two keys and four
        // objects.
        EXPECT_THAT(session.GetObjectKeys(), ::testing::ElementsAre("a", "b"));
        EXPECT_EQ(session.GetObjectCount(), 4u);
        EXPECT_TRUE(events.empty());
    }
    // Named and anonymous objects share one order: registered as a, anon1, b, anon2, they are
    // released from the back.
    EXPECT_THAT(events, ::testing::ElementsAre("release anon2", "release b", "release anon1", "release a"));
}

TEST_F(HostSessionTest, NullObjectsAndNullCallbacksAreAcceptedAndNothingIsCalledForThem) {
    Tracked kept{"kept"};
    {
        KORA_Session session;
        EXPECT_TRUE(session.RegisterObject("null object", nullptr, ReleaseTracked));
        // This object lives on the stack, so without a callback the session must leave it alone
        // and not delete it.
        EXPECT_TRUE(session.RegisterObject("null callback", &kept, nullptr));
        EXPECT_TRUE(session.RegisterObject(nullptr, nullptr));
        EXPECT_EQ(session.GetObjectA("null callback"), &kept);
        // A registered null object looks the same as a missing key here; only the count shows that
        // it is there.
        EXPECT_EQ(session.GetObjectA("null object"), nullptr);
        EXPECT_EQ(session.GetObjectCount(), 3u);
    }
    EXPECT_TRUE(events.empty());
}

TEST_F(HostSessionTest, DuplicateKeyIsRefusedAndTheRefusedObjectIsNotTaken) {
    auto* first = new Tracked{"first"};
    auto* second = new Tracked{"second"};
    {
        KORA_Session session;
        EXPECT_TRUE(session.RegisterObject("key", first, ReleaseTracked));
        // A refused object stays with the caller. The session neither replaces the first object
        // nor calls the callback for the second.
        EXPECT_FALSE(session.RegisterObject("key", second, ReleaseTracked));
        EXPECT_EQ(session.GetObjectA("key"), first);
        EXPECT_EQ(session.GetObjectA("KEY"), nullptr);  // keys match exactly
        EXPECT_EQ(session.GetObjectA("key "), nullptr);
        EXPECT_EQ(session.GetObjectCount(), 1u);
    }
    EXPECT_THAT(events, ::testing::ElementsAre("release first"));
    // Had the session released this object as well, it would be deleted twice.
    delete second;  // still ours
}

TEST_F(HostSessionTest, ReleaseObjectsEmptiesTheSessionWhichCanBeUsedAgain) {
    KORA_Session session;
    session.RegisterObject("x", new Tracked{"x1"}, ReleaseTracked);
    // Releasing also frees the keys, so "x" can be registered again below.
    session.ReleaseObjects();
    EXPECT_THAT(events, ::testing::ElementsAre("release x1"));
    EXPECT_EQ(session.GetObjectA("x"), nullptr);
    EXPECT_EQ(session.GetObjectCount(), 0u);

    auto* again = new Tracked{"x2"};
    EXPECT_TRUE(session.RegisterObject("x", again, ReleaseTracked));
    EXPECT_EQ(session.GetObjectA("x"), again);
    session.ReleaseObjects();
    session.ReleaseObjects();  // nothing left: nothing released twice
    EXPECT_THAT(events, ::testing::ElementsAre("release x1", "release x2"));
}

// A release callback that looks into the session while it is being released.
KORA_Session* g_ReleasingSession = nullptr;

// Records which of the two named objects can still be found at the moment of the call. The object
// named "last" also registers a new one, so the list changes while the session is working through
// it.
void ReleaseAndLookAround(void* object) {
    auto* tracked = static_cast<Tracked*>(object);
    g_Events->push_back("release " + tracked->name +
                        " sees first=" + (g_ReleasingSession->GetObjectA("first") ? "yes" : "no") +
                        " last=" + (g_ReleasingSession->GetObjectA("last") ? "yes" : "no"));
    // The name is tested before the object is deleted at the end.
    if (tracked->name == "last") {
        g_ReleasingSession->RegisterObject("late", new Tracked{"late"}, ReleaseTracked);
    }
    delete tracked;
}

// The object "last" goes first and no longer finds itself, so an entry is taken out before its
// callback runs. The object "late" is now the newest and is released before "first".
TEST_F(HostSessionTest, CallbacksSeeOnlyObjectsNotYetReleasedAndLateObjectsAreReleasedToo) {
    {
        KORA_Session session;
        // The callback needs the session but is only given the object, so it is reached through
        // this global for as long as the release runs.
        g_ReleasingSession = &session;
        session.RegisterObject("first", new Tracked{"first"}, ReleaseAndLookAround);
        session.RegisterObject("last", new Tracked{"last"}, ReleaseAndLookAround);
        session.ReleaseObjects();
        EXPECT_EQ(session.GetObjectCount(), 0u);
        g_ReleasingSession = nullptr;
    }
    EXPECT_THAT(events, ::testing::ElementsAre("release last sees first=yes last=no", "release late",
                                               "release first sees first=no last=no"));
}

// The object is deleted before the throw, so the failing callback leaves no leak behind; it
// records no event of its own.
void ReleaseThrowingKora(void* object) {
    delete static_cast<Tracked*>(object);
    throw KORA_Exception("cannot release", 7);
}

void ReleaseThrowingStd(void* object) {
    delete static_cast<Tracked*>(object);
    throw std::runtime_error("bad release");
}

// The release order is b, the anonymous object, kora, a. The two throwing callbacks stand in the
// middle, so "release a" proves that the loop went on after both of them.
TEST_F(HostSessionTest, AThrowingCallbackIsLoggedAndTheOthersStillRun) {
    auto services = std::make_shared<KORA_LogServices>();
    {
        KORA_Session session;
        // The sink belongs to the session, and the test holds a share in it, so the lines can be
        // read after the session is gone.
        session.SetLogServices(services);
        session.RegisterObject("a", new Tracked{"a"}, ReleaseTracked);
        session.RegisterObject("kora", new Tracked{"k"}, ReleaseThrowingKora);
        session.RegisterObject(new Tracked{"s"}, ReleaseThrowingStd);
        // The release runs inside the destructor of the session. An exception leaving a destructor
        // would end the program, so the errors have to be caught there and logged.
        session.RegisterObject("b", new Tracked{"b"}, ReleaseTracked);
    }
    EXPECT_THAT(events, ::testing::ElementsAre("release b", "release a"));
    const auto lines = services->GetLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].kind, KORA_LogKind::Error);
    // An object without a key is called "(anonymous)", while a named one appears with its key in
    // quotes. The order of the lines is the order of release.
    EXPECT_EQ(lines[0].text, "Release of session object (anonymous) failed: bad release");
    EXPECT_EQ(lines[1].text, "Release of session object 'kora' failed: cannot release");
}

TEST(HostSessionHostSet, HostConsumedAttributesAreExactNames) {
    KORA_Session session;
    // The set is empty until the host fills it, so at first no name belongs to the host.
    EXPECT_FALSE(session.IsHostConsumedAttribute("HOST_ONLY"));
    session.SetHostConsumedAttributes({"HOST_ONLY"});
    EXPECT_TRUE(session.IsHostConsumedAttribute("HOST_ONLY"));
    EXPECT_FALSE(session.IsHostConsumedAttribute("host_only"));
    // A null name is answered with no and is not an error.
    EXPECT_FALSE(session.IsHostConsumedAttribute(nullptr));
}

// --- resources --------------------------------------------------------------

class RecordingResource : public KORA_Resource {
  public:
    explicit RecordingResource(std::string name) : m_Name(std::move(name)) {}
    // Deletion is recorded, so a test can see when a resource goes and in which order.
    ~RecordingResource() override {
        if (g_Events) {
            g_Events->push_back("delete " + m_Name);
        }
    }
    // Called by an object that needs the resource; the entry has to appear before the "delete"
    // entry of the same resource.
    void Use(const std::string& who) {
        if (g_Events) {
            g_Events->push_back(who + " uses " + m_Name);
        }
    }

  private:
    std::string m_Name;
};

// Counts the calls of MakeAlpha only; the other factories leave it alone.
int g_FactoryCalls = 0;

// The new resource passes to the session that asked for it, which deletes it when the session
// ends.
KORA_Resource* MakeAlpha(void*) {
    ++g_FactoryCalls;
    return new RecordingResource("alpha");
}
KORA_Resource* MakeBeta(void*) {
    return new RecordingResource("beta");
}
// Fails without an exception, the quiet kind of failure.
KORA_Resource* MakeNothing(void*) {
    return nullptr;
}
// Fails with an exception whose text has to turn up in the log of the session.
KORA_Resource* MakeThrowing(void*) {
    throw KORA_Exception("no calibration data", 3);
}

// Keeps the session so that the release callback can ask it for a resource.
struct ResourceUser {
    void* session;
};

// Asks for the resource while the session is being taken down. This only works if the resources
// are still alive when the objects are released, which is the order the test below checks.
void ReleaseResourceUser(void* object) {
    auto* user = static_cast<ResourceUser*>(object);
    auto* resource = static_cast<RecordingResource*>(
        KORA_ResourceFactoryManager::CreateResource(user->session, "test.alpha"));
    resource->Use("released object");
    delete user;
}

// The factories are registered for the whole process and not for one session, so they are removed
// again after each test.
class HostResourceTest : public HostSessionTest {
  protected:
    void SetUp() override {
        // The base comes first here and last in TearDown, so the event list is connected for the
        // whole time the factories are registered.
        HostSessionTest::SetUp();
        g_FactoryCalls = 0;
        KORA_ResourceFactoryManager::RegisterResourceFactory("test.alpha", MakeAlpha);
        KORA_ResourceFactoryManager::RegisterResourceFactory("test.beta", MakeBeta);
    }
    void TearDown() override {
        KORA_ResourceFactoryManager::UnregisterResourceFactory("test.alpha");
        KORA_ResourceFactoryManager::UnregisterResourceFactory("test.beta");
        HostSessionTest::TearDown();
    }
};

// The first request makes the resource and later ones return the same pointer; the key is the
// session together with the name.
TEST_F(HostResourceTest, OneInstancePerSessionAndName) {
    KORA_Session one;
    KORA_Session two;
    KORA_Resource* a1 = KORA_ResourceFactoryManager::CreateResource(&one, "test.alpha");
    ASSERT_NE(a1, nullptr);
    EXPECT_EQ(KORA_ResourceFactoryManager::CreateResource(&one, "test.alpha"), a1);
    KORA_Resource* a2 = KORA_ResourceFactoryManager::CreateResource(&two, "test.alpha");
    EXPECT_NE(a2, a1);
    EXPECT_NE(KORA_ResourceFactoryManager::CreateResource(&one, "test.beta"), a1);
    // The factory for alpha ran once for each of the two sessions. The repeated request did not
    // reach it, and beta is not counted.
    EXPECT_EQ(g_FactoryCalls, 2);

    EXPECT_EQ(KORA_ResourceFactoryManager::CreateResource(&one, "test.unknown"), nullptr);
    EXPECT_EQ(KORA_ResourceFactoryManager::CreateResource(&one, nullptr), nullptr);
    EXPECT_TRUE(KORA_ResourceFactoryManager::HasResourceFactory("test.alpha"));
    // Factory names are matched exactly, upper and lower case included.
    EXPECT_FALSE(KORA_ResourceFactoryManager::HasResourceFactory("TEST.ALPHA"));

    // The detached session keeps one instance too.
    KORA_Resource* detached = KORA_ResourceFactoryManager::CreateResource(nullptr, "test.beta");
    ASSERT_NE(detached, nullptr);
    EXPECT_EQ(KORA_ResourceFactoryManager::CreateResource(nullptr, "test.beta"), detached);
}

// Alpha is made before beta, and the object that uses alpha is registered last. The object goes
// first while alpha still lives, then beta, then alpha.
TEST_F(HostResourceTest, ObjectsAreReleasedBeforeTheResourcesTheyUseAndResourcesNewestFirst) {
    {
        KORA_Session session;
        KORA_ResourceFactoryManager::CreateResource(&session, "test.alpha");
        KORA_ResourceFactoryManager::CreateResource(&session, "test.beta");
        session.RegisterObject("user", new ResourceUser{&session}, ReleaseResourceUser);
    }
    EXPECT_THAT(events, ::testing::ElementsAre("released object uses alpha", "delete beta", "delete alpha"));
    // A second call would mean that the release callback had got a new resource from a session
    // that was ending.
    EXPECT_EQ(g_FactoryCalls, 1);  // the release found the existing instance
}

// ReleaseObjects touches the registered objects only; the resource is neither deleted nor made
// anew.
TEST_F(HostResourceTest, ReleaseObjectsKeepsTheResources) {
    KORA_Session session;
    KORA_Resource* alpha = KORA_ResourceFactoryManager::CreateResource(&session, "test.alpha");
    session.ReleaseObjects();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(KORA_ResourceFactoryManager::CreateResource(&session, "test.alpha"), alpha);
}

// A failure is not remembered, so after another factory is registered under the same name the next
// request can succeed.
TEST_F(HostResourceTest, AFailingFactoryGivesNullAndIsAskedAgainLater) {
    auto services = std::make_shared<KORA_LogServices>();
    KORA_Session session;
    session.SetLogServices(services);
    KORA_ResourceFactoryManager::RegisterResourceFactory("test.gamma", MakeNothing);
    // A factory that returns null gives a null resource and leaves no line in the log.
    EXPECT_EQ(KORA_ResourceFactoryManager::CreateResource(&session, "test.gamma"), nullptr);
    KORA_ResourceFactoryManager::RegisterResourceFactory("test.gamma", MakeThrowing);
    EXPECT_EQ(KORA_ResourceFactoryManager::CreateResource(&session, "test.gamma"), nullptr);
    // The single line comes from the factory that threw; the one that returned null added none.
    ASSERT_EQ(services->GetLines().size(), 1u);
    EXPECT_EQ(services->GetLines()[0].text, "Creation of resource 'test.gamma' failed: no calibration data");
    KORA_ResourceFactoryManager::RegisterResourceFactory("test.gamma", MakeBeta);  // replaces
    EXPECT_NE(KORA_ResourceFactoryManager::CreateResource(&session, "test.gamma"), nullptr);
    // The fixture removes only alpha and beta, so this name is taken out here. The second attempt
    // finds nothing and says so.
    EXPECT_TRUE(KORA_ResourceFactoryManager::UnregisterResourceFactory("test.gamma"));
    EXPECT_FALSE(KORA_ResourceFactoryManager::UnregisterResourceFactory("test.gamma"));
    // A registration without a name or without a factory is refused.
    EXPECT_FALSE(KORA_ResourceFactoryManager::RegisterResourceFactory(nullptr, MakeBeta));
    EXPECT_FALSE(KORA_ResourceFactoryManager::RegisterResourceFactory("test.delta", nullptr));
}

TEST(HostDeviceGroup, FindsItsResourcesByExactName) {
    KORA_Session session;
    KORA_DeviceGroup group(&session);
    // Both resources live on the stack, so the group may only refer to them and must not delete
    // them.
    RecordingResource first("first");
    RecordingResource second("second");
    EXPECT_EQ(group.GetResourceByName("KORA_RESOURCE_PATHLOSSMANAGER"), nullptr);
    group.AddResource("KORA_RESOURCE_PATHLOSSMANAGER", &first);
    EXPECT_EQ(group.GetResourceByName("KORA_RESOURCE_PATHLOSSMANAGER"), &first);
    group.AddResource("KORA_RESOURCE_PATHLOSSMANAGER", &second);  // replaces
    EXPECT_EQ(group.GetResourceByName("KORA_RESOURCE_PATHLOSSMANAGER"), &second);
    EXPECT_EQ(group.GetResourceByName("kora_resource_pathlossmanager"), nullptr);
    EXPECT_EQ(group.GetResourceByName(nullptr), nullptr);

    KORA_Device handset(&session, "MOBILE", "COM=1", "UUT1", "20260101_120000");
    group.AddDevice(&handset);
    // The same device again and a null device are both ignored, so the group lists one.
    group.AddDevice(&handset);
    group.AddDevice(nullptr);
    EXPECT_THAT(group.GetDevices(), ::testing::ElementsAre(&handset));

    std::string error;
    // This class does not override Configure, so the base answers: it refuses the setting and
    // names it in the error.
    EXPECT_FALSE(first.Configure("TABLE", "x.csv", error));
    EXPECT_THAT(error, ::testing::HasSubstr("TABLE"));
}

TEST(HostDevice, KeepsItsTextsAndTwoSeparateFlags) {
    KORA_Session session;
    KORA_Device device(&session, "EQUIPMENT", "GPIB0::20", "UUT7", "20260102_030405");
    EXPECT_EQ(device.GetSession(), &session);
    EXPECT_STREQ(device.GetDeviceType(), "EQUIPMENT");
    EXPECT_STREQ(device.GetDeviceConfig(), "GPIB0::20");
    EXPECT_STREQ(device.GetLogUUT_ID(), "UUT7");
    EXPECT_STREQ(device.GetLogStartTime(), "20260102_030405");
    // Both response payload settings are enabled until somebody changes them.
    EXPECT_EQ(device.GetResponsePayloadPack(), KORA_RESPONSE_PAYLOAD_PACK_ENABLED);
    EXPECT_EQ(device.GetResponsePayloadTransfer(), KORA_RESPONSE_PAYLOAD_TRANSFER_ENABLED);
    device.SetDeviceSWVersion("1.2");
    EXPECT_STREQ(device.GetDeviceSWVersion(), "1.2");
    // A null version is stored as an empty text, so the getter still returns a usable string.
    device.SetDeviceSWVersion(nullptr);
    EXPECT_STREQ(device.GetDeviceSWVersion(), "");

    // The two flags are independent: a failed test does not claim that no data was collected.
    // ClearTestFlags resets both.
    device.m_FailFlag = 1;
    EXPECT_EQ(device.m_NoDataCollectedFlag, 0);
    device.m_NoDataCollectedFlag = 1;
    device.ClearTestFlags();
    EXPECT_EQ(device.m_FailFlag, 0);
    EXPECT_EQ(device.m_NoDataCollectedFlag, 0);
}

// --- the algorithm base -----------------------------------------------------

TEST(HostAlgorithm, HostBodiesReturnTrue) {
    // There is no session and no device here; each step still has to run and report success.
    KORA_Algorithm algorithm(nullptr);
    EXPECT_TRUE(algorithm.ClearData());
    EXPECT_TRUE(algorithm.Initialize());
    EXPECT_TRUE(algorithm.PreSequence());
    EXPECT_TRUE(algorithm.Configure());
    EXPECT_TRUE(algorithm.Execute());
    EXPECT_TRUE(algorithm.Collect());
    EXPECT_TRUE(algorithm.Process());
    EXPECT_TRUE(algorithm.Report());
    EXPECT_TRUE(algorithm.PostSequence());
    EXPECT_TRUE(algorithm.ResetActions());
    EXPECT_TRUE(algorithm.Shutdown());
    EXPECT_EQ(algorithm.GetXML_Logger(), nullptr);
    EXPECT_EQ(algorithm.GetAlgorithmSegmentID(), 0u);
    EXPECT_FALSE(algorithm.AddAttribute("ANY", "1"));  // no session: nothing is the host's
}

TEST(HostAlgorithm, AddAttributeConsumesOnlyTheHostSetAndClearDataForgetsIt) {
    KORA_Session session;
    session.SetHostConsumedAttributes({"HOST_A", "HOST_B"});
    KORA_Algorithm algorithm(&session);
    // The result says who takes the attribute: true means the host has consumed it, false leaves
    // it to somebody else.
    EXPECT_TRUE(algorithm.AddAttribute("HOST_A", "1"));
    EXPECT_FALSE(algorithm.AddAttribute("NR_BAND", "78"));
    EXPECT_FALSE(algorithm.AddAttribute("host_b", "x"));
    EXPECT_FALSE(algorithm.AddAttribute(nullptr, "x"));
    // A null value is kept as an empty text, while a null name above is refused.
    EXPECT_TRUE(algorithm.AddAttribute("HOST_B", nullptr));
    using Pair = std::pair<std::string, std::string>;
    // Only the consumed attributes are stored, in the order they were added; the three refused
    // calls leave no trace.
    EXPECT_THAT(algorithm.GetHostConsumedAttributes(),
                ::testing::ElementsAre(Pair("HOST_A", "1"), Pair("HOST_B", "")));
    EXPECT_TRUE(algorithm.ClearData());
    EXPECT_TRUE(algorithm.GetHostConsumedAttributes().empty());
}

// Reads the protected members the libraries use.
class ProbeAlgorithm : public KORA_Algorithm {
  public:
    using KORA_Algorithm::KORA_Algorithm;
    KORA_Device* BoundDevice() const { return m_pDevice; }
    KORA_DeviceGroup* Group() const { return m_pDeviceGroup; }
    // Passing the text through "%s" keeps a percent sign in it from being read as a directive.
    void Log(const char* text) const { m_LogServicesHelper.Log("%s", text); }
};

// Each member of the source gets a value that differs from its default, so a member forgotten in
// the copy constructor or the assignment shows up in the check.
TEST(HostAlgorithm, CopyAndAssignmentCopyEveryMember) {
    KORA_Session session;
    session.SetHostConsumedAttributes({"HOST_A"});
    KORA_Device device(&session, "MOBILE", "", "", "");
    KORA_DeviceGroup group(&session);
    KORA_XML_Logger logger;
    auto services = std::make_shared<KORA_LogServices>();

    ProbeAlgorithm source(&session);
    source.SetDevice(&device);
    source.SetDeviceGroup(&group);
    source.SetXML_Logger(&logger);
    source.SetAlgorithmSegmentID(3);
    source.SetLogServicesHelper(KORA_LogServicesHelper(services));
    source.AddAttribute("HOST_A", "v");

    // Run once on each copy. The lambda returns nothing because ASSERT_EQ needs a void function,
    // and every run writes one line to the shared sink.
    const auto check = [&](ProbeAlgorithm& copy) {
        EXPECT_EQ(copy.GetHostSession(), &session);
        EXPECT_EQ(copy.BoundDevice(), &device);
        EXPECT_EQ(copy.Group(), &group);
        EXPECT_EQ(copy.GetXML_Logger(), &logger);
        EXPECT_EQ(copy.GetAlgorithmSegmentID(), 3u);
        ASSERT_EQ(copy.GetHostConsumedAttributes().size(), 1u);
        EXPECT_EQ(copy.GetHostConsumedAttributes()[0].second, "v");
        copy.Log("from the copy");
    };
    ProbeAlgorithm copied(source);
    check(copied);
    // This one starts without a session, so what the check finds can only have come from the
    // assignment.
    ProbeAlgorithm assigned(nullptr);
    assigned = source;
    check(assigned);
    ASSERT_EQ(services->GetLines().size(), 2u);  // both copies write to the same sink
    EXPECT_EQ(services->GetLines()[1].text, "from the copy");
}

TEST(HostAlgorithm, TakesTheSessionsSinksUntilBound) {
    KORA_Session session;
    KORA_XML_Logger logger;
    auto services = std::make_shared<KORA_LogServices>();
    // Both sinks are set on the session before the algorithm is made, so it has them from the
    // start without a setter call.
    session.SetLogServices(services);
    session.SetXML_Logger(&logger);
    ProbeAlgorithm algorithm(&session);
    EXPECT_EQ(algorithm.GetXML_Logger(), &logger);
    algorithm.Log("early");
    ASSERT_EQ(services->GetLines().size(), 1u);
    // An explicit null stays null; the algorithm does not go back to the logger of the session.
    algorithm.SetXML_Logger(nullptr);  // the host may switch result records off
    EXPECT_EQ(algorithm.GetXML_Logger(), nullptr);
}

// --- factories --------------------------------------------------------------

class CountingFactory : public KORA_AlgorithmFactory {
  public:
    // The bodies do nothing of use, since the tests below only compare the addresses of the
    // factories.
    KORA_Algorithm* CreateAlgorithm(const char*) override { return nullptr; }
    bool DeleteAlgorithms() override { return true; }
    bool RegisterAlgorithms() override { return true; }
};

TEST(HostAlgorithmFactoryManager, RegisteringAPairAgainReplacesTheFactoryInPlace) {
    KORA_Session session;
    // The factories live on the stack, so the manager only refers to them and must not delete
    // them.
    CountingFactory first;
    CountingFactory second;
    EXPECT_TRUE(KORA_AlgorithmFactoryManager::RegisterFactory(&session, "MOBILE", "Init", &first));
    EXPECT_TRUE(KORA_AlgorithmFactoryManager::RegisterFactory(&session, "MOBILE", "Measure", &first));
    EXPECT_TRUE(KORA_AlgorithmFactoryManager::RegisterFactory(&session, "EQUIPMENT", "Init", &second));
    // Device type and algorithm name together form the key. This pair exists already, so its
    // factory is exchanged while the entry keeps its first place.
    EXPECT_TRUE(KORA_AlgorithmFactoryManager::RegisterFactory(&session, "MOBILE", "Init", &second));

    EXPECT_EQ(KORA_AlgorithmFactoryManager::GetFactory(&session, "MOBILE", "Init"), &second);
    EXPECT_EQ(KORA_AlgorithmFactoryManager::GetFactory(&session, "MOBILE", "Measure"), &first);
    // Both halves of the key are matched exactly, as this call and the next one show.
    EXPECT_EQ(KORA_AlgorithmFactoryManager::GetFactory(&session, "MOBILE", "init"), nullptr);
    EXPECT_EQ(KORA_AlgorithmFactoryManager::GetFactory(&session, "mobile", "Init"), nullptr);

    const auto registrations = KORA_AlgorithmFactoryManager::GetRegistrations(&session);
    // Four registrations with one repeated pair leave three entries.
    ASSERT_EQ(registrations.size(), 3u);
    EXPECT_EQ(registrations[0].algorithmName, "Init");
    EXPECT_EQ(registrations[0].factory, &second);
    EXPECT_EQ(registrations[1].algorithmName, "Measure");
    // The entries hold second, first, second; each factory is listed once, at the place where it
    // first occurs.
    EXPECT_THAT(KORA_AlgorithmFactoryManager::GetFactories(&session),
                ::testing::ElementsAre(&second, &first));

    // Registrations belong to one session, so another session starts with none.
    KORA_Session other;
    EXPECT_TRUE(KORA_AlgorithmFactoryManager::GetRegistrations(&other).empty());
    EXPECT_FALSE(KORA_AlgorithmFactoryManager::RegisterFactory(&session, nullptr, "Init", &first));
    EXPECT_FALSE(KORA_AlgorithmFactoryManager::RegisterFactory(&session, "MOBILE", nullptr, &first));
    EXPECT_FALSE(KORA_AlgorithmFactoryManager::RegisterFactory(&session, "MOBILE", "Stop", nullptr));
}

// A null session leads to a set of services of its own that stays the same from call to call, so
// code without a session still gets usable objects without touching those of a real one.
TEST(HostDetachedServices, ANullSessionHasOneProcessWideSetApartFromEverySession) {
    KORA_Session session;
    EXPECT_EQ(KORA_RepositoryManager::getRepositoryObject(nullptr),
              KORA_RepositoryManager::getRepositoryObject(nullptr));
    EXPECT_NE(KORA_RepositoryManager::getRepositoryObject(nullptr),
              KORA_RepositoryManager::getRepositoryObject(&session));
    EXPECT_EQ(KORA_TestManager::GetTestManager(nullptr), KORA_TestManager::GetTestManager(nullptr));
    EXPECT_NE(KORA_TestManager::GetTestManager(nullptr), KORA_TestManager::GetTestManager(&session));
    EXPECT_EQ(ErrorCodeLogger::getErrorCodeLogger(nullptr), ErrorCodeLogger::getErrorCodeLogger(nullptr));
    EXPECT_NE(ErrorCodeLogger::getErrorCodeLogger(nullptr), ErrorCodeLogger::getErrorCodeLogger(&session));
    // FromHandle does not lead to the detached set: a null handle stays null, and another handle
    // is simply the address of its session.
    EXPECT_EQ(KORA_Session::FromHandle(nullptr), nullptr);
    EXPECT_EQ(KORA_Session::FromHandle(static_cast<void*>(&session)), &session);
}

}  // namespace
