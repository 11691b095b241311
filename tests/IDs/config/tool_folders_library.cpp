// A tiny shared library holding the algorithm library's variant of the
// framework constants (the tool folders only), so a test can load it under a
// root of its choice and watch the folders appear, or fail to, at load.

#include "FrameworkConfig_IDs.h"
#include "kora_export.h"

extern "C" KORA_EXPORT const std::string* test_ids_tool_folder() {
    return &FrameworkConfigIDs::ToolFolder;
}
