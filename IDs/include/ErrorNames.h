/*
 * Gives each error a constant text and ties 27 of those texts to an exception category. An error
 * starts as one of the name constants; its text is then looked for in the four null-ended lists,
 * and the list that holds it gives the category number, which CategoryName turns into a text for
 * display. A name found in no list falls to category 0. Nothing here changes at run time, so there
 * is no state to guard and no order of calls to keep. A new name needs a constant, a place in the
 * framework names and, unless it is general, an entry in one list.
 */
#pragma once
// Error names: the vocabulary with which CApplicationException and CBRIX_Exception
// say what went wrong, the four category lists that sort some of them into
// exception categories, and the category names.
//
// The names are constexpr texts, so any unit may read them at load time without
// an initialisation-order hazard. Exceptions store and compare the text of a
// name, never the address of its constant: a name that occurs twice in the
// vocabulary ("GENERAL_EXCEPTION", "GENERAL_NO_PHONE_CONNECTED") is two
// constants with the same text. The texts are kept exactly as the rest of the
// system spells them, misspellings included ("PERFROMED", "GENERIAL",
// "Predcition", "RSChdata", "RFFE__SCAN").

#include <cstddef>
#include <cstdint>
#include <span>

namespace ErrorNames {

// The names that go with the framework's exception, in declaration order (181).

// General (28)
inline constexpr char GENERAL_EXCEPTION[] = "GENERAL_EXCEPTION";
// Each constant is a char array, not a pointer: sizeof gives the length of the text plus one for
// the ending zero, and the array turns into a const char* when it is put in a list. Using == on
// two of them compares addresses, not texts.
inline constexpr char GENERAL_GPIB_ERROR[] = "GENERAL_GPIB_ERROR";
// One of the four names that the using lines at the end of the header also bring to global scope.
// Renaming it means changing that line too.
inline constexpr char GENERAL_GPIB_INTERFACE_ERROR[] = "GENERAL_GPIB_INTERFACE_ERROR";
inline constexpr char GENERAL_INVALID_CONFIGURATION_VERSION[] = "GENERAL_INVALID_CONFIGURATION_VERSION";
// Sorted as a phone exception by PHONE_EXCEPTION_LIST, in spite of its GENERAL_ prefix. The prefix
// of a name does not decide its category; only membership of a list does.
inline constexpr char GENERAL_NV_READ_ERROR[] = "GENERAL_NV_READ_ERROR";
// In none of the four lists, so it counts as general, while the read error above is a phone
// exception.
inline constexpr char GENERAL_NV_WRITE_ERROR[] = "GENERAL_NV_WRITE_ERROR";
inline constexpr char GENERAL_CALIBRATION_DB_NOT_OPEN[] = "GENERAL_CALIBRATION_DB_NOT_OPEN";
inline constexpr char GENERAL_SUPPLEMENTAL_LOSS_DB_NOT_OPEN[] = "GENERAL_SUPPLEMENTAL_LOSS_DB_NOT_OPEN";
inline constexpr char GENERAL_SUPPLEMENTAL_LOSS_DB_FILE_PATH_EMPTY[] =
    "GENERAL_SUPPLEMENTAL_LOSS_DB_FILE_PATH_EMPTY";
inline constexpr char GENERAL_UNKNOWN_CALIBRATION_PATH[] = "GENERAL_UNKNOWN_CALIBRATION_PATH";
inline constexpr char GENERAL_INVALID_CALIBRATION_FREQUENCY[] = "GENERAL_INVALID_CALIBRATION_FREQUENCY";
inline constexpr char GENERAL_SEARCH_EXCEEDS[] = "GENERAL_SEARCH_EXCEEDS";
inline constexpr char GENERAL_NO_EQUIP_PRESENT[] = "GENERAL_NO_EQUIP_PRESENT";
inline constexpr char GENERAL_XML_NO_PARENT_NODE[] = "GENERAL_XML_NO_PARENT_NODE";
inline constexpr char GENERAL_METHOD_NOT_IMPLEMENTED[] = "GENERAL_METHOD_NOT_IMPLEMENTED";
inline constexpr char GENERAL_PARAMETER_NOT_FOUND[] = "GENERAL_PARAMETER_NOT_FOUND";
inline constexpr char GENERAL_PARAMETER_HAS_NO_LIMITS[] = "GENERAL_PARAMETER_HAS_NO_LIMITS";
inline constexpr char GENERAL_RESULT_HAS_NO_LIMITS[] = "GENERAL_RESULT_HAS_NO_LIMITS";
inline constexpr char GENERAL_RESULT_HAS_NO_MIN_LIMIT[] = "GENERAL_RESULT_HAS_NO_MIN_LIMIT";
inline constexpr char GENERAL_RESULT_HAS_NO_MAX_LIMIT[] = "GENERAL_RESULT_HAS_NO_MAX_LIMIT";
inline constexpr char GENERAL_RESULT_NOT_FOUND[] = "GENERAL_RESULT_NOT_FOUND";
inline constexpr char GENERAL_RESULT_HAS_NO_MINMAX_LIMITS[] = "GENERAL_RESULT_HAS_NO_MINMAX_LIMITS";
inline constexpr char GENERAL_RESULT_HAS_NO_MAP_LIMITS[] = "GENERAL_RESULT_HAS_NO_MAP_LIMITS";
inline constexpr char GENERAL_PARAMETER_OUT_OF_BOUNDS[] = "GENERAL_PARAMETER_OUT_OF_BOUNDS";
inline constexpr char GENERAL_UNKNOWN_CALLPROCSYSTEM[] = "GENERAL_UNKNOWN_CALLPROCSYSTEM";
inline constexpr char GENERAL_COULD_NOT_SET_CALLPROCSYSTEM[] = "GENERAL_COULD_NOT_SET_CALLPROCSYSTEM";
inline constexpr char GENERAL_COULD_NOT_SET_SPECTRUMANALYZER[] = "GENERAL_COULD_NOT_SET_SPECTRUMANALYZER";
// Last of the first group: counted from 0, the general names take positions 0 to 27 in declaration
// order, and INVALID_CELL_BAND follows at 28. A name inserted in the middle shifts the position of
// every later one, so a position should not be stored as a lasting identifier.
inline constexpr char GENERAL_CONFIG_NO_GET[] = "GENERAL_CONFIG_NO_GET";

// Cell band, phone events and ports (5)
inline constexpr char INVALID_CELL_BAND[] = "INVALID_CELL_BAND";
// This name and the next three are written in mixed case without a group prefix. The capitals are
// part of the text, so code that looks for a name must not assume upper case.
inline constexpr char zarnEventNotReceived[] = "zarnEventNotReceived";
inline constexpr char fileNotFound[] = "fileNotFound";
inline constexpr char invalidComPort[] = "invalidComPort";
inline constexpr char vrtaStopAbortMessage[] = "vrtaStopAbortMessage";

// General, second run (14)
inline constexpr char GENERAL_NO_PHONE_CONNECTED[] = "GENERAL_NO_PHONE_CONNECTED";
inline constexpr char GENERAL_SPC_FAILED[] = "GENERAL_SPC_FAILED";
inline constexpr char GENERAL_INVALID_TEST_SEQUENCE[] = "GENERAL_INVALID_TEST_SEQUENCE";
inline constexpr char GENERAL_ITEM_NOT_FOUND[] = "GENERAL_ITEM_NOT_FOUND";
// Also visible at global scope through the using lines at the end. It is in no category list, so a
// stop by the user is reported as a general exception.
inline constexpr char GENERAL_STOPPED_BY_USER[] = "GENERAL_STOPPED_BY_USER";
inline constexpr char GENERAL_NO_JAMMER_PRESENT[] = "GENERAL_NO_JAMMER_PRESENT";
inline constexpr char GENERAL_PHONE_SECCHAIN_NOTREADY[] = "GENERAL_PHONE_SECCHAIN_NOTREADY";
inline constexpr char CAPTURED_MESSAGE[] = "CAPTURED_MESSAGE";
inline constexpr char NO_SWEEP_PERFROMED[] = "NO_SWEEP_PERFROMED";
// For this name and the next four the text differs from the identifier: it has spaces where the
// identifier has underscores. Searching logs for "Level_Over" finds nothing; the text to look for
// is "Level Over".
inline constexpr char Level_Over[] = "Level Over";
inline constexpr char Level_Under[] = "Level Under";
inline constexpr char Trigger_Time_Out[] = "Trigger Time Out";
// Separate from MEASUREMENT_INCOMPLETE and RFCAL_MEASUREMENT_INCOMPLETE further down: three
// constants with three different texts, so a handler for one does not catch the others.
inline constexpr char Measurement_Incomplete[] = "Measurement Incomplete";
// The first underscore of the identifier stands for a slash in the text and the others for spaces,
// so the text cannot be rebuilt by one simple replacement.
inline constexpr char Phase_Amplitude_Measurements_Mismatch[] = "Phase/Amplitude Measurements Mismatch";

// Link and test-case state (8)
inline constexpr char INVALID_LINK_TYPE[] = "INVALID_LINK_TYPE";
inline constexpr char GENERAL_TEST_CASE_TIMEOUT[] = "GENERAL_TEST_CASE_TIMEOUT";
inline constexpr char GENERAL_TEST_CASE_CANNOT_CONTINUE[] = "GENERAL_TEST_CASE_CANNOT_CONTINUE";
inline constexpr char GENERAL_TEST_CASE_SUPPORT_NOT_AVAILABLE[] = "GENERAL_TEST_CASE_SUPPORT_NOT_AVAILABLE";
inline constexpr char GENERAL_FEATURE_NOT_SUPPORTED_IN_CURRENT_RELEASE[] =
    "GENERAL_FEATURE_NOT_SUPPORTED_IN_CURRENT_RELEASE";
inline constexpr char GENERAL_SERIALIZATION_TO_DISK_FAILED[] = "GENERAL_SERIALIZATION_TO_DISK_FAILED";
// The identifier carries the same spelling as the text, so a search of the sources for
// "GENERAL_DESERIALIZATION" does not find it.
inline constexpr char GENERIAL_DESERIALIZATION_FROM_DISK_FAILED[] =
    "GENERIAL_DESERIALIZATION_FROM_DISK_FAILED";
inline constexpr char GENERAL_NO_DUT_CONNECTED[] = "GENERAL_NO_DUT_CONNECTED";

// NR5G, WCDMA and LTE calls (8)
inline constexpr char NR5G_BLER_MEASURE_FAILED[] = "NR5G_BLER_MEASURE_FAILED";
// A call exception through CALL_EXCEPTION_LIST. The block error rate name just above is in no list
// and therefore general, although both start with NR5G_.
inline constexpr char NR5G_CALL_FAILURE[] = "NR5G_CALL_FAILURE";
inline constexpr char WCDMA_CALL_DROPPED[] = "WCDMA_CALL_DROPPED";
inline constexpr char WCDMA_CALL_NOT_UP[] = "WCDMA_CALL_NOT_UP";
inline constexpr char WCDMA_ORIGINATE_CALL_FAILURE[] = "WCDMA_ORIGINATE_CALL_FAILURE";
inline constexpr char WCDMA_REGISTRATION_FAILURE[] = "WCDMA_REGISTRATION_FAILURE";
inline constexpr char LTE_CALL_FAILURE[] = "LTE_CALL_FAILURE";
inline constexpr char LTE_REGISTRATION_FAILURE[] = "LTE_REGISTRATION_FAILURE";

// CDMA2000 (31)
inline constexpr char CDMA2000_UNKNOWN_ERROR[] = "CDMA2000_UNKNOWN_ERROR";
inline constexpr char CDMA2000_INVALID_SYSTEM[] = "CDMA2000_INVALID_SYSTEM";
inline constexpr char CDMA2000_INVALID_PROTOCOL[] = "CDMA2000_INVALID_PROTOCOL";
inline constexpr char CDMA2000_INVALID_CELL_BAND[] = "CDMA2000_INVALID_CELL_BAND";
inline constexpr char CDMA2000_CANNOT_SET_CALL_PARAMETERS[] = "CDMA2000_CANNOT_SET_CALL_PARAMETERS";
inline constexpr char CDMA2000_INVALID_RADIO_CONFIGURATION[] = "CDMA2000_INVALID_RADIO_CONFIGURATION";
inline constexpr char CDMA2000_INVALID_TRAFFIC_DATA_RATE[] = "CDMA2000_INVALID_TRAFFIC_DATA_RATE";
inline constexpr char CDMA2000_INVALID_QPCH_DATA_RATE[] = "CDMA2000_INVALID_QPCH_DATA_RATE";
inline constexpr char CDMA2000_INVALID_PCH_DATA_RATE[] = "CDMA2000_INVALID_PCH_DATA_RATE";
inline constexpr char CDMA2000_INVALID_CHANNEL[] = "CDMA2000_INVALID_CHANNEL";
inline constexpr char CDMA2000_CANNOT_START_CALL[] = "CDMA2000_CANNOT_START_CALL";
inline constexpr char CDMA2000_INVALID_SERVICE_OPTION[] = "CDMA2000_INVALID_SERVICE_OPTION";
inline constexpr char CDMA2000_CALL_NOT_UP[] = "CDMA2000_CALL_NOT_UP";
// Not in the call list, so a failed handoff is general. Of the CDMA2000 names only
// CDMA2000_CANNOT_START_CALL and CDMA2000_CALL_NOT_UP are call exceptions.
inline constexpr char CDMA2000_HANDOFF_FAILED[] = "CDMA2000_HANDOFF_FAILED";
inline constexpr char CDMA2000_INVALID_CALL_TYPE[] = "CDMA2000_INVALID_CALL_TYPE";
inline constexpr char CDMA2000_INVALID_SID[] = "CDMA2000_INVALID_SID";
inline constexpr char CDMA2000_INVALID_NID[] = "CDMA2000_INVALID_NID";
inline constexpr char CDMA2000_INVALID_PAGING_POWER[] = "CDMA2000_INVALID_PAGING_POWER";
inline constexpr char CDMA2000_INVALID_SYNC_POWER[] = "CDMA2000_INVALID_SYNC_POWER";
inline constexpr char CDMA2000_INVALID_PNOFFSET[] = "CDMA2000_INVALID_PNOFFSET";
inline constexpr char CDMA2000_INVALID_SLOT_CYCLE_INDEX[] = "CDMA2000_INVALID_SLOT_CYCLE_INDEX";
inline constexpr char CDMA2000_noFTMLogsAvailable[] = "CDMA2000_noFTMLogsAvailable";
inline constexpr char CDMA2000_InvalidFSCHDataRate[] = "CDMA2000_InvalidFSCHDataRate";
inline constexpr char CDMA2000_InvalidRSChdataRate[] = "CDMA2000_InvalidRSChdataRate";
// The only name that is sorted as a measurement exception. The RFCAL_MEASUREMENT_ and MEASUREMENT_
// names further down are in no list, so they are general.
inline constexpr char CDMA2000_MeasurementTimeout[] = "CDMA2000_MeasurementTimeout";
// This name and the next are the two test-environment exceptions outside the GPS group.
inline constexpr char CDMA2000_InitBSENodeNotRun[] = "CDMA2000_InitBSENodeNotRun";
inline constexpr char CDMA2000_MakeSureCallUpNodeNotRun[] = "CDMA2000_MakeSureCallUpNodeNotRun";
inline constexpr char CDMA2000_SERDataNotValid[] = "CDMA2000_SERDataNotValid";
inline constexpr char CDMA2000_PredcitionNotSupported[] = "CDMA2000_PredcitionNotSupported";
inline constexpr char CDMA2000_INVALID_SER_FROM_MOBILE[] = "CDMA2000_INVALID_SER_FROM_MOBILE";
inline constexpr char CDMA2000_InvalidRegistrationTimer[] = "CDMA2000_InvalidRegistrationTimer";

// GPS and GNSS (35)
inline constexpr char GPS_CANNOT_FIND_STARTING_POINT[] = "GPS_CANNOT_FIND_STARTING_POINT";
inline constexpr char GPS_CANNOT_SET_COUNTER_INPUT_COUPLING[] = "GPS_CANNOT_SET_COUNTER_INPUT_COUPLING";
inline constexpr char GPS_CANNOT_SET_COUNTER_INPUT_IMPEDANCE[] = "GPS_CANNOT_SET_COUNTER_INPUT_IMPEDANCE";
inline constexpr char GPS_CANNOT_SET_COUNTER_TRIGGER_LEVEL[] = "GPS_CANNOT_SET_COUNTER_TRIGGER_LEVEL";
inline constexpr char GPS_CANNOT_SET_COUNTER_TRIGGER_SLOPE[] = "GPS_CANNOT_SET_COUNTER_TRIGGER_SLOPE";
inline constexpr char GPS_CANNOT_SET_COUNTER_TIME_ARM[] = "GPS_CANNOT_SET_COUNTER_TIME_ARM";
inline constexpr char GPS_CANNOT_MEASURE_COUNTER_FREQUENCY[] = "GPS_CANNOT_MEASURE_COUNTER_FREQUENCY";
inline constexpr char GPS_CANNOT_INITIALIZE_COUNTER[] = "GPS_CANNOT_INITIALIZE_COUNTER";
// A phone exception, although it stands among the GPS names, most of which are either general or
// belong to the test environment.
inline constexpr char GPS_FAILED_NV_WRITE[] = "GPS_FAILED_NV_WRITE";
// Listed as a test-environment exception. The two other emulator names,
// GPS_EMULATOR_FAILED_EXT_REF and GPS_EMULATOR_FAILED_RESET, are not listed and stay general.
inline constexpr char GPS_EMULATOR_FAILED_RUN[] = "GPS_EMULATOR_FAILED_RUN";
inline constexpr char duplicateAAMsgReceived[] = "duplicateAAMsgReceived";
inline constexpr char duplicatePRMMsgReceived[] = "duplicatePRMMsgReceived";
inline constexpr char duplicatePPMMsgReceived[] = "duplicatePPMMsgReceived";
inline constexpr char missingAAMsg[] = "missingAAMsg";
inline constexpr char missingPPMMsg[] = "missingPPMMsg";
inline constexpr char missingPRMMsg[] = "missingPRMMsg";
inline constexpr char invalidSVID[] = "invalidSVID";
inline constexpr char GPS_INVALID_DOPPLER[] = "GPS_INVALID_DOPPLER";
inline constexpr char GPS_INVALID_SV_CODE_PHASE_FR[] = "GPS_INVALID_SV_CODE_PHASE_FR";
inline constexpr char GPS_INVALID_SV_CODE_PHASE_WH[] = "GPS_INVALID_SV_CODE_PHASE_WH";
inline constexpr char GPS_INVALID_PILOT_PN_PHASE[] = "GPS_INVALID_PILOT_PN_PHASE";
inline constexpr char GPS_INVALID_MSTO_SUPPORTED[] = "GPS_INVALID_MSTO_SUPPORTED";
inline constexpr char GPS_INVALID_MSTO[] = "GPS_INVALID_MSTO";
inline constexpr char GPS_INVALID_MUL_PATH_IND[] = "GPS_INVALID_MUL_PATH_IND";
inline constexpr char GPS_INVALID_REF_PN[] = "GPS_INVALID_REF_PN";
inline constexpr char GPS_MULTIPLE_PILOTS_FOUND[] = "GPS_MULTIPLE_PILOTS_FOUND";
inline constexpr char GPS_MULTIPLE_SATS_DETECTED[] = "GPS_MULTIPLE_SATS_DETECTED";
inline constexpr char GPS_EMULATOR_FAILED_EXT_REF[] = "GPS_EMULATOR_FAILED_EXT_REF";
inline constexpr char GPS_EMULATOR_FAILED_RESET[] = "GPS_EMULATOR_FAILED_RESET";
// This name and GPS_CANNOT_RESET_COUNTER are in no list and so are general, unlike the seven
// counter names at the top of the group, which belong to the test environment.
inline constexpr char GPS_CANNOT_SET_COUNTER_TRIGGER_STATE[] = "GPS_CANNOT_SET_COUNTER_TRIGGER_STATE";
inline constexpr char GPS_CANNOT_RESET_COUNTER[] = "GPS_CANNOT_RESET_COUNTER";
inline constexpr char GPS_NO_SATS_FOUND[] = "GPS_NO_SATS_FOUND";
inline constexpr char GPS_GPSSG_OUT_OF_RANGE[] = "GPS_GPSSG_OUT_OF_RANGE";
inline constexpr char GPS_GPSSG_FAILED_ARMING[] = "GPS_GPSSG_FAILED_ARMING";
inline constexpr char GNSS_INVALID_SETTING[] = "GNSS_INVALID_SETTING";

// GSM, assisted and standalone GPS tracking (9)
inline constexpr char GSM_CALL_NOT_UP[] = "GSM_CALL_NOT_UP";
inline constexpr char GSM_ORIGINATE_CALL_FAILURE[] = "GSM_ORIGINATE_CALL_FAILURE";
// Sorted as a call exception, while CGPS_LOST_TRACK below is in no list and so is general. The
// AGPS_ and CGPS_ names look like pairs but do not share categories.
inline constexpr char AGPS_LOST_TRACK[] = "AGPS_LOST_TRACK";
inline constexpr char AGPS_DWELL_PKT_REQ_TIMEOUT[] = "AGPS_DWELL_PKT_REQ_TIMEOUT";
inline constexpr char AGPS_FREQ_CAL_TIMEOUT[] = "AGPS_FREQ_CAL_TIMEOUT";
inline constexpr char CGPS_LOST_TRACK[] = "CGPS_LOST_TRACK";
// A phone exception, together with CGPS_PHONE_RESET_DETECTED. The AGPS_ name for the same timeout
// is general.
inline constexpr char CGPS_DWELL_PKT_REQ_TIMEOUT[] = "CGPS_DWELL_PKT_REQ_TIMEOUT";
inline constexpr char CGPS_FREQ_CAL_TIMEOUT[] = "CGPS_FREQ_CAL_TIMEOUT";
inline constexpr char CGPS_PHONE_RESET_DETECTED[] = "CGPS_PHONE_RESET_DETECTED";

// HDR and Bluetooth calls (5)
inline constexpr char HDR_CALL_NOT_UP[] = "HDR_CALL_NOT_UP";
// None of the HDR and Bluetooth names is in a category list. HDR_CALL_NOT_UP and BT_CALL_NOT_UP
// are therefore general, while the GSM and WCDMA names with the same ending are call exceptions.
inline constexpr char HDR_noFTMLogsAvailable[] = "HDR_noFTMLogsAvailable";
inline constexpr char HDR_ORIGINATE_CALL_FAILURE[] = "HDR_ORIGINATE_CALL_FAILURE";
inline constexpr char BT_CALL_NOT_UP[] = "BT_CALL_NOT_UP";
inline constexpr char BT_ORIGINATE_CALL_FAILURE[] = "BT_ORIGINATE_CALL_FAILURE";

// Software download (10)
inline constexpr char SWDL_DBCONN_ERROR[] = "SWDL_DBCONN_ERROR";
inline constexpr char SWDL_DATABASE_ERROR[] = "SWDL_DATABASE_ERROR";
inline constexpr char SWDL_ESN_NOT_REQUIRED[] = "SWDL_ESN_NOT_REQUIRED";
inline constexpr char SWDL_ESN_PROGRAM_ERROR[] = "SWDL_ESN_PROGRAM_ERROR";
inline constexpr char SWDL_IMEI_PROGRAM_ERROR[] = "SWDL_IMEI_PROGRAM_ERROR";
inline constexpr char SWDL_IMEI_CONVERSION_ERROR[] = "SWDL_IMEI_CONVERSION_ERROR";
inline constexpr char SWDL_BLUETOOTH_ADDR_PROGRAM_ERROR[] = "SWDL_BLUETOOTH_ADDR_PROGRAM_ERROR";
inline constexpr char SWDL_BLUETOOTH_ADDR_CONVERSION_ERROR[] = "SWDL_BLUETOOTH_ADDR_CONVERSION_ERROR";
inline constexpr char SWDL_FAILED_MOBILE_OFFLINE[] = "SWDL_FAILED_MOBILE_OFFLINE";
inline constexpr char SWDL_SOFTWARE_VERIFY_ERROR[] = "SWDL_SOFTWARE_VERIFY_ERROR";

// TD-SCDMA (5)
inline constexpr char TDSCDMA_CALL_NOT_UP[] = "TDSCDMA_CALL_NOT_UP";
// The TD-SCDMA names are general as well, the registration failure included; its WCDMA and LTE
// counterparts are call exceptions.
inline constexpr char TDSCDMA_REGISTRATION_FAILURE[] = "TDSCDMA_REGISTRATION_FAILURE";
inline constexpr char TDSCDMA_MEASUREMENT_FAILURE[] = "TDSCDMA_MEASUREMENT_FAILURE";
inline constexpr char TDSCDMA_MEASUREMENT_RESULT_INVALID[] = "TDSCDMA_MEASUREMENT_RESULT_INVALID";
inline constexpr char TDSCDMA_MEASUREMENT_TIMEOUT[] = "TDSCDMA_MEASUREMENT_TIMEOUT";

// RF front-end scan (4)
inline constexpr char RFFE_SCAN_NO_EFS_FILE[] = "RFFE_SCAN_NO_EFS_FILE";
inline constexpr char RFFE_SCAN_RFC_DATA_MISSING[] = "RFFE_SCAN_RFC_DATA_MISSING";
inline constexpr char RFFE_SCAN_DEV_CFG_MISSING[] = "RFFE_SCAN_DEV_CFG_MISSING";
inline constexpr char RFFE__SCAN_RFC_INIT_FAILED[] = "RFFE__SCAN_RFC_INIT_FAILED";

// RF calibration measurement (9)
inline constexpr char RFCAL_MEASUREMENT_TRIGGER_TIME_OUT[] = "RFCAL_MEASUREMENT_TRIGGER_TIME_OUT";
inline constexpr char RFCAL_MEASUREMENT_OVERDRIVEN[] = "RFCAL_MEASUREMENT_OVERDRIVEN";
inline constexpr char RFCAL_MEASUREMENT_UNDERDRIVEN[] = "RFCAL_MEASUREMENT_UNDERDRIVEN";
inline constexpr char RFCAL_MEASUREMENT_INCOMPLETE[] = "RFCAL_MEASUREMENT_INCOMPLETE";
inline constexpr char RFCAL_MEASUREMENT_TIME_OUT[] = "RFCAL_MEASUREMENT_TIME_OUT";
inline constexpr char RFCAL_MEASUREMENT_ACQUISITION_ERROR[] = "RFCAL_MEASUREMENT_ACQUISITION_ERROR";
inline constexpr char RFCAL_MEASUREMENT_SYNC_ERROR[] = "RFCAL_MEASUREMENT_SYNC_ERROR";
inline constexpr char RFCAL_GENERAL_EXCEPTION[] = "RFCAL_GENERAL_EXCEPTION";
// The prefix makes this a different text from GENERAL_NO_PHONE_CONNECTED, so a comparison with one
// never matches the other.
inline constexpr char RFCAL_GENERAL_NO_PHONE_CONNECTED[] = "RFCAL_GENERAL_NO_PHONE_CONNECTED";

// Measurement (7)
inline constexpr char MEASUREMENT_TRIGGER_TIME_OUT[] = "MEASUREMENT_TRIGGER_TIME_OUT";
// The seven names of this group repeat the first seven RFCAL_ names without that prefix. Code that
// reacts to a condition whichever way it was measured has to compare with both texts.
inline constexpr char MEASUREMENT_OVERDRIVEN[] = "MEASUREMENT_OVERDRIVEN";
inline constexpr char MEASUREMENT_UNDERDRIVEN[] = "MEASUREMENT_UNDERDRIVEN";
inline constexpr char MEASUREMENT_INCOMPLETE[] = "MEASUREMENT_INCOMPLETE";
inline constexpr char MEASUREMENT_TIME_OUT[] = "MEASUREMENT_TIME_OUT";
inline constexpr char MEASUREMENT_ACQUISITION_ERROR[] = "MEASUREMENT_ACQUISITION_ERROR";
inline constexpr char MEASUREMENT_SYNC_ERROR[] = "MEASUREMENT_SYNC_ERROR";

// Closing run (3)
inline constexpr char GENERAL_EXCEPTION_2[] = "GENERAL_EXCEPTION";
// Shares its text with the constant at position 33 (counted from 0), while this one is at 179. A
// search by text from the front stops at 33, so it never reports 179. In the same way
// GENERAL_EXCEPTION is found at 0 and not at 178. The 181 names thus hold 179 different texts.
inline constexpr char GENERAL_NO_PHONE_CONNECTED_2[] = "GENERAL_NO_PHONE_CONNECTED";
// Last of the 181 names, at position 180. The constant that follows is not counted among them.
inline constexpr char GENERAL_UE_SEQUENCE_MODE_TIMEOUT[] = "GENERAL_UE_SEQUENCE_MODE_TIMEOUT";

// The handset library's own constant, held by every library that compiles
// CBRIX_Exception.
inline constexpr char BRIX_GENERAL_EXCEPTION[] = "GENERAL_EXCEPTION";

// Exception categories. A name in none of the four lists is general.
inline constexpr std::int32_t CATEGORY_GENERAL = 0;
// Categories 1 to 4 have a list, found at index category - 1 of CATEGORY_LISTS: CATEGORY_PHONE, 4,
// is at index 3. Category 0 has no list, so it must be handled before indexing, or the index would
// be -1. Renumbering these constants means reordering that array.
inline constexpr std::int32_t CATEGORY_CALL = 1;
inline constexpr std::int32_t CATEGORY_MEASUREMENT = 2;
inline constexpr std::int32_t CATEGORY_TESTENVIRONMENT = 3;
inline constexpr std::int32_t CATEGORY_PHONE = 4;

// The same text as the error name GENERAL_EXCEPTION. A bare "GENERAL_EXCEPTION" therefore does not
// show whether it is a category or an error.
inline constexpr char CATEGORY_NAME_GENERAL[] = "GENERAL_EXCEPTION";
inline constexpr char CATEGORY_NAME_CALL[] = "CALL_EXCEPTION";
inline constexpr char CATEGORY_NAME_MEASUREMENT[] = "MEASUREMENT_EXCEPTION";
inline constexpr char CATEGORY_NAME_TESTENVIRONMENT[] = "TESTENVIRONMENT_EXCEPTION";
inline constexpr char CATEGORY_NAME_PHONE[] = "PHONE_EXCEPTION";
// Has no category constant beside it, because it stands for numbers outside 0 to 4, such as -1 or
// 5.
inline constexpr char CATEGORY_NAME_UNKNOWN[] = "UNKNOWN";

// The four category lists, each ended by a null entry. Constant data: nothing
// runs at load to build them.
inline constexpr const char* const CALL_EXCEPTION_LIST[] = {CDMA2000_CANNOT_START_CALL,
                                                            CDMA2000_CALL_NOT_UP,
                                                            WCDMA_CALL_DROPPED,
                                                            WCDMA_CALL_NOT_UP,
                                                            WCDMA_ORIGINATE_CALL_FAILURE,
                                                            WCDMA_REGISTRATION_FAILURE,
                                                            GSM_CALL_NOT_UP,
                                                            GSM_ORIGINATE_CALL_FAILURE,
                                                            AGPS_LOST_TRACK,
                                                            LTE_CALL_FAILURE,
                                                            LTE_REGISTRATION_FAILURE,
                                                            NR5G_CALL_FAILURE,
                                                            nullptr};

// The null entry is what ends a walk over a list. CATEGORY_LISTS keeps only a pointer to each
// first entry, so the array length is lost there, and without the null a search for a missing name
// would run past the end. New names go before it. This list has one name and the null, two entries
// in all.
inline constexpr const char* const MEASUREMENT_EXCEPTION_LIST[] = {CDMA2000_MeasurementTimeout, nullptr};

// Ten names: eight from the GPS group and two from CDMA2000. No name stands in more than one of
// the four lists, so the order in which they are searched does not change the result. Adding a
// name to a second list would make its category depend on that order.
inline constexpr const char* const TESTENVIRONMENT_EXCEPTION_LIST[] = {GPS_CANNOT_SET_COUNTER_INPUT_COUPLING,
                                                                       GPS_CANNOT_SET_COUNTER_INPUT_IMPEDANCE,
                                                                       GPS_CANNOT_SET_COUNTER_TRIGGER_LEVEL,
                                                                       GPS_CANNOT_SET_COUNTER_TRIGGER_SLOPE,
                                                                       GPS_CANNOT_SET_COUNTER_TIME_ARM,
                                                                       GPS_CANNOT_MEASURE_COUNTER_FREQUENCY,
                                                                       GPS_CANNOT_INITIALIZE_COUNTER,
                                                                       GPS_EMULATOR_FAILED_RUN,
                                                                       CDMA2000_InitBSENodeNotRun,
                                                                       CDMA2000_MakeSureCallUpNodeNotRun,
                                                                       nullptr};

// Four names taken from the general, GPS and CGPS names. With 12 call, 1 measurement and 10
// test-environment names this makes 27 sorted names, which leaves 154 of the 181 as general.
inline constexpr const char* const PHONE_EXCEPTION_LIST[] = {GENERAL_NV_READ_ERROR, GPS_FAILED_NV_WRITE,
                                                             CGPS_DWELL_PKT_REQ_TIMEOUT,
                                                             CGPS_PHONE_RESET_DETECTED, nullptr};

// The list of category 1 to 4, in category order (index 0 is the call list).
inline constexpr const char* const* const CATEGORY_LISTS[] = {
    CALL_EXCEPTION_LIST, MEASUREMENT_EXCEPTION_LIST, TESTENVIRONMENT_EXCEPTION_LIST, PHONE_EXCEPTION_LIST};

// The name of a category number: 0 "GENERAL_EXCEPTION" to 4 "PHONE_EXCEPTION",
// "UNKNOWN" for any other number.
const char* CategoryName(std::int32_t category);

// All 181 framework names in declaration order (duplicates included).
extern const std::span<const char* const> FRAMEWORK_ERROR_NAMES;

}  // namespace ErrorNames

// The names this system throws, also at global scope for the throwers.
using ErrorNames::GENERAL_CONFIG_NO_GET;
using ErrorNames::GENERAL_EXCEPTION;
using ErrorNames::GENERAL_GPIB_INTERFACE_ERROR;
using ErrorNames::GENERAL_STOPPED_BY_USER;
