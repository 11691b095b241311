#pragma once
// CBandHelper: the band and channel helper of every radio technology the
// handset library numbers. Static operations over constant tables; each
// library holds its own hidden copy.
//
// Numbering: an RF mode is the mode a test puts the handset's radio into (1 to
// 166); a band type (band value) names one band of one technology, the
// technology following from its range; a technology value names a technology.
//
// This header is shared by the two parts of the helper: the names part
// (kora::bandhelper_names: RF modes, band types, technologies and their names),
// which the handset, utility and algorithm libraries compile, and the channel
// tables and conversions built on it.

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The frequency manager's enumerations, declared with their fixed underlying
// type so that this header needs nothing above it (the frequency manager's
// header defines them).
enum CHANNEL_RANGE_ENUM : std::int32_t;
enum rx_tx_bw_type : std::int32_t;

// The uplink or the downlink channels of one band type: inclusive ranges, and
// single channels valid one by one outside them.
class CChannelDefinition {
  public:
    CChannelDefinition() = default;
    CChannelDefinition(const CChannelDefinition& other) = default;
    CChannelDefinition& operator=(const CChannelDefinition& other) = default;
    virtual ~CChannelDefinition() = default;

    // Empties both lists.
    void Clear();
    // Appends the range first..last (both valid).
    void AddRange(std::int32_t first, std::int32_t last);
    // Appends one single channel.
    void AddChannel(std::int32_t channel);

    // The ranges (first, last), in the order they were added.
    std::vector<std::pair<std::int32_t, std::int32_t>> m_Ranges;
    // Channels valid one by one outside the ranges (WCDMA additional channels).
    std::vector<std::int32_t> m_Channels;
};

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
    //
    // kora::bandhelper holds all of it. The algorithm library's build
    // (kora::bandhelper_algorithm) leaves the NR bandwidth lists out: there
    // LoadBandwidthLists and GetBandwidthList have no definition, so a call
    // fails to link, and the three bandwidth maps stay empty.
    //
    // Table groups: the channel group (the three channel maps), the bandwidth
    // group and the raster group are each built once, on first use, into a
    // static CBandHelper of their own (thread-safe first use); they never
    // change afterwards. A lookup reports only through its result.
    //
    // Exceptions: CBRIX_Exception with the error name "GENERAL_EXCEPTION", the
    // message, an empty location and line -1.

    CBandHelper() = default;
    CBandHelper(const CBandHelper& other) = default;
    CBandHelper& operator=(const CBandHelper& other) = default;
    virtual ~CBandHelper() = default;

    // -- Table groups --

    // Builds the channel group on first use; m_pInstance then points at it.
    static void LoadChannelDefinitions();
    // Builds the bandwidth group on first use; m_pInstance then points at it.
    static void LoadBandwidthLists();
    // Builds the raster group on first use; m_pInstance then points at it.
    static void LoadRasterSteps();

    // The group object of the accessor called last (null before any call).
    // Read it right after the accessor of the group you need.
    static std::atomic<const CBandHelper*> m_pInstance;

    // -- Lookups (never throw, never log) --

    // True when some range of the band type's all-ranges row holds the channel.
    static bool IsValidChannel(std::int32_t bandType, std::int32_t channel);
    // True when the downlink definition holds the channel (range or single).
    static bool IsValidDLChannel(std::int32_t bandType, std::int32_t channel);
    // As IsValidDLChannel on the uplink definition; NR FR1 band types (1500 to
    // 1594) also need the channel on the band's raster.
    static bool IsValidULChannel(std::int32_t bandType, std::int32_t channel);
    // First and last channel of the first uplink range; false (outputs
    // untouched) when the band type has no uplink definition.
    static bool GetULChannelRange(std::int32_t bandType, std::int32_t* first, std::int32_t* last);
    // Empties out, then appends the rx_tx_bw_type codes the RF mode allows with
    // scs (0: 15 kHz, 1: 30 kHz, other: 60 kHz); false when there is no row.
    static bool GetBandwidthList(std::int32_t rfMode, std::int32_t scs, std::vector<std::int32_t>* out);
    // The RF mode of a band type, 255 for a band type no RF mode reaches.
    static std::int32_t BandTypeToRFMode(std::int32_t bandType);
    // The rx_tx_bw_type code of a bandwidth written in whole MHz ("100" 10,
    // "70" 18, "90" 17), 19 for any other text.
    static std::int32_t BandwidthTextToType(std::string text);

    // -- Frequencies of channels (MHz) --

    // Uplink frequency of a channel; -999 for an invalid channel (unless
    // noCheck) or an unhandled band type; throws for a channel outside the
    // technology's numbering.
    static double CalculateULFrequency(std::int32_t bandType, std::int32_t channel, bool noCheck);
    // Downlink frequency that belongs to an uplink channel; -999 for an invalid
    // channel (unless noCheck); throws for an unhandled band type.
    static double CalculateDLFrequency(std::int32_t bandType, std::int32_t ulChannel, bool noCheck);
    // Uplink channel of a downlink channel; throws for an unhandled band type.
    static std::int32_t CalculateULChan(std::int32_t bandType, std::int32_t dlChannel);
    // LTE frequency of an EARFCN in either direction (TS 36.101).
    static double LTE_CalculateFrequency(std::int32_t bandType, std::int32_t channel, bool uplink);
    // WCDMA uplink frequency of a UARFCN (TS 25.101).
    static double WCDMAChannelToFrequency(std::int32_t bandType, std::int32_t uarfcn);
    // WLAN centre frequency of a channel in MHz, -1 for an unknown channel.
    static std::int32_t WLANChannelToFrequency(std::int32_t channel);
    // Downlink minus uplink channel number of a band type (0 for TDD bands,
    // 99999 for band types without a pairing).
    static std::int32_t ULDLChannelSeparation(std::int32_t bandType);

    // -- Channels of frequencies --

    // Channel of frequencyHz in the band type of the technology, written to
    // channel; true when the band's all-ranges row holds it.
    static bool CalculateChannel(std::int32_t* channel, std::int32_t technology, const long long* frequencyHz,
                                 std::int32_t bandType, bool uplink);
    // CDMA2000 channel of a frequency; throws when no range of the band holds it.
    static std::int32_t CDMAFrequencyToChannel(double frequencyMHz, std::int32_t bandType, bool uplink);
    // WCDMA UARFCN of a frequency, 0 when that is no valid channel.
    static std::int32_t WCDMAFrequencyToChannel(double frequencyMHz, std::int32_t bandType, bool uplink);
    // GSM ARFCN of a frequency, -1 for a band type it does not handle.
    static std::int32_t GSMFrequencyToChannel(double frequencyMHz, std::int32_t bandType, bool uplink);
    // LTE EARFCN of a frequency, 0 for a band type it does not handle.
    static std::int32_t LTEFrequencyToChannel(double frequencyMHz, std::int32_t bandType, bool uplink);
    // NR-ARFCN of a frequency on the global raster (TS 38.104), 0 for a band
    // type it does not handle.
    static std::int32_t NRFrequencyToChannel(double frequencyMHz, std::int32_t bandType);

    // -- NR carrier placement (frequency manager) --

    // Downlink frequency of a downlink channel, 0 when it is no valid one.
    static double DLChannelToFrequency(std::int32_t bandType, std::int32_t channel);
    // Uplink frequency of an uplink channel, 0 when it is no valid one.
    static double ULChannelToFrequency(std::int32_t bandType, std::int32_t channel);
    // Channel of a frequency in the band of an RF mode, -1 when none.
    static std::int32_t RFModeFrequencyToChannel(std::int32_t rfMode, double frequencyMHz, bool uplink);
    // Maximum RB count of a bandwidth code at a subcarrier spacing in kHz
    // (TS 38.101-1 Table 5.3.2-1 with 70 MHz); throws where none is allowed.
    static std::int32_t GetNR5GMaxNumRB(rx_tx_bw_type bandwidth, double spacingKHz);
    // The channel raster step (NR-ARFCN units) of a carrier at a subcarrier
    // spacing in kHz in an NR FR1 band: of the band's raster steps, the widest
    // that is no wider than the spacing (a band with a 15 and a 30 kHz raster
    // puts 30 and 60 kHz carriers on the 30 kHz one), else the narrowest. The
    // carrier raster is the channels that are whole multiples of the step.
    // 0 for a band type without raster steps.
    static std::int32_t GetNR5GCarrierRasterStep(std::int32_t bandType, double spacingKHz);
    // The edges in MHz of the first uplink (or downlink) range of an NR band,
    // to 100 kHz: the operating band itself, also where its last channel
    // on the 15 kHz grid falls short of the edge (n78: 653333 is 3799.995 MHz,
    // the band ends at 3800). False (outputs untouched) without that range.
    static bool GetNR5GBandEdges(std::int32_t bandType, bool uplink, double* lowerMHz, double* upperMHz);
    // Uplink point-A channel of a LOW, MID or HIGH carrier over the whole band.
    // The centre lies on the carrier raster of the spacing: LOW the lowest and
    // HIGH the highest whose carrier lies wholly in the band, MID the nearest
    // to the middle of the band. The band is its uplink range; a downlink-only
    // band's downlink range (its channel separation is 0). Throws for an NR
    // band type with neither.
    static std::int32_t CalculateULChanBW_NR5G(std::int32_t bandType, CHANNEL_RANGE_ENUM range,
                                               double spacingKHz, double bandwidthMHz);
    // Uplink point-A channel of a LOW, MID or HIGH carrier inside the sub-band
    // lowerChannel..upperChannel (uplink channels), placed as above with the
    // frequencies of the two channels as the edges.
    static std::int32_t CalculateULChanBW_NR5G(std::int32_t bandType, CHANNEL_RANGE_ENUM range,
                                               std::int32_t upperChannel, std::int32_t lowerChannel,
                                               double spacingKHz, double bandwidthMHz);

    // -- Fields (filled only in the group objects; see m_pInstance) --

    // Band type -> every range of the band, downlink and uplink together.
    std::map<std::int32_t, std::vector<std::pair<std::int32_t, std::int32_t>>> m_ChannelRanges;
    // Band type -> uplink channels.
    std::map<std::int32_t, CChannelDefinition> m_ULChannelDefinitions;
    // Band type -> downlink channels.
    std::map<std::int32_t, CChannelDefinition> m_DLChannelDefinitions;
    bool m_bChannelDefinitionsLoaded = false;
    // RF mode -> rx_tx_bw_type codes allowed with 15, 30 and 60 kHz.
    std::map<std::int32_t, std::vector<std::int32_t>> m_BandwidthsSCS15;
    std::map<std::int32_t, std::vector<std::int32_t>> m_BandwidthsSCS30;
    std::map<std::int32_t, std::vector<std::int32_t>> m_BandwidthsSCS60;
    bool m_bBandwidthListsLoaded = false;
    // RF mode -> NR-ARFCN raster steps.
    std::map<std::int32_t, std::vector<std::uint16_t>> m_RasterSteps;
    bool m_bRasterStepsLoaded = false;

  private:
    // The group objects, built on first use.
    static const CBandHelper& ChannelGroup();
    static const CBandHelper& BandwidthGroup();
    static const CBandHelper& RasterGroup();

    // Both forms of CalculateULChanBW_NR5G (subBand false: the whole band).
    static std::int32_t PlaceULCarrier(std::int32_t bandType, CHANNEL_RANGE_ENUM range, bool subBand,
                                       std::int32_t upperChannel, std::int32_t lowerChannel,
                                       double spacingKHz, double bandwidthMHz);
};
