#pragma once
// Files a simulator program writes for the test that started it: written
// under a temporary name and renamed into place, so that a reader polling
// for the file never sees half of it.

#include <cstdio>
#include <fstream>
#include <string>

namespace kora::sim {

inline bool WriteFileWhole(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << text;
        if (!out)
            return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace kora::sim
