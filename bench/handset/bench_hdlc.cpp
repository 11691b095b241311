// HDLC framing: encode and de-frame one payload, as a ratio to memcpy of the
// same bytes (the goal is at least 0.1x), and de-framing a full 133,120-byte
// read block.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "ProtAHDLC.h"

namespace {

using Clock = std::chrono::steady_clock;

// The ratio of encode-and-decode throughput to memcpy of the same bytes,
// measured interleaved (about 2 ms of each, 40 times) so that a change in the
// machine's load hits both alike.
template <class RoundTripFn>
double RatioToMemcpy(std::size_t size, RoundTripFn&& roundTrip, double& memcpyRate) {
    std::vector<std::uint8_t> from(size, 0x41), to(size);
    Clock::duration framing{}, copying{};
    std::size_t framed = 0, copied = 0;
    for (int block = 0; block < 40; ++block) {
        auto start = Clock::now();
        do {
            for (int i = 0; i < 16; ++i)
                roundTrip();
            framed += 16;
        } while (Clock::now() - start < std::chrono::milliseconds(2));
        framing += Clock::now() - start;
        start = Clock::now();
        do {
            for (int i = 0; i < 16; ++i) {
                std::memcpy(to.data(), from.data(), size);
                benchmark::DoNotOptimize(to.data());
                benchmark::ClobberMemory();
            }
            copied += 16;
        } while (Clock::now() - start < std::chrono::milliseconds(2));
        copying += Clock::now() - start;
    }
    const double framingRate =
        static_cast<double>(framed * size) / std::chrono::duration<double>(framing).count();
    memcpyRate = static_cast<double>(copied * size) / std::chrono::duration<double>(copying).count();
    return framingRate / memcpyRate;
}

enum class Content { Random, NoEscapes, AllFlags };

std::vector<std::uint8_t> Payload(std::size_t size, Content content) {
    std::vector<std::uint8_t> payload(size);
    std::mt19937 random(5);
    for (auto& b : payload) {
        b = static_cast<std::uint8_t>(random());
        if (content == Content::AllFlags || (content == Content::NoEscapes && (b == 0x7D || b == 0x7E)))
            b = content == Content::AllFlags ? 0x7E : 0x41;
    }
    if (content != Content::AllFlags)
        payload[0] = 0x4B;
    return payload;
}

// One iteration: frame the payload, then de-frame the frame.
void RoundTrip(benchmark::State& state, std::size_t size, Content content, bool delivers = true) {
    const std::vector<std::uint8_t> payload = Payload(size, content);
    std::vector<std::uint8_t> frame(kHdlcMaxFrame);
    CHdlcDeframer deframer;
    std::size_t delivered = 0;
    const CHdlcDeframer::Delivery deliver = [&](const std::uint8_t*, int n) {
        delivered += static_cast<std::size_t>(n);
    };
    const auto roundTrip = [&] {
        const std::size_t n =
            HdlcEncodeFrame(payload.data(), payload.size(), false, frame.data(), frame.size());
        deframer.Consume(frame.data(), n, deliver);
        benchmark::DoNotOptimize(delivered);
    };
    for (auto _ : state)
        roundTrip();
    if (delivers && delivered != state.iterations() * (size + 2))
        state.SkipWithError("a frame was lost");
    double memcpyRate = 0;
    state.counters["x_memcpy"] = RatioToMemcpy(size, roundTrip, memcpyRate);
    state.counters["memcpy_GBps"] = memcpyRate / 1e9;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void BM_HdlcRoundTrip_11B(benchmark::State& state) {
    RoundTrip(state, 11, Content::Random);
}
void BM_HdlcRoundTrip_4KB(benchmark::State& state) {
    RoundTrip(state, 4096, Content::Random);
}
void BM_HdlcRoundTrip_16KB(benchmark::State& state) {
    // The largest payload a frame takes (16,381 bytes, nothing to escape); the
    // de-framer drops it as over 13,310 bytes, after reading every byte.
    RoundTrip(state, kHdlcMaxPayload, Content::NoEscapes, false);
}
void BM_HdlcRoundTrip_AllFlags(benchmark::State& state) {
    // Every byte escaped: the largest such payload that fits a frame.
    RoundTrip(state, (kHdlcMaxFrame - 5) / 2, Content::AllFlags);
}
BENCHMARK(BM_HdlcRoundTrip_11B)->UseRealTime();
BENCHMARK(BM_HdlcRoundTrip_4KB)->UseRealTime();
BENCHMARK(BM_HdlcRoundTrip_16KB)->UseRealTime();
BENCHMARK(BM_HdlcRoundTrip_AllFlags)->UseRealTime();

// A 133,120-byte read block as the receive thread might get it: frames of
// mixed sizes, frames cut at the block's ends, escapes, garbage and zero runs.
std::vector<std::uint8_t> MixedBlock() {
    std::mt19937 random(9);
    std::vector<std::uint8_t> block;
    std::vector<std::uint8_t> frame(kHdlcMaxFrame);
    const std::size_t sizes[] = {11, 55, 300, 4096, 8, 1200, 13000, 3};
    std::size_t pick = 0;
    while (block.size() < 133120) {
        std::vector<std::uint8_t> payload(sizes[pick++ % std::size(sizes)]);
        for (auto& b : payload)
            b = static_cast<std::uint8_t>(random() % 16 == 0 ? 0x7D + random() % 2 : random());
        payload[0] = 0x4B;
        const std::size_t n =
            HdlcEncodeFrame(payload.data(), payload.size(), pick % 3 == 0, frame.data(), frame.size());
        block.insert(block.end(), frame.begin(), frame.begin() + static_cast<long>(n));
        if (pick % 5 == 0) {
            for (int i = 0; i < 40; ++i)
                block.push_back(static_cast<std::uint8_t>(random()));
            block.push_back(0x7E);
        }
        if (pick % 7 == 0)
            block.insert(block.end(), 30, 0x00);
    }
    block.resize(133120);  // the last frame continues in the next block
    return block;
}

void BM_Deframe133120ByteBlock(benchmark::State& state) {
    const std::vector<std::uint8_t> block = MixedBlock();
    CHdlcDeframer deframer;
    std::size_t packets = 0;
    const CHdlcDeframer::Delivery deliver = [&](const std::uint8_t*, int) { ++packets; };
    for (auto _ : state) {
        deframer.Consume(block.data(), block.size(), deliver);
        benchmark::DoNotOptimize(packets);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * block.size()));
    state.counters["packets_per_block"] =
        static_cast<double>(packets) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Deframe133120ByteBlock)->UseRealTime();

}  // namespace
