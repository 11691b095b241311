"""A second implementation of the service bus's peer, for the interop test:
Python code generated from the same interface definition, over the Python
Thrift library.

  interop_peer.py GEN_PY_DIR serve
      Serves the registration, device-manager, diagnostic and
      device-configuration services through one multiplexed processor on
      127.0.0.1 (a port the system picks, printed as the first line), until
      standard input closes. Records that arrive are compared field by field
      with the fixtures below; a mismatch is answered with an AppException
      whose text shows both.

  interop_peer.py GEN_PY_DIR notify PORT
      Sends all 18 notifications, in interface order, to "WENK Callback" on
      127.0.0.1:PORT, then closes the connection.

The fixtures set every field of every record; the C++ test holds the same
values, written independently.
"""

import sys
import threading

sys.path.insert(0, sys.argv[1])

from thrift.TMultiplexedProcessor import TMultiplexedProcessor  # noqa: E402
from thrift.protocol import TBinaryProtocol, TMultiplexedProtocol  # noqa: E402
from thrift.transport import TSocket, TTransport  # noqa: E402

from servicebus import (ClientCallback, DeviceConfigService, DeviceManager,  # noqa: E402
                        DiagService, WenkService)
from servicebus.ttypes import (AppException, BuildInfo, DeviceConfigConnectionOptions,  # noqa: E402
                               DeviceInfo, DiagConnectionOptions, DiagIdFilterItem,
                               DiagPacket, DiagPacketFilter, DiagReturnConfig, DiagReturns,
                               EfsItem, ErrorType, InputLogMask, LockStatus, NvData, NvItem,
                               NvReturns, PdcMbnInfo, ProtocolInfo, XepiConnectionOptions)

DEVICE = 7


def protocol_info():
    return ProtocolInfo(protocolHandle=11, deviceHandle=DEVICE, description="diag port",
                        protocolType=42, connectionType=1, connectionStatus=3, shareStatus=1,
                        protocolState=2)


def device_info():
    return DeviceInfo(deviceHandle=DEVICE, description="handset", protocols=[protocol_info()],
                      services=["Diag Service", "Device Config Service"], serialNumber="SN1",
                      adbSerialNumber="ADB1", location="usb:1-2")


def lock_status():
    return LockStatus(lockState=1, clientId=-9, reason="held")


def filter_item(name):
    return DiagIdFilterItem(idOrName=name, regexFilter="a.*", summaryRegexFilter="s.*",
                            caseInsensitive=True)


def input_log_mask():
    return InputLogMask(dataSourceType=1, filename="mask.dmc", maskFileContent=b"\x00\x01\xff",
                        format=2)


def packet_filter():
    return DiagPacketFilter(idOrNameMask={0: [filter_item("0x1234")],
                                          5: [filter_item("a"), filter_item("b")]},
                            subscriptionId=[1, -2], logMask=input_log_mask(),
                            formatStringFilter=["f1", "f2"], enableMultiSim=False)


def diag_returns():
    return DiagReturns(flags=128, queries=["q1"])


def return_config():
    return DiagReturnConfig(flags=0x3FFFFFF, fieldQueries={1: {"k": diag_returns()}},
                            diagTimeSorted=True, formatStringArguments={"fmt": {3, 1}})


def diag_packet():
    return DiagPacket(errorCode=16, packetType=5, packetId="0x4B", moreResponsesFlag=True,
                      sessionIndex=-1, protocolIndex=2, packetName="resp",
                      timeStampData=1234567890123, timeStampString="t",
                      binaryPayload=b"\x4b\x0b\x00\xff", parsedText="parsed", subscriptionId=-3,
                      processorId=-4, hwTimeStampData=5, hwTimeStampString="hw", ulogSource="ulog",
                      receiveTimeData=6, receiveTimeString="rt", queryResultJson="{}",
                      summaryText="sum", transactionId=2 ** 40, vstrChannelId=7, vstrMasterId=8,
                      vstrAtid=-9, defaultFormatText="dft", callFrameNumber=10,
                      timeStampTodAdjustedData=11, timeStampTodAdjustedString="tod",
                      formatStringArguments=["a", "b"], packetSize=12)


def build_info():
    return BuildInfo(hxmRevision="hxm", mobileModelId="model", mobileSoftwareRevision="sw",
                     mobileModelName="name")


def nv_item():
    return NvItem(id=550, name="item", description="an item", category="cat")


def pdc_mbn_info():
    return PdcMbnInfo(errorCode=0, type=1, size=2, version=3, baseVersion=4, storageType=5,
                      configId=b"\x01\x02", description="mbn", path="/mbn")


def nv_returns():
    return NvReturns(flags=3, fieldQueries=["x"])


def nv_data():
    return NvData(errorCode=1, payload=b"\x00\x10", parsedText="pt", parsedJson="{\"a\":1}",
                  valueList="1,2", queryResultJson="[]")


def efs_item():
    return EfsItem(type=2, name="link")


def connection_options():
    return DeviceConfigConnectionOptions(
        diagConnectionOptions=DiagConnectionOptions(protocolHandle=11, openVstrPort=True,
                                                    enableDefaultVstrConfiguration=False,
                                                    enableHdlcOnly=True),
        xepiConnectionOptions=XepiConnectionOptions(protocolHandle=12))


def error_type():
    return ErrorType(errorCode=8, errorString="disconnected")


def app_exception():
    return AppException(errorCode=13, errorString="timed out")


def expect(name, got, want):
    if got != want:
        raise AppException(errorCode=2, errorString="%s: got %r, want %r" % (name, got, want))


class Wenk(WenkService.Iface):
    def registerClient(self, clientName):
        return 51000 if clientName == "abc" else -2

    def getWenkApplicationPort(self):
        return 51000


class Manager(DeviceManager.Iface):
    def getLastError(self):
        return error_type()

    def getDevicesForService(self, serviceName):
        expect("serviceName", serviceName, "Diag Service")
        return [DEVICE, -1]

    def createService(self, serviceName, deviceHandle):
        return "%s#%d" % (serviceName, deviceHandle)

    def getDeviceList(self):
        return [device_info()]

    def getDeviceBuildId(self, deviceHandle):
        return build_info()

    def getDeviceMode(self, deviceHandle):
        return 42

    def saveLogFilesWithFilenames(self, logNameConfig):
        expect("logNameConfig", logNameConfig, {5: "a.log", -1: "b"})
        return [logNameConfig[key] for key in sorted(logNameConfig)]

    def resetPhone(self, deviceHandle, resetTimeout):
        raise app_exception()

    def setImei(self, deviceHandle, protocolHandle, imei, subscriptionId):
        expect("imei", imei, b"\x00\x35\xff")
        return 0

    def getProtocolLockStatus(self, protocolHandle):
        return lock_status()

    def enableFunctionLog(self, deviceHandle, areas, options):
        expect("areas", (deviceHandle, areas), (DEVICE, [1, 3]))
        return 0


class Diag(DiagService.Iface):
    def sendRawRequest(self, request, returnConfig, timeout):
        expect("request", (request, returnConfig, timeout), (b"\x4b\x0b\x00", diag_returns(), 1000))
        return diag_packet()

    def createDataQueue(self, queueName, filter, returnConfig):
        expect("createDataQueue", (queueName, filter, returnConfig),
               ("q", packet_filter(), return_config()))
        return 0

    def getDataQueueItems(self, queueName, count, timeout):
        return [diag_packet() for _ in range(count)]

    def setPilotInc(self, pilotInc):
        expect("pilotInc", pilotInc, -5)
        return 0

    def loadPakrinFile(self, pathName):
        if pathName != "ok":
            raise app_exception()


class Config(DeviceConfigService.Iface):
    def getLastError(self):
        return error_type()

    def initializeServiceWithOptions(self, connectionOptions):
        expect("connectionOptions", connectionOptions, connection_options())
        return 0

    def nvReadItem(self, nvItemNameOrId, subscriptionId, index, returnConfig):
        expect("nvReadItem", (nvItemNameOrId, subscriptionId, index, returnConfig),
               ("550", 1, -2, nv_returns()))
        return nv_data()

    def nvGetAllItems(self):
        return [nv_item(), nv_item()]

    def pdcGetMbnList(self, mbnType):
        return [pdc_mbn_info()]

    def efsGetDirectoryContents(self, pathName, efsSystem):
        return [efs_item()]

    def getMeid(self, subscriptionId):
        return -2 ** 40

    def checkSpc(self, spc):
        return spc == "000000"


def serve_connections(listener, processor):
    """One connection at a time, each until the client closes it."""
    while True:
        transport = TTransport.TBufferedTransport(listener.accept())
        protocol = TBinaryProtocol.TBinaryProtocol(transport)
        try:
            while True:
                processor.process(protocol, protocol)
        except TTransport.TTransportException:
            pass
        transport.close()


def serve():
    processor = TMultiplexedProcessor()
    processor.registerProcessor("WENK Service", WenkService.Processor(Wenk()))
    processor.registerProcessor("Device Manager", DeviceManager.Processor(Manager()))
    processor.registerProcessor("Diag Service#%d" % DEVICE, DiagService.Processor(Diag()))
    processor.registerProcessor("Device Config Service#%d" % DEVICE,
                                DeviceConfigService.Processor(Config()))
    listener = TSocket.TServerSocket(host="127.0.0.1", port=0)
    listener.listen()
    thread = threading.Thread(target=serve_connections, args=(listener, processor), daemon=True)
    thread.start()
    print(listener.handle.getsockname()[1], flush=True)
    sys.stdin.read()  # until the test closes our standard input


def notify(port):
    socket = TSocket.TSocket("127.0.0.1", port)
    transport = TTransport.TBufferedTransport(socket)
    protocol = TMultiplexedProtocol.TMultiplexedProtocol(
        TBinaryProtocol.TBinaryProtocol(transport), "WENK Callback")
    client = ClientCallback.Client(protocol)
    transport.open()
    client.onMessage(99, "location", "title", "description")
    client.onDeviceConnected(device_info())
    client.onDeviceDisconnected(device_info())
    client.onDeviceModeChange(DEVICE, 4)
    client.onProtocolAdded(device_info(), protocol_info())
    client.onProtocolRemoved(device_info(), protocol_info())
    client.onProtocolStateChange(11, 3)
    client.onProtocolFlowControlStatusChange(11, 2, 1)
    client.onProtocolLockStatusChange(11, lock_status())
    client.onMissingPakrinHashFile(11, "guid")
    client.onLogSessionMissingPakrinHashFile("session", 11, "guid")
    client.onAsyncResponse(5, 9)
    client.onDataQueueUpdated("q", 3)
    client.onDataViewUpdated("view", 4, True)
    client.onServiceAvailable("Diag Service", DEVICE)
    client.onServiceEnded("Diag Service", DEVICE)
    client.onServiceEvent("Diag Service", -1, "event")
    client.onPakrinStateUpdated(11, 4)
    transport.close()


if __name__ == "__main__":
    if sys.argv[2] == "serve":
        serve()
    else:
        notify(int(sys.argv[3]))
