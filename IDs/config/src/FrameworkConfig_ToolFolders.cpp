// The framework's tool folders, created while the library loads.
//
// The folders go through the Windows-path layer, which maps "C:\Vantor\" to
// "$KORA_ROOT/Vantor" and never names anything with a backslash. A failure is
// ignored, as on a machine where the folders exist or the drive is missing:
// loading must go on, so nothing here may throw out of the initialiser.

#include "FrameworkConfig_IDs.h"
#include "kora/win32_file.h"

namespace FrameworkConfigIDs {
namespace {

std::string CreateToolFolders() noexcept {
    std::string folder;  // built empty, given its value with the folders
    try {
        folder = ToolFolderPath;
        for (const char* path : TOOL_FOLDERS)
            static_cast<void>(kora::win32::CreateDirectoryA(path, nullptr));
    } catch (...) {
        // Out of memory while mapping a path: the folders are optional.
    }
    return folder;
}

}  // namespace

const std::string ToolFolder = CreateToolFolders();

}  // namespace FrameworkConfigIDs
