// Fuzz target of the layer's JSON: any bytes are read, searched for a few
// names, written and read back. Whatever the input, nothing may crash, read
// out of bounds or exceed the reader's limits. The writer may normalise a
// tree read from garbage, but once written and read back its text must stay
// the same through a further read and write.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Wenk_Json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    JSON_DATA document;
    if (!document.Read(text)) {
        return 0;
    }
    int number = 0;
    bool flag = false;
    for (const char* name : {"cmd", "diagId", "nvItemNameOrId", "index", "enableHDLCOnly", ""}) {
        (void)document.GetValueText(name);
        (void)document.GetInt(name, number);
        (void)document.GetBool(name, flag);
    }
    std::string written;
    document.Write(written);
    JSON_DATA again;
    if (!again.Read(written)) {
        return 0;
    }
    std::string rewritten;
    again.Write(rewritten);
    JSON_DATA third;
    if (third.Read(rewritten)) {
        std::string last;
        third.Write(last);
        if (last != rewritten) {
            std::abort();
        }
    }
    return 0;
}
