// The report sink of the application exception in a library that carries the
// repository and the UI manager, installed while the library loads: a modal
// error box unless the repository's "suppressModalDlg" is true, then always an
// error line through the UI manager.

#include "ApplicationException.h"
#include "FrameworkConfig_IDs.h"
#include "GlobalRepository.h"
#include "UIManager.h"
#include "kora/win32_window.h"

namespace {

class FrameworkExceptionReporter final : public IApplicationExceptionReporter {
  public:
    bool IsModalDialogSuppressed() override {
        GetUIManager();
        IGlobalRepository* repository = GetGlobalRepository();
        return repository->Exists(FrameworkConfigIDs::suppressModalDlg) &&
               repository->GetBool(FrameworkConfigIDs::suppressModalDlg);
    }

    void ShowModalError(const std::string& text) override {
        // No caption: the box shows the host application's default title.
        kora::win32::MessageBoxA(nullptr, text.c_str(), nullptr, kora::win32::MB_OK | kora::win32::MB_ICONERROR);
    }

    void LogError(const std::string& text, bool newline) override { GetUIManager()->LogError(text, newline); }
};

struct ReporterInstallation {
    FrameworkExceptionReporter reporter;
    ReporterInstallation() { SetApplicationExceptionReporter(&reporter); }
    ~ReporterInstallation() {
        if (GetApplicationExceptionReporter() == &reporter)
            SetApplicationExceptionReporter(nullptr);
    }
    ReporterInstallation(const ReporterInstallation&) = delete;
    ReporterInstallation& operator=(const ReporterInstallation&) = delete;
};

const ReporterInstallation g_installation;

}  // namespace
