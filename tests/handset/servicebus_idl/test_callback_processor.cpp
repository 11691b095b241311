// The callback processor fed with notification bytes from memory: which
// handler calls each message makes, and what (if anything) it writes back.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <thrift/Thrift.h>
#include <thrift/processor/TMultiplexedProcessor.h>
#include <thrift/transport/TBufferTransports.h>

#include "ClientCallback.h"
#include "ServiceBusIdl.h"
#include "ServiceBusProtocol.h"
#include "servicebus_test/recording_handler.h"
#include "servicebus_test/wire.h"

namespace {

using sbtest::Bytes;

// What one run of Process left behind: the handler's calls, how each message ended, and the bytes
// written back over all of them.
struct Processed {
    std::vector<std::string> calls;
    std::vector<std::string> results;  // per message: "true", "false" or the exception
    std::string written;
};

// Feeds `input` to the processor message by message until it is used up.
Processed Process(const std::string& input, bool multiplexed) {
    // Kept as its own pointer because the recorded calls are read from it after the run, while the
    // processor shares it.
    auto handler = std::make_shared<sbtest::RecordingHandler>();
    std::shared_ptr<apache::thrift::TProcessor> processor = std::make_shared<Rvo::ClientCallbackProcessor>(handler);
    if (multiplexed) {
        auto mux = std::make_shared<apache::thrift::TMultiplexedProcessor>();
        // The multiplexed processor takes the part before the colon as the service and passes on
        // the rest, so "WENK Callback:onAsyncResponse" reaches the callback processor as
        // onAsyncResponse.
        mux->registerProcessor("WENK Callback", processor);
        processor = mux;
    }
    auto in = sbtest::BufferOf(input);
    auto out = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
    auto inProtocol = ServiceBus::MakeBinaryProtocol(in);
    auto outProtocol = ServiceBus::MakeBinaryProtocol(out);
    Processed run;
    // One pass handles one message, and both protocols stay in use across passes, so the next
    // message must start right where the last one ended.
    while (in->available_read() > 0) {
        try {
            if (!processor->process(inProtocol, outProtocol, nullptr)) {
                // The rest of the refused message is still in the buffer, and another pass would
                // read its arguments as a header. The count shows how much was left.
                run.results.push_back("false, " + std::to_string(in->available_read()) + " bytes left unread");
                break;
            }
            run.results.push_back("true");
        } catch (const apache::thrift::TException&) {
            // Only Thrift's own exceptions count as a result; another kind would leave this
            // function and fail the test. The run stops because the read position may be in the
            // middle of a message.
            run.results.push_back("exception");
            break;
        }
    }
    run.calls = handler->calls;
    run.written = out->getBufferAsString();
    return run;
}

// The sequence id is 0, and the stop byte added here closes the argument struct, so the fields
// must come without one.
std::string Oneway(const std::string& name, const std::string& fields) {
    return Bytes().Message(name, sbtest::kOneway).Append(fields).Stop();
}

TEST(CallbackProcessor, DeliversEachNotificationAsTheBusSendsIt) {
    // Two i64 fields written out byte by byte, id 1 with 5 and id 2 with 9. Each takes 1 + 2 + 8 =
    // 11 bytes, 22 together.
    const std::string asyncResponse =
        Bytes({0x0A, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 5, 0x0A, 0x00, 0x02, 0, 0, 0, 0, 0, 0, 0, 9});
    // One i32 field, so that the unknown message has something to consume before the message after
    // it.
    const std::string unknownArgs = Bytes().Field(sbtest::kI32, 1).I32(1);
    // The one reply the processor writes: an EXCEPTION of type UNKNOWN_METHOD (1).
    const auto invalid = [](const std::string& name, std::int32_t seqid) {
        // Field 1 is the text and field 2 the exception type. The reply repeats the sequence id of
        // the message it answers: 7 for onFoo, and 0 for onmessage, which is answered although it
        // was sent as ONEWAY.
        return Bytes()
            .Message(name, sbtest::kException, seqid)
            .Field(sbtest::kString, 1)
            .Str("Invalid method name: '" + name + "'")
            .Field(sbtest::kI32, 2)
            .I32(1)
            .Stop()
            .str();
    };
    // An i64 of 3, then a struct whose only field is an i32 of 1. The stop byte closes that inner
    // struct and Oneway closes the arguments. The two members that were not sent print as <null>.
    const std::string lock = Bytes().Field(sbtest::kI64, 1).I64(3).Field(sbtest::kStruct, 2).Field(sbtest::kI32, 1)
                                 .I32(1).Stop();
    // The label names the row in a failure. The other members are the input of Process and the
    // three parts of its expected outcome.
    struct Case {
        std::string label;
        std::string input;
        bool multiplexed;
        std::vector<std::string> calls;
        std::vector<std::string> results;
        std::string written;
    };
    // Several rows put a good message after a bad one, because its arrival proves that the bad one
    // was read to its end. The refused REPLY leaves its 22 argument bytes and the stop byte, 23 in
    // all. The truncated row announces an i64 but supplies 4 of its 8 bytes, so the read fails
    // before the handler is called. In the onDataViewUpdated row the flag comes as an i32, is
    // skipped and stays false, which prints as 0.
    const std::vector<Case> cases = {
        {"the example, through the multiplexed processor", Oneway("WENK Callback:onAsyncResponse", asyncResponse), true,
         {"onAsyncResponse(5, 9)"}, {"true"}, ""},
        {"an unknown name is answered and its arguments consumed",
         Bytes().Message("onFoo", sbtest::kCall, 7).Append(unknownArgs).Stop().Append(Oneway("onAsyncResponse", asyncResponse)),
         false, {"onAsyncResponse(5, 9)"}, {"true", "true"}, invalid("onFoo", 7)},
        {"names are case-sensitive", Oneway("onmessage", ""), false, {}, {"true"}, invalid("onmessage", 0)},
        {"a notification sent as CALL gets no reply",
         Bytes().Message("onServiceEnded", sbtest::kCall, 4).Field(sbtest::kString, 1).Str("Diag Service")
             .Field(sbtest::kI64, 2).I64(1).Stop(),
         false, {"onServiceEnded(Diag Service, 1)"}, {"true"}, ""},
        {"a field of another type is skipped",
         Oneway("onDataViewUpdated", Bytes().Field(sbtest::kString, 1).Str("v").Field(sbtest::kI32, 2).I32(4)
                                         .Field(sbtest::kI32, 3).I32(1)),
         false, {"onDataViewUpdated(v, 4, 0)"}, {"true"}, ""},
        {"a missing field keeps its initial value", Oneway("onAsyncResponse", Bytes().Field(sbtest::kI64, 2).I64(9)),
         false, {"onAsyncResponse(0, 9)"}, {"true"}, ""},
        {"a level no member has passes through",
         Oneway("onMessage", Bytes().Field(sbtest::kI32, 1).I32(99).Field(sbtest::kString, 2).Str("l")
                                 .Field(sbtest::kString, 3).Str("t").Field(sbtest::kString, 4).Str("d")),
         false, {"onMessage(99, l, t, d)"}, {"true"}, ""},
        {"a repeated field id keeps the last value",
         Oneway("onDataQueueUpdated", Bytes().Field(sbtest::kString, 1).Str("q").Field(sbtest::kI32, 2).I32(1)
                                          .Field(sbtest::kI32, 2).I32(2)),
         false, {"onDataQueueUpdated(q, 2)"}, {"true"}, ""},
        {"a throwing handler loses only its notification",
         Oneway("onDataQueueUpdated", Bytes().Field(sbtest::kString, 1).Str("throw").Field(sbtest::kI32, 2).I32(1)) +
             Oneway("onDataQueueUpdated", Bytes().Field(sbtest::kString, 1).Str("q").Field(sbtest::kI32, 2).I32(3)),
         false, {"onDataQueueUpdated(throw, 1)", "onDataQueueUpdated(q, 3)"}, {"true", "true"}, ""},
        {"a record argument", Oneway("onProtocolLockStatusChange", lock), false,
         {"onProtocolLockStatusChange(3, LockStatus(lockState=1, clientId=<null>, reason=<null>))"}, {"true"}, ""},
        {"a REPLY is refused and its arguments stay unread",
         Bytes().Message("onAsyncResponse", sbtest::kReply).Append(asyncResponse).Stop(), false, {},
         {"false, 23 bytes left unread"}, ""},
        {"truncated arguments reach the serving loop",
         Bytes().Message("onAsyncResponse", sbtest::kOneway).Field(sbtest::kI64, 1).I32(0), false, {},
         {"exception"}, ""},
    };
    for (const Case& c : cases) {
        // Adds the row's label to any failure below, since all rows share the same checks.
        SCOPED_TRACE(c.label);
        const Processed run = Process(c.input, c.multiplexed);
        EXPECT_EQ(run.calls, c.calls);
        EXPECT_EQ(run.results, c.results);
        // Compared as hex so that a failure prints readable bytes. Most rows expect nothing to be
        // written.
        EXPECT_EQ(sbtest::Hex(run.written), sbtest::Hex(c.written));
    }
}

TEST(CallbackProcessor, ArgumentsNestedDeeperThan64AreRefused) {
    // The argument holder is level 1, the device record level 2.
    const auto connected = [](int levels) {
        // The stop byte here closes the device record, and the one from Oneway closes the argument
        // holder; NestedUnknown has already closed its own levels.
        return Oneway("onDeviceConnected",
                      Bytes().Field(sbtest::kStruct, 1).Append(sbtest::NestedUnknown(levels)).Stop());
    };
    // 62 nested structs plus the two around them make 64, the deepest nesting that is still read.
    const Processed accepted = Process(connected(62), false);
    EXPECT_EQ(accepted.results, std::vector<std::string>{"true"});
    // Stops the test here when there is no call, because the next line indexes the first one.
    ASSERT_EQ(accepted.calls.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this checks the prefix.
    // The handle is still 0 because the record received nothing but the unknown field 99.
    EXPECT_EQ(accepted.calls[0].rfind("onDeviceConnected(DeviceInfo(deviceHandle=0, ", 0), 0u) << accepted.calls[0];

    // One more level makes 65. The exception comes while the arguments are being read, so the
    // handler is never called.
    const Processed refused = Process(connected(63), false);
    EXPECT_TRUE(refused.calls.empty());
    EXPECT_EQ(refused.results, std::vector<std::string>{"exception"});
}

}  // namespace
