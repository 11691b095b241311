#pragma once
// User-transport callbacks that keep every byte written and never have
// anything to read.

#include <cstdint>
#include <vector>

struct CaptureTransport {
    static inline std::vector<std::uint8_t> written;

    static std::int32_t Write(void*, std::int32_t, std::int32_t count, const std::uint8_t* bytes,
                              std::int32_t* done) {
        written.insert(written.end(), bytes, bytes + count);
        *done = count;
        return 0;
    }
    static std::int32_t Read(void*, std::int32_t, std::int32_t* count, std::uint8_t*) {
        *count = 0;
        return 0;
    }
    static std::int32_t Flush(void*, std::int32_t) { return 0; }
};
