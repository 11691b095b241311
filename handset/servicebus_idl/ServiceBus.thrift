// Interface definition of the service bus: the records, enumerations and
// services that the handset library exchanges with the bus server over the
// unframed, multiplexed binary protocol on a local TCP port.
//
// Wire vocabulary: only field ids, type codes and numbers travel, so every id,
// type, requiredness and enumeration value below is fixed by the server; names
// exist only in the generated code and in the text form of records.
//
// Conventions kept throughout:
//   * "byte" fields are i8 (wire type 3);
//   * fields without a keyword are default fields (always written), "optional"
//     ones are written only when set, "required" ones must arrive;
//   * arguments that carry the numbers of an enumeration but are declared i32
//     by the server stay i32 (same wire, plain int in C++);
//   * records of open content are empty structs of our own: whatever the
//     server puts in them is skipped on reading.
//
// The C++ is generated at build time (see CMakeLists.txt beside this file);
// the text forms of records and enumerations are defined in
// ServiceBusTextForms.cpp.

namespace cpp Rvo
namespace py servicebus

// ---------------------------------------------------------------------------
// Enumerations, in the order their value-to-name tables are built.
// ---------------------------------------------------------------------------

enum ErrorCode {
  DEVICE_NO_ERROR = 0,
  DEVICE_UNKNOWN_ERROR = 1,
  DEVICE_INVALID_PARAMETERS = 2,
  DEVICE_PERMISSIONS_ERROR = 3,
  DEVICE_INVALID_DEVICE_HANDLE = 4,
  DEVICE_INVALID_PROTOCOL_HANDLE = 5,
  DEVICE_INVALID_CONNECTION_HANDLE = 6,
  DEVICE_CONNECTION_LOCKED = 7,
  DEVICE_DISCONNECTED = 8,
  DEVICE_PROTOCOL_INVALID = 9,
  DEVICE_PROTOCOL_DISCONNECTED = 10,
  DEVICE_PROTOCOL_UNRESPONSIVE = 11,
  DEVICE_TX_CANCELLED = 12,
  DEVICE_TIMEOUT = 13,
  DEVICE_INVALID_PROCESSOR = 14,
  DEVICE_INVALID_PACKET = 15,
  DEVICE_RESPONSE_ERROR = 16,
  DEVICE_INVALID_LOG_SESSION = 17,
  DEVICE_SERVICE_NOT_INITIALIZED = 18,
  DEVICE_TCP_PORT_FAILURE = 19,
  DEVICE_SERVICE_ALREADY_INITIALIZED = 20
}

enum OpenProp {
  OPEN_NONE = 0,
  OPEN_READ = 1,
  OPEN_WRITE = 2,
  OPEN_READ_WRITE = 3
}

enum ProtocolType {
  PROT_UNKNOWN = -1,
  PROT_DIAG = 0,
  PROT_XEPI = 1,
  PROT_ADB = 2,
  PROT_LOAMER = 3,
  PROT_TORRIX = 4,
  PROT_VSTR = 5,
  PROT_ADPL = 6,
  PROT_FASTBOOT = 7,
  PROT_NMEA = 8,
  PROT_DUN = 9,
  PROT_RMNET = 10,
  PROT_RNDIS = 11,
  PROT_MBIM = 12,
  PROT_MAX = 13
}

enum ConnectionType {
  CONNECT_UNKNOWN = -1,
  CONNECT_USB = 0,
  CONNECT_TCP = 1,
  CONNECT_FILE = 2,
  CONNECT_ETHERNET = 3,
  CONNECT_MAX = 4
}

enum ProtocolState {
  STATE_AVAILABLE = 0,
  STATE_DISCONNECTED = 1,
  STATE_UNRESPONSIVE = 2,
  STATE_INITIALIZING = 3
}

enum Direction {
  DIR_RX = 1,
  DIR_TX = 2
}

enum FlowControlStatus {
  FLOW_CONTROL_OFF = 0,
  FLOW_CONTROL_ON = 1
}

enum LockState {
  LOCK_STATE_OFF = 0,
  LOCK_STATE_ON = 1
}

enum DeviceMode {
  DEVICE_MODE_NONE = 0,
  DEVICE_MODE_LOAMER_DOWNLOAD = 1,
  DEVICE_MODE_LOAMER_CRASH = 2,
  DEVICE_MODE_LOAMER_EFS_SYNC = 4
}

enum DiagPacketType {
  UNKNOWN_PACKET_TYPE = -1,
  LOG_PACKET = 0,
  EVENT = 1,
  NV_ITEM = 2,
  DEBUG_MSG = 3,
  REQUEST = 4,
  RESPONSE = 5,
  SUBSYS_REQUEST = 6,
  SUBSYS_RESPONSE = 7,
  SUBSYSV2_REQUEST = 8,
  SUBSYSV2_IMMEDIATE_RESPONSE = 9,
  SUBSYSV2_DELAYED_RESPONSE = 10,
  VTRACE = 11,
  VSH_METRIC = 12
}

enum DataSourceType {
  FILE_DATA = 0,
  BINARY_MASK_DATA = 1
}

enum LogMaskFormat {
  INVALID = -1,
  CFG_FORMAT = 0,
  CFG2_FORMAT = 1,
  DMC_FORMAT = 2,
  CFG_FORMAT_ENABLE_MULTISIM = 3,
  CFG2_FORMAT_ENABLE_MULTISIM = 4,
  DMC_FORMAT_ENABLE_MULTISIM = 5
}

enum PakrinState {
  PKR4_STATE_INIT = 0,
  PKR4_STATE_DOWNLOADING = 1,
  PKR4_STATE_DOWNLOADED = 2,
  PKR4_STATE_LOADED = 3,
  PKR4_STATE_FAILED = 4
}

// Bits, OR-ed into one i32; each names the DiagPacket field it asks for.
enum DiagReturnFlags {
  SESSION_INDEX = 0x1,
  PROTOCOL_INDEX = 0x2,
  RECEIVE_TIME_DATA = 0x4,
  RECEIVE_TIME_STRING = 0x8,
  PACKET_TYPE = 0x10,
  PACKET_ID = 0x20,
  PACKET_NAME = 0x40,
  BINARY_PAYLOAD = 0x80,
  PARSED_TEXT = 0x100,
  TIME_STAMP_DATA = 0x200,
  TIME_STAMP_STRING = 0x400,
  SUBSCRIPTION_ID = 0x800,
  PROCESSOR_ID = 0x1000,
  HW_TIME_STAMP_DATA = 0x2000,
  HW_TIME_STAMP_STRING = 0x4000,
  ULOG_SOURCE = 0x8000,
  MORE_RESPONSES_FLAG = 0x10000,
  SUMMARY_TEXT = 0x20000,
  VSTR_CHANNEL_ID = 0x40000,
  VSTR_MASTER_ID = 0x80000,
  VSTR_AT_ID = 0x100000,
  DEFAULT_FORMAT_TEXT = 0x200000,
  CALL_FRAME_NUMBER = 0x400000,
  TIME_STAMP_TOD_ADJUSTED_DATA = 0x800000,
  TIME_STAMP_TOD_ADJUSTED_STRING = 0x1000000,
  PACKET_SIZE = 0x2000000
}

enum XepiMessageType {
  XEPI_REQUEST = 0,
  XEPI_RESPONSE = 1,
  XEPI_INDICATION = 2
}

enum XepiReturnFlag {
  SESSION_INDEX = 0x1,
  PROTOCOL_INDEX = 0x2,
  RECEIVE_TIME_DATA = 0x4,
  RECEIVE_TIME_STRING = 0x8,
  PACKET_TYPE = 0x10,
  PACKET_NAME = 0x40,
  BINARY_PAYLOAD = 0x80,
  PARSED_XML = 0x100,
  SERVICE_ID = 0x200,
  MESSAGE_ID = 0x400
}

enum TextReturnFlag {
  SESSION_INDEX = 0x1,
  PROTOCOL_INDEX = 0x2,
  RECEIVE_TIME_DATA = 0x4,
  RECEIVE_TIME_STRING = 0x8,
  PACKET_TEXT = 0x100
}

enum PacketReturnFlag {
  SESSION_INDEX = 0x1,
  PROTOCOL_INDEX = 0x2,
  RECEIVE_TIME_DATA = 0x4,
  RECEIVE_TIME_STRING = 0x8,
  PACKET_ID = 0x20,
  PACKET_NAME = 0x40,
  BINARY_PAYLOAD = 0x80
}

enum TextReturnFlag2 {
  SESSION_INDEX = 0x1,
  PROTOCOL_INDEX = 0x2,
  RECEIVE_TIME_DATA = 0x4,
  RECEIVE_TIME_STRING = 0x8,
  PACKET_TEXT = 0x100
}

enum ModemTimestampReturnFlag {
  SESSION_INDEX = 0x1,
  PROTOCOL_INDEX = 0x2,
  RECEIVE_TIME_DATA = 0x4,
  RECEIVE_TIME_STRING = 0x8,
  PACKET_VERSION = 0x10,
  BINARY_PAYLOAD = 0x80,
  MODEM_TIMESTAMP = 0x100,
  MODEM_TIMESTAMP_STRING = 0x200
}

enum IdTextReturnFlag {
  SESSION_INDEX = 0x1,
  PROTOCOL_INDEX = 0x2,
  RECEIVE_TIME_DATA = 0x4,
  RECEIVE_TIME_STRING = 0x8,
  PACKET_ID = 0x20,
  PACKET_TEXT = 0x100
}

enum VstrReturnFlag {
  SESSION_INDEX = 0x1,
  PROTOCOL_INDEX = 0x2,
  RECEIVE_TIME_DATA = 0x4,
  RECEIVE_TIME_STRING = 0x8,
  AT_ID = 0x20,
  BINARY_PAYLOAD = 0x80,
  HW_TIME_STAMP_DATA = 0x2000,
  HW_TIME_STAMP_STRING = 0x4000,
  CHANNEL_ID = 0x20000,
  MASTER_ID = 0x40000
}

enum FunctionLogArea {
  FUNCTION_AREA_LOAMER_PORT_TRACE = 1,
  FUNCTION_AREA_TORRIX_PORT_TRACE = 2,
  FUNCTION_AREA_TORRIX_LOADER = 3,
  FUNCTION_AREA_VSTR_DIAG_RAW_TRACE = 4
}

enum LogLevel {
  LOG_DEFAULT = 0,
  LOG_DATA = 1,
  LOG_DEBUG = 2,
  LOG_INFO = 4,
  LOG_WARNING = 8,
  LOG_ERROR = 0x10,
  LOG_EXCEPTION = 0x20,
  LOG_FATAL = 0x40,
  LOG_ALL = 0x7FFFFFFF
}

enum LogFormat {
  LOG_CSV = 1,
  LOG_BINARY = 2
}

enum LogField {
  LOG_DATE = 0,
  LOG_DATEUTC = 1,
  LOG_DATETIME = 2,
  LOG_DATETIMEUTC = 3,
  LOG_TIME = 4,
  LOG_TIMEUTC = 5,
  LOG_TIMEZONE = 6,
  LOG_EPOCH = 7,
  LOG_UPTIME = 8,
  LOG_RUNTIME = 9,
  LOG_SEQUENCE = 10,
  LOG_LOGSEQUENCE = 11,
  LOG_LEVEL = 12,
  LOG_MESSAGE = 13,
  LOG_COMBINED = 14,
  LOG_DATATYPE = 15,
  LOG_DATALEN = 16,
  LOG_DATA = 17,
  LOG_LOGGER = 18,
  LOG_CLASS = 19,
  LOG_NAMESPACE = 20,
  LOG_APPNAME = 21,
  LOG_APPVER = 22,
  LOG_PROCNAME = 23,
  LOG_PID = 24,
  LOG_PROCID = 25,
  LOG_TID = 26,
  LOG_THREADID = 27,
  LOG_THREADNAME = 28,
  LOG_HOSTNAME = 29,
  LOG_USERNAME = 30,
  LOG_CALLERFILE = 31,
  LOG_CALLERPATH = 32,
  LOG_CALLERLINE = 33,
  LOG_CALLERMETHOD = 34,
  LOG_TRACE = 35,
  LOG_EXCEPTION = 36,
  LOG_EXCEPTIONMESSAGE = 37,
  LOG_EXCEPTIONNAME = 38,
  LOG_EXCEPTIONSTACK = 39
}

enum PdcConfigType {
  PDC_CONFIG_TYPE_MODEM_PLATFORM = 0,
  PDC_CONFIG_TYPE_MODEM_SW = 1
}

enum PdcConfigFeature {
  SELECTION_MODE = 0,
  CARRIER = 1,
  FLEX_MAPPING = 2,
  REFRESH_MODE = 3,
  MULTISIM = 4,
  OS = 5,
  MARKET = 6,
  DEPLOYMENT = 7,
  IMS_FEATURE = 8,
  VARIANT = 9,
  COUNTRY = 10
}

// Ordinals, not bits.
enum NvReturnFlags {
  BINARY_PAYLOAD = 1,
  PARSED_TEXT = 2,
  JSON_TEXT = 3,
  VALUE_LIST = 4
}

enum EfsSystem {
  FS_PRIMARY = 0,
  FS_ALTERNATE = 1
}

enum EfsType {
  DIRECTORY = 0,
  FILE = 1,
  SYMLINK = 2
}

enum CdmaProtocolRevision {
  IS_95A = 0,
  IS_95B = 4,
  IS_2000_Rev_0 = 6,
  IS_2000_Rev_A = 7,
  IS_2000_Rev_B = 8,
  IS_2000_Rev_C = 9,
  IS_2000_Rev_C2 = 10,
  IS_2000_Rev_D = 11
}

// Chip identification codes. Nothing of ours is typed with it; the members are
// neutral placeholders of our own, one per code.
enum ChipVersion {
  CV01 = 1,
  CV02 = 2,
  CV03 = 3,
  CV04 = 4,
  CV05 = 5,
  CV06 = 6,
  CV07 = 7,
  CV08 = 8,
  CV09 = 9,
  CV10 = 10,
  CV11 = 11,
  CV12 = 12,
  CV13 = 13,
  CV14 = 14,
  CV15 = 15,
  CV16 = 16,
  CV17 = 17,
  CV18 = 18,
  CV19 = 19,
  CV20 = 20,
  CV21 = 21,
  CV22 = 22,
  CV23 = 23
}

enum Subsystem {
  MPSS = 2098,
  APP = 553,
  LPASS = 3615,
  SLPI = 6705,
  CDSP = 9253,
  NPU = 9763,
  AUDIO = 103,
  SENSOR = 104,
  WLAN = 107,
  CHARGER = 109
}

enum HealthReportStatus {
  INVALID_STATUS = -1,
  SUCCESS = 0,
  UNABLE_TO_GENERATE_REQUESTED_HEALTH_REPORT = 1,
  INVALID_TIMER_UNIT = 2,
  ERROR_SETTING_TIMER = 3,
  TIMER_UPDATED_BUT_TIMER_NOT_ENABLED_DUE_TO_LOG_MASK = 4
}

enum OperatingMode {
  MODE_NONE = -1,
  OFFLINE_ANALOG = 0,
  OFFLINE_DIGITAL = 1,
  OFFLINE_FACTORY_TEST = 3,
  ONLINE = 4,
  LOW_POWER = 5,
  POWER_OFF = 6,
  OFFLINE = 7,
  RESET = 8,
  NET_TEST_GW = 9,
  OFFLINE_IF_NOT_FTM = 10,
  ONLINE_TX_DISABLED = 11
}

// ---------------------------------------------------------------------------
// Records. DiagConnectionOptions stands before DeviceConfigConnectionOptions,
// which embeds it; the order of declaration changes nothing on the wire.
// ---------------------------------------------------------------------------

struct ErrorType {
  1: required ErrorCode errorCode,
  2: required string errorString
}

exception AppException {
  1: required ErrorCode errorCode,
  2: required string errorString
}

struct LockStatus {
  1: LockState lockState,
  2: optional i64 clientId,
  3: optional string reason
}

struct ProtocolInfo {
  1: i64 protocolHandle,
  2: i64 deviceHandle,
  3: string description,
  4: ProtocolType protocolType,
  5: ConnectionType connectionType,
  6: OpenProp connectionStatus,
  7: OpenProp shareStatus,
  8: ProtocolState protocolState
}

struct DeviceInfo {
  1: i64 deviceHandle,
  2: string description,
  3: list<ProtocolInfo> protocols,
  4: list<string> services,
  5: string serialNumber,
  6: string adbSerialNumber,
  7: string location
}

struct DiagIdFilterItem {
  1: optional string idOrName,
  2: optional string regexFilter,
  3: optional string summaryRegexFilter,
  4: optional bool caseInsensitive
}

struct InputLogMask {
  1: optional DataSourceType dataSourceType,
  2: optional string filename,
  3: optional binary maskFileContent,
  4: LogMaskFormat format
}

struct DiagPacketFilter {
  1: optional map<DiagPacketType, list<DiagIdFilterItem>> idOrNameMask,
  2: optional list<i32> subscriptionId,
  3: optional InputLogMask logMask,
  4: optional list<string> formatStringFilter,
  5: optional bool enableMultiSim
}

struct DiagReturns {
  1: optional DiagReturnFlags flags,
  2: optional list<string> queries
}

struct DiagReturnConfig {
  1: DiagReturnFlags flags,
  2: optional map<DiagPacketType, map<string, DiagReturns>> fieldQueries,
  3: optional bool diagTimeSorted,
  4: optional map<string, set<i32>> formatStringArguments
}

struct DiagPacket {
  1: optional ErrorCode errorCode,
  2: optional DiagPacketType packetType,
  3: optional string packetId,
  4: optional bool moreResponsesFlag,
  5: optional i64 sessionIndex,
  6: optional i64 protocolIndex,
  7: optional string packetName,
  8: optional i64 timeStampData,
  9: optional string timeStampString,
  10: optional binary binaryPayload,
  11: optional string parsedText,
  12: optional i32 subscriptionId,
  13: optional i16 processorId,
  14: optional i64 hwTimeStampData,
  15: optional string hwTimeStampString,
  16: optional string ulogSource,
  17: optional i64 receiveTimeData,
  18: optional string receiveTimeString,
  19: optional string queryResultJson,
  20: optional string summaryText,
  21: optional i64 transactionId,
  22: optional i16 vstrChannelId,
  23: optional i16 vstrMasterId,
  24: optional i8 vstrAtid,
  25: optional string defaultFormatText,
  26: optional i16 callFrameNumber,
  27: optional i64 timeStampTodAdjustedData,
  28: optional string timeStampTodAdjustedString,
  29: optional list<string> formatStringArguments,
  30: optional i16 packetSize
}

struct BuildInfo {
  1: optional string hxmRevision,
  2: optional string mobileModelId,
  3: optional string mobileSoftwareRevision,
  4: optional string mobileModelName
}

struct NvItem {
  1: optional i64 id,
  2: optional string name,
  3: optional string description,
  4: optional string category
}

struct XepiConnectionOptions {
  1: optional i64 protocolHandle
}

struct PdcMbnInfo {
  1: ErrorCode errorCode,
  2: optional i32 type,
  3: optional i32 size,
  4: optional i32 version,
  5: optional i32 baseVersion,
  6: optional i32 storageType,
  7: optional binary configId,
  8: optional string description,
  9: optional string path
}

struct NvReturns {
  1: NvReturnFlags flags,
  2: optional list<string> fieldQueries
}

struct NvData {
  1: ErrorCode errorCode,
  2: optional binary payload,
  3: optional string parsedText,
  4: optional string parsedJson,
  5: optional string valueList,
  6: optional string queryResultJson
}

struct EfsItem {
  1: EfsType type,
  2: string name
}

struct DiagConnectionOptions {
  1: optional i64 protocolHandle,
  2: optional bool openVstrPort,
  3: optional bool enableDefaultVstrConfiguration,
  4: optional bool enableHdlcOnly
}

struct DeviceConfigConnectionOptions {
  1: optional DiagConnectionOptions diagConnectionOptions,
  2: optional XepiConnectionOptions xepiConnectionOptions
}

// Records of open content: only their place and wire type (struct) are fixed.
// Empty, so whatever the server sends in them is skipped.
struct MbnValidationResult {}
struct EfsFileAttributes {}
struct TcpConnectionInfo {}
struct ThroughputStatistics {}
struct SpcCheckResult {}
struct OperatingModeInfo {}
struct FunctionLogOptions {}
struct ProtocolLogOptions {}

// ---------------------------------------------------------------------------
// Services, each with its methods in interface order.
// ---------------------------------------------------------------------------

// Registration: multiplexed as "WENK Service" on the bus's well-known port.
service WenkService {
  i32 registerClient(1: string clientName),
  i32 getWenkApplicationPort()
}

// Diagnostic service of one handset, multiplexed under the name that the
// device manager's createService returns for "Diag Service".
service DiagService {
  ErrorType getLastError(),
  i64 getDevice() throws (1: AppException e),
  ErrorCode initializeService() throws (1: AppException e),
  ErrorCode initializeServiceByProtocol(1: i64 protocolHandle) throws (1: AppException e),
  ErrorCode initializeServiceWithOptions(1: DiagConnectionOptions diagConnectionOptions)
      throws (1: AppException e),
  ErrorCode destroyService() throws (1: AppException e),
  DiagPacket sendRawRequest(1: binary request, 2: DiagReturns returnConfig, 3: i32 timeout)
      throws (1: AppException e),
  i64 sendRawRequestAsync(1: binary request) throws (1: AppException e),
  DiagPacket sendRequest(1: i32 requestType, 2: string requestIdOrName, 3: string fieldList,
                         4: DiagReturns returnConfig, 5: i32 timeout)
      throws (1: AppException e),
  i64 sendRequestAsync(1: i32 requestType, 2: string requestIdOrName, 3: string fieldList)
      throws (1: AppException e),
  DiagPacket getResponseAsync(1: i64 transactionId, 2: DiagReturns returnConfig, 3: i32 timeout)
      throws (1: AppException e),
  list<DiagPacket> getAllResponsesAsync(1: i64 transactionId, 2: DiagReturns returnConfig,
                                        3: i32 timeout)
      throws (1: AppException e),
  ErrorCode createDataQueue(1: string queueName, 2: DiagPacketFilter filter,
                            3: DiagReturnConfig returnConfig)
      throws (1: AppException e),
  ErrorCode removeDataQueue(1: string queueName) throws (1: AppException e),
  ErrorCode clearDataQueue(1: string queueName) throws (1: AppException e),
  list<DiagPacket> getDataQueueItems(1: string queueName, 2: i32 count, 3: i32 timeout)
      throws (1: AppException e),
  ErrorCode addDataQueueFilter(1: string queueName, 2: DiagPacketFilter filter)
      throws (1: AppException e),
  ErrorCode removeDataQueueFilter(1: string queueName, 2: DiagPacketFilter filter)
      throws (1: AppException e),
  ErrorCode setLoggingMask(1: binary maskFileContent, 2: i32 format) throws (1: AppException e),
  PakrinState getPakrinState() throws (1: AppException e),
  void loadPakrinFile(1: string pathName) throws (1: AppException e),
  ErrorCode setWcdmaProtocolRevision(1: i32 revision) throws (1: AppException e),
  ErrorCode setCdmaProtocolRevision(1: i32 revision) throws (1: AppException e),
  ErrorCode setPilotInc(1: i16 pilotInc) throws (1: AppException e),
  ErrorCode setLoggingMaskFromFilter(1: DiagPacketFilter filter) throws (1: AppException e),
  HealthReportStatus resetHealthReportCounters(1: i32 subsystem) throws (1: AppException e),
  HealthReportStatus setHealthReportTimer(1: i32 subsystem, 2: i32 timer)
      throws (1: AppException e)
}

// Notifications from the server; served by the handset library behind a
// multiplexed processor as "WENK Callback". No reply to any of them.
service ClientCallback {
  oneway void onMessage(1: LogLevel level, 2: string location, 3: string title,
                        4: string description),
  oneway void onDeviceConnected(1: DeviceInfo device),
  oneway void onDeviceDisconnected(1: DeviceInfo device),
  oneway void onDeviceModeChange(1: i64 deviceHandle, 2: DeviceMode mode),
  oneway void onProtocolAdded(1: DeviceInfo device, 2: ProtocolInfo protocol),
  oneway void onProtocolRemoved(1: DeviceInfo device, 2: ProtocolInfo protocol),
  oneway void onProtocolStateChange(1: i64 protocolHandle, 2: ProtocolState state),
  oneway void onProtocolFlowControlStatusChange(1: i64 protocolHandle, 2: Direction direction,
                                                3: FlowControlStatus flowControlStatus),
  oneway void onProtocolLockStatusChange(1: i64 protocolHandle, 2: LockStatus lockStatus),
  oneway void onMissingPakrinHashFile(1: i64 protocolHandle, 2: string missingFileGuid),
  oneway void onLogSessionMissingPakrinHashFile(1: string logSession, 2: i64 protocolHandle,
                                                3: string missingFileGuid),
  oneway void onAsyncResponse(1: i64 protocolHandle, 2: i64 transactionId),
  oneway void onDataQueueUpdated(1: string queueName, 2: i32 queueSize),
  oneway void onDataViewUpdated(1: string viewName, 2: i32 viewSize, 3: bool finished),
  oneway void onServiceAvailable(1: string serviceName, 2: i64 deviceHandle),
  oneway void onServiceEnded(1: string serviceName, 2: i64 deviceHandle),
  oneway void onServiceEvent(1: string serviceName, 2: i64 eventId, 3: string event),
  oneway void onPakrinStateUpdated(1: i64 protocolHandle, 2: PakrinState state)
}

// Device-configuration service of one handset, multiplexed under the name that
// createService returns for "Device Config Service". mbnType, feature and
// efsSystem carry PdcConfigType, PdcConfigFeature and EfsSystem numbers.
service DeviceConfigService {
  // Service and connection
  ErrorType getLastError(),
  i64 getDevice() throws (1: AppException e),
  ErrorCode initializeService() throws (1: AppException e),
  ErrorCode initializeServiceByProtocol(1: i64 diagProtocolHandle, 2: i64 xepiProtocolHandle)
      throws (1: AppException e),
  ErrorCode initializeServiceWithOptions(1: DeviceConfigConnectionOptions connectionOptions)
      throws (1: AppException e),
  ErrorCode destroyService() throws (1: AppException e),
  // NV backup and restore
  string backupToXnvk(1: string serviceProgrammingCode, 2: bool resetUponCompletion,
                      3: i32 resetTimeout, 4: string filterFileContents)
      throws (1: AppException e),
  ErrorCode restoreFromXnvk(1: string xnvkFileContents, 2: string serviceProgrammingCode,
                            3: bool allowEsnMismatch, 4: bool resetUponCompletion,
                            5: i32 resetTimeout, 6: string filterFileContents)
      throws (1: AppException e),
  // Configuration images
  i64 pdcGetMbnMaxStorage(1: i32 mbnType) throws (1: AppException e),
  i64 pdcGetMbnStorageUsage(1: i32 mbnType) throws (1: AppException e),
  i64 pdcGetMbnCount(1: i32 mbnType) throws (1: AppException e),
  list<PdcMbnInfo> pdcGetMbnList(1: i32 mbnType) throws (1: AppException e),
  PdcMbnInfo pdcGetDefaultMbnInfo(1: i32 mbnType) throws (1: AppException e),
  binary pdcGetMbnId(1: binary mbnContent) throws (1: AppException e),
  ErrorCode pdcWriteMbn(1: i32 mbnType, 2: binary mbnContent) throws (1: AppException e),
  binary pdcReadMbn(1: i32 mbnType, 2: binary mbnId, 3: i32 subId) throws (1: AppException e),
  ErrorCode pdcRemoveMbn(1: i32 mbnType, 2: binary mbnId) throws (1: AppException e),
  binary pdcGetActiveMbn(1: i32 mbnType, 2: i32 subId, 3: i32 slotId)
      throws (1: AppException e),
  binary pdcGetPendingMbn(1: i32 mbnType, 2: i32 subId, 3: i32 slotId)
      throws (1: AppException e),
  MbnValidationResult pdcValidateMbn(1: i32 mbnType, 2: binary mbnId, 3: i32 subId,
                                     4: string remotePath)
      throws (1: AppException e),
  ErrorCode pdcSelectMbn(1: i32 mbnType, 2: binary mbnId, 3: i32 subId, 4: i32 slotId)
      throws (1: AppException e),
  ErrorCode pdcActivateMbn(1: i32 mbnType, 2: i32 subId, 3: i32 slotId, 4: i32 mode,
                           5: i32 timeout)
      throws (1: AppException e),
  ErrorCode pdcDeactivateMbn(1: i32 mbnType, 2: i32 subId) throws (1: AppException e),
  i32 pdcGetConfiguration(1: i32 slotId, 2: i32 feature) throws (1: AppException e),
  ErrorCode pdcSetConfiguration(1: i32 slotId, 2: i32 feature, 3: i32 value)
      throws (1: AppException e),
  // NV items
  bool nvIsItemSupported(1: string nvItemNameOrId, 2: i32 subscriptionId)
      throws (1: AppException e),
  NvData nvReadItem(1: string nvItemNameOrId, 2: i32 subscriptionId, 3: i8 index,
                    4: NvReturns returnConfig)
      throws (1: AppException e),
  ErrorCode nvSetItem(1: string nvItemNameOrId, 2: string valueList, 3: i32 subscriptionId)
      throws (1: AppException e),
  list<NvItem> nvGetAllItems() throws (1: AppException e),
  string nvGetItemDefinition(1: string nvItemNameOrId) throws (1: AppException e),
  // File system
  bool efsHasAlternateFileSystem() throws (1: AppException e),
  ErrorCode efsCreateDirectory(1: string pathName, 2: i32 efsSystem) throws (1: AppException e),
  ErrorCode efsRemoveDirectory(1: string pathName, 2: i32 efsSystem) throws (1: AppException e),
  // The server names this selector efsSytem; only its id and type travel.
  ErrorCode efsRemoveTree(1: string pathName, 2: i32 efsSytem) throws (1: AppException e),
  list<EfsItem> efsGetDirectoryContents(1: string pathName, 2: i32 efsSystem)
      throws (1: AppException e),
  bool efsIsDirectoryAccessProhibited(1: string pathName, 2: i32 efsSystem)
      throws (1: AppException e),
  ErrorCode efsPutFile(1: string pathName, 2: binary buffer, 3: i32 efsSystem)
      throws (1: AppException e),
  binary efsGetFile(1: string pathName, 2: i32 efsSystem) throws (1: AppException e),
  ErrorCode efsDeleteFile(1: string pathName, 2: i32 efsSystem) throws (1: AppException e),
  ErrorCode efsRename(1: string existingName, 2: string newName, 3: i32 efsSystem)
      throws (1: AppException e),
  bool efsPathExists(1: string pathName, 2: i32 efsSystem) throws (1: AppException e),
  bool efsIsDirectory(1: string pathName, 2: i32 efsSystem) throws (1: AppException e),
  bool efsIsFile(1: string pathName, 2: i32 efsSystem) throws (1: AppException e),
  i64 efsGetFileSize(1: string pathName, 2: i32 efsSystem) throws (1: AppException e),
  i64 efsGetAvailableSpace(1: i32 efsSystem) throws (1: AppException e),
  binary efsGetFileCheckSum(1: string pathName, 2: i32 efsSystem) throws (1: AppException e),
  EfsFileAttributes efsGetFileAttributes(1: string pathName, 2: i32 efsSystem)
      throws (1: AppException e),
  bool efsIsReady() throws (1: AppException e),
  // Golden copy, PRL and file-system sync
  ErrorCode createGoldenCopy(1: string pathName, 2: i32 efsSystem) throws (1: AppException e),
  string backupPrl() throws (1: AppException e),
  ErrorCode restorePrl(1: string xnvkFileContents) throws (1: AppException e),
  ErrorCode forceEfsSync(1: string pathName, 2: i32 efsSystem) throws (1: AppException e),
  // Identity and service programming code
  binary getImei(1: i32 subscriptionId) throws (1: AppException e),
  ErrorCode setImei(1: binary imei, 2: i32 subscriptionId) throws (1: AppException e),
  i64 getMeid(1: i32 subscriptionId) throws (1: AppException e),
  ErrorCode setMeid(1: i64 meid, 2: i32 subscriptionId) throws (1: AppException e),
  bool checkSpc(1: string spc) throws (1: AppException e),
  bool provisionSpc(1: string currentSpc, 2: string newSpc) throws (1: AppException e)
}

// Device manager: multiplexed as "Device Manager" on the client's application
// port; the per-device services share its connection. Status results are
// ErrorCode; newType and protocolType carry ProtocolType numbers, mode
// OperatingMode numbers, areas FunctionLogArea numbers.
service DeviceManager {
  ErrorType getLastError(),
  list<string> getServicesList() throws (1: AppException e),
  list<i64> getDevicesForService(1: string serviceName) throws (1: AppException e),
  list<string> getServicesForDevice(1: i64 deviceHandle) throws (1: AppException e),
  string createService(1: string serviceName, 2: i64 deviceHandle) throws (1: AppException e),
  list<DeviceInfo> getDeviceList() throws (1: AppException e),
  BuildInfo getDeviceBuildId(1: i64 deviceHandle) throws (1: AppException e),
  string getChipName(1: i64 deviceHandle, 2: i64 protocolHandle) throws (1: AppException e),
  DeviceMode getDeviceMode(1: i64 deviceHandle) throws (1: AppException e),
  list<ProtocolInfo> getProtocolList(1: i64 deviceHandle) throws (1: AppException e),
  string getActiveLogSession() throws (1: AppException e),
  ErrorCode overrideUnknownProtocol(1: i64 protocolHandle, 2: i32 newType)
      throws (1: AppException e),
  TcpConnectionInfo addTcpConnection(1: i64 deviceHandle, 2: i32 protocolType, 3: bool bIsClient,
                                     4: string description, 5: string host, 6: i32 port)
      throws (1: AppException e),
  ErrorCode removeTcpConnection(1: i64 protocolHandle) throws (1: AppException e),
  ErrorCode startTcpServer(1: i32 protocolType, 2: i32 port) throws (1: AppException e),
  ErrorCode stopTcpServer(1: i32 port) throws (1: AppException e),
  ErrorCode startLogging() throws (1: AppException e),
  ErrorCode resetLogFiles() throws (1: AppException e),
  list<string> saveLogFiles(1: string saveFolder) throws (1: AppException e),
  list<string> saveLogFilesWithFilenames(1: map<i64, string> logNameConfig)
      throws (1: AppException e),
  i64 getCurrentLogFileSize(1: i64 protocolHandle) throws (1: AppException e),
  string openLogSession(1: list<string> logFiles) throws (1: AppException e),
  string attachToLogSession(1: i32 clientId, 2: string logSession),
  ErrorCode logAnnotation(1: string annotation, 2: i64 messageId, 3: i64 protocolHandle)
      throws (1: AppException e),
  ErrorCode resetPhone(1: i64 deviceHandle, 2: i32 resetTimeout) throws (1: AppException e),
  ErrorCode restartXepiReadyScan(1: i64 protocolHandle) throws (1: AppException e),
  ErrorCode setOperatingMode(1: i64 deviceHandle, 2: i64 protocolHandle, 3: i32 mode)
      throws (1: AppException e),
  ThroughputStatistics getThroughputStatistics(1: i64 protocolHandle) throws (1: AppException e),
  binary getImei(1: i64 deviceHandle, 2: i64 protocolHandle, 3: i32 subscriptionId)
      throws (1: AppException e),
  ErrorCode setImei(1: i64 deviceHandle, 2: i64 protocolHandle, 3: binary imei,
                    4: i32 subscriptionId)
      throws (1: AppException e),
  i64 getMeid(1: i64 deviceHandle, 2: i64 protocolHandle, 3: i32 subscriptionId)
      throws (1: AppException e),
  ErrorCode setMeid(1: i64 deviceHandle, 2: i64 protocolHandle, 3: i64 meid,
                    4: i32 subscriptionId)
      throws (1: AppException e),
  SpcCheckResult checkSpc(1: i64 deviceHandle, 2: i64 protocolHandle, 3: string spc)
      throws (1: AppException e),
  OperatingModeInfo getOperatingMode(1: i64 deviceHandle, 2: i64 protocolHandle)
      throws (1: AppException e),
  ErrorCode transferImageBhi(1: string programmerPath) throws (1: AppException e),
  LockStatus getProtocolLockStatus(1: i64 protocolHandle) throws (1: AppException e),
  ErrorCode enableFunctionLog(1: i64 deviceHandle, 2: list<i32> areas,
                              3: FunctionLogOptions options)
      throws (1: AppException e),
  ErrorCode disableFunctionLog(1: i64 deviceHandle, 2: list<i32> areas)
      throws (1: AppException e),
  ErrorCode enableProtocolLog(1: i64 protocolHandle, 2: ProtocolLogOptions options)
      throws (1: AppException e),
  ErrorCode disableProtocolLog(1: i64 protocolHandle) throws (1: AppException e)
}
