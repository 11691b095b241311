/*
 * Subscribes three event sinks to a COM download agent and turns the events into log lines, a
 * pending error and a signal on m_CompletionEvent. The constructor creates the sinks and takes a
 * reference on both shared thread managers, connect registers the private listener with the sinks,
 * and connectToConnectionPointImpl obtains the connection points and cookies. The listener keeps
 * its error under its own lock until checkListenerError moves it into the object's error state. On
 * destruction the sinks go first, then uninitialize runs on both managers, and only after that are
 * the managers released.
 */
#include "SoftwareDownload.h"

#include <cstdio>

#include "DataLogFileHandler.h"
#include "ZonrComSupport.h"
#include "kora/com_connection_point.h"
#include "kora/win32_sync.h"

using namespace zonr_client;

namespace {

std::string HexLower(std::uint32_t value) {
    // Eight hex digits and the terminator are the longest result. There is no prefix or padding,
    // so E_POINTER gives "80004003".
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

constexpr const char* kConnectPrefix = "SoftwareDownload::connectToConnectionPointImpl - ";
constexpr const char* kDisconnectPrefix = "SoftwareDownload::disconnectFromConnectionPointImpl - ";

}  // namespace

std::string DownloadComErrorText(const _com_error& error) {
    const std::string source = error.Source().ansi();
    const std::string description = error.Description().ansi();
    return "Error\n\a\tCode = " + HexLower(static_cast<std::uint32_t>(error.Error())) +
           "\n\a\tCode meaning = " + error.ErrorMessage() +
           "\n\a\tSource = " + (source.empty() ? "None provided!" : source) +
           "\n\a\tDescription = " + (description.empty() ? "None provided!" : description);
}

// ---------------------------------------------------------------------------
// Life cycle

SoftwareDownload::SoftwareDownload(const std::string& name) : m_Name(name) {
    m_CompletionEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // The destructor does not run when a constructor throws, so whatever was acquired so far is
    // given back here by hand.
    try {
        m_Sink1 = new ZonrDownloadEvents1(this);
        m_Sink2 = new ZonrDownloadEvents2(this);
        m_Sink3 = new ZonrDownloadEvents3(this);
        m_ServerManager = getServerComThreadManager();
        // The outer handler can't tell whether the server manager was obtained, so its reference
        // is returned here if the download manager fails.
        try {
            m_DownloadManager = getDownloadComThreadManager();
        } catch (...) {
            releaseServerComThreadManager();
            throw;
        }
    } catch (...) {
        delete m_Sink3;
        delete m_Sink2;
        delete m_Sink1;
        if (m_CompletionEvent != nullptr)
            CloseHandle(m_CompletionEvent);
        throw;
    }
}

SoftwareDownload::~SoftwareDownload() {
    // Each sink's notify thread unsubscribes on its way out.
    delete m_Sink1;
    m_Sink1 = nullptr;
    delete m_Sink2;
    m_Sink2 = nullptr;
    delete m_Sink3;
    m_Sink3 = nullptr;
    // The unlimited timeout keeps this object alive until the worker is done with it, and as each
    // manager has one worker and a first-in, first-out queue, earlier calls that timed out finish
    // first. The second run skips the cookies the first one cleared and finds the points already
    // null.
    m_ServerManager->executeFunction(this, Of(&SoftwareDownload::uninitialize), -1);
    m_DownloadManager->executeFunction(this, Of(&SoftwareDownload::uninitialize), -1);
    checkListenerError();
    if (m_CompletionEvent != nullptr)
        CloseHandle(m_CompletionEvent);
    releaseServerComThreadManager();
    releaseDownloadComThreadManager();
    for (kora::com::IConnectionPoint*& point : m_Points) {
        if (point != nullptr)
            point->Release();
        point = nullptr;
    }
    if (m_Agent != nullptr)
        m_Agent->Release();
}

// Any index other than 0 or 1 gives the third sink.
ZonrDownloadEvents& SoftwareDownload::Sink(int index) {
    if (index == 0)
        return *m_Sink1;
    if (index == 1)
        return *m_Sink2;
    return *m_Sink3;
}

void SoftwareDownload::SetLog(DataLogFileHandler* log) {
    // The listener logs through a pointer of its own, so both must be changed together.
    m_Log.store(log);
    m_PrivateListener.SetLog(log);
}

void SoftwareDownload::SetDownloadAgentForTesting(IUnknown* agent) {
    // The new agent is referenced before the old one is released, so passing the current agent
    // again can't destroy it in between.
    if (agent != nullptr)
        agent->AddRef();
    if (m_Agent != nullptr)
        m_Agent->Release();
    m_Agent = agent;
}

// ---------------------------------------------------------------------------
// Time-out and connecting

bool SoftwareDownload::ConfigureTimeOut(std::int32_t id, std::int32_t milliseconds) {
    DataLogFileHandler* log = m_Log.load();
    if (log != nullptr)
        log->Log(LOG_FN, "XRAL_ConfigureTimeOut( eTimeOutId = %d, iNewValue_ms = %d)", id, milliseconds);
    // 22 is the only id accepted; any other returns false and leaves the stored timeout as it was.
    if (id == 22) {
        m_DownloadTimeOut = milliseconds;
        return true;
    }
    if (log != nullptr)
        log->Log(LOG_RET, "XRAL_ConfigureTimeOut() -- Error, invalid ID.");
    return false;
}

void SoftwareDownload::connect(std::int32_t portNumber) {
    m_PortNumber = portNumber;
    // Port 7 becomes "COM7"; even the longest 32-bit value with its sign fits.
    char text[24];
    std::snprintf(text, sizeof text, "COM%d", portNumber);
    connect(std::string(text));
}

void SoftwareDownload::connect(const std::string& portText) {
    if (DataLogFileHandler* log = m_Log.load())
        log->Log(LOG_FN, "SoftwareDownload::connect( iComPort = %s", portText.c_str());
    // Only records the port and registers the listener. The subscription to the agent is made by
    // connectToConnectionPointImpl.
    m_PortText = portText;
    m_Sink1->addListener(&m_PrivateListener, 0);
    m_Sink2->addListener(&m_PrivateListener, 0);
    m_Sink3->addListener(&m_PrivateListener, 0);
}

// ---------------------------------------------------------------------------
// Errors

void SoftwareDownload::Error(const std::string& text) {
    // Keeps just the latest error. The flag and text change under one lock, so they belong
    // together.
    std::lock_guard<std::mutex> hold(m_ErrorLock);
    m_Error = true;
    m_ErrorText = text;
}

bool SoftwareDownload::HasError() {
    std::lock_guard<std::mutex> hold(m_ErrorLock);
    return m_Error;
}

std::string SoftwareDownload::ErrorText() {
    std::lock_guard<std::mutex> hold(m_ErrorLock);
    return m_ErrorText;
}

void SoftwareDownload::checkListenerError() {
    bool pending = false;
    std::string text;
    // takeError has let go of the listener's lock before Error takes m_ErrorLock, so the two are
    // not nested here.
    m_PrivateListener.takeError(pending, text);
    if (pending)
        Error(text);
}

// ---------------------------------------------------------------------------
// Subscription

void SoftwareDownload::connectToConnectionPointImpl() {
    {
        // The old error is cleared even when the object is already subscribed and nothing else
        // happens. The method returns no result, so failures show up only through HasError and
        // ErrorText.
        std::lock_guard<std::mutex> hold(m_ErrorLock);
        m_Error = false;
        m_ErrorText.clear();
    }
    if (m_Subscribed.load())
        return;
    // Declared outside the try block so that the release at the end covers the normal path and
    // both handlers.
    IConnectionPointContainer* container = nullptr;
    try {
        // Without an agent the container stays null, and the loop then throws E_POINTER, which
        // ends up as an error text with m_Subscribed still false.
        if (m_Agent != nullptr)
            container = QueryOptional<IConnectionPointContainer>(m_Agent);
        ZonrDownloadEvents* sinks[3] = {m_Sink1, m_Sink2, m_Sink3};
        for (int i = 0; i < 3; ++i) {
            IUnknown* unknown = nullptr;
            if (FAILED(sinks[i]->SinkUnknown()->QueryInterface(IID_IUnknown,
                                                               reinterpret_cast<void**>(&unknown)))) {
                Error(std::string(kConnectPrefix) + "QueryInterface for IUnknown failed");
                continue;
            }
            if (container == nullptr)
                throw _com_error(E_POINTER);
            // A point kept from an earlier subscription is released before its slot is
            // overwritten. FindConnectionPoint hands over a reference that m_Points then owns.
            if (m_Points[i] != nullptr) {
                m_Points[i]->Release();
                m_Points[i] = nullptr;
            }
            if (FAILED(container->FindConnectionPoint(sinks[i]->SinkIid(), &m_Points[i])) ||
                m_Points[i] == nullptr) {
                m_Points[i] = nullptr;
                Error(std::string(kConnectPrefix) + (i < 2 ? "Unable to find the Event2 connection point"
                                                           : "Unable to find the Event3 connection point"));
                continue;
            }
            // The cookie identifies this subscription to Unadvise; Unsubscribe takes a value of 0
            // as not subscribed.
            if (FAILED(m_Points[i]->Advise(unknown, &m_Cookies[i])))
                Error(std::string(kConnectPrefix) + "ConnectionPoint->Advise failed");
        }
        // Failures of single sinks are stored as errors and the loop moves on, so this point is
        // reached even if one of them has no subscription.
        m_Subscribed.store(true);
    } catch (const _com_error& error) {
        Error(std::string(kConnectPrefix) + "COM exception thrown. " + DownloadComErrorText(error));
    } catch (...) {
        Error(std::string(kConnectPrefix) + "Unknown exception thrown.");
    }
    if (container != nullptr)
        container->Release();
}

void SoftwareDownload::Unsubscribe(const char* prefix) {
    static const char* const kFailures[3] = {"Failed to Unadvise from connection point",
                                             "Failed to Unadvise from Event2 connection point",
                                             "Failed to Unadvise from Event 3connection point"};
    // Exceptions are turned into error texts here. uninitialize runs on a manager's worker, and
    // RunWorker has no handler around the call.
    try {
        for (int i = 0; i < 3; ++i) {
            // Skipping empty cookies allows repeated runs and copes with a subscription that only
            // partly succeeded.
            if (m_Cookies[i] == 0)
                continue;
            if (m_Points[i] == nullptr)
                throw _com_error(E_POINTER);
            if (FAILED(m_Points[i]->Unadvise(m_Cookies[i])))
                Error(std::string(kDisconnectPrefix) + kFailures[i]);
            // Cleared even after a failed Unadvise, so that subscription is not tried again.
            m_Cookies[i] = 0;
        }
    } catch (const _com_error& error) {
        // The flag is dropped on the error paths too; otherwise connectToConnectionPointImpl would
        // return early the next time.
        m_Subscribed.store(false);
        Error(std::string(prefix) + "COM exception thrown. " + DownloadComErrorText(error));
        return;
    } catch (...) {
        m_Subscribed.store(false);
        Error(std::string(prefix) + "Unknown exception thrown.");
        return;
    }
    m_Subscribed.store(false);
}

void SoftwareDownload::disconnectFromConnectionPointImpl() {
    // Ends the subscriptions but keeps the point references, which uninitialize, the destructor or
    // the next subscription releases.
    Unsubscribe(kDisconnectPrefix);
}

void SoftwareDownload::uninitialize() {
    // Must come before the release below, since Unadvise is called through the points.
    Unsubscribe("SoftwareDownload::uninitialize - ");
    for (kora::com::IConnectionPoint*& point : m_Points) {
        if (point != nullptr)
            point->Release();
        point = nullptr;
    }
    m_Subscribed.store(false);
}

// ---------------------------------------------------------------------------
// The private listener

const char* SoftwareDownload::KindHeader(std::int32_t kind) {
    // Indexed directly by event kind, so the order must follow the numeric values of the kinds.
    static const char* const kHeaders[15] = {
        " Event: SWD_downloadEvent", " Event: SWD_nvBackupEvent", " Event: SWD_doAutoRestore",
        " Event: SWD_reportLoaderStatus", " Event: SWD_bootDownloadStart",
        " Event: SWD_bootReportLoaderStatus",
        // Kind 6 has no header of its own: it logs kind 5's.
        " Event: SWD_bootReportLoaderStatus", " Event: SWD_bootDownloadProgress",
        " Event: SWD_bootDownloadComplete", " Event: SWD_MIReportLoaderStatus",
        " Event: SWD_MIReportFlashStatus", " Event: SWD_MIStartDownload", " Event: SWD_MIDownloadProgress",
        " Event: SWD_MIDownloadComplete", " Event: SWD_MIDownloadStatus"};
    // Kinds outside 0 to 14 get an empty header instead of an index past the table.
    return kind >= 0 && kind < 15 ? kHeaders[kind] : "";
}

void SoftwareDownload::PrivateListener::takeError(bool& pending, std::string& text) {
    // Reading and clearing happen under one lock, so an error is handed over once and one that
    // arrives afterwards is kept for the next call. With nothing pending, the text comes back
    // empty.
    std::lock_guard<std::mutex> hold(m_Lock);
    pending = m_PendingError;
    text = m_PendingText;
    m_PendingError = false;
    m_PendingText.clear();
}

void SoftwareDownload::PrivateListener::handleEvent(DownloadEventRecord& record) {
    record.context = m_Context;
    const auto& body = record.body;
    bool signal = false;
    {
        // Covers only the pending error; logging and signalling happen after the lock is released.
        std::lock_guard<std::mutex> hold(m_Lock);
        // A later call replaces the text of an earlier one, so the order of the checks below
        // decides which message remains.
        auto set = [this](const char* text) {
            m_PendingText = text;
            m_PendingError = true;
        };
        switch (record.kind) {
            case SWD_downloadEvent:
                if (body.download.status == 103)
                    set("Download aborted");
                // With status 103 and error 0 the text stays "Download aborted"; with status 103
                // and error 5 this longer message replaces it.
                if (body.download.error != 0)
                    set("Multiple Image Software Download Error.  Download Aborted.");
                break;
            case SWD_nvBackupEvent:
                if (body.nvBackup.error != 0)
                    set("Mulitiple Image Software Download Error");
                break;
            // The arrival of this event counts as an error in itself; no field of the body is
            // looked at.
            case SWD_doAutoRestore:
                set("Error during auto restore, usually because NV version numbers do not match");
                break;
            case SWD_MIDownloadStatus:
                if (body.status.status == 103)
                    set("Multiple Image Software Download Error.  Download Aborted.");
                break;
            default:
                break;
        }
        // Reflects any error not yet taken, not just one from this event, so harmless events also
        // signal until takeError has run.
        signal = m_PendingError;
    }
    // Loaded once, so the null check holds for the whole block and one event's lines go to the
    // same log even if SetLog runs meanwhile.
    if (DataLogFileHandler* log = m_Log.load()) {
        log->Log(LOG_RET, "-----------------");
        log->Log(LOG_RET, "%s", KindHeader(record.kind));
        switch (record.kind) {
            case SWD_downloadEvent:
                log->Log(LOG_RET, "    Status: %d", body.download.status);
                log->Log(LOG_RET, "     Error: %d", body.download.error);
                // The doubled percent sign prints as one, so 40 appears as "%Complete: 40".
                log->Log(LOG_RET, "%%Complete: %d", body.download.percentComplete);
                log->Log(LOG_RET, "     Block: %d", body.download.block);
                log->Log(LOG_RET, "   Address: %d", body.download.address);
                log->Log(LOG_RET, "      Data: %s", body.download.data);
                log->Log(LOG_RET, "   Context: %d", record.context);
                break;
            case SWD_nvBackupEvent:
                log->Log(LOG_RET, "    Status: %d", body.nvBackup.status);
                log->Log(LOG_RET, "     Error: %d", body.nvBackup.error);
                log->Log(LOG_RET, "%%Complete: %d", body.nvBackup.percentComplete);
                log->Log(LOG_RET, "   NV Item: %d", body.nvBackup.nvItem);
                // The data line is left out when the text is empty, whereas a download event logs
                // its data line regardless.
                if (body.nvBackup.data[0] != '\0')
                    log->Log(LOG_RET, "      Data: %s", body.nvBackup.data);
                log->Log(LOG_RET, "   Context: %d", record.context);
                break;
            case SWD_reportLoaderStatus:
                log->Log(LOG_RET, "    Loader name: %s", body.loaderStatus.loaderName);
                log->Log(LOG_RET, "    Custom Loader: %d", body.loaderStatus.customLoader);
                log->Log(LOG_RET, "       Local File: %d", body.loaderStatus.localFile);
                break;
            case SWD_bootDownloadStart:
                log->Log(LOG_RET, "    FLASH name: %s", body.bootStart.flashName);
                log->Log(LOG_RET, "    Loader Size: %d", body.bootStart.loaderSize);
                break;
            // Shares the loaderStatus part of the body with the two other loader status kinds;
            // only the labels differ.
            case SWD_bootReportLoaderStatus:
                log->Log(LOG_RET, "    Loader name: %s", body.loaderStatus.loaderName);
                log->Log(LOG_RET, "    Custom Loader: %d", body.loaderStatus.customLoader);
                log->Log(LOG_RET, "  Local File name: %d", body.loaderStatus.localFile);
                break;
            case SWD_bootDownloadStatus:
                log->Log(LOG_RET, "    Status: %d", body.status.status);
                log->Log(LOG_RET, "    Detail: %d", body.status.detail);
                break;
            case SWD_bootDownloadProgress:
                log->Log(LOG_RET, "    Bytes written: %d", body.progress.bytesWritten);
                break;
            case SWD_MIReportLoaderStatus:
                log->Log(LOG_RET, "    Loader name: %s", body.loaderStatus.loaderName);
                log->Log(LOG_RET, "    Custom Loader: %d", body.loaderStatus.customLoader);
                log->Log(LOG_RET, "   Local File name: %d", body.loaderStatus.localFile);
                break;
            case SWD_MIReportFlashStatus:
                log->Log(LOG_RET, "    FLASH name: %s", body.flashStatus.flashName);
                break;
            case SWD_MIStartDownload:
                log->Log(LOG_RET, "    Image Size: %d", body.startDownload.imageSize);
                log->Log(LOG_RET, "    Image Type: %d", body.startDownload.imageType);
                break;
            case SWD_MIDownloadProgress:
                log->Log(LOG_RET, "    Bytes Written: %d", body.progress.bytesWritten);
                break;
            case SWD_MIDownloadStatus:
                log->Log(LOG_RET, "    Detail Code: %d", body.status.detail);
                log->Log(LOG_RET, "    Status Code: %d", body.status.status);
                break;
            // Kinds without a case, SWD_doAutoRestore for one, log just the separator and their
            // header.
            default:
                break;
        }
    }
    // Set after the error is stored and the lock released, so a thread woken by it can take the
    // error at once. The owner's destructor deletes the sinks before it closes this event.
    if (signal)
        SetEvent(m_Owner->m_CompletionEvent);
}
