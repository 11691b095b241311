// Server libraries named by KORA_COM_SERVERS: loaded once, on the first
// request for a class that is not registered; a library that does not load is
// reported once; a class the libraries do not register stays missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>

#include "kora/com_ptr.h"
#include "kora/com_runtime.h"
#include "kora/msxml_dom.h"
#include "kora/win32_process.h"
#include "test_com_server.h"

using namespace kora::com;
using kora::test::ITestServer;
using kora::test::kTestServerClass;

namespace {

// Differs from kTestServerClass only in its last byte, 09 against 01, and is registered by no
// library used here.
constexpr CLSID kNeverClass = {0x6B6F7261, 0x5345, 0x5256, {0x45, 0x52, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09}};
const std::string kServerPath = KORA_TEST_COM_SERVER_PATH;
const std::string kMissingPath = "/nonexistent/libkora_missing_server.so";

// Collects debug output while a test runs and resets server loading around it. Loading can happen
// on any thread that asks for a class, so the lines are guarded by a mutex.
class ComServersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The sink holds a pointer to this fixture, so TearDown must remove it before the fixture
        // is destroyed.
        kora::win32::SetDebugOutputSink([this](std::string_view text) {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(text);
        });
        // Forgets earlier load attempts, so that the next miss reads the variable afresh.
        ReloadComServersForTesting();
    }
    void TearDown() override {
        // Unset before the reload, so that a later miss finds no servers named.
        unsetenv("KORA_COM_SERVERS");
        ReloadComServersForTesting();
        kora::win32::SetDebugOutputSink(nullptr);
    }

    // Changes the variable only, replacing any earlier value. Once a miss has triggered loading, a
    // new value needs ReloadComServersForTesting to take effect.
    static void Name(const std::string& paths) { setenv("KORA_COM_SERVERS", paths.c_str(), 1); }
    // Returns a copy made under the lock, so callers can read it while the sink goes on adding.
    std::vector<std::string> Lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // RTLD_NOLOAD yields a handle only if the library is already in the process, so asking does
    // not itself load it.
    static bool ServerLoaded() {
        void* handle = dlopen(kServerPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle)
            dlclose(handle);  // drops only the reference this check took
        return handle != nullptr;
    }
    static HRESULT Create(REFCLSID clsid, void** object) {
        return CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_SERVER, ITestServer::kIID,
                                object);
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

TEST_F(ComServersTest, LoadsOnceOnTheFirstMissAndReportsAFailingLibraryOnce) {
    // The missing library comes first to show that its failure does not stop the one after it. The
    // double colon leaves an empty entry, which must produce no report.
    Name(kMissingPath + "::" + kServerPath);
    const bool loadedBefore = ServerLoaded();  // only when this process ran other tests first

    // A registered class needs no server library.
    _com_ptr_t<MSXML2::IXMLDOMDocument2> document;
    EXPECT_EQ(document.CreateInstance(MSXML2::CLSID_DOMDocument60), S_OK);
    EXPECT_EQ(ServerLoaded(), loadedBefore);
    EXPECT_TRUE(Lines().empty());

    // Four first requests at once.
    std::vector<std::thread> threads;
    // Starts as failures, so a thread that stored nothing would be noticed.
    HRESULT results[4] = {E_FAIL, E_FAIL, E_FAIL, E_FAIL};
    int answers[4] = {};
    for (int i = 0; i < 4; ++i) {
        // The index is captured by value because the loop moves on while the thread runs. Each
        // thread writes only its own elements, and they are read after the joins, so no lock is
        // needed.
        threads.emplace_back([&, i] {
            ITestServer* server = nullptr;
            results[i] = Create(kTestServerClass, reinterpret_cast<void**>(&server));
            if (server) {
                answers[i] = server->Answer();
                server->Release();
            }
        });
    }
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(results[i], S_OK) << i;
        EXPECT_EQ(answers[i], 42) << i;
    }
    EXPECT_TRUE(ServerLoaded());

    void* self = dlopen(kServerPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(self, nullptr);
    auto initialisations = reinterpret_cast<int (*)()>(dlsym(self, "kora_test_com_server_initialisations"));
    ASSERT_NE(initialisations, nullptr);
    // The library counts runs of its load-time initialiser: 1 means that four simultaneous misses
    // caused a single load.
    EXPECT_EQ(initialisations(), 1);
    dlclose(self);

    // Later misses load nothing and report nothing again.
    void* none = nullptr;
    // This class is a fresh miss, which would try the missing library again if attempts were not
    // remembered.
    EXPECT_EQ(Create(kNeverClass, &none), REGDB_E_CLASSNOTREG);
    CLSID clsid = GUID_NULL;
    EXPECT_EQ(CLSIDFromProgID(kora::test::kTestServerProgId, &clsid), S_OK);
    EXPECT_EQ(clsid, kTestServerClass);

    const std::vector<std::string> lines = Lines();
    // A single line for the four threads and the later miss together.
    ASSERT_EQ(lines.size(), 1u);
    const std::string start = "KORA_COM_SERVERS: cannot load " + kMissingPath + ": ";
    EXPECT_EQ(lines[0].substr(0, start.size()), start);
    EXPECT_GT(lines[0].size(), start.size() + 1);  // the loader's reason follows
}

TEST_F(ComServersTest, AClassTheLibrariesDoNotRegisterStaysMissing) {
    struct Case {
        const char* name;
        std::string paths;
        size_t reports;
    };
    const Case cases[] = {
        {"no variable", "", 0},
        {"a library that registers other classes", kServerPath, 0},
        {"a library that does not load", kMissingPath, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.paths.empty())
            unsetenv("KORA_COM_SERVERS");
        else
            Name(c.paths);
        // Needed for each case: without it the attempt made for the previous value would stand,
        // and the last case would report nothing.
        ReloadComServersForTesting();
        // Lines pile up across the cases, so each case counts only what it added.
        const size_t before = Lines().size();
        // Any non-null address will do; the failed creation must overwrite it with null.
        void* object = &object;
        EXPECT_EQ(Create(kNeverClass, &object), REGDB_E_CLASSNOTREG);
        EXPECT_EQ(object, nullptr);
        CLSID clsid = GUID_NULL;
        EXPECT_EQ(CLSIDFromProgID("Kora.NeverRegistered.1", &clsid), CO_E_CLASSSTRING);
        // A third miss after the CLSID and ProgID lookups; a library that does not load still adds
        // one line, not three.
        EXPECT_EQ(Create(kNeverClass, &object), REGDB_E_CLASSNOTREG);
        EXPECT_EQ(Lines().size() - before, c.reports);
    }
}

}  // namespace
