// Connection points: finding them, cookies, sinks of the wrong interface,
// unknown cookies, references, the enumerators, and firing from several
// threads while others advise and unadvise.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "kora/com_connection_point.h"
#include "kora/com_object.h"
#include "kora/com_ptr.h"

using namespace kora::com;

namespace {

// Exercises connection points through a small event source that owns a set of two, one per event
// interface. A test finds a point by its interface ID or takes the source's own member, advises
// sinks there, and has Raise call OnEvent on the connected ones. Some sinks live as plain members
// or locals and ignore reference counts, others are freed by their last Release, so both kinds of
// lifetime are covered. The last two tests change the connections while events run, first from
// inside a sink's own event and then against four firing threads.
class ITestEvents : public IUnknown {
  public:
    static constexpr IID kIID = {0x5A5A0001, 0x0001, 0x0001, {1, 2, 3, 4, 5, 6, 7, 8}};
    virtual HRESULT OnEvent(int32_t code) = 0;
};

class IOtherEvents : public IUnknown {
  public:
    static constexpr IID kIID = {0x5A5A0002, 0x0002, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};
    virtual HRESULT OnOther() = 0;
};

// Source adds no point for this ID, so a look-up with it has to fail.
constexpr IID kNoSuchEvents = {0x5A5A0003, 0x0003, 0x0003, {1, 2, 3, 4, 5, 6, 7, 8}};

// A sink as the phone-server client writes them: a member of its owner, not
// reference counted, answering its event interface and IUnknown.
class PlainSink : public ITestEvents {
  public:
    // The pointer goes out without AddRef because the counts below are dummies: whoever owns the
    // sink must keep it in place while it is advised.
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (iid == ITestEvents::kIID || iid == IUnknown::kIID) {
            *object = static_cast<ITestEvents*>(this);
            return S_OK;
        }
        *object = nullptr;
        // Refusing here is what makes Advise on the IOtherEvents point answer
        // CONNECT_E_CANNOTCONNECT.
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 0; }
    HRESULT OnEvent(int32_t code) override {
        codes.push_back(code);
        // Runs after the code is recorded, so a callback that unadvises this very sink still
        // leaves the current event in `codes`.
        if (during)
            during();
        return S_OK;
    }

    // One entry per call in order of arrival, so a sink advised twice gets two entries for one
    // Raise. There is no lock: this OnEvent is for tests that fire from one thread.
    std::vector<int32_t> codes;
    std::function<void()> during;
};

// A reference-counted sink that records its references.
class CountedSink final : public ComObject<ITestEvents> {
  public:
    // The counter belongs to the test and must outlive the sink, whose destructor takes the one
    // off again.
    explicit CountedSink(std::atomic<int>* alive) : alive_(alive) { ++*alive_; }
    HRESULT OnEvent(int32_t) override {
        ++events;
        return S_OK;
    }
    std::atomic<int> events{0};

  private:
    // Private, so that a sink can neither stand on the stack nor be deleted directly; it ends
    // through its reference count.
    ~CountedSink() override { --*alive_; }
    std::atomic<int>* alive_;
};

// An event source with two connection points.
class Source final : public ComObject<IConnectionPointContainer> {
  public:
    explicit Source(bool* destroyed) : destroyed_(destroyed) {}
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** e) override {
        return points_.EnumConnectionPoints(e);
    }
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** p) override {
        return points_.FindConnectionPoint(iid, p);
    }
    // Must stay declared before the two references: members are initialised in declaration order,
    // and both references come from Add on this set. The `this` given here is the container that
    // the points later report.
    ConnectionPointSet points_{this};
    // Added before `other`, and the enumerator test relies on that order when it expects
    // IOtherEvents at index 1.
    ConnectionPoint& events = points_.Add(ITestEvents::kIID);
    ConnectionPoint& other = points_.Add(IOtherEvents::kIID);

    // Returns Fire's count of the sinks called, for example 3 with three connections and 0 with
    // none. The HRESULT of OnEvent is dropped, so a sink cannot stop the round.
    size_t Raise(int32_t code) {
        return events.Fire<ITestEvents>([code](ITestEvents* s) { s->OnEvent(code); });
    }

  private:
    ~Source() override { *destroyed_ = true; }
    bool* destroyed_;
};

// Every test gets a new source, which is why cookies can be compared with fixed numbers starting
// at 1.
class ConnectionPointTest : public ::testing::Test {
  protected:
    // Sinks outlive the source, which releases those still advised.
    PlainSink a, b, c;
    // Declared before `source` because the source's destructor writes to it; members are destroyed
    // in reverse order.
    bool destroyed = false;
    _com_ptr_t<Source> source{new Source(&destroyed)};

    // The point for `iid` as a client finds it.
    _com_ptr_t<IConnectionPoint> Find(REFIID iid) {
        // The look-up hands back a pointer that already carries a reference. The `false` below
        // lets the smart pointer take that one over; a second AddRef would keep the source alive
        // for good.
        IConnectionPoint* point = nullptr;
        EXPECT_EQ(source->FindConnectionPoint(iid, &point), S_OK);
        return _com_ptr_t<IConnectionPoint>(point, false);
    }
};

TEST_F(ConnectionPointTest, FindsPointsByInterfaceAndKeepsTheSourceAlive) {
    // Any non-null address will do, as it is not dereferenced. It shows that a failed look-up
    // writes null itself instead of leaving the argument alone.
    IConnectionPoint* none = reinterpret_cast<IConnectionPoint*>(&destroyed);
    EXPECT_EQ(source->FindConnectionPoint(kNoSuchEvents, &none), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(source->FindConnectionPoint(ITestEvents::kIID, nullptr), E_POINTER);
    EXPECT_EQ(source->points_.Add(ITestEvents::kIID).iid(), ITestEvents::kIID);  // no second point
    EXPECT_EQ(source->points_.Points().size(), 2u);

    _com_ptr_t<IConnectionPoint> point = Find(IOtherEvents::kIID);
    IID iid = GUID_NULL;
    EXPECT_EQ(point->GetConnectionInterface(&iid), S_OK);
    EXPECT_EQ(iid, IOtherEvents::kIID);
    EXPECT_EQ(point->GetConnectionInterface(nullptr), E_POINTER);
    IConnectionPointContainer* container = nullptr;
    EXPECT_EQ(point->GetConnectionPointContainer(&container), S_OK);
    EXPECT_EQ(container, static_cast<IConnectionPointContainer*>(source.GetInterfacePtr()));
    // The container came with its own reference. Kept, it would hold the source and the last check
    // of `destroyed` would fail.
    container->Release();

    source = nullptr;
    EXPECT_FALSE(destroyed);  // the point holds it
    point = nullptr;
    EXPECT_TRUE(destroyed);
}

TEST_F(ConnectionPointTest, CookiesCountFromOnePerPointAndAreNotReused) {
    _com_ptr_t<IConnectionPoint> events = Find(ITestEvents::kIID);
    uint32_t cookies[3] = {};
    ASSERT_EQ(events->Advise(&a, &cookies[0]), S_OK);
    ASSERT_EQ(events->Advise(&b, &cookies[1]), S_OK);
    ASSERT_EQ(events->Advise(&a, &cookies[2]), S_OK);  // the same sink twice: two connections
    EXPECT_EQ(cookies[0], 1u);
    EXPECT_EQ(cookies[1], 2u);
    EXPECT_EQ(cookies[2], 3u);
    EXPECT_EQ(source->events.SinkCount(), 3u);

    // Sink `a` holds cookies 1 and 3 and `b` holds 2: three calls, two of them to `a`.
    EXPECT_EQ(source->Raise(7), 3u);
    EXPECT_EQ(a.codes, (std::vector<int32_t>{7, 7}));
    EXPECT_EQ(b.codes, (std::vector<int32_t>{7}));

    // Removes `b` from the middle. The next Advise gets 4 instead of the freed 2, and the
    // connections stay in the order they were made: 1, 3, 4.
    EXPECT_EQ(events->Unadvise(2), S_OK);
    uint32_t next = 0;
    ASSERT_EQ(events->Advise(&c, &next), S_OK);
    EXPECT_EQ(next, 4u);
    const std::vector<CONNECTDATA> now = source->events.Connections();
    ASSERT_EQ(now.size(), 3u);
    EXPECT_EQ(now[0].dwCookie, 1u);
    EXPECT_EQ(now[1].dwCookie, 3u);
    EXPECT_EQ(now[2].dwCookie, 4u);
    EXPECT_EQ(now[2].pUnk, static_cast<IUnknown*>(&c));

    // 2 was given back above, 0 is below the first cookie, and 99 was not reached. None of these
    // attempts adds to UnadviseCount, which is still 1 further down.
    for (uint32_t stale : {2u, 0u, 99u})
        EXPECT_EQ(events->Unadvise(stale), CONNECT_E_NOCONNECTION) << stale;

    // The other point counts its own cookies. Its sinks must have its interface.
    _com_ptr_t<IConnectionPoint> other = Find(IOtherEvents::kIID);
    // Starts at 55 so that the zero afterwards proves the failed Advise cleared it.
    uint32_t cookie = 55;
    EXPECT_EQ(other->Advise(&a, &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cookie, 0u);
    EXPECT_EQ(other->Advise(nullptr, &cookie), E_POINTER);
    EXPECT_EQ(other->Advise(&a, nullptr), E_POINTER);
    EXPECT_EQ(source->other.SinkCount(), 0u);
    // The four that succeeded here: `a`, `b`, `a` again and `c`. The refused ones went to the
    // other point.
    EXPECT_EQ(source->events.AdviseCount(), 4u);
    EXPECT_EQ(source->events.UnadviseCount(), 1u);

    EXPECT_EQ(source->events.UnadviseAll(), 3u);
    EXPECT_EQ(source->Raise(8), 0u);
}

TEST_F(ConnectionPointTest, HoldsTheReferenceItsQueryGaveUntilTheSinkLeaves) {
    // A local, which ends before the fixture's source does. The test therefore has to see its
    // sinks released before it returns, or their destructors would write to a dead counter.
    std::atomic<int> alive{0};
    _com_ptr_t<IConnectionPoint> events = Find(ITestEvents::kIID);
    uint32_t first = 0, second = 0;
    {
        // The block ends the test's own reference, leaving the two that the two Advise calls took.
        // The first Unadvise brings them to one, the second to none, and that deletes the sink.
        _com_ptr_t<ITestEvents> sink(new CountedSink(&alive));
        ASSERT_EQ(events->Advise(sink, &first), S_OK);
        ASSERT_EQ(events->Advise(sink, &second), S_OK);
    }
    EXPECT_EQ(alive, 1);  // the point's references keep it
    EXPECT_EQ(events->Unadvise(first), S_OK);
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(events->Unadvise(second), S_OK);
    EXPECT_EQ(alive, 0);

    // A sink still advised when the source goes is released with it.
    ASSERT_EQ(events->Advise(_com_ptr_t<ITestEvents>(new CountedSink(&alive)), &first), S_OK);
    // This pointer keeps the source alive as well, so both must go before the source is destroyed
    // and drops its sink.
    events = nullptr;
    source = nullptr;
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(alive, 0);
}

TEST_F(ConnectionPointTest, SeamsFailAdviseAndUnadviseOnceAndLimitSinks) {
    uint32_t cookie = 0;
    // Good for one call: the same Advise succeeds right after.
    source->events.FailNextAdvise(E_FAIL);
    EXPECT_EQ(source->events.Advise(&a, &cookie), E_FAIL);
    EXPECT_EQ(source->events.SinkCount(), 0u);
    ASSERT_EQ(source->events.Advise(&a, &cookie), S_OK);

    // A failed Unadvise leaves the connection and its cookie in place, so the same cookie still
    // works below.
    source->events.FailNextUnadvise(MakeHResult(0x80042005u));
    EXPECT_EQ(source->events.Unadvise(cookie), MakeHResult(0x80042005u));
    EXPECT_EQ(source->events.SinkCount(), 1u);

    // One sink is already connected, so the next is over the limit. Once that one has left, there
    // is room for `more` again.
    source->events.SetAdviseLimit(1);
    uint32_t more = 9;
    EXPECT_EQ(source->events.Advise(&a, &more), CONNECT_E_ADVISELIMIT);
    EXPECT_EQ(more, 0u);
    EXPECT_EQ(source->events.Unadvise(cookie), S_OK);
    EXPECT_EQ(source->events.Advise(&a, &more), S_OK);
}

TEST_F(ConnectionPointTest, EnumeratorsListASnapshot) {
    uint32_t cookie = 0;
    // Both calls write the same variable; the test relies on a new point giving 1 to `a` and 2 to
    // `b`.
    ASSERT_EQ(source->events.Advise(&a, &cookie), S_OK);
    ASSERT_EQ(source->events.Advise(&b, &cookie), S_OK);

    IEnumConnections* raw = nullptr;
    ASSERT_EQ(Find(ITestEvents::kIID)->EnumConnections(&raw), S_OK);
    _com_ptr_t<IEnumConnections> connections(raw, false);
    EXPECT_EQ(source->events.Unadvise(2), S_OK);  // not seen by the enumerator
    CONNECTDATA got[3] = {};
    uint32_t fetched = 0;
    // Three are asked for and the snapshot has two, hence S_FALSE with `fetched` 2. Cookie 2 is
    // among them although its sink has left the point.
    EXPECT_EQ(connections->Next(3, got, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(got[0].dwCookie, 1u);
    EXPECT_EQ(got[0].pUnk, static_cast<IUnknown*>(&a));
    EXPECT_EQ(got[1].dwCookie, 2u);
    // Without a place for the count, asking for more than one is refused; the clone below asks for
    // one and may pass null.
    EXPECT_EQ(connections->Next(2, got, nullptr), E_POINTER);
    EXPECT_EQ(connections->Reset(), S_OK);
    // Moves past cookie 1, so the clone starts at cookie 2, reads it, and has nothing left to
    // skip.
    EXPECT_EQ(connections->Skip(1), S_OK);
    IEnumConnections* clone = nullptr;
    ASSERT_EQ(connections->Clone(&clone), S_OK);
    EXPECT_EQ(clone->Next(1, got, nullptr), S_OK);  // the clone keeps the position
    EXPECT_EQ(got[0].dwCookie, 2u);
    EXPECT_EQ(clone->Skip(1), S_FALSE);
    clone->Release();

    IEnumConnectionPoints* rawPoints = nullptr;
    ASSERT_EQ(source->EnumConnectionPoints(&rawPoints), S_OK);
    _com_ptr_t<IEnumConnectionPoints> points(rawPoints, false);
    IConnectionPoint* point[2] = {};
    ASSERT_EQ(points->Next(2, point, &fetched), S_OK);
    IID iid = GUID_NULL;
    point[1]->GetConnectionInterface(&iid);
    EXPECT_EQ(iid, IOtherEvents::kIID);
    // Next gave out both points with a reference, and these raw pointers have no owner to release
    // them.
    point[0]->Release();
    point[1]->Release();
}

TEST_F(ConnectionPointTest, SinkMayUnadviseItselfOrAnotherFromItsEvent) {
    PlainSink self, next;
    uint32_t selfCookie = 0, nextCookie = 0;
    ASSERT_EQ(source->events.Advise(&self, &selfCookie), S_OK);
    ASSERT_EQ(source->events.Advise(&next, &nextCookie), S_OK);
    // Set to a failure beforehand, so that S_OK shows the callback really ran.
    HRESULT selfResult = E_FAIL, nextResult = E_FAIL;
    self.during = [&] {
        selfResult = source->events.Unadvise(selfCookie);
        nextResult = source->events.Unadvise(nextCookie);
    };
    EXPECT_EQ(source->Raise(1), 1u);  // `next` left before its turn
    EXPECT_EQ(selfResult, S_OK);
    EXPECT_EQ(nextResult, S_OK);
    EXPECT_EQ(source->Raise(2), 0u);
    EXPECT_EQ(self.codes, (std::vector<int32_t>{1}));
    EXPECT_TRUE(next.codes.empty());

    // A counted sink that unadvises itself is released after its event ends.
    std::atomic<int> alive{0};
    // Takes itself off the point during its own event. Unadvise must not wait for that event here,
    // since it is called from within it, and the object must last until OnEvent has returned.
    class Leaving final : public ComObject<ITestEvents> {
      public:
        Leaving(ConnectionPoint* point, std::atomic<int>* alive, bool* inEvent)
            : point_(point), alive_(alive), inEvent_(inEvent) {
            ++*alive_;
        }
        HRESULT OnEvent(int32_t) override {
            *inEvent_ = true;
            EXPECT_EQ(point_->Unadvise(cookie), S_OK);
            EXPECT_EQ(*alive_, 1);  // still here while its event runs
            *inEvent_ = false;
            return S_OK;
        }
        // Filled in by the test's Advise call and read in OnEvent, so it must be set before the
        // first Raise.
        uint32_t cookie = 0;

      private:
        ~Leaving() override {
            EXPECT_FALSE(*inEvent_);
            --*alive_;
        }
        ConnectionPoint* point_;
        std::atomic<int>* alive_;
        bool* inEvent_;
    };
    bool inEvent = false;
    auto* leaving = new Leaving(&source->events, &alive, &inEvent);
    // Holds the object while Advise works and writes into its `cookie`. After the Release below
    // the point's reference is the last one, so `leaving` must not be used once Raise has run.
    leaving->AddRef();
    ASSERT_EQ(source->events.Advise(leaving, &leaving->cookie), S_OK);
    leaving->Release();
    EXPECT_EQ(source->Raise(3), 1u);
    EXPECT_EQ(alive, 0);
}

// Sinks that check they are never called once their Unadvise returned.
class WatchedSink : public PlainSink {
  public:
    // Looks at `gone` on both sides of a yield: a call that starts before Unadvise returns and
    // ends after it is caught by the second look. Leaves `codes` alone, since several threads may
    // be in here at once.
    HRESULT OnEvent(int32_t) override {
        running.fetch_add(1);
        if (gone.load())
            lateCalls.fetch_add(1);
        std::this_thread::yield();
        if (gone.load())
            lateCalls.fetch_add(1);
        calls.fetch_add(1);
        running.fetch_sub(1);
        return S_OK;
    }
    std::atomic<bool> gone{false};
    std::atomic<int> running{0};
    std::atomic<int> lateCalls{0};
    std::atomic<int> calls{0};
};

TEST_F(ConnectionPointTest, UnadviseWhileOtherThreadsFireWaitsForTheirEvents) {
    constexpr int kFirers = 4;
    constexpr int kRounds = 300;
    std::atomic<bool> stop{false};
    std::vector<std::thread> firers;
    for (int i = 0; i < kFirers; ++i) {
        firers.emplace_back([&] {
            while (!stop.load())
                source->Raise(1);
        });
    }
    // Kept to the end, so that a late call is counted instead of touching a
    // freed sink.
    std::vector<std::unique_ptr<WatchedSink>> sinks;
    int stillRunning = 0;
    for (int round = 0; round < kRounds; ++round) {
        // Held by pointer so that a sink keeps its address when the vector grows; the point and
        // the firing threads use that address.
        auto& sink = *sinks.emplace_back(std::make_unique<WatchedSink>());
        uint32_t cookie = 0;
        ASSERT_EQ(source->events.Advise(&sink, &cookie), S_OK);
        // Every third round waits until the sink has been called at least once. The others go
        // straight to Unadvise, perhaps before any event has reached the sink.
        while (round % 3 == 0 && sink.calls.load() == 0)
            std::this_thread::yield();  // these rounds unadvise amid events
        ASSERT_EQ(source->events.Unadvise(cookie), S_OK);
        if (sink.running.load() != 0)
            ++stillRunning;
        // Set after Unadvise has returned: any earlier, and a call still allowed to run would be
        // counted as late.
        sink.gone = true;
    }
    // The firing threads are joined before the totals are read, so no call can still be adding to
    // them.
    stop = true;
    for (auto& t : firers)
        t.join();
    EXPECT_EQ(stillRunning, 0);
    int late = 0;
    for (const auto& sink : sinks)
        late += sink->lateCalls.load();
    EXPECT_EQ(late, 0);
    EXPECT_EQ(source->events.SinkCount(), 0u);
    EXPECT_EQ(source->events.AdviseCount(), static_cast<uint64_t>(kRounds));
}

}  // namespace
