#pragma once
// The TCP links of the endpoint table (instrument_endpoints.h): a process
// endpoint speaking the line protocol, and a plain socket.

#include <cstdint>
#include <memory>
#include <string>

#include "kora/instrument_endpoints.h"

namespace kora::instruments::detail {

// A link to a simulator process on 127.0.0.1 (the line protocol).
std::unique_ptr<InstrumentLink> OpenMessageSocket(std::uint16_t port, DWORD timeoutMs, std::string* error);

// Which byte of a reply carries END on the line protocol: the line feed that
// ends it, IEEE 488.2 definite-length blocks skipped.
class ReplyFramer {
  public:
    // True when `c` is the last byte of a reply.
    bool Feed(char c);
    void Reset() { *this = ReplyFramer{}; }

  private:
    enum class State { Text, Hash, Digits, Block };
    State m_state = State::Text;
    int m_digits = 0;
    std::uint64_t m_remaining = 0;
};

}  // namespace kora::instruments::detail
