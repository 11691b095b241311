// Records, enumerations and the protocol: the bytes the bus's examples give,
// reading what a peer may send (unknown fields, wrong types, repeated keys,
// numbers no enumeration member has, nesting, oversized length prefixes) and
// the text forms.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <thrift/Thrift.h>
#include <thrift/protocol/TProtocolException.h>

#include "ServiceBusIdl.h"
#include "ServiceBusProtocol.h"
#include "servicebus_test/wire.h"

namespace {

using apache::thrift::protocol::TProtocolException;
using sbtest::Bytes;
using sbtest::Hex;


// The kind of TProtocolException that reading `bytes` into a Record throws,
// or -1 when it reads.
template <class Record>
int ReadFailure(const std::string& bytes) {
    // -1 cannot be mistaken for a failure kind, since those start at 0. Only protocol exceptions
    // are translated; running out of data raises a transport exception, which passes through and
    // fails the test.
    try {
        sbtest::Decode<Record>(bytes);
        return -1;
    } catch (const TProtocolException& e) {
        return e.getType();
    }
}

// A field is a type byte, a two-byte id and the value, and a zero byte ends the record. So 08 | 00
// 01 | 00 00 00 80 | 00 is an i32 with id 1 and value 128. An empty DiagPacket is just the end
// byte because its fields are optional, while an empty InputLogMask still writes field 4 with
// value 0.
TEST(Records, WriteTheBytesOfTheBusExamples) {
    Rvo::DiagReturns returns;
    returns.__set_flags(Rvo::DiagReturnFlags::BINARY_PAYLOAD);
    Rvo::DiagReturnConfig config;
    config.__set_flags(Rvo::DiagReturnFlags::BINARY_PAYLOAD);

    EXPECT_EQ(Hex(sbtest::Encode(returns)), "08 00 01 00 00 00 80 00");
    EXPECT_EQ(Hex(sbtest::Encode(config)), "08 00 01 00 00 00 80 00");
    EXPECT_EQ(Hex(sbtest::Encode(Rvo::DiagPacket{})), "00");
    EXPECT_EQ(Hex(sbtest::Encode(Rvo::InputLogMask{})), "08 00 04 00 00 00 00 00");
}

TEST(Records, SettersMarkOnlyOptionalFieldsAsSet) {
    Rvo::DiagReturns returns;
    returns.__set_flags(Rvo::DiagReturnFlags::BINARY_PAYLOAD);
    EXPECT_TRUE(returns.__isset.flags);

    Rvo::DiagReturnConfig config;
    config.__set_flags(Rvo::DiagReturnFlags::BINARY_PAYLOAD);
    // The false mark does not stop the field from being written, so code must not use it to tell
    // whether a default field was assigned.
    EXPECT_FALSE(config.__isset.flags);  // a default field: written all the same
    Rvo::NvReturns nv;
    nv.__set_flags(Rvo::NvReturnFlags::JSON_TEXT);
    EXPECT_FALSE(nv.__isset.flags);
    // The mark was false and the 3 is in the bytes all the same.
    EXPECT_EQ(Hex(sbtest::Encode(nv)), "08 00 01 00 00 00 03 00");
}

TEST(Records, UnknownIdsAndKnownIdsOfAnotherTypeAreSkippedAndKeepTheMember) {
    Rvo::LockStatus status;
    // Filled in beforehand, so a field that was skipped can be told from one that was reset or
    // overwritten.
    status.__set_clientId(7);
    status.__set_reason("kept");
    // The valid field 1 comes last on purpose: it reads correctly only if both skips consumed
    // exactly their own bytes. The inner field 1 with value 5 belongs to the skipped struct and
    // must not reach lockState.
    const std::string bytes = Bytes()
                                  .Field(sbtest::kString, 2)
                                  .Str("not an i64")  // clientId with another type
                                  .Field(sbtest::kList, 9)
                                  .U8(sbtest::kStruct)
                                  .I32(1)
                                  .Field(sbtest::kI32, 1)
                                  .I32(5)
                                  .Stop()  // an unknown list of structs
                                  .Field(sbtest::kI32, 1)
                                  .I32(1)
                                  .Stop();
    EXPECT_EQ(sbtest::DecodeInto(status, bytes), 0u);
    EXPECT_EQ(status.lockState, Rvo::LockState::LOCK_STATE_ON);
    EXPECT_EQ(status.clientId, 7);
    // Set by the setter before reading; skipping the mistyped field must not clear it.
    EXPECT_TRUE(status.__isset.clientId);
    EXPECT_EQ(status.reason, "kept");
}

TEST(Records, ReadingReplacesListsAndTheLastRepeatedMapKeyWins) {
    Rvo::DeviceInfo device;
    // Old content longer than the incoming lists. Appending would give 4 protocols and 3 services
    // instead of 1 each.
    device.protocols.resize(3);
    device.services = {"old", "older"};
    sbtest::DecodeInto(device, Bytes()
                                   .Field(sbtest::kList, 3)
                                   .U8(sbtest::kStruct)
                                   .I32(1)
                                   .Field(sbtest::kI64, 1)
                                   .I64(9)
                                   .Stop()
                                   .Field(sbtest::kList, 4)
                                   .U8(sbtest::kString)
                                   .I32(1)
                                   .Str("new")
                                   .Stop());
    ASSERT_EQ(device.protocols.size(), 1u);
    EXPECT_EQ(device.protocols[0].protocolHandle, 9);
    EXPECT_EQ(device.services, std::vector<std::string>{"new"});

    // The bytes of one filter item with nothing but its name.
    auto item = [](const char* name) { return Bytes().Field(sbtest::kString, 1).Str(name).Stop().str(); };
    // The map announces two entries, both with the LOG_PACKET key: the first holds one item, the
    // second two.
    const std::string filter = Bytes()
                                   .Field(sbtest::kMap, 1)
                                   .U8(sbtest::kI32)
                                   .U8(sbtest::kList)
                                   .I32(2)
                                   .I32(Rvo::DiagPacketType::LOG_PACKET)
                                   .U8(sbtest::kStruct)
                                   .I32(1)
                                   .Append(item("first"))
                                   .I32(Rvo::DiagPacketType::LOG_PACKET)
                                   .U8(sbtest::kStruct)
                                   .I32(2)
                                   .Append(item("second"))
                                   .Append(item("third"))
                                   .Stop();
    const auto decoded = sbtest::Decode<Rvo::DiagPacketFilter>(filter);
    // Two entries were sent and one key remains. Its list holds the second entry's two items; had
    // the repeated key added to the first list, there would be three.
    ASSERT_EQ(decoded.idOrNameMask.size(), 1u);
    const auto& items = decoded.idOrNameMask.at(Rvo::DiagPacketType::LOG_PACKET);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].idOrName, "second");
    EXPECT_EQ(items[1].idOrName, "third");
}

TEST(Records, MapsAndSetsAreWrittenInAscendingKeyOrder) {
    Rvo::DiagReturnConfig config;
    // Both levels are given in descending order, so written order and source order differ.
    config.__set_formatStringArguments({{"b", {3, 1}}, {"a", {2}}});
    // The order is checked in the written bytes. Decoding into a record again would sort the
    // entries on insertion and hide a wrong order.
    const sbtest::WireValue walked = sbtest::ReadStruct(sbtest::Encode(config));
    const sbtest::WireField* map = walked.Find(4);
    ASSERT_NE(map, nullptr);
    // Keys and values alternate in one flat list: "a", its set, "b", its set. Element 3 is
    // therefore the set {1, 3} of "b".
    ASSERT_EQ(map->value.elements.size(), 4u);
    EXPECT_EQ(map->value.elements[0].bytes, "a");
    EXPECT_EQ(map->value.elements[2].bytes, "b");
    const sbtest::WireValue& set = map->value.elements[3];
    ASSERT_EQ(set.elements.size(), 2u);
    EXPECT_EQ(set.elements[0].integer, 1);
    EXPECT_EQ(set.elements[1].integer, 3);
}

TEST(Records, BinaryFieldsCarryZeroBytes) {
    Rvo::DiagPacket packet;
    packet.__set_binaryPayload(std::string("\x4B\x00\x00\x0B", 4));
    // Type 0B, id 10, length 4, the four payload bytes, end byte. The length alone marks the end
    // of the payload, so zeros inside it have no special meaning.
    EXPECT_EQ(Hex(sbtest::Encode(packet)), "0B 00 0A 00 00 00 04 4B 00 00 0B 00");
    EXPECT_EQ(sbtest::Decode<Rvo::DiagPacket>(sbtest::Encode(packet)).binaryPayload.size(), 4u);
}

TEST(Records, EnumerationFieldsKeepNumbersThatNoMemberHas) {
    // Field 4 is protocolType. The number has to survive reading, writing and printing, because a
    // peer with a newer definition may send members unknown here.
    const std::string bytes = Bytes().Field(sbtest::kI32, 4).I32(42).Stop();
    const auto info = sbtest::Decode<Rvo::ProtocolInfo>(bytes);
    EXPECT_EQ(static_cast<int>(info.protocolType), 42);
    const sbtest::WireValue written = sbtest::ReadStruct(sbtest::Encode(info));
    ASSERT_NE(written.Find(4), nullptr);
    EXPECT_EQ(written.Find(4)->value.integer, 42);
    EXPECT_NE(sbtest::TextOf(info).find("protocolType=42"), std::string::npos) << sbtest::TextOf(info);
}

TEST(Enumerations, FlagSetsAreSingleBitsThatShareTheirFirstFour) {
    const std::map<std::string, const std::map<int, const char*>*> flagSets = {
        {"DiagReturnFlags", &Rvo::_DiagReturnFlags_VALUES_TO_NAMES},
        {"XepiReturnFlag", &Rvo::_XepiReturnFlag_VALUES_TO_NAMES},
        {"TextReturnFlag", &Rvo::_TextReturnFlag_VALUES_TO_NAMES},
        {"PacketReturnFlag", &Rvo::_PacketReturnFlag_VALUES_TO_NAMES},
        {"TextReturnFlag2", &Rvo::_TextReturnFlag2_VALUES_TO_NAMES},
        {"ModemTimestampReturnFlag", &Rvo::_ModemTimestampReturnFlag_VALUES_TO_NAMES},
        {"IdTextReturnFlag", &Rvo::_IdTextReturnFlag_VALUES_TO_NAMES},
        {"VstrReturnFlag", &Rvo::_VstrReturnFlag_VALUES_TO_NAMES}};
    // These four have the same number and name in every table, so code that handles them need not
    // know which flag set a value came from.
    const std::map<int, std::string> firstFour = {
        {1, "SESSION_INDEX"}, {2, "PROTOCOL_INDEX"}, {4, "RECEIVE_TIME_DATA"}, {8, "RECEIVE_TIME_STRING"}};
    for (const auto& [name, table] : flagSets) {
        SCOPED_TRACE(name);
        for (const auto& [value, member] : *table) {
            // Needed next to the bit test, which zero would also pass.
            EXPECT_GT(value, 0);
            // Subtracting one flips the lowest set bit and those below it, so the AND is zero only
            // for a single bit: 8 & 7 is 0, while 6 & 5 leaves 4.
            EXPECT_EQ(value & (value - 1), 0) << member << " is not a single bit";
        }
        for (const auto& [value, member] : firstFour) {
            // Asserted and not merely expected, since `at` would throw for a number that is
            // absent.
            ASSERT_EQ(table->count(value), 1u);
            EXPECT_EQ(table->at(value), member);
        }
    }
    // Together the members fill the low 26 bits without a gap; a missing or misplaced flag would
    // change the union.
    int all = 0;
    for (const auto& entry : Rvo::_DiagReturnFlags_VALUES_TO_NAMES) {
        all |= entry.first;
    }
    EXPECT_EQ(all, 0x3FFFFFF);
    // NvReturnFlags holds ordinals: 3 is a member of its own.
    EXPECT_STREQ(Rvo::_NvReturnFlags_VALUES_TO_NAMES.at(3), "JSON_TEXT");
}

// ---------------------------------------------------------------------------
// Text forms
// ---------------------------------------------------------------------------

TEST(TextForms, ShowNumbersNullsAndContainersAsTheBusPrintsThem) {
    Rvo::LockStatus status;
    status.__set_lockState(Rvo::LockState::LOCK_STATE_ON);

    Rvo::DiagPacket packet;
    // A byte-sized value sent to a stream as a character would print A. The text has to show the
    // number.
    packet.__set_vstrAtid(65);  // 'A' as a character
    packet.__set_moreResponsesFlag(true);
    packet.__set_packetType(Rvo::DiagPacketType::RESPONSE);
    packet.__set_formatStringArguments({"a", "b"});

    Rvo::DiagReturns returns;
    returns.__set_flags(Rvo::DiagReturnFlags::BINARY_PAYLOAD);
    Rvo::DiagReturnConfig config;
    config.__set_fieldQueries({{Rvo::DiagPacketType::EVENT, {{"q", returns}}}});
    // Given as 2, 1 and printed as {1, 2}, because sets print in their stored order.
    config.__set_formatStringArguments({{"k", {2, 1}}});

    Rvo::DeviceConfigConnectionOptions options;
    Rvo::XepiConnectionOptions xepi;
    xepi.__set_protocolHandle(-4);
    options.__set_xepiConnectionOptions(xepi);

    Rvo::DiagPacket negative;
    negative.__set_vstrAtid(-3);

    // Unset optional fields print as <null>, whereas a default field prints its value even when
    // empty, as errorString does. Maps and sets use braces, records nest in full, and a record
    // without fields keeps its empty parentheses.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {sbtest::TextOf(status), "LockStatus(lockState=1, clientId=<null>, reason=<null>)"},
        {sbtest::TextOf(Rvo::ErrorType{}), "ErrorType(errorCode=0, errorString=)"},
        {sbtest::TextOf(config),
         "DiagReturnConfig(flags=0, fieldQueries={1: {q: DiagReturns(flags=128, queries=<null>)}}, "
         "diagTimeSorted=<null>, formatStringArguments={k: {1, 2}})"},
        {sbtest::TextOf(options),
         "DeviceConfigConnectionOptions(diagConnectionOptions=<null>, "
         "xepiConnectionOptions=XepiConnectionOptions(protocolHandle=-4))"},
        {sbtest::TextOf(Rvo::MbnValidationResult{}), "MbnValidationResult()"},
    };
    for (const auto& [got, want] : cases) {
        EXPECT_EQ(got, want);
    }
    const std::string text = sbtest::TextOf(packet);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. The boolean prints as 1.
    EXPECT_EQ(text.rfind("DiagPacket(errorCode=<null>, packetType=5, packetId=<null>, moreResponsesFlag=1,", 0), 0u)
        << text;
    // The separators on both sides belong to the searched text, so 65 must be the whole value and
    // not the start of a longer one.
    EXPECT_NE(text.find(", vstrAtid=65, "), std::string::npos) << text;
    EXPECT_NE(text.find(", formatStringArguments=[a, b], packetSize=<null>)"), std::string::npos) << text;
    EXPECT_NE(sbtest::TextOf(negative).find(", vstrAtid=-3, "), std::string::npos);
}

TEST(TextForms, EnumerationsPrintTheirNumber) {
    const auto unknown = sbtest::Decode<Rvo::ProtocolInfo>(Bytes().Field(sbtest::kI32, 4).I32(42).Stop());
    std::ostringstream out;
    // Covers a named member, the largest 32-bit value and a number without a member. None of them
    // prints as a name.
    out << Rvo::ErrorCode::DEVICE_TIMEOUT << ' ' << Rvo::LogLevel::LOG_ALL << ' ' << unknown.protocolType;
    EXPECT_EQ(out.str(), "13 2147483647 42");
    EXPECT_EQ(Rvo::to_string(Rvo::OperatingMode::MODE_NONE), "-1");
}

TEST(TextForms, AppExceptionTellsWhatTheServiceThrew) {
    // Reading fills only the fields; the text from what() has to reflect them even though no
    // constructor was given a message.
    const auto e = sbtest::Decode<Rvo::AppException>(
        Bytes().Field(sbtest::kI32, 1).I32(13).Field(sbtest::kString, 2).Str("x").Stop());
    EXPECT_STREQ(e.what(), "TException - service has thrown: AppException(errorCode=13, errorString=x)");
    // The copy has to carry the fields and give the same text, since exceptions may be copied on
    // being thrown or caught by value.
    const Rvo::AppException copy(e);
    EXPECT_EQ(copy.errorCode, Rvo::ErrorCode::DEVICE_TIMEOUT);
    EXPECT_STREQ(copy.what(), e.what());
}

// ---------------------------------------------------------------------------
// Depth and size limits
// ---------------------------------------------------------------------------


TEST(Limits, NestingOf64IsReadAnd65Fails) {
    // The record itself is level 1; every skipped struct adds one.
    EXPECT_EQ(ReadFailure<Rvo::DiagPacket>(Bytes().Append(sbtest::NestedUnknown(63)).Stop()), -1);
    // The record is level 1, so 63 nested structs reach exactly 64 and are read, and the 64th
    // makes level 65.
    EXPECT_EQ(ReadFailure<Rvo::DiagPacket>(Bytes().Append(sbtest::NestedUnknown(64)).Stop()),
              TProtocolException::DEPTH_LIMIT);
    // Embedded records count too: options (1), its diagnostic options (2).
    const auto embedded = [](int levels) {
        // The first Stop ends the embedded record and the second the outer one.
        return Bytes().Field(sbtest::kStruct, 1).Append(sbtest::NestedUnknown(levels)).Stop().Stop().str();
    };
    // The two known records already use two levels: 2 + 62 = 64 is read, 2 + 63 = 65 is not.
    EXPECT_EQ(ReadFailure<Rvo::DeviceConfigConnectionOptions>(embedded(62)), -1);
    EXPECT_EQ(ReadFailure<Rvo::DeviceConfigConnectionOptions>(embedded(63)), TProtocolException::DEPTH_LIMIT);
}

TEST(Limits, LengthPrefixesAboveTheLimitsFail) {
    // Only the length is written, with no content behind it. The limit must therefore be applied
    // before the content is read; otherwise the data would run out first and a different exception
    // would appear.
    const auto stringOf = [](std::int32_t length) {
        return Bytes().Field(sbtest::kString, 10).I32(length).Stop().str();  // binaryPayload
    };
    // The element type is a parameter because the same bytes serve for a field that DiagPacket
    // knows and for one that DiagPacketFilter has to skip.
    const auto listOf = [](std::uint8_t element, std::int32_t count) {
        return Bytes().Field(sbtest::kList, 29).U8(element).I32(count).Stop().str();  // formatStringArguments
    };
    const auto mapOf = [](std::int32_t count) {
        return Bytes().Field(sbtest::kMap, 4).U8(sbtest::kString).U8(sbtest::kSet).I32(count).Stop().str();
    };
    // The map itself has one valid entry, so it is the count of the inner set that must be
    // refused. Limits apply at each level and not just to the outermost container.
    const auto setInMap = [](std::int32_t count) {
        return Bytes().Field(sbtest::kMap, 4).U8(sbtest::kString).U8(sbtest::kSet).I32(1).Str("k")
            .U8(sbtest::kI32).I32(count).Stop().str();
    };
    const int sizeLimit = TProtocolException::SIZE_LIMIT;
    // One above the limit tests the boundary, and the largest signed 32-bit length below tests the
    // extreme.
    EXPECT_EQ(ReadFailure<Rvo::DiagPacket>(stringOf(ServiceBus::kStringSizeLimit + 1)), sizeLimit);
    EXPECT_EQ(ReadFailure<Rvo::DiagPacket>(stringOf(0x7FFFFFFF)), sizeLimit);
    EXPECT_EQ(ReadFailure<Rvo::DiagPacket>(listOf(sbtest::kString, ServiceBus::kContainerSizeLimit + 1)), sizeLimit);
    // Field 29 is unknown to a filter: a skipped list is bounded too.
    EXPECT_EQ(ReadFailure<Rvo::DiagPacketFilter>(listOf(sbtest::kStruct, 0x7FFFFFFF)), sizeLimit);
    EXPECT_EQ(ReadFailure<Rvo::DiagReturnConfig>(mapOf(ServiceBus::kContainerSizeLimit + 1)), sizeLimit);
    EXPECT_EQ(ReadFailure<Rvo::DiagReturnConfig>(setInMap(ServiceBus::kContainerSizeLimit + 1)), sizeLimit);
    // Lengths are signed on the wire. A negative one has its own failure kind and must not be
    // taken for a huge unsigned size.
    EXPECT_EQ(ReadFailure<Rvo::DiagPacket>(stringOf(-1)), TProtocolException::NEGATIVE_SIZE);
}

TEST(Limits, ContainersUpToTheLimitAreRead) {
    // Exactly the limit, so together with the failing limit + 1 above this fixes the bound as
    // inclusive. Unlike there, the elements are really present: each empty string is a four-byte
    // zero length.
    Bytes bytes;
    bytes.Field(sbtest::kList, 29).U8(sbtest::kString).I32(ServiceBus::kContainerSizeLimit);
    for (int i = 0; i < ServiceBus::kContainerSizeLimit; ++i) {
        bytes.Str("");
    }
    bytes.Stop();
    EXPECT_EQ(sbtest::Decode<Rvo::DiagPacket>(bytes).formatStringArguments.size(),
              static_cast<std::size_t>(ServiceBus::kContainerSizeLimit));
}

TEST(Protocol, TheServerFactoryMakesTheSameProtocol) {
    ServiceBus::BinaryProtocolFactory factory;
    // The same oversized list as in the limit test, now read through a protocol from the factory,
    // so a factory that forgot the limits would be noticed.
    const std::string oversized = Bytes().Field(sbtest::kList, 29).U8(sbtest::kString).I32(ServiceBus::kContainerSizeLimit + 1).Stop();
    auto protocol = factory.getProtocol(sbtest::BufferOf(oversized));
    Rvo::DiagPacket packet;
    try {
        packet.read(protocol.get());
        ADD_FAILURE() << "read past the container limit";
    } catch (const TProtocolException& e) {
        EXPECT_EQ(e.getType(), TProtocolException::SIZE_LIMIT);
    }

    // Strict writing, lenient reading: a message without the version word is read.
    auto out = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
    // Strict writing begins with a version word whose last byte is the message type: 80 01 00 00
    // combined with 4 for a one-way call. The 11 characters compared are four hex pairs and the
    // three spaces between them.
    factory.getProtocol(out)->writeMessageBegin("m", apache::thrift::protocol::T_ONEWAY, 0);
    EXPECT_EQ(Hex(out->getBufferAsString()).substr(0, 11), "80 01 00 04");
    // The older form starts directly with the name, then the type byte and the sequence number.
    // The reader tells the two apart by the sign of the first word: the version word has its top
    // bit set and is negative, while a name length, here 1, is not.
    auto old = factory.getProtocol(sbtest::BufferOf(Bytes().Str("m").U8(sbtest::kCall).I32(3)));
    std::string name;
    apache::thrift::protocol::TMessageType type;
    std::int32_t seqid = 0;
    old->readMessageBegin(name, type, seqid);
    EXPECT_EQ(name, "m");
    EXPECT_EQ(type, apache::thrift::protocol::T_CALL);
    EXPECT_EQ(seqid, 3);
}

}  // namespace
