// One reply of 1 MiB less a byte (the largest the station takes) holding a definite-length block, sent in 4
// KiB pieces over loopback, read by Instrument_Send against a plain recv loop that reads the same bytes (the
// goal: at most 1.5 times the plain loop's time); and a sequence of 3000 measuring segments configured and
// sent as one block.
#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "FalvoPrograms.h"
#include "FalvoSequence.h"
#include "FalvoTester.h"
#include "FalvoTransport.h"
#include "FalvoUtility.h"
#include "falvo_station.h"
#include "raw_server.h"

namespace {

using falvo_test::Answer;
using falvo_test::RawServer;

// The largest reply the station takes: its 1 MiB buffer less the end mark.
constexpr std::size_t kReplyBytes = falvo::kReplyCapacity;
constexpr std::size_t kPiece = 4096;

// "#7<length>" and a payload holding line feeds, then the reply's line feed:
// kReplyBytes in all.
std::vector<std::string> BigReply() {
    const std::size_t payload = kReplyBytes - 9 - 1;  // "#7" and seven length digits, the line feed
    std::string reply = "#7" + std::to_string(payload);
    for (std::size_t i = 0; i < payload; ++i)
        reply += (i % 64 == 63) ? '\n' : static_cast<char>('a' + i % 26);
    reply += '\n';
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < reply.size(); at += kPiece)
        pieces.push_back(reply.substr(at, kPiece));
    return pieces;
}

const std::vector<std::string>& Pieces() {
    static const std::vector<std::string> pieces = BigReply();
    return pieces;
}

Answer Serve(const std::string& line) {
    if (line == "BIG?")
        return Answer{Pieces()};
    return line.find('?') != std::string::npos ? Answer{{"1\n"}} : Answer{};
}

void BM_InstrumentSendMebibyteReply(benchmark::State& state) {
    RawServer server(&Serve);
    falvo_test::Station station(falvo_test::ConfigFor(server.Port()), 1.0);
    if (!station.Connect()) {
        state.SkipWithError("no connection");
        return;
    }
    // The log helper of the benchmark discards: a silent station.
    std::string reply;
    for (auto _ : state) {
        const std::string status = falvo::Instrument_Send(nullptr, &station.device, "BIG?", &reply, 5000);
        if (status != falvo::kSuccess || reply.size() != kReplyBytes) {
            state.SkipWithError(("reply " + status).c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kReplyBytes));
}
BENCHMARK(BM_InstrumentSendMebibyteReply)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainRecvLoopMebibyteReply(benchmark::State& state) {
    RawServer server(&Serve);
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(server.Port());
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        state.SkipWithError("no connection");
        return;
    }
    const int one = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::vector<char> buffer(falvo::kReplyBufferBytes);
    for (auto _ : state) {
        ::send(socket, "BIG?\n", 5, MSG_NOSIGNAL);
        std::size_t got = 0;
        while (got < kReplyBytes) {
            const ssize_t n = ::recv(socket, buffer.data() + got, buffer.size() - 1 - got, 0);
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    ::close(socket);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kReplyBytes));
}
BENCHMARK(BM_PlainRecvLoopMebibyteReply)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Sequence3000Segments(benchmark::State& state) {
    RawServer server(&Serve);
    falvo_test::Station station(falvo_test::ConfigFor(server.Port(), "|ENABLE_PATHLOSS=FALSE"), 1.0);
    if (!station.Connect()) {
        state.SkipWithError("no connection");
        return;
    }
    falvo::Utility& utility = station.Utility();
    KORA_Algorithm_Vantor_SUB6_Inputs& inputs = station.Inputs();
    KORA_SUB6_CC_Data& first = inputs.m_CarrierData[0];
    first.m_DLFrequencyMHz = 3500;
    first.m_ULFrequencyMHz = 3500;
    inputs.m_SegmentDurationMs = 10;
    inputs.m_MeasULPower = inputs.m_MeasTxEvm = inputs.m_MeasAclr = true;
    utility.m_TesterType = falvo::kTesterSupported;
    utility.m_TokenNumber = 5;
    falvo::Ports_Resolve(nullptr, &station.device, utility);
    for (auto _ : state) {
        utility.Segments_Reset();
        utility.m_SegmentIndex = 0;
        utility.m_TokenHeld = true;
        for (int segment = 0; segment < 3000; ++segment) {
            // Every segment at its own uplink frequency: each writes its FREQ.
            first.m_ULFrequencyMHz = 3500 + segment * 0.1;
            falvo::SUB6_Device_Brenwick_Falvo_Algorithms_Measure_Configure(utility, nullptr, &station.device,
                                                                           inputs, nullptr, 1, false, false);
        }
        falvo::Sequence_Execute(nullptr, &station.device);
    }
}
BENCHMARK(BM_Sequence3000Segments)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
