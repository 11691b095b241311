/*
 * Makes the bus's binary protocol, either directly over one transport or through a factory, and
 * passes both the same limits and strictness flags.
 */
#include "ServiceBusProtocol.h"

#include <utility>

namespace ServiceBus {

namespace {
constexpr bool kStrictRead = false;
constexpr bool kStrictWrite = true;
}  // namespace

std::shared_ptr<apache::thrift::protocol::TProtocol> MakeBinaryProtocol(
    std::shared_ptr<apache::thrift::transport::TTransport> transport) {
    // Both flags are bools, read before write: swapping them would still compile and would make
    // reading strict.
    return std::make_shared<apache::thrift::protocol::TBinaryProtocol>(
        std::move(transport), kStringSizeLimit, kContainerSizeLimit, kStrictRead, kStrictWrite);
}

BinaryProtocolFactory::BinaryProtocolFactory()
    : apache::thrift::protocol::TBinaryProtocolFactory(kStringSizeLimit, kContainerSizeLimit, kStrictRead,
                                                       kStrictWrite) {}

}  // namespace ServiceBus
