/*
 * Collects the addresses of ten identifier tables in one static array and hands it out as a
 * read-only span, which stays valid throughout the run.
 */
#include "FunctionalIDsCatalogue.h"

namespace FunctionalIDs::Catalogue {
namespace {

constexpr const Table* const kTables[] = {
    &TestBandChannelPower,
    &AngleCommandSupplyUpload,
    &AnalyserLinkTemperatureVoltage,
    &FadingRxNvCalLoss,
    &ResultStatusVersion,
    &CurrentKeyPressDownload,
    &StationAndTestRunKeys,
    &PhoneControl,
    &CharacterizationLoadTuner,
    &RFPathConverterSegment,
};

}  // namespace

std::span<const Table* const> Tables() {
    return kTables;
}

}  // namespace FunctionalIDs::Catalogue
