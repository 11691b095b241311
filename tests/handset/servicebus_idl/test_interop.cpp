// Our generated C++ against a second implementation: Python code generated
// from the same interface definition, run by Debian's own python3 with its
// Thrift library (interop_peer.py). Records with every field set cross in both
// directions and are compared field by field on the other side.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <thrift/Thrift.h>
#include <thrift/processor/TMultiplexedProcessor.h>
#include <thrift/protocol/TMultiplexedProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TSocket.h>
#include <thrift/transport/TTransportException.h>

#include "ClientCallback.h"
#include "DeviceConfigService.h"
#include "DeviceManager.h"
#include "DiagService.h"
#include "ServiceBusIdl.h"
#include "ServiceBusProtocol.h"
#include "WenkService.h"
#include "servicebus_test/loopback.h"
#include "servicebus_test/recording_handler.h"

// POSIX leaves it to the program to declare this one. It goes to posix_spawn, so the peer starts
// with the environment of the test run.
extern char** environ;

namespace {

using apache::thrift::protocol::TMultiplexedProtocol;
using apache::thrift::protocol::TProtocol;
using apache::thrift::transport::TBufferedTransport;
using apache::thrift::transport::TSocket;
using apache::thrift::transport::TTransportException;

// The peer's replies depend on this number too: a service created for this device comes back as
// "Diag Service#7".
constexpr int kDevice = 7;
// Milliseconds, used for each single wait and not for a whole test: every poll for a byte, every
// socket receive, the accept, and the wait for the peer's exit.
constexpr int kWaitMs = 10000;

// ---------------------------------------------------------------------------
// The fixtures: the same values as the peer's, every field set
// ---------------------------------------------------------------------------

template <class Enum>
typename Enum::type As(int value) {
    // The generated enumerations wrap their values in a nested `type`. The cast lets a fixture
    // carry a number without an enumerator, such as 42, which the record must then send and
    // receive unchanged.
    return static_cast<typename Enum::type>(value);
}

// The builders bear the names of their record types, so inside this namespace the bare name is the
// function and the type needs its `Rvo::`. They use the setters because those also mark optional
// fields as set; plain assignment to an optional field would leave it out of the written bytes.
Rvo::ProtocolInfo ProtocolInfo() {
    Rvo::ProtocolInfo p;
    p.__set_protocolHandle(11);
    p.__set_deviceHandle(kDevice);
    p.__set_description("diag port");
    p.__set_protocolType(As<Rvo::ProtocolType>(42));  // no member has it
    p.__set_connectionType(Rvo::ConnectionType::CONNECT_TCP);
    p.__set_connectionStatus(Rvo::OpenProp::OPEN_READ_WRITE);
    p.__set_shareStatus(Rvo::OpenProp::OPEN_READ);
    p.__set_protocolState(Rvo::ProtocolState::STATE_UNRESPONSIVE);
    return p;
}

Rvo::DeviceInfo DeviceInfo() {
    Rvo::DeviceInfo d;
    d.__set_deviceHandle(kDevice);
    d.__set_description("handset");
    // Nested through the builder, so the device test covers a list of records as well as plain
    // fields.
    d.__set_protocols({ProtocolInfo()});
    d.__set_services({"Diag Service", "Device Config Service"});
    d.__set_serialNumber("SN1");
    d.__set_adbSerialNumber("ADB1");
    d.__set_location("usb:1-2");
    return d;
}

Rvo::LockStatus LockStatus() {
    Rvo::LockStatus l;
    l.__set_lockState(Rvo::LockState::LOCK_STATE_ON);
    // Negative, so that the sign has to survive the crossing.
    l.__set_clientId(-9);
    l.__set_reason("held");
    return l;
}

Rvo::DiagIdFilterItem FilterItem(const std::string& name) {
    Rvo::DiagIdFilterItem i;
    i.__set_idOrName(name);
    i.__set_regexFilter("a.*");
    i.__set_summaryRegexFilter("s.*");
    i.__set_caseInsensitive(true);
    return i;
}

Rvo::DiagPacketFilter PacketFilter() {
    Rvo::InputLogMask mask;
    mask.__set_dataSourceType(Rvo::DataSourceType::BINARY_MASK_DATA);
    mask.__set_filename("mask.dmc");
    // The length is given because the content begins with a zero byte; built from the bare
    // literal, the string would stop there and be empty. The 0xff also shows up any treatment of
    // the field as text.
    mask.__set_maskFileContent(std::string("\x00\x01\xff", 3));
    mask.__set_format(Rvo::LogMaskFormat::DMC_FORMAT);
    Rvo::DiagPacketFilter f;
    // One list has a single element and the other has two, so a reader that loses its place
    // between map entries cannot produce an equal record.
    f.__set_idOrNameMask({{Rvo::DiagPacketType::LOG_PACKET, {FilterItem("0x1234")}},
                          {Rvo::DiagPacketType::RESPONSE, {FilterItem("a"), FilterItem("b")}}});
    f.__set_subscriptionId({1, -2});
    f.__set_logMask(mask);
    f.__set_formatStringFilter({"f1", "f2"});
    f.__set_enableMultiSim(false);
    return f;
}

Rvo::DiagReturns DiagReturns() {
    Rvo::DiagReturns r;
    r.__set_flags(Rvo::DiagReturnFlags::BINARY_PAYLOAD);
    r.__set_queries({"q1"});
    return r;
}

Rvo::DiagReturnConfig ReturnConfig() {
    Rvo::DiagReturnConfig c;
    // The low 26 bits all set: the union of the flags, which no single member has. It has to cross
    // as a plain number.
    c.__set_flags(As<Rvo::DiagReturnFlags>(0x3FFFFFF));
    // Three levels deep: packet type, then field name, then a record that has a list of its own.
    c.__set_fieldQueries({{Rvo::DiagPacketType::EVENT, {{"k", DiagReturns()}}}});
    c.__set_diagTimeSorted(true);
    // Given out of order on purpose. The numbers form a set, which is written in ascending order
    // as 1, 3, and comparison does not depend on the order used here.
    c.__set_formatStringArguments({{"fmt", {3, 1}}});
    return c;
}

// The numbers differ from field to field, and so do the strings. Two fields swapped by either side
// therefore give an unequal record instead of passing unnoticed.
Rvo::DiagPacket DiagPacket() {
    Rvo::DiagPacket p;
    p.__set_errorCode(Rvo::ErrorCode::DEVICE_RESPONSE_ERROR);
    p.__set_packetType(Rvo::DiagPacketType::RESPONSE);
    p.__set_packetId("0x4B");
    p.__set_moreResponsesFlag(true);
    p.__set_sessionIndex(-1);
    p.__set_protocolIndex(2);
    p.__set_packetName("resp");
    // Too large for 32 bits, so a side that narrows the field changes the value.
    p.__set_timeStampData(1234567890123);
    p.__set_timeStampString("t");
    // Length 4 keeps the zero byte in the third place and the 0xff after it.
    p.__set_binaryPayload(std::string("\x4b\x0b\x00\xff", 4));
    p.__set_parsedText("parsed");
    p.__set_subscriptionId(-3);
    p.__set_processorId(-4);
    p.__set_hwTimeStampData(5);
    p.__set_hwTimeStampString("hw");
    p.__set_ulogSource("ulog");
    p.__set_receiveTimeData(6);
    p.__set_receiveTimeString("rt");
    p.__set_queryResultJson("{}");
    p.__set_summaryText("sum");
    // The braces make the operand 64 bits wide before the shift; shifting a plain int by 40 is
    // undefined.
    p.__set_transactionId(std::int64_t{1} << 40);
    p.__set_vstrChannelId(7);
    p.__set_vstrMasterId(8);
    p.__set_vstrAtid(-9);
    p.__set_defaultFormatText("dft");
    p.__set_callFrameNumber(10);
    p.__set_timeStampTodAdjustedData(11);
    p.__set_timeStampTodAdjustedString("tod");
    p.__set_formatStringArguments({"a", "b"});
    p.__set_packetSize(12);
    return p;
}

Rvo::BuildInfo BuildInfo() {
    Rvo::BuildInfo b;
    b.__set_hxmRevision("hxm");
    b.__set_mobileModelId("model");
    b.__set_mobileSoftwareRevision("sw");
    b.__set_mobileModelName("name");
    return b;
}

Rvo::NvItem NvItem() {
    Rvo::NvItem i;
    i.__set_id(550);
    i.__set_name("item");
    i.__set_description("an item");
    i.__set_category("cat");
    return i;
}

Rvo::PdcMbnInfo PdcMbnInfo() {
    Rvo::PdcMbnInfo m;
    m.__set_errorCode(Rvo::ErrorCode::DEVICE_NO_ERROR);
    m.__set_type(1);
    m.__set_size(2);
    m.__set_version(3);
    m.__set_baseVersion(4);
    m.__set_storageType(5);
    m.__set_configId(std::string("\x01\x02", 2));
    m.__set_description("mbn");
    m.__set_path("/mbn");
    return m;
}

Rvo::NvReturns NvReturns() {
    Rvo::NvReturns r;
    r.__set_flags(Rvo::NvReturnFlags::JSON_TEXT);
    r.__set_fieldQueries({"x"});
    return r;
}

Rvo::NvData NvData() {
    Rvo::NvData d;
    d.__set_errorCode(Rvo::ErrorCode::DEVICE_UNKNOWN_ERROR);
    // Starts with a zero byte, hence the explicit length, as in the mask content above.
    d.__set_payload(std::string("\x00\x10", 2));
    d.__set_parsedText("pt");
    d.__set_parsedJson("{\"a\":1}");
    d.__set_valueList("1,2");
    d.__set_queryResultJson("[]");
    return d;
}

Rvo::EfsItem EfsItem() {
    Rvo::EfsItem e;
    e.__set_type(Rvo::EfsType::SYMLINK);
    e.__set_name("link");
    return e;
}

Rvo::DeviceConfigConnectionOptions ConnectionOptions() {
    // Both members are records themselves, with different handles (11 and 12), so mixing up the
    // two shows in the comparison.
    Rvo::DiagConnectionOptions diag;
    diag.__set_protocolHandle(11);
    diag.__set_openVstrPort(true);
    diag.__set_enableDefaultVstrConfiguration(false);
    diag.__set_enableHdlcOnly(true);
    Rvo::XepiConnectionOptions xepi;
    xepi.__set_protocolHandle(12);
    Rvo::DeviceConfigConnectionOptions o;
    o.__set_diagConnectionOptions(diag);
    o.__set_xepiConnectionOptions(xepi);
    return o;
}

Rvo::ErrorType ErrorType() {
    Rvo::ErrorType e;
    e.__set_errorCode(Rvo::ErrorCode::DEVICE_DISCONNECTED);
    e.__set_errorString("disconnected");
    return e;
}

// ---------------------------------------------------------------------------
// The peer process
// ---------------------------------------------------------------------------

// interop_peer.py run by Debian's python3, isolated from the caller's Python
// settings; its standard input and output are pipes of ours.
class PythonPeer {
  public:
    // Makes one pipe for each direction, starts the interpreter with the far ends as its standard
    // input and output, and keeps the near ends. `args` follow the script's fixed first argument,
    // so the first of them selects the peer's mode, "serve" or "notify".
    explicit PythonPeer(const std::vector<std::string>& args) {
        int toPeer[2];
        int fromPeer[2];
        // Close-on-exec keeps these four descriptors out of the child; the copies made by dup2
        // below lack the flag and survive. Without it the child would also hold the write end of
        // its own input and never see end of file after CloseInput.
        if (::pipe2(toPeer, O_CLOEXEC) != 0 || ::pipe2(fromPeer, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toPeer[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromPeer[1], STDOUT_FILENO);
        // The interpreter path doubles as argv[0]. `-I` makes Python ignore its PYTHON* variables,
        // the user's site packages and the script's directory, so the location of the generated
        // modules has to be passed as an argument.
        std::vector<std::string> all = {KORA_DEBIAN_PYTHON3, "-I", KORA_INTEROP_PEER, KORA_GENERATED_PYTHON};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // The pointers refer into the strings of `all`, so they are taken only after the last
        // insertion: growing the vector would move the strings and leave the pointers dangling.
        // `all` must also outlive the spawn call.
        for (std::string& a : all) {
            argv.push_back(a.data());
        }
        // The argument array must end with a null pointer.
        argv.push_back(nullptr);
        // The result is an error number, not -1 with errno. The path is used as it stands, with no
        // search through PATH.
        const int spawned = posix_spawn(&pid_, KORA_DEBIAN_PYTHON3, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(toPeer[0]);
        ::close(fromPeer[1]);
        // The child's ends are closed by now, leaving one holder for each end. Reading `stdout_`
        // can therefore reach end of file once the peer exits, where a write end still open here
        // would keep it waiting.
        stdin_ = toPeer[1];
        stdout_ = fromPeer[0];
        if (spawned != 0) {
            pid_ = -1;
            throw std::runtime_error("cannot start " + std::string(KORA_DEBIAN_PYTHON3));
        }
    }

    // Closing the input first tells a peer that reads it to finish, then it gets the usual wait.
    // If it is still running it is killed and reaped with a blocking waitpid, so no zombie stays
    // behind. When the test has already collected the exit status, `pid_` is 0 and that part is
    // skipped.
    ~PythonPeer() {
        CloseInput();
        if (pid_ > 0 && Wait() == -1) {
            ::kill(pid_, SIGKILL);  // our own child, by its id
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(stdout_);
    }

    // One line of the peer's output, or "" when none came in time.
    std::string ReadLine() {
        std::string line;
        char c = 0;
        // One byte is read at a time, so nothing after the newline is consumed and a later call
        // continues there. The timeout starts anew for each byte. End of file or a timeout in the
        // middle of a line returns the part read so far, without a mark that it is incomplete.
        pollfd ready{stdout_, POLLIN, 0};
        while (::poll(&ready, 1, kWaitMs) == 1 && ::read(stdout_, &c, 1) == 1 && c != '\n') {
            line += c;
        }
        return line;
    }

    // Can be called repeatedly: the tests call it to end the peer and the destructor calls it
    // again. The -1 prevents a second close, which could hit an unrelated descriptor that has
    // since received the same number.
    void CloseInput() {
        if (stdin_ >= 0) {
            ::close(stdin_);
            stdin_ = -1;
        }
    }

    // The peer's exit status; -1 when it has not ended within the wait.
    int Wait() {
        // A child can be reaped only once, so later calls return the stored status. For a process
        // that never started, that is the initial -1.
        if (pid_ <= 0) {
            return status_;
        }
        // Polls every 10 ms, about 1000 tries in all. WNOHANG makes waitpid return 0 at once while
        // the child is running, which keeps the wait bounded.
        for (int waited = 0; waited < kWaitMs; waited += 10) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                // Death by a signal is reported the way shells do it: signal 9 gives 137. A
                // crashed peer therefore never looks like exit status 0.
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return status_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

  private:
    // Positive while the child may be running, 0 once it has been reaped, -1 before a start.
    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    // Has a meaning only after Wait has reaped the child.
    int status_ = -1;
};

// ---------------------------------------------------------------------------
// Our clients call the Python server
// ---------------------------------------------------------------------------

TEST(Interop, OurClientsCallEachServiceOfThePythonServer) {
    // Declared first and so destroyed last, after the socket. The destructor also ends the peer
    // when an assertion leaves the test early.
    PythonPeer peer({"serve"});
    // The peer chooses the port and prints it as its first line, so this read also waits until it
    // has got that far.
    const std::string port = peer.ReadLine();
    ASSERT_FALSE(port.empty()) << "the peer printed no port";

    auto socket = std::make_shared<TSocket>("127.0.0.1", std::stoi(port));
    socket->setRecvTimeout(kWaitMs);
    // With 512-byte buffers, a longer message is passed on in several pieces, so reading across a
    // buffer boundary is covered too.
    auto transport = std::make_shared<TBufferedTransport>(socket, 512, 512);
    auto binary = ServiceBus::MakeBinaryProtocol(transport);
    // The wrapper puts the service name before each method name, as in "WENK
    // Service:registerClient", and the server dispatches on it. All clients share the one binary
    // protocol and connection, so each call must have its reply before the next begins.
    const auto channel = [&](const std::string& name) -> std::shared_ptr<TProtocol> {
        return std::make_shared<TMultiplexedProtocol>(binary, name);
    };
    transport->open();

    try {
        Rvo::WenkServiceClient wenk(channel("WENK Service"));
        EXPECT_EQ(wenk.registerClient("abc"), 51000);
        // A refusal is an ordinary negative result here, not an exception.
        EXPECT_EQ(wenk.registerClient("refused"), -2);
        EXPECT_EQ(wenk.getWenkApplicationPort(), 51000);

        Rvo::DeviceManagerClient manager(channel("Device Manager"));
        std::vector<Rvo::DeviceInfo> devices;
        manager.getDeviceList(devices);
        EXPECT_EQ(devices, std::vector<Rvo::DeviceInfo>{DeviceInfo()});
        std::string diagName, configName;
        // The first argument receives the name of the created instance. The diagnostic and
        // configuration clients below use these names as their channels, so both calls must come
        // before them.
        manager.createService(diagName, "Diag Service", kDevice);
        manager.createService(configName, "Device Config Service", kDevice);
        EXPECT_EQ(diagName, "Diag Service#7");
        std::vector<std::int64_t> handles;
        manager.getDevicesForService(handles, "Diag Service");
        EXPECT_EQ(handles, (std::vector<std::int64_t>{kDevice, -1}));
        std::vector<std::string> saved;
        // The argument is a map, so it is written by ascending key: -1 before 5, whatever the
        // order in the initializer. The peer answers with the names in that order, "b" and then
        // "a.log".
        manager.saveLogFilesWithFilenames(saved, {{5, "a.log"}, {-1, "b"}});
        EXPECT_EQ(saved, (std::vector<std::string>{"b", "a.log"}));
        // The second argument is an empty container, which must arrive as such and not disturb the
        // reading of the rest.
        EXPECT_EQ(manager.enableFunctionLog(kDevice, {1, 3}, {}), Rvo::ErrorCode::DEVICE_NO_ERROR);
        EXPECT_EQ(manager.setImei(kDevice, 11, std::string("\x00\x35\xff", 3), 0), Rvo::ErrorCode::DEVICE_NO_ERROR);
        Rvo::LockStatus lock;
        manager.getProtocolLockStatus(lock, 11);
        EXPECT_EQ(lock, LockStatus());
        Rvo::BuildInfo build;
        manager.getDeviceBuildId(build, kDevice);
        EXPECT_EQ(build, BuildInfo());
        // Compared as a number, so the check needs no enumerator with the value 42.
        EXPECT_EQ(static_cast<int>(manager.getDeviceMode(kDevice)), 42);
        Rvo::ErrorType error;
        manager.getLastError(error);
        EXPECT_EQ(error, ErrorType());
        // Caught in a block of its own because the handler around the whole sequence would count
        // this expected exception as a refusal. The fields are checked too, not just the type.
        try {
            manager.resetPhone(kDevice, 0);
            ADD_FAILURE() << "resetPhone did not throw";
        } catch (const Rvo::AppException& e) {
            EXPECT_EQ(e.errorCode, Rvo::ErrorCode::DEVICE_TIMEOUT);
            EXPECT_EQ(e.errorString, "timed out");
        }

        Rvo::DiagServiceClient diag(channel(diagName));
        Rvo::DiagPacket packet;
        diag.sendRawRequest(packet, std::string("\x4b\x0b\x00", 3), DiagReturns(), 1000);
        EXPECT_EQ(packet, DiagPacket());
        std::vector<Rvo::DiagPacket> packets;
        diag.getDataQueueItems(packets, "q", 3, 0);
        // The peer returns as many packets as the call asks for, here 3, and each is compared in
        // full.
        EXPECT_EQ(packets, std::vector<Rvo::DiagPacket>(3, DiagPacket()));
        EXPECT_EQ(diag.createDataQueue("q", PacketFilter(), ReturnConfig()), Rvo::ErrorCode::DEVICE_NO_ERROR);
        EXPECT_EQ(diag.setPilotInc(-5), Rvo::ErrorCode::DEVICE_NO_ERROR);
        // A void method still has a reply: the first call needs an empty one, the second needs the
        // declared exception carried in it.
        EXPECT_NO_THROW(diag.loadPakrinFile("ok"));
        EXPECT_THROW(diag.loadPakrinFile("missing"), Rvo::AppException);

        Rvo::DeviceConfigServiceClient config(channel(configName));
        EXPECT_EQ(config.initializeServiceWithOptions(ConnectionOptions()), Rvo::ErrorCode::DEVICE_NO_ERROR);
        Rvo::NvData data;
        config.nvReadItem(data, "550", 1, -2, NvReturns());
        EXPECT_EQ(data, NvData());
        std::vector<Rvo::NvItem> items;
        config.nvGetAllItems(items);
        EXPECT_EQ(items, std::vector<Rvo::NvItem>(2, NvItem()));
        std::vector<Rvo::PdcMbnInfo> images;
        config.pdcGetMbnList(images, 0);
        EXPECT_EQ(images, std::vector<Rvo::PdcMbnInfo>{PdcMbnInfo()});
        std::vector<Rvo::EfsItem> entries;
        config.efsGetDirectoryContents(entries, "/", 0);
        EXPECT_EQ(entries, std::vector<Rvo::EfsItem>{EfsItem()});
        // Negative and wider than 32 bits, so both sign and width are tested in a bare return
        // value outside a record.
        EXPECT_EQ(config.getMeid(0), -(std::int64_t{1} << 40));
        EXPECT_TRUE(config.checkSpc("000000"));
        EXPECT_FALSE(config.checkSpc("123456"));
        config.getLastError(error);
        EXPECT_EQ(error, ErrorType());
    } catch (const Rvo::AppException& e) {
        ADD_FAILURE() << "the peer refused what we sent: " << e.what();
    }
    // Connection and input are both closed before the wait, so the peer has nothing more to expect
    // from this side and can end by itself. Its exit status is part of the result.
    transport->close();
    peer.CloseInput();
    EXPECT_EQ(peer.Wait(), 0);
}

// ---------------------------------------------------------------------------
// The Python client notifies our processor
// ---------------------------------------------------------------------------

TEST(Interop, ThePythonClientSendsAllNotificationsToOurProcessor) {
    // Listening starts before the peer does, so the port is known in time for its command line and
    // the connection cannot come too early.
    sbtest::LoopbackListener listener;
    PythonPeer peer({"notify", std::to_string(listener.port())});
    const int connection = listener.Accept(kWaitMs);
    ASSERT_GE(connection, 0) << "the peer did not connect";

    // Wraps the accepted descriptor, which the transport's close below then closes.
    auto socket = std::make_shared<TSocket>(connection);
    socket->setRecvTimeout(kWaitMs);
    auto transport = std::make_shared<TBufferedTransport>(socket);
    auto protocol = ServiceBus::BinaryProtocolFactory().getProtocol(transport);
    auto handler = std::make_shared<sbtest::RecordingHandler>();
    apache::thrift::TMultiplexedProcessor processor;
    // Removes the "WENK Callback" prefix from incoming names and hands the call to the generated
    // processor, which decodes the arguments and calls the recording handler.
    processor.registerProcessor("WENK Callback", std::make_shared<Rvo::ClientCallbackProcessor>(handler));
    try {
        // Handles one message per round until the peer hangs up. The normal end is therefore an
        // end-of-file exception; another kind, such as a receive timeout, fails the test.
        while (processor.process(protocol, protocol, nullptr)) {
        }
    } catch (const TTransportException& e) {
        EXPECT_EQ(e.getType(), TTransportException::END_OF_FILE) << e.what();
    }
    transport->close();

    // Calls are compared as text, in the order the peer sends them. The whole list has to match,
    // so a missing, additional or reordered notification fails. Enumerations print as their
    // number, which is why plain integers suffice here.
    const std::vector<std::string> expected = {
        sbtest::CallText("onMessage", 99, "location", "title", "description"),
        sbtest::CallText("onDeviceConnected", DeviceInfo()),
        sbtest::CallText("onDeviceDisconnected", DeviceInfo()),
        sbtest::CallText("onDeviceModeChange", kDevice, 4),
        sbtest::CallText("onProtocolAdded", DeviceInfo(), ProtocolInfo()),
        sbtest::CallText("onProtocolRemoved", DeviceInfo(), ProtocolInfo()),
        sbtest::CallText("onProtocolStateChange", 11, 3),
        sbtest::CallText("onProtocolFlowControlStatusChange", 11, 2, 1),
        sbtest::CallText("onProtocolLockStatusChange", 11, LockStatus()),
        sbtest::CallText("onMissingPakrinHashFile", 11, "guid"),
        sbtest::CallText("onLogSessionMissingPakrinHashFile", "session", 11, "guid"),
        sbtest::CallText("onAsyncResponse", 5, 9),
        sbtest::CallText("onDataQueueUpdated", "q", 3),
        sbtest::CallText("onDataViewUpdated", "view", 4, 1),
        sbtest::CallText("onServiceAvailable", "Diag Service", kDevice),
        sbtest::CallText("onServiceEnded", "Diag Service", kDevice),
        sbtest::CallText("onServiceEvent", "Diag Service", -1, "event"),
        sbtest::CallText("onPakrinStateUpdated", 11, 4),
    };
    EXPECT_EQ(handler->calls, expected);
    // The input was not closed first: in this mode the peer has to end by itself once its
    // notifications are sent.
    EXPECT_EQ(peer.Wait(), 0);
}

}  // namespace
