// Fuzz target of the callback connection: any bytes arrive as the bus's
// notifications and are served as the bus client serves them (the
// multiplexed processor with "WENK Callback", the generated processor and the
// client's callback server with a function in every entry, the binary
// protocol with its size limits), message after message until one fails.
//
// Input: a byte choosing the transport (odd: buffered, as on the connection;
// even: the bytes straight from memory), then the bytes of the connection.
//
// Whatever the bytes, serving ends without a crash, and each message is read
// to its end and no further. Where the test's own reader of the wire format
// (servicebus_test/wire.h) can tell what a message holds, the serving agrees
// with it: a notification reaches its callback with the arguments it
// carried (records and all), the one it arrived under and no other; an
// unknown method is answered with UNKNOWN_METHOD under its name and sequence
// id; another channel, or another message type, with the multiplexer's
// PROTOCOL_ERROR, which ends the connection.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <thrift/TApplicationException.h>
#include <thrift/processor/TMultiplexedProcessor.h>
#include <thrift/transport/TBufferTransports.h>

#include "ClientCallback.h"
#include "ServiceBusIdl.h"
#include "ServiceBusProtocol.h"
#include "Wenk_Callback.h"
#include "servicebus_test/wire.h"
#include "kora_test/fuzz_require.h"

namespace {

using sbtest::WireField;
using sbtest::WireValue;

using kora_test::Require;

// --- what the callbacks received ---------------------------------------------

struct Call {
    std::string name;
    std::vector<std::int64_t> numbers;
    std::vector<std::string> texts;
    std::vector<Rvo::DeviceInfo> devices;
    std::vector<Rvo::ProtocolInfo> protocols;
    bool operator==(const Call&) const = default;
};

std::vector<Call>* g_calls = nullptr;

void Record(Call call) {
    g_calls->push_back(std::move(call));
}

void ProtocolAdded(WenkThrift::UserData, const Rvo::DeviceInfo& d, const Rvo::ProtocolInfo& p) {
    Record({"onProtocolAdded", {}, {}, {d}, {p}});
}
void ProtocolRemoved(WenkThrift::UserData, const Rvo::DeviceInfo& d, const Rvo::ProtocolInfo& p) {
    Record({"onProtocolRemoved", {}, {}, {d}, {p}});
}
void ProtocolState(WenkThrift::UserData, std::int64_t handle, std::int32_t state) {
    Record({"onProtocolStateChange", {handle, state}, {}, {}, {}});
}
void AsyncResponse(WenkThrift::UserData, std::int64_t handle, std::int64_t transaction) {
    Record({"onAsyncResponse", {handle, transaction}, {}, {}, {}});
}
void Message(WenkThrift::UserData, std::int32_t level, const std::string& location, const std::string& title,
             const std::string& description) {
    Record({"onMessage", {level}, {location, title, description}, {}, {}});
}
void DeviceConnected(WenkThrift::UserData, const Rvo::DeviceInfo& d) {
    Record({"onDeviceConnected", {}, {}, {d}, {}});
}
void DeviceDisconnected(WenkThrift::UserData, const Rvo::DeviceInfo& d) {
    Record({"onDeviceDisconnected", {}, {}, {d}, {}});
}
void ServiceAvailable(WenkThrift::UserData, const std::string& service, std::int64_t device) {
    Record({"onServiceAvailable", {device}, {service}, {}, {}});
}
void ServiceEnded(WenkThrift::UserData, const std::string& service, std::int64_t device) {
    Record({"onServiceEnded", {device}, {service}, {}, {}});
}
void ServiceEvent(WenkThrift::UserData, const std::string& service, std::int64_t id, const std::string& event) {
    Record({"onServiceEvent", {id}, {service, event}, {}, {}});
}
void DataQueue(WenkThrift::UserData, const std::string& queue, std::int32_t count) {
    Record({"onDataQueueUpdated", {count}, {queue}, {}, {}});
}
void DataView(WenkThrift::UserData, const std::string& view, std::int32_t size, bool finished) {
    Record({"onDataViewUpdated", {size, finished ? 1 : 0}, {view}, {}, {}});
}
void MissingFile(WenkThrift::UserData, const std::string& identifier) {
    Record({"onMissingPakrinFile", {}, {identifier}, {}, {}});
}

// --- the reference: the notifications' arguments by their ids and types ------

enum class Kind { I32, I64, Text, Flag, Device, Protocol, Lock };
struct Argument {
    std::int16_t id;
    Kind kind;
};
struct Notification {
    const char* name;
    std::vector<Argument> arguments;
    bool forwarded;  // the callback server passes it to a callback
};

const std::vector<Notification>& Notifications() {
    static const std::vector<Notification> kAll = {
        {"onMessage", {{1, Kind::I32}, {2, Kind::Text}, {3, Kind::Text}, {4, Kind::Text}}, true},
        {"onDeviceConnected", {{1, Kind::Device}}, true},
        {"onDeviceDisconnected", {{1, Kind::Device}}, true},
        {"onDeviceModeChange", {{1, Kind::I64}, {2, Kind::I32}}, false},
        {"onProtocolAdded", {{1, Kind::Device}, {2, Kind::Protocol}}, true},
        {"onProtocolRemoved", {{1, Kind::Device}, {2, Kind::Protocol}}, true},
        {"onProtocolStateChange", {{1, Kind::I64}, {2, Kind::I32}}, true},
        {"onProtocolFlowControlStatusChange", {{1, Kind::I64}, {2, Kind::I32}, {3, Kind::I32}}, false},
        {"onProtocolLockStatusChange", {{1, Kind::I64}, {2, Kind::Lock}}, false},
        {"onMissingPakrinHashFile", {{1, Kind::I64}, {2, Kind::Text}}, false},
        {"onLogSessionMissingPakrinHashFile", {{1, Kind::Text}, {2, Kind::I64}, {3, Kind::Text}}, false},
        {"onAsyncResponse", {{1, Kind::I64}, {2, Kind::I64}}, true},
        {"onDataQueueUpdated", {{1, Kind::Text}, {2, Kind::I32}}, true},
        {"onDataViewUpdated", {{1, Kind::Text}, {2, Kind::I32}, {3, Kind::Flag}}, true},
        {"onServiceAvailable", {{1, Kind::Text}, {2, Kind::I64}}, true},
        {"onServiceEnded", {{1, Kind::Text}, {2, Kind::I64}}, true},
        {"onServiceEvent", {{1, Kind::Text}, {2, Kind::I64}, {3, Kind::Text}}, true},
        {"onPakrinStateUpdated", {{1, Kind::I64}, {2, Kind::I32}}, false},
    };
    return kAll;
}

std::uint8_t CodeOf(Kind kind) {
    switch (kind) {
        case Kind::I32:
            return sbtest::kI32;
        case Kind::I64:
            return sbtest::kI64;
        case Kind::Text:
            return sbtest::kString;
        case Kind::Flag:
            return sbtest::kBool;
        default:
            return sbtest::kStruct;
    }
}

// Thrown where the reference cannot tell what the generated reader makes of
// the bytes (a list whose header names another element type is read as the
// record's own type).
struct Unpredictable {};

// The record's fields as its reader takes them: a field of its id and type
// code replaces the member (a list its whole content), any other is skipped;
// fields that do not come keep what the record held.
void ApplyProtocol(const WireValue& wire, Rvo::ProtocolInfo& p) {
    for (const WireField& f : wire.fields) {
        const WireValue& v = f.value;
        const auto i32 = static_cast<std::int32_t>(v.integer);
        if (f.id == 1 && v.type == sbtest::kI64)
            p.protocolHandle = v.integer;
        else if (f.id == 2 && v.type == sbtest::kI64)
            p.deviceHandle = v.integer;
        else if (f.id == 3 && v.type == sbtest::kString)
            p.description = v.bytes;
        else if (f.id == 4 && v.type == sbtest::kI32)
            p.protocolType = static_cast<Rvo::ProtocolType::type>(i32);
        else if (f.id == 5 && v.type == sbtest::kI32)
            p.connectionType = static_cast<Rvo::ConnectionType::type>(i32);
        else if (f.id == 6 && v.type == sbtest::kI32)
            p.connectionStatus = static_cast<Rvo::OpenProp::type>(i32);
        else if (f.id == 7 && v.type == sbtest::kI32)
            p.shareStatus = static_cast<Rvo::OpenProp::type>(i32);
        else if (f.id == 8 && v.type == sbtest::kI32)
            p.protocolState = static_cast<Rvo::ProtocolState::type>(i32);
    }
}

void ApplyDevice(const WireValue& wire, Rvo::DeviceInfo& d) {
    for (const WireField& f : wire.fields) {
        const WireValue& v = f.value;
        if (f.id == 1 && v.type == sbtest::kI64) {
            d.deviceHandle = v.integer;
        } else if (f.id == 2 && v.type == sbtest::kString) {
            d.description = v.bytes;
        } else if (f.id == 3 && v.type == sbtest::kList) {
            if (v.elementType != sbtest::kStruct)
                throw Unpredictable();
            d.protocols.assign(v.elements.size(), Rvo::ProtocolInfo());
            for (std::size_t i = 0; i < v.elements.size(); ++i)
                ApplyProtocol(v.elements[i], d.protocols[i]);
        } else if (f.id == 4 && v.type == sbtest::kList) {
            if (v.elementType != sbtest::kString)
                throw Unpredictable();
            d.services.clear();
            for (const WireValue& e : v.elements)
                d.services.push_back(e.bytes);
        } else if (f.id == 5 && v.type == sbtest::kString) {
            d.serialNumber = v.bytes;
        } else if (f.id == 6 && v.type == sbtest::kString) {
            d.adbSerialNumber = v.bytes;
        } else if (f.id == 7 && v.type == sbtest::kString) {
            d.location = v.bytes;
        }
    }
}

// The call the callback server makes for a notification's argument struct
// (nothing for one it does not forward).
std::optional<Call> ExpectedCall(const Notification& n, const WireValue& body) {
    std::map<std::int16_t, std::int64_t> numbers;
    std::map<std::int16_t, std::string> texts;
    std::map<std::int16_t, Rvo::DeviceInfo> devices;
    std::map<std::int16_t, Rvo::ProtocolInfo> protocols;
    for (const Argument& a : n.arguments) {
        numbers[a.id] = 0;
        texts[a.id];
        devices[a.id];
        protocols[a.id];
    }
    for (const WireField& f : body.fields) {
        const auto spec = std::find_if(n.arguments.begin(), n.arguments.end(),
                                       [&](const Argument& a) { return a.id == f.id; });
        if (spec == n.arguments.end() || CodeOf(spec->kind) != f.value.type)
            continue;
        switch (spec->kind) {
            case Kind::I32:
                numbers[f.id] = static_cast<std::int32_t>(f.value.integer);
                break;
            case Kind::I64:
                numbers[f.id] = f.value.integer;
                break;
            case Kind::Flag:
                numbers[f.id] = f.value.integer != 0 ? 1 : 0;
                break;
            case Kind::Text:
                texts[f.id] = f.value.bytes;
                break;
            case Kind::Device:
                ApplyDevice(f.value, devices[f.id]);
                break;
            case Kind::Protocol:
                ApplyProtocol(f.value, protocols[f.id]);
                break;
            case Kind::Lock:
                break;  // read and dropped
        }
    }
    if (!n.forwarded)
        return std::nullopt;
    Call call;
    call.name = n.name;
    for (const Argument& a : n.arguments) {
        switch (a.kind) {
            case Kind::I32:
            case Kind::I64:
            case Kind::Flag:
                call.numbers.push_back(numbers[a.id]);
                break;
            case Kind::Text:
                call.texts.push_back(texts[a.id]);
                break;
            case Kind::Device:
                call.devices.push_back(devices[a.id]);
                break;
            case Kind::Protocol:
                call.protocols.push_back(protocols[a.id]);
                break;
            case Kind::Lock:
                break;
        }
    }
    return call;
}

bool IsKnownCode(std::uint8_t code) {
    return code <= 4 || code == 6 || code == 8 || (code >= 10 && code <= 15);
}

// Far from the depth guard and the size limits, and every container header
// of a type the protocol knows (it refuses another before reading the count).
bool Plain(const WireValue& value, int depth) {
    if (depth > 20 || value.count > ServiceBus::kContainerSizeLimit)
        return false;
    const bool container = value.type == sbtest::kList || value.type == sbtest::kSet || value.type == sbtest::kMap;
    if (container && (!IsKnownCode(value.elementType) || (value.type == sbtest::kMap && !IsKnownCode(value.valueType))))
        return false;
    for (const WireField& f : value.fields) {
        if (!Plain(f.value, depth + 1))
            return false;
    }
    for (const WireValue& e : value.elements) {
        if (!Plain(e, depth + 1))
            return false;
    }
    return true;
}

// The tokens of a message name between colons, empty ones dropped (as the
// multiplexed processor splits it).
std::vector<std::string> Tokens(const std::string& name) {
    std::vector<std::string> tokens;
    std::string token;
    for (const char c : name) {
        if (c == ':') {
            if (!token.empty())
                tokens.push_back(token);
            token.clear();
        } else {
            token.push_back(c);
        }
    }
    if (!token.empty())
        tokens.push_back(token);
    return tokens;
}

// What serving one message must do.
struct Step {
    std::size_t end = 0;            // where the message ends in the input
    std::optional<Call> call;       // the callback it reaches
    std::optional<std::string> answerName;
    std::int32_t answerSeqid = 0;
    std::int32_t answerType = 0;    // TApplicationException kind
    std::string answerText;         // empty: not compared
    bool endsConnection = false;
};

// The steps the reference can vouch for, from the start of the input; it
// stops at the first message it cannot read or tell.
std::vector<Step> Predict(const std::string& input) {
    std::vector<Step> steps;
    std::size_t at = 0;
    while (at < input.size()) {
        sbtest::WireMessage message;
        std::size_t consumed = 0;
        try {
            message = sbtest::ReadMessage(std::string_view(input).substr(at), &consumed);
        } catch (const sbtest::WireError&) {
            break;
        }
        if (!Plain(message.body, 1))
            break;
        Step step;
        step.end = at + consumed;
        const std::vector<std::string> tokens = Tokens(message.name);
        const bool callable = message.type == sbtest::kCall || message.type == sbtest::kOneway;
        if (!callable || tokens.size() != 2 || tokens[0] != "WENK Callback") {
            step.answerName = message.name;
            step.answerSeqid = message.seqid;
            step.answerType = apache::thrift::TApplicationException::PROTOCOL_ERROR;
            step.endsConnection = true;
            steps.push_back(step);
            break;
        }
        const auto& all = Notifications();
        const auto known =
            std::find_if(all.begin(), all.end(), [&](const Notification& n) { return tokens[1] == n.name; });
        if (known == all.end()) {
            step.answerName = tokens[1];
            step.answerSeqid = message.seqid;
            step.answerType = apache::thrift::TApplicationException::UNKNOWN_METHOD;
            step.answerText = "Invalid method name: '" + tokens[1] + "'";
        } else {
            try {
                step.call = ExpectedCall(*known, message.body);
            } catch (const Unpredictable&) {
                break;
            }
        }
        steps.push_back(step);
        at = step.end;
    }
    return steps;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const bool buffered = (data[0] & 1) != 0;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);

    std::vector<Call> calls;
    g_calls = &calls;
    auto server = std::make_shared<WenkThrift::ClientCallbackServer>();
    using namespace WenkThrift;
    Require(server->set_callback(kProtocolAdded, &ProtocolAdded));
    Require(server->set_callback(kProtocolRemoved, &ProtocolRemoved));
    Require(server->set_callback(kProtocolStateChange, &ProtocolState));
    Require(server->set_callback(kAsyncResponse, &AsyncResponse));
    Require(server->set_callback(kMessage, &Message));
    Require(server->set_callback(kDeviceConnected, &DeviceConnected));
    Require(server->set_callback(kDeviceDisconnected, &DeviceDisconnected));
    Require(server->set_callback(kServiceAvailable, &ServiceAvailable));
    Require(server->set_callback(kServiceEnded, &ServiceEnded));
    Require(server->set_callback(kServiceEvent, &ServiceEvent));
    Require(server->set_callback(kDataQueueUpdated, &DataQueue));
    Require(server->set_callback(kDataViewUpdated, &DataView));
    Require(server->set_callback(kMissingPakrinFile, &MissingFile));
    auto multiplexed = std::make_shared<apache::thrift::TMultiplexedProcessor>();
    multiplexed->registerProcessor("WENK Callback", std::make_shared<Rvo::ClientCallbackProcessor>(server));

    auto inMemory = sbtest::BufferOf(input);
    auto outMemory = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
    std::shared_ptr<apache::thrift::transport::TTransport> in = inMemory;
    std::shared_ptr<apache::thrift::transport::TTransport> out = outMemory;
    if (buffered) {
        in = std::make_shared<apache::thrift::transport::TBufferedTransport>(inMemory);
        out = std::make_shared<apache::thrift::transport::TBufferedTransport>(outMemory);
    }
    ServiceBus::BinaryProtocolFactory factory;
    const auto inProtocol = factory.getProtocol(in);
    const auto outProtocol = factory.getProtocol(out);

    // Serving, message by message, as the serve loop does: until a message
    // fails or the bytes end. Per message: the calls it made, what it wrote
    // and where its reading ended.
    struct Served {
        std::size_t calls = 0;
        std::size_t written = 0;
        std::size_t end = 0;
        bool failed = false;
    };
    std::vector<Served> served;
    while (in->peek()) {
        Served one;
        try {
            one.failed = !multiplexed->process(inProtocol, outProtocol, nullptr);
        } catch (const apache::thrift::TException&) {
            one.failed = true;
        }
        one.calls = calls.size();
        one.written = outMemory->getBufferAsString().size();
        one.end = input.size() - inMemory->available_read();
        served.push_back(one);
        if (one.failed)
            break;
    }
    g_calls = nullptr;

    const std::vector<Step> steps = Predict(input);
    const std::string written = outMemory->getBufferAsString();
    std::size_t callsBefore = 0;
    std::size_t writtenBefore = 0;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const Step& step = steps[k];
        Require(k < served.size());
        const Served& one = served[k];
        // A message the reference reads is served whole: a failure ends only
        // the connection after an answer of the multiplexer.
        Require(one.failed == step.endsConnection);
        if (!buffered)
            Require(one.end == step.end);
        Require(one.calls == callsBefore + (step.call ? 1 : 0));
        if (step.call)
            Require(calls[callsBefore] == *step.call);
        if (step.answerName) {
            Require(one.written > writtenBefore);
            std::size_t used = 0;
            const sbtest::WireMessage answer = sbtest::ReadMessage(
                std::string_view(written).substr(writtenBefore, one.written - writtenBefore), &used);
            Require(used == one.written - writtenBefore);
            Require(answer.type == sbtest::kException && answer.name == *step.answerName &&
                    answer.seqid == step.answerSeqid);
            const WireField* type = answer.body.Find(2);
            Require(type != nullptr && type->value.integer == step.answerType);
            if (!step.answerText.empty()) {
                const WireField* text = answer.body.Find(1);
                Require(text != nullptr && text->value.bytes == step.answerText);
            }
        } else {
            Require(one.written == writtenBefore);
        }
        callsBefore = one.calls;
        writtenBefore = one.written;
    }
    return 0;
}
