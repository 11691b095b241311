/*
 * Carries download events from COM callbacks to registered listeners on a thread of its own. Each
 * callback copies its arguments into a heap record tagged with a kind and queues it; the notify
 * thread takes the records in order of arrival, shows each to the listeners and deletes it. The
 * first addListener starts that thread, which has the owner connect to the connection point before
 * it serves the queue, and the destructor stops it and discards what is still queued. The queue
 * and the listener list have separate mutexes, so a callback can queue a record while a listener
 * is still busy with an earlier one.
 */
#include <stdexcept>

#include "SoftwareDownload.h"
#include "ZonrComSupport.h"
#include "kora/win32_sync.h"
#include "kora/win32_thread.h"

using namespace zonr_client;

// Narrows UTF-16 text into a fixed buffer. At most kDownloadTextSize - 1 characters are kept and
// longer text is cut, so there is always room for the terminator. Null text gives an empty string,
// and bytes after the terminator are left as they were.
void CopyDownloadText(char (&target)[kDownloadTextSize], const char16_t* text) {
    std::size_t n = 0;
    if (text != nullptr) {
        while (n < kDownloadTextSize - 1) {
            // Only the low byte of each unit survives: 0x0041 gives 'A', and so does 0x0141. A
            // unit such as 0x0100 has a zero low byte and therefore ends the copy, just as a real
            // terminator does.
            const auto low = static_cast<char>(text[n] & 0xFF);
            if (low == 0)
                break;
            target[n] = low;
            ++n;
        }
    }
    target[n] = '\0';
}

namespace {

// Takes a mutex while keeping the thread's messages flowing.
void TakePumping(HANDLE lock) {
    for (;;) {
        // With one handle in the list, WAIT_OBJECT_0 means that the mutex was obtained and
        // WAIT_OBJECT_0 + 1 means that messages have arrived.
        const DWORD result = MsgWaitForMultipleObjects(1, &lock, FALSE, INFINITE, QS_ALLINPUT);
        if (result == WAIT_OBJECT_0 + 1) {
            MSG message;
            // The message queue is emptied completely before waiting again, because the wait wakes
            // for new input and not for messages that were already there at an earlier look.
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
            continue;
        }
        // An abandoned mutex also belongs to this thread now, so it counts as taken and has to be
        // released like any other.
        if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED_0)
            return;
    }
}

// Sets only the kind, which tells a listener which member of body was filled. The caller fills
// that member before queuing; kinds without data fill none.
DownloadEventRecord* NewRecord(DownloadEventKind kind) {
    auto* record = new DownloadEventRecord;
    record->kind = kind;
    return record;
}

}  // namespace

ZonrDownloadEvents::ZonrDownloadEvents(SoftwareDownload* owner) : m_Owner(owner) {
    // All three events reset themselves when a wait succeeds and start unset, so one SetEvent lets
    // one wait through.
    m_ThreadEvent = CreateEventA(nullptr, FALSE, FALSE, "");
    m_QueuedEvent = CreateEventA(nullptr, FALSE, FALSE, "");
    m_StopEvent = CreateEventA(nullptr, FALSE, FALSE, "");
    m_QueueLock = CreateMutexA(nullptr, FALSE, "");
    m_ListenerLock = CreateMutexA(nullptr, FALSE, "");
    if (m_ThreadEvent == nullptr || m_QueuedEvent == nullptr || m_StopEvent == nullptr ||
        m_QueueLock == nullptr || m_ListenerLock == nullptr) {
        // The destructor does not run for an object whose constructor throws, so the handles that
        // were created are closed here.
        for (HANDLE handle : {m_ThreadEvent, m_QueuedEvent, m_StopEvent, m_QueueLock, m_ListenerLock}) {
            if (handle != nullptr)
                CloseHandle(handle);
        }
        throw std::runtime_error("ZonrDownloadEvents::ZonrDownloadEvents - Unable to create its events");
    }
}

ZonrDownloadEvents::~ZonrDownloadEvents() {
    if (m_Thread != nullptr) {
        if (m_Running.load()) {
            // The stop event is set before the queue event. The thread sleeps on the queue event
            // and looks at the stop event only after waking, so in the other order it could wake,
            // see no stop and go back to sleep.
            SetEvent(m_StopEvent);
            SetEvent(m_QueuedEvent);
            WaitForSingleObject(m_ThreadEvent, INFINITE);
        }
        // The thread is gone before anything it uses.
        WaitForSingleObject(m_Thread, INFINITE);
        CloseHandle(m_Thread);
    }
    CloseHandle(m_ThreadEvent);
    CloseHandle(m_QueuedEvent);
    CloseHandle(m_StopEvent);
    WaitForSingleObject(m_QueueLock, INFINITE);
    // Stopping takes precedence over draining, so records may be left here; they are freed without
    // reaching a listener.
    for (DownloadEventRecord* record : m_Queue)
        delete record;
    m_Queue.clear();
    ReleaseMutex(m_QueueLock);
    CloseHandle(m_QueueLock);
    CloseHandle(m_ListenerLock);
}

void ZonrDownloadEvents::addListener(SoftwareDownloadListener* listener, std::int32_t value) {
    WaitForSingleObject(m_ListenerLock, INFINITE);
    // Only the first listener starts the thread; later calls go straight to the list. The listener
    // lock is held throughout, so two first calls cannot both start one.
    if (!m_Running.load() && m_Thread == nullptr) {
        m_Thread = CreateThread(nullptr, 0, &ThreadProc, this, 0, nullptr);
        if (m_Thread == nullptr) {
            ReleaseMutex(m_ListenerLock);
            throw std::runtime_error("ZonrDownloadEvents::addListener - Unable to start the notify thread");
        }
        // Waits until the thread has finished connecting, so that the check below sees the
        // outcome. If the check throws, the listener is not added.
        WaitForSingleObject(m_ThreadEvent, INFINITE);
        try {
            m_Owner->checkListenerError();
        } catch (...) {
            // The mutex has no guard object, so each way out of this function has to release it by
            // hand.
            ReleaseMutex(m_ListenerLock);
            throw;
        }
        m_Running.store(true);
    }
    m_Listeners.push_back({listener, value});
    ReleaseMutex(m_ListenerLock);
}

void ZonrDownloadEvents::removeListener(SoftwareDownloadListener* listener) {
    WaitForSingleObject(m_ListenerLock, INFINITE);
    for (auto it = m_Listeners.begin(); it != m_Listeners.end(); ++it) {
        // Removes the first match only: a listener added twice is called twice per record and
        // needs two removals.
        if (it->listener == listener) {
            m_Listeners.erase(it);
            break;
        }
    }
    ReleaseMutex(m_ListenerLock);
}

std::size_t ZonrDownloadEvents::QueuedRecords() {
    WaitForSingleObject(m_QueueLock, INFINITE);
    // A record that is being delivered has already left the queue and is not counted.
    const std::size_t count = m_Queue.size();
    ReleaseMutex(m_QueueLock);
    return count;
}

std::size_t ZonrDownloadEvents::ListenerCount() {
    // The listener lock is held during delivery, so this call can wait for a listener to finish
    // with its record.
    WaitForSingleObject(m_ListenerLock, INFINITE);
    const std::size_t count = m_Listeners.size();
    ReleaseMutex(m_ListenerLock);
    return count;
}

// Takes over the record: the notify thread deletes it after delivery, or the destructor does if it
// was never delivered. The caller must not touch it after this call.
void ZonrDownloadEvents::QueueRecord(DownloadEventRecord* record) {
    TakePumping(m_QueueLock);
    m_Queue.push_back(record);
    ReleaseMutex(m_QueueLock);
    // Signalled after the push, so the woken thread finds the record. Several signals can merge
    // into one: three records queued during a slow delivery may leave a single wake-up, which is
    // why the thread empties the queue each time.
    SetEvent(m_QueuedEvent);
}

DWORD ZonrDownloadEvents::ThreadProc(void* parameter) {
    static_cast<ZonrDownloadEvents*>(parameter)->notifyListeners();
    return 0;
}

void ZonrDownloadEvents::notifyListeners() {
    try {
        // Runs through the owner's manager rather than directly on this thread, and is complete
        // before any record is served.
        m_Owner->ServerManager()->executeFunction(
            m_Owner, SoftwareDownload::Of(&SoftwareDownload::connectToConnectionPointImpl), -1);
        m_Running.store(true);
        // Releases addListener, which is waiting for the connection attempt to end.
        SetEvent(m_ThreadEvent);
        for (;;) {
            WaitForSingleObject(m_QueuedEvent, INFINITE);
            if (WaitForSingleObject(m_StopEvent, 0) == WAIT_OBJECT_0)
                break;
            for (;;) {
                WaitForSingleObject(m_QueueLock, INFINITE);
                // Emptiness is tested under the same lock as the pop. A wake-up whose records were
                // already taken in the previous round simply ends here.
                if (m_Queue.empty()) {
                    ReleaseMutex(m_QueueLock);
                    break;
                }
                DownloadEventRecord* record = m_Queue.front();
                m_Queue.pop_front();
                // Released before the listeners are called, so that callbacks can go on queuing
                // while a listener works.
                ReleaseMutex(m_QueueLock);
                WaitForSingleObject(m_ListenerLock, INFINITE);
                // Listeners are called in the order they were added. They share one record, which
                // is deleted right after the loop, so a listener that needs the data later has to
                // copy it.
                for (const Entry& entry : m_Listeners)
                    entry.listener->handleEvent(*record);
                ReleaseMutex(m_ListenerLock);
                delete record;
            }
        }
        m_Running.store(false);
        // The disconnect goes through the manager as the connect did, and the event after it tells
        // the destructor that it has ended.
        m_Owner->ServerManager()->executeFunction(
            m_Owner, SoftwareDownload::Of(&SoftwareDownload::disconnectFromConnectionPointImpl), -1);
        SetEvent(m_ThreadEvent);
    } catch (const _com_error& error) {
        m_Owner->Error(std::string("ZonrDownloadEvents::notifyListeners - COM exception thrown. ") +
                       error.ErrorMessage());
        m_Running.store(false);
    } catch (...) {
        m_Owner->Error("ZonrDownloadEvents::notifyListeners - Unknown exception thrown.");
        m_Running.store(false);
    }
}

// ---------------------------------------------------------------------------
// The three sinks

HRESULT ZonrDownloadEvents1::QueryInterface(REFIID iid, void** object) {
    return SinkQueryInterface<MorvelDownloadAgentLib::IMorvelDownloadEvents>(this, iid, object);
}

HRESULT ZonrDownloadEvents1::DownloadEvent(std::int32_t status, std::int16_t error, std::int16_t percent,
                                           std::int16_t block, std::int32_t address, const char16_t* data) {
    DownloadEventRecord* record = NewRecord(SWD_downloadEvent);
    auto& body = record->body.download;
    body.status = status;
    body.error = error;
    body.percentComplete = percent;
    body.block = block;
    body.address = address;
    // The text belongs to the caller and may be gone once this call returns, while the record is
    // read later on another thread, so the characters are copied.
    CopyDownloadText(body.data, data);
    QueueRecord(record);
    return S_OK;
}

HRESULT ZonrDownloadEvents1::NvBackupEvent(std::int32_t status, std::int16_t error, std::int16_t percent,
                                           std::int16_t nvItem, const char16_t* data) {
    DownloadEventRecord* record = NewRecord(SWD_nvBackupEvent);
    auto& body = record->body.nvBackup;
    body.status = status;
    body.error = error;
    body.percentComplete = percent;
    body.nvItem = nvItem;
    CopyDownloadText(body.data, data);
    QueueRecord(record);
    return S_OK;
}

HRESULT ZonrDownloadEvents1::DoAutoRestore() {
    QueueRecord(NewRecord(SWD_doAutoRestore));
    return S_OK;
}

namespace {

// Shared by the three loader reports, which carry the same data and differ only in kind.
DownloadEventRecord* LoaderRecord(DownloadEventKind kind, const char16_t* name, std::int32_t custom,
                                  std::int32_t local) {
    DownloadEventRecord* record = NewRecord(kind);
    CopyDownloadText(record->body.loaderStatus.loaderName, name);
    record->body.loaderStatus.customLoader = custom;
    record->body.loaderStatus.localFile = local;
    return record;
}

// Shared by the boot and MI status events; the kind tells listeners which of the two is meant.
DownloadEventRecord* StatusRecord(DownloadEventKind kind, std::int32_t status, std::int32_t detail) {
    DownloadEventRecord* record = NewRecord(kind);
    record->body.status.status = status;
    record->body.status.detail = detail;
    return record;
}

DownloadEventRecord* ProgressRecord(DownloadEventKind kind, std::int32_t bytes) {
    DownloadEventRecord* record = NewRecord(kind);
    record->body.progress.bytesWritten = bytes;
    return record;
}

}  // namespace

HRESULT ZonrDownloadEvents1::ReportLoaderStatus(const char16_t* loaderName, std::int32_t customLoader,
                                                std::int32_t localFile) {
    QueueRecord(LoaderRecord(SWD_reportLoaderStatus, loaderName, customLoader, localFile));
    return S_OK;
}

HRESULT ZonrDownloadEvents2::QueryInterface(REFIID iid, void** object) {
    return SinkQueryInterface<MorvelDownloadAgentLib::IMorvelDownloadEvents2>(this, iid, object);
}

HRESULT ZonrDownloadEvents2::BootDownloadStart(const char16_t* flashName, std::int32_t loaderSize) {
    DownloadEventRecord* record = NewRecord(SWD_bootDownloadStart);
    CopyDownloadText(record->body.bootStart.flashName, flashName);
    record->body.bootStart.loaderSize = loaderSize;
    QueueRecord(record);
    return S_OK;
}

HRESULT ZonrDownloadEvents2::BootDownloadStatus(std::int32_t status, std::int32_t detail) {
    QueueRecord(StatusRecord(SWD_bootDownloadStatus, status, detail));
    return S_OK;
}

HRESULT ZonrDownloadEvents2::BootReportLoaderStatus(const char16_t* loaderName, std::int32_t customLoader,
                                                    std::int32_t localFileName) {
    // The last argument goes into the same localFile field as in the other loader reports,
    // whatever the parameter is called.
    QueueRecord(LoaderRecord(SWD_bootReportLoaderStatus, loaderName, customLoader, localFileName));
    return S_OK;
}

HRESULT ZonrDownloadEvents2::BootDownloadProgress(std::int32_t bytesWritten) {
    QueueRecord(ProgressRecord(SWD_bootDownloadProgress, bytesWritten));
    return S_OK;
}

HRESULT ZonrDownloadEvents2::BootDownloadComplete() {
    QueueRecord(NewRecord(SWD_bootDownloadComplete));
    return S_OK;
}

HRESULT ZonrDownloadEvents3::QueryInterface(REFIID iid, void** object) {
    return SinkQueryInterface<MorvelDownloadAgentLib::IMorvelDownloadEvents3>(this, iid, object);
}

HRESULT ZonrDownloadEvents3::MIReportLoaderStatus(const char16_t* loaderName, std::int32_t customLoader,
                                                  std::int32_t localFileName) {
    QueueRecord(LoaderRecord(SWD_MIReportLoaderStatus, loaderName, customLoader, localFileName));
    return S_OK;
}

HRESULT ZonrDownloadEvents3::MIReportFlashStatus(const char16_t* flashName) {
    DownloadEventRecord* record = NewRecord(SWD_MIReportFlashStatus);
    CopyDownloadText(record->body.flashStatus.flashName, flashName);
    QueueRecord(record);
    return S_OK;
}

HRESULT ZonrDownloadEvents3::MIStartDownload(std::int32_t imageSize, std::int32_t imageType) {
    // Both values are stored as they come, without a range check; interpreting them is left to the
    // listeners.
    DownloadEventRecord* record = NewRecord(SWD_MIStartDownload);
    record->body.startDownload.imageSize = imageSize;
    record->body.startDownload.imageType = imageType;
    QueueRecord(record);
    return S_OK;
}

HRESULT ZonrDownloadEvents3::MIDownloadProgress(std::int32_t bytesWritten) {
    QueueRecord(ProgressRecord(SWD_MIDownloadProgress, bytesWritten));
    return S_OK;
}

HRESULT ZonrDownloadEvents3::MIDownloadComplete() {
    // Carries no data: the kind alone is the message, and its place in the queue keeps it behind
    // the progress records queued before it.
    QueueRecord(NewRecord(SWD_MIDownloadComplete));
    return S_OK;
}

HRESULT ZonrDownloadEvents3::MIDownloadStatus(std::int32_t statusCode, std::int32_t detailCode) {
    QueueRecord(StatusRecord(SWD_MIDownloadStatus, statusCode, detailCode));
    return S_OK;
}
