// Fuzz target of the packet listener: any sequence of packets, as a transport
// delivers them, is sorted without a crash or a read outside what arrived, and
// what the listener keeps agrees with a reference written here:
//  * the response and asynchronous queues hold the newest 4,096 packets routed
//    to them, oldest first, each as received (a wrapped packet unwrapped);
//  * the event-record queue holds the newest 4,096 events of the event
//    reports, each record as its event's bytes give it;
//  * the sequencer store holds the newest 1,020 sequence ids reported (newest
//    by their last report), each with the first 4,096 bytes of its last
//    report, and no other; the completed and overrun flags follow the reports;
//  * every captured ANT, NFC and audio log is a copy of bytes inside a log
//    packet of its code, in arrival order, of the length that log announced,
//    and no buffer counts past its entries.
// Every technology-log handler is on whatever the settings; the text log, when
// attached, formats every line without writing a file; the binary log, when
// open, must hold whole records only.
//
// Input: one byte of settings, then packets. Settings: bit 0 the phone logging
// state at the start, bit 1 a text log attached, bit 2 a binary log open (with
// the text log only), bits 3-4 the text log's level mask. Each packet: a
// control byte, a 16-bit size (little-endian) and that many bytes (what the
// input lacks is zero). A control byte 0xFF is followed by a count n: the
// packet is fed 1 + 20 x n times, the 32-bit number at offset 24 of the inner
// packet counting up by one each time (a sequencer report's id), so that a
// short input reaches the bounds; the copies after the first go without the
// text log. (A rare byte: most inputs stay small and fast.) The repeats of one
// input stop after 10,000 packets (twice a queue's bound) or 1 MB: an input of
// many repeated packets, or of long ones (a size beyond the input is zeros),
// would otherwise feed hundreds of megabytes and slow the run to a crawl
// without reaching anything new. Any other control
// byte: before the packet, bit 0 toggles the phone logging state, bit 1
// empties the sequencer store and bit 2 clears the completed and overrun
// flags, as the caller's thread does between sequences.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "DataLogFileHandler.h"
#include "XRalEventListener.h"
#include "kora_test/test_files.h"
#include "kora_test/fuzz_require.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using kora_test::Require;

constexpr std::size_t kQueueCapacity = 4096;  // the connection's queues
constexpr std::size_t kMaxPacket = 13312;
// What the repeated packets of one input may come to.
constexpr std::size_t kMostRepeats = 10000;
constexpr std::size_t kMostRepeatedBytes = 1u << 20;
constexpr std::uint32_t kMasks[4] = {0xFFFF, LOG_ASYNC | LOG_ERR | LOG_RET, LOG_IO | LOG_IO_DEV, 0};

// A packet or a part of it: bytes that stay where they are while it is used.
struct Span {
    const std::uint8_t* data;
    std::size_t size;
};

// Little-endian numbers of a packet that is zero after its end, as the
// listener's received-packet area is.
std::uint32_t At(Span p, std::size_t offset, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        const std::size_t at = offset + static_cast<std::size_t>(i);
        value = (value << 8) | (at < p.size ? p.data[at] : 0u);
    }
    return value;
}

// What the reference keeps of a queued entry: its length and a digest of its
// bytes (the queues hold thousands of entries; copies would be most of the
// run time).
struct Print {
    std::size_t size;
    std::size_t digest;
    bool operator==(const Print&) const = default;
};
Print PrintOf(const std::uint8_t* data, std::size_t size) {
    return {size, std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(data), size))};
}

// Log packets kept whole, in one area.
struct Logs {
    Bytes bytes;
    std::vector<std::pair<std::size_t, std::size_t>> spans;  // offset, size
    void Add(Span p) {
        spans.emplace_back(bytes.size(), p.size);
        bytes.insert(bytes.end(), p.data, p.data + p.size);
    }
    std::size_t Count() const { return spans.size(); }
    Span operator[](std::size_t i) const { return {bytes.data() + spans[i].first, spans[i].second}; }
};

// The binary log's scratch file: drive C: is KORA_ROOT, which the test
// wrapper sets; a fuzz run alone gets a folder of its own.
struct Scratch : kora_test::DriveCFile {
    Scratch() : DriveCFile("fuzz-listener-root-", "listener.dlf") {}
};

// What the listener should hold, built from the packet layouts alone.
struct Reference {
    bool logging = false;
    std::deque<Print> async;
    std::deque<Print> responses;
    std::deque<Print> records;
    std::list<std::pair<std::int32_t, Print>> store;  // oldest report first
    std::unordered_map<std::int32_t, std::list<std::pair<std::int32_t, Print>>::iterator> storeIds;
    bool completed = false;
    bool overrun = false;
    Logs antLogs, nfcLogs, audioLogs;  // the log packets of each capture code

    static void Keep(std::deque<Print>& queue, Print entry) {
        queue.push_back(entry);
        if (queue.size() > kQueueCapacity)
            queue.pop_front();
    }

    void Events(Span p) {
        const std::size_t end = std::min<std::size_t>(3 + At(p, 1, 2), p.size);
        std::size_t at = 3;
        while (at + 2 <= end) {
            const std::uint32_t header = At(p, at, 2);
            const std::size_t stamp = (header & 0x8000) != 0 ? 2 : 8;
            const std::uint32_t kind = (header >> 13) & 3;
            std::size_t payload = at + 2 + stamp;
            std::size_t length = kind;
            if (kind == 3) {
                if (payload + 1 > end)
                    return;
                length = p.data[payload++];
            }
            if (payload + length > end)
                return;
            std::array<std::uint8_t, 268> record{};
            record[0] = static_cast<std::uint8_t>(stamp);
            std::copy_n(p.data + at + 2, stamp, record.begin() + 1);
            record[9] = static_cast<std::uint8_t>(header & 0xFF);
            record[10] = static_cast<std::uint8_t>((header >> 8) & 0x0F);
            record[11] = static_cast<std::uint8_t>(length);
            std::copy_n(p.data + payload, length, record.begin() + 12);
            Keep(records, PrintOf(record.data(), record.size()));
            at = payload + length;
        }
    }

    void SequencerReport(Span p) {
        const auto id = static_cast<std::int32_t>(At(p, 24, 4));
        // The first 4,096 bytes of the received-packet area.
        std::array<std::uint8_t, kSequenceResponseSize> kept{};
        std::copy_n(p.data, std::min(p.size, kept.size()), kept.begin());
        if (const auto found = storeIds.find(id); found != storeIds.end()) {
            store.erase(found->second);
            storeIds.erase(found);
        }
        store.emplace_back(id, PrintOf(kept.data(), kept.size()));
        storeIds[id] = std::prev(store.end());
        if (store.size() > kMaxSequenceResponses) {
            storeIds.erase(store.front().first);
            store.pop_front();
        }
        if (At(p, 18, 2) == 1)
            completed = true;
        if (At(p, 36, 4) == 1)
            overrun = true;
    }

    void Feed(const Bytes& received) {
        if (received.size() < 2 || received.size() > kMaxPacket)
            return;
        const std::uint8_t first = received[0];
        if (first == 0x98 && received.size() < 9)
            return;  // a wrapped packet with nothing inside
        const std::size_t skip = first == 0x98 ? 8 : 0;
        const Span inner{received.data() + skip, received.size() - skip};
        const std::uint8_t command = inner.data[0];
        if (command == 0x10) {
            const std::uint32_t logCode = At(inner, 6, 2);
            const std::uint32_t ftmLog = At(inner, 16, 2);
            if (logCode == 0x117C && ftmLog == 17)
                SequencerReport(inner);
            else if (logCode == 0x117C && ftmLog == 13)
                antLogs.Add(inner);
            else if (logCode == 0x1802)
                nfcLogs.Add(inner);
            else if (logCode == 0x1558)
                audioLogs.Add(inner);
        }
        bool eventReport = false;
        if (command == 0x60) {
            const std::uint32_t length = At(inner, 1, 2);
            eventReport = length != 0 && length < 0x3400 && inner.size > 3;
            if (eventReport)
                Events(inner);
        }
        const Print print = PrintOf(inner.data, inner.size);
        switch (first) {
            case 0x10:
            case 0x98:
            case 0x1F:
            case 0x79:
            case 0x92:
            case 0x99:
            case 0x9C:
                if (logging)
                    Keep(async, print);
                return;
            case 0x9D:
                return;
            default:
                if (first == 0x60 && eventReport) {
                    if (logging)
                        Keep(async, print);
                } else {
                    Keep(responses, print);
                }
                return;
        }
    }
};

void CheckQueue(CXRalPacketQueue& queue, const std::deque<Print>& expected) {
    Require(static_cast<std::size_t>(queue.GetCount()) == expected.size());
    auto slot = std::make_unique<XRalPacketSlot>();
    for (const Print& packet : expected) {
        Require(queue.PopPacket(*slot));
        Require(PrintOf(slot->m_Data, slot->m_Length) == packet);
    }
    Require(!queue.PopPacket(*slot) && queue.IsEmpty());
}

// The k-th captured entry is a copy from a later log of `logs` than the
// (k-1)-th: `Matches` says whether it is one of the given log.
template <typename Entry, typename Get, typename Matches>
void CheckCaptured(std::size_t count, const Logs& logs, Get get, Matches matches) {
    std::size_t next = 0;
    for (std::size_t k = 0; k < count; ++k) {
        Entry entry;
        Require(get(k, entry));
        while (next < logs.Count() && !matches(entry, logs[next]))
            ++next;
        Require(next < logs.Count());
        ++next;
    }
}

// A capture of `log`: its time stamp, and the payload from `from` of the
// length announced (at most `most`), all inside the packet, zero after it.
bool IsCopy(const std::uint8_t* stamp, const std::uint8_t* payload, std::size_t payloadArea,
            std::size_t length, Span log, std::size_t from) {
    return from + length <= log.size && std::memcmp(log.data + 8, stamp, 8) == 0 &&
           std::memcmp(log.data + from, payload, length) == 0 &&
           std::all_of(payload + length, payload + payloadArea, [](std::uint8_t b) { return b == 0; });
}

bool IsCaptureOf(const XRalCaptureEntry& entry, Span log, std::size_t from, std::size_t overhead) {
    const std::uint32_t announced = At(log, 2, 2);
    if (announced < overhead)
        return false;
    const std::size_t length = std::min<std::size_t>(announced - overhead, kCapturePayloadMax);
    return entry.m_PayloadLength == length &&
           IsCopy(entry.m_TimeStamp, entry.m_Payload, kCapturePayloadMax, length, log, from);
}

void CheckCaptures(const CXRalEventListener& listener, const Reference& expected) {
    Require(listener.AntLogCount() <= kAntLogEntries && listener.AntLogCount() <= expected.antLogs.Count());
    Require(listener.IsAntLogFull() == (listener.AntLogCount() == kAntLogEntries));
    CheckCaptured<XRalCaptureEntry>(
        listener.AntLogCount(), expected.antLogs,
        [&](std::size_t k, XRalCaptureEntry& e) { return listener.GetAntLogEntry(k, e); },
        [](const XRalCaptureEntry& e, Span log) { return IsCaptureOf(e, log, 18, 14); });
    XRalCaptureEntry beyond;
    Require(!listener.GetAntLogEntry(listener.AntLogCount(), beyond));

    Require(listener.NfcLogCount() <= kNfcLogEntries && listener.NfcLogCount() <= expected.nfcLogs.Count());
    Require(listener.IsNfcLogFull() == (listener.NfcLogCount() == kNfcLogEntries));
    CheckCaptured<XRalCaptureEntry>(
        listener.NfcLogCount(), expected.nfcLogs,
        [&](std::size_t k, XRalCaptureEntry& e) { return listener.GetNfcLogEntry(k, e); },
        [](const XRalCaptureEntry& e, Span log) { return IsCaptureOf(e, log, 16, 12); });
    Require(!listener.GetNfcLogEntry(listener.NfcLogCount(), beyond));

    const std::uint32_t audio = listener.WcnssAudioLogIndex();
    Require(audio <= kWcnssAudioLogEntries && audio <= expected.audioLogs.Count());
    Require(listener.IsWcnssAudioLogFull() == (audio == kWcnssAudioLogEntries));
    std::uint64_t total = 0;
    auto entry = std::make_unique<XRalAudioCaptureEntry>();
    CheckCaptured<XRalAudioCaptureEntry>(
        audio, expected.audioLogs,
        [&](std::size_t k, XRalAudioCaptureEntry& e) { return listener.GetWcnssAudioLogEntry(k, e); },
        [&](const XRalAudioCaptureEntry& e, Span log) {
            const std::size_t size = std::min<std::size_t>(At(log, 40, 4), kWcnssAudioPayloadMax);
            bool words = e.m_Word16 == At(log, 16, 4) && e.m_AudioSource == At(log, 20, 4) &&
                         e.m_AudioSource == kWcnssDesiredAudioSource;
            for (std::size_t i = 0; i < 5; ++i)
                words = words && e.m_Words[i] == At(log, 24 + 4 * i, 4);
            const bool copy =
                words && IsCopy(e.m_TimeStamp, e.m_Payload, kWcnssAudioPayloadMax, size, log, 44);
            if (copy)
                total += size;
            return copy;
        });
    Require(total == listener.WcnssAudioPayloadTotal());
    // The entry after the last one written was never written (or was cleared).
    if (audio < kWcnssAudioLogEntries) {
        Require(listener.GetWcnssAudioLogEntry(audio, *entry));
        const auto* raw = reinterpret_cast<const std::uint8_t*>(entry.get());
        Require(std::all_of(raw, raw + sizeof *entry, [](std::uint8_t b) { return b == 0; }));
    }
    Require(!listener.GetWcnssAudioLogEntry(kWcnssAudioLogEntries, *entry));
}

// The binary log is whole records, back to back.
void CheckBinaryLog(const std::filesystem::path& file) {
    const std::string bytes = kora_test::ReadFileBytes(file);
    std::size_t at = 0;
    while (at < bytes.size()) {
        Require(at + 12 <= bytes.size());
        const std::size_t length = static_cast<std::uint8_t>(bytes[at]) |
                                   (static_cast<std::size_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 8);
        Require(length >= 12 && at + length <= bytes.size());
        at += length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Scratch scratch;
    if (size < 1)
        return 0;
    const std::uint8_t settings = data[0];

    CXRalPacketQueue async(static_cast<std::int32_t>(kQueueCapacity));
    CXRalPacketQueue responses(static_cast<std::int32_t>(kQueueCapacity));
    CXRalPacketQueue records(static_cast<std::int32_t>(kQueueCapacity),
                             CXRalPacketQueue::SlotKind::EventRecord);
    auto log = std::make_unique<DataLogFileHandler>();
    auto listener = std::make_unique<CXRalEventListener>(&async, &responses, &records);
    Reference expected;

    expected.logging = (settings & 0x01) != 0;
    listener->SetPhoneLoggingState(expected.logging ? 1 : 0);
    const bool textLog = (settings & 0x02) != 0;
    const bool binaryLog = textLog && (settings & 0x04) != 0;
    if (textLog) {
        log->SetTextLogging(true);
        log->SetLevelMask(kMasks[(settings >> 3) & 0x03]);
        listener->SetTextLog(log.get());
        if (binaryLog)
            Require(log->StartDLF(scratch.windowsName.c_str()));
    }

    std::size_t at = 1;
    std::size_t repeatsLeft = kMostRepeats;
    std::size_t repeatedBytesLeft = kMostRepeatedBytes;
    Bytes packet;
    while (at + 3 <= size) {
        const std::uint8_t control = data[at++];
        std::size_t times = 1;
        if (control == 0xFF) {
            times = 1 + 20 * std::size_t{data[at++]};
            if (at + 2 > size)
                break;
        }
        const std::size_t length = data[at] | (std::size_t{data[at + 1]} << 8);
        at += 2;
        const std::size_t given = std::min(length, size - at);
        packet.assign(data + at, data + at + given);
        packet.resize(length, 0);
        at += given;
        if (times > 1) {
            const std::size_t repeats =
                std::min({times - 1, repeatsLeft, repeatedBytesLeft / std::max<std::size_t>(length, 1)});
            repeatsLeft -= repeats;
            repeatedBytesLeft -= repeats * length;
            times = 1 + repeats;
        }

        if (control != 0xFF) {
            if ((control & 0x01) != 0) {
                expected.logging = !expected.logging;
                listener->SetPhoneLoggingState(expected.logging ? 1 : 0);
            }
            if ((control & 0x02) != 0) {
                listener->ClearSequenceResponses();
                expected.store.clear();
                expected.storeIds.clear();
            }
            if ((control & 0x04) != 0) {
                listener->ClearSequenceCompleted();
                listener->ClearOverrun();
                expected.completed = expected.overrun = false;
            }
        }
        const std::size_t counter = (!packet.empty() && packet[0] == 0x98 ? 8 : 0) + 24;
        for (std::size_t i = 0; i < times; ++i) {
            if (i > 0 && counter + 4 <= packet.size()) {
                for (std::size_t b = 0; b < 4 && ++packet[counter + b] == 0; ++b) {
                }
            }
            listener->HandleEvent(static_cast<std::int32_t>(packet.size()), packet.data(), 0, 0, 0, 0);
            expected.Feed(packet);
            // The copies after the first reach the bounds; their lines would
            // only repeat the first one's.
            if (i == 0 && times > 1)
                listener->SetTextLog(nullptr);
        }
        if (times > 1 && textLog)
            listener->SetTextLog(log.get());
    }

    CheckQueue(async, expected.async);
    CheckQueue(responses, expected.responses);
    Require(static_cast<std::size_t>(records.GetCount()) == expected.records.size());
    for (const Print& record : expected.records) {
        XRalEventRecord got;
        Require(records.PopEventRecord(got) && PrintOf(got.m_Bytes, sizeof got.m_Bytes) == record);
    }

    Require(listener->SequenceResponseCount() == expected.store.size());
    Require(expected.store.size() <= kMaxSequenceResponses);
    std::array<std::uint8_t, kSequenceResponseSize> kept{};
    for (const auto& [id, print] : expected.store) {
        Require(listener->GetSequenceResponse(id, kept.data()));
        Require(PrintOf(kept.data(), kept.size()) == print);
    }
    Require(listener->IsSequenceCompleted() == expected.completed);
    Require(listener->IsOverrun() == expected.overrun);

    CheckCaptures(*listener, expected);

    if (binaryLog) {
        log->StopDLF();
        CheckBinaryLog(scratch.file);
    }
    return 0;
}
