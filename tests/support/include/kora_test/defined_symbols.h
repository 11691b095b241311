#pragma once
// The symbols a library defines, hidden ones included, as `nm --defined-only`
// lists them (empty when nm cannot read the file).

#include <cstdio>
#include <memory>
#include <string>

namespace kora_test {

inline std::string DefinedSymbols(const std::string& library) {
    std::string out;
    const std::string command = "nm --defined-only '" + library + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return out;
    char buffer[4096];
    for (std::size_t n = 0; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        out.append(buffer, n);
    return out;
}

}  // namespace kora_test
