#pragma once
// The framework's vocabulary of test-equipment model names and application
// types. Carried by the handset device plug-in and the utility library (target
// kora::ids_equipment), not by the algorithm library or the instrument
// plug-ins. No operation looks these names up; each text is kept exactly as
// written: lower case except "UNKNOWN", a maker word and a model separated by
// one blank.
//
// Naming: see ConfigIDs_naming.h ("morgal rv9100" is `morgal_rv9100`, its
// second occurrence `morgal_rv9100_2`; "ni pxi-5644r" is `ni_pxi_5644r`). The
// sixteen names of the fixed list are elements of MODEL_LIST only: they are
// constants of their own, separate from single names with the same text.

#include <span>

#include "ConfigIDs_naming.h"

namespace EquipmentModelIDs {

// ---- Single model names, first run (21) ---------------------------------

inline constexpr char UNKNOWN[] = "UNKNOWN";
inline constexpr char kx3511[] = "kx3511";
inline constexpr char tervan_px7391[] = "tervan px7391";
inline constexpr char kx2705[] = "kx2705";
inline constexpr char morgal_rv9100[] = "morgal rv9100";
inline constexpr char morgal_rv3310[] = "morgal rv3310";
inline constexpr char rv3310[] = "rv3310";
inline constexpr char morgal_rv3340[] = "morgal rv3340";
inline constexpr char morgal_rv6120[] = "morgal rv6120";
inline constexpr char rv6120[] = "rv6120";
inline constexpr char penrow_pelso[] = "penrow pelso";
inline constexpr char pelso[] = "pelso";
inline constexpr char cmu[] = "cmu";
inline constexpr char cmw500[] = "cmw500";
inline constexpr char cmw100[] = "cmw100";
inline constexpr char cpsim[] = "cpsim";
inline constexpr char morgal_rv5410[] = "morgal rv5410";
inline constexpr char rv5410[] = "rv5410";
inline constexpr char brenwick_falvo[] = "brenwick falvo";
inline constexpr char welzek_t6290d[] = "welzek t6290d";
inline constexpr char welzek_t6290e[] = "welzek t6290e";

// ---- Fixed list of model names (16) -------------------------------------

// The sixteen names in their fixed order: "datang ctp3110" first,
// "welzek t6290e" last.
extern const std::span<const char* const> MODEL_LIST;

// ---- Single model names, second run (7) ---------------------------------

inline constexpr char danvik_kx4916[] = "danvik kx4916";
inline constexpr char danvik_kx8352[] = "danvik kx8352";
inline constexpr char danvik_hesta[] = "danvik hesta";
inline constexpr char danvik_tarso[] = "danvik tarso";
inline constexpr char brenwick_mirel[] = "brenwick mirel";
inline constexpr char morgal_rv9100_2[] = "morgal rv9100";
inline constexpr char rs_cmp200[] = "rs cmp200";

// The 28 single model names above, in declaration order (the fixed list,
// which stands between the two runs, is not among them).
extern const std::span<const char* const> SINGLE_MODEL_NAMES;

// ---- Application types (6) ----------------------------------------------

// An application ("wan_verify", "wan_rfcal", "conn_verify") with a command set:
// "native", or the SCPI dialect of the model "vantor scpi".
inline constexpr char wan_verify_native[] = "wan_verify_native";
inline constexpr char wan_verify_vant_scpi[] = "wan_verify_vant_scpi";
inline constexpr char wan_rfcal_native[] = "wan_rfcal_native";
inline constexpr char wan_rfcal_vant_scpi[] = "wan_rfcal_vant_scpi";
inline constexpr char conn_verify_native[] = "conn_verify_native";
inline constexpr char conn_verify_vant_scpi[] = "conn_verify_vant_scpi";

// The six application types above, in declaration order.
extern const std::span<const char* const> APPLICATION_TYPES;

}  // namespace EquipmentModelIDs
