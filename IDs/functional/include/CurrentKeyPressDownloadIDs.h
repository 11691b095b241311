/*
 * Makes the records of this group available by name, while their values are set in the one unit
 * that defines them. The CurrentKeyPressDownload table in FunctionalIDsCatalogue.h lists the same
 * records by address, in the order used here. Taking an address or binding a reference works at
 * any time, but the fields hold their texts only after the defining unit has been initialised
 * during load.
 */
#pragma once
// Current-measurement, key-press and software-download identifiers: the
// settings of a current-measurement device, key press and COM-port wait, the
// software-download options, current and voltage statistics and the PRL upload
// status. Vocabulary only. "MeasureCurrent" is also a test case; the two are
// separate constants.
//
// Names and lifetime: FunctionalIDs.h.

#include "IDRecords.h"

namespace FunctionalIDs {

// Current-measurement device settings (37)
extern const ParameterIDRecord InitCurrentMeasDeviceDataSet;
extern const ParameterIDRecord ActiveChannels;
extern const ParameterIDRecord BankList;
extern const ParameterIDRecord ChannelIndex;
// ChannelIndex and ChannelIndexList are independent records, as are the other pairs that differ by
// the ending List; a value stored under one key is not found under the other.
extern const ParameterIDRecord ChannelIndexList;
extern const ParameterIDRecord ChannelName;
extern const ParameterIDRecord ChannelNameList;
extern const ParameterIDRecord CurrentMaxLimitList;
extern const ParameterIDRecord CurrentMeasStructure;
extern const ParameterIDRecord CurrentMeasTestName;
extern const ParameterIDRecord CurrentMeasTriggerType;
extern const ParameterIDRecord CurrentMinLimitList;
extern const ParameterIDRecord GatingChannelName;
extern const ParameterIDRecord GatingWaveChIDList;
extern const ParameterIDRecord GatingWaveTypeList;
extern const ParameterIDRecord MaxCurrentSetting;
extern const ParameterIDRecord MeasDelay;
extern const ParameterIDRecord MeasDelayList;
extern const ParameterIDRecord MeasDurList;
// With using-directives for both FunctionalIDs and FunctionalIDs::TestCases, the bare name is
// ambiguous and does not compile; qualify it to choose the parameter or the test case.
extern const ParameterIDRecord MeasureCurrent;
extern const ParameterIDRecord MeasureVolts;
extern const ParameterIDRecord RefVoltageInputList;
extern const ParameterIDRecord SampleRate;
// The five SW rows mirror ActiveChannels, ChannelIndex, ChannelIndexList, ChannelName and
// ChannelNameList; BankList has no SW counterpart.
extern const ParameterIDRecord SWActiveChannels;
extern const ParameterIDRecord SWChannelIndex;
extern const ParameterIDRecord SWChannelIndexList;
extern const ParameterIDRecord SWChannelName;
extern const ParameterIDRecord SWChannelNameList;
extern const ParameterIDRecord SweepTimeMS;
// A record of its own beside SweepTimeMS; nothing here links or converts the two, so code that
// sets one leaves the other unchanged.
extern const ParameterIDRecord SweepTimeSec;
extern const ParameterIDRecord TracePoints;
extern const ParameterIDRecord TriggerGuardDelayList;
extern const ParameterIDRecord TriggerSlope;
extern const ParameterIDRecord TriggerThresh;
extern const ParameterIDRecord TriggerThreshList;
extern const ParameterIDRecord TriggerDelay;
extern const ParameterIDRecord TriggerOffset;

// Key press and COM-port wait (3)
extern const ParameterIDRecord KeyPress;
// Not the same key as KeyPress_Delay or KeyPress_Delay_After in PhoneControlIDs.h, so a delay
// stored under one of those is not found here.
extern const ParameterIDRecord DelaySendKeyPress;
extern const ParameterIDRecord CommPortCommWait;

// Software download (24)
extern const ParameterIDRecord HMSWLocation;
extern const ParameterIDRecord PartitionFileName;
extern const ParameterIDRecord PBL_FileName;
extern const ParameterIDRecord VNSBL_FileName;
extern const ParameterIDRecord VNSBL_HeaderName;
extern const ParameterIDRecord OEMSBL_FileName;
extern const ParameterIDRecord OEMSBL_HeaderName;
extern const ParameterIDRecord ModemFileName;
extern const ParameterIDRecord ModemHeaderName;
extern const ParameterIDRecord AppsFileName;
extern const ParameterIDRecord AppsHeaderName;
extern const ParameterIDRecord AppsBlFileName;
// Breaks the pattern of ModemHeaderName and AppsHeaderName by ending in HeaderFileName, so the
// names of the header rows cannot be formed by rule.
extern const ParameterIDRecord AppsBlHeaderFileName;
extern const ParameterIDRecord OverridePrtnTable;
extern const ParameterIDRecord UseTrustedMode;
extern const ParameterIDRecord SPC;
extern const ParameterIDRecord ClearErrorLog;
extern const ParameterIDRecord StorageFile;
extern const ParameterIDRecord OverrideModelCheck;
extern const ParameterIDRecord SkipReset;
extern const ParameterIDRecord UseCustomArmprg;
extern const ParameterIDRecord DloadArmprg;
extern const ParameterIDRecord DownloadBitMask;
extern const ParameterIDRecord hxkNvIDList;

// Current and voltage statistics (8)
extern const ParameterIDRecord avgI;
extern const ParameterIDRecord avgV;
extern const ParameterIDRecord minI;
extern const ParameterIDRecord minV;
extern const ParameterIDRecord maxI;
extern const ParameterIDRecord maxV;
extern const ParameterIDRecord stdevI;
extern const ParameterIDRecord stdevV;

// PRL upload status (1)
extern const ParameterIDRecord PRLUploadStatus;

}  // namespace FunctionalIDs
