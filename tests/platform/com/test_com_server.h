#pragma once
// The class that the test server library registers when it loads.
#include "kora/com_types.h"

namespace kora::test {

constexpr com::CLSID kTestServerClass = {
    0x6B6F7261, 0x5345, 0x5256, {0x45, 0x52, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
constexpr const char* kTestServerProgId = "Kora.TestServer.1";

class ITestServer : public com::IUnknown {
  public:
    static constexpr com::IID kIID = {
        0x6B6F7261, 0x5345, 0x5256, {0x45, 0x52, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02}};
    virtual int32_t Answer() = 0;
};

}  // namespace kora::test
