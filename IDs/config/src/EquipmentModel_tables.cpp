// The model names and application types in declaration order.

#include <iterator>

#include "EquipmentModel_IDs.h"

namespace EquipmentModelIDs {
namespace {
// The 28 entries hold 27 different texts: "morgal rv9100" stands at index 4 and, through
// morgal_rv9100_2, again at index 26. A search by text from the front therefore stops at 4.
constexpr const char* const kSingleModelNames[] = {
    UNKNOWN,        kx3511,          tervan_px7391, kx2705,         morgal_rv9100,
    morgal_rv3310,  rv3310,          morgal_rv3340, morgal_rv6120,  rv6120,
    penrow_pelso,   pelso,           cmu,           cmw500,         cmw100,
    cpsim,          morgal_rv5410,   rv5410,        brenwick_falvo, welzek_t6290d,
    welzek_t6290e,  danvik_kx4916,   danvik_kx8352, danvik_hesta,   danvik_tarso,
    brenwick_mirel, morgal_rv9100_2, rs_cmp200,
};
static_assert(std::size(kSingleModelNames) == 28);

// Texts of their own: the list does not point at the single names.
constexpr const char* const kModelList[] = {
    "datang ctp3110", "starpoint 8011",  "starpoint 9010", "penrow verlo",
    "danvik kx3517c", "danvik kx3520a",  "brenwick falvo", "aeroflex 3000",
    "ni pxi-5644r",   "morgal rv3340",   "vantor scpi",    "morgal rv5410",
    "rv5410",         "datang ctp3308e", "welzek t6290d",  "welzek t6290e",
};
// Some texts, such as "rv5410", also occur among the single names; compare the characters, since
// equal pointers are not guaranteed.
static_assert(std::size(kModelList) == 16);

constexpr const char* const kApplicationTypes[] = {wan_verify_native,  wan_verify_vant_scpi,
                                                   wan_rfcal_native,   wan_rfcal_vant_scpi,
                                                   conn_verify_native, conn_verify_vant_scpi};
static_assert(std::size(kApplicationTypes) == 6);
}  // namespace

// The header's extern declaration gives these const spans external linkage; without that include
// they would be local to this unit.
constinit const std::span<const char* const> SINGLE_MODEL_NAMES{kSingleModelNames};
constinit const std::span<const char* const> MODEL_LIST{kModelList};
// Each application's native entry sits at an even index, with its SCPI counterpart directly after
// it.
constinit const std::span<const char* const> APPLICATION_TYPES{kApplicationTypes};

}  // namespace EquipmentModelIDs
