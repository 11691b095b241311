/*
 * Serves a handset model through static Write, Read and Flush callbacks, which find the instance
 * by user port and pass the call on. Written bytes become requests to the model, and its answers
 * go on the wire scheduler with their due times. Read collects what has come due into a pending
 * buffer and hands out as much as the caller has room for. The registry lock is held for the whole
 * callback and the instance lock nests inside it, so the two must be taken in that order.
 */
#include "kora_sim/handset_pipe.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>

namespace kora::sim {
namespace {

// Pipes by user port. Callbacks run under this lock, so a pipe is never
// destroyed while a callback uses it.
std::mutex& RegistryLock() {
    // Built on first use, so a handset created during static initialisation still finds a
    // constructed lock.
    static std::mutex lock;
    return lock;
}
std::map<std::int32_t, CallbackHandset*>& Registry() {
    static std::map<std::int32_t, CallbackHandset*> pipes;
    return pipes;
}

}  // namespace

CallbackHandset::CallbackHandset(HandsetModel& model, std::int32_t userPort, bool framedRequests)
    : m_Model(model), m_UserPort(userPort), m_Framed(framedRequests) {
    std::lock_guard<std::mutex> guard(RegistryLock());
    // A duplicate port leaves the first handset's entry in place. The destructor does not run
    // after a throwing constructor, so it cannot erase that entry either.
    if (!Registry().emplace(userPort, this).second)
        throw std::invalid_argument("a callback handset serves this user port already");
    // Packets the model sends on its own share the wire with the answers. The hook captures this,
    // so the destructor has to remove it.
    m_Model.SetUnsolicitedOutput(
        [this](const std::vector<OutPacket>& packets) { m_Wire.Schedule(packets, m_Model.Clock().NowMs()); });
}

CallbackHandset::~CallbackHandset() {
    std::lock_guard<std::mutex> guard(RegistryLock());
    // Waiting for the lock lets a running callback finish; later calls for this port find no entry
    // and return 1.
    Registry().erase(m_UserPort);
    m_Model.SetUnsolicitedOutput(nullptr);
}

std::int32_t CallbackHandset::Write(void* userData, std::int32_t userPort, std::int32_t count,
                                    const std::uint8_t* bytes, std::int32_t* written) {
    std::lock_guard<std::mutex> guard(RegistryLock());
    const auto found = Registry().find(userPort);
    if (found == Registry().end()) {
        if (written != nullptr)
            *written = 0;
        return 1;
    }
    return found->second->OnWrite(userData, count, bytes, written);
}

std::int32_t CallbackHandset::Read(void* userData, std::int32_t userPort, std::int32_t* count,
                                   std::uint8_t* buffer) {
    std::lock_guard<std::mutex> guard(RegistryLock());
    const auto found = Registry().find(userPort);
    if (found == Registry().end()) {
        if (count != nullptr)
            *count = 0;
        return 1;
    }
    return found->second->OnRead(userData, count, buffer);
}

std::int32_t CallbackHandset::Flush(void* userData, std::int32_t userPort) {
    std::lock_guard<std::mutex> guard(RegistryLock());
    const auto found = Registry().find(userPort);
    return found == Registry().end() ? 1 : found->second->OnFlush(userData);
}

// A positive count runs down, a negative one never does: 2 fails two writes and lets the third
// through, -1 fails every write until 0 is set. FailReads works the same way.
void CallbackHandset::FailWrites(int count) {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_FailWrites = count;
}

void CallbackHandset::FailReads(int count) {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_FailReads = count;
}

std::size_t CallbackHandset::FlushCount() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Flushes;
}

void* CallbackHandset::LastUserData() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_LastUserData;
}

std::int32_t CallbackHandset::OnWrite(void* userData, std::int32_t count, const std::uint8_t* bytes,
                                      std::int32_t* written) {
    {
        // This lock covers only the bookkeeping and is released before the model handles the
        // request.
        std::lock_guard<std::mutex> guard(m_Lock);
        m_LastUserData = userData;
        if (m_FailWrites != 0) {
            if (m_FailWrites > 0)
                --m_FailWrites;
            if (written != nullptr)
                *written = 0;
            return 1;
        }
    }
    if (count < 0 || (bytes == nullptr && count > 0))
        return 1;
    // Every answer caused by this write is timed from the same moment, however many frames it
    // holds.
    const std::uint64_t now = m_Model.Clock().NowMs();
    // With framing, the reader decides where requests begin and end. Without it, one write is one
    // whole request, and an empty write makes none.
    if (m_Framed) {
        const hdlc::FrameReader::Handlers handlers{
            [&](const Bytes& payload) { m_Wire.Schedule(m_Model.HandleRequest(payload), now); },
            [&](const std::string& line) { m_Wire.Schedule(m_Model.HandleAtCommand(line), now); },
            [&](const std::string& error, const Bytes& data) { m_Model.NoteFramingError(error, data); },
        };
        m_Reader.Feed(bytes, static_cast<std::size_t>(count), handlers);
    } else if (count > 0) {
        m_Wire.Schedule(m_Model.HandleRequest(Bytes(bytes, bytes + count)), now);
    }
    if (written != nullptr)
        *written = count;
    return 0;
}

std::int32_t CallbackHandset::OnRead(void* userData, std::int32_t* count, std::uint8_t* buffer) {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_LastUserData = userData;
    // This comes before the fault check, so a call without a count does not use up an injected
    // failure.
    if (count == nullptr)
        return 1;
    if (m_FailReads != 0) {
        if (m_FailReads > 0)
            --m_FailReads;
        *count = 0;
        return 1;
    }
    // Taken chunks are gone from the scheduler, so what does not fit must wait in m_Pending: with
    // 10 bytes due and room for 4, this read gives 4 and keeps 6.
    for (Bytes& chunk : m_Wire.TakeDue(m_Model.Clock().NowMs()))
        m_Pending.insert(m_Pending.end(), chunk.begin(), chunk.end());
    const std::size_t room = *count > 0 ? static_cast<std::size_t>(*count) : 0;
    const std::size_t n = std::min(room, m_Pending.size());
    if (n > 0 && buffer != nullptr) {
        std::memcpy(buffer, m_Pending.data(), n);
        m_Pending.erase(m_Pending.begin(), m_Pending.begin() + static_cast<long>(n));
    }
    *count = static_cast<std::int32_t>(buffer != nullptr ? n : 0);
    return 0;
}

std::int32_t CallbackHandset::OnFlush(void* userData) {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_LastUserData = userData;
    // Flushes are only counted; pending and scheduled bytes stay.
    ++m_Flushes;
    return 0;
}

}  // namespace kora::sim
