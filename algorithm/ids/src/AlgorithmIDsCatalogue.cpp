/*
 * Gathers the addresses of six descriptor tables in one fixed array and returns it as a read-only
 * view.
 */
#include "AlgorithmIDsCatalogue.h"

namespace AlgorithmIDs::Catalogue {
namespace {

constexpr const Table* const kTables[] = {
    &Setup, &MeasurementOptions, &TxPower, &CarrierDevice, &CalVerifyRx, &Limits,
};

}  // namespace

std::span<const Table* const> Tables() {
    return kTables;
}

}  // namespace AlgorithmIDs::Catalogue
