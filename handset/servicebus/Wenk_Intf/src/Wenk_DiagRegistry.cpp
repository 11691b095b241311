/*
 * Catches three kinds of diagnostic configuration request by their first byte, so that their
 * effect can be recorded here and, where allowed, answered without the bus. intercept keeps the
 * current request in members, and the register helpers read those members instead of taking
 * arguments, so they depend on intercept having run just before. Each helper has the store work
 * out a list of ids and then hands that list to a diag object as its filter.
 */
#include "Wenk_DiagRegistry.h"

#include <cstring>
#include <vector>

#include "Wenk_Intf_DB.h"
#include "Wenk_Intf_Diag.h"

namespace {

constexpr std::uint32_t kSetMask = 3;
constexpr std::uint32_t kGetMask = 4;
constexpr std::int32_t kLogPacket = 0;
constexpr std::int32_t kEvent = 1;
constexpr std::int32_t kDebugMessage = 3;

// Built byte by byte, so neither alignment nor host byte order matters: the bytes 03 00 00 00 give
// 3.
std::uint32_t ReadLe32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

void WriteLe32(std::uint8_t* bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

}  // namespace

// True means response holds a finished reply. False does not mean the request was ignored: message
// and event requests are registered even when no reply could be written.
bool CDiagRegistry::intercept(bool replyAllowed, std::int32_t port, std::int32_t key, std::uint32_t length,
                              const std::uint8_t* request, std::uint32_t& responseLength, std::uint8_t* response) {
    if (request == nullptr || length < kShortestRequest) {
        return false;
    }
    m_Command = request[0];
    m_Port = port;
    m_Key = key;
    m_Data = request;
    m_Length = length;
    // Without a buffer nothing can be answered, whatever its stated size.
    const std::uint32_t capacity = response == nullptr ? 0 : responseLength;
    switch (m_Command) {
        // The reply is four bytes longer than the request, so a 20-byte request needs room for 24.
        case kLogConfiguration: {
            // A request shorter than its header has no operation, equipment
            // id or last item to read: the bus answers it.
            if (!replyAllowed || length < kLogHeaderBytes || ReadLe32(request + 4) != kSetMask ||
                capacity < length + 4) {
                return false;
            }
            build_log_reply(length, request, responseLength, response);
            // Registration reads the reply, not the request. The operation sits at byte 4 in both,
            // but the later fields have moved.
            m_Data = response;
            m_Length = responseLength;
            register_log_reply();
            return true;
        }
        case kExtendedMessageConfiguration: {
            bool answered = false;
            if (replyAllowed && capacity >= length) {
                std::memcpy(response, request, length);
                // Only the echoed copy is marked; registration below still reads the request
                // through m_Data.
                response[6] = 1;
                responseLength = length;
                answered = true;
            }
            register_message_request();
            return answered;
        }
        case kEventMaskSet: {
            bool answered = false;
            if (replyAllowed && capacity >= length) {
                std::memcpy(response, request, length);
                responseLength = length;
                answered = true;
            }
            register_event_request();
            return answered;
        }
        default:
            return false;
    }
}

void CDiagRegistry::set_owner(CWenk_Intf_Diag* owner) {
    m_Owner = owner;
}

CWenk_Intf_Diag* CDiagRegistry::get_owner() {
    return m_Owner;
}

// The inserted status word pushes everything from request byte 8 on up by four: the equipment id
// goes from 8 to 12 and the last item from 12 to 16.
void CDiagRegistry::build_log_reply(std::uint32_t length, const std::uint8_t* request,
                                    std::uint32_t& responseLength, std::uint8_t* response) {
    // Byte 0 and the padding, the operation, status 0, equipment id, last
    // item, then the mask bits.
    std::memcpy(response, request, 4);
    WriteLe32(response + 4, ReadLe32(request + 4));
    WriteLe32(response + 8, 0);
    WriteLe32(response + 12, ReadLe32(request + 8));
    WriteLe32(response + 16, ReadLe32(request + 12));
    if (length > kLogHeaderBytes) {
        std::memcpy(response + 20, request + kLogHeaderBytes, length - kLogHeaderBytes);
    }
    responseLength = length + 4;
}

void CDiagRegistry::register_log_reply() {
    // Eight bytes are the least that hold the operation word at bytes 4 to 7.
    if (m_Data == nullptr || m_Length < 8 || m_Owner == nullptr) {
        return;
    }
    const std::uint32_t operation = ReadLe32(m_Data + 4);
    if (operation != kSetMask && operation != kGetMask) {
        return;
    }
    std::vector<std::uint16_t> ids;
    GetStore()->register_log_mask(m_Owner->get_port(), m_Key, m_Data, m_Length, ids);
    m_Owner->apply_filter(m_Key, kLogPacket, ids);
}

void CDiagRegistry::register_message_request() {
    std::vector<std::uint16_t> ids;
    CWenk_Intf_DB* store = GetStore();
    store->register_message_range(m_Port, m_Key, m_Data, m_Length, ids);
    // With no diag object on the port, the range stays recorded in the store and no filter is
    // applied.
    if (CWenk_Intf_Diag* diag = store->get_diag(m_Port)) {
        diag->apply_filter(m_Key, kDebugMessage, ids);
    }
}

void CDiagRegistry::register_event_request() {
    std::vector<std::uint16_t> ids;
    CWenk_Intf_DB* store = GetStore();
    store->register_event_mask(m_Port, m_Key, m_Data, m_Length, ids);
    if (CWenk_Intf_Diag* diag = store->get_diag(m_Port)) {
        diag->apply_filter(m_Key, kEvent, ids);
    }
}
