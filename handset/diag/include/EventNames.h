#pragma once
// The names of the handset's diagnostic events, for the text log.
//
// The table holds 1,120 entries sorted by ascending id (0 to 9999 with gaps);
// the last two, 9998 and 9999, are the library's own. Most names begin with
// "EVENT_"; the four TDSCDMA handover and reselection events 2004 to 2007
// begin "TDSCDMA_RRC_" instead.

#include <cstddef>
#include <cstdint>

struct XRalEventName {
    std::uint16_t m_Id;
    const char* m_Name;
};

// The whole table, in id order.
const XRalEventName* XRal_EventNameTable(std::size_t& count);

// Writes the name of the event whose id equals the low 16 bits of `eventId`
// into `buffer` (at least 256 bytes), or "EVENT_NOT_FOUND_IN_BRIX_LIST".
void XRal_GetEventName(std::int32_t eventId, char* buffer);
