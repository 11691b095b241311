// The property bytes an RF-test response will carry, estimated from its
// request list. Only the radio configuration's immediate answer is bounded by
// its estimate; queued answers are copied whole once fetched.
#include <algorithm>
#include <cstring>

#include "DiagFtmCellular.h"

namespace {

// The types of a list's properties (the list's count, at most 512).
template <class Visit>
void ForEachType(const FTM_RF_TEST_PROPERTY_LIST& list, Visit&& visit) {
    // The count is copied to a local first because std::min takes its arguments by reference, and
    // both the limit and the loop then rest on one reading of the field. A list announcing 600
    // properties is visited 512 times, a count of 0 not at all.
    const std::uint32_t announced = list.count;
    const std::uint32_t count = std::min(announced, FTM_RF_TEST_MAX_PROPERTIES);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t type = 0;
        // The type is the first four bytes of a property. Copying them out avoids any demand on
        // the property's alignment or declared layout.
        std::memcpy(&type, reinterpret_cast<const std::uint8_t*>(&list.properties[i]), sizeof type);
        visit(type);
    }
}

}  // namespace

std::uint32_t FtmRfTestRadioConfigureEstimate(std::uint32_t selectorB,
                                              const FTM_RF_TEST_PROPERTY_LIST& list) {
    const std::uint32_t announced = list.count;
    const std::uint32_t count = std::min(announced, FTM_RF_TEST_MAX_PROPERTIES);
    // For these two selectors the size follows from the count alone and the types are not looked
    // at: 3 properties give 12 * 3 + 60 = 96, an empty list 60.
    if (selectorB == 6 || selectorB == 7)
        return 12 * count + 60;
    // The 12 bytes stand only for an empty list. A list holding nothing but types not named below
    // gives 0, since those add nothing; types 11 and 31 together give 36 + 96 = 132.
    std::uint32_t bytes = count == 0 ? 12 : 0;
    ForEachType(list, [&](std::uint32_t type) {
        if (type == 11)
            bytes += 36;
        else if (type == 19)
            bytes += 12;
        else if (type == 31)
            bytes += 96;
    });
    return bytes;
}

// The order of the properties matters here, because two flags carry over from one property to the
// next. An open group costs 12 more bytes once, either at the type 2 that ends it or after the
// last property. Types 10, 2, 4 give 48 + 24 + 12, then 12 for the group left open: 96.
std::uint32_t FtmRfTestRxMeasureEstimate(const FTM_RF_TEST_PROPERTY_LIST& list) {
    std::uint32_t bytes = 0;
    bool groupOpen = false;
    // Once set, this stays set for the rest of the list; a type 2 does not clear it. It makes a
    // later type 40 cost 12 instead of 24.
    bool marker = false;
    ForEachType(list, [&](std::uint32_t type) {
        switch (type) {
            case 2:
                bytes += groupOpen ? 24 : 12;
                groupOpen = false;
                break;
            case 4:
            case 5:
            case 17:
            case 24:
                bytes += 12;
                groupOpen = true;
                break;
            case 10:
            case 11:
                bytes += 48;
                groupOpen = true;
                break;
            // Type 13, like the default case, adds its bytes without opening or closing a group.
            case 13:
                bytes += 2048;
                break;
            case 19:
                bytes += 264;
                groupOpen = true;
                break;
            case 26:
                bytes += 144;
                groupOpen = true;
                break;
            case 40:
                bytes += marker ? 12 : 24;
                groupOpen = true;
                marker = true;
                break;
            // Adds no bytes itself but changes what follows: 43 then 40 gives 0 + 12 + 12 at the
            // end = 24, while 40 alone gives 24 + 12 = 36.
            case 43:
                groupOpen = true;
                marker = true;
                break;
            default:
                bytes += 12;
                break;
        }
    });
    if (groupOpen)
        bytes += 12;
    return bytes;
}

std::uint32_t FtmRfTestTxMeasureEstimate(const FTM_RF_TEST_PROPERTY_LIST& list) {
    // The 36 bytes are counted even for an empty list. Unlike the receive estimate, the order of
    // types has no effect: types 4, 37 and 1 give 36 + 36 + 816 + 12 = 900.
    std::uint32_t bytes = 36;
    ForEachType(list, [&](std::uint32_t type) {
        switch (type) {
            case 4:
                bytes += 36;
                break;
            case 6:
            case 178:
                bytes += 216;
                break;
            case 7:
            case 10:
                bytes += 96;
                break;
            case 9:
                bytes += 24;
                break;
            case 37:
                bytes += 816;
                break;
            case 38:
                bytes += 312;
                break;
            case 39:
                bytes += 480;
                break;
            default:
                bytes += 12;
                break;
        }
    });
    return bytes;
}

// Only type 16 counts, 12 bytes for each occurrence, so a list without it gives 0 and one with two
// gives 24.
std::uint32_t FtmRfTestType16Estimate(const FTM_RF_TEST_PROPERTY_LIST& list) {
    std::uint32_t bytes = 0;
    ForEachType(list, [&](std::uint32_t type) {
        if (type == 16)
            bytes += 12;
    });
    return bytes;
}
