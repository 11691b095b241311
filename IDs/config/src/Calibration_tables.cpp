// The calibration keys and the equipment types in declaration order.

#include <iterator>

#include "Calibration_IDs.h"

namespace CalibrationIDs {
namespace {
// Each entry points at the header's constant instead of repeating its text, so a spelling changes
// in one place.
constexpr const char* const kKeys[] = {CalibrationConfiguration, CalConfigToDomIndex, NumMapsCalCfgToDomIdx,
                                       currentDomIndexValue};
// The bound is deduced from the initialiser, so this stops a dropped or extra row, but not two
// swapped rows.
static_assert(std::size(kKeys) == 4);
}  // namespace

// The span only refers to kKeys, which therefore needs static storage; constinit rejects any
// initialiser that would have to run at load time.
constinit const std::span<const char* const> CALIBRATION_KEYS{kKeys};

}  // namespace CalibrationIDs

namespace EquipmentTypeIDs {
namespace {
constexpr const char* const kTypes[] = {
    Antenna_Positioner,
    AntennaInterferer_Positioner,
    Antenna_Controller,
    BTCall_Processor,
    Call_Processor,
    Power_Supply,
    Power_Meter,
    Power_Meter_With_Signal_Source,
    GPS_Emulator,
    Signal_Generator,
    Fader,
    Universal_Counter,
    Spectrum_Analyzer,
    Temperature_Chamber,
    Digital_Multimeter,
    Network_Analyzer,
    IQ_Modulation_Generator,
    Function_Generator,
    RF_Switch,
    Amplifier_Switch,
    Audio_Switch,
    Audio_Analyzer,
    Oscilloscope,
    Broadcast_Generator,
    Programmable_Attenuator,
    USB_to_SSBI,
    GNB_Test_Box,
};
static_assert(std::size(kTypes) == 27);
}  // namespace

// Indexes run from 0 (Antenna_Positioner) to 26 (GNB_Test_Box).
constinit const std::span<const char* const> EQUIPMENT_TYPES{kTypes};

}  // namespace EquipmentTypeIDs
