// Fuzz target of the generated clients' receive steps: any reply bytes reach
// one recv_ of the four clients on the protocol the service-bus client uses
// (the binary protocol with its size limits, over memory, directly or through
// the buffered transport of the real connection).
//
// Input: a byte choosing the method (every method with a reply, in interface
// order, services in definition order; the byte counts modulo their number),
// a byte choosing the transport (odd: buffered), then the reply.
//
// Whatever the bytes, a call ends with its result or with one of the
// exceptions of the call pattern, and never reads past its reply. Where the
// test's own reader of the wire format (servicebus_test/wire.h) can tell what
// the reply holds, the outcome must agree with it: the result field when it
// came with the method's type (its value too, for numbers, strings and lists
// of them), else the AppException it carried, else the missing-result error;
// an EXCEPTION message gives the server's exception. A record result written
// by the generated writer and read back gives the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <thrift/TApplicationException.h>
#include <thrift/protocol/TProtocolException.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TTransportException.h>

#include "DeviceConfigService.h"
#include "DeviceManager.h"
#include "DiagService.h"
#include "ServiceBusIdl.h"
#include "ServiceBusProtocol.h"
#include "WenkService.h"
#include "servicebus_test/wire.h"
#include "kora_test/fuzz_require.h"

namespace {

using apache::thrift::TApplicationException;
using apache::thrift::protocol::TProtocolException;
using apache::thrift::transport::TTransportException;

using kora_test::Require;

// --- the result types and their type codes -------------------------------

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

template <class T>
constexpr std::uint8_t CodeOf() {
    if constexpr (std::is_same_v<T, bool>)
        return sbtest::kBool;
    else if constexpr (std::is_same_v<T, std::int8_t>)
        return sbtest::kByte;
    else if constexpr (std::is_same_v<T, std::int16_t>)
        return sbtest::kI16;
    else if constexpr (std::is_same_v<T, std::int32_t> || std::is_enum_v<T>)
        return sbtest::kI32;
    else if constexpr (std::is_same_v<T, std::int64_t>)
        return sbtest::kI64;
    else if constexpr (std::is_same_v<T, std::string>)
        return sbtest::kString;
    else if constexpr (IsVector<T>::value)
        return sbtest::kList;
    else
        return sbtest::kStruct;
}

template <class T>
constexpr bool IsRecord() {
    return CodeOf<T>() == sbtest::kStruct;
}

// What a call did.
struct Outcome {
    enum Kind { Result, App, Application, Protocol, Transport } kind = Result;
    int type = 0;                                 // the exception's kind (and AppException's code)
    std::string text;                             // AppException's text
    std::optional<sbtest::WireValue> value;       // a result the reference can compare
};

// --- the reference: what the reply holds, by the test's own reader ---------

// A type code the binary protocol knows (stop and void included): a container
// header of another is refused when it is read, before its count matters.
bool IsKnownCode(std::uint8_t code) {
    return code <= 4 || code == 6 || code == 8 || (code >= 10 && code <= 15);
}

bool IsContainer(std::uint8_t type) {
    return type == sbtest::kList || type == sbtest::kSet || type == sbtest::kMap;
}

int Depth(const sbtest::WireValue& value) {
    int deepest = 0;
    for (const sbtest::WireField& field : value.fields)
        deepest = std::max(deepest, Depth(field.value));
    for (const sbtest::WireValue& element : value.elements)
        deepest = std::max(deepest, Depth(element));
    return deepest + (value.type == sbtest::kStruct || IsContainer(value.type) ? 1 : 0);
}

bool WithinLimits(const sbtest::WireValue& value) {
    if (value.count > ServiceBus::kContainerSizeLimit)
        return false;
    if (IsContainer(value.type) && (!IsKnownCode(value.elementType) ||
                                    (value.type == sbtest::kMap && !IsKnownCode(value.valueType))))
        return false;
    for (const sbtest::WireField& field : value.fields) {
        if (!WithinLimits(field.value))
            return false;
    }
    for (const sbtest::WireValue& element : value.elements) {
        if (!WithinLimits(element))
            return false;
    }
    return true;
}

struct Expected {
    bool known = false;      // the reference can tell the outcome
    bool exact = false;      // ... and every other outcome is wrong (else a record reader may refuse more)
    Outcome outcome;
    bool valueKnown = false;  // the result's value can be compared
};

// `resultCode` is 0 for a void method; `elementCode` the element code of a
// list result.
Expected Predict(const std::string& reply, const std::string& method, std::uint8_t resultCode,
                 std::uint8_t elementCode, bool declaresException, bool recordResult, std::size_t& consumed) {
    Expected expected;
    sbtest::WireMessage message;
    try {
        message = sbtest::ReadMessage(reply, &consumed);
    } catch (const sbtest::WireError&) {
        return expected;
    }
    // Far from the depth guard and the size limits, which the reference does
    // not model.
    if (Depth(message.body) > 20 || !WithinLimits(message.body) ||
        message.name.size() > static_cast<std::size_t>(ServiceBus::kStringSizeLimit))
        return expected;
    if (message.type == sbtest::kException) {
        // TApplicationException's struct: 1 the message (string), 2 the kind (i32).
        std::int64_t kind = 0;
        for (const sbtest::WireField& field : message.body.fields) {
            if (field.id == 2 && field.value.type == sbtest::kI32)
                kind = field.value.integer;
        }
        expected.known = expected.exact = true;
        expected.outcome.kind = Outcome::Application;
        expected.outcome.type = static_cast<int>(kind);
        return expected;
    }
    // Another type or name: the generated code skips it and reads on, which
    // the call pattern leaves open.
    if (message.type != sbtest::kReply || message.name != method)
        return expected;

    const sbtest::WireValue* result = nullptr;
    std::optional<Outcome> exception;
    for (const sbtest::WireField& field : message.body.fields) {
        if (field.id == 0 && resultCode != 0 && field.value.type == resultCode) {
            // A list of another element type is read as the method's anyway.
            if (resultCode == sbtest::kList && field.value.elementType != elementCode)
                return expected;
            result = &field.value;
        } else if (field.id == 1 && declaresException && field.value.type == sbtest::kStruct) {
            // AppException: 1 the code (i32), 2 the text (string), both
            // required, so a missing one fails the read there.
            std::optional<std::int64_t> code;
            std::optional<std::string> text;
            for (const sbtest::WireField& member : field.value.fields) {
                if (member.id == 1 && member.value.type == sbtest::kI32)
                    code = member.value.integer;
                else if (member.id == 2 && member.value.type == sbtest::kString)
                    text = member.value.bytes;
            }
            if (!code || !text) {
                expected.known = true;
                expected.exact = !recordResult;
                expected.outcome.kind = Outcome::Protocol;
                expected.outcome.type = TProtocolException::INVALID_DATA;
                return expected;
            }
            Outcome app;
            app.kind = Outcome::App;
            app.type = static_cast<int>(*code);
            app.text = *text;
            exception = app;
        }
    }
    expected.known = true;
    expected.exact = !recordResult;
    if (result != nullptr || (resultCode == 0 && !exception)) {
        expected.outcome.kind = Outcome::Result;
        if (result != nullptr && !recordResult && !(resultCode == sbtest::kList && elementCode == sbtest::kStruct)) {
            expected.outcome.value = *result;
            expected.valueKnown = true;
        }
    } else if (exception) {
        expected.outcome = *exception;
    } else {
        expected.outcome.kind = Outcome::Application;
        expected.outcome.type = TApplicationException::MISSING_RESULT;
    }
    return expected;
}

// --- values as the reference sees them --------------------------------------

template <class T>
bool SameValue(const T& got, const sbtest::WireValue& wire) {
    if constexpr (std::is_same_v<T, bool>)
        return got == (wire.integer != 0);
    else if constexpr (std::is_enum_v<T>)
        // An enumeration without negative members may be unsigned: its i32
        // is what travelled.
        return static_cast<std::int32_t>(got) == wire.integer;
    else if constexpr (std::is_integral_v<T>)
        return static_cast<std::int64_t>(got) == wire.integer;
    else if constexpr (std::is_same_v<T, std::string>)
        return got == wire.bytes;
    else if constexpr (IsVector<T>::value) {
        if (got.size() != wire.elements.size())
            return false;
        for (std::size_t i = 0; i < got.size(); ++i) {
            if (!SameValue(got[i], wire.elements[i]))
                return false;
        }
        return true;
    } else {
        return true;
    }
}

// A record read, written and read again is the same record.
template <class Record>
void RoundTrip(const Record& record) {
    const std::string bytes = sbtest::Encode(record);
    Record again;
    Require(sbtest::DecodeInto(again, bytes) == 0);
    Require(sbtest::TextOf(again) == sbtest::TextOf(record));
    Require(sbtest::Encode(again) == bytes);
}

template <class T>
void RoundTripRecords(const T& value) {
    if constexpr (IsVector<T>::value) {
        if constexpr (IsRecord<typename T::value_type>()) {
            for (const auto& record : value)
                RoundTrip(record);
        }
    } else if constexpr (IsRecord<T>()) {
        RoundTrip(value);
    }
}

// --- one call ---------------------------------------------------------------

template <class Member>
struct Signature;
// A result returned: numbers, enumerations, bool (or nothing).
template <class Client, class Result>
struct Signature<Result (Client::*)()> {
    using ClientType = Client;
    using ResultType = Result;
    static constexpr bool kByReference = false;
};
// A result filled in: strings, records, lists.
template <class Client, class Result>
struct Signature<void (Client::*)(Result&)> {
    using ClientType = Client;
    using ResultType = Result;
    static constexpr bool kByReference = true;
};

template <class PResult>
constexpr bool DeclaresException() {
    return requires(PResult& result) { result.e; };
}

template <class T>
constexpr std::uint8_t ElementCodeOf() {
    if constexpr (IsVector<T>::value)
        return CodeOf<typename T::value_type>();
    else
        return 0;
}

template <auto Recv, class PResult>
void Receive(const char* method, const std::string& reply, bool buffered) {
    using Traits = Signature<decltype(Recv)>;
    using Client = typename Traits::ClientType;
    using Result = typename Traits::ResultType;
    constexpr bool kVoid = std::is_void_v<Result>;

    auto memory = sbtest::BufferOf(reply);
    std::shared_ptr<apache::thrift::transport::TTransport> transport = memory;
    if (buffered)
        transport = std::make_shared<apache::thrift::transport::TBufferedTransport>(memory, 512, 512);
    Client client(ServiceBus::MakeBinaryProtocol(transport));

    Outcome outcome;
    std::optional<std::conditional_t<kVoid, int, Result>> value;
    try {
        if constexpr (kVoid) {
            (client.*Recv)();
        } else if constexpr (Traits::kByReference) {
            Result result{};
            (client.*Recv)(result);
            value = std::move(result);
        } else {
            value = (client.*Recv)();
        }
    } catch (const Rvo::AppException& e) {
        outcome.kind = Outcome::App;
        outcome.type = static_cast<int>(e.errorCode);
        outcome.text = e.errorString;
    } catch (const TApplicationException& e) {
        outcome.kind = Outcome::Application;
        outcome.type = static_cast<int>(e.getType());
    } catch (const TProtocolException& e) {
        outcome.kind = Outcome::Protocol;
        outcome.type = static_cast<int>(e.getType());
    } catch (const TTransportException& e) {
        outcome.kind = Outcome::Transport;
        outcome.type = static_cast<int>(e.getType());
    }
    // Any other exception leaves the function: libFuzzer reports it.

    if constexpr (!kVoid) {
        if (value)
            RoundTripRecords(*value);
    }

    std::size_t consumed = 0;
    const Expected expected = Predict(reply, method, kVoid ? 0 : CodeOf<Result>(), ElementCodeOf<Result>(),
                                      DeclaresException<PResult>(), IsRecord<Result>() || ElementCodeOf<Result>() == sbtest::kStruct,
                                      consumed);
    if (!expected.known)
        return;
    const bool failedOnTheWire = outcome.kind == Outcome::Protocol || outcome.kind == Outcome::Transport;
    if (!expected.exact && failedOnTheWire)
        return;  // a record's own reader refuses what the reference does not look into
    Require(outcome.kind == expected.outcome.kind);
    Require(outcome.type == expected.outcome.type);
    if (outcome.kind == Outcome::App)
        Require(outcome.text == expected.outcome.text);
    if constexpr (!kVoid) {
        if (expected.valueKnown)
            Require(value && SameValue(*value, *expected.outcome.value));
    }
    // A call that read its reply read nothing after it (where the reference
    // reads the reply as the call does: a record's list may announce another
    // element type than the record's reader takes).
    if (!buffered && !failedOnTheWire && expected.exact)
        Require(memory->available_read() == reply.size() - consumed);
}

struct Method {
    const char* service;
    const char* name;
    void (*receive)(const char* method, const std::string& reply, bool buffered);
};

#define KORA_SB_ENUM(name)
#define KORA_SB_RECORD(name)
#define KORA_SB_ONEWAY(service, method)
#define KORA_SB_METHOD(service, method) \
    Method{#service, #method, &Receive<&Rvo::service##Client::recv_##method, Rvo::service##_##method##_presult>},
const Method kMethods[] = {
#include "servicebus_registry.inc"
};
#undef KORA_SB_METHOD
#undef KORA_SB_ONEWAY
#undef KORA_SB_RECORD
#undef KORA_SB_ENUM

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    constexpr std::size_t kCount = sizeof kMethods / sizeof kMethods[0];
    const Method& method = kMethods[data[0] % kCount];
    const std::string reply(reinterpret_cast<const char*>(data) + 2, size - 2);
    method.receive(method.name, reply, (data[1] & 1) != 0);
    return 0;
}
