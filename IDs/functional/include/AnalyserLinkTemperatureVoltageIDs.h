#pragma once
// Analyser, serial-link, temperature and voltage setting identifiers: analyser
// bandwidths, span, frequencies, detector, attenuation and averaging, spur
// levels, RF output port and antenna switching, receive chains, serial-link
// state and time-outs, soak time, technology, temperature set-up and readings,
// per-axis tolerance and velocity, and two voltage settings. Vocabulary only.
//
// Two rows share the key "RXChain" and differ only in their formatter (RXChain
// reads the first-generation chain types, RXChain_2 the second).
//
// Names and lifetime: FunctionalIDs.h.

#include "IDRecords.h"

namespace FunctionalIDs {

// Resolution and measurement bandwidths (2)
extern const ParameterIDRecord ResolutionBandWidth;
extern const ParameterIDRecord MeasBandWidth;

// RF output port and antenna switching (3)
extern const ParameterIDRecord RFOutPort;
extern const ParameterIDRecord AntSwitching;
extern const ParameterIDRecord AntPortState;

// Receive chains (3)
extern const ParameterIDRecord RXChain;
extern const ParameterIDRecord RXChain_2;
extern const ParameterIDRecord RXChainPhoneLogs;

// Sweep and attenuation (5)
extern const ParameterIDRecord BurstsPerSweep;
extern const ParameterIDRecord SAPwrTarget;
extern const ParameterIDRecord SAAttn;
extern const ParameterIDRecord SAAttTotal;
extern const ParameterIDRecord SAAttnAuto;

// Serial communication (5)
extern const ParameterIDRecord SerialCommPresent;
extern const ParameterIDRecord SerialCommState;
extern const ParameterIDRecord SerialCommStatePost;
extern const ParameterIDRecord SerialCommConnTO;
extern const ParameterIDRecord SerialCommDiscTO;

// Soak time, span, spur levels, frequency range, detector, preamplifier and coupling (9)
extern const ParameterIDRecord SoakTime;
extern const ParameterIDRecord Span;
extern const ParameterIDRecord SpurDetectionLevel;
extern const ParameterIDRecord SpurMaxLevel;
extern const ParameterIDRecord StartFrequency;
extern const ParameterIDRecord StopFrequency;
extern const ParameterIDRecord DetectorType;
extern const ParameterIDRecord EnablePreamp;
extern const ParameterIDRecord DCCoupled;

// Technology (1)
extern const ParameterIDRecord Technology;

// Temperature (8)
extern const ParameterIDRecord TemperatureConfigParamsCounter;
extern const ParameterIDRecord TemperatureDesired;
extern const ParameterIDRecord TemperatureMeasured;
extern const ParameterIDRecord TemperatureMeasuredPreSoak;
extern const ParameterIDRecord TemperatureSettingTimeOut;
extern const ParameterIDRecord TemperatureTolerance;
extern const ParameterIDRecord TemperatureSyncronization;
extern const ParameterIDRecord MasterSynchronization;

// Tolerance per axis, station calibration and velocity per axis (9)
extern const ParameterIDRecord Tolerance;
extern const ParameterIDRecord ToleranceAxis1;
extern const ParameterIDRecord ToleranceAxis2;
extern const ParameterIDRecord ToleranceAxis3;
extern const ParameterIDRecord UseStationCal;
extern const ParameterIDRecord Velocity;
extern const ParameterIDRecord VelocityAxis1;
extern const ParameterIDRecord VelocityAxis2;
extern const ParameterIDRecord VelocityAxis3;

// Averaging and video bandwidth (4)
extern const ParameterIDRecord VideoAverages;
extern const ParameterIDRecord PwrAverages;
extern const ParameterIDRecord VideoAverageState;
extern const ParameterIDRecord VideoBandWidth;

// Voltage (2)
extern const ParameterIDRecord VoltageSet;
extern const ParameterIDRecord CTEManagerVoltageSetting;

}  // namespace FunctionalIDs
