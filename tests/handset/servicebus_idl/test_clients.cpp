// The four generated clients against scripted reply bytes: what they send
// (the bytes of the bus's examples), and what each kind of reply makes a call
// do, one table per behaviour across the registration, device-manager,
// diagnostic and device-configuration clients.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <thrift/Thrift.h>
#include <thrift/TApplicationException.h>
#include <thrift/protocol/TMultiplexedProtocol.h>
#include <thrift/protocol/TProtocolException.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TSocket.h>
#include <thrift/transport/TTransportException.h>

#include "DeviceConfigService.h"
#include "DeviceManager.h"
#include "DiagService.h"
#include "ServiceBusIdl.h"
#include "ServiceBusProtocol.h"
#include "WenkService.h"
#include "servicebus_test/loopback.h"
#include "servicebus_test/wire.h"

namespace {

using apache::thrift::TApplicationException;
using apache::thrift::protocol::TProtocolException;
using apache::thrift::transport::TTransportException;
using sbtest::Bytes;
using sbtest::Hex;
using sbtest::Reply;
using sbtest::Scripted;

using Wenk = Scripted<Rvo::WenkServiceClient>;
using Manager = Scripted<Rvo::DeviceManagerClient>;
using Diag = Scripted<Rvo::DiagServiceClient>;
using Config = Scripted<Rvo::DeviceConfigServiceClient>;

// Field 1 of a reply: AppException(13, "x").
std::string AppExceptionField() {
    // Two levels are open here, and the single stop byte closes just the exception struct. The
    // holder around it stays open, so the fragment can go before or after a result field in the
    // same reply.
    return Bytes().Field(sbtest::kStruct, 1).Field(sbtest::kI32, 1).I32(13).Field(sbtest::kString, 2).Str("x").Stop();
}

// A DiagPacket with its error code and payload set.
std::string Packet(std::int32_t errorCode, const std::string& payload) {
    // Fields 1 and 10 are enough for the reader to accept a packet. The stop byte ends the struct,
    // so the text can follow a struct field header or be joined to others as list elements.
    return Bytes().Field(sbtest::kI32, 1).I32(errorCode).Field(sbtest::kString, 10).Str(payload).Stop();
}

// Gives a list one comparable text: the count, then each payload after a space. An empty payload
// still adds its space, so two packets holding "kept" and nothing give "2 packets kept " with a
// trailing blank.
std::string Describe(const std::vector<Rvo::DiagPacket>& packets) {
    std::string out = std::to_string(packets.size()) + " packets";
    for (const auto& p : packets) {
        out += " " + p.binaryPayload;
    }
    return out;
}

// One row of a table. The call is stored unrun so that whatever it throws arises inside the
// runner, and expected holds either the text the call returns or the text its exception is turned
// into.
struct Case {
    std::string label;
    std::function<std::string()> call;
    std::string expected;
};

// Runs the rows in order, each with its own scripted client, so no row depends on another. EXPECT
// lets the remaining rows run after a mismatch, and the label tells which row differed.
void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // Outcome folds both endings into one string: a normal return gives the call's own text,
        // an exception gives its type, number and, for some types, message, as in "AppException 13
        // x".
        EXPECT_EQ(sbtest::Outcome(c.call), c.expected) << c.label;
    }
}

// ---------------------------------------------------------------------------
// What the clients send
// ---------------------------------------------------------------------------

// The argument struct of a sent message: what follows its header (version
// word, name, sequence id).
std::string ArgumentBytes(const std::string& sent) {
    // The header is the version word (4 bytes), the name's length prefix (4), the name itself and
    // the sequence id (4). A name of 25 bytes thus puts the arguments at offset 37. The name is
    // measured as sent, so a service prefix is counted too.
    const std::size_t header = 4 + 4 + sbtest::ReadMessage(sent).name.size() + 4;
    return Hex(sent.substr(header));
}

TEST(Clients, RegistrationSendsTheClientNameAndReturnsTheApplicationPort) {
    // The reply is spelled out as raw bytes so the number does not rest on the helper's encoding:
    // type 08 (i32), field id 0, then 00 00 C7 38, which is 12 * 4096 + 7 * 256 + 56 = 51000.
    Wenk wenk(Reply("registerClient", Bytes({0x08, 0x00, 0x00, 0x00, 0x00, 0xC7, 0x38})), "WENK Service");
    EXPECT_EQ(wenk->registerClient("abc"), 51000);
    // The request carries the service name and a colon before the method, while the scripted reply
    // names the bare method. Both must hold for the multiplexed client to send correctly and still
    // recognise its answer.
    EXPECT_EQ(Hex(wenk.sent()), Hex(Bytes()
                                        .Message("WENK Service:registerClient", sbtest::kCall, 0)
                                        .Raw({0x0B, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x61, 0x62, 0x63, 0x00})));
    // The call has to consume its reply to the last byte; a leftover would be taken for the start
    // of the next message on the same connection.
    EXPECT_EQ(wenk.unread(), 0u);

    // A negative number must come back with its sign, since the result is a signed i32 and the
    // client does not judge its range.
    Wenk empty(Reply("registerClient", Bytes().Field(sbtest::kI32, 0).I32(-2)), "WENK Service");
    EXPECT_EQ(empty->registerClient(""), -2);
    // An empty name is still written as field 1 with length zero, not left out of the argument
    // struct.
    EXPECT_EQ(Hex(sbtest::ReadMessage(empty.sent()).body.Find(1)->value.bytes), "");
}

TEST(Clients, DiagnosticRawRequestSendsTheBytesOfTheExample) {
    // The length is given because the payload ends in a zero byte; built from the literal alone,
    // the string would stop there and hold two bytes instead of three.
    const std::string payload("\x4B\x0B\x00", 3);
    Diag diag(Reply("sendRawRequest", Bytes().Field(sbtest::kStruct, 0).Append(Packet(0, "reply"))), "Diag Service#1");
    Rvo::DiagReturns returns;
    // The setter also marks the field as present. A plain assignment to an optional Thrift field
    // leaves that mark unset, and the writer would then omit the flags from returnConfig.
    returns.__set_flags(Rvo::DiagReturnFlags::BINARY_PAYLOAD);
    Rvo::DiagPacket packet;
    diag->sendRawRequest(packet, payload, returns, 1000);
    EXPECT_EQ(packet.binaryPayload, "reply");
    EXPECT_EQ(packet.errorCode, Rvo::ErrorCode::DEVICE_NO_ERROR);
    // Integers travel with the high byte first: the flag is 00 00 00 80 (128) and the timeout 00
    // 00 03 E8 (1000). The zero after the flag closes returnConfig, the last one closes the
    // arguments.
    EXPECT_EQ(Hex(diag.sent()),
              Hex(Bytes()
                      .Message("Diag Service#1:sendRawRequest", sbtest::kCall, 0)
                      .Raw({0x0B, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x4B, 0x0B, 0x00,  // request
                            0x0C, 0x00, 0x02, 0x08, 0x00, 0x01, 0x00, 0x00, 0x00, 0x80, 0x00,  // returnConfig
                            0x08, 0x00, 0x03, 0x00, 0x00, 0x03, 0xE8,  // timeout
                            0x00})));
}

TEST(Clients, DeviceManagerSendsStringsMapsAndListsAsTheExamplesShow) {
    Manager create(Reply("createService", Bytes().Field(sbtest::kString, 0).Str("Diag Service#1")), "Device Manager");
    std::string channel;
    create->createService(channel, "Diag Service", 1);
    EXPECT_EQ(channel, "Diag Service#1");
    // The second argument is a 64-bit integer (type 0A), so the 1 takes eight bytes although a
    // small literal is passed.
    EXPECT_EQ(Hex(create.sent()),
              Hex(Bytes()
                      .Message("Device Manager:createService", sbtest::kCall, 0)
                      .Field(sbtest::kString, 1)
                      .Str("Diag Service")
                      .Raw({0x0A, 0x00, 0x02, 0, 0, 0, 0, 0, 0, 0, 1, 0x00})));

    // A list result of no strings: element type, then a count of zero. The same reply text serves
    // the three managers below, each of which reads it from the start on its own scripted
    // transport.
    const std::string files = Reply("saveLogFilesWithFilenames", Bytes().Field(sbtest::kList, 0).U8(sbtest::kString).I32(0));
    Manager save(files);
    // The old entry shows that an empty result clears the caller's list instead of leaving it or
    // appending to it.
    std::vector<std::string> saved{"stale"};
    save->saveLogFilesWithFilenames(saved, {{5, "a.log"}});
    EXPECT_TRUE(saved.empty());
    // Read in order: map field 1 (0D 00 01), key type i64 (0A), value type string (0B), one entry,
    // key 5 in eight bytes, length 5, the letters of a.log, then the stop byte.
    EXPECT_EQ(ArgumentBytes(save.sent()), "0D 00 01 0A 0B 00 00 00 01 00 00 00 00 00 00 00 05 00 00 00 05 61 2E 6C 6F 67 00");
    Manager saveNone(files);
    saveNone->saveLogFilesWithFilenames(saved, {});
    // An empty map keeps its key and value types and has a count of zero; the field is not
    // dropped.
    EXPECT_EQ(ArgumentBytes(saveNone.sent()), "0D 00 01 0A 0B 00 00 00 00 00");
    Manager saveOrdered(files);
    // The keys are given out of order on purpose: the map sorts them as signed numbers, so -1 is
    // sent before 9.
    saveOrdered->saveLogFilesWithFilenames(saved, {{9, "b"}, {-1, "a"}});
    const auto map = sbtest::ReadMessage(saveOrdered.sent()).body.Find(1)->value;
    // The parsed map lists keys and values in turn, so two entries make four elements and the keys
    // sit at 0 and 2. ASSERT stops the test before those indexes could run past the end.
    ASSERT_EQ(map.elements.size(), 4u);
    EXPECT_EQ(map.elements[0].integer, -1);
    EXPECT_EQ(map.elements[2].integer, 9);

    const std::string status = Reply("enableFunctionLog", Bytes().Field(sbtest::kI32, 0).I32(0));
    Manager enable(status);
    EXPECT_EQ(enable->enableFunctionLog(2, {1, 3}, {}), Rvo::ErrorCode::DEVICE_NO_ERROR);
    // The second argument goes out as a list of i32 (0F, then 08) with its count and values. The
    // default return config is a struct with no fields: 0C 00 03 followed at once by its stop
    // byte.
    EXPECT_EQ(ArgumentBytes(enable.sent()), "0A 00 01 00 00 00 00 00 00 00 02 0F 00 02 08 00 00 00 02 00 00 00 01 00 00 00 03 "
                                   "0C 00 03 00 00");
    Manager enableNone(status);
    enableNone->enableFunctionLog(2, {}, {});
    EXPECT_EQ(ArgumentBytes(enableNone.sent()), "0A 00 01 00 00 00 00 00 00 00 02 0F 00 02 08 00 00 00 00 0C 00 03 00 00");

    // A list of i64 with one element, 7. The three handles put in beforehand must all be gone
    // afterwards, so the result replaces the list rather than overwriting its first entry.
    Manager devices(Reply("getDevicesForService", Bytes({0x0F, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 7})));
    std::vector<std::int64_t> handles{1, 2, 3};
    devices->getDevicesForService(handles, "Diag Service");
    EXPECT_EQ(handles, std::vector<std::int64_t>{7});
}

TEST(Clients, DeviceConfigurationWritesTheIndexAsOneByteAndTheReturnConfigAsAStruct) {
    Config config(Reply("nvReadItem", Bytes().Field(sbtest::kStruct, 0).Field(sbtest::kI32, 1).I32(0)
                                          .Field(sbtest::kString, 4).Str("{}").Stop()));
    Rvo::NvReturns returns;
    returns.__set_flags(Rvo::NvReturnFlags::JSON_TEXT);
    Rvo::NvData data;
    config->nvReadItem(data, "550", 1, -2, returns);
    EXPECT_EQ(data.parsedJson, "{}");
    const auto body = sbtest::ReadMessage(config.sent()).body;
    // The fields are looked up by position below, so their count has to be settled first.
    ASSERT_EQ(body.fields.size(), 4u);
    // The index is a signed single byte on the wire: -2 travels as FE and has to be read back as
    // -2, not as 254.
    EXPECT_EQ(body.fields[2].value.type, sbtest::kByte);
    EXPECT_EQ(body.fields[2].value.integer, -2);
    EXPECT_EQ(sbtest::Describe(body.fields[3].value), "struct");
    // The enum member is sent as its number, here 3, in field 1 of the nested struct.
    EXPECT_EQ(body.fields[3].value.Find(1)->value.integer, 3);
}

// ---------------------------------------------------------------------------
// What replies make a call do
// ---------------------------------------------------------------------------

TEST(Replies, AnAppExceptionAloneIsThrownAndLeavesTheCallersResultAsItWas) {
    const std::string e = AppExceptionField();
    RunCases({
        {"getDataQueueItems",
         [&] {
             Diag diag(Reply("getDataQueueItems", e));
             // Two packets, the first one marked, reveal both a cleared list and a replaced
             // element. The exception is caught inside the call because the list has to be
             // examined after the throw.
             std::vector<Rvo::DiagPacket> packets(2);
             packets[0].binaryPayload = "kept";
             try {
                 diag->getDataQueueItems(packets, "q", 5, 0);
             } catch (const Rvo::AppException&) {
                 return Describe(packets);
             }
             return std::string("no exception");
         },
         "2 packets kept "},
        {"loadPakrinFile", [&] { Diag diag(Reply("loadPakrinFile", e)); diag->loadPakrinFile("p"); return std::string("returned"); },
         "AppException 13 x"},
        {"startLogging", [&] { Manager m(Reply("startLogging", e)); return std::to_string(m->startLogging()); },
         "AppException 13 x"},
        {"getDeviceList",
         [&] {
             Manager m(Reply("getDeviceList", e));
             // Results returned through a reference are the ones at risk of being emptied early,
             // so the size before the call is compared with the size after the exception.
             std::vector<Rvo::DeviceInfo> devices(3);
             try {
                 m->getDeviceList(devices);
             } catch (const Rvo::AppException&) {
                 return std::to_string(devices.size()) + " devices";
             }
             return std::string("no exception");
         },
         "3 devices"},
        {"backupToXnvk",
         [&] {
             Config c(Reply("backupToXnvk", e));
             std::string text;
             c->backupToXnvk(text, "000000", false, 0, "");
             return text;
         },
         "AppException 13 x"},
    });
}

TEST(Replies, AResultWinsOverAnExceptionThatCameWithIt) {
    const std::string e = AppExceptionField();
    RunCases({
        {"startLogging",
         [&] {
             // Here the result comes before the exception in the reply, and in the next row after
             // it. The client reads the whole holder and then looks at the result first, so the
             // order on the wire must not matter.
             Manager m(Reply("startLogging", Bytes().Field(sbtest::kI32, 0).I32(0).Append(e)));
             return std::to_string(m->startLogging());
         },
         "0"},
        {"restoreFromXnvk",
         [&] {
             // The exception is read first, yet 16 is returned, so reading it must not end the
             // call by itself.
             Config c(Reply("restoreFromXnvk", Bytes().Append(e).Field(sbtest::kI32, 0).I32(16)));
             return std::to_string(c->restoreFromXnvk("<x/>", "000000", false, false, 0, ""));
         },
         "16"},
        {"getDataQueueItems",
         [&] {
             // The same rule for a result handed back through a reference: the one packet arrives
             // in the caller's list and nothing is thrown.
             Diag d(Reply("getDataQueueItems",
                          Bytes().Field(sbtest::kList, 0).U8(sbtest::kStruct).I32(1).Append(Packet(0, "p")).Append(e)));
             std::vector<Rvo::DiagPacket> packets;
             d->getDataQueueItems(packets, "q", 1, 0);
             return Describe(packets);
         },
         "1 packets p"},
    });
}

TEST(Replies, AnExceptionFieldThatIsNotDeclaredIsSkipped) {
    const std::string e = AppExceptionField();
    // A complete error struct in field 0, with its number in field 1 and its text in field 2.
    // Joined before or after the exception field, it shows that skipping consumes exactly that
    // field and leaves the reader aligned.
    const std::string error =
        Bytes().Field(sbtest::kStruct, 0).Field(sbtest::kI32, 1).I32(8).Field(sbtest::kString, 2).Str("gone").Stop();
    RunCases({
        {"DiagService.getLastError",
         [&] {
             Diag d(Reply("getLastError", Bytes().Append(e).Append(error)));
             Rvo::ErrorType last;
             d->getLastError(last);
             return last.errorString;
         },
         "gone"},
        {"DeviceConfigService.getLastError",
         [&] {
             Config c(Reply("getLastError", Bytes().Append(error).Append(e)));
             Rvo::ErrorType last;
             c->getLastError(last);
             return last.errorString;
         },
         "gone"},
        {"DeviceManager.getLastError alone",
         [&] {
             // With the undeclared field skipped nothing is left, neither a result nor an
             // exception the method knows. The client then reports a missing result (number 5)
             // instead of returning the untouched struct.
             Manager m(Reply("getLastError", e));
             Rvo::ErrorType last;
             m->getLastError(last);
             return last.errorString;
         },
         "TApplicationException 5 getLastError failed: unknown result"},
        {"attachToLogSession",
         [&] {
             Manager m(Reply("attachToLogSession", Bytes().Append(e).Field(sbtest::kString, 0).Str("s1")));
             std::string session;
             m->attachToLogSession(session, 1, "log");
             return session;
         },
         "s1"},
        {"registerClient",
         [&] {
             Wenk w(Reply("registerClient", Bytes().Field(sbtest::kI32, 0).I32(51000).Append(e)));
             return std::to_string(w->registerClient("abc"));
         },
         "51000"},
    });
}

TEST(Replies, ExceptionMessagesAreThrownUnchanged) {
    // Builds a whole message, since its type is exception and not reply. Its body is the standard
    // application exception struct: the text in field 1, the number in field 2, with the stop byte
    // added here.
    const auto exception = [](const char* method) {
        return Bytes()
            .Message(method, sbtest::kException)
            .Field(sbtest::kString, 1)
            .Str("server says no")
            .Field(sbtest::kI32, 2)
            .I32(TApplicationException::INTERNAL_ERROR)
            .Stop()
            .str();
    };
    const std::string internal = "TApplicationException 6 server says no";
    RunCases({
        {"registerClient", [&] { Wenk w(exception("registerClient")); return std::to_string(w->registerClient("a")); },
         internal},
        {"createService",
         [&] {
             Manager m(exception("createService"));
             std::string s;
             m->createService(s, "Diag Service", 1);
             return s;
         },
         internal},
        {"getDevice", [&] { Diag d(exception("getDevice")); return std::to_string(d->getDevice()); }, internal},
        {"nvIsItemSupported",
         [&] { Config c(exception("nvIsItemSupported")); return std::to_string(c->nvIsItemSupported("1", 0)); },
         internal},
    });
}

TEST(Replies, AForeignReplyIsSkippedAndNeverYieldsItsResult) {
    // A reply of another type, or under another name, carrying a result the
    // call must not take. The generated code skips it and reads on: the call
    // fails when the bytes end (or at the next message's header).
    const std::string result = Bytes().Field(sbtest::kI32, 0).I32(51000).Stop();
    // Right name, wrong message type. The next text has the right type and the wrong name, so each
    // of the two checks is met on its own.
    const std::string asCall = Bytes().Message("registerClient", sbtest::kCall).Append(result);
    const std::string renamed = Bytes().Message("getWenkApplicationPort", sbtest::kReply).Append(result);
    const std::string endOfFile = "TTransportException " + std::to_string(TTransportException::END_OF_FILE);
    const std::string invalid = "TProtocolException " + std::to_string(TProtocolException::INVALID_DATA);
    RunCases({
        {"registerClient answered by a CALL", [&] { Wenk w(asCall); return std::to_string(w->registerClient("a")); },
         endOfFile},
        {"registerClient answered under another name",
         [&] { Wenk w(renamed); return std::to_string(w->registerClient("a")); }, endOfFile},
        {"registerClient, a foreign reply, then its own",
         [&] {
             // After the skip the client does not look for a new message header; it reads the
             // result struct straight from the following bytes. The second message begins with
             // 0x80, which is no field type, so the call ends with invalid data and the 7 is not
             // returned.
             Wenk w(renamed + Reply("registerClient", Bytes().Field(sbtest::kI32, 0).I32(7)));
             return std::to_string(w->registerClient("a"));
         },
         invalid},
        {"getDeviceMode under another name",
         [&] {
             // The foreign result has the type and field id the call expects, so only the name
             // keeps 51000 from being returned as a mode.
             Manager m(Bytes().Message("getDeviceList", sbtest::kReply).Append(result));
             return std::to_string(m->getDeviceMode(1));
         },
         endOfFile},
        {"getPakrinState as ONEWAY",
         [&] {
             Diag d(Bytes().Message("getPakrinState", sbtest::kOneway).Append(result));
             return std::to_string(d->getPakrinState());
         },
         endOfFile},
        {"efsIsReady under another name",
         [&] {
             // The foreign answer says true, which would be a believable result for this call as
             // well; the end-of-file error shows it was dropped.
             Config c(Bytes().Message("efsIsFile", sbtest::kReply).Field(sbtest::kBool, 0).U8(1).Stop());
             return std::to_string(c->efsIsReady());
         },
         endOfFile},
    });
}

TEST(Replies, ListResultsReplaceTheCallersListWhateverElementTypeTheHeaderNames) {
    // The element type and the count are stated apart from the element bytes, so a header can name
    // a type that the bytes do not have.
    const auto list = [](std::uint8_t element, int count, const std::string& elements) {
        return Bytes().Field(sbtest::kList, 0).U8(element).I32(count).Append(elements).str();
    };
    const std::string two = Packet(0, "a") + Packet(1, "b");
    RunCases({
        {"getDataQueueItems, none",
         [&] {
             Diag d(Reply("getDataQueueItems", list(sbtest::kStruct, 0, "")));
             std::vector<Rvo::DiagPacket> packets(4);
             d->getDataQueueItems(packets, "q", 10, 0);
             return Describe(packets);
         },
         "0 packets"},
        {"getAllResponsesAsync, two named as i32",
         [&] {
             // The generated reader knows the element type from the interface and reads two
             // packets, although the header says i32. The list of five shrinks to these two.
             Diag d(Reply("getAllResponsesAsync", list(sbtest::kI32, 2, two)));
             std::vector<Rvo::DiagPacket> packets(5);
             d->getAllResponsesAsync(packets, 9, {}, 100);
             return Describe(packets);
         },
         "2 packets a b"},
        {"getDeviceList, none",
         [&] {
             Manager m(Reply("getDeviceList", list(sbtest::kStruct, 0, "")));
             std::vector<Rvo::DeviceInfo> devices(2);
             m->getDeviceList(devices);
             return std::to_string(devices.size());
         },
         "0"},
        {"getDevicesForService, i64 named as string",
         [&] {
             // The eight bytes of 7 are read as an i64. Taken as the string the header names,
             // their first four bytes would be a length of zero.
             Manager m(Reply("getDevicesForService", list(sbtest::kString, 1, Bytes().I64(7))));
             std::vector<std::int64_t> handles{1, 2};
             m->getDevicesForService(handles, "Diag Service");
             return std::to_string(handles.size()) + ":" + std::to_string(handles.at(0));
         },
         "1:7"},
        {"nvGetAllItems, none",
         [&] {
             Config c(Reply("nvGetAllItems", list(sbtest::kStruct, 0, "")));
             std::vector<Rvo::NvItem> items(3);
             c->nvGetAllItems(items);
             return std::to_string(items.size());
         },
         "0"},
        {"efsGetDirectoryContents, one named as bool",
         [&] {
             // A bool takes one byte, the element here many more; the item is still read field by
             // field up to its stop byte.
             Config c(Reply("efsGetDirectoryContents",
                            list(sbtest::kBool, 1, Bytes().Field(sbtest::kI32, 1).I32(1).Field(sbtest::kString, 2).Str("f").Stop())));
             std::vector<Rvo::EfsItem> items;
             c->efsGetDirectoryContents(items, "/", 0);
             return items.at(0).name + " " + std::to_string(items.at(0).type);
         },
         "f 1"},
    });
}

TEST(Replies, StatusesAndModesPassNumbersThroughThatNoMemberHas) {
    // An i32 is turned into the enum without a check against its members, so callers have to
    // expect numbers outside the enum, negative ones included.
    RunCases({
        {"getDeviceMode 3", [] { Manager m(Reply("getDeviceMode", Bytes().Field(sbtest::kI32, 0).I32(3))); return std::to_string(m->getDeviceMode(1)); }, "3"},
        {"resetPhone 42", [] { Manager m(Reply("resetPhone", Bytes().Field(sbtest::kI32, 0).I32(42))); return std::to_string(m->resetPhone(1, 0)); }, "42"},
        {"pdcWriteMbn -7", [] { Config c(Reply("pdcWriteMbn", Bytes().Field(sbtest::kI32, 0).I32(-7))); return std::to_string(c->pdcWriteMbn(0, "")); }, "-7"},
        {"getPakrinState 9", [] { Diag d(Reply("getPakrinState", Bytes().Field(sbtest::kI32, 0).I32(9))); return std::to_string(d->getPakrinState()); }, "9"},
        {"getProtocolList protocolType 42",
         [] {
             // The same holds for an enum inside a record: field 4 of the one list element carries
             // 42 and keeps it.
             Manager m(Reply("getProtocolList", Bytes().Field(sbtest::kList, 0).U8(sbtest::kStruct).I32(1)
                                                    .Field(sbtest::kI32, 4).I32(42).Stop()));
             std::vector<Rvo::ProtocolInfo> protocols;
             m->getProtocolList(protocols, 1);
             return std::to_string(protocols.at(0).protocolType);
         },
         "42"},
    });
}

TEST(Replies, ARecordWithoutItsRequiredFieldFailsTheCall) {
    // The struct is well formed and closed, but has just its number and no text in field 2. The
    // reader notices the gap once it reaches the stop byte, so the call fails instead of returning
    // a half-filled error.
    const std::string partial = Bytes().Field(sbtest::kStruct, 0).Field(sbtest::kI32, 1).I32(4).Stop();
    const std::string invalid = "TProtocolException " + std::to_string(TProtocolException::INVALID_DATA);
    // Generic because the three clients are unrelated types that share this method's name and
    // signature.
    const auto last = [](auto& scripted) {
        Rvo::ErrorType error;
        scripted->getLastError(error);
        return error.errorString;
    };
    RunCases({
        {"DiagService", [&] { Diag d(Reply("getLastError", partial)); return last(d); }, invalid},
        {"DeviceConfigService", [&] { Config c(Reply("getLastError", partial)); return last(c); }, invalid},
        {"DeviceManager", [&] { Manager m(Reply("getLastError", partial)); return last(m); }, invalid},
        {"an AppException without its text",
         [] {
             // The exception struct is held to the same rule: without its text the caller gets a
             // protocol error and not an AppException with code 13.
             Manager m(Reply("startLogging", Bytes().Field(sbtest::kStruct, 1).Field(sbtest::kI32, 1).I32(13).Stop()));
             return std::to_string(m->startLogging());
         },
         invalid},
    });
}


TEST(Replies, NestingOf64IsReadAnd65Fails) {
    // The result holder is level 1, a packet in its list level 2.
    const auto items = [](int levels) {
        // The stop byte closes the packet around the nested field, which the packet does not know
        // and therefore skips.
        return Reply("getDataQueueItems", Bytes().Field(sbtest::kList, 0).U8(sbtest::kStruct).I32(1)
                                              .Append(sbtest::NestedUnknown(levels)).Stop());
    };
    // An unknown field of the holder itself is skipped from level 2 on.
    const auto skipped = [](int levels) {
        return Reply("registerClient", Bytes().Append(sbtest::NestedUnknown(levels)).Field(sbtest::kI32, 0).I32(1));
    };
    const std::string depth = "TProtocolException " + std::to_string(TProtocolException::DEPTH_LIMIT);
    const auto fetch = [](const std::string& reply) {
        Diag d(reply);
        std::vector<Rvo::DiagPacket> packets;
        d->getDataQueueItems(packets, "q", 1, 0);
        return Describe(packets);
    };
    const auto port = [](const std::string& reply) {
        Wenk w(reply);
        return std::to_string(w->registerClient("a"));
    };
    // The counts follow from the starting level. Inside a packet two levels are used, so 62 more
    // reach 64 and 63 more reach 65. Directly in the holder one level is used, so 63 is the last
    // that passes and the result after it is still read.
    RunCases({
        {"packet nesting 62", [&] { return fetch(items(62)); }, "1 packets "},
        {"packet nesting 63", [&] { return fetch(items(63)); }, depth},
        {"skipped nesting 63", [&] { return port(skipped(63)); }, "1"},
        {"skipped nesting 64", [&] { return port(skipped(64)); }, depth},
    });
}

TEST(Replies, LengthPrefixesAboveTheLimitsFailTheCall) {
    const std::string sizeLimit = "TProtocolException " + std::to_string(TProtocolException::SIZE_LIMIT);
    RunCases({
        {"a list of 2^31 - 1 packets",
         [] {
             // The count is the largest a signed i32 can hold and no element follows. A size-limit
             // error, not an end of file, shows that the count is refused before any packet is
             // read.
             Diag d(Reply("getDataQueueItems", Bytes().Field(sbtest::kList, 0).U8(sbtest::kStruct).I32(0x7FFFFFFF)));
             std::vector<Rvo::DiagPacket> packets;
             d->getDataQueueItems(packets, "q", 1, 0);
             return Describe(packets);
         },
         sizeLimit},
        {"a 2 GiB channel name",
         [] {
             // In place of a string there is just its length prefix; it has to be refused before
             // room for the text is made.
             Manager m(Reply("createService", Bytes().Field(sbtest::kString, 0).I32(0x7FFFFFFF)));
             std::string name;
             m->createService(name, "Diag Service", 1);
             return name;
         },
         sizeLimit},
        {"a 2 GiB message name",
         [] {
             // Written by hand because the header itself is malformed: the version word with
             // message type 2 (reply), then a huge name length. The cast is needed as the word
             // does not fit a positive i32.
             Wenk w(Bytes().I32(static_cast<std::int32_t>(0x80010002U)).I32(0x7FFFFFFF));
             return std::to_string(w->registerClient("a"));
         },
         sizeLimit},
        {"a backup text just above 64 MiB",
         [] {
             // The smallest length over the limit, which pins the boundary itself and not merely a
             // very large value.
             Config c(Reply("backupToXnvk", Bytes().Field(sbtest::kString, 0).I32(ServiceBus::kStringSizeLimit + 1)));
             std::string text;
             c->backupToXnvk(text, "", false, 0, "");
             return text;
         },
         sizeLimit},
    });
}

// A type byte no Thrift type has (0x80 reads as -128) ends the call with a
// protocol error, as a size limit does: the builds with the undefined-behaviour
// checks must not stop at the library's load of that byte as a type. A field
// of that type is refused as invalid data; a list of such elements already
// when its size is checked against the bytes left (an unknown type has no
// size).
TEST(Replies, AFieldTypeByteOfNoTypeFailsTheCallWithTheProtocolError) {
    const std::string invalid = "TProtocolException " + std::to_string(TProtocolException::INVALID_DATA);
    const std::string unknown = "TProtocolException " + std::to_string(TProtocolException::UNKNOWN);
    RunCases({
        {"registerClient, a field of type 0x80",
         [] {
             // The field has id 0 and a valid number, so the type byte alone makes the call fail.
             Wenk w(Reply("registerClient", Bytes().Field(0x80, 0).I32(51000)));
             return std::to_string(w->registerClient("a"));
         },
         invalid},
        {"getDataQueueItems, a packet field of type 0x80",
         [] {
             Diag d(Reply("getDataQueueItems", Bytes().Field(sbtest::kList, 0).U8(sbtest::kStruct).I32(1)
                                                   .Field(0x80, 1).I32(0).Stop()));
             std::vector<Rvo::DiagPacket> packets;
             d->getDataQueueItems(packets, "q", 1, 0);
             return Describe(packets);
         },
         invalid},
        {"getDeviceList, a list of elements of type 0x80 skipped",
         [] {
             // Field 7 is unknown to the holder, so this list goes through the skipping code and
             // not through the reader of the device list.
             Manager m(Reply("getDeviceList", Bytes().Field(sbtest::kList, 7).U8(0x80).I32(1).I32(0)));
             std::vector<Rvo::DeviceInfo> devices;
             m->getDeviceList(devices);
             return std::to_string(devices.size());
         },
         unknown},
    });
}

// ---------------------------------------------------------------------------
// A receive time-out ends the wait after a foreign reply
// ---------------------------------------------------------------------------

// A server on 127.0.0.1 that answers one request with a foreign reply and then
// stays silent until it is told to go.
class SilentAfterForeignReply {
  public:
    // The future is taken while the capture is set up, on the constructing thread, so the server
    // thread never touches the promise. It does use the listener through this, which must exist by
    // then.
    SilentAfterForeignReply()
        : thread_([this, done = done_.get_future()]() mutable {
              // A failed accept ends the thread at once, so the join in the destructor still
              // returns when no client came.
              const int connection = listener_.Accept(10000);
              if (connection < 0) {
                  return;
              }
              char request[256];
              // The request is not examined; a first piece of it is enough to answer. With nothing
              // received the reply is left out, but the thread still waits to be released.
              if (::recv(connection, request, sizeof request, 0) > 0) {
                  // The result is a string in field 0, just what createService expects, so a
                  // client that ignored the name would return "not yours".
                  const std::string reply = Bytes().Message("getDeviceList", sbtest::kReply).Field(sbtest::kString, 0)
                                                .Str("not yours").Stop();
                  (void)::send(connection, reply.data(), reply.size(), 0);
              }
              // The connection has to stay open here. Closing it after the reply would give the
              // client an end of file instead of silence, and the receive time-out would not be
              // reached.
              done.wait();
              ::close(connection);
          }) {}
    ~SilentAfterForeignReply() {
        // Must come before the join: the thread is waiting for this value, and joining first would
        // block both for good.
        done_.set_value();
        thread_.join();
    }
    int port() const { return listener_.port(); }

  private:
    // Members are built in this order, so the listener and the promise exist before the thread
    // that relies on them starts. Moving the thread up would let it run against unbuilt members.
    sbtest::LoopbackListener listener_;
    std::promise<void> done_;
    std::thread thread_;
};

TEST(Replies, AReceiveTimeOutEndsTheWaitAfterAForeignReply) {
    // Declared first and so destroyed last: the server keeps its side open until the client's
    // objects are gone.
    SilentAfterForeignReply server;
    auto socket = std::make_shared<apache::thrift::transport::TSocket>("127.0.0.1", server.port());
    // Milliseconds. Without this limit the read after the foreign reply would wait forever,
    // because the server is released by its destructor at the end of this same test.
    socket->setRecvTimeout(200);
    auto transport = std::make_shared<apache::thrift::transport::TBufferedTransport>(socket, 512, 512);
    auto protocol = std::make_shared<apache::thrift::protocol::TMultiplexedProtocol>(
        ServiceBus::MakeBinaryProtocol(transport), "Device Manager");
    Rvo::DeviceManagerClient client(protocol);
    transport->open();
    // The call sends its request, skips the foreign reply and reads on for more bytes. None come,
    // so the wait ends with the transport's time-out error, and no name is returned.
    EXPECT_EQ(sbtest::Outcome([&] {
                  std::string name;
                  client.createService(name, "Diag Service", 1);
                  return name;
              }),
              "TTransportException " + std::to_string(TTransportException::TIMED_OUT));
    transport->close();
}

}  // namespace
