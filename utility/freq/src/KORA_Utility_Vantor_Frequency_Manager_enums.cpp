// NR enumerations and their conversions.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FrequencyManager_tables.h"
#include "FrequencyManager_text.h"
#include "KORA_Exception.h"
#include "KORA_LogServices.h"
#include "KORA_Utility_Vantor_Frequency_Manager.h"

using kora::freq::CutLength;
using kora::freq::RoomFor;

namespace {

// Maps NR enumeration values, band numbers and text to one another, mostly by scanning constant
// tables. An input without a match either gets a neutral result (0.0, false or FDD) or ends in a
// KORA_Exception raised through ThrowText. Conversions with an output pointer store their fallback
// value before they report the failure, so a caller that catches the exception still finds a
// defined value there. A null output pointer only skips the store. The label conversion alone has
// a third way out: given a log, it reports there instead of throwing.
[[noreturn]] void ThrowText(const char* text) {
    throw KORA_Exception(text, 0);
}

bool IsOneOf(std::int32_t value, const std::int32_t* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (values[i] == value) {
            return true;
        }
    }
    return false;
}

// The text of "Invalid <what> (%s)" in a 50-byte buffer, the text cut to fit.
void FormatInvalidText(char (&buffer)[kora::freq::kShortMessageSize], const char* prefix, const char* text) {
    // Passing null to %s is undefined in C, and both callers can arrive here with a null text.
    const char* shown = text != nullptr ? text : "(null)";
    // For "Invalid Band" this is 12 + 3 = 15 characters that must survive; only the text gives
    // way, so the closing bracket is kept.
    const std::size_t fixed = std::strlen(prefix) + 3;  // " (" and ")"
    const int length = CutLength(shown, RoomFor(sizeof(buffer), fixed));
    std::snprintf(buffer, sizeof(buffer), "%s (%.*s)", prefix, length, shown);
}

}  // namespace

// An unknown bandwidth yields 0.0 here, whereas the kHz conversion throws for it; callers that
// divide by the result must check it.
double KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_Bandwidth_Enum_to_MHz(NR5G_Bandwidth bandwidth) {
    for (NR5G_Bandwidth known : kora::freq::kBandwidths) {
        if (known == bandwidth) {
            // The enumerator's value is the bandwidth in kHz, so 40000 becomes 40.0.
            return static_cast<double>(bandwidth) / 1000.0;
        }
    }
    return 0.0;
}

double KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_Bandwidth_Enum_to_MHz(rx_tx_bw_type bandwidth) {
    if (bandwidth < 0 || static_cast<std::size_t>(bandwidth) >= kora::freq::kRxTxBandwidthCount) {
        return 0.0;
    }
    // The code is a plain index and the table is not ascending throughout: code 16 gives 1400.0
    // and code 17 gives 90.0.
    return kora::freq::kRxTxBandwidthMHz[bandwidth];
}

double KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_Bandwidth_Enum_to_KHz(NR5G_Bandwidth bandwidth) {
    for (NR5G_Bandwidth known : kora::freq::kBandwidths) {
        if (known == bandwidth) {
            return static_cast<double>(bandwidth);
        }
    }
    char message[kora::freq::kShortMessageSize];
    std::snprintf(message, sizeof(message), "Invalid BW type (%d)", static_cast<int>(bandwidth));
    // ThrowText is [[noreturn]], which is why no return statement is needed after it.
    ThrowText(message);
}

// Uses the spacing as a table index: 2 gives 60.0, while 5 lies past the end and throws "Invalid
// SCS type (5)".
double KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_SCS_Enum_to_KHz(NR5G_SCS spacing) {
    if (spacing >= 0 && static_cast<std::size_t>(spacing) < kora::freq::kSpacingCount) {
        return kora::freq::kSpacingKHz[spacing];
    }
    char message[kora::freq::kShortMessageSize];
    std::snprintf(message, sizeof(message), "Invalid SCS type (%d)", static_cast<int>(spacing));
    ThrowText(message);
}

KORA_NR_DuplexingMode_TYPE KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_Band_to_DuplexingMode(
    KORA_NR_Band_TYPE band) {
    for (const kora::freq::BandRange& range : kora::freq::kDuplexRanges) {
        // Both ends are inclusive and the ranges do not overlap, so their order does not matter.
        // Band 41 falls in 34 to 51 and is TDD; band 76 is SDL.
        if (band >= range.first && band <= range.last) {
            return range.mode;
        }
    }
    // Numbers outside the ranges also end here, valid bands or not, so an FDD result does not
    // prove that the band exists.
    return KORA_NR_DUPLEX_FDD;
}

bool KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_is_SDL_Band(KORA_NR_Band_TYPE band) {
    return IsOneOf(band, kora::freq::kSdlBands, kora::freq::kSdlBandCount);
}

bool KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_is_SUL_Band(KORA_NR_Band_TYPE band) {
    return IsOneOf(band, kora::freq::kSulBands, kora::freq::kSulBandCount);
}

void KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_Band_KORA_to_FTM(KORA_NR_Band_TYPE band,
                                                                          std::uint32_t* rfMode) {
    for (const kora::freq::BandRfMode& entry : kora::freq::kRfModes) {
        if (entry.band == band) {
            // With a null rfMode the call acts as a pure check: it returns for a band that has a
            // mode and throws for one that has none.
            if (rfMode != nullptr) {
                *rfMode = entry.rfMode;
            }
            return;
        }
    }
    if (rfMode != nullptr) {
        *rfMode = kora::freq::kNoRfMode;
    }
    char message[kora::freq::kMessageSize];
    std::snprintf(message, sizeof(message),
                  "********** Error: The requested Band [%d] is not a valid band for NR.",
                  static_cast<int>(band));
    ThrowText(message);
}

// The log is ignored: a band without a mode still throws rather than being logged.
void KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_Band_KORA_to_FTM(KORA_LogServicesHelper* /*log*/,
                                                                          KORA_NR_Band_TYPE band,
                                                                          std::uint32_t* rfMode) {
    KORA_UTIL_NR_Band_KORA_to_FTM(band, rfMode);
}

void KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_KORA_Enum_to_Xral_Enum(KORA_NR_Band_TYPE band,
                                                                                std::uint16_t* bandType) {
    // The list must be checked first, because the addition below would produce a plausible type
    // for any number. Band 78 gives 1499 + 78 = 1577; band 50 has a label but is not listed, so it
    // throws.
    if (IsOneOf(band, kora::freq::kBandTypeBands, kora::freq::kBandTypeBandCount)) {
        if (bandType != nullptr) {
            *bandType = static_cast<std::uint16_t>(kora::freq::kBandTypeBase + band);
        }
        return;
    }
    if (bandType != nullptr) {
        *bandType = kora::freq::kNoBandType;
    }
    char message[kora::freq::kFramedMessageSize];
    // The line number in the text is a literal, so it stays the same when code above it moves.
    std::snprintf(message, sizeof(message),
                  "\n\n********** Error: Unknown NR Band %d: Function,Line: %s,%d\n", static_cast<int>(band),
                  "KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_KORA_Enum_to_Xral_Enum", 1275);
    ThrowText(message);
}

// Matching is exact and case-sensitive: "MID" and "MIDDLE" both give the middle range, "low" gives
// none and throws.
void KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_ChannelRange_to_Enum(CHANNEL_RANGE_ENUM* range,
                                                                           const char* text) {
    CHANNEL_RANGE_ENUM result = CHANNEL_RANGE_NONE;
    if (text != nullptr) {
        if (std::strcmp(text, "LOW") == 0) {
            result = CHANNEL_RANGE_LOW;
        } else if (std::strcmp(text, "MID") == 0 || std::strcmp(text, "MIDDLE") == 0) {
            result = CHANNEL_RANGE_MID;
        } else if (std::strcmp(text, "HIGH") == 0) {
            result = CHANNEL_RANGE_HIGH;
        }
    }
    if (range != nullptr) {
        *range = result;
    }
    // No accepted text maps to CHANNEL_RANGE_NONE, so this value can stand for failure, null text
    // included.
    if (result == CHANNEL_RANGE_NONE) {
        char message[kora::freq::kShortMessageSize];
        FormatInvalidText(message, "Invalid Range", text);
        ThrowText(message);
    }
}

void KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_Band_Label_to_KORA_Enum(KORA_LogServicesHelper* log,
                                                                                 KORA_NR_Band_TYPE* band,
                                                                                 const char* label) {
    // A number first, by the C rule: leading blanks and a sign, the digits that
    // follow, trailing text ignored; no digits or a value outside 32 bits falls
    // through to the labels.
    if (label != nullptr) {
        char* end = nullptr;
        // strtol sets errno on overflow but never clears it; a stale ERANGE would make a good
        // number look out of range.
        errno = 0;
        const long value = std::strtol(label, &end, 10);
        // An unmoved end means no digits were read. The 32-bit bounds matter where long has 64
        // bits. The number is not compared with the known bands, so "999" is accepted as 999.
        if (end != label && errno != ERANGE && value >= INT32_MIN && value <= INT32_MAX) {
            if (band != nullptr) {
                *band = static_cast<KORA_NR_Band_TYPE>(value);
            }
            return;
        }
        for (const kora::freq::BandLabel& entry : kora::freq::kBandLabels) {
            // "n78" has no leading digits and is found here as 78; "N78" matches nothing.
            if (std::strcmp(label, entry.label) == 0) {
                if (band != nullptr) {
                    *band = static_cast<KORA_NR_Band_TYPE>(entry.band);
                }
                return;
            }
        }
    }
    if (band != nullptr) {
        *band = KORA_NR_BAND_INVALID;
    }
    char message[kora::freq::kShortMessageSize];
    FormatInvalidText(message, "Invalid Band", label);
    // Only a null log leads to the exception. A caller that passes a log must test the output for
    // KORA_NR_BAND_INVALID.
    if (log == nullptr) {
        ThrowText(message);
    }
    // The message goes in as an argument, so a percent sign in the label is not read as a format.
    log->Error(0, "%s", message);
}
