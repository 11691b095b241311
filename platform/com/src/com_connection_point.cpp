/*
 * Keeps the sinks advised on a connection point and calls them when an event fires. Advise stores
 * the interface it gets from the sink under a cookie, FireRaw calls each stored sink, and Unadvise
 * removes one by cookie and waits for its calls on other threads. One mutex per point guards the
 * list, the counters and the per-connection call state, and is not held while an event runs.
 * ConnectionPointSet owns the points of one container, one per IID, and the enumerators hand out
 * fixed copies of these lists.
 */
#include "kora/com_connection_point.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "kora/com_object.h"

namespace kora::com {

IEnumConnections::~IEnumConnections() = default;
IEnumConnectionPoints::~IEnumConnectionPoints() = default;
IConnectionPointContainer::~IConnectionPointContainer() = default;
IConnectionPoint::~IConnectionPoint() = default;

// One advised sink. `callers` lists the threads running an event of it now (a
// thread appears once per nested call); `removed` is set by Unadvise.
struct ConnectionPoint::Connection {
    uint32_t cookie = 0;
    void* sink = nullptr;  // what QueryInterface gave for the point's IID
    std::vector<std::thread::id> callers;
    bool removed = false;
    bool released = false;
};

namespace {

// A COM interface begins with the IUnknown methods, so the pointer from QueryInterface can be used
// as IUnknown without knowing which interface it is.
IUnknown* AsUnknown(void* sink) {
    return static_cast<IUnknown*>(sink);
}

// Next / Skip / Reset / Clone over a fixed list of references.
template <class Interface, class Item>
class SnapshotEnum final : public ComObject<Interface> {
  public:
    using Release_ = void (*)(Item&);
    using AddRef_ = void (*)(Item&);

    SnapshotEnum(std::vector<Item> items, AddRef_ addRef, Release_ release, size_t position = 0)
        : items_(std::move(items)), addRef_(addRef), release_(release), position_(position) {
        for (Item& item : items_)
            addRef_(item);
    }

    HRESULT Next(uint32_t count, Item* out, uint32_t* fetched) override {
        // fetched may be null only when one item is asked for, because then S_OK or S_FALSE
        // already tells whether it was delivered.
        if (!out || (!fetched && count != 1))
            return E_POINTER;
        std::lock_guard lock(mutex_);
        uint32_t given = 0;
        while (given < count && position_ < items_.size()) {
            out[given] = items_[position_++];
            // The caller gets a reference of its own and must release it; the enumerator keeps the
            // one it already has.
            addRef_(out[given]);
            ++given;
        }
        if (fetched)
            *fetched = given;
        // S_FALSE means fewer than asked: with 3 items at position 2, Next(5) delivers one, sets
        // fetched to 1 and leaves the position at the end.
        return given == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(uint32_t count) override {
        std::lock_guard lock(mutex_);
        const size_t left = items_.size() - position_;
        // Compared with what is left rather than by adding to the position, so a large count
        // cannot overflow. Skipping exactly to the end is still S_OK.
        if (count > left) {
            position_ = items_.size();
            return S_FALSE;
        }
        position_ += count;
        return S_OK;
    }
    HRESULT Reset() override {
        std::lock_guard lock(mutex_);
        position_ = 0;
        return S_OK;
    }
    HRESULT Clone(Interface** copy) override {
        if (!copy)
            return E_POINTER;
        // Locked so that the copy starts at a settled position. From then on the two move
        // independently, and the constructor takes the clone's own references to the items.
        std::lock_guard lock(mutex_);
        auto* clone = new SnapshotEnum(items_, addRef_, release_, position_);
        clone->AddRef();
        *copy = clone;
        return S_OK;
    }

  private:
    // Private, so it cannot be created on the stack or deleted from outside; its life is governed
    // by its references.
    ~SnapshotEnum() override {
        for (Item& item : items_)
            release_(item);
    }

    std::mutex mutex_;
    std::vector<Item> items_;
    AddRef_ addRef_;
    Release_ release_;
    size_t position_;
};

using ConnectionsEnum = SnapshotEnum<IEnumConnections, CONNECTDATA>;
using PointsEnum = SnapshotEnum<IEnumConnectionPoints, IConnectionPoint*>;

}  // namespace

ConnectionPoint::ConnectionPoint(REFIID iid, IConnectionPointContainer* owner) : iid_(iid), owner_(owner) {}

ConnectionPoint::~ConnectionPoint() {
    UnadviseAll();
}

HRESULT ConnectionPoint::QueryInterface(REFIID iid, void** object) {
    return QueryInterfaceOf<IConnectionPoint>(this, iid, object);
}

// A point has no count of its own: references to it are references to the owner, which keeps the
// container alive while a client holds a point. Without an owner the result is a constant 1 and
// nothing is counted, so whoever created the point decides how long it lives.
uint32_t ConnectionPoint::AddRef() {
    return owner_ ? owner_->AddRef() : 1;
}

uint32_t ConnectionPoint::Release() {
    return owner_ ? owner_->Release() : 1;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
    if (!iid)
        return E_POINTER;
    *iid = iid_;
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
    // The result is stored before the owner is checked, so a point without one gives a null
    // pointer along with E_UNEXPECTED.
    if (!container)
        return E_POINTER;
    *container = owner_;
    if (!owner_)
        return E_UNEXPECTED;
    owner_->AddRef();
    return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, uint32_t* cookie) {
    if (!cookie)
        return E_POINTER;
    *cookie = 0;
    if (!sink)
        return E_POINTER;
    {
        std::lock_guard lock(mutex_);
        // An injected failure works once: the exchange returns it and puts S_OK back. It is tested
        // before the limit and before the sink is touched.
        if (FAILED(failAdvise_))
            return std::exchange(failAdvise_, S_OK);
        if (limit_ != 0 && connections_.size() >= limit_)
            return CONNECT_E_ADVISELIMIT;
    }
    // Asked without the lock: the sink's QueryInterface is its own code.
    void* events = nullptr;
    if (FAILED(sink->QueryInterface(iid_, &events)) || !events)
        return CONNECT_E_CANNOTCONNECT;
    // The limit is tested again because other threads may have advised while the sink was being
    // asked. With a limit of 1, two threads can both pass the first test, but only one gets
    // through here.
    std::unique_lock lock(mutex_);
    if (limit_ != 0 && connections_.size() >= limit_) {
        // The lock is dropped first because Release may run the sink's own code, which could call
        // back into this point.
        lock.unlock();
        AsUnknown(events)->Release();
        return CONNECT_E_ADVISELIMIT;
    }
    auto connection = std::make_shared<Connection>();
    connection->cookie = nextCookie_++;
    // Skips 0 when the counter wraps, since Unadvise treats 0 as no connection.
    if (nextCookie_ == 0)
        nextCookie_ = 1;
    // The reference that QueryInterface added now belongs to the connection; no further AddRef is
    // needed.
    connection->sink = events;
    connections_.push_back(connection);
    ++advises_;
    *cookie = connection->cookie;
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(uint32_t cookie) {
    std::shared_ptr<Connection> connection;
    {
        std::unique_lock lock(mutex_);
        // An injected failure leaves the connection in place, so the same cookie can be used
        // again.
        if (FAILED(failUnadvise_))
            return std::exchange(failUnadvise_, S_OK);
        const auto it = std::find_if(connections_.begin(), connections_.end(),
                                     [cookie](const auto& c) { return c->cookie == cookie; });
        if (cookie == 0 || it == connections_.end())
            return CONNECT_E_NOCONNECTION;
        connection = *it;
        // Erased and marked before the wait. New firings no longer find the connection, and
        // FireRaw passes over it in snapshots taken earlier, so the list of callers can only
        // shrink while this thread waits.
        connections_.erase(it);
        connection->removed = true;
        // Counted on removal, before the wait, so UnadviseCount can rise while an event of the
        // sink is still running elsewhere.
        ++unadvises_;
        // Wait for the sink's events on other threads; one running on this
        // thread (the sink unadvising from its own event) is not waited for.
        const auto self = std::this_thread::get_id();
        idle_.wait(lock, [&] {
            // Waiting for this thread's own entries would never end, as they go away only after
            // this call returns. An empty list passes at once.
            return std::all_of(connection->callers.begin(), connection->callers.end(),
                               [self](std::thread::id id) { return id == self; });
        });
        if (!connection->callers.empty())
            return S_OK;  // the last event of it to end releases the sink
        connection->released = true;
    }
    AsUnknown(connection->sink)->Release();
    return S_OK;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** connections) {
    if (!connections)
        return E_POINTER;
    auto* e = new ConnectionsEnum(
        Connections(), [](CONNECTDATA& c) { c.pUnk->AddRef(); }, [](CONNECTDATA& c) { c.pUnk->Release(); });
    e->AddRef();
    *connections = e;
    return S_OK;
}

size_t ConnectionPoint::FireUnknown(const std::function<void(IUnknown*)>& call) {
    // The lambda may hold call by reference because FireRaw is done with it before it returns.
    return FireRaw([&call](void* sink) { call(AsUnknown(sink)); });
}

size_t ConnectionPoint::FireRaw(const std::function<void(void*)>& call) {
    // Firing walks a copy, so sinks may advise and unadvise during an event. One advised meanwhile
    // is not called for this event, and the shared pointers keep removed connections valid until
    // the loop ends.
    std::vector<std::shared_ptr<Connection>> snapshot;
    {
        std::lock_guard lock(mutex_);
        snapshot = connections_;
    }
    const auto self = std::this_thread::get_id();
    size_t called = 0;
    for (const auto& connection : snapshot) {
        {
            std::lock_guard lock(mutex_);
            // The test and the entry below share one lock. Otherwise Unadvise could find no
            // callers and return just before the sink is called.
            if (connection->removed)
                continue;
            connection->callers.push_back(self);
        }
        try {
            call(connection->sink);
        } catch (...) {
            // The entry must go on this path too, or a later Unadvise from another thread would
            // wait forever. The exception then reaches the caller and the remaining sinks are not
            // called.
            EndCall(connection);
            throw;
        }
        EndCall(connection);
        ++called;
    }
    // Sinks that were skipped as removed are not in the number.
    return called;
}

void ConnectionPoint::EndCall(const std::shared_ptr<Connection>& connection) {
    bool release = false;
    {
        std::lock_guard lock(mutex_);
        auto& callers = connection->callers;
        // Removes one entry only, so outer calls nested on the same thread stay listed. The entry
        // must exist, which FireRaw ensures by adding it before the call.
        callers.erase(std::find(callers.begin(), callers.end(), std::this_thread::get_id()));
        if (connection->removed && callers.empty() && !connection->released) {
            connection->released = true;
            release = true;
        }
    }
    // Wakes threads in Unadvise so that they look at the callers again. Waiters for different
    // connections share idle_, hence all are woken.
    idle_.notify_all();
    if (release)
        AsUnknown(connection->sink)->Release();
}

size_t ConnectionPoint::SinkCount() const {
    std::lock_guard lock(mutex_);
    return connections_.size();
}

// A running total of successful calls; unlike SinkCount it does not fall when a sink leaves.
uint64_t ConnectionPoint::AdviseCount() const {
    std::lock_guard lock(mutex_);
    return advises_;
}

uint64_t ConnectionPoint::UnadviseCount() const {
    std::lock_guard lock(mutex_);
    return unadvises_;
}

std::vector<CONNECTDATA> ConnectionPoint::Connections() const {
    std::lock_guard lock(mutex_);
    std::vector<CONNECTDATA> out;
    out.reserve(connections_.size());
    for (const auto& c : connections_)
        out.push_back(CONNECTDATA{AsUnknown(c->sink), c->cookie});
    return out;
}

// Takes the first connection each time instead of walking the list, because the lock must be
// released before Unadvise, which takes it itself. Returns how many this call removed.
size_t ConnectionPoint::UnadviseAll() {
    size_t count = 0;
    for (;;) {
        uint32_t cookie = 0;
        {
            std::lock_guard lock(mutex_);
            if (connections_.empty())
                return count;
            cookie = connections_.front()->cookie;
            // A pending injected failure is dropped, so that it does not get in the way of
            // emptying the list.
            failUnadvise_ = S_OK;
        }
        // Fails if another thread removed that cookie in between; it is then not counted and the
        // loop goes on with the new first entry.
        if (SUCCEEDED(Unadvise(cookie)))
            ++count;
    }
}

void ConnectionPoint::FailNextAdvise(HRESULT hr) {
    std::lock_guard lock(mutex_);
    failAdvise_ = hr;
}

void ConnectionPoint::FailNextUnadvise(HRESULT hr) {
    std::lock_guard lock(mutex_);
    failUnadvise_ = hr;
}

// 0 means no limit. A limit below the present number removes nothing; it only refuses new sinks
// until enough have left.
void ConnectionPoint::SetAdviseLimit(size_t limit) {
    std::lock_guard lock(mutex_);
    limit_ = limit;
}

ConnectionPointSet::ConnectionPointSet(IConnectionPointContainer* owner) : owner_(owner) {}

ConnectionPointSet::~ConnectionPointSet() = default;

// Adding an IID twice returns the existing point with its sinks.
ConnectionPoint& ConnectionPointSet::Add(REFIID iid) {
    std::lock_guard lock(mutex_);
    for (const auto& point : points_) {
        if (point->iid() == iid)
            return *point;
    }
    // Each point is allocated separately, so references returned earlier stay valid when the
    // vector grows.
    points_.push_back(std::make_unique<ConnectionPoint>(iid, owner_));
    return *points_.back();
}

// Returns a pointer that the set still owns, with no reference added; FindConnectionPoint adds one
// for outside callers.
ConnectionPoint* ConnectionPointSet::Find(REFIID iid) const {
    std::lock_guard lock(mutex_);
    for (const auto& point : points_) {
        if (point->iid() == iid)
            return point.get();
    }
    return nullptr;
}

std::vector<ConnectionPoint*> ConnectionPointSet::Points() const {
    std::lock_guard lock(mutex_);
    std::vector<ConnectionPoint*> out;
    for (const auto& point : points_)
        out.push_back(point.get());
    return out;
}

HRESULT ConnectionPointSet::EnumConnectionPoints(IEnumConnectionPoints** points) {
    if (!points)
        return E_POINTER;
    std::vector<IConnectionPoint*> items;
    for (ConnectionPoint* point : Points())
        items.push_back(point);
    // The enumerator's references pass through the points to the owner, so the container stays
    // alive while the enumerator does.
    auto* e = new PointsEnum(
        std::move(items), [](IConnectionPoint*& p) { p->AddRef(); },
        [](IConnectionPoint*& p) { p->Release(); });
    e->AddRef();
    *points = e;
    return S_OK;
}

HRESULT ConnectionPointSet::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
    if (!point)
        return E_POINTER;
    // Stored even when nothing was found, so the caller sees null together with
    // CONNECT_E_NOCONNECTION.
    ConnectionPoint* found = Find(iid);
    *point = found;
    if (!found)
        return CONNECT_E_NOCONNECTION;
    found->AddRef();
    return S_OK;
}

}  // namespace kora::com
