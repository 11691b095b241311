#pragma once
// The software-download object of a phone-server connection and its three
// download-event sinks.
//
// SoftwareDownload keeps the download time-out (id 22, 600,000 ms at first),
// holds the three sinks (ZonrDownloadEvents1-3, one per version of the
// download agent's event interface), subscribes them to the agent's
// connection points, logs every event its private listener receives and turns
// the events' error reports into a pending error. Nothing here obtains the
// download agent or starts a download: without an agent every subscription
// attempt ends in E_POINTER, which is kept as the object's error. (A test
// hands an agent in through SetDownloadAgentForTesting.)
//
// Each sink has its own queue and notify thread: event methods (on the
// agent's threads) queue a record and return S_OK; the notify thread requests
// the subscription when it starts and the unsubscription when it ends, and
// hands each record to the listeners in the order they were added. Texts are
// copied by the low byte of each wide character, at most 99 characters, up to
// a character whose low byte is 0.
//
// Threads: the private listener's pending error is shared by the three notify
// threads and the caller's thread under a lock; the running flags are atomic.

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "ComThreadManager.h"
#include "ZonrToolInterfaces.h"
#include "kora/com_error.h"
#include "kora/win32_base.h"

class DataLogFileHandler;
class SoftwareDownload;

enum DownloadEventKind : std::int32_t {
    SWD_downloadEvent = 0,
    SWD_nvBackupEvent = 1,
    SWD_doAutoRestore = 2,
    SWD_reportLoaderStatus = 3,
    SWD_bootDownloadStart = 4,
    SWD_bootReportLoaderStatus = 5,
    SWD_bootDownloadStatus = 6,
    SWD_bootDownloadProgress = 7,
    SWD_bootDownloadComplete = 8,
    SWD_MIReportLoaderStatus = 9,
    SWD_MIReportFlashStatus = 10,
    SWD_MIStartDownload = 11,
    SWD_MIDownloadProgress = 12,
    SWD_MIDownloadComplete = 13,
    SWD_MIDownloadStatus = 14,
};

inline constexpr std::size_t kDownloadTextSize = 100;

struct DownloadEventRecord {
    std::int32_t kind = 0;
    std::int32_t context = 0;
    union Body {
        struct {
            std::int32_t status;
            std::int16_t error;
            std::int16_t percentComplete;
            std::int16_t block;
            std::int32_t address;
            char data[kDownloadTextSize];
        } download;  // 0
        struct {
            std::int32_t status;
            std::int16_t error;
            std::int16_t percentComplete;
            std::int16_t nvItem;
            char data[kDownloadTextSize];
        } nvBackup;  // 1
        struct {
            char loaderName[kDownloadTextSize];
            std::int32_t customLoader;
            std::int32_t localFile;
        } loaderStatus;  // 3, 5, 9
        struct {
            char flashName[kDownloadTextSize];
            std::int32_t loaderSize;
        } bootStart;  // 4
        struct {
            std::int32_t status;
            std::int32_t detail;
        } status;  // 6, 14
        struct {
            std::int32_t bytesWritten;
        } progress;  // 7, 12
        struct {
            char flashName[kDownloadTextSize];
        } flashStatus;  // 10
        struct {
            std::int32_t imageSize;
            std::int32_t imageType;
        } startDownload;  // 11
    } body{};
};

// Copies a wide text as the sinks do (low bytes, at most 99, a zero after).
void CopyDownloadText(char (&target)[kDownloadTextSize], const char16_t* text);

class SoftwareDownloadListener {
  public:
    virtual void handleEvent(DownloadEventRecord& record) = 0;
    virtual ~SoftwareDownloadListener() = default;
};

// The queue and notify thread of one sink.
class ZonrDownloadEvents {
  public:
    explicit ZonrDownloadEvents(SoftwareDownload* owner);
    virtual ~ZonrDownloadEvents();
    virtual std::uint32_t AddRef() { return 1; }
    virtual std::uint32_t Release() { return 0; }
    ZonrDownloadEvents(const ZonrDownloadEvents&) = delete;
    ZonrDownloadEvents& operator=(const ZonrDownloadEvents&) = delete;

    // Starts the notify thread first when it is not running (throws when it
    // cannot start).
    void addListener(SoftwareDownloadListener* listener, std::int32_t value);
    void removeListener(SoftwareDownloadListener* listener);

    bool IsRunning() const { return m_Running.load(); }
    std::size_t QueuedRecords();
    std::size_t ListenerCount();
    // The sink's IUnknown (its event interface) and IID.
    virtual kora::com::IUnknown* SinkUnknown() = 0;
    virtual const kora::com::IID& SinkIid() const = 0;

  protected:
    // Appends a record (taking the queue lock while serving messages).
    void QueueRecord(DownloadEventRecord* record);

  private:
    struct Entry {
        SoftwareDownloadListener* listener;
        std::int32_t value;
    };
    static DWORD ThreadProc(void* parameter);
    void notifyListeners();

    SoftwareDownload* m_Owner;
    HANDLE m_ThreadEvent = nullptr;
    HANDLE m_QueuedEvent = nullptr;
    HANDLE m_StopEvent = nullptr;
    HANDLE m_QueueLock = nullptr;
    HANDLE m_ListenerLock = nullptr;
    HANDLE m_Thread = nullptr;
    std::vector<Entry> m_Listeners;
    std::deque<DownloadEventRecord*> m_Queue;
    std::atomic<bool> m_Running{false};
};

class ZonrDownloadEvents1 final : public MorvelDownloadAgentLib::IMorvelDownloadEvents,
                                  public ZonrDownloadEvents {
  public:
    using ZonrDownloadEvents::ZonrDownloadEvents;
    kora::com::HRESULT QueryInterface(kora::com::REFIID iid, void** object) override;
    std::uint32_t AddRef() override { return 1; }
    std::uint32_t Release() override { return 0; }
    kora::com::HRESULT DownloadEvent(std::int32_t status, std::int16_t error, std::int16_t percent,
                                     std::int16_t block, std::int32_t address, const char16_t* data) override;
    kora::com::HRESULT NvBackupEvent(std::int32_t status, std::int16_t error, std::int16_t percent,
                                     std::int16_t nvItem, const char16_t* data) override;
    kora::com::HRESULT DoAutoRestore() override;
    kora::com::HRESULT ReportLoaderStatus(const char16_t* loaderName, std::int32_t customLoader,
                                          std::int32_t localFile) override;
    kora::com::IUnknown* SinkUnknown() override { return this; }
    const kora::com::IID& SinkIid() const override { return kIID; }
};

class ZonrDownloadEvents2 final : public MorvelDownloadAgentLib::IMorvelDownloadEvents2,
                                  public ZonrDownloadEvents {
  public:
    using ZonrDownloadEvents::ZonrDownloadEvents;
    kora::com::HRESULT QueryInterface(kora::com::REFIID iid, void** object) override;
    std::uint32_t AddRef() override { return 1; }
    std::uint32_t Release() override { return 0; }
    kora::com::HRESULT BootDownloadStart(const char16_t* flashName, std::int32_t loaderSize) override;
    kora::com::HRESULT BootDownloadStatus(std::int32_t status, std::int32_t detail) override;
    kora::com::HRESULT BootReportLoaderStatus(const char16_t* loaderName, std::int32_t customLoader,
                                              std::int32_t localFileName) override;
    kora::com::HRESULT BootDownloadProgress(std::int32_t bytesWritten) override;
    kora::com::HRESULT BootDownloadComplete() override;
    kora::com::IUnknown* SinkUnknown() override { return this; }
    const kora::com::IID& SinkIid() const override { return kIID; }
};

class ZonrDownloadEvents3 final : public MorvelDownloadAgentLib::IMorvelDownloadEvents3,
                                  public ZonrDownloadEvents {
  public:
    using ZonrDownloadEvents::ZonrDownloadEvents;
    kora::com::HRESULT QueryInterface(kora::com::REFIID iid, void** object) override;
    std::uint32_t AddRef() override { return 1; }
    std::uint32_t Release() override { return 0; }
    kora::com::HRESULT MIReportLoaderStatus(const char16_t* loaderName, std::int32_t customLoader,
                                            std::int32_t localFileName) override;
    kora::com::HRESULT MIReportFlashStatus(const char16_t* flashName) override;
    kora::com::HRESULT MIStartDownload(std::int32_t imageSize, std::int32_t imageType) override;
    kora::com::HRESULT MIDownloadProgress(std::int32_t bytesWritten) override;
    kora::com::HRESULT MIDownloadComplete() override;
    kora::com::HRESULT MIDownloadStatus(std::int32_t statusCode, std::int32_t detailCode) override;
    kora::com::IUnknown* SinkUnknown() override { return this; }
    const kora::com::IID& SinkIid() const override { return kIID; }
};

class SoftwareDownload : public FunctionDispatcherHelper<SoftwareDownload> {
  public:
    using Listener = SoftwareDownloadListener;

    class PrivateListener final : public Listener {
      public:
        explicit PrivateListener(SoftwareDownload* owner) : m_Owner(owner) {}
        void handleEvent(DownloadEventRecord& record) override;
        // The pending error (flag and text), cleared.
        void takeError(bool& pending, std::string& text);
        void SetLog(DataLogFileHandler* log) { m_Log.store(log); }

      private:
        SoftwareDownload* m_Owner;
        std::int32_t m_Context = 0;
        std::mutex m_Lock;
        bool m_PendingError = false;
        std::string m_PendingText;
        std::atomic<DataLogFileHandler*> m_Log{nullptr};
    };

    explicit SoftwareDownload(const std::string& name);
    ~SoftwareDownload() override;
    SoftwareDownload(const SoftwareDownload&) = delete;
    SoftwareDownload& operator=(const SoftwareDownload&) = delete;

    bool ConfigureTimeOut(std::int32_t id, std::int32_t milliseconds);
    void connect(std::int32_t portNumber);
    void connect(const std::string& portText);
    void Error(const std::string& text);
    void checkListenerError();

    // Work functions (COM threads).
    void connectToConnectionPointImpl();
    void disconnectFromConnectionPointImpl();
    void uninitialize();

    void SetLog(DataLogFileHandler* log);
    // Test hook: the download agent to subscribe to (a reference is added).
    void SetDownloadAgentForTesting(kora::com::IUnknown* agent);

    // --- state, for the library and tests
    const std::string& Name() const { return m_Name; }
    const std::string& PortText() const { return m_PortText; }
    std::int32_t DownloadTimeOut() const { return m_DownloadTimeOut; }
    bool IsSubscribed() const { return m_Subscribed.load(); }
    bool HasError();
    std::string ErrorText();
    HANDLE CompletionEvent() const { return m_CompletionEvent; }
    ZonrDownloadEvents& Sink(int index);
    ComThreadManager* ServerManager() const { return m_ServerManager; }
    std::uint32_t Cookie(int index) const { return m_Cookies[index]; }

    // Kind 0-14 texts of the event log (tests).
    static const char* KindHeader(std::int32_t kind);

  private:
    friend class PrivateListener;
    void Unsubscribe(const char* prefix);

    std::string m_Name;
    std::int32_t m_PortNumber = 0;
    std::string m_PortText;
    ZonrDownloadEvents1* m_Sink1 = nullptr;
    ZonrDownloadEvents2* m_Sink2 = nullptr;
    ZonrDownloadEvents3* m_Sink3 = nullptr;
    ComThreadManager* m_ServerManager = nullptr;
    ComThreadManager* m_DownloadManager = nullptr;
    kora::com::IUnknown* m_Agent = nullptr;
    kora::com::IConnectionPoint* m_Points[3] = {};
    std::uint32_t m_Cookies[3] = {};
    std::atomic<bool> m_Subscribed{false};
    std::mutex m_ErrorLock;
    bool m_Error = false;
    std::string m_ErrorText;
    HANDLE m_CompletionEvent = nullptr;
    std::int32_t m_DownloadTimeOut = 600000;
    std::atomic<DataLogFileHandler*> m_Log{nullptr};
    PrivateListener m_PrivateListener{this};
};

// The COM error text of the download's reports: "Error", then code, meaning,
// source and description lines (an empty source or description: "None
// provided!").
std::string DownloadComErrorText(const kora::com::_com_error& error);
