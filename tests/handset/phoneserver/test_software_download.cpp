// The software download and its three sinks: text copies, listener order,
// records nobody takes, the subscription without and with an agent, event-borne
// errors and the log lines of each kind, and the download time-out.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DataLogFileHandler.h"
#include "SoftwareDownload.h"
#include "kora/win32_sync.h"
#include "kora/winpath.h"
#include "phoneserver_fixture.h"

namespace {

using namespace phoneserver_test;

// Keeps the kinds of the records delivered to it, in a log shared by listeners.
class KindListener : public SoftwareDownloadListener {
  public:
    // Keeps references to the lock and the log, so both must outlive the listener. Sharing one log
    // between listeners is what makes their relative order visible.
    KindListener(std::string name, std::mutex& lock, std::vector<std::string>& log)
        : m_Name(std::move(name)), m_Lock(lock), m_Log(log) {}
    void handleEvent(DownloadEventRecord& record) override {
        std::lock_guard<std::mutex> hold(m_Lock);
        // Written as name and kind, so a record of kind 3 taken by the listener "first" becomes
        // "first:3".
        m_Log.push_back(m_Name + ":" + std::to_string(record.kind));
    }

  private:
    std::string m_Name;
    std::mutex& m_Lock;
    std::vector<std::string>& m_Log;
};

std::string Copied(const std::u16string& text) {
    char target[kDownloadTextSize];
    // Filled with a non-zero byte so that the end of the text can only come from a terminator that
    // CopyDownloadText wrote itself.
    std::memset(target, 'x', sizeof target);
    CopyDownloadText(target, text.c_str());
    return target;
}

TEST(DownloadText, CopiesLowBytesUpToNinetyNineCharacters) {
    const std::u16string long150(150, u'a');
    // 99 characters are kept out of 150, the limit leaving room for the terminator.
    EXPECT_EQ(Copied(long150), std::string(99, 'a'));
    EXPECT_EQ(Copied(u"ab\u0100cd"), "ab") << "a character whose low byte is 0 ends the copy";
    // U+0141 has the low byte 0x41, which is "A", and U+0142 has 0x42, which is "B". In the same
    // way U+0100 has the low byte 0 and ends the copy above after "ab".
    EXPECT_EQ(Copied(u"\u0141\u0142"), "AB") << "only the low byte of each character is kept";
    // Starts with a character in it, so the null source must actively produce an empty text and
    // not just leave the buffer alone.
    char target[kDownloadTextSize] = {'x'};
    CopyDownloadText(target, nullptr);
    EXPECT_STREQ(target, "");
}

TEST(DownloadSinks, ListenersGetEveryRecordInTheOrderAdded) {
    SoftwareDownload download("XRAL-SW Download");
    // Sink numbers start at 0 while the class names count from 1, so Sink(0) is the
    // ZonrDownloadEvents1. The cast is unchecked, so index and type must be kept in step
    // throughout these tests.
    auto& sink = static_cast<ZonrDownloadEvents1&>(download.Sink(0));
    std::mutex lock;
    std::vector<std::string> log;
    KindListener first("first", lock, log);
    KindListener twice("twice", lock, log);
    sink.addListener(&first, 0);
    sink.addListener(&twice, 0);
    // Adding a listener again is not ignored: it is called once per entry. One record therefore
    // gives three lines, one from "first" and two from "twice".
    sink.addListener(&twice, 0);
    sink.ReportLoaderStatus(u"boot", 1, 0);
    ASSERT_TRUE(WaitFor([&] {
        return sink.QueuedRecords() == 0 && [&] {
            std::lock_guard<std::mutex> hold(lock);
            return log.size() == 3;
        }();
    }));
    // Removes one of the two entries, not both. The next record adds two lines, "first:2" and
    // "twice:2", which brings the log from 3 to 5.
    sink.removeListener(&twice);
    sink.DoAutoRestore();
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> hold(lock);
        return log.size() == 5;
    }));
    // The listeners write to the log from another thread, so the lock is held while the log is
    // compared.
    std::lock_guard<std::mutex> hold(lock);
    EXPECT_EQ(log, (std::vector<std::string>{"first:3", "twice:3", "twice:3", "first:2", "twice:2"}));
}

TEST(DownloadSinks, RecordsNobodyTakesAreFreed) {
    SoftwareDownload download("XRAL-SW Download");
    auto& withThread = static_cast<ZonrDownloadEvents2&>(download.Sink(1));
    std::mutex lock;
    std::vector<std::string> log;
    KindListener gone("gone", lock, log);
    withThread.addListener(&gone, 0);
    // With its only listener gone, the sink has nobody to hand the record to. The queue must still
    // drain, or unwanted records would pile up.
    withThread.removeListener(&gone);
    withThread.BootDownloadComplete();
    ASSERT_TRUE(WaitFor([&] { return withThread.QueuedRecords() == 0; }));
    EXPECT_TRUE(log.empty());

    // A sink whose thread never started frees what it queued when it goes.
    auto* idle = new ZonrDownloadEvents3(&download);
    idle->MIDownloadProgress(10);
    idle->MIDownloadStatus(1, 2);
    EXPECT_EQ(idle->QueuedRecords(), 2u);
    EXPECT_FALSE(idle->IsRunning());
    delete idle;
}

TEST(DownloadSinks, SinksAnswerOnlyTheirOwnInterface) {
    SoftwareDownload download("XRAL-SW Download");
    for (int i = 0; i < 3; ++i) {
        ZonrDownloadEvents& sink = download.Sink(i);
        void* found = nullptr;
        EXPECT_EQ(sink.SinkUnknown()->QueryInterface(sink.SinkIid(), &found), kora::com::S_OK);
        EXPECT_EQ(found, sink.SinkUnknown());
        EXPECT_EQ(sink.SinkUnknown()->QueryInterface(kora::com::IUnknown::kIID, &found), kora::com::S_OK);
        // Asks for the next sink's interface, wrapping round so that sink 2 asks for that of sink
        // 0. Sharing a base class must not make one sink answer for another.
        EXPECT_EQ(sink.SinkUnknown()->QueryInterface(download.Sink((i + 1) % 3).SinkIid(), &found),
                  kora::com::E_NOINTERFACE);
        // AddRef answers 1 even after two successful queries, and Release answers 0 without ending
        // the sink: sink 0 is used again in the last round. Its life therefore depends on the
        // SoftwareDownload and not on the reference count.
        EXPECT_EQ(sink.SinkUnknown()->AddRef(), 1u);
        EXPECT_EQ(sink.SinkUnknown()->Release(), 0u);
    }
}

// A text log in a file of its own; its lines once stopped.
class FileLog {
  public:
    // The process id in the name keeps test processes that run side by side out of each other's
    // files. Name, level mask and text logging are all set before StartLog.
    FileLog()
        : m_Name("C:\\download_" + std::to_string(getpid()) + ".txt"),
          m_Path(kora::win32::WindowsToNativePath(m_Name)) {
        m_Log.SetFileName(m_Name.c_str());
        m_Log.SetLevelMask(0xFFFF);
        m_Log.SetTextLogging(true);
        m_Log.StartLog();
    }
    // Runs before m_Log is destroyed, so the file is removed while the log object still exists,
    // which a POSIX system allows even for an open file.
    ~FileLog() { std::filesystem::remove(m_Path); }
    DataLogFileHandler* get() { return &m_Log; }
    // Every line is flushed as it is written.
    std::string Text() {
        std::ifstream in(m_Path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

  private:
    std::string m_Name;
    std::filesystem::path m_Path;
    DataLogFileHandler m_Log;
};

// Whether `lines` appear in `text` in this order.
bool InOrder(const std::string& text, const std::vector<std::string>& lines, std::string& missing) {
    // The search goes on after the end of each match, so other text may stand between the lines,
    // and a line listed twice must occur twice. In the text "a b a" the list a, b, a is found, but
    // b, a, a is not, and missing is then the second a.
    std::size_t at = 0;
    for (const std::string& line : lines) {
        const std::size_t found = text.find(line, at);
        if (found == std::string::npos) {
            missing = line;
            return false;
        }
        at = found + line.size();
    }
    return true;
}

using SoftwareDownloadTest = PhoneServerTest;

TEST_F(SoftwareDownloadTest, WithoutAnAgentEachThreadsSubscriptionEndsInEPointer) {
    FileLog log;
    SoftwareDownload download("XRAL-SW Download");
    download.SetLog(log.get());
    // No agent has been set, so the subscription fails, but connect does not raise: it keeps the
    // port text and leaves the failure in ErrorText, with 80004003, the code of E_POINTER.
    download.connect(7);
    EXPECT_EQ(download.PortText(), "COM7");
    EXPECT_FALSE(download.IsSubscribed());
    const std::string text = download.ErrorText();
    // Searching backwards from position 0 can only match at the start, so this checks the
    // beginning of the text and leaves what follows the code open.
    EXPECT_EQ(
        text.rfind("SoftwareDownload::connectToConnectionPointImpl - COM exception thrown. Error\n\a\tCode = "
                   "80004003\n",
                   0),
        0u)
        << text;
    // A failed subscription does not stop the sinks' threads, so events fired directly at the
    // sinks in the tests below are still handled.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(download.Sink(i).IsRunning());
    std::string missing;
    const std::string logged = log.Text();
    EXPECT_TRUE(InOrder(logged, {"SoftwareDownload::connect( iComPort = COM7"}, missing))
        << missing << logged;
}

TEST_F(SoftwareDownloadTest, WithTheToolsAgentTheSinksAreAdvisedAndUnadvised) {
    FileLog log;
    {
        SoftwareDownload download("XRAL-SW Download");
        download.SetLog(log.get());
        // Must come before connect, which is where the sinks are subscribed to the agent.
        download.SetDownloadAgentForTesting(tool.DownloadAgent());
        download.connect(5);
        EXPECT_TRUE(download.IsSubscribed());
        EXPECT_FALSE(download.HasError()) << download.ErrorText();
        // FireDownload answers how many sinks it reached. Version 1 goes to Sink(0) and version 3
        // to Sink(2), which are the two queues waited for afterwards.
        EXPECT_EQ(tool.FireDownload(
                      1,
                      [](kora::com::IUnknown* sink) {
                          static_cast<MorvelDownloadAgentLib::IMorvelDownloadEvents*>(sink)->DownloadEvent(
                              1, 0, 50, 3, 4096, u"image.mbn");
                      }),
                  1u);
        EXPECT_EQ(
            tool.FireDownload(
                3,
                [](kora::com::IUnknown* sink) {
                    static_cast<MorvelDownloadAgentLib::IMorvelDownloadEvents3*>(sink)->MIDownloadComplete();
                }),
            1u);
        ASSERT_TRUE(WaitFor(
            [&] { return download.Sink(0).QueuedRecords() == 0 && download.Sink(2).QueuedRecords() == 0; }));
        // Leaves a little time for a record that has been taken off the queue but may still be in
        // the middle of being written.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (int version = 1; version <= 3; ++version)
        EXPECT_EQ(tool.FireDownload(version, [](kora::com::IUnknown*) {}), 0u) << "version " << version;
    // The sinks' threads run side by side: each sink's lines are in order.
    const std::string text = log.Text();
    std::string missing;
    EXPECT_TRUE(InOrder(
        text, {" Event: SWD_downloadEvent", "    Status: 1", "%Complete: 50", "      Data: image.mbn"},
        missing))
        << missing;
    // Looked for on its own, not in the ordered list, because it comes from another sink and may
    // land before, between or after the lines of the first.
    EXPECT_NE(text.find(" Event: SWD_MIDownloadComplete"), std::string::npos) << text;
}

TEST_F(SoftwareDownloadTest, EventBorneErrorsSignalTheCompletionEvent) {
    using Fire = std::function<void(SoftwareDownload&)>;
    auto sink1 = [](SoftwareDownload& d) -> ZonrDownloadEvents1& {
        return static_cast<ZonrDownloadEvents1&>(d.Sink(0));
    };
    auto sink2 = [](SoftwareDownload& d) -> ZonrDownloadEvents2& {
        return static_cast<ZonrDownloadEvents2&>(d.Sink(1));
    };
    auto sink3 = [](SoftwareDownload& d) -> ZonrDownloadEvents3& {
        return static_cast<ZonrDownloadEvents3&>(d.Sink(2));
    };
    // Each row fires one event and names the error text it should leave. The texts are compared
    // exactly, "Mulitiple" included. Status 103 counts as an error in kinds 0 and 14 but not in
    // kind 6, and the words "Download aborted" in a loader name do not make kind 3 an error.
    struct Case {
        const char* name;
        Fire fire;
        std::string error;  // empty: none, and no signal
    };
    const Case cases[] = {
        {"kind 0, status 103 and error 5",
         [&](SoftwareDownload& d) { sink1(d).DownloadEvent(103, 5, 0, 0, 0, u""); },
         "Multiple Image Software Download Error.  Download Aborted."},
        {"kind 0, status 103", [&](SoftwareDownload& d) { sink1(d).DownloadEvent(103, 0, 0, 0, 0, u""); },
         "Download aborted"},
        {"kind 1 with an error", [&](SoftwareDownload& d) { sink1(d).NvBackupEvent(0, 1, 0, 9, u""); },
         "Mulitiple Image Software Download Error"},
        {"kind 2", [&](SoftwareDownload& d) { sink1(d).DoAutoRestore(); },
         "Error during auto restore, usually because NV version numbers do not match"},
        {"kind 14, status code 103", [&](SoftwareDownload& d) { sink3(d).MIDownloadStatus(103, 0); },
         "Multiple Image Software Download Error.  Download Aborted."},
        {"kind 3, whatever its loader",
         [&](SoftwareDownload& d) { sink1(d).ReportLoaderStatus(u"Download aborted", 1, 1); }, ""},
        {"kind 6", [&](SoftwareDownload& d) { sink2(d).BootDownloadStatus(103, 5); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoftwareDownload download("XRAL-SW Download");
        download.connect(5);
        // Called once before the event, so that what connect left behind is dealt with and a
        // signal seen later belongs to the row's own event.
        download.checkListenerError();
        c.fire(download);
        ASSERT_TRUE(WaitFor([&] {
            return download.Sink(0).QueuedRecords() == 0 && download.Sink(1).QueuedRecords() == 0 &&
                   download.Sink(2).QueuedRecords() == 0;
        }));
        // A row without an error has to wait out its whole limit, so it gets just 20 ms; a row
        // with one normally returns at once and may take up to two seconds on a slow machine.
        const DWORD signalled = WaitForSingleObject(download.CompletionEvent(), c.error.empty() ? 20 : 2000);
        EXPECT_EQ(signalled, c.error.empty() ? WAIT_TIMEOUT : WAIT_OBJECT_0);
        if (!c.error.empty()) {
            // An event after the error, before it is taken, signals again.
            sink2(download).BootDownloadProgress(1);
            EXPECT_EQ(WaitForSingleObject(download.CompletionEvent(), 2000), WAIT_OBJECT_0);
        }
        // The connect without an agent has already left an error text, so a row without an event
        // error compares against that text and not against an empty one. A row with an error must
        // replace it.
        const std::string before = download.ErrorText();
        download.checkListenerError();
        EXPECT_EQ(download.ErrorText(), c.error.empty() ? before : c.error);
    }
}

TEST_F(SoftwareDownloadTest, EachKindLogsItsLines) {
    // The lines must appear in the listed order, though others may come between them. A non-empty
    // absent text must not appear anywhere: kind 1 leaves out its data line when there is no data,
    // while kind 0 writes one even then.
    struct Case {
        const char* name;
        std::function<void(SoftwareDownload&)> fire;
        std::vector<std::string> lines;
        std::string absent;
    };
    auto s1 = [](SoftwareDownload& d) -> ZonrDownloadEvents1& {
        return static_cast<ZonrDownloadEvents1&>(d.Sink(0));
    };
    auto s2 = [](SoftwareDownload& d) -> ZonrDownloadEvents2& {
        return static_cast<ZonrDownloadEvents2&>(d.Sink(1));
    };
    auto s3 = [](SoftwareDownload& d) -> ZonrDownloadEvents3& {
        return static_cast<ZonrDownloadEvents3&>(d.Sink(2));
    };
    // The headers and the order are what the log really contains, odd ones included: kind 6 writes
    // the header of kind 5, and kind 14 puts the detail before the status although the event
    // passes the status first.
    const Case cases[] = {
        {"0",
         [&](SoftwareDownload& d) { s1(d).DownloadEvent(2, 0, 10, 4, 8, u""); },
         {"-----------------", " Event: SWD_downloadEvent", "    Status: 2", "     Error: 0", "%Complete: 10",
          "     Block: 4", "   Address: 8", "      Data: ", "   Context: 0"},
         ""},
        {"1 without data",
         [&](SoftwareDownload& d) { s1(d).NvBackupEvent(1, 0, 20, 550, u""); },
         {" Event: SWD_nvBackupEvent", "    Status: 1", "   NV Item: 550", "   Context: 0"},
         "      Data:"},
        {"1 with data",
         [&](SoftwareDownload& d) { s1(d).NvBackupEvent(1, 0, 20, 550, u"nv"); },
         {" Event: SWD_nvBackupEvent", "   NV Item: 550", "      Data: nv", "   Context: 0"},
         ""},
        {"3",
         [&](SoftwareDownload& d) { s1(d).ReportLoaderStatus(u"ldr", 1, 0); },
         {" Event: SWD_reportLoaderStatus", "    Loader name: ldr", "    Custom Loader: 1",
          "       Local File: 0"},
         ""},
        {"4",
         [&](SoftwareDownload& d) { s2(d).BootDownloadStart(u"flash", 64); },
         {" Event: SWD_bootDownloadStart", "    FLASH name: flash", "    Loader Size: 64"},
         ""},
        {"5",
         [&](SoftwareDownload& d) { s2(d).BootReportLoaderStatus(u"boot", 0, 1); },
         {" Event: SWD_bootReportLoaderStatus", "    Loader name: boot", "  Local File name: 1"},
         ""},
        {"6 with kind 5's header",
         [&](SoftwareDownload& d) { s2(d).BootDownloadStatus(7, 8); },
         {" Event: SWD_bootReportLoaderStatus", "    Status: 7", "    Detail: 8"},
         ""},
        {"7",
         [&](SoftwareDownload& d) { s2(d).BootDownloadProgress(99); },
         {" Event: SWD_bootDownloadProgress", "    Bytes written: 99"},
         ""},
        {"8",
         [&](SoftwareDownload& d) { s2(d).BootDownloadComplete(); },
         {" Event: SWD_bootDownloadComplete"},
         ""},
        {"9",
         [&](SoftwareDownload& d) { s3(d).MIReportLoaderStatus(u"mi", 1, 2); },
         {" Event: SWD_MIReportLoaderStatus", "    Loader name: mi", "   Local File name: 2"},
         ""},
        {"10",
         [&](SoftwareDownload& d) { s3(d).MIReportFlashStatus(u"nand"); },
         {" Event: SWD_MIReportFlashStatus", "    FLASH name: nand"},
         ""},
        {"11",
         [&](SoftwareDownload& d) { s3(d).MIStartDownload(1000, 3); },
         {" Event: SWD_MIStartDownload", "    Image Size: 1000", "    Image Type: 3"},
         ""},
        {"12",
         [&](SoftwareDownload& d) { s3(d).MIDownloadProgress(500); },
         {" Event: SWD_MIDownloadProgress", "    Bytes Written: 500"},
         ""},
        {"13",
         [&](SoftwareDownload& d) { s3(d).MIDownloadComplete(); },
         {" Event: SWD_MIDownloadComplete"},
         ""},
        {"14, detail before status",
         [&](SoftwareDownload& d) { s3(d).MIDownloadStatus(1, 2); },
         {" Event: SWD_MIDownloadStatus", "    Detail Code: 2", "    Status Code: 1"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileLog log;
        {
            // The download is destroyed at the end of this scope, before the log is read, while
            // the log itself lives on until the end of the round.
            SoftwareDownload download("XRAL-SW Download");
            download.SetLog(log.get());
            download.connect(5);
            c.fire(download);
            // The result is not checked here; if the queues failed to drain, the missing lines
            // would show up in the comparison below.
            WaitFor([&] {
                return download.Sink(0).QueuedRecords() == 0 && download.Sink(1).QueuedRecords() == 0 &&
                       download.Sink(2).QueuedRecords() == 0;
            });
        }
        const std::string text = log.Text();
        std::string missing;
        EXPECT_TRUE(InOrder(text, c.lines, missing)) << missing << "\n" << text;
        if (!c.absent.empty()) {
            EXPECT_EQ(text.find(c.absent), std::string::npos) << text;
        }
    }
}

TEST(SoftwareDownloadTimeOut, OnlyIdTwentyTwoIsKept) {
    FileLog log;
    SoftwareDownload download("XRAL-SW Download");
    download.SetLog(log.get());
    // The default is 600000 ms, which is ten minutes.
    EXPECT_EQ(download.DownloadTimeOut(), 600000);
    EXPECT_FALSE(download.ConfigureTimeOut(21, 5));
    EXPECT_FALSE(download.ConfigureTimeOut(23, 5));
    // Only id 22 is accepted; its neighbours 21 and 23 are refused and leave the value alone. Zero
    // is stored like any other number and does not bring the default back.
    EXPECT_TRUE(download.ConfigureTimeOut(22, 0));
    EXPECT_EQ(download.DownloadTimeOut(), 0);
    std::string missing;
    // A refused call logs its arguments first and the error after them. The lines for id 23 also
    // stand in the log, between the second and third entries here, and the ordered search passes
    // over them.
    EXPECT_TRUE(InOrder(log.Text(),
                        {"XRAL_ConfigureTimeOut( eTimeOutId = 21, iNewValue_ms = 5)",
                         "XRAL_ConfigureTimeOut() -- Error, invalid ID.",
                         "XRAL_ConfigureTimeOut( eTimeOutId = 22, iNewValue_ms = 0)"},
                        missing))
        << missing;
}

}  // namespace
