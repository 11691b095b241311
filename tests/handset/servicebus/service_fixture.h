#pragma once
// The simulated bus of bus_fixture.h with the library-facing side on top:
// the service object is released after every test (with the interface layer,
// its pumps and its diag objects), and the transport objects built here go
// before it.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Diag_FTM_WENK.h"
#include "Wenk_Intf.h"
#include "Wenk_Service.h"
#include "bus_fixture.h"

namespace wenk_test {

using Bytes = std::vector<std::uint8_t>;

inline std::string TextOf(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

class ServiceTest : public BusTest {
  protected:
    // The simulator's device 7 lists its diag protocol as "diag (COM3)".
    static constexpr std::uint16_t kPort = 3;

    void TearDown() override {
        m_Transports.clear();
        Wenk::ReleaseService();
        if (PeekWenkInf() != nullptr)
            ReleaseWenkInf();
        BusTest::TearDown();
    }

    // A started transport object of the port (kept until the test ends).
    Diag_FTM_WENK_V2& StartedTransport(std::uint16_t port = kPort) {
        m_Transports.push_back(std::make_unique<Diag_FTM_WENK_V2>(port));
        Diag_FTM_WENK_V2& transport = *m_Transports.back();
        EXPECT_TRUE(transport.StartDiagService());
        return transport;
    }

    // Lines of the simulator's transcript that contain `part`.
    std::size_t Count(const std::string& part) const { return m_Sim.CountTranscript(part); }

    std::vector<std::unique_ptr<Diag_FTM_WENK_V2>> m_Transports;
};

}  // namespace wenk_test
