// Fuzz target of the Falvo plug-in's reply scanner and value readers: any
// bytes a tester sends are scanned and read without a crash or an overrun.
//   * The scanner ends a reply where a scanner written here from the wire
//     rule does, and fed the same bytes in pieces (as a socket hands them
//     over) it ends at the same place.
//   * The groups and numbers of a reply are those of the reference reader of
//     fuzz_numbers.h: every piece read whole in the C locale or marked -999.
//   * The index of the largest value stays in its range and names a largest.
// Input: three control bytes, then the reply. The first seeds the sizes of
// the pieces; the second and third give the range of the largest-value index
// and how many numbers a reader asks for.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FalvoPrograms.h"
#include "FalvoTransport.h"
#include "fuzz_numbers.h"
#include "kora_test/log_capture.h"

namespace {

using instrument_fuzz::AnswerPieces;
using instrument_fuzz::Same;

// The end of a reply as the wire rule has it: the first line feed outside a
// definite-length block ('#', a digit d, d length digits, that many bytes;
// "#0" has no length digits). A '#' without a digit, or with a length digit
// that is no digit, is a plain character. npos while the bytes so far leave
// the end open.
std::size_t ReferenceEnd(std::string_view bytes) {
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (bytes[at] == '\n')
            return at;
        if (bytes[at] != '#') {
            ++at;
            continue;
        }
        if (at + 1 == bytes.size())
            return std::string_view::npos;
        if (!isDigit(bytes[at + 1])) {
            ++at;
            continue;
        }
        const std::size_t digits = static_cast<std::size_t>(bytes[at + 1] - '0');
        const std::string_view lengthText = bytes.substr(at + 2, digits);
        bool plain = false;
        for (const char c : lengthText)
            plain = plain || !isDigit(c);
        if (plain) {
            ++at;
            continue;
        }
        if (lengthText.size() < digits)
            return std::string_view::npos;
        std::size_t length = 0;
        for (const char c : lengthText)
            length = length * 10 + static_cast<std::size_t>(c - '0');
        at += 2 + digits + length;
    }
    return std::string_view::npos;
}

std::string Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\n\r");
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t\n\r") - first + 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    const std::uint8_t pieceSeed = data[0];
    const std::uint8_t range = data[1];
    const std::uint8_t asked = data[2];
    const std::string reply(reinterpret_cast<const char*>(data) + 3, size - 3);

    // ---- the scanner: whole, and fed in pieces ----
    const std::size_t expected = ReferenceEnd(reply);
    falvo::ReplyScanner whole;
    const std::size_t end = whole.FindEnd(reply);
    FUZZ_CHECK(end == expected);
    FUZZ_CHECK(end == std::string_view::npos || (end < reply.size() && reply[end] == '\n'));
    // Scanning again finds the same end: the position kept is the end's.
    FUZZ_CHECK(whole.FindEnd(reply) == end);
    falvo::ReplyScanner pieces;
    std::size_t have = 0;
    std::size_t found = std::string_view::npos;
    unsigned state = pieceSeed | 1u;
    while (found == std::string_view::npos && have < reply.size()) {
        state = state * 1103515245u + 12345u;
        have = std::min(reply.size(), have + 1 + (state >> 16) % 17);
        found = pieces.FindEnd(std::string_view(reply).substr(0, have));
    }
    FUZZ_CHECK(found == end);

    // ---- the groups of a reply and their numbers ----
    const std::vector<kora::instrument::AnswerNumbers> groups = falvo::Values_ParseGroups(reply);
    const std::string text = Trimmed(reply);
    std::vector<std::string> expectedGroups;
    if (!text.empty()) {
        for (std::size_t start = 0;;) {
            const std::size_t semicolon = text.find(';', start);
            expectedGroups.push_back(
                text.substr(start, semicolon == std::string::npos ? semicolon : semicolon - start));
            if (semicolon == std::string::npos)
                break;
            start = semicolon + 1;
        }
    }
    FUZZ_CHECK(groups.size() == expectedGroups.size());
    kora_test::LogCapture log;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const kora::instrument::AnswerNumbers& numbers = groups[g];
        const auto reference = AnswerPieces(expectedGroups[g]);
        FUZZ_CHECK(numbers.size() == reference.size());
        bool wholeGroup = true;
        for (std::size_t i = 0; i < reference.size(); ++i) {
            FUZZ_CHECK(Same(numbers[i], instrument_fuzz::PieceOr999(reference, i)));
            wholeGroup = wholeGroup && reference[i].has_value();
        }
        FUZZ_CHECK(numbers[reference.size()] == -999.0);
        FUZZ_CHECK(numbers.Whole() == wholeGroup);
        const std::size_t count = asked % 32;
        FUZZ_CHECK(numbers.Require(log.helper, count, "Reply") ==
                   instrument_fuzz::HoldsNumbers(reference, count));
    }

    // ---- the largest value of a range of the first group ----
    std::vector<double> values;
    if (!groups.empty()) {
        for (std::size_t i = 0; i < groups[0].size(); ++i)
            values.push_back(groups[0][i]);
    }
    const int n = static_cast<int>(values.size());
    // The ranges the callers give start inside the values.
    if (n > 0) {
        const int first = (range & 0x0F) % n;
        const int last = (range >> 4) - 2;
        int index = -1;
        falvo::Index_OfMax(values, first, last, index);
        const int top = std::max(first, std::min(last, n - 1));
        FUZZ_CHECK(index >= first && index <= top);
        for (int i = first; i <= top; ++i) {
            FUZZ_CHECK(!(values[static_cast<std::size_t>(i)] > values[static_cast<std::size_t>(index)]));
            // The first of equal largest values.
            if (i < index)
                FUZZ_CHECK(!(values[static_cast<std::size_t>(i)] == values[static_cast<std::size_t>(index)]));
        }
    }

    // ---- a status into a reliability ----
    if (!groups.empty()) {
        int reliability = -1;
        FUZZ_CHECK(
            falvo::Reliability_FromStatus(kora::instrument::SaturatedInt32(groups[0][0]), reliability));
        FUZZ_CHECK(reliability == 0 || reliability == 1 || reliability == 4 || reliability == 6 ||
                   reliability == 8);
    }
    return 0;
}
