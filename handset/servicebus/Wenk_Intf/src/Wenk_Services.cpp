/*
 * Wraps two Thrift service clients, one for diagnostics and one for device configuration, in
 * classes that trace their calls. Each constructor gets a channel for a device handle from the
 * shared connection, builds the client on it and initializes the service; an exception there
 * leaves the client empty instead of escaping. Methods that talk to the server test the client
 * first and return early if it is empty; otherwise they run the Thrift call as a lambda inside the
 * connection's invoke, with a timeout from its settings. The destructors share one template that
 * has the server destroy the service before the client is dropped.
 */
#include "Wenk_Services.h"

#include <fstream>

#include <thrift/transport/TTransportException.h>

#include "Wenk_Settings.h"
#include "Wenk_Text.h"
#include "kora/winpath.h"

namespace Wenk {

using apache::thrift::transport::TTransportException;

namespace {

// Sent with the text of the mask file in set_logging_mask, which has no other format to choose
// from.
constexpr std::int32_t kDmcFormat = 2;
// Compared as a whole value, not tested as a bit: flags of 128 are traced as "128 = BINARY", while
// 129 is traced as a bare number.
constexpr std::int32_t kBinaryPayloadFlags = 128;

// Spells a flag out for the trace, where std::to_string would print 1 or 0.
const char* TrueFalse(bool value) {
    return value ? "true" : "false";
}

// Returns a copy of the payload. Callers use it only after they have found tracing enabled, so
// nothing is copied when tracing is off.
std::string PayloadOf(const Rvo::DiagPacket& packet) {
    return packet.binaryPayload;
}

// Tells the server to destroy the service of a client, tracing what fails;
// always completes, and drops the client. Clears the front's name.
template <class ServiceClient>
void DestroyService(std::shared_ptr<ServiceClient>& client, CLoggerHelper& front, Client& connection,
                    const std::string& text) {
    // The client is empty when the constructor got no channel or caught an exception. No remote
    // call is made then, and only the name is cleared.
    if (client) {
        if (front.IsEnabled()) {
            front.Log(text);
        }
        // Start and end of a section carry the same number, here 3. Every pair in this code keeps
        // to that, so change both together.
        front.StartSection(3);
        // This runs from destructors, which are noexcept by default: an exception leaving them
        // would end the process. A failed remote call is therefore traced and swallowed, and the
        // steps below still run.
        try {
            connection.invoke(connection.settings().defaultCallTimeoutMs, [&] { client->destroyService(); });
        } catch (const TTransportException& error) {
            front.Log(error.what());
        } catch (...) {
            front.Log("destroyService failed with unknown exception");
        }
        front.EndSection("destroyService done", 3);
        // Must follow the remote call, because the lambda above works on this same pointer by
        // reference.
        client.reset();
    }
    front.SetName("");
}

}  // namespace

// ---------------------------------------------------------------------------
// Diagnostic service

DiagService::DiagService(int port, Client& connection, std::int64_t deviceHandle, std::int64_t protocolHandle,
                         bool openTracePort, bool defaultTraceConfiguration, bool hdlcOnly)
    : m_Port(port), m_Connection(connection.shared_from_this()) {
    // By now shared_from_this has run in the initializer list, so the connection must already be
    // owned by a shared_ptr; if not, std::bad_weak_ptr leaves the constructor, as the try block
    // below does not cover it. The reference held keeps the connection alive for as long as this
    // object exists.
    m_Front.SetName("WENK Diag");
    m_Front.SetEnabled(true);
    m_Front.StartSection(0);
    try {
        // A null channel is not an exception: the client stays empty and the else branch below
        // traces the failure.
        if (auto channel = m_Connection->create_service(kDiagServiceName, deviceHandle)) {
            m_Client = std::make_shared<Rvo::DiagServiceClient>(channel);
        }
        m_Front.EndSection(std::string("Create Rvo::DiagServiceClient object: Name ") + kDiagServiceName +
                               ", DeviceHandle: " + std::to_string(deviceHandle) +
                               ", Protocol Handle: " + std::to_string(protocolHandle),
                           0);
        if (m_Client) {
            // The port is not among the options: it serves the trace and port(), while the server
            // is given the protocol handle. For optional fields, Thrift's __set_ functions also
            // mark the field as present, without which it would not be sent.
            Rvo::DiagConnectionOptions options;
            options.__set_protocolHandle(protocolHandle);
            options.__set_openVstrPort(openTracePort);
            options.__set_enableDefaultVstrConfiguration(defaultTraceConfiguration);
            options.__set_enableHdlcOnly(hdlcOnly);
            m_Front.Log("initializeServiceWithOptions COM: " + std::to_string(port) + ", ProtocolHandle: " +
                        std::to_string(protocolHandle) + ", enableVstrConf: " + TrueFalse(defaultTraceConfiguration) +
                        ", openVstrPort: " + TrueFalse(openTracePort) + ", enableHDLCOnly: " + TrueFalse(hdlcOnly));
            m_Front.StartSection(0);
            m_Connection->invoke(m_Connection->settings().defaultCallTimeoutMs,
                                 [&] { m_Client->initializeServiceWithOptions(options); });
            m_Front.EndSection("initializeServiceWithOptions", 0);
        } else {
            m_Front.Log("[Critical]Rvo::DiagServiceClient creation FAILED COM: " + std::to_string(port));
        }
    } catch (...) {
        m_Front.Log("[Critical] Exception happened during Diag Service constructor " + std::to_string(port));
        // Also drops a client that was created but failed to initialize, so later methods return
        // early instead of calling a half-prepared service. The destructor then sends no
        // destroyService either.
        m_Client.reset();
    }
}

DiagService::~DiagService() {
    // The connection is still held while the destructor body runs, so the request has something to
    // travel through.
    DestroyService(m_Client, m_Front, *m_Connection, "destroyService COM: " + std::to_string(m_Port));
}

int DiagService::port() {
    return m_Port;
}

// Builds one line of trace text. Queue "Q" with items a and b under key 0 and subscriptions 1 and
// 2 gives "[QueueName: Q][ DiagPacketFilter: idOrNameMask [ DIAG_LOG_PACKET: Size: 2, a, b]/
// subscriptionId: 1, 2]". Empty lists add no entries, but the fixed labels remain.
std::string DiagService::describe_filter(const std::string& queueName, const Rvo::DiagPacketFilter& filter) {
    std::string text = "[QueueName: " + queueName + "]" + "[ DiagPacketFilter: idOrNameMask ";
    for (const auto& [type, items] : filter.idOrNameMask) {
        const auto key = static_cast<std::int32_t>(type);
        if (key == 0) {
            text += "[ DIAG_LOG_PACKET: ";
        } else if (key == 1) {
            text += "[ DIAG_EVENT: ";
        } else {
            // Types other than 0 and 1 are shown by number, so key 5 starts with "[ TypeID (5) ".
            text += "[ TypeID (" + std::to_string(key) + ") ";
        }
        text += "Size: " + std::to_string(items.size()) + ", ";
        for (std::size_t k = 0; k < items.size(); ++k) {
            if (k != 0) {
                text += ", ";
            }
            text += items[k].idOrName;
        }
        text += "]";
    }
    text += "/ subscriptionId: ";
    for (std::size_t k = 0; k < filter.subscriptionId.size(); ++k) {
        if (k != 0) {
            text += ", ";
        }
        text += std::to_string(filter.subscriptionId[k]);
    }
    text += "]";
    return text;
}

// Extends the filter text with the return flags, for the trace of create_data_queue.
std::string DiagService::describe_queue(const std::string& queueName, const Rvo::DiagPacketFilter& filter,
                                        const Rvo::DiagReturnConfig& configuration) {
    const auto flags = static_cast<std::int32_t>(configuration.flags);
    return describe_filter(queueName, filter) + "[DiagReturnConfig: flags: " + std::to_string(flags) +
           (flags == kBinaryPayloadFlags ? " = BINARY" : "") + "]";
}

// Returns 0 on every normal path, even without a client, so the outcome has to be read from
// packet.errorCode and the payload. Without a client the packet is left as the caller passed it.
int DiagService::send_raw_request(const std::string& request, int timeout, const Rvo::DiagReturns& configuration,
                                  Rvo::DiagPacket& packet) {
    if (!m_Client) {
        return 0;
    }
    if (m_Front.IsEnabled()) {
        // The number in brackets is the count of raw bytes in the request, not the length of the
        // hex text after it.
        m_Front.Log("SEND ( " + std::to_string(request.size()) + " ): " + hex_text(request));
    }
    m_Front.StartSection(2);
    // A caller may reuse one packet for several requests; clearing it first keeps an earlier
    // payload from being taken for this answer.
    packet.binaryPayload.clear();
    // Two timeouts are in play: the server gets the caller's value unchanged, while invoke gets
    // what ReceiveTimeoutFor derives from it.
    m_Connection->invoke(m_Connection->settings().ReceiveTimeoutFor(timeout),
                         [&] { m_Client->sendRawRequest(packet, request, configuration, timeout); });
    if (m_Front.IsEnabled()) {
        const auto code = static_cast<std::int32_t>(packet.errorCode);
        // A nonzero code is traced in place of the payload. Either way the method goes on to close
        // its section and return 0.
        if (code != 0) {
            m_Front.Log("Error : " + std::to_string(code));
        } else {
            const std::string payload = PayloadOf(packet);
            m_Front.Log("REC ( " + std::to_string(payload.size()) + " ): " + hex_text(payload));
        }
    }
    m_Front.EndSection("sendRawReq", 2);
    return 0;
}

// First half of an asynchronous exchange: sends the request and returns the server's transaction
// number, which get_response_async needs to fetch the answer. Without a client it returns 0.
std::int64_t DiagService::send_raw_request_async(const std::string& request) {
    if (!m_Client) {
        return 0;
    }
    if (m_Front.IsEnabled()) {
        m_Front.Log("ASYNC SEND ( " + std::to_string(request.size()) + " ): " + hex_text(request));
    }
    std::int64_t transaction = 0;
    m_Connection->invoke(m_Connection->settings().defaultCallTimeoutMs,
                         [&] { transaction = m_Client->sendRawRequestAsync(request); });
    return transaction;
}

// Second half of the exchange, taking the number that send_raw_request_async returned. As with the
// synchronous call, the result arrives in packet and the return value is 0 with or without a
// client.
int DiagService::get_response_async(std::int64_t transactionId, int timeout, const Rvo::DiagReturns& configuration,
                                    Rvo::DiagPacket& packet) {
    if (!m_Client) {
        return 0;
    }
    m_Connection->invoke(m_Connection->settings().ReceiveTimeoutFor(timeout),
                         [&] { m_Client->getResponseAsync(packet, transactionId, configuration, timeout); });
    if (m_Front.IsEnabled()) {
        const std::string payload = PayloadOf(packet);
        m_Front.Log("[getResponseAsync] ASYNC REC ( " + std::to_string(payload.size()) + " ): " + hex_text(payload));
    }
    return 0;
}

int DiagService::create_data_queue(const std::string& queueName, const Rvo::DiagPacketFilter& filter,
                                   const Rvo::DiagReturnConfig& configuration) {
    if (!m_Client) {
        return 0;
    }
    // Traced before the call, so the requested filter and flags are on record even if the call
    // throws.
    m_Front.Log("[createDataQueue]" + describe_queue(queueName, filter, configuration));
    m_Connection->invoke(m_Connection->settings().defaultCallTimeoutMs,
                         [&] { m_Client->createDataQueue(queueName, filter, configuration); });
    return 0;
}

int DiagService::remove_data_queue(const std::string& queueName) {
    if (!m_Client) {
        return 0;
    }
    m_Front.Log("[removeDataQueue]" + queueName);
    m_Connection->invoke(m_Connection->settings().defaultCallTimeoutMs,
                         [&] { m_Client->removeDataQueue(queueName); });
    return 0;
}

// Fetches packets from a queue named as in create_data_queue. Without a client the vector keeps
// its old content, so callers that reuse it should empty it first.
void DiagService::get_data_queue_items(const std::string& queueName, int count, int timeout,
                                       std::vector<Rvo::DiagPacket>& packets) {
    if (!m_Client) {
        return;
    }
    // Read once, so that a section started before the call is also ended after it, even if tracing
    // is switched in between.
    const bool on = m_Front.IsEnabled();
    if (on) {
        m_Front.StartSection(0);
    }
    m_Connection->invoke(m_Connection->settings().ReceiveTimeoutFor(timeout),
                         [&] { m_Client->getDataQueueItems(packets, queueName, count, timeout); });
    if (on) {
        // Traces the count asked for, not the count received; the latter shows in the number of
        // REC lines that follow.
        m_Front.EndSection("getDataQueueItems. " + queueName + "- Count: " + std::to_string(count), 0);
        for (const Rvo::DiagPacket& packet : packets) {
            const std::string payload = PayloadOf(packet);
            m_Front.Log("ASYNC REC ( " + std::to_string(payload.size()) + " ): " + hex_text(payload));
        }
    }
}

int DiagService::add_data_queue_filter(const std::string& queueName, const Rvo::DiagPacketFilter& filter) {
    if (!m_Client) {
        return 0;
    }
    // Traces the whole filter, whereas remove_data_queue_filter traces only its own name.
    m_Front.Log("[addDataQueueFilter]" + describe_filter(queueName, filter));
    m_Front.StartSection(0);
    m_Connection->invoke(m_Connection->settings().defaultCallTimeoutMs,
                         [&] { m_Client->addDataQueueFilter(queueName, filter); });
    m_Front.EndSection("addDataQueueFilter", 0);
    return 0;
}

int DiagService::remove_data_queue_filter(const std::string& queueName, const Rvo::DiagPacketFilter& filter) {
    if (!m_Client) {
        return 0;
    }
    m_Front.Log("removeDataQueueFilter");
    m_Connection->invoke(m_Connection->settings().defaultCallTimeoutMs,
                         [&] { m_Client->removeDataQueueFilter(queueName, filter); });
    return 0;
}

// Reads the mask file on this side and sends its text, not its path. Returns 0 without a client, 2
// if the file cannot be opened, and otherwise the server's result.
int DiagService::set_logging_mask(const std::string& maskFilePath) {
    if (!m_Client) {
        return 0;
    }
    m_Front.Log("setLoggingMask");
    std::ifstream file(kora::win32::WindowsToNativePath(maskFilePath));
    if (!file) {
        // Shows the path as the caller gave it, not the converted form that was opened.
        m_Front.Log("Dmc file open failed ( Path: " + maskFilePath + ") Check the filepath or read permission");
        return 2;
    }
    std::string text;
    std::string line;
    // Rebuilds the text with plain LF line ends. A file holding "a", CR LF, "b" is sent as "a",
    // LF, "b", LF: the last line gains an end even if it had none. An empty file gives an empty
    // text.
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();  // text mode: a CR LF line end is one line end
        }
        text += line;
        text += '\n';
    }
    int result = 0;
    m_Connection->invoke(m_Connection->settings().defaultCallTimeoutMs,
                         [&] { result = m_Client->setLoggingMask(text, kDmcFormat); });
    return result;
}

// Writes the server's answer to state. Without a client state is untouched although 0 is returned,
// so give it a recognizable value beforehand.
int DiagService::get_pakrin_state(int& state) {
    if (!m_Client) {
        return 0;
    }
    m_Connection->invoke(m_Connection->settings().defaultCallTimeoutMs,
                         [&] { state = m_Client->getPakrinState(); });
    m_Front.Log("getPakrinState: " + std::to_string(state));
    return 0;
}

// Only the path is passed on; unlike in set_logging_mask, the file is not opened here.
int DiagService::load_pakrin_file(const std::string& path) {
    if (!m_Client) {
        return 0;
    }
    m_Connection->invoke(m_Connection->settings().defaultCallTimeoutMs, [&] { m_Client->loadPakrinFile(path); });
    m_Front.Log("loadPakrinFile: " + path);
    return 0;
}

// ---------------------------------------------------------------------------
// Device-configuration service

DeviceConfigService::DeviceConfigService(Client& connection, std::int64_t deviceHandle,
                                         const Rvo::DeviceConfigConnectionOptions& options)
    : m_Connection(connection.shared_from_this()) {
    m_Front.SetName("WENK DeviceConfigService");
    m_Front.SetEnabled(true);
    // Follows the same steps as the DiagService constructor, but the caller supplies the finished
    // options, including the diagnostic ones traced below.
    try {
        m_Front.StartSection(0);
        if (auto channel = m_Connection->create_service(kDeviceConfigServiceName, deviceHandle)) {
            m_Client = std::make_shared<Rvo::DeviceConfigServiceClient>(channel);
        }
        m_Front.EndSection("Create Rvo::DeviceConfigServiceClient object", 0);
        if (m_Client) {
            m_Connection->invoke(m_Connection->settings().defaultCallTimeoutMs,
                                 [&] { m_Client->initializeServiceWithOptions(options); });
            if (m_Front.IsEnabled()) {
                const Rvo::DiagConnectionOptions& diag = options.diagConnectionOptions;
                m_Front.Log(std::string("DeviceConfigServiceClient initializeServiceWithOptions DeviceConfig: ") +
                            "DiagProtHandle: " + std::to_string(diag.protocolHandle) +
                            "/EnableHDLCOnly: " + TrueFalse(diag.enableHdlcOnly) +
                            "/openVstrPort: " + TrueFalse(diag.openVstrPort) +
                            "/DefVSTRConfig: " + TrueFalse(diag.enableDefaultVstrConfiguration) +
                            "/xepiProtHandle: " + std::to_string(options.xepiConnectionOptions.protocolHandle));
            }
        }
    } catch (...) {
        // The object stays valid but inert: from here on its methods return 1 or false, or leave
        // their output arguments alone, and the destructor makes no remote call.
        m_Client.reset();
    }
}

DeviceConfigService::~DeviceConfigService() {
    DestroyService(m_Client, m_Front, *m_Connection, "destroyService DeviceConfig");
}

// Has no return value, and without a client the backup string is left unchanged.
void DeviceConfigService::backup_to_xnvk(std::string& backup, const std::string& serviceProgrammingCode,
                                         bool resetUponCompletion, int resetTimeout,
                                         const std::string& filterFileContents) {
    if (!m_Client) {
        return;
    }
    const bool on = m_Front.IsEnabled();
    if (on) {
        m_Front.StartSection(2);
    }
    // Backup and restore use the long call timeout instead of the default one. The resetTimeout
    // argument goes to the server and does not alter how long invoke is given.
    m_Connection->invoke(m_Connection->settings().longCallTimeoutMs, [&] {
        m_Client->backupToXnvk(backup, serviceProgrammingCode, resetUponCompletion, resetTimeout,
                               filterFileContents);
    });
    if (on) {
        m_Front.EndSection("Backup xnvk", 2);
    }
}

// Returns the server's result, or 1 without a client. DiagService methods return 0 in that case,
// so the two classes cannot share one check for a missing client.
int DeviceConfigService::restore_from_xnvk(const std::string& backup, const std::string& serviceProgrammingCode,
                                           bool allowEsnMismatch, bool resetUponCompletion, int resetTimeout,
                                           const std::string& filterFileContents) {
    if (!m_Client) {
        return 1;
    }
    const bool on = m_Front.IsEnabled();
    if (on) {
        m_Front.StartSection(2);
    }
    int result = 0;
    m_Connection->invoke(m_Connection->settings().longCallTimeoutMs, [&] {
        result = m_Client->restoreFromXnvk(backup, serviceProgrammingCode, allowEsnMismatch, resetUponCompletion,
                                           resetTimeout, filterFileContents);
    });
    if (on) {
        m_Front.EndSection("Restore xnvk", 2);
    }
    return result;
}

// Asks the server for its last error and returns only the code; the error text goes to the trace.
// Without a client it returns 1, with no error text behind it.
int DeviceConfigService::get_last_error() {
    if (!m_Client) {
        return 1;
    }
    Rvo::ErrorType error;
    m_Connection->invoke(m_Connection->settings().defaultCallTimeoutMs, [&] { m_Client->getLastError(error); });
    if (m_Front.IsEnabled()) {
        m_Front.Log("Last Error:" + error.errorString);
    }
    return static_cast<int>(error.errorCode);
}

// Without a client the definition stays as passed in, so start with an empty string to notice that
// no answer came.
void DeviceConfigService_V2::nv_get_item_definition(std::string& definition, const std::string& item) {
    if (!m_Client) {
        return;
    }
    m_Connection->invoke(m_Connection->settings().defaultCallTimeoutMs,
                         [&] { m_Client->nvGetItemDefinition(definition, item); });
    if (m_Front.IsEnabled()) {
        m_Front.Log("nvGetItemDefintion: [" + item + "] " + definition);
    }
}

// False means either that the server reported the item as unsupported or that there is no client
// to ask.
bool DeviceConfigService_V2::nv_is_item_supported(const std::string& item, int subscriptionId) {
    if (!m_Client) {
        return false;
    }
    bool supported = false;
    m_Connection->invoke(m_Connection->settings().defaultCallTimeoutMs,
                         [&] { supported = m_Client->nvIsItemSupported(item, subscriptionId); });
    if (m_Front.IsEnabled()) {
        m_Front.Log(std::string("nvIsItemSupported: ") + TrueFalse(supported));
    }
    return supported;
}

// The index is a signed 8-bit value, so convert larger integer types with care: 200 does not fit
// and would typically arrive as -56. Only the item name is traced, not the data read.
void DeviceConfigService_V2::nv_read_item(Rvo::NvData& data, const std::string& item, int subscriptionId,
                                          std::int8_t index, const Rvo::NvReturns& configuration) {
    if (!m_Client) {
        return;
    }
    m_Connection->invoke(m_Connection->settings().defaultCallTimeoutMs,
                         [&] { m_Client->nvReadItem(data, item, subscriptionId, index, configuration); });
    if (m_Front.IsEnabled()) {
        m_Front.Log("nvReadItem: " + item);
    }
}

// Returns the server's result, or 1 without a client. The trace names the item but leaves out the
// values written.
int DeviceConfigService_V2::nv_set_item(const std::string& item, const std::string& valueList, int subscriptionId) {
    if (!m_Client) {
        return 1;
    }
    int result = 0;
    m_Connection->invoke(m_Connection->settings().defaultCallTimeoutMs,
                         [&] { result = m_Client->nvSetItem(item, valueList, subscriptionId); });
    if (m_Front.IsEnabled()) {
        m_Front.Log("nvSetItem: " + item);
    }
    return result;
}

// The traced number is the size of the vector after the call. Without a client the vector is not
// touched.
void DeviceConfigService_V2::nv_get_all_items(std::vector<Rvo::NvItem>& items) {
    if (!m_Client) {
        return;
    }
    m_Connection->invoke(m_Connection->settings().defaultCallTimeoutMs, [&] { m_Client->nvGetAllItems(items); });
    if (m_Front.IsEnabled()) {
        m_Front.Log("nvGetAllItems: num of NVs " + std::to_string(items.size()));
    }
}

}  // namespace Wenk
