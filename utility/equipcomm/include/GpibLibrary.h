#pragma once
// The binding of the GPIB library: the nine calls the GPIB controller makes,
// bound by name at their first use, with the process-wide status words of the
// last call.
//
// The library is the file that KORA_GPIB_LIBRARY names, or libkora_gpib.so (our
// stand-in, found beside this library); a vendor's GPIB library fits when it
// exports the calls of kora/gpib.h and the status words user_ibsta, user_iberr
// and user_ibcntl. It is loaded the first time a call needs it, and the three
// status words are looked up then; when it does not load or lacks one of them
// it is released and counts as absent, and a later call tries again. Each
// call's entry point is looked up by name at its first use and kept.
//
// After every call the library's status words are copied into ibsta, iberr,
// ibcnt and ibcntl (ibcnt and ibcntl both from user_ibcntl). A missing library
// or entry point sets ibsta to ERR, iberr to EDVR and ibcnt and ibcntl to the
// system's last error code, and the call returns ibsta (ibdev -1) without
// doing anything.
//
// The status words are process-wide and describe the last call of any
// thread; they are atomic, so reading them while another thread calls is
// safe. LastCount and LastError give the count and the error code of the
// calling thread's own last call.

#include <atomic>
#include <cstdint>
#include <string>

class CGpibLibrary {
  public:
    static CGpibLibrary& Instance();

    int ibask(int ud, int option, int* value);
    int ibclr(int ud);
    int ibdev(int board, int pad, int sad, int tmo, int eot, int eos);
    int ibln(int ud, int pad, int sad, short* listen);
    int ibonl(int ud, int value);
    int ibrd(int ud, void* buffer, long count);
    int ibrsp(int ud, char* statusByte);
    int ibtmo(int ud, int code);
    int ibwrt(int ud, const void* buffer, long count);

    // The status words of the last call (of any thread).
    int Ibsta() const { return m_ibsta.load(); }
    int Iberr() const { return m_iberr.load(); }
    std::int32_t Ibcnt() const { return m_ibcnt.load(); }
    std::int32_t Ibcntl() const { return m_ibcntl.load(); }
    // ibcntl and iberr of the calling thread's last call.
    static std::int32_t LastCount();
    static int LastError();

    // The library file that is bound: KORA_GPIB_LIBRARY, else libkora_gpib.so.
    static std::string LibraryName();

    struct Binding;

  private:
    CGpibLibrary();
    template <class Function, class... Args>
    int Call(int index, int failure, Args... args);
    void CopyStatus();
    void SetMissing();

    Binding* m_binding;
    std::atomic<int> m_ibsta{0};
    std::atomic<int> m_iberr{0};
    std::atomic<std::int32_t> m_ibcnt{0};
    std::atomic<std::int32_t> m_ibcntl{0};
};
