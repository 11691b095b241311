// The GPIB library binding (see GpibLibrary.h).
#include "GpibLibrary.h"

#include <cstdlib>
#include <iterator>
#include <limits>

#include "LazyLibrary.h"
#include "kora/gpib.h"

namespace {

// Forwards GPIB calls to a library that is loaded at run time. Each ib* wrapper gives Call its
// entry index and function type; Call resolves the entry, runs it and has CopyStatus take over the
// library's status words, or has SetMissing record a driver error when the entry cannot be
// resolved. The status is kept twice: the members hold that of the latest call on whichever
// thread, the thread-local pair that of the calling thread. LastCount and LastError must therefore
// be read on the thread that made the call, before its next one.
enum Entry { kIbask, kIbclr, kIbdev, kIbln, kIbonl, kIbrd, kIbrsp, kIbtmo, kIbwrt, kEntryCount };
// The names stand in the order of Entry, because Call uses the enum value as the index into this
// list. A new entry must go to the same place in both.
constexpr const char* kEntryNames[kEntryCount] = {"ibask", "ibclr", "ibdev", "ibln", "ibonl",
                                                  "ibrd",  "ibrsp", "ibtmo", "ibwrt"};

constexpr char kDefaultLibrary[] = "libkora_gpib.so";
constexpr char kLibraryVariable[] = "KORA_GPIB_LIBRARY";

thread_local std::int32_t t_lastCount = 0;
thread_local int t_lastError = 0;

// Clamps instead of cutting bits off where long is wider than 32 bits: 3000000000 becomes
// 2147483647, not a negative count.
std::int32_t ToCount(long value) {
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

}  // namespace

// The loader lambda captures this, so a Binding must stay at the address where it was built;
// CGpibLibrary creates it on the heap and keeps a pointer to it.
struct CGpibLibrary::Binding {
    const int* ibsta = nullptr;
    const int* iberr = nullptr;
    const long* ibcntl = nullptr;
    CLazyLibrary library{std::vector<const char*>(std::begin(kEntryNames), std::end(kEntryNames)),
                         [this] { return Load(); }};

    // The library with its status words; null (and nothing held) when it does
    // not load or lacks one.
    kora::win32::HMODULE Load() {
        const std::string name = LibraryName();
        kora::win32::HMODULE loaded = kora::win32::LoadLibraryA(name.c_str());
        if (loaded == nullptr)
            return nullptr;
        const auto word = [&](const char* symbol) {
            return reinterpret_cast<const void*>(kora::win32::GetProcAddress(loaded, symbol));
        };
        const void* sta = word("user_ibsta");
        const void* err = word("user_iberr");
        const void* cntl = word("user_ibcntl");
        if (sta == nullptr || err == nullptr || cntl == nullptr) {
            // The error is saved and put back around FreeLibrary, so that the last error tells of
            // the failed symbol lookup and not of the unloading.
            const kora::win32::DWORD error = kora::win32::GetLastError();
            kora::win32::FreeLibrary(loaded);
            kora::win32::SetLastError(error);
            return nullptr;
        }
        // The pointers are set only once all three symbols are found and before the module is
        // returned, so an entry resolved from the module implies that CopyStatus can dereference
        // them.
        ibsta = static_cast<const int*>(sta);
        iberr = static_cast<const int*>(err);
        ibcntl = static_cast<const long*>(cntl);
        return loaded;
    }
};

CGpibLibrary& CGpibLibrary::Instance() {
    static CGpibLibrary* instance = new CGpibLibrary();  // kept to the end of the process
    return *instance;
}

CGpibLibrary::CGpibLibrary() : m_binding(new Binding()) {}

std::string CGpibLibrary::LibraryName() {
    const char* name = std::getenv(kLibraryVariable);
    // A variable that is set but empty counts as unset.
    return name != nullptr && *name != '\0' ? name : kDefaultLibrary;
}

std::int32_t CGpibLibrary::LastCount() {
    return t_lastCount;
}

int CGpibLibrary::LastError() {
    return t_lastError;
}

void CGpibLibrary::CopyStatus() {
    // These words belong to the library and may change under another thread's call, so each is
    // loaded atomically; the three together are not one snapshot.
    const long count = __atomic_load_n(m_binding->ibcntl, __ATOMIC_SEQ_CST);
    m_ibsta.store(__atomic_load_n(m_binding->ibsta, __ATOMIC_SEQ_CST));
    const int error = __atomic_load_n(m_binding->iberr, __ATOMIC_SEQ_CST);
    m_iberr.store(error);
    t_lastError = error;
    m_ibcnt.store(ToCount(count));
    m_ibcntl.store(ToCount(count));
    t_lastCount = ToCount(count);
}

void CGpibLibrary::SetMissing() {
    const auto error = static_cast<std::int32_t>(kora::win32::GetLastError());
    m_ibsta.store(kora::gpib::ERR);
    m_iberr.store(kora::gpib::EDVR);
    // With no library there is no transfer count, so the count members carry the system error
    // instead. The thread's own count becomes 0, so that no caller takes the error for bytes
    // moved.
    m_ibcnt.store(error);
    m_ibcntl.store(error);
    t_lastCount = 0;
    t_lastError = kora::gpib::EDVR;
}

template <class Function, class... Args>
int CGpibLibrary::Call(int index, int failure, Args... args) {
    const kora::win32::FARPROC entry = m_binding->library.Resolve(static_cast<std::size_t>(index));
    if (entry == nullptr) {
        SetMissing();
        // A failure value of 0 stands for "return the status word", which SetMissing has just set
        // to ERR; any other value is returned as it is.
        return failure == 0 ? m_ibsta.load() : failure;
    }
    const int result = reinterpret_cast<Function>(entry)(args...);
    CopyStatus();
    return result;
}

int CGpibLibrary::ibask(int ud, int option, int* value) {
    return Call<int (*)(int, int, int*)>(kIbask, 0, ud, option, value);
}
int CGpibLibrary::ibclr(int ud) {
    return Call<int (*)(int)>(kIbclr, 0, ud);
}
int CGpibLibrary::ibdev(int board, int pad, int sad, int tmo, int eot, int eos) {
    // ibdev returns a descriptor and not a status word, so its failure value is -1.
    return Call<int (*)(int, int, int, int, int, int)>(kIbdev, -1, board, pad, sad, tmo, eot, eos);
}
int CGpibLibrary::ibln(int ud, int pad, int sad, short* listen) {
    return Call<int (*)(int, int, int, short*)>(kIbln, 0, ud, pad, sad, listen);
}
int CGpibLibrary::ibonl(int ud, int value) {
    return Call<int (*)(int, int)>(kIbonl, 0, ud, value);
}
int CGpibLibrary::ibrd(int ud, void* buffer, long count) {
    return Call<int (*)(int, void*, long)>(kIbrd, 0, ud, buffer, count);
}
int CGpibLibrary::ibrsp(int ud, char* statusByte) {
    return Call<int (*)(int, char*)>(kIbrsp, 0, ud, statusByte);
}
int CGpibLibrary::ibtmo(int ud, int code) {
    return Call<int (*)(int, int)>(kIbtmo, 0, ud, code);
}
int CGpibLibrary::ibwrt(int ud, const void* buffer, long count) {
    return Call<int (*)(int, const void*, long)>(kIbwrt, 0, ud, buffer, count);
}
