#pragma once
// The binding of the VISA library: the eight calls of kora/visa.h, bound by
// name at their first use.
//
// The library is the file KORA_VISA_LIBRARY names when it is set (nothing else
// is tried then); otherwise a vendor's libvisa.so when the loader finds one,
// else our stand-in libkora_visa.so. It is loaded the first time a call needs
// it; when none loads, the call returns VI_ERROR_LIBRARY_NFOUND without doing
// anything, so a VISA transport fails as when its resource manager does not
// open, and a later call tries again. Each entry point is looked up by name at
// its first use and kept; a missing one also gives VI_ERROR_LIBRARY_NFOUND.

#include <string>
#include <vector>

#include "kora/visa.h"

class CVisaLibrary {
  public:
    static CVisaLibrary& Instance();

    ViStatus viOpenDefaultRM(ViPSession defaultRM);
    ViStatus viOpen(ViSession session, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout, ViPSession instrument);
    ViStatus viClose(ViObject object);
    ViStatus viRead(ViSession instrument, ViBuf buffer, ViUInt32 count, ViPUInt32 returnCount);
    ViStatus viWrite(ViSession instrument, ViConstBuf buffer, ViUInt32 count, ViPUInt32 returnCount);
    ViStatus viClear(ViSession instrument);
    ViStatus viSetAttribute(ViObject object, ViAttr attribute, ViAttrState value);
    ViStatus viGetAttribute(ViObject object, ViAttr attribute, void* value);

    // The library names tried, in order.
    static std::vector<std::string> LibraryNames();

    struct Binding;

  private:
    CVisaLibrary();
    template <class Function, class... Args>
    ViStatus Call(int index, Args... args);

    Binding* m_binding;
};
