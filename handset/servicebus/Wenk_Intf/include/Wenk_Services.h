#pragma once
// The per-device service objects on the bus connection: the diagnostic
// service (channel "Diag Service": raw and asynchronous requests, data
// queues and their filters, the logging mask, the log-compression state)
// and the device-configuration service (channel "Device Config Service": XML
// NV backup and restore, single NV items). Thin, traced wrappers of the
// generated clients: construction opens the channel and initialises the
// service, destruction tells the server to destroy it.
//
// Each object keeps the connection it was built on (shared), so it stays
// valid after a broken connection was replaced; its calls then fail at once.
// The objects hold no lock: callers hold the bus lock around every call.
// Exceptions of the service calls reach the caller, except in the
// constructors and destructors, which trace them. Every call's receive
// time-out follows Wenk_Settings.h.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DeviceConfigService.h"
#include "DiagService.h"
#include "ServiceBusIdl.h"
#include "Wenk_Client.h"
#include "Wenk_Logger.h"

namespace Wenk {

class DiagService {
  public:
    DiagService(int port, Client& connection, std::int64_t deviceHandle, std::int64_t protocolHandle,
                bool openTracePort, bool defaultTraceConfiguration, bool hdlcOnly);
    virtual ~DiagService();
    DiagService(const DiagService&) = delete;
    DiagService& operator=(const DiagService&) = delete;

    virtual int port();
    virtual std::string describe_filter(const std::string& queueName, const Rvo::DiagPacketFilter& filter);
    virtual std::string describe_queue(const std::string& queueName, const Rvo::DiagPacketFilter& filter,
                                       const Rvo::DiagReturnConfig& configuration);

    // Without a client every operation does nothing and returns 0.
    int send_raw_request(const std::string& request, int timeout, const Rvo::DiagReturns& configuration,
                         Rvo::DiagPacket& packet);
    std::int64_t send_raw_request_async(const std::string& request);
    int get_response_async(std::int64_t transactionId, int timeout, const Rvo::DiagReturns& configuration,
                           Rvo::DiagPacket& packet);
    int create_data_queue(const std::string& queueName, const Rvo::DiagPacketFilter& filter,
                          const Rvo::DiagReturnConfig& configuration);
    int remove_data_queue(const std::string& queueName);
    void get_data_queue_items(const std::string& queueName, int count, int timeout,
                              std::vector<Rvo::DiagPacket>& packets);
    int add_data_queue_filter(const std::string& queueName, const Rvo::DiagPacketFilter& filter);
    int remove_data_queue_filter(const std::string& queueName, const Rvo::DiagPacketFilter& filter);
    // The mask file (a Windows path) as DMC text; 2 when it cannot be read.
    int set_logging_mask(const std::string& maskFilePath);
    int get_pakrin_state(int& state);
    int load_pakrin_file(const std::string& path);

    bool has_client() const { return m_Client != nullptr; }

  private:
    std::shared_ptr<Rvo::DiagServiceClient> m_Client;
    CLoggerHelper m_Front;
    int m_Port;
    std::shared_ptr<Client> m_Connection;
};

class DeviceConfigService {
  public:
    DeviceConfigService(Client& connection, std::int64_t deviceHandle,
                        const Rvo::DeviceConfigConnectionOptions& options);
    virtual ~DeviceConfigService();
    DeviceConfigService(const DeviceConfigService&) = delete;
    DeviceConfigService& operator=(const DeviceConfigService&) = delete;

    virtual void backup_to_xnvk(std::string& backup, const std::string& serviceProgrammingCode,
                                bool resetUponCompletion, int resetTimeout, const std::string& filterFileContents);
    virtual int restore_from_xnvk(const std::string& backup, const std::string& serviceProgrammingCode,
                                  bool allowEsnMismatch, bool resetUponCompletion, int resetTimeout,
                                  const std::string& filterFileContents);
    virtual int get_last_error();

    bool has_client() const { return m_Client != nullptr; }

  protected:
    std::shared_ptr<Rvo::DeviceConfigServiceClient> m_Client;
    CLoggerHelper m_Front;
    std::shared_ptr<Client> m_Connection;
};

class IDeviceNVFunc {
  public:
    virtual ~IDeviceNVFunc() = default;
    virtual void nv_get_item_definition(std::string& definition, const std::string& item) = 0;
    virtual bool nv_is_item_supported(const std::string& item, int subscriptionId) = 0;
    virtual void nv_read_item(Rvo::NvData& data, const std::string& item, int subscriptionId, std::int8_t index,
                              const Rvo::NvReturns& configuration) = 0;
    virtual int nv_set_item(const std::string& item, const std::string& valueList, int subscriptionId) = 0;
    virtual void nv_get_all_items(std::vector<Rvo::NvItem>& items) = 0;
};

class DeviceConfigService_V2 : public IDeviceNVFunc, public DeviceConfigService {
  public:
    using DeviceConfigService::DeviceConfigService;

    void nv_get_item_definition(std::string& definition, const std::string& item) override;
    bool nv_is_item_supported(const std::string& item, int subscriptionId) override;
    void nv_read_item(Rvo::NvData& data, const std::string& item, int subscriptionId, std::int8_t index,
                      const Rvo::NvReturns& configuration) override;
    int nv_set_item(const std::string& item, const std::string& valueList, int subscriptionId) override;
    void nv_get_all_items(std::vector<Rvo::NvItem>& items) override;
};

}  // namespace Wenk
