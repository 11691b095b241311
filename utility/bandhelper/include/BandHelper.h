#pragma once
// CBandHelper: the band and channel helper of every radio technology the
// handset library numbers. Static operations only; each library holds its own
// hidden copy.
//
// Numbering: an RF mode is the mode a test puts the handset's radio into (1 to
// 166); a band type (band value) names one band of one technology, the
// technology following from its range; a technology value names a technology.
//
// This header is shared by the two parts of the helper: the names part
// (kora::bandhelper_names: RF modes, band types, technologies and their names),
// which the handset, utility and algorithm libraries compile, and the channel
// tables and conversions built on it.

#include <cstdint>
#include <string>

class CBandHelper {
  public:
    // Technology values, as BandTypeToTechnology answers them.
    static constexpr std::int32_t TECHNOLOGY_NONE = -1;
    static constexpr std::int32_t TECHNOLOGY_CDMA = 0;
    static constexpr std::int32_t TECHNOLOGY_WCDMA = 1;
    static constexpr std::int32_t TECHNOLOGY_GSM = 2;
    static constexpr std::int32_t TECHNOLOGY_BT = 3;
    static constexpr std::int32_t TECHNOLOGY_MBVS = 4;
    static constexpr std::int32_t TECHNOLOGY_DVBH = 5;
    static constexpr std::int32_t TECHNOLOGY_ANALOG = 6;
    static constexpr std::int32_t TECHNOLOGY_GPS = 7;
    static constexpr std::int32_t TECHNOLOGY_ISDBT = 8;
    static constexpr std::int32_t TECHNOLOGY_1XEVDO = 9;
    static constexpr std::int32_t TECHNOLOGY_LTE = 10;
    static constexpr std::int32_t TECHNOLOGY_TDSCDMA = 11;
    static constexpr std::int32_t TECHNOLOGY_WLAN = 12;
    static constexpr std::int32_t TECHNOLOGY_NFC = 13;
    static constexpr std::int32_t TECHNOLOGY_MULTIMEDIA = 14;
    static constexpr std::int32_t TECHNOLOGY_FM_RADIO = 15;
    static constexpr std::int32_t TECHNOLOGY_WIGIG = 16;
    static constexpr std::int32_t TECHNOLOGY_NR5G_MMW = 17;
    static constexpr std::int32_t TECHNOLOGY_NR5G_SUB6 = 18;
    static constexpr std::int32_t TECHNOLOGY_LTE_NB = 20;
    static constexpr std::int32_t TECHNOLOGY_LTE_CV2X = 21;

    // ---- Names part -------------------------------------------------------

    // The band type of an RF mode from the RF-mode table, -1 for a mode the
    // table does not list (126 gives 1500, n1). Never fails.
    static std::int32_t RFModeToBandType(std::int32_t rfMode);

    // The band number of an RF mode within its technology: CDMA band class,
    // WCDMA, LTE, TD-SCDMA or NR band number, or the GSM band index. Throws
    // CBRIX_Exception ("GENERAL_EXCEPTION", empty location, line -1) for every
    // other technology and for a mode whose band type has none.
    static std::int32_t RFModeToBandNumber(std::int32_t rfMode);

    // The technology value of a band type's range, -1 outside every range.
    static std::int32_t BandTypeToTechnology(std::int32_t bandType);

    // The display name of a band type ("EGSM", "1", "CDMA 800", "B33", "n77",
    // "38"), "UNKNOWN" for a type without a name. Never fails.
    static std::string BandToName(std::int32_t bandType);

    // The name of a technology value ("CDMA" ... "LTE_CV2X"), "UNK" followed by
    // the value in decimal for any other value (UNK19, UNK-1). Never fails.
    static std::string TechnologyToName(std::int32_t technology);

    // ---- Channel tables, bandwidth lists, raster steps and conversions -----
    // (the frequency utilities' part of the helper goes here)
};
