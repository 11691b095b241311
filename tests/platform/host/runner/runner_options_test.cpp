// The command line of kora-run.
#include <gtest/gtest.h>

#include <sstream>

#include "kora/runner/Options.h"
#include "kora/runner/Station.h"

using namespace kora::runner;

namespace {

// Turns a refusal into its exact message, so one comparison checks both that ParseOptions threw
// InputError and what it said. An accepted command line yields "(accepted)", which differs from
// the expected messages; another exception type escapes and fails the test.
std::string UsageError(const std::vector<std::string>& args) {
    try {
        ParseOptions(args);
    } catch (const InputError& e) {
        return e.what();
    }
    return "(accepted)";
}

}  // namespace

TEST(RunnerOptions, ParsesEveryForm) {
    // Mixes the ways to give a value: as the next argument, after "=" on a long name, and joined
    // to the short letter as in -Lthree.
    const Options a = ParseOptions({"-o", "out", "--uut", "SN9", "--start-time=20260101_000000", "-L", "one",
                                    "--library-path=two", "-Lthree", "--check", "-v", "-q", "st.xml"});
    EXPECT_EQ(a.outputDir, "out");
    EXPECT_EQ(a.uut, "SN9");
    EXPECT_EQ(a.startTime, "20260101_000000");
    // Repeated library paths add up in command-line order, whichever spelling gave them.
    EXPECT_EQ(a.libraryPaths, (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_TRUE(a.check);
    EXPECT_TRUE(a.verbose);
    EXPECT_TRUE(a.quiet);
    EXPECT_EQ(a.stationFile, "st.xml");

    // After "--" nothing is read as an option, so a file name with a leading dash can be given.
    const Options b = ParseOptions({"--output-dir", "o2", "--", "-odd.xml"});
    EXPECT_EQ(b.outputDir, "o2");
    EXPECT_EQ(b.stationFile, "-odd.xml");
    EXPECT_FALSE(b.uut);
    EXPECT_EQ(ParseOptions({"st.xml"}).outputDir, "./kora-output");
    EXPECT_TRUE(ParseOptions({"--help"}).help);
    EXPECT_TRUE(ParseOptions({"--version"}).version);
}

TEST(RunnerOptions, UsageErrors) {
    EXPECT_EQ(UsageError({"--frobnicate", "st.xml"}),
              "kora-run: unknown option '--frobnicate' (see kora-run --help)");
    EXPECT_EQ(UsageError({"-x", "st.xml"}), "kora-run: unknown option '-x' (see kora-run --help)");
    EXPECT_EQ(UsageError({}), "kora-run: no station file given (see kora-run --help)");
    EXPECT_EQ(UsageError({"a.xml", "b.xml"}),
              "kora-run: one station file only (got 'a.xml' and 'b.xml') (see kora-run --help)");
    EXPECT_EQ(UsageError({"st.xml", "--uut"}), "kora-run: option --uut needs a value (see kora-run --help)");
    EXPECT_EQ(UsageError({"--check=yes", "st.xml"}),
              "kora-run: option --check takes no value (see kora-run --help)");
    // An empty argument still counts as a value, so this gets its own refusal instead of "needs a
    // value".
    EXPECT_EQ(UsageError({"-o", "", "st.xml"}), "kora-run: the output folder is empty (see kora-run --help)");
}

TEST(RunnerOptions, HelpNamesEveryOption) {
    std::ostringstream out, err;
    EXPECT_EQ(Main({"--help"}, out, err), 0);
    // The commas matter: a bare "-o" would also be found inside "--output-dir", and "-v" inside
    // "--verbose", so a missing short form would go unnoticed.
    for (const char* option : {"--output-dir", "-o,", "--uut", "--start-time", "--library-path", "-L,",
                               "--check", "--verbose", "-v,", "--quiet", "-q,", "--help", "--version"}) {
        EXPECT_NE(out.str().find(option), std::string::npos) << option;
    }
    EXPECT_TRUE(err.str().empty());
    std::ostringstream out2, err2;
    EXPECT_EQ(Main({"--bogus"}, out2, err2), 2);
    EXPECT_EQ(err2.str(), "kora-run: unknown option '--bogus' (see kora-run --help)\n");
}
