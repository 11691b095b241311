#pragma once
// Connection points: how an object calls back the sinks its clients advise,
// and a helper that implements them for an object.
//
// Kept from the real platform:
//  * IConnectionPointContainer {B196B284-BAB4-101A-B69C-00AA00341D07}: after
//    IUnknown, EnumConnectionPoints then FindConnectionPoint (an IID the
//    object has no point for: CONNECT_E_NOCONNECTION and null).
//  * IConnectionPoint {B196B286-BAB4-101A-B69C-00AA00341D07}: after IUnknown,
//    GetConnectionInterface, GetConnectionPointContainer, Advise, Unadvise,
//    EnumConnections. Advise asks the sink for the point's IID
//    (CONNECT_E_CANNOTCONNECT when it lacks it), keeps the reference that
//    QueryInterface gave and answers a cookie; Unadvise of a cookie that is not
//    advised answers CONNECT_E_NOCONNECTION; a null pointer argument answers
//    E_POINTER.
//  * IEnumConnectionPoints {B196B285-...} and IEnumConnections {B196B287-...}
//    with Next, Skip, Reset and Clone, over a snapshot taken when the
//    enumerator is made; Next hands out references that the caller releases.
//  * CONNECTDATA, and the CONNECT_E_* codes with their usual values.
// Left out: the events' IDispatch form, marshalling of sinks to another
// apartment (there is only the multithreaded one: a sink is called on the
// firing thread).
//
// The helper: an object that fires events composes a ConnectionPointSet, adds
// one ConnectionPoint per event interface and forwards IConnectionPointContainer
// to it:
//
//   class Server final : public ComObject<IServer, IConnectionPointContainer> {
//       ConnectionPointSet points_{this};
//       ConnectionPoint& events_ = points_.Add(IServerEvents::kIID);
//     public:
//       HRESULT EnumConnectionPoints(IEnumConnectionPoints** e) override {
//           return points_.EnumConnectionPoints(e);
//       }
//       HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** p) override {
//           return points_.FindConnectionPoint(iid, p);
//       }
//       void Raise(int32_t code) {
//           events_.Fire<IServerEvents>([&](IServerEvents* s) { s->OnEvent(code); });
//       }
//   };
//
// A point's AddRef and Release are those of its owner (the container given to
// the set), so a client holding a point keeps the object alive. Cookies count
// from 1 on each point and are not reused. Sinks need not be reference counted:
// the point calls AddRef only through QueryInterface in Advise and Release once
// when the sink leaves (Unadvise, or the point's destruction for a sink still
// advised), never to keep a sink alive or to free it.
//
// Threads: Advise, Unadvise and Fire may be called from any thread. Fire calls
// every sink advised when it starts, in the order advised, on the calling
// thread, without holding a lock during the calls (a sink may advise, unadvise
// or fire again). When Unadvise returns, the sink is no longer called, and no
// call of it by a Fire is still running, except one on the unadvising thread
// itself: a sink may unadvise itself (or another sink) from inside its own
// event, and that Unadvise returns at once; its Release comes after the event
// returns. So Unadvise waits for events running on other threads: a caller
// must not hold, while unadvising, a lock that its sink's event takes.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "kora/com_types.h"
#include "kora_export.h"

namespace kora::com {

constexpr HRESULT CONNECT_E_NOCONNECTION = MakeHResult(0x80040200u);
constexpr HRESULT CONNECT_E_ADVISELIMIT = MakeHResult(0x80040201u);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = MakeHResult(0x80040202u);
constexpr HRESULT CONNECT_E_OVERRIDDEN = MakeHResult(0x80040203u);

class IConnectionPoint;
class IConnectionPointContainer;

struct CONNECTDATA {
    IUnknown* pUnk;     // the sink's interface of the point's IID
    uint32_t dwCookie;  // the cookie Advise gave
};

class KORA_EXPORT IEnumConnections : public IUnknown {
  public:
    static constexpr IID kIID = {
        0xB196B287, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
    // Up to `count` connections (each pUnk with a reference added); S_FALSE
    // when fewer were left. `fetched` may be null only when count is 1.
    virtual HRESULT Next(uint32_t count, CONNECTDATA* connections, uint32_t* fetched) = 0;
    virtual HRESULT Skip(uint32_t count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumConnections** copy) = 0;

  protected:
    ~IEnumConnections() override;
};

class KORA_EXPORT IEnumConnectionPoints : public IUnknown {
  public:
    static constexpr IID kIID = {
        0xB196B285, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
    virtual HRESULT Next(uint32_t count, IConnectionPoint** points, uint32_t* fetched) = 0;
    virtual HRESULT Skip(uint32_t count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumConnectionPoints** copy) = 0;

  protected:
    ~IEnumConnectionPoints() override;
};

class KORA_EXPORT IConnectionPointContainer : public IUnknown {
  public:
    static constexpr IID kIID = {
        0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
    virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) = 0;
    virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;

  protected:
    ~IConnectionPointContainer() override;
};

class KORA_EXPORT IConnectionPoint : public IUnknown {
  public:
    static constexpr IID kIID = {
        0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
    virtual HRESULT Advise(IUnknown* sink, uint32_t* cookie) = 0;
    virtual HRESULT Unadvise(uint32_t cookie) = 0;
    virtual HRESULT EnumConnections(IEnumConnections** connections) = 0;

  protected:
    ~IConnectionPoint() override;
};

constexpr IID IID_IConnectionPointContainer = IConnectionPointContainer::kIID;
constexpr IID IID_IConnectionPoint = IConnectionPoint::kIID;
constexpr IID IID_IEnumConnectionPoints = IEnumConnectionPoints::kIID;
constexpr IID IID_IEnumConnections = IEnumConnections::kIID;

// One event interface's connection point (see the header comment). It can also
// stand alone (owner null): then its AddRef and Release count nothing, and
// GetConnectionPointContainer answers E_UNEXPECTED.
class KORA_EXPORT ConnectionPoint final : public IConnectionPoint {
  public:
    ConnectionPoint(REFIID iid, IConnectionPointContainer* owner);
    // Releases the sinks still advised (after waiting for running events).
    ~ConnectionPoint() override;
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;

    // IUnknown: IUnknown and IConnectionPoint; counting is the owner's.
    HRESULT QueryInterface(REFIID iid, void** object) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // IConnectionPoint.
    HRESULT GetConnectionInterface(IID* iid) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
    HRESULT Advise(IUnknown* sink, uint32_t* cookie) override;
    HRESULT Unadvise(uint32_t cookie) override;
    HRESULT EnumConnections(IEnumConnections** connections) override;

    // Calls `call` with each sink advised when the call starts (the pointer
    // QueryInterface gave for the point's IID); answers how many were called.
    size_t FireUnknown(const std::function<void(IUnknown*)>& call);
    template <class Sink, class Call>
    size_t Fire(Call&& call) {
        return FireRaw([&call](void* sink) { call(static_cast<Sink*>(sink)); });
    }

    const IID& iid() const { return iid_; }
    // Sinks advised now.
    size_t SinkCount() const;
    // Successful Advise and Unadvise calls since the point was made.
    uint64_t AdviseCount() const;
    uint64_t UnadviseCount() const;
    // The sinks advised now, in the order advised (no references added).
    std::vector<CONNECTDATA> Connections() const;
    // Unadvises every sink (waiting as Unadvise does); answers how many.
    size_t UnadviseAll();

    // Test seams: the next Advise or Unadvise answers `hr` and changes nothing
    // (S_OK clears a pending failure). The advise limit makes Advise answer
    // CONNECT_E_ADVISELIMIT while `limit` sinks are advised (0: no limit).
    void FailNextAdvise(HRESULT hr);
    void FailNextUnadvise(HRESULT hr);
    void SetAdviseLimit(size_t limit);

  private:
    struct Connection;
    size_t FireRaw(const std::function<void(void*)>& call);
    // Drops the call of `connection` that just ended; releases the sink when it
    // was unadvised meanwhile and this was its last running call.
    void EndCall(const std::shared_ptr<Connection>& connection);

    const IID iid_;
    IConnectionPointContainer* const owner_;
    mutable std::mutex mutex_;
    std::condition_variable idle_;  // signalled when a call ends
    std::vector<std::shared_ptr<Connection>> connections_;
    uint32_t nextCookie_ = 1;
    uint64_t advises_ = 0;
    uint64_t unadvises_ = 0;
    size_t limit_ = 0;
    HRESULT failAdvise_ = S_OK;
    HRESULT failUnadvise_ = S_OK;
};

// The connection points of one object, found by IID.
class KORA_EXPORT ConnectionPointSet {
  public:
    // `owner`: the object's container interface; the points' AddRef and
    // Release go to it (may be null, see ConnectionPoint).
    explicit ConnectionPointSet(IConnectionPointContainer* owner);
    ~ConnectionPointSet();
    ConnectionPointSet(const ConnectionPointSet&) = delete;
    ConnectionPointSet& operator=(const ConnectionPointSet&) = delete;

    // Adds the point for `iid` (the existing one when there is one). The
    // reference stays valid as long as the set. Add points while the object
    // is built, before clients can reach it.
    ConnectionPoint& Add(REFIID iid);
    // The point for `iid`, or null.
    ConnectionPoint* Find(REFIID iid) const;
    // Every point, in the order added.
    std::vector<ConnectionPoint*> Points() const;

    // IConnectionPointContainer's two calls, for the owner to forward.
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points);
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point);

  private:
    IConnectionPointContainer* const owner_;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<ConnectionPoint>> points_;
};

}  // namespace kora::com
