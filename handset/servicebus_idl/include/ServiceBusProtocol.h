#pragma once
// The protocol of every service-bus connection, client and server side alike:
// Thrift's binary protocol with strict writing (every message starts with the
// version word 0x8001xxxx), lenient reading (a message without the version word
// is accepted too), and size limits on what a peer may announce.
//
// Size limits. Without them a peer's length prefix decides how much memory we
// allocate: with Thrift 0.17 a short reply that announces a list of 2^31
// records makes the generated reader resize the list to that many (the
// library's message-size guard counts 0 bytes per record), and a 2 GiB string
// length is allocated before the guard fails. Above the limits a read throws
// TProtocolException SIZE_LIMIT, which fails that call or that notification:
//   * a string or binary (message names included) of at most 64 MiB;
//   * a list, set or map of at most 100,000 elements.
// Everything the bus carries is far below both: a diagnostic packet is a few
// KiB, an NV backup text a few MiB, a data-queue fetch a few thousand packets.
// Nesting stays bounded by the library's depth limit of 64.
//
// Messages travel unframed; the protocol is layered on a buffered transport.

#include <cstdint>
#include <memory>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/protocol/TProtocol.h>
#include <thrift/transport/TTransport.h>

namespace ServiceBus {

// Longest string or binary a peer may announce, in bytes.
inline constexpr std::int32_t kStringSizeLimit = 64 * 1024 * 1024;
// Most elements a peer may announce for one list, set or map.
inline constexpr std::int32_t kContainerSizeLimit = 100000;

// The binary protocol over `transport`, with the limits above.
std::shared_ptr<apache::thrift::protocol::TProtocol> MakeBinaryProtocol(
    std::shared_ptr<apache::thrift::transport::TTransport> transport);

// A protocol factory for servers (the callback server, simulators) that makes
// the same protocol as MakeBinaryProtocol.
class BinaryProtocolFactory : public apache::thrift::protocol::TBinaryProtocolFactory {
  public:
    BinaryProtocolFactory();
};

}  // namespace ServiceBus
