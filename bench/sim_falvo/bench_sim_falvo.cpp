// The Falvo simulator's own costs: one query's round trip over loopback, a
// 3000-segment sequence defined and run, and finding the end of a 1 MiB
// message that arrives in 4 KiB pieces.
#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "kora_sim/falvo_simulator.h"
#include "kora_sim/falvo_wire.h"

namespace {

using namespace kora::sim::falvo;

// Returns a connected socket that the caller must close, or -1 when the connection fails.
int Connect(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    // Without TCP_NODELAY the kernel may hold back small commands, and that wait would show up in
    // the round-trip times.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// Sends a command and, for a query, reads up to its reply's line feed.
bool Exchange(int fd, std::string_view command, std::string& reply) {
    // MSG_NOSIGNAL turns a closed connection into an error return here instead of a SIGPIPE that
    // would end the process. A partial send also counts as failure.
    if (::send(fd, command.data(), command.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(command.size()))
        return false;
    reply.clear();
    // A question mark anywhere makes the whole message a query. A message without one returns as
    // soon as it is sent, so success then says nothing about how it was carried out.
    if (command.find('?') == std::string_view::npos)
        return true;
    // One scanner serves the whole reply and is handed all the bytes gathered so far on each call,
    // since a reply may arrive in several pieces.
    MessageScanner scanner;
    char chunk[65536];
    while (scanner.FindEnd(reply) == std::string::npos) {
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        // Zero means the peer closed the connection before the reply was complete, a negative
        // value a socket error.
        if (got <= 0)
            return false;
        reply.append(chunk, static_cast<std::size_t>(got));
    }
    return true;
}

// A simulator and one station connected to it.
struct Bench {
    // A failed start or connection leaves fd at -1, which Run reports later, as the constructor
    // has no benchmark state to mark.
    explicit Bench(Options options = {}) : simulator(std::move(options)) {
        if (simulator.Start())
            fd = Connect(simulator.Port());
    }
    // The socket closes before the simulator is destroyed, because members go only after this body
    // has run.
    ~Bench() {
        if (fd >= 0)
            ::close(fd);
    }
    // Carries out the commands in order; false (and the benchmark skipped) when one fails.
    bool Run(benchmark::State& state, std::initializer_list<const char*> commands) {
        std::string reply;
        for (const char* command : commands) {
            if (fd < 0 || !Exchange(fd, command, reply)) {
                state.SkipWithError("exchange failed");
                return false;
            }
        }
        return true;
    }
    FalvoSimulator simulator;
    int fd = -1;
};

void BM_QueryRoundTrip(benchmark::State& state) {
    Bench bench;
    for (auto _ : state) {
        if (!bench.Run(state, {"*IDN?\n"}))
            break;
    }
}
// Real time is used because the client mostly blocks in recv, which CPU time would leave out.
BENCHMARK(BM_QueryRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SequenceOf3000Segments(benchmark::State& state) {
    const std::string segment =
        "VSA;TIM1:TIME 0.001;CAPT:TIME 0.0035;INIT;VSG;QWA:ARM;5G;CONF:CFR:cc1 3500000000;"
        "CONF:NR:CBW:CC1 100000000;CONF:NR:RBC:RBD:CC1 273;CONF:NR:RBC:RBOF:CC1 0;CONF:NR:PUSC:MOD:cc1 QPSK;"
        "CONF:ACLR:SEM:TYPE WIDE;CONF:ACLR:BW 100000000;CALC:POW 0, 1;CALC:SPEC 0, 1;CALC:TXQ 0, 1;";
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += segment;
    const std::string define = "SYS; SEQ1:DEF:INP " + WrapBlock(text + ";VSG;QWA:ARM;") + "\n";
    Options options;
    options.timeScale = 0;  // the run itself takes no time
    Bench bench(options);
    for (auto _ : state) {
        // The definition holds no question mark, so it is sent without waiting; the next two
        // messages are queries, and each waits for its reply before the pass goes on.
        if (!bench.Run(state, {define.c_str(), "SEQ:EXEC:HSN?;*WAI;ERR:ALL?\n", "5G;FETC:SEGM3000:POW?\n"}))
            break;
    }
    // Only the definition's bytes count towards the rate, although the time also covers the two
    // queries.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(define.size()));
    state.counters["block_bytes"] = static_cast<double>(define.size());
}
BENCHMARK(BM_SequenceOf3000Segments)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MessageEndOver4KiBPieces(benchmark::State& state) {
    const std::string payload(1u << 20, 'A');
    const std::string message = WrapBlock(payload) + "\n";
    for (auto _ : state) {
        MessageScanner scanner;
        std::string buffer;
        std::size_t end = std::string::npos;
        // The line feed alone takes the message past 1 MiB (256 * 4096 bytes), so at least 257
        // pieces are needed; append cuts the last one short at the message's end.
        for (std::size_t at = 0; at < message.size() && end == std::string::npos; at += 4096) {
            buffer.append(message, at, 4096);
            end = scanner.FindEnd(buffer);
        }
        benchmark::DoNotOptimize(end);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(message.size()));
}
BENCHMARK(BM_MessageEndOver4KiBPieces)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
