// The interface store: registrations and their fallback, data-queue names,
// pseudo ports, log codes, the mask walks (short inputs included), the
// newest-first notification stacks, the name table; and the mutex map.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Wenk_Intf_DB.h"
#include "Wenk_Intf_Impl.h"
#include "Wenk_Mutex.h"
#include "kora/win32_sync.h"

namespace {

using Codes = std::vector<std::uint16_t>;

// Runs the interface store and the mutex map through their public calls, one behaviour per test.
// The three helpers lay out little-endian packets, which the mask and range tests hand to the
// store's register calls as a pointer and a size. Most tests build a store of their own, so
// registrations carry over from step to step within a test but not between tests, and the order of
// the steps is part of what is checked. The tests of the process-wide store and map share global
// objects instead, and release them at the end.
std::vector<std::uint8_t> LogMaskReply(std::uint32_t equipment, std::uint32_t lastItem,
                                       const std::vector<std::uint8_t>& mask) {
    // The header is 20 bytes: equipment at 12 to 15, last item at 16 to 19, the rest zero, then
    // the mask. A set bit stands for the code equipment * 0x1000 + bit index, so equipment 11 with
    // mask 01 80 gives 0xB000 (bit 0) and 0xB00F (bit 15).
    std::vector<std::uint8_t> reply(20, 0);
    for (int i = 0; i < 4; ++i) {
        reply[12 + i] = static_cast<std::uint8_t>(equipment >> (8 * i));
        reply[16 + i] = static_cast<std::uint8_t>(lastItem >> (8 * i));
    }
    reply.insert(reply.end(), mask.begin(), mask.end());
    return reply;
}

// The bit count sits in bytes 4 and 5, low byte first, and the mask starts at byte 6. Bits count
// from the lowest of each byte: 05 01 with 16 bits names the events 0, 2 and 8.
std::vector<std::uint8_t> EventMaskRequest(std::uint16_t bits, const std::vector<std::uint8_t>& mask) {
    std::vector<std::uint8_t> request{0x82, 0, 0, 0, static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8)};
    request.insert(request.end(), mask.begin(), mask.end());
    return request;
}

// Both ends of the range are inclusive and stored low byte first, at bytes 2 and 4; 3000 to 3002
// therefore stands for three identifiers.
std::vector<std::uint8_t> MessageRangeRequest(std::uint16_t first, std::uint16_t last) {
    return {0x7D, 0x04, static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(first >> 8),
            static_cast<std::uint8_t>(last), static_cast<std::uint8_t>(last >> 8), 0, 0};
}

TEST(WenkStore, AnOwnerWithoutRegistrationsBorrowsTheLowestOwnersPointer) {
    CWenk_Intf_DB store;
    int three = 3;
    int nine = 9;
    int event = 2;
    // Owner 9 is entered before owner 3, so the fallback for owner 7 can only yield &three if it
    // goes by the lowest owner number and not by the order of registration.
    store.set_handle(9, 4, &nine);
    store.set_handle(3, 4, &three);
    store.set_handle(65535, 2, &event);
    struct Case {
        std::int32_t owner;
        std::int32_t id;
        void* expected;
    } cases[] = {
        {3, 4, &three},     // its own
        {9, 4, &nine},      // its own, not the lowest
        {7, 4, &three},     // no registrations: the lowest owner with id 4
        {3, 2, nullptr},    // registered, but not for id 2: no fallback
        {7, 2, &event},     // the only owner with id 2
        {7, 5, nullptr},    // nobody has id 5
    };
    for (const Case& c : cases) {
        EXPECT_EQ(store.get_handle(c.owner, c.id), c.expected) << c.owner << "/" << c.id;
    }
    store.set_handle(3, 4, &nine);  // overwrite
    EXPECT_EQ(store.get_handle(3, 4), &nine);
}

// A name belongs to a pair of port and key. Only one pair at a time holds the plain name; the
// others get both numbers appended, as in brix_dataqueue_5_1 for port 5 and key 1.
TEST(WenkStore, TheFirstLivePairGetsThePlainQueueNameLaterPairsTheirOwn) {
    CWenk_Intf_DB store;
    bool created = false;
    EXPECT_EQ(store.get_queue_name(5, 0, created), "brix_dataqueue");
    EXPECT_TRUE(created);
    // Asking again for a known pair returns the same name and sets created back to false, so the
    // flag tells a caller whether this very call made the entry.
    EXPECT_EQ(store.get_queue_name(5, 0, created), "brix_dataqueue");
    EXPECT_FALSE(created);
    EXPECT_EQ(store.get_queue_name(5, 1, created), "brix_dataqueue_5_1");
    EXPECT_TRUE(created);
    EXPECT_EQ(store.get_queue_name(6, 0, created), "brix_dataqueue_6_0");

    // Every name leads back to its own pair.
    const std::map<std::string, std::pair<int, int>> owners{
        {"brix_dataqueue", {5, 0}}, {"brix_dataqueue_5_1", {5, 1}}, {"brix_dataqueue_6_0", {6, 0}}};
    for (const auto& [name, pair] : owners) {
        std::int32_t port = -1;
        std::int32_t key = -1;
        ASSERT_TRUE(store.find_queue_owner(name, port, key)) << name;
        EXPECT_EQ(std::make_pair(static_cast<int>(port), static_cast<int>(key)), pair) << name;
    }
    std::int32_t port = -1;
    std::int32_t key = -1;
    // The lookup compares the whole name exactly: another case or a trailing blank finds nothing.
    EXPECT_FALSE(store.find_queue_owner("BRIX_DATAQUEUE", port, key));
    EXPECT_FALSE(store.find_queue_owner("brix_dataqueue ", port, key));

    // Once the plain name is free again, the next new pair takes it.
    store.remove_queue_name("brix_dataqueue");
    // Removing an unknown name changes nothing; the final count depends on that.
    store.remove_queue_name("no such queue");
    EXPECT_EQ(store.get_queue_name(7, 2, created), "brix_dataqueue");
    ASSERT_TRUE(store.find_queue_owner("brix_dataqueue", port, key));
    EXPECT_EQ(port, 7);
    EXPECT_EQ(key, 2);
    // The three left are 5/1, 6/0 and 7/2. The removed pair 5/0 is gone, and the two suffixed
    // names were not renamed when the plain one became free.
    EXPECT_EQ(store.data_queues().size(), 3u);
}

TEST(WenkStore, PseudoPortsCountFromThirtyThousandAndOne) {
    CWenk_Intf_DB store;
    EXPECT_EQ(store.get_pseudo_port("A"), 30001);
    EXPECT_EQ(store.get_pseudo_port("B"), 30002);
    EXPECT_EQ(store.get_pseudo_port("A"), 30001);
    std::string text = "unchanged";
    // A failed lookup must leave the output string as it was, here in a table that already holds
    // entries.
    EXPECT_FALSE(store.find_pseudo_port_text(30005, text));
    EXPECT_EQ(text, "unchanged");
    EXPECT_TRUE(store.find_pseudo_port_text(30002, text));
    EXPECT_EQ(text, "B");
    // Setting a port explicitly replaces the number that was handed out before.
    store.set_pseudo_port("B", 40000);
    EXPECT_EQ(store.get_pseudo_port("B"), 40000);
}

// This lookup has a side effect: with no entries at all it stores the caller's text and reports
// success. That entry uses up 30001, which is why the next new text gets 30002.
TEST(WenkStore, FindingAPseudoPortTextInAnEmptyTableEntersTheGivenText) {
    CWenk_Intf_DB store;
    std::string text;
    EXPECT_TRUE(store.find_pseudo_port_text(30001, text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(store.get_pseudo_port("A"), 30002);
}

// The output holds the codes still to be subscribed and is replaced by each effective call, not
// appended to. For a fresh pair of port and key the list comes back as given, duplicates included;
// for a known pair, codes already held are left out and a repeated new code appears once.
TEST(WenkStore, LogCodesOfAFreshPairAreAllSubscribedLaterOnlyNewOnes) {
    CWenk_Intf_DB store;
    Codes out{42};
    const std::uint16_t none[] = {1};
    // A count of zero or a null pointer returns without clearing the output, and without making
    // the pair known: the next call for 3/0 still counts as the first.
    store.add_log_codes(3, 0, none, 0, out);
    store.add_log_codes(3, 0, nullptr, 1, out);
    EXPECT_EQ(out, Codes{42});  // nothing given: nothing happens

    const std::uint16_t first[] = {0x1375, 0x1375};
    store.add_log_codes(3, 0, first, 2, out);
    EXPECT_EQ(out, (Codes{0x1375, 0x1375}));
    const std::uint16_t second[] = {0x1375, 0xB0C0, 0xB0C0};
    store.add_log_codes(3, 0, second, 3, out);
    EXPECT_EQ(out, Codes{0xB0C0});
    store.add_log_codes(3, 1, second, 3, out);  // another key is fresh
    EXPECT_EQ(out, (Codes{0x1375, 0xB0C0, 0xB0C0}));
    // Dropping makes the pair fresh again, so 0x1375 is reported once more.
    store.drop_log_codes(3, 0);
    store.add_log_codes(3, 0, second, 1, out);
    EXPECT_EQ(out, Codes{0x1375});
}

TEST(WenkStore, MaskWalksRegisterEachIdentifierOnceAndStopAtTheBytesGiven) {
    struct Case {
        const char* what;
        int kind;  // 0 log mask, 1 event mask, 2 message range
        std::int32_t port;
        std::vector<std::uint8_t> bytes;
        Codes expected;
    };
    // All rows run against one store in this order, and the "again" rows only hold because of the
    // rows before them: mask 03 80 after 01 80 leaves just bit 1, 0xB001. Where the declared
    // length exceeds the mask, the walk ends with the bytes: last item 4096 with the single byte
    // 02 yields only 0x1001.
    const std::vector<Case> cases = {
        {"log mask", 0, 4, LogMaskReply(11, 16, {0x01, 0x80}), {0xB000, 0xB00F}},
        {"log mask again", 0, 4, LogMaskReply(11, 16, {0x01, 0x80}), {}},
        {"log mask, more bits", 0, 4, LogMaskReply(11, 16, {0x03, 0x80}), {0xB001}},
        {"log mask, last item 0", 0, 4, LogMaskReply(11, 0, {0xFF}), {}},
        {"log mask declaring more bytes than given", 0, 5, LogMaskReply(1, 4096, {0x02}), {0x1001}},
        {"log mask shorter than its header", 0, 6, {0x73, 0, 0, 0, 3, 0, 0, 0}, {}},
        {"log mask on port 0", 0, 0, LogMaskReply(11, 16, {0xFF}), {}},
        {"event mask", 1, 4, EventMaskRequest(16, {0x05, 0x01}), {0, 2, 8}},
        {"event mask, 0 bits", 1, 4, EventMaskRequest(0, {0xFF}), {}},
        {"event mask declaring more than given", 1, 7, EventMaskRequest(0xFFFF, {0x01}), {0}},
        {"event mask shorter than its header", 1, 7, {0x82, 0, 0, 0, 8}, {}},
        {"message range", 2, 4, MessageRangeRequest(3000, 3002), {3000, 3001, 3002}},
        {"message range again", 2, 4, MessageRangeRequest(3000, 3003), {3003}},
        {"message range, last below first", 2, 4, MessageRangeRequest(10, 9), {}},
        {"message range shorter than its header", 2, 8, {0x7D, 0x04, 1, 0, 2}, {}},
    };
    CWenk_Intf_DB store;
    for (const Case& c : cases) {
        // The 999 has to vanish in every row, so a packet that is too short or names nothing still
        // empties the output.
        Codes out{999};
        switch (c.kind) {
            case 0:
                store.register_log_mask(c.port, 0, c.bytes.data(), c.bytes.size(), out);
                break;
            case 1:
                store.register_event_mask(c.port, 0, c.bytes.data(), c.bytes.size(), out);
                break;
            default:
                store.register_message_range(c.port, 0, c.bytes.data(), c.bytes.size(), out);
                break;
        }
        EXPECT_EQ(out, c.expected) << c.what;
    }
    Codes untouched{7};
    // Null data differs from a short packet: the output keeps its content, even though a size is
    // given.
    store.register_log_mask(4, 0, nullptr, 20, untouched);
    store.register_event_mask(4, 0, nullptr, 6, untouched);
    store.register_message_range(4, 0, nullptr, 6, untouched);
    EXPECT_EQ(untouched, Codes{7});
}

// Code 3 and event 3 are the same number on the same port and key. If both went into one set, the
// second call would return nothing.
TEST(WenkStore, EventsHaveASetOfTheirOwnBesideTheLogCodes) {
    CWenk_Intf_DB store;
    Codes out;
    const auto reply = LogMaskReply(0, 8, {0x08});  // log code 3
    store.register_log_mask(2, 0, reply.data(), reply.size(), out);
    EXPECT_EQ(out, Codes{3});
    const auto events = EventMaskRequest(8, {0x08});  // event 3
    store.register_event_mask(2, 0, events.data(), events.size(), out);
    EXPECT_EQ(out, Codes{3});
}

TEST(WenkStore, DroppingAPortsMaskRegistrationsForgetsEveryKind) {
    CWenk_Intf_DB store;
    Codes out;
    const auto reply = LogMaskReply(1, 8, {0x01});
    const auto events = EventMaskRequest(8, {0x01});
    const auto range = MessageRangeRequest(5, 5);
    // The second round sees the same identifiers as new only if the drop cleared log codes, events
    // and messages alike. It takes just the port, without a key.
    for (int round = 0; round < 2; ++round) {
        store.register_log_mask(2, 0, reply.data(), reply.size(), out);
        EXPECT_EQ(out, Codes{0x1000});
        store.register_event_mask(2, 0, events.data(), events.size(), out);
        EXPECT_EQ(out, Codes{0});
        store.register_message_range(2, 0, range.data(), range.size(), out);
        EXPECT_EQ(out, Codes{5});
        store.drop_mask_registrations(2);
    }
}

// Both stacks are last in, first out, and a pop on an empty one returns false.
TEST(WenkStore, NotificationsComeOutNewestFirst) {
    CWenk_Intf_DB store;
    store.push_async_response({9, 1});
    store.push_async_response({9, 2});
    AsyncResponseRecord response;
    ASSERT_TRUE(store.pop_async_response(response));
    EXPECT_EQ(response.transactionId, 2);
    ASSERT_TRUE(store.pop_async_response(response));
    EXPECT_EQ(response.transactionId, 1);
    EXPECT_FALSE(store.pop_async_response(response));

    store.push_queue_update({"a", 1});
    store.push_queue_update({"b", 0});
    QueueUpdateRecord update;
    ASSERT_TRUE(store.pop_queue_update(update));
    EXPECT_EQ(update.name, "b");
    EXPECT_EQ(update.size, 0);
    ASSERT_TRUE(store.pop_queue_update(update));
    EXPECT_EQ(update.name, "a");
    EXPECT_FALSE(store.pop_queue_update(update));
}

// The category selects the list and -1 is a real entry in categories 0 and 2. Values past a list's
// end, and an unknown category, give an empty text.
TEST(WenkStore, TheNameTableAndItsGaps) {
    const CWenk_Intf_DB store;
    struct Case {
        std::int32_t category;
        std::int32_t value;
        const char* text;
    } cases[] = {
        {0, -1, "CONNECT_UNKNOWN"}, {0, 3, "CONNECT_ETHERNET"}, {0, 4, ""},
        {1, 0, "STATE_AVAILABLE"},  {1, 3, "STATE_INITIALIZING"}, {1, 4, ""},
        {2, -1, "PROT_UNKNOWN"},    {2, 11, "PROT_RNDIS"},        {2, 12, ""},
        {2, 13, ""},                {3, 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(store.get_enum_name(c.category, c.value), c.text) << c.category << "/" << c.value;
    }
}

TEST(WenkStore, RecordsWithoutAnEntryLeaveTheOutputUntouched) {
    CWenk_Intf_DB store;
    PumpRecord pump;
    // The marker 77 shows that a failed read does not touch the record; the later successful read
    // must overwrite it with 0.
    pump.reserved = 77;
    EXPECT_FALSE(store.get_pump_record(0, pump));
    EXPECT_EQ(pump.reserved, 77u);
    PumpRecord given;
    given.reserved = 0;
    EXPECT_TRUE(store.set_pump_record(1, given));
    EXPECT_TRUE(store.get_pump_record(1, pump));
    EXPECT_EQ(pump.reserved, 0u);

    DumpConfig dump;
    EXPECT_FALSE(store.get_dump_config(7, dump));
    store.push_dump_request({});
    EXPECT_EQ(store.dump_request_count(), 1u);

    // These are the defaults of a store on which no flags were set.
    const ConnectionFlags flags = store.get_connection_flags();
    EXPECT_FALSE(flags.enableDefaultVstrConfiguration);
    EXPECT_FALSE(flags.openVstrPort);
    EXPECT_TRUE(flags.enableHdlcOnly);
}

TEST(WenkStore, PortsAreFoundByTheDeviceOfTheirDiagObject) {
    CWenk_Intf_DB store;
    // Stand-ins for diag objects: only their addresses are used.
    int objects[3];
    auto* a = reinterpret_cast<CWenk_Intf_Diag*>(&objects[0]);
    auto* b = reinterpret_cast<CWenk_Intf_Diag*>(&objects[1]);
    const std::map<CWenk_Intf_Diag*, std::int64_t> handles{{a, 70}, {b, 80}};
    // handles.at throws for a pointer that is not in the map, null included. The search must
    // therefore skip port 5 without calling this function.
    auto handleOf = [&](CWenk_Intf_Diag* diag) { return handles.at(diag); };
    // Ports go in unsorted, and object b is set on both 12 and 30001, so the result shows that the
    // search runs by port number.
    store.set_diag(12, b);
    store.set_diag(5, nullptr);  // a stopped port
    store.set_diag(9, a);
    store.set_diag(30001, b);
    Rvo::DeviceInfo device;
    std::int32_t port = -1;
    device.deviceHandle = 80;
    EXPECT_TRUE(store.find_port_by_device(device, port, handleOf));
    EXPECT_EQ(port, 12);  // ascending: 12 before 30001
    device.deviceHandle = 70;
    EXPECT_TRUE(store.find_port_by_device(device, port, handleOf));
    EXPECT_EQ(port, 9);
    device.deviceHandle = 1;
    port = -1;
    EXPECT_FALSE(store.find_port_by_device(device, port, handleOf));
    EXPECT_EQ(port, -1);
    EXPECT_EQ(store.get_diag(5), nullptr);
    EXPECT_EQ(store.get_diag(4), nullptr);
    EXPECT_EQ(store.get_diag(9), a);
    {
        // The table is changed directly here, so the lock is held around the erase and given up at
        // the closing brace, before get_diag is called.
        auto tables = store.lock_tables();
        store.diag_table().erase(9);
    }
    EXPECT_EQ(store.get_diag(9), nullptr);
}

TEST(WenkStore, TheProcessWideStoreIsMadeOnFirstRequestAndCachedByTheBase) {
    CWenk_Intf_DB* store = GetWenkStore();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(GetWenkStore(), store);
    CWenk_Intf_Impl impl;
    EXPECT_EQ(impl.GetStore(), store);
    ReleaseWenkStore();
    CWenk_Intf_DB* again = GetWenkStore();
    // Only non-null is checked, because a new store may be placed at the address of the released
    // one.
    ASSERT_NE(again, nullptr);
    ReleaseWenkStore();
}

TEST(WenkMutexMap, KeysGetOneRecursiveMutexEach) {
    CWenkInf_Mutex map;
    EXPECT_TRUE(map.add_mutex(5));
    EXPECT_FALSE(map.add_mutex(5));
    kora::win32::HANDLE first = nullptr;
    kora::win32::HANDLE second = nullptr;
    EXPECT_TRUE(map.get_mutex(0, 1, first));
    // The first argument does not select the mutex, only the key does: 0 and 99 with key 1 give
    // the same handle. Key 1 was not added beforehand, so no add_mutex call is needed first.
    EXPECT_TRUE(map.get_mutex(99, 1, second));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    kora::win32::HANDLE other = nullptr;
    map.get_mutex(0, 5, other);
    EXPECT_NE(other, first);

    // The owner may take it again; another thread waits until it is free.
    ASSERT_EQ(kora::win32::WaitForSingleObject(first, kora::win32::INFINITE), kora::win32::WAIT_OBJECT_0);
    ASSERT_EQ(kora::win32::WaitForSingleObject(first, 0), kora::win32::WAIT_OBJECT_0);
    std::atomic<kora::win32::DWORD> seen{1};
    // The attempt needs a second thread, since the owner's own wait would succeed. Timeout 0 makes
    // it return at once, and the join ends it while this thread still holds the mutex.
    std::thread waiter([&] { seen = kora::win32::WaitForSingleObject(first, 0); });
    waiter.join();
    EXPECT_EQ(seen.load(), kora::win32::WAIT_TIMEOUT);
    kora::win32::ReleaseMutex(first);
    // One release per successful wait: after two waits, a single release would leave the mutex
    // owned and the taker would time out.
    kora::win32::ReleaseMutex(first);
    std::thread taker([&] {
        seen = kora::win32::WaitForSingleObject(first, 0);
        // A mutex belongs to the thread that took it, so the taker has to release it itself before
        // it ends.
        kora::win32::ReleaseMutex(first);
    });
    taker.join();
    EXPECT_EQ(seen.load(), kora::win32::WAIT_OBJECT_0);
}

TEST(WenkMutexMap, TheProcessWideMapIsMadeOnFirstRequest) {
    CWenkInf_Mutex* map = GetWenkInfMutex();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(GetWenkInfMutex(), map);
    ReleaseWenkInfMutex();
    // A request after the release must give a usable map again; the last call then releases that
    // one too.
    EXPECT_NE(GetWenkInfMutex(), nullptr);
    ReleaseWenkInfMutex();
}

}  // namespace
