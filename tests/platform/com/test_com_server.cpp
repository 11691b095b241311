// A server library for the class registry's KORA_COM_SERVERS loading: it
// registers one class from its load-time initialiser and counts how often that
// ran.
#include "test_com_server.h"
#include "kora/com_object.h"
#include "kora/com_runtime.h"

using namespace kora::com;

namespace {

class TestServer final : public ComObject<kora::test::ITestServer> {
  public:
    int32_t Answer() override { return 42; }
};

int g_initialisations = 0;

const uint32_t g_registration = [] {
    ++g_initialisations;
    return RegisterComClass(
        kora::test::kTestServerClass, kora::test::kTestServerProgId,
        [](REFIID iid, void** object) {
            auto* server = new TestServer;
            server->AddRef();
            const HRESULT hr = server->QueryInterface(iid, object);
            server->Release();
            return hr;
        },
        CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER);
}();

}  // namespace

extern "C" __attribute__((visibility("default"))) int kora_test_com_server_initialisations() {
    return g_registration != 0 ? g_initialisations : -1;
}
