// The VISA library binding (see VisaLibrary.h).
#include "VisaLibrary.h"

#include <cstdlib>
#include <iterator>

#include "LazyLibrary.h"

namespace {

// Each value is the index of its name in kEntryNames and is what Call passes to Resolve, so both
// lists must keep the same order: kClear is 5 and the sixth name is "viClear". A new entry goes
// before kEntryCount, which sizes the array.
enum Entry { kOpenDefaultRM, kOpen, kClose, kRead, kWrite, kClear, kSetAttribute, kGetAttribute, kEntryCount };
constexpr const char* kEntryNames[kEntryCount] = {"viOpenDefaultRM", "viOpen",  "viClose",        "viRead",
                                                  "viWrite",         "viClear", "viSetAttribute", "viGetAttribute"};

constexpr char kLibraryVariable[] = "KORA_VISA_LIBRARY";
constexpr char kVendorLibrary[] = "libvisa.so";
constexpr char kStandInLibrary[] = "libkora_visa.so";

}  // namespace

struct CVisaLibrary::Binding {
    CLazyLibrary library{std::vector<const char*>(std::begin(kEntryNames), std::end(kEntryNames)), [] {
                             // Names are tried in order and the first library that loads is used;
                             // a null handle reports that none did.
                             for (const std::string& name : LibraryNames()) {
                                 if (kora::win32::HMODULE module = kora::win32::LoadLibraryA(name.c_str()))
                                     return module;
                             }
                             return kora::win32::HMODULE{};
                         }};
};

CVisaLibrary& CVisaLibrary::Instance() {
    // The static is initialised once even with concurrent first calls. Since it is never deleted,
    // destructors that run at process exit can still make VISA calls through it.
    static CVisaLibrary* instance = new CVisaLibrary();  // kept to the end of the process
    return *instance;
}

CVisaLibrary::CVisaLibrary() : m_binding(new Binding()) {}

std::vector<std::string> CVisaLibrary::LibraryNames() {
    // A non-empty variable replaces both default names, so if that library fails to load there is
    // no fallback; a variable set to an empty text counts as unset.
    const char* name = std::getenv(kLibraryVariable);
    if (name != nullptr && *name != '\0')
        return {name};
    return {kVendorLibrary, kStandInLibrary};
}

// Function must be given explicitly and match the entry's real signature, since the cast from
// FARPROC removes all type checking; Args are deduced.
template <class Function, class... Args>
ViStatus CVisaLibrary::Call(int index, Args... args) {
    const kora::win32::FARPROC entry = m_binding->library.Resolve(static_cast<std::size_t>(index));
    // An unresolved entry becomes an ordinary VISA error status, so callers handle it through the
    // same check as a failed instrument call.
    if (entry == nullptr)
        return VI_ERROR_LIBRARY_NFOUND;
    return reinterpret_cast<Function>(entry)(args...);
}

ViStatus CVisaLibrary::viOpenDefaultRM(ViPSession defaultRM) {
    return Call<ViStatus (*)(ViPSession)>(kOpenDefaultRM, defaultRM);
}
ViStatus CVisaLibrary::viOpen(ViSession session, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout,
                              ViPSession instrument) {
    return Call<ViStatus (*)(ViSession, ViConstRsrc, ViAccessMode, ViUInt32, ViPSession)>(kOpen, session, name, mode,
                                                                                         timeout, instrument);
}
ViStatus CVisaLibrary::viClose(ViObject object) {
    return Call<ViStatus (*)(ViObject)>(kClose, object);
}
// The bytes read are not null-terminated, so a caller treating them as text must use returnCount.
ViStatus CVisaLibrary::viRead(ViSession instrument, ViBuf buffer, ViUInt32 count, ViPUInt32 returnCount) {
    return Call<ViStatus (*)(ViSession, ViBuf, ViUInt32, ViPUInt32)>(kRead, instrument, buffer, count, returnCount);
}
ViStatus CVisaLibrary::viWrite(ViSession instrument, ViConstBuf buffer, ViUInt32 count, ViPUInt32 returnCount) {
    return Call<ViStatus (*)(ViSession, ViConstBuf, ViUInt32, ViPUInt32)>(kWrite, instrument, buffer, count,
                                                                         returnCount);
}
ViStatus CVisaLibrary::viClear(ViSession instrument) {
    return Call<ViStatus (*)(ViSession)>(kClear, instrument);
}
ViStatus CVisaLibrary::viSetAttribute(ViObject object, ViAttr attribute, ViAttrState value) {
    return Call<ViStatus (*)(ViObject, ViAttr, ViAttrState)>(kSetAttribute, object, attribute, value);
}
// The pointer is untyped because attributes differ in width; the caller must supply a variable of
// the type that the attribute has.
ViStatus CVisaLibrary::viGetAttribute(ViObject object, ViAttr attribute, void* value) {
    return Call<ViStatus (*)(ViObject, ViAttr, void*)>(kGetAttribute, object, attribute, value);
}
