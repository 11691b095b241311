#pragma once
// Test helpers for the service bus's binary protocol, written from the wire
// format itself (big-endian integers; a field is its type byte and i16 id; a
// string is its i32 length and bytes; 0 ends a struct; strict messages start
// with 0x8001 0000 | type), independent of Thrift's own reader:
//   * Bytes builds wire bytes by hand;
//   * ReadMessage / ReadStruct walk wire bytes into a tree of fields;
//   * Encode / Decode run a record through the generated writer and reader;
//   * Scripted is a generated client whose replies are scripted bytes.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <thrift/protocol/TMultiplexedProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include "ServiceBusIdl.h"
#include "ServiceBusProtocol.h"

namespace sbtest {

// Type codes and message types of the binary protocol.
inline constexpr std::uint8_t kStop = 0;
inline constexpr std::uint8_t kBool = 2;
inline constexpr std::uint8_t kByte = 3;
inline constexpr std::uint8_t kI16 = 6;
inline constexpr std::uint8_t kI32 = 8;
inline constexpr std::uint8_t kI64 = 10;
inline constexpr std::uint8_t kString = 11;
inline constexpr std::uint8_t kStruct = 12;
inline constexpr std::uint8_t kMap = 13;
inline constexpr std::uint8_t kSet = 14;
inline constexpr std::uint8_t kList = 15;

inline constexpr std::uint8_t kCall = 1;
inline constexpr std::uint8_t kReply = 2;
inline constexpr std::uint8_t kException = 3;
inline constexpr std::uint8_t kOneway = 4;

// Wire bytes built by hand, in the order of the calls.
class Bytes {
  public:
    Bytes() = default;
    // Raw bytes given as numbers: Bytes({0x0B, 0x00, 0x01}).
    Bytes(std::initializer_list<int> raw) { Raw(raw); }

    Bytes& U8(std::uint8_t value);
    Bytes& I16(std::int16_t value);
    Bytes& I32(std::int32_t value);
    Bytes& I64(std::int64_t value);
    Bytes& Str(std::string_view value);  // i32 length, then the bytes
    Bytes& Field(std::uint8_t type, std::int16_t id);
    Bytes& Stop() { return U8(kStop); }
    Bytes& Raw(std::initializer_list<int> raw);
    Bytes& Append(std::string_view bytes);
    Bytes& Append(const Bytes& bytes) { return Append(std::string_view(bytes.str())); }
    // A strict message header: version word | type, name, sequence id.
    Bytes& Message(std::string_view name, std::uint8_t type, std::int32_t seqid = 0);

    const std::string& str() const { return bytes_; }
    operator const std::string&() const { return bytes_; }  // NOLINT: converts for convenience

  private:
    std::string bytes_;
};

// "0B 00 01 ..." for failure messages.
std::string Hex(std::string_view bytes);
inline std::string Hex(const Bytes& bytes) { return Hex(std::string_view(bytes.str())); }

// One value as the walker read it.
struct WireField;
struct WireValue {
    std::uint8_t type = kStop;
    std::int64_t integer = 0;                                  // bool, byte, i16, i32, i64
    std::string bytes;                                         // string and binary
    std::vector<WireField> fields;                             // struct
    std::uint8_t elementType = kStop;                          // list and set (keyType for a map)
    std::uint8_t valueType = kStop;                            // map
    std::vector<WireValue> elements;                           // list and set; map keys and values alternate
    std::int32_t count = 0;                                    // containers: the announced count
    const WireField* Find(std::int16_t id) const;              // a struct's field, or null
};
struct WireField {
    std::int16_t id = 0;
    WireValue value;
};
struct WireMessage {
    std::string name;
    std::uint8_t type = 0;
    std::int32_t seqid = 0;
    WireValue body;  // the message's struct
};

// Malformed or truncated bytes.
struct WireError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads one message (strict or old-style header, then one struct) from the
// start of `bytes`; `consumed` gets the number of bytes it took.
WireMessage ReadMessage(std::string_view bytes, std::size_t* consumed = nullptr);
// Reads one struct (fields up to the stop byte) from the start of `bytes`.
WireValue ReadStruct(std::string_view bytes, std::size_t* consumed = nullptr);

// The type of a value as "i32", "string", "struct", "list<struct>",
// "map<i32,list<struct>>": element types are taken from the container headers,
// nested ones from the first element (so a container must hold one to show
// what its elements contain).
std::string Describe(const WireValue& value);
// The name of a type code ("i32", "list", ...).
std::string TypeName(std::uint8_t type);

// A record through the generated writer, as bytes.
template <class Record>
std::string Encode(const Record& record) {
    auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
    auto protocol = ServiceBus::MakeBinaryProtocol(buffer);
    record.write(protocol.get());
    return buffer->getBufferAsString();
}

// A memory buffer holding a copy of `bytes`.
std::shared_ptr<apache::thrift::transport::TMemoryBuffer> BufferOf(const std::string& bytes);

// Reads `record` from `bytes` with the generated reader; returns how many
// bytes were left unread.
template <class Record>
std::size_t DecodeInto(Record& record, const std::string& bytes) {
    auto buffer = BufferOf(bytes);
    auto protocol = ServiceBus::MakeBinaryProtocol(buffer);
    record.read(protocol.get());
    return buffer->available_read();
}

template <class Record>
Record Decode(const std::string& bytes) {
    Record record;
    DecodeInto(record, bytes);
    return record;
}

// A generated client that reads its replies from scripted bytes and writes
// its requests into a buffer of its own, optionally through a multiplexed
// protocol bound to `serviceName`.
template <class Client>
class Scripted {
  public:
    explicit Scripted(const std::string& reply, const std::string& serviceName = "")
        : in_(BufferOf(reply)), out_(std::make_shared<apache::thrift::transport::TMemoryBuffer>()) {
        auto input = ServiceBus::MakeBinaryProtocol(in_);
        std::shared_ptr<apache::thrift::protocol::TProtocol> output = ServiceBus::MakeBinaryProtocol(out_);
        if (!serviceName.empty()) {
            output = std::make_shared<apache::thrift::protocol::TMultiplexedProtocol>(output, serviceName);
        }
        client_ = std::make_unique<Client>(input, output);
    }

    Client& client() { return *client_; }
    Client* operator->() { return client_.get(); }
    std::string sent() const { return out_->getBufferAsString(); }
    std::uint32_t unread() const { return in_->available_read(); }

  private:
    std::shared_ptr<apache::thrift::transport::TMemoryBuffer> in_;
    std::shared_ptr<apache::thrift::transport::TMemoryBuffer> out_;
    std::unique_ptr<Client> client_;
};

// Fields of `levels` structs nested in one another, each an unknown field 99
// of the one around it, followed by as many stop bytes: for the depth guard.
std::string NestedUnknown(int levels);

// The text form of a record (its stream operator).
template <class Record>
std::string TextOf(const Record& record) {
    std::ostringstream out;
    out << record;
    return out.str();
}

// What a call did: the text it returned, or the exception it threw as
// "AppException <code> <text>", "TApplicationException <kind> <text>",
// "TProtocolException <kind>" or "TTransportException <kind>".
std::string Outcome(const std::function<std::string()>& call);

// A REPLY message named `method` whose struct is `fields` followed by the stop
// byte.
std::string Reply(std::string_view method, const std::string& fields);

}  // namespace sbtest
