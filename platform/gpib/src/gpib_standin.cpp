// libkora_gpib.so: the GPIB calls of kora/gpib.h for simulated instruments.
//
// Devices: ibdev (board, pad, sad) makes a descriptor for the device that the
// endpoint table of kora/instrument_endpoints.h names "GPIB<board>::<pad>::INSTR"
// ("GPIB<board>::<pad>::<sad>::INSTR" when sad is not 0), registered in the
// process or named in KORA_GPIB_DEVICES. As on a real bus, ibdev does not ask
// whether the device is there; ibln does, and the first write, read, clear or
// serial poll without it fails with ENOL.
//
// Failures:
//  * a board that is not installed (GpibBoardInstalled), a primary address
//    outside 0 to 30, a secondary address other than 0 or 96 to 126, or a
//    time-out code outside 0 to 17: ibdev returns -1 with ERR and ENEB (board)
//    or EARG;
//  * FailNextGpibDeviceOpens: ibdev fails with ERR and the given iberr,
//    returning -1 or a usable descriptor;
//  * an unknown descriptor: ERR with EDVR;
//  * ibrd with nothing to read within the descriptor's time-out: ERR, TIMO and
//    EABO, with the bytes read before it in ibcntl;
//  * a device whose endpoint went away (a simulator process that ended, or
//    closed its connection): every write and read fails with ERR and ENOL,
//    the bytes read before it in ibcntl, as a bus with no listener left at
//    the address does.
// ibrd stops at END (the last byte of a reply; END is then set in ibsta) or at
// the count; there is no end-of-string character. ibwrt asserts END with its
// last byte when the descriptor's EOT setting is on.
//
// Status words: after every call user_ibsta, user_iberr and user_ibcntl hold
// its status (CMPL on success), written atomically. Descriptors are never
// reused in the process.
//
// Left out: board-level calls (ibfind, ibcmd, ibsic, ...), parallel and serial
// polls of several devices, service requests, end-of-string characters, and
// every ibask option but IbaPAD, IbaSAD, IbaTMO and IbaEOT.
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "kora/gpib.h"
#include "kora/instrument_endpoints.h"

extern "C" {
int user_ibsta = 0;
int user_iberr = 0;
long user_ibcntl = 0;
}

namespace {

namespace ki = kora::instruments;
using namespace kora::gpib;

struct Device {
    int board = 0;
    int pad = 0;
    int sad = 0;
    int tmo = T10s;
    bool eot = true;
    std::unique_ptr<ki::InstrumentLink> link;
    // The endpoint went away: the link is never used again (a first write
    // into a closed socket could still seem to go out).
    bool gone = false;
    std::mutex io;
};

std::mutex g_mutex;
int g_nextDescriptor = 32;
std::map<int, std::shared_ptr<Device>>& Devices() {
    static auto* devices = new std::map<int, std::shared_ptr<Device>>();
    return *devices;
}

int Status(int sta, int err, long count) {
    __atomic_store_n(&user_iberr, err, __ATOMIC_SEQ_CST);
    __atomic_store_n(&user_ibcntl, count, __ATOMIC_SEQ_CST);
    __atomic_store_n(&user_ibsta, sta, __ATOMIC_SEQ_CST);
    return sta;
}

int Fail(int err, long count = 0) {
    return Status(ERR, err, count);
}

std::shared_ptr<Device> Find(int ud) {
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto found = Devices().find(ud);
    return found == Devices().end() ? nullptr : found->second;
}

std::string DeviceName(int board, int pad, int sad) {
    std::string name = "GPIB" + std::to_string(board) + "::" + std::to_string(pad) + "::";
    if (sad != 0)
        name += std::to_string(sad) + "::";
    return name + "INSTR";
}

DWORD TimeoutMs(int code) {
    static constexpr DWORD kMs[] = {ki::WAIT_FOREVER, 1, 1, 1, 1, 1, 3, 10, 30, 100, 300,
                                    1000, 3000, 10000, 30000, 100000, 300000, 1000000};
    return code >= 0 && code <= T1000s ? kMs[code] : ki::WAIT_FOREVER;
}

// The device's link, opened at its first use; null when no endpoint has it.
ki::InstrumentLink* Link(Device& device) {
    if (device.link == nullptr) {
        device.link = ki::OpenEndpoint(DeviceName(device.board, device.pad, device.sad), ki::EndpointVariable::Gpib,
                                       TimeoutMs(device.tmo));
    }
    return device.link.get();
}

bool ValidAddress(int pad, int sad) {
    return pad >= 0 && pad <= 30 && (sad == 0 || (sad >= 96 && sad <= 126));
}

template <class Body>
int Guarded(Body body) {
    try {
        return body();
    } catch (...) {
        return Fail(EDVR);
    }
}

// A call on a device's descriptor: EDVR for an unknown descriptor, then the
// body with the device's I/O lock held.
template <class Body>
int OnDevice(int ud, Body body) {
    return Guarded([&] {
        const std::shared_ptr<Device> device = Find(ud);
        if (device == nullptr)
            return Fail(EDVR);
        std::lock_guard<std::mutex> io(device->io);
        return body(*device);
    });
}

// A call that talks to the device: ENOL when no endpoint has it, or the one
// it had went away.
template <class Body>
int OnLink(int ud, Body body) {
    return OnDevice(ud, [&](Device& device) {
        ki::InstrumentLink* link = device.gone ? nullptr : Link(device);
        return link != nullptr ? body(device, *link) : Fail(ENOL);
    });
}

}  // namespace

extern "C" {

int ibdev(int board, int pad, int sad, int tmo, int eot, int /*eos*/) {
    return Guarded([&] {
        const ki::GpibOpenFailure failure = ki::TakeGpibDeviceOpenFailure();
        if (!failure.fail) {
            if (!ki::GpibBoardInstalled(board)) {
                Fail(ENEB);
                return -1;
            }
            if (!ValidAddress(pad, sad) || tmo < TNONE || tmo > T1000s) {
                Fail(EARG);
                return -1;
            }
        } else if (!failure.withDescriptor) {
            Fail(failure.iberr);
            return -1;
        }
        auto device = std::make_shared<Device>();
        device->board = board;
        device->pad = pad;
        device->sad = sad;
        device->tmo = tmo >= TNONE && tmo <= T1000s ? tmo : T10s;
        device->eot = eot != 0;
        int ud = 0;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            ud = g_nextDescriptor++;
            Devices().emplace(ud, std::move(device));
        }
        if (failure.fail)
            Fail(failure.iberr);
        else
            Status(CMPL, 0, 0);
        return ud;
    });
}

int ibln(int ud, int pad, int sad, short* listen) {
    return OnDevice(ud, [&](Device& device) {
        if (listen == nullptr || !ValidAddress(pad, sad))
            return Fail(EARG);
        *listen = ki::EndpointExists(DeviceName(device.board, pad, sad), ki::EndpointVariable::Gpib) ? 1 : 0;
        return Status(CMPL, 0, 0);
    });
}

int ibwrt(int ud, const void* buffer, long count) {
    if (count < 0 || (buffer == nullptr && count > 0))
        return Find(ud) == nullptr ? Fail(EDVR) : Fail(EARG);
    return OnLink(ud, [&](Device& device, ki::InstrumentLink& link) {
        const std::string_view bytes(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
        if (!link.Write(bytes, device.eot)) {
            device.gone = true;
            return Fail(ENOL);
        }
        return Status(CMPL, 0, count);
    });
}

int ibrd(int ud, void* buffer, long count) {
    if (count < 0 || (buffer == nullptr && count > 0))
        return Find(ud) == nullptr ? Fail(EDVR) : Fail(EARG);
    return OnLink(ud, [&](Device& device, ki::InstrumentLink& link) {
        const ki::ReadResult result =
            link.Read(static_cast<char*>(buffer), static_cast<std::size_t>(count), -1, TimeoutMs(device.tmo));
        const long got = static_cast<long>(result.count);
        switch (result.end) {
            case ki::ReadEnd::End:
            case ki::ReadEnd::TermChar:
                return Status(CMPL | END, 0, got);
            case ki::ReadEnd::Count:
                return Status(CMPL, 0, got);
            case ki::ReadEnd::Timeout:
                return Status(ERR | TIMO, EABO, got);
            case ki::ReadEnd::Closed:
                break;
        }
        // The device's end went away (its simulator ended): no listener is
        // left at its address, as a write would find.
        device.gone = true;
        return Fail(ENOL, got);
    });
}

int ibclr(int ud) {
    return OnLink(ud, [&](Device&, ki::InstrumentLink& link) {
        link.Clear();
        return Status(CMPL, 0, 0);
    });
}

int ibrsp(int ud, char* statusByte) {
    if (statusByte == nullptr)
        return Find(ud) == nullptr ? Fail(EDVR) : Fail(EARG);
    return OnLink(ud, [&](Device&, ki::InstrumentLink& link) {
        *statusByte = static_cast<char>(link.SerialPoll());
        return Status(CMPL, 0, 1);
    });
}

int ibtmo(int ud, int code) {
    return OnDevice(ud, [&](Device& device) {
        if (code < TNONE || code > T1000s)
            return Fail(EARG);
        device.tmo = code;
        return Status(CMPL, 0, 0);
    });
}

int ibask(int ud, int option, int* value) {
    return OnDevice(ud, [&](Device& device) {
        if (value == nullptr)
            return Fail(EARG);
        switch (option) {
            case IbaPAD:
                *value = device.pad;
                break;
            case IbaSAD:
                *value = device.sad;
                break;
            case IbaTMO:
                *value = device.tmo;
                break;
            case IbaEOT:
                *value = device.eot ? 1 : 0;
                break;
            default:
                return Fail(ECAP);
        }
        return Status(CMPL, 0, 0);
    });
}

int ibonl(int ud, int value) {
    return Guarded([&] {
        std::shared_ptr<Device> device;  // released outside the lock
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            const auto found = Devices().find(ud);
            if (found == Devices().end())
                return Fail(EDVR);
            if (value == 0) {
                device = std::move(found->second);
                Devices().erase(found);
            }
        }
        return Status(CMPL, 0, 0);
    });
}

}  // extern "C"
