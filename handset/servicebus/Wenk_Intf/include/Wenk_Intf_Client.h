#pragma once
// The interface layer's owner of the bus connection. It creates the
// connection on first need (after ending running processes of the
// phone-server tool through the Win32 layer's process list, which is a seam
// and never sees a real process), serialises every use of it with the bus
// lock (key 1 of CWenkInf_Mutex, waited on without time-out, held by
// WenkBusLock on every path), and builds a new connection when the current
// one broke (Wenk_Client.h).
//
// What runs on a connection beyond the device manager (pump threads,
// callbacks, ports) is fitted through an observer:
//   on_connected        after every successful connect (start the pumps,
//                       register the callbacks), without the lock held;
//   on_connection_lost  before a broken connection is dropped, without the
//                       lock held (stop what was built on it);
//   on_shutdown         first thing of the destruction (remove the
//                       callbacks, stop the pumps).

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ServiceBusIdl.h"
#include "Wenk_Client.h"
#include "Wenk_Intf_DB.h"
#include "Wenk_Intf_Impl.h"
#include "Wenk_Logger.h"
#include "kora/win32_base.h"

class CWenk_Intf_Client;

class IWenkConnectionObserver {
  public:
    virtual ~IWenkConnectionObserver() = default;
    virtual void on_connected(CWenk_Intf_Client& wrapper) = 0;
    virtual void on_connection_lost(CWenk_Intf_Client& wrapper) = 0;
    virtual void on_shutdown(CWenk_Intf_Client& wrapper) = 0;
};

class CWenk_Intf_Client : public CWenk_Intf_Impl {
  public:
    // The processes of the phone-server tool ended before a connection.
    static constexpr const char* kPhoneServerConfigProcess = "ZONRConfig.exe";
    static constexpr const char* kPhoneServerProcess = "ZONRServer.exe";

    CWenk_Intf_Client();
    ~CWenk_Intf_Client() override;

    // The connection, created when there is none (or the current one broke);
    // null when it cannot be made (the next request tries again).
    virtual Wenk::Client* get_client();
    // 1; with a connection: stop, 100 ms, start with protocol type 0.
    virtual int restart_tcp_server(int unused, int port);
    virtual int stop_tcp_server(int port);
    virtual int save_logs(const std::string& folder);
    // 1 with the list; 0 when there is no connection.
    virtual int get_device_list(std::vector<Rvo::DeviceInfo>& devices);
    // 1 with the first listed device of that handle; 0 (output untouched)
    // when none matches or there is no list.
    virtual int find_device(std::int64_t deviceHandle, Rvo::DeviceInfo& device);
    virtual int mutex_key();
    virtual void lock();
    virtual void unlock();

    // The current connection without connecting (null when none); shared, so
    // objects built on it keep it while they live.
    std::shared_ptr<Wenk::Client> connection();
    // Not owned; set before the first connection.
    void set_observer(IWenkConnectionObserver* observer);

    // The pump threads and bus callbacks (Wenk_Pumps.h). start_pumps starts
    // pumps 0 and 1 (records 0 and 1, also recorded in the store) unless they
    // run; stop_pumps signals their stop events, joins them without a time
    // limit (a pump wakes on its stop event, and a bus call it makes ends
    // within its receive time-out), closes their handles and clears the
    // records. register_callbacks and remove_callbacks fill and empty the
    // connection's callback table under the bus lock (remove_callbacks then
    // waits 100 ms).
    void start_pumps();
    void stop_pumps();
    void register_callbacks();
    void remove_callbacks();
    bool pumps_running();

    // Pump records 0 and 1 are filled by start_pumps; 2 stays empty.
    PumpRecord m_PumpRecords[3];

    CLoggerHelper& front() { return m_Front; }

  private:
    void EndPhoneServerProcesses();
    void RetireBrokenConnection();
    kora::win32::HANDLE BusMutex();

    std::mutex m_ConnectionLock;  // guards m_Connection only
    std::shared_ptr<Wenk::Client> m_Connection;
    std::string m_ClientName = Wenk::kClientName;
    CLoggerHelper m_Front;
    IWenkConnectionObserver* m_Observer = nullptr;
};

// Holds the bus lock for its scope.
class WenkBusLock {
  public:
    explicit WenkBusLock(CWenk_Intf_Client& wrapper) : m_Wrapper(wrapper) { m_Wrapper.lock(); }
    ~WenkBusLock() { m_Wrapper.unlock(); }
    WenkBusLock(const WenkBusLock&) = delete;
    WenkBusLock& operator=(const WenkBusLock&) = delete;

  private:
    CWenk_Intf_Client& m_Wrapper;
};
