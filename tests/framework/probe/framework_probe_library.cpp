// A test-only library carrying its own copy of the framework.

#include <string>

#include "ApplicationException.h"
#include "GlobalRepository.h"
#include "TestClass.h"
#include "UIManager.h"
#include "framework_probe.h"

namespace {

IGlobalRepository* Repository() {
    return GetGlobalRepository();
}

IUIManager* Manager() {
    return GetUIManager();
}

const char* Buffer(int stream) {
    // Static, so the characters behind the returned pointer outlive this call; one string serves
    // every stream, so asking for stream 2 overwrites the text handed out for stream 1.
    static std::string text;
    text = static_cast<CUIManagerV1_0*>(GetUIManager())->Buffer(static_cast<CUIManagerV1_0::Stream>(stream));
    return text.c_str();
}

void Report(const char* errorName, const char* text) {
    CApplicationException(errorName, text).Report();
}

void ThrowApp(const char* errorName) {
    throw CApplicationException(errorName, "thrown across", "tests\\framework\\probe", 9);
}

int CatchApp(void (*thrower)(const char*), const char* errorName) {
    try {
        thrower(errorName);
    } catch (const CApplicationException& e) {
        // A catch by type whose name differs also yields -1, the same answer as the catch-all, so
        // only 1 proves that both type and name came across.
        return e.GetErrorName() == errorName ? 1 : -1;
    } catch (...) {
        return -1;
    }
    return 0;
}

void SetGlobalParameter(const char* name, const char* value) {
    GlobalParameterTable()[name] = value;
}

// Entries match the fields of FrameworkProbe by position, so both must keep the same order.
const FrameworkProbe kProbe{&Repository, &Manager, &Buffer, &Report, &ThrowApp, &CatchApp, &SetGlobalParameter};

}  // namespace

const FrameworkProbe* framework_probe() {
    return &kProbe;
}
