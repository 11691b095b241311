// The cost of the equipment layer on one SCPI round trip: "*IDN?" written and
// its answer read through Equipment_WriteTo and Equipment_ReadFrom over the
// VISA socket transport (the VISA stand-in, a TCP connection to a loopback
// responder), with the equipment log off and on, against the same exchange
// made directly on a raw socket to the same responder.

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "KORA_Device.h"
#include "KORA_LogServices.h"
#include "KORA_RepositoryManager.h"
#include "KORA_Session.h"
#include "KORA_Utility_Vantor_Equipment_Communication_Manager.h"
#include "kora/winpath.h"
#include "kora_test/line_server.h"

namespace {

using Manager = KORA_Utility_Vantor_Equipment_Communication_Manager;

// The closing line feed is what the raw loop waits for; without it that loop would block in recv.
// The text must also stay shorter than the 256-byte answer buffers.
constexpr char kAnswer[] = "Rohde&Schwarz,CMW,1201.0002k50/123456,3.8.10\n";

// Started on the first call and kept until the program ends, so both benchmarks talk to one
// responder on one port.
kora_test::LineServer& TheResponder() {
    static kora_test::LineServer responder([](const std::string&) { return std::string(kAnswer); }, false);
    return responder;
}

void BM_RawSocketRoundTrip(benchmark::State& state) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(TheResponder().port());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        state.SkipWithError("cannot connect to the responder");
        return;
    }
    // Turns off Nagle's algorithm, so that the six-byte request leaves at once and is not held
    // back to be merged with later data.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    char answer[256];
    for (auto _ : state) {
        ::send(fd, "*IDN?\n", 6, MSG_NOSIGNAL);
        std::size_t got = 0;
        // TCP may deliver the answer in pieces, so reading goes on until the last byte is a line
        // feed. Testing for 0 first keeps the index from going below the array, and an error or a
        // closed connection leaves the loop.
        while (got == 0 || answer[got - 1] != '\n') {
            const ssize_t n = ::recv(fd, answer + got, sizeof answer - got, 0);
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        benchmark::DoNotOptimize(answer);
    }
    ::close(fd);
}
BENCHMARK(BM_RawSocketRoundTrip)->Unit(benchmark::kMicrosecond);

// state.range(0): 1 writes the equipment log, 0 switches it off.
void BM_EquipmentRoundTrip(benchmark::State& state) {
    ::setenv("KORA_VISA_LIBRARY", KORA_BENCH_VISA_LIBRARY, 0);
    const bool logging = state.range(0) != 0;
    char folderPattern[] = "/tmp/kora-bench-equipcomm-XXXXXX";
    const std::string folder = ::mkdtemp(folderPattern) != nullptr ? folderPattern : "/tmp";
    auto services = std::make_shared<KORA_LogServices>();
    services->SetSourceFolderName(kora::win32::NativeToWindowsPath(folder));
    KORA_LogServicesHelper log(services);
    KORA_Session session;
    // Put into the session's repository before the device is made from that session and the handle
    // is fetched.
    if (!logging) {
        KORA_RepositoryManager::getRepositoryObject(&session)->put(
            KORA_RepositoryManager::KORA_REPOSITORY_DisableEQUIP_Logging, "True", -1);
    }
    // Fields joined by a bar, each a key and a value. The port is known only at run time, from the
    // responder.
    const std::string configuration =
        "VISA=TCPIP0::127.0.0.1::" + std::to_string(TheResponder().port()) + "::SOCKET|RF_PORT_ID=RF1C";
    KORA_Device device(&session, "KORA_DEVICE_BENCH", configuration, "BENCH", "20260101_000000");
    // Fetched once, ahead of the loop, so the set-up stays out of the timing; 0 means that there
    // is no handle.
    int handle = Manager::Handle_Get(&device, &log);
    if (handle == 0) {
        state.SkipWithError("no equipment handle");
        return;
    }
    // No line feed here, where the raw exchange sends its own.
    char command[] = "*IDN?";
    char answer[256];
    for (auto _ : state) {
        Manager::Equipment_WriteTo(handle, command);
        Manager::Equipment_ReadFrom(handle, answer, sizeof answer);
        benchmark::DoNotOptimize(answer);
    }
    // Done while the device, the log helper and the session are still alive, since the call uses
    // the first two.
    Manager::Handle_Release(&handle, &device, &log);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
// Runs twice, as log:0 and log:1. The gap between the two is the cost of the log, and the gap from
// the raw round trip to log:0 that of the layer itself.
BENCHMARK(BM_EquipmentRoundTrip)->ArgName("log")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
