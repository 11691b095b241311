// The service bus's generated code at work.
//
// Round trip: sendRawRequest over loopback through the whole client stack
// (socket, 512-byte buffered transport, binary protocol, multiplexed
// protocol) to a C++ server of the generated diagnostic processor behind a
// multiplexed processor, against a raw echo (binary echo(1: binary data)) on
// the same server, transport and protocol without multiplexing. The goal is
// a round trip of at most 1.2 times the echo's; BM_RoundTripRatio times the
// two in turn and reports the ratio.
//
// Decode: a getDataQueueItems reply of 1,000 packets of 256 bytes read by the
// generated client from memory.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <thrift/processor/TMultiplexedProcessor.h>
#include <thrift/protocol/TMultiplexedProtocol.h>
#include <thrift/server/TSimpleServer.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TServerSocket.h>
#include <thrift/transport/TSocket.h>

#include "BenchEcho.h"
#include "DiagService.h"
#include "ServiceBusIdl.h"
#include "ServiceBusProtocol.h"

namespace {

using apache::thrift::TProcessor;
using apache::thrift::server::TSimpleServer;
using apache::thrift::transport::TBufferedTransport;
using apache::thrift::transport::TBufferedTransportFactory;
using apache::thrift::transport::TMemoryBuffer;
using apache::thrift::transport::TServerSocket;
using apache::thrift::transport::TSocket;

constexpr char kChannel[] = "Diag Service#1";
constexpr std::uint32_t kBufferSize = 512;

// Answers every raw request with a packet that carries the request back.
class EchoingDiagService : public Rvo::DiagServiceNull {
  public:
    void sendRawRequest(Rvo::DiagPacket& packet, const std::string& request, const Rvo::DiagReturns& /*config*/,
                        const int32_t /*timeout*/) override {
        packet.__set_errorCode(Rvo::ErrorCode::DEVICE_NO_ERROR);
        packet.__set_binaryPayload(request);
    }
};

class Echo : public KoraBench::BenchEchoIf {
  public:
    void echo(std::string& out, const std::string& data) override { out = data; }
};

// A server on 127.0.0.1 (a port the system picks) in a thread of its own.
class LoopbackServer {
  public:
    explicit LoopbackServer(std::shared_ptr<TProcessor> processor)
        : socket_(std::make_shared<TServerSocket>("127.0.0.1", 0)) {
        server_ = std::make_shared<TSimpleServer>(processor, socket_, std::make_shared<TBufferedTransportFactory>(),
                                                  std::make_shared<ServiceBus::BinaryProtocolFactory>());
        auto serving = std::make_shared<Serving>();
        server_->setServerEventHandler(serving);
        thread_ = std::thread([this] { server_->serve(); });
        serving->listening.get_future().wait();
        port_ = socket_->getPort();
    }
    ~LoopbackServer() {
        server_->stop();
        thread_.join();
    }
    int port() const { return port_; }

  private:
    // Tells when the server listens.
    struct Serving : apache::thrift::server::TServerEventHandler {
        std::promise<void> listening;
        void preServe() override { listening.set_value(); }
    };

    std::shared_ptr<TServerSocket> socket_;
    std::shared_ptr<TSimpleServer> server_;
    std::thread thread_;
    int port_ = 0;
};

// The client side of one connection: socket, buffered transport, protocol.
struct Connection {
    explicit Connection(int port)
        : socket(std::make_shared<TSocket>("127.0.0.1", port)),
          transport(std::make_shared<TBufferedTransport>(socket, kBufferSize, kBufferSize)),
          protocol(ServiceBus::MakeBinaryProtocol(transport)) {
        transport->open();
    }
    ~Connection() { transport->close(); }

    std::shared_ptr<TSocket> socket;
    std::shared_ptr<TBufferedTransport> transport;
    std::shared_ptr<apache::thrift::protocol::TProtocol> protocol;
};

void BM_SendRawRequest(benchmark::State& state) {
    auto multiplexed = std::make_shared<apache::thrift::TMultiplexedProcessor>();
    multiplexed->registerProcessor(kChannel,
                                   std::make_shared<Rvo::DiagServiceProcessor>(std::make_shared<EchoingDiagService>()));
    LoopbackServer server(multiplexed);
    Connection connection(server.port());
    Rvo::DiagServiceClient client(
        std::make_shared<apache::thrift::protocol::TMultiplexedProtocol>(connection.protocol, kChannel));
    const std::string request(static_cast<std::size_t>(state.range(0)), '\x4B');
    Rvo::DiagReturns returns;
    returns.__set_flags(Rvo::DiagReturnFlags::BINARY_PAYLOAD);
    Rvo::DiagPacket packet;
    for (auto _ : state) {
        client.sendRawRequest(packet, request, returns, 1000);
        benchmark::DoNotOptimize(packet.binaryPayload.data());
    }
    if (packet.binaryPayload != request) {
        state.SkipWithError("the reply does not carry the request");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SendRawRequest)->Arg(16)->Arg(256)->Arg(4096)->UseRealTime();

void BM_RawEcho(benchmark::State& state) {
    LoopbackServer server(std::make_shared<KoraBench::BenchEchoProcessor>(std::make_shared<Echo>()));
    Connection connection(server.port());
    KoraBench::BenchEchoClient client(connection.protocol);
    const std::string request(static_cast<std::size_t>(state.range(0)), '\x4B');
    std::string reply;
    for (auto _ : state) {
        client.echo(reply, request);
        benchmark::DoNotOptimize(reply.data());
    }
    if (reply != request) {
        state.SkipWithError("the echo does not carry the request");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_RawEcho)->Arg(16)->Arg(256)->Arg(4096)->UseRealTime();

// Both round trips in turn, each timed on its own, so that the load of a shared
// machine weighs on both alike: the counter "ratio" is the bus's time over the
// echo's (the goal: at most 1.2).
void BM_RoundTripRatio(benchmark::State& state) {
    auto multiplexed = std::make_shared<apache::thrift::TMultiplexedProcessor>();
    multiplexed->registerProcessor(kChannel,
                                   std::make_shared<Rvo::DiagServiceProcessor>(std::make_shared<EchoingDiagService>()));
    LoopbackServer busServer(multiplexed);
    LoopbackServer echoServer(std::make_shared<KoraBench::BenchEchoProcessor>(std::make_shared<Echo>()));
    Connection busConnection(busServer.port());
    Connection echoConnection(echoServer.port());
    Rvo::DiagServiceClient bus(
        std::make_shared<apache::thrift::protocol::TMultiplexedProtocol>(busConnection.protocol, kChannel));
    KoraBench::BenchEchoClient echo(echoConnection.protocol);
    const std::string request(static_cast<std::size_t>(state.range(0)), '\x4B');
    Rvo::DiagReturns returns;
    returns.__set_flags(Rvo::DiagReturnFlags::BINARY_PAYLOAD);
    Rvo::DiagPacket packet;
    std::string reply;
    std::chrono::nanoseconds busTime{0};
    std::chrono::nanoseconds echoTime{0};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bus.sendRawRequest(packet, request, returns, 1000);
        const auto middle = std::chrono::steady_clock::now();
        echo.echo(reply, request);
        const auto end = std::chrono::steady_clock::now();
        busTime += middle - start;
        echoTime += end - middle;
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["bus_us"] = static_cast<double>(busTime.count()) / iterations / 1000.0;
    state.counters["echo_us"] = static_cast<double>(echoTime.count()) / iterations / 1000.0;
    state.counters["ratio"] = static_cast<double>(busTime.count()) / static_cast<double>(echoTime.count());
}
BENCHMARK(BM_RoundTripRatio)->Arg(16)->Arg(256)->Arg(4096)->UseRealTime();

// The bytes of a getDataQueueItems reply holding `count` packets of
// `payload` bytes, written by the generated server-side result holder.
std::string DataQueueReply(int count, int payload) {
    std::vector<Rvo::DiagPacket> packets(static_cast<std::size_t>(count));
    for (auto& p : packets) {
        p.__set_errorCode(Rvo::ErrorCode::DEVICE_NO_ERROR);
        p.__set_binaryPayload(std::string(static_cast<std::size_t>(payload), '\x10'));
    }
    Rvo::DiagService_getDataQueueItems_result result;
    result.success = packets;
    result.__isset.success = true;
    auto buffer = std::make_shared<TMemoryBuffer>();
    auto protocol = ServiceBus::MakeBinaryProtocol(buffer);
    protocol->writeMessageBegin("getDataQueueItems", apache::thrift::protocol::T_REPLY, 0);
    result.write(protocol.get());
    protocol->writeMessageEnd();
    return buffer->getBufferAsString();
}

void BM_DecodeDataQueueItems(benchmark::State& state) {
    const std::string reply = DataQueueReply(1000, 256);
    auto buffer = std::make_shared<TMemoryBuffer>();
    Rvo::DiagServiceClient client(ServiceBus::MakeBinaryProtocol(buffer));
    std::vector<Rvo::DiagPacket> packets;
    for (auto _ : state) {
        buffer->resetBuffer(reinterpret_cast<std::uint8_t*>(const_cast<char*>(reply.data())),
                            static_cast<std::uint32_t>(reply.size()), TMemoryBuffer::OBSERVE);
        client.recv_getDataQueueItems(packets);
        benchmark::DoNotOptimize(packets.data());
    }
    if (packets.size() != 1000 || packets.back().binaryPayload.size() != 256) {
        state.SkipWithError("the reply did not decode");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(reply.size()));
    state.counters["reply_bytes"] = static_cast<double>(reply.size());
}
BENCHMARK(BM_DecodeDataQueueItems);

}  // namespace

BENCHMARK_MAIN();
