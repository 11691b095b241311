// Generic NV queries against the simulated bus, directly and through the
// transport object.
#include <gtest/gtest.h>

#include <cstring>

#include "Wenk_GenericQuery.h"
#include "Wenk_Intf_DB.h"
#include "service_fixture.h"

namespace wenk_test {
namespace {

using kora::sim::MethodFault;
using kora::sim::ReplyFault;

// Fixture for the query tests. The base set-up runs first, then one item is planted on simulated
// device 7 and the service is created; the tests send JSON text through Run and compare both its
// outcome and what the simulator recorded.
class GenericQuery : public ServiceTest {
  protected:
    void SetUp() override {
        ServiceTest::SetUp();
        m_Sim.SetNvItem(7, "10", "{\"value\":[1,2]}");
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // service.
        ASSERT_NE(Wenk::GetService(), nullptr);
    }

    // What one query leaves behind. The result and the error are separate: a known command on a
    // port without a phone gives result 1 together with error 1.
    struct Outcome {
        std::int32_t result;
        std::int32_t error;
        std::string answer;
    };
    // Each call uses a new CGenericQuery, so whatever carries over from one request to the next,
    // such as a started port or changed default flags, is kept outside the query object.
    static Outcome Run(const std::string& request) {
        // The cases never expect -1, so a result or error that the query did not write fails the
        // comparison.
        Outcome outcome{-1, -1, "untouched"};
        outcome.answer.clear();
        CGenericQuery query;
        outcome.result = query.Run(request, outcome.answer, outcome.error);
        return outcome;
    }
};

TEST_F(GenericQuery, CommandsAndTheirErrors) {
    struct Case {
        const char* request;
        std::int32_t result;
        std::int32_t error;
        const char* answer;
    };
    // The command nvGetItemDefintion is spelled differently from the bus method
    // nvGetItemDefinition, and this spelling is the one expected to be recognised. A set that
    // succeeds has an empty answer, so an empty answer alone is no sign of failure here.
    const Case cases[] = {
        {R"({"diagId":"3", "request" : {"cmd":"nvReadItem", "nvItemNameOrId":"10"}})", 1, 0, R"({"value":[1,2]})"},
        {R"({"diagId":"3", "request" : {"cmd":"nvGetItemDefintion", "nvItemNameOrId":"10"}})", 1, 0,
         "definition of 10"},
        {R"({"diagId":"3", "request" : {"cmd":"nvSetItem", "nvItemNameOrId":"11", "valueList":"5"}})", 1, 0, ""},
        // Commands match exactly.
        {R"({"diagId":"3", "request" : {"cmd":"nvReadItem ", "nvItemNameOrId":"10"}})", 0, 1, ""},
        {R"({"diagId":"3", "request" : {"cmd":"NVREADITEM", "nvItemNameOrId":"10"}})", 0, 1, ""},
        {R"({"diagId":"3", "request" : {"nvItemNameOrId":"10"}})", 0, 1, ""},
        {"not json at all", 0, 1, ""},
        // A port without a phone.
        {R"({"diagId":"44", "request" : {"cmd":"nvReadItem", "nvItemNameOrId":"10"}})", 1, 1, ""},
        {R"({"diagId":"44", "request" : {"cmd":"nvSetItem", "nvItemNameOrId":"10"}})", 1, 1, ""},
    };
    // The rows share one simulated bus with no reset between them, and the checks after the loop
    // depend on what the read and set rows did.
    for (const Case& c : cases) {
        const Outcome outcome = Run(c.request);
        EXPECT_EQ(outcome.result, c.result) << c.request;
        EXPECT_EQ(outcome.error, c.error) << c.request;
        EXPECT_EQ(outcome.answer, c.answer) << c.request;
    }
    // Subscription and index default to 0; the item was set as given.
    EXPECT_EQ(Count("Device Config Service#7:nvReadItem(10, 0, 0"), 1u);
    // The value is read from the simulator and not through another query, so it shows that the set
    // reached the device.
    EXPECT_EQ(m_Sim.NvItem(7, "11"), "5");
}

TEST_F(GenericQuery, APortIsStartedFirst) {
    // Without this check, finding a port object after the query would not prove that the query had
    // started it.
    ASSERT_EQ(GetWenkStore()->get_diag(kPort), nullptr);
    const Outcome outcome =
        Run(R"({"diagId":"3", "request" : {"cmd":"nvReadItem", "nvItemNameOrId":"10", "subscriptionId":1, "index":2}})");
    EXPECT_EQ(outcome.error, 0);
    EXPECT_NE(GetWenkStore()->get_diag(kPort), nullptr);
    EXPECT_EQ(Count("Device Config Service#7:nvReadItem(10, 1, 2"), 1u);
}

TEST_F(GenericQuery, AFailedPortOperationIsAnError) {
    MethodFault fault;
    fault.kind = ReplyFault::AppException;
    for (const char* method : {"nvReadItem", "nvGetItemDefinition", "nvSetItem"}) {
        // Clearing first leaves only this round's fault in place, so each command fails through
        // its own bus method.
        m_Sim.ClearFaults();
        m_Sim.SetMethodFault(std::string("Device Config Service:") + method, fault);
        // Only the definition command differs from its bus method; the other two names serve as
        // both.
        const std::string command = std::string(method) == "nvGetItemDefinition" ? "nvGetItemDefintion" : method;
        const Outcome outcome =
            Run(R"({"diagId":"3", "request" : {"cmd":")" + command + R"(", "nvItemNameOrId":"10"}})");
        // The result stays 1 because the command was recognised; only the error tells that the
        // port operation failed.
        EXPECT_EQ(outcome.result, 1) << method;
        EXPECT_EQ(outcome.error, 1) << method;
    }
}

TEST_F(GenericQuery, DefaultParametersChangeOnlyTheMembersGiven) {
    CWenk_Intf_DB& store = *GetWenkStore();
    // All three flags start as true, so a query that reset the members it was not given would be
    // caught by the checks below.
    ConnectionFlags flags;
    flags.enableHdlcOnly = true;
    flags.enableDefaultVstrConfiguration = true;
    flags.openVstrPort = true;
    store.set_connection_flags(flags);
    const Outcome outcome = Run(R"({"diagId":"3", "request" : {"cmd":"SetDiagDefaultParams", "enableHDLCOnly":"false"}})");
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.error, 0);
    EXPECT_TRUE(outcome.answer.empty());
    const ConnectionFlags now = store.get_connection_flags();
    EXPECT_FALSE(now.enableHdlcOnly);
    EXPECT_TRUE(now.enableDefaultVstrConfiguration);
    EXPECT_TRUE(now.openVstrPort);
    // Diag services started afterwards use them.
    Run(R"({"request" : {"cmd":"SetDiagDefaultParams", "enableVstrConf":false, "openVstrPort":"FALSE"}})");
    // This command needs the port, so it starts the diag service, and the simulator then holds the
    // options the service was opened with.
    Run(R"({"diagId":"3", "request" : {"cmd":"nvGetItemDefintion", "nvItemNameOrId":"10"}})");
    const auto options = m_Sim.DiagOptions(7);
    ASSERT_TRUE(options.has_value());
    // This flag was switched off by the first query and the other two by the second, so the
    // changes add up. The text "false", the JSON value false and the text "FALSE" all have to
    // work.
    EXPECT_FALSE(options->enableHdlcOnly);
    EXPECT_FALSE(options->enableDefaultVstrConfiguration);
    EXPECT_FALSE(options->openVstrPort);
}

TEST_F(GenericQuery, TheTransportObjectWrapsTheRequestWithItsPort) {
    Diag_FTM_WENK_V2& transport = StartedTransport();
    const std::string answer = R"({"value":[1,2]})";
    // The request names no diagId. The transport has to add its own port, or the query would not
    // reach the device that holds item 10.
    const char* request = R"({"cmd":"nvReadItem", "nvItemNameOrId":"10"})";
    struct Case {
        std::uint32_t capacity;
        bool ok;
        std::int32_t error;
    };
    // The answer has 15 characters and needs a terminating zero, so a capacity of 15 is refused
    // while 16 is just enough.
    for (const Case& c : {Case{static_cast<std::uint32_t>(answer.size()), false, 1},
                          Case{static_cast<std::uint32_t>(answer.size() + 1), true, 0}, Case{64, true, 0}}) {
        // The buffer is larger than the largest capacity, 64, so the byte just past the capacity
        // can be examined.
        char buffer[80];
        std::memset(buffer, '#', sizeof buffer);
        std::uint32_t size = c.capacity;
        std::int32_t error = -1;
        EXPECT_EQ(transport.GenericQuery(request, &size, buffer, error), c.ok) << c.capacity;
        EXPECT_EQ(error, c.error) << c.capacity;
        // The size goes in as the capacity and comes back as the answer's length without the
        // terminator, even on refusal: 15 comes back for a capacity of 15, and a caller has to add
        // one.
        EXPECT_EQ(size, answer.size()) << c.capacity;
        if (c.ok) {
            EXPECT_EQ(std::string(buffer), answer);
            // The whole buffer given was zeroed first.
            EXPECT_EQ(buffer[c.capacity - 1], '\0');
            EXPECT_EQ(buffer[c.capacity], '#');
        } else {
            EXPECT_EQ(buffer[0], '#');
        }
    }
    // A query without an answer reports failure, whatever it did.
    char buffer[32];
    std::uint32_t size = sizeof buffer;
    std::int32_t error = -1;
    EXPECT_FALSE(transport.GenericQuery(R"({"cmd":"nvSetItem", "nvItemNameOrId":"12", "valueList":"7"})", &size,
                                        buffer, error));
    EXPECT_EQ(error, 1);
    EXPECT_EQ(size, 0u);
    // The item was written although the call returned false, so the return value does not tell
    // whether a set took effect.
    EXPECT_EQ(m_Sim.NvItem(7, "12"), "7");
    EXPECT_FALSE(transport.GenericQuery(nullptr, &size, buffer, error));
    EXPECT_FALSE(transport.GenericQuery(request, nullptr, buffer, error));
    // An answer that the failed operation left is not a result.
    MethodFault fault;
    fault.kind = ReplyFault::AppException;
    m_Sim.SetMethodFault("Device Config Service:nvGetItemDefinition", fault);
    // The earlier queries left 0 in size. Without the reset this call could fail for lack of room
    // and not because of the fault.
    size = sizeof buffer;
    EXPECT_FALSE(transport.GenericQuery(R"({"cmd":"nvGetItemDefintion", "nvItemNameOrId":"10"})", &size, buffer,
                                        error));
    EXPECT_EQ(error, 1);
}

}  // namespace
}  // namespace wenk_test
