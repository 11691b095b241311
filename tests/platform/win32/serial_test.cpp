// Serial ports over a pseudo-terminal pair.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "kora/win32_pty.h"
#include "kora/win32_serial.h"
#include "kora/win32_sync.h"
#include "kora/win32_thread.h"

namespace {

using namespace std::chrono_literals;
using kora::win32::PseudoTerminal;
using Clock = std::chrono::steady_clock;

// The handle is opened overlapped with share mode 0, yet most tests pass a null OVERLAPPED and
// expect each call to be finished when it returns. A failed open gives INVALID_HANDLE_VALUE, not
// null, and the caller closes what it gets.
HANDLE OpenPort(const char* name) {
    return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                       nullptr);
}

// All values are milliseconds. A read may take multiplier x requested bytes + constant in total,
// and the write pair works the same way; zeros mean no limit. ASSERT_TRUE leaves only this helper
// when it fails, so the calling test still runs on.
void SetTimeouts(HANDLE port, DWORD interval, DWORD multiplier, DWORD constant, DWORD writeMultiplier = 0,
                 DWORD writeConstant = 0) {
    COMMTIMEOUTS timeouts{interval, multiplier, constant, writeMultiplier, writeConstant};
    ASSERT_TRUE(SetCommTimeouts(port, &timeouts));
}

// The line settings of the handset library's own port: 8N1, no flow control.
DCB HandsetDcb(DWORD baud) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    dcb.BaudRate = baud;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = 1;
    // Parity checking is on while the parity itself is NOPARITY. The line test expects INPCK to
    // stay clear for this pair, and the even parity test expects it set.
    dcb.fParity = 1;
    dcb.fOutxCtsFlow = 0;
    dcb.fOutxDsrFlow = 0;
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fDsrSensitivity = 0;
    dcb.fTXContinueOnXoff = 1;
    dcb.fOutX = 0;
    dcb.fInX = 0;
    dcb.fErrorChar = 0;
    dcb.fNull = 0;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fAbortOnError = 0;
    return dcb;
}

// Reads the settings through a second descriptor on the slave side, so a test sees what reached
// the terminal and not just what GetCommState reports.
termios LineOf(const PseudoTerminal& pty) {
    termios settings{};
    // O_NOCTTY keeps the pty from becoming the controlling terminal of the test process, and
    // O_NONBLOCK keeps the open from waiting for a carrier.
    const int fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    tcgetattr(fd, &settings);
    ::close(fd);
    return settings;
}

// Makes one ReadFile call and does not loop, so the result shows exactly where a time-out mode
// ended the read. An empty string is a successful read of no bytes; a failed one gives "<failed>"
// so that the two can't be confused.
std::string ReadAll(HANDLE port, DWORD size) {
    std::string buffer(size, '\0');
    DWORD got = 0;
    if (!ReadFile(port, buffer.data(), size, &got, nullptr))
        return "<failed>";
    buffer.resize(got);
    return buffer;
}

TEST(Win32Serial, OpensByPortNameExclusively) {
    PseudoTerminal pty("COM7");
    // Each spelling must lead to the same port: with or without the device prefix, in lower case,
    // and with a trailing colon. The handle is closed in each round because the next open would
    // otherwise be denied.
    for (const char* name : {"\\\\.\\COM7", "COM7", "com7", "\\\\.\\COM7:"}) {
        HANDLE port = OpenPort(name);
        ASSERT_NE(port, INVALID_HANDLE_VALUE) << name;
        // One open handle per port, in this process or another.
        EXPECT_EQ(OpenPort("\\\\.\\COM7"), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        EXPECT_TRUE(CloseHandle(port));
    }
    struct Case {
        const char* name;
        DWORD error;
    };
    // A usable port name without a device behind it is reported as not found, while a name outside
    // the supported form is not supported at all. COM0 and COM65536 belong to the second group,
    // COM8 to the first.
    const Case cases[] = {
        {"\\\\.\\COM8", ERROR_FILE_NOT_FOUND},
        {"COM0", ERROR_NOT_SUPPORTED},
        {"COM65536", ERROR_NOT_SUPPORTED},
        {"C:\\log.txt", ERROR_NOT_SUPPORTED},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OpenPort(c.name), INVALID_HANDLE_VALUE) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    // COM7 exists and its last handle is closed, so neither a missing device nor sharing explains
    // this failure. A port can be opened but not created.
    EXPECT_EQ(CreateFileA("COM7", GENERIC_READ, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Win32Serial, AMappedDeviceThatVanishedIsNotFound) {
    // The name is known here but its path is not, and the caller gets the same error as for a name
    // that was never mapped.
    SetSerialPortDevice("COM9", "/dev/kora-no-such-device");
    EXPECT_EQ(OpenPort("COM9"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // The failed open leaves the mapping in place, so it is taken out by hand before later tests
    // run.
    RemoveSerialPortDevice("COM9");
}

TEST(Win32Serial, HandsetLineSettingsReachTheLine) {
    PseudoTerminal pty("COM3");
    HANDLE port = OpenPort("\\\\.\\COM3");
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    // The opening sequence of the handset library.
    EXPECT_TRUE(SetupComm(port, 4096, 4096));
    COMMPROP properties{};
    properties.wPacketLength = 64;
    EXPECT_TRUE(GetCommProperties(port, &properties));
    // The receive queue size is the one SetupComm asked for just before.
    EXPECT_EQ(properties.dwCurrentRxQueue, 4096u);
    // Reads return at once with what has arrived; a write of n bytes may take n x 1 + 50 ms.
    SetTimeouts(port, MAXDWORD, 0, 0, 1, 50);
    // Two speeds in a row show that the second call replaces the first setting, which a single
    // speed could not tell from a default.
    for (DWORD baud : {CBR_115200, CBR_19200}) {
        DCB dcb{};
        ASSERT_TRUE(GetCommState(port, &dcb));
        // The block just fetched is overwritten whole; the fetch is there for the order of calls
        // and its own success.
        dcb = HandsetDcb(baud);
        ASSERT_TRUE(SetCommState(port, &dcb)) << baud;
        const termios line = LineOf(pty);
        // DCB holds the speed as a plain number, termios as a B constant, so the expected value is
        // chosen by hand.
        EXPECT_EQ(cfgetospeed(&line), baud == CBR_115200 ? B115200 : B19200);
        EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
        EXPECT_EQ(line.c_iflag & (IXON | IXOFF | INPCK), 0u);
        EXPECT_EQ(line.c_lflag & (ICANON | ECHO), 0u) << "raw";
        DCB back{};
        ASSERT_TRUE(GetCommState(port, &back));
        EXPECT_EQ(back.BaudRate, baud);
        EXPECT_EQ(back.ByteSize, 8);
        EXPECT_EQ(back.fRtsControl, RTS_CONTROL_ENABLE);
    }
    EXPECT_TRUE(EscapeCommFunction(port, SETRTS));
    EXPECT_TRUE(EscapeCommFunction(port, CLRDTR));
    // Both start as the opposite of what is expected, so a call that succeeded without filling
    // them in would fail the checks below.
    bool rts = false, dtr = true;
    ASSERT_TRUE(kora::win32::SerialControlLines(port, &rts, &dtr));
    EXPECT_TRUE(rts);
    EXPECT_FALSE(dtr);
    EXPECT_FALSE(EscapeCommFunction(port, 77));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(PurgeComm(port, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR));
    CloseHandle(port);
}

TEST(Win32Serial, OtherLineSettingsAndRefusedOnes) {
    PseudoTerminal pty("COM4");
    HANDLE port = OpenPort("COM4");
    // Starts from the accepted handset block and changes the fields under test, turning on both
    // kinds of flow control.
    DCB dcb = HandsetDcb(CBR_9600);
    dcb.ByteSize = 7;
    dcb.Parity = EVENPARITY;
    dcb.StopBits = TWOSTOPBITS;
    dcb.fOutxCtsFlow = 1;
    dcb.fOutX = 1;
    dcb.fInX = 1;
    ASSERT_TRUE(SetCommState(port, &dcb));
    const termios line = LineOf(pty);
    EXPECT_EQ(cfgetospeed(&line), B9600);
    // A pty keeps 8 data bits without parity whatever it is told; the rest holds.
    EXPECT_EQ(line.c_cflag & (CSTOPB | CRTSCTS), static_cast<tcflag_t>(CSTOPB | CRTSCTS));
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF | INPCK), static_cast<tcflag_t>(IXON | IXOFF | INPCK));
    DCB back{};
    ASSERT_TRUE(GetCommState(port, &back));
    // The pty itself does not hold 7 bits with even parity, so these values can't come from the
    // line: the port has to remember the block it was given.
    EXPECT_EQ(back.ByteSize, 7);
    EXPECT_EQ(back.Parity, EVENPARITY);
    EXPECT_EQ(back.StopBits, TWOSTOPBITS);

    struct Case {
        const char* what;
        DWORD baud;
        BYTE size;
        BYTE stop;
    };
    // Each row differs from an accepted block in one respect. One and a half stop bits go with 5
    // data bits only, so with 8 the pair is refused although each value exists.
    const Case refused[] = {
        {"14400 baud", CBR_14400, 8, ONESTOPBIT},
        {"256000 baud", CBR_256000, 8, ONESTOPBIT},
        {"9 data bits", CBR_9600, 9, ONESTOPBIT},
        {"1.5 stop bits with 8 data bits", CBR_9600, 8, ONE5STOPBITS},
    };
    for (const Case& c : refused) {
        DCB bad = HandsetDcb(c.baud);
        bad.ByteSize = c.size;
        bad.StopBits = c.stop;
        EXPECT_FALSE(SetCommState(port, &bad)) << c.what;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.what;
    }
    DCB kept{};
    GetCommState(port, &kept);
    // The speed still comes from the first accepted block; had the 14400 or 256000 row been stored
    // before its check, it would show here.
    EXPECT_EQ(kept.BaudRate, CBR_9600) << "a refused block changes nothing";
    CloseHandle(port);
}

TEST(Win32Serial, BytesPassBothWaysUnchanged) {
    PseudoTerminal pty("COM5");
    HANDLE port = OpenPort("COM5");
    SetTimeouts(port, MAXDWORD, 0, 0, 1, 50);
    std::string frame;
    // All 256 byte values include the ones a terminal normally acts on, such as 3, 4, 10, 13, 17
    // and 19. No SetCommState is made in this test, so opening the port must already leave the
    // line raw.
    for (int i = 0; i < 256; ++i)
        frame.push_back(static_cast<char>(i));
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(port, frame.data(), static_cast<DWORD>(frame.size()), &written, nullptr));
    EXPECT_EQ(written, frame.size());
    EXPECT_EQ(pty.ReadExactly(frame.size(), 2s), frame);

    ASSERT_TRUE(pty.Write(frame));
    std::string received;
    const auto deadline = Clock::now() + 2s;
    // A read in this mode returns whatever part has arrived, possibly nothing, so the pieces are
    // joined until 256 bytes are there or two seconds have passed. A failed read would add its
    // marker text and spoil the comparison.
    while (received.size() < frame.size() && Clock::now() < deadline) {
        received += ReadAll(port, 1024);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(received, frame);
    CloseHandle(port);
}

TEST(Win32Serial, ReadTimeoutModes) {
    PseudoTerminal pty("COM6");
    HANDLE port = OpenPort("COM6");

    // Interval MAXDWORD, no totals: at once, with what is there.
    SetTimeouts(port, MAXDWORD, 0, 0);
    auto start = Clock::now();
    EXPECT_EQ(ReadAll(port, 16), "");
    EXPECT_LT(Clock::now() - start, 200ms);
    pty.Write("abc");
    // Gives the bytes time to cross the pty, since a read in this mode would not wait for them.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(ReadAll(port, 16), "abc");

    // A total time-out: what arrived by then.
    SetTimeouts(port, 0, 10, 100);
    pty.Write("xy");
    start = Clock::now();
    EXPECT_EQ(ReadAll(port, 5), "xy");
    // Only 2 of the 5 bytes ever come, so the read must last the full 150 ms; the bound leaves 10
    // ms of tolerance.
    EXPECT_GE(Clock::now() - start, 140ms) << "5 x 10 + 100 ms";

    // An interval time-out, counted from the first byte.
    SetTimeouts(port, 40, 0, 0);
    // With no total limit the read waits through the first 60 ms of silence, then ends 40 ms after
    // the last byte: about 100 ms in all. An interval counted from the call would end it at 40 ms
    // with nothing.
    kora::win32::JoinedThread writer([&] {
        std::this_thread::sleep_for(60ms);
        pty.Write("late");
    });
    start = Clock::now();
    EXPECT_EQ(ReadAll(port, 100), "late");
    EXPECT_GE(Clock::now() - start, 90ms);
    // The writer is finished before the time-outs change, so none of its bytes can fall into the
    // next case.
    writer.Join();

    // Interval and multiplier MAXDWORD: returns as soon as the first bytes come.
    SetTimeouts(port, MAXDWORD, MAXDWORD, 2000);
    kora::win32::JoinedThread soon([&] {
        std::this_thread::sleep_for(30ms);
        pty.Write("now");
    });
    start = Clock::now();
    EXPECT_EQ(ReadAll(port, 100), "now");
    // The limit for the first byte is 2000 ms, so ending below 1500 ms means the data ended the
    // read, not the clock.
    EXPECT_LT(Clock::now() - start, 1500ms);
    soon.Join();
    start = Clock::now();
    // The same mode with nothing sent: the constant now bounds the wait, and running out is a
    // success with zero bytes.
    SetTimeouts(port, MAXDWORD, MAXDWORD, 50);
    EXPECT_EQ(ReadAll(port, 100), "");
    EXPECT_GE(Clock::now() - start, 50ms);

    // No time-outs: until the buffer is full.
    SetTimeouts(port, 0, 0, 0);
    // The pause splits the data, so a read that returned with the first piece would give "12".
    kora::win32::JoinedThread pieces([&] {
        pty.Write("12");
        std::this_thread::sleep_for(30ms);
        pty.Write("345");
    });
    EXPECT_EQ(ReadAll(port, 5), "12345");
    pieces.Join();
    CloseHandle(port);
}

TEST(Win32Serial, WriteTimeoutReturnsTheCountWritten) {
    PseudoTerminal pty("COM10");
    HANDLE port = OpenPort("COM10");
    // The write multiplier is 0, so the limit is 100 ms whatever the size.
    SetTimeouts(port, MAXDWORD, 0, 0, 0, 100);
    const std::string big(1 << 20, 'w');  // more than a pty holds while nobody reads
    DWORD written = 0;
    const auto start = Clock::now();
    // Running out of time is still a success for the call. A caller must compare the count with
    // the size to notice a short write.
    EXPECT_TRUE(WriteFile(port, big.data(), static_cast<DWORD>(big.size()), &written, nullptr));
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, big.size());
    EXPECT_GE(Clock::now() - start, 100ms);
    CloseHandle(port);
}

TEST(Win32Serial, QueueCountsAndPurge) {
    PseudoTerminal pty("COM11");
    HANDLE port = OpenPort("COM11");
    SetTimeouts(port, MAXDWORD, 0, 0);
    pty.Write("1234567");
    COMSTAT status{};
    // Starts nonzero so that the later check for 0 proves the call wrote it.
    DWORD errors = 99;
    // Arrival is not immediate, so the count is polled, for about 200 ms at most, until all 7
    // bytes are queued.
    for (int i = 0; i < 100 && status.cbInQue < 7; ++i) {
        ASSERT_TRUE(ClearCommError(port, &errors, &status));
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(status.cbInQue, 7u);
    EXPECT_EQ(errors, 0u);
    EXPECT_EQ(status.cbOutQue, 0u);
    EXPECT_TRUE(PurgeComm(port, PURGE_RXCLEAR));
    // The error pointer may be null when only the status is wanted.
    ASSERT_TRUE(ClearCommError(port, nullptr, &status));
    EXPECT_EQ(status.cbInQue, 0u);
    EXPECT_EQ(ReadAll(port, 16), "");
    EXPECT_FALSE(PurgeComm(port, 0x100));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    CloseHandle(port);
}

TEST(Win32Serial, CloseWakesABlockedRead) {
    PseudoTerminal pty("COM12");
    HANDLE port = OpenPort("COM12");
    SetTimeouts(port, 0, 0, 0);  // a read that waits for its whole buffer
    std::atomic<BOOL> result{TRUE};
    std::atomic<DWORD> error{0};
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    // The last error belongs to the thread that made the call, so the reader stores its own before
    // it ends.
    kora::win32::JoinedThread reader([&] {
        char buffer[64];
        DWORD got = 0;
        // Set before the call and not after it, because the call blocks. The flag therefore proves
        // only that the thread runs, and the main thread sleeps further to let it reach the wait.
        started = true;
        result = ReadFile(port, buffer, sizeof buffer, &got, nullptr);
        error = GetLastError();
        done = true;
    });
    while (!started.load())
        std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(100ms);  // into its wait
    EXPECT_FALSE(done.load());
    const auto start = Clock::now();
    EXPECT_TRUE(CloseHandle(port));
    // The results are loaded after the join, when the reader has stored both of them.
    reader.Join();
    EXPECT_LT(Clock::now() - start, 500ms);
    EXPECT_FALSE(result.load());
    EXPECT_EQ(error.load(), ERROR_OPERATION_ABORTED);
    // The device was released with the handle.
    HANDLE again = OpenPort("COM12");
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
}

TEST(Win32Serial, PurgeAbortEndsAPendingRead) {
    PseudoTerminal pty("COM13");
    HANDLE port = OpenPort("COM13");
    SetTimeouts(port, 0, 0, 0);
    std::atomic<DWORD> error{0};
    std::atomic<bool> done{false};
    kora::win32::JoinedThread reader([&] {
        char buffer[8];
        DWORD got = 0;
        if (!ReadFile(port, buffer, sizeof buffer, &got, nullptr))
            error = GetLastError();
        done = true;
    });
    // An abort ends only a read already pending: repeat until one was.
    for (int i = 0; i < 200 && !done.load(); ++i) {
        std::this_thread::sleep_for(10ms);
        EXPECT_TRUE(PurgeComm(port, PURGE_RXABORT));
    }
    reader.Join();
    EXPECT_EQ(error.load(), ERROR_OPERATION_ABORTED);
    // The next read is not affected by the earlier abort.
    SetTimeouts(port, MAXDWORD, 0, 0);
    // Such a late purge must leave nothing behind, or this read would be aborted in its place.
    pty.Write("ok");
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(ReadAll(port, 8), "ok");
    CloseHandle(port);
}

TEST(Win32Serial, OverlappedCallsCompleteAtOnce) {
    PseudoTerminal pty("COM14");
    HANDLE port = OpenPort("COM14");
    SetTimeouts(port, MAXDWORD, 0, 0, 1, 50);
    // Manual reset, so the wait below does not consume the signal and GetOverlappedResult still
    // finds it set.
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    OVERLAPPED overlapped{};
    overlapped.hEvent = event;
    const char data[] = "ping";
    // The count pointer is null, so the number of bytes is available only through the OVERLAPPED.
    // The size is 4, which leaves out the terminating zero.
    ASSERT_TRUE(WriteFile(port, data, 4, nullptr, &overlapped));
    // A wait of 0 ms only polls: the event has to be set by the time WriteFile returns.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    DWORD count = 0;
    EXPECT_TRUE(GetOverlappedResult(port, &overlapped, &count, TRUE));
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(pty.ReadExactly(4, 1s), "ping");

    pty.Write("pong");
    std::this_thread::sleep_for(20ms);
    // The event is still set from the write. Without this reset the next poll would pass even if
    // the read never signalled it.
    ResetEvent(event);
    char buffer[16] = {};
    ASSERT_TRUE(ReadFile(port, buffer, sizeof buffer, nullptr, &overlapped));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(GetOverlappedResult(port, &overlapped, &count, TRUE));
    EXPECT_EQ(std::string(buffer, count), "pong");
    // Cancelling succeeds with nothing pending, since both operations are already complete.
    EXPECT_TRUE(CancelIo(port));
    CloseHandle(event);
    CloseHandle(port);
}

TEST(Win32Serial, AHungUpDeviceIsNotConnected) {
    PseudoTerminal pty("COM15");
    HANDLE port = OpenPort("COM15");
    SetTimeouts(port, MAXDWORD, 0, 0, 1, 50);
    pty.Hangup();
    char buffer[8];
    // Starts at 5 to show that a failed read also clears the count.
    DWORD got = 5;
    // Even the mode that returns at once must fail here. Zero bytes with success would look like a
    // line that is merely quiet.
    EXPECT_FALSE(ReadFile(port, buffer, sizeof buffer, &got, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(got, 0u);
    // A blocking read does not spin or hang either.
    SetTimeouts(port, 0, 0, 0);
    const auto start = Clock::now();
    EXPECT_FALSE(ReadFile(port, buffer, sizeof buffer, &got, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_FALSE(WriteFile(port, "x", 1, &got, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
    CloseHandle(port);
}

TEST(Win32Serial, ClosedHandleIsRefused) {
    PseudoTerminal pty("COM16");
    HANDLE port = OpenPort("COM16");
    // Nothing is opened afterwards, so the old value can't have been given to another object when
    // it is used below.
    CloseHandle(port);
    DWORD got = 0;
    char buffer[4];
    EXPECT_FALSE(ReadFile(port, buffer, sizeof buffer, &got, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(PurgeComm(port, PURGE_RXCLEAR));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
