// kora-run: the sequencer host of the station on Linux.
#include <iostream>
#include <string>
#include <vector>

#include "kora/runner/ConsoleText.h"
#include "kora/runner/Options.h"

int main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    try {
        return kora::runner::Main(args, std::cout, std::cerr);
    } catch (const std::exception& e) {
        std::cerr << "kora-run: internal error: " << kora::runner::ConsoleText(e.what()) << '\n';
    } catch (...) {
        std::cerr << "kora-run: internal error\n";
    }
    // Both handlers fall through to this line, so an exception that escapes Main ends the program
    // with exit code 3, the value of kExitError, and not in std::terminate.
    return 3;
}
