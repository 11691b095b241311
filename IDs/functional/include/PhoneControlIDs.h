#pragma once
// Phone-control parameter identifiers: call processor and phone index, second
// phone, register access and writes over the handset's serial bus interface,
// generic DVT and diagnostic commands, phone communication, reset and key press,
// power-supply sequencing, multiple phones, reset-count limits, callbacks and
// handset capability flags.
//
// Read at run time, through their keys only: the handset device plug-in stores
// 1 under SCS_KHz_Info, NB_ID_Info, NDRSTATE and PLL_ID_info in the global
// repository and tests whether the first three exist. The eight register rows
// logical_id, reg_address, bank, reg_value, REG_DATA, DATA_MASK, REG_ADDRESS and
// SLAVE_ID show their values in radix 16.
//
// Names and lifetime: FunctionalIDs.h.

#include "IDRecords.h"

namespace FunctionalIDs {

// Call processor and phone index (3)
extern const ParameterIDRecord CallProcessorIndex;
extern const ParameterIDRecord SecondCallProcessorIndex;
extern const ParameterIDRecord ActivePhoneIndex;

// Phone RF hardware configuration (1)
extern const ParameterIDRecord PhoneRFHWConfigNV;

// Second phone (3)
extern const ParameterIDRecord Band_2nd_Phone;
extern const ParameterIDRecord Channel_2nd_Phone;
extern const ParameterIDRecord Technology_2nd_Phone;

// Result flag (1)
extern const ParameterIDRecord Success;

// SBI register access (7)
extern const ParameterIDRecord logical_id;
extern const ParameterIDRecord reg_address;
extern const ParameterIDRecord address_bits;
extern const ParameterIDRecord banked_reg_reads;
extern const ParameterIDRecord bank;
extern const ParameterIDRecord _bank_;
extern const ParameterIDRecord reg_value;

// SBI write (6)
extern const ParameterIDRecord SBI_Write_params;
extern const ParameterIDRecord REG_DATA;
extern const ParameterIDRecord DATA_MASK;
extern const ParameterIDRecord REG_ADDRESS;
extern const ParameterIDRecord SLAVE_ID;
extern const ParameterIDRecord SBI_WRITE_API_Status;

// Generic DVT command (4)
extern const ParameterIDRecord DVT_Command_String;
extern const ParameterIDRecord Max_Num_Attempt;
extern const ParameterIDRecord Settling_Delay;
extern const ParameterIDRecord Response;

// Generic diagnostic command (1)
extern const ParameterIDRecord Diag_Cmd_String;

// Global configuration (1)
extern const ParameterIDRecord SORVA_Global_Configuration_Has_Run;

// Phone communication, reset and key press (10)
extern const ParameterIDRecord Phone_Comport_Timeout;
extern const ParameterIDRecord Phone_Single_Node_Test_Timeout;
extern const ParameterIDRecord Phone_Reset_Method;
extern const ParameterIDRecord Max_Number_of_Attempts_to_Communicate_with_Phone;
extern const ParameterIDRecord Phone_Change_Boot_Mode;
extern const ParameterIDRecord KeyPress_Required;
extern const ParameterIDRecord KeyPress_ID;
extern const ParameterIDRecord KeyPress_Delay;
extern const ParameterIDRecord KeyPress_Delay_After;
extern const ParameterIDRecord Num_of_Times_to_Send_the_Keypress;

// Power supply (5)
extern const ParameterIDRecord PowerSupplyToggleDelay_2;
extern const ParameterIDRecord PowerSupplyPowerUpDelay_2;
extern const ParameterIDRecord PowerSupplyOffMethod;
extern const ParameterIDRecord PowerSupplyUseDifferentPowerUpVoltage;
extern const ParameterIDRecord PowerSupplyPowerUpVoltage;

// Multiple phones (5)
extern const ParameterIDRecord MultiPhoneCheckAllExpectedActivePhones;
extern const ParameterIDRecord MultiPhoneModeOfOtherPhones;
extern const ParameterIDRecord MultiPhoneEnableAutoDetection;
extern const ParameterIDRecord MultiPhoneOverrideCode;
extern const ParameterIDRecord MultiPhoneRequireAllPhonesActive;

// Phone reset count limits (8)
extern const ParameterIDRecord PhoneResetCountMaxLimitGeneral;
extern const ParameterIDRecord PhoneResetCountMaxLimitLostDiag;
extern const ParameterIDRecord PhoneResetCountMaxLimitRefreshNV;
extern const ParameterIDRecord PhoneResetCountMaxLimitForceRegistration;
extern const ParameterIDRecord PhoneResetCountMaxLimitCallFailure;
extern const ParameterIDRecord PhoneResetCountMaxLimitMeasurementFailure;
extern const ParameterIDRecord PhoneResetCountMaxLimitRegistrationFailure;
extern const ParameterIDRecord PhoneResetCountMaxLimitUnknown;

// Common phone control (5)
extern const ParameterIDRecord Common_UsePowerUpVoltageImmediately;
extern const ParameterIDRecord Common_DisallowResetMobile;
extern const ParameterIDRecord Common_CMGetCallStateV2Supported;
extern const ParameterIDRecord RebootPhoneTimeStamp;
extern const ParameterIDRecord Prompt_UE_Voltage;

// Callbacks (5)
extern const ParameterIDRecord RegisterCallback;
extern const ParameterIDRecord CallbackEvent;
extern const ParameterIDRecord CallbackPriority;
extern const ParameterIDRecord CallbackKeepPreviousInstances;
extern const ParameterIDRecord IsInCallBack;

// Self-test gain state and statistics (2)
extern const ParameterIDRecord SELFTEST_GAIN_STATE;
extern const ParameterIDRecord Statistics_Duration;

// Call recovery and handset capability flags (7)
extern const ParameterIDRecord MaxGlobalCallRecovery_Attempts;
extern const ParameterIDRecord MaxGlobalCallRecovery_Attempts_counter;
extern const ParameterIDRecord PLL_ID_info;
extern const ParameterIDRecord SCS_KHz_Info;
extern const ParameterIDRecord NB_ID_Info;
extern const ParameterIDRecord NDRSTATE;
extern const ParameterIDRecord Adc_Dac_Rate_Info;

}  // namespace FunctionalIDs
