#pragma once
// Keys of the calibration configuration and the kinds of test equipment a
// station can hold. Carried by the handset device plug-in, the utility library
// and the algorithm library (target kora::ids_config_calibration), not by the
// instrument plug-ins. No operation reads them; they are kept as vocabulary,
// each exactly as written (case, underscores and blanks included).
//
// Naming: see ConfigIDs_naming.h ("GNB Test Box" is `GNB_Test_Box`).

#include <span>

#include "ConfigIDs_naming.h"

namespace CalibrationIDs {

inline constexpr char CalibrationConfiguration[] = "CalibrationConfiguration";
inline constexpr char CalConfigToDomIndex[] = "CalConfigToDomIndex";
inline constexpr char NumMapsCalCfgToDomIdx[] = "NumMapsCalCfgToDomIdx";
// The framework constants hold a constant of their own with this text.
inline constexpr char currentDomIndexValue[] = "currentDomIndexValue";

// The four keys above, in declaration order.
extern const std::span<const char* const> CALIBRATION_KEYS;

}  // namespace CalibrationIDs

namespace EquipmentTypeIDs {

inline constexpr char Antenna_Positioner[] = "Antenna_Positioner";
// Two words joined without an underscore.
inline constexpr char AntennaInterferer_Positioner[] = "AntennaInterferer_Positioner";
inline constexpr char Antenna_Controller[] = "Antenna_Controller";
// Two words joined without an underscore.
inline constexpr char BTCall_Processor[] = "BTCall_Processor";
inline constexpr char Call_Processor[] = "Call_Processor";
inline constexpr char Power_Supply[] = "Power_Supply";
inline constexpr char Power_Meter[] = "Power_Meter";
inline constexpr char Power_Meter_With_Signal_Source[] = "Power_Meter_With_Signal_Source";
inline constexpr char GPS_Emulator[] = "GPS_Emulator";
inline constexpr char Signal_Generator[] = "Signal_Generator";
inline constexpr char Fader[] = "Fader";
inline constexpr char Universal_Counter[] = "Universal_Counter";
inline constexpr char Spectrum_Analyzer[] = "Spectrum_Analyzer";
inline constexpr char Temperature_Chamber[] = "Temperature_Chamber";
inline constexpr char Digital_Multimeter[] = "Digital_Multimeter";
inline constexpr char Network_Analyzer[] = "Network_Analyzer";
inline constexpr char IQ_Modulation_Generator[] = "IQ_Modulation_Generator";
inline constexpr char Function_Generator[] = "Function_Generator";
inline constexpr char RF_Switch[] = "RF_Switch";
inline constexpr char Amplifier_Switch[] = "Amplifier_Switch";
inline constexpr char Audio_Switch[] = "Audio_Switch";
inline constexpr char Audio_Analyzer[] = "Audio_Analyzer";
inline constexpr char Oscilloscope[] = "Oscilloscope";
inline constexpr char Broadcast_Generator[] = "Broadcast_Generator";
inline constexpr char Programmable_Attenuator[] = "Programmable_Attenuator";
inline constexpr char USB_to_SSBI[] = "USB_to_SSBI";
// The one type written with blanks instead of underscores.
inline constexpr char GNB_Test_Box[] = "GNB Test Box";

// The 27 types above, in declaration order.
extern const std::span<const char* const> EQUIPMENT_TYPES;

}  // namespace EquipmentTypeIDs
