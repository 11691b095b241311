// The event queue, its dispatcher thread and the packet queues.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "XRalEvents.h"
#include "kora/win32_thread.h"

namespace {

using namespace std::chrono_literals;

// One HandleEvent call as the recorder saw it. The payload is held as a string copy, so a test can
// look at it after the call has returned; the integers are in argument order.
struct Delivery {
    std::string payload;
    std::int32_t first, second, third, fourth;
};

// Keeps what it was given and lets a test wait for a count.
class Recorder : public CXRalEvents_Listener {
  public:
    // Called on the dispatcher thread. It holds lock_ while onEvent runs, so a hook must not call
    // WaitFor or Deliveries on its own recorder: the mutex is not recursive.
    void HandleEvent(std::int32_t size, const void* payload, std::int32_t first, std::int32_t second,
                     std::int32_t third, std::int32_t fourth) override {
        std::lock_guard<std::mutex> guard(lock_);
        // A null payload is given length 0 whatever the size says, so no byte is read through the
        // null pointer.
        deliveries_.push_back({std::string(static_cast<const char*>(payload), payload ? size : 0), first,
                               second, third, fourth});
        if (onEvent)
            onEvent(size);
        // Waiters are woken after the hook, and cannot see the new delivery before lock_ is
        // released. When WaitFor returns true, the hooks of the deliveries it counted have
        // therefore finished.
        changed_.notify_all();
    }
    // True once at least `count` deliveries are in, also when they came before the call; false
    // when the timeout runs out first.
    bool WaitFor(std::size_t count, std::chrono::milliseconds timeout = 5s) {
        std::unique_lock<std::mutex> lock(lock_);
        return changed_.wait_for(lock, timeout, [&] { return deliveries_.size() >= count; });
    }
    // Returns a copy made under the lock, so a test can walk it while the dispatcher goes on
    // adding.
    std::vector<Delivery> Deliveries() {
        std::lock_guard<std::mutex> guard(lock_);
        return deliveries_;
    }
    // Set this before the recorder is registered: the assignment takes no lock, and the dispatcher
    // may read it from then on.
    std::function<void(std::int32_t)> onEvent;

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Delivery> deliveries_;
};

class RefuseAll : public CXRalEvents_Filter {
  public:
    bool Accept(std::int32_t, const void*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {
        return false;
    }
};

// The fixed parameters differ so that a mix-up shows, and the third needs more than 16 bits:
// 0x12345 arrives as 0x2345.
void Queue(CXRalEvents& events, const std::string& text, std::int32_t first = 0) {
    events.QueueEvent(static_cast<std::int32_t>(text.size()), text.data(), first, 2, 0x12345, 4);
}

TEST(EventQueue, EventsQueuedBeforeTheFirstListenerAreDeliveredInOrderWithACopyOfTheirPayload) {
    CXRalEvents events;
    std::string buffer = "first";
    Queue(events, buffer, 1);
    buffer = "xxxxx";  // the producer may reuse its buffer at once
    Queue(events, "second", 2);
    // An event without data still counts as a delivery and arrives with an empty payload.
    events.QueueEvent(0, nullptr, 3, 0, 0, 0);
    EXPECT_FALSE(events.IsDispatcherStarted());
    Recorder recorder;
    // The first listener starts the dispatcher, which then works through the three waiting events.
    events.AddListener(&recorder);
    ASSERT_TRUE(recorder.WaitFor(3));
    const auto got = recorder.Deliveries();
    EXPECT_EQ(got[0].payload, "first");
    EXPECT_EQ(got[1].payload, "second");
    EXPECT_EQ(got[2].payload, "");
    EXPECT_EQ(got[0].first, 1);
    EXPECT_EQ(got[0].second, 2);
    EXPECT_EQ(got[0].third, 0x2345);  // only the low 16 bits of the third parameter are kept
    EXPECT_EQ(got[0].fourth, 4);
    // The recorder was declared after the queue and so is destroyed before it. Stopping here keeps
    // the dispatcher from calling a listener that is gone.
    events.Stop();
}

TEST(EventQueue, EachEventReachesEveryAcceptingListenerBeforeTheNextOne) {
    CXRalEvents events;
    Recorder plain, filtered, second;
    RefuseAll refuse;
    std::vector<std::string> order;
    std::mutex orderLock;
    plain.onEvent = [&](std::int32_t size) {
        std::lock_guard<std::mutex> guard(orderLock);
        order.push_back("plain" + std::to_string(size));
    };
    second.onEvent = [&](std::int32_t size) {
        std::lock_guard<std::mutex> guard(orderLock);
        order.push_back("second" + std::to_string(size));
    };
    events.AddListener(&plain);
    events.AddListener(&filtered, &refuse);
    events.AddListener(&second);
    Queue(events, "a");
    Queue(events, "bb");
    // Waiting for the listener registered last is enough: when it has the second event, the others
    // are done with it too.
    ASSERT_TRUE(second.WaitFor(2));
    events.Stop();
    EXPECT_TRUE(filtered.Deliveries().empty());
    // The number is the payload size, so 1 is event "a" and 2 is event "bb". After Stop nothing
    // writes to `order`, so it is read without its lock.
    EXPECT_EQ(order, (std::vector<std::string>{"plain1", "second1", "plain2", "second2"}));
}

TEST(EventQueue, ListenersMayRegisterAndUnregisterFromInsideTheirCall) {
    CXRalEvents events;
    Recorder late, self;
    // Changes the listener list while the dispatcher is delivering from it.
    self.onEvent = [&](std::int32_t) {
        events.RemoveListener(&self);
        events.AddListener(&late);
    };
    events.AddListener(&self);
    Queue(events, "one");
    // Returns only after the hook has finished, so `late` is registered before "two" is queued and
    // cannot miss it.
    ASSERT_TRUE(self.WaitFor(1));
    Queue(events, "two");
    ASSERT_TRUE(late.WaitFor(1));
    events.Stop();
    EXPECT_EQ(self.Deliveries().size(), 1u);
    // Being first, "two" also shows that `late` did not get "one", during whose delivery it was
    // added.
    EXPECT_EQ(late.Deliveries().front().payload, "two");
}

TEST(EventQueue, StopEndsTheDispatcherForGoodAndUnstartedQueuesStopAtOnce) {
    {
        CXRalEvents never;
        never.Stop();                            // returns at once: nothing was started
        Queue(never, "kept until destruction");  // freed with the queue
    }
    CXRalEvents events;
    Recorder recorder;
    events.AddListener(&recorder);
    Queue(events, "before");
    ASSERT_TRUE(recorder.WaitFor(1));
    events.Stop();
    events.Stop();  // a second call changes nothing
    Recorder after;
    // A new listener does not restart a stopped queue; the event stays in it and is counted below.
    events.AddListener(&after);
    Queue(events, "after");
    // Nothing can be waited for when no delivery is expected, so this gives a wrongly running
    // dispatcher time to show itself.
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(after.Deliveries().empty());
    EXPECT_EQ(events.QueuedEventCount(), 1u);
    EXPECT_EQ(kora::win32::PendingDetachedThreads(), 0u);
}

TEST(EventQueue, StopOnTheDispatcherThreadIsRefusedInsteadOfWaitingForItself) {
    CXRalEvents events;
    Recorder recorder;
    recorder.onEvent = [&](std::int32_t) { events.Stop(); };
    events.AddListener(&recorder);
    Queue(events, "stop from inside");
    Queue(events, "still delivered");
    // The second delivery proves that the dispatcher survived the Stop call made during the first.
    ASSERT_TRUE(recorder.WaitFor(2));
    events.Stop();
}

// Hooks of a subclass, as the phone-server and service-bus event objects have.
class Hooked : public CXRalEvents {
  public:
    explicit Hooked(bool start) : start_(start) {}
    // Stops here and not just in the base destructor, where calls to the hooks would no longer
    // reach this class and its members would be gone.
    ~Hooked() override { Stop(); }
    // The result decides whether the dispatcher goes on; `started` is set either way, so a test
    // can tell a refusal from a hook that never ran.
    bool notifyListeners() override {
        started = true;
        return start_;
    }
    bool stopNotifyingListeners() override {
        stopped = true;
        return true;
    }
    // Atomic because the dispatcher thread writes them and the test thread reads them.
    std::atomic<bool> started{false};
    std::atomic<bool> stopped{false};

  private:
    bool start_;
};

TEST(EventQueue, HooksRunOnTheDispatcherAndAFalseStartEndsItAtOnce) {
    Recorder recorder;
    {
        Hooked refusing(false);
        refusing.AddListener(&recorder);
        Queue(refusing, "never delivered");
        refusing.Stop();
        EXPECT_TRUE(refusing.started);
        EXPECT_FALSE(refusing.stopped);
    }
    EXPECT_TRUE(recorder.Deliveries().empty());
    Hooked hooked(true);
    hooked.AddListener(&recorder);
    hooked.Stop();
    EXPECT_TRUE(hooked.stopped);
}

TEST(EventQueue, DestroyingARunningQueueJoinsItsDispatcher) {
    // Declared outside the block so that it outlives the queue that calls it.
    Recorder recorder;
    {
        CXRalEvents events;
        events.AddListener(&recorder);
        Queue(events, "x");
        ASSERT_TRUE(recorder.WaitFor(1));
    }
    EXPECT_EQ(kora::win32::PendingDetachedThreads(), 0u);
}

TEST(EventQueue, ManyProducersLoseNothing) {
    CXRalEvents events;
    Recorder recorder;
    events.AddListener(&recorder);
    constexpr int kThreads = 4, kEach = 500;
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t) {
        producers.emplace_back([&, t] {
            // The value carries producer and position: producer 2 at step 37 sends 2 * 500 + 37 =
            // 1037, and 1037 / 500 gives 2 again.
            for (int i = 0; i < kEach; ++i)
                Queue(events, "p", t * kEach + i);
        });
    }
    for (auto& producer : producers)
        producer.join();
    ASSERT_TRUE(recorder.WaitFor(kThreads * kEach));
    events.Stop();
    // Each producer's events keep their order.
    std::vector<int> last(kThreads, -1);
    for (const Delivery& d : recorder.Deliveries()) {
        const int t = d.first / kEach;
        // Starting from -1 lets value 0 of producer 0 pass. Producers may interleave, but each
        // one's values must rise.
        EXPECT_GT(d.first, last[t]);
        last[t] = d.first;
    }
}

// Sets only the first `length` bytes of the data, so `length` must not exceed the slot's capacity.
XRalPacketSlot Slot(std::uint16_t length, std::uint8_t fill) {
    XRalPacketSlot slot;
    slot.m_Length = length;
    std::memset(slot.m_Data, fill, length);
    return slot;
}

TEST(PacketQueue, AFullQueueKeepsTheNewestPacketsAtTheirOwnLength) {
    CXRalPacketQueue queue(4096);
    // One push more than the queue holds drops packet 0 (3 bytes, filled with 0). Packet 1, with 3
    // + 1 = 4 bytes of value 1, becomes the oldest.
    for (int i = 0; i < 4097; ++i)
        queue.Push(Slot(static_cast<std::uint16_t>(3 + i % 7), static_cast<std::uint8_t>(i)));
    EXPECT_EQ(queue.GetCount(), 4096);
    std::size_t expectedBytes = 0;
    for (int i = 1; i < 4097; ++i)
        expectedBytes += 3 + i % 7;
    EXPECT_EQ(queue.StoredBytes(), expectedBytes);  // not 4096 slots of 13,314 bytes
    XRalPacketSlot out;
    ASSERT_TRUE(queue.PopPacket(out));
    EXPECT_EQ(out.m_Length, 4);  // the second packet pushed
    EXPECT_EQ(out.m_Data[0], 1);
    EXPECT_EQ(out.m_Data[3], 1);
}

TEST(PacketQueue, PopOnEmptyFlushAndTheArrivalSignal) {
    CXRalPacketQueue queue(4096);
    // Starts with a length of 9 to show that a failed pop resets it to 0.
    XRalPacketSlot out = Slot(9, 0xAA);
    EXPECT_FALSE(queue.PopPacket(out));
    EXPECT_EQ(out.m_Length, 0);
    queue.Push(Slot(2, 1));
    queue.Push(Slot(2, 2));
    // A timeout of 0 only polls, so the signal must already be set by the pushes.
    EXPECT_EQ(WaitForSingleObject(queue.ArrivalSignal(), 0), WAIT_OBJECT_0);
    EXPECT_TRUE(queue.Flush());
    EXPECT_EQ(queue.GetCount(), 0);
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(queue.StoredBytes(), 0u);

    CXRalPacketQueue records(4096, CXRalPacketQueue::SlotKind::EventRecord);
    // A queue of event records has no signal, so a reader cannot wait on this handle.
    EXPECT_EQ(records.ArrivalSignal(), nullptr);
    XRalEventRecord record;
    record.m_Bytes[0] = 2;
    record.m_Bytes[267] = 0x55;
    records.Push(record);
    XRalEventRecord back;
    ASSERT_TRUE(records.PopEventRecord(back));
    EXPECT_EQ(back.m_Bytes[0], 2);
    EXPECT_EQ(back.m_Bytes[267], 0x55);
}

}  // namespace
