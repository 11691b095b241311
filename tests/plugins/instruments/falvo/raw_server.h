#pragma once
// A tester stand-in for the transport tests: the shared line server with a
// scripted handler, which answers each command line in pieces with pauses
// between them, not at all, or by closing the connection.
#include <cstdint>
#include <utility>

#include "kora_test/line_server.h"

namespace falvo_test {

using Answer = kora_test::LineServer::Answer;

class RawServer : public kora_test::LineServer {
  public:
    using Handler = kora_test::LineServer::ScriptedHandler;
    explicit RawServer(Handler handler) : kora_test::LineServer(std::move(handler)) {}
    std::uint16_t Port() const { return port(); }
};

}  // namespace falvo_test
