/*
 * Reads calibration CSV text into per-configuration, per-path tables and answers loss queries from
 * them by interpolation. Parse walks the text line by line, keeps each point with its line number
 * in a temporary map, and stops at the first bad line. Once the text is read, it sorts each path's
 * points, looks for repeated frequencies and only then fills the tables. Loss depends on that
 * work: it passes a stored list straight to InterpolateLoss, which needs the list sorted and
 * non-empty.
 */
#include "PathLossTables.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <system_error>

namespace kora::pathloss {

namespace {

// Must agree with kHeaderText. The array's size is also the field count demanded of each data
// line, while the "4" in that error message is a literal to be changed by hand.
constexpr std::string_view kHeader[] = {"configuration", "path", "frequency_mhz", "loss_db"};
constexpr const char* kHeaderText = "configuration,path,frequency_mhz,loss_db";

// Carriage return counts as blank because lines are cut at '\n' alone, so the text of a CRLF file
// still matches. The result is a view into the caller's text.
std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Quotes have no special meaning, so a field cannot contain a comma. Empty fields are kept: "a,,b"
// gives three fields and "a," gives two, which lets the caller's count check notice a stray comma.
std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true) {
        const size_t comma = line.find(',', start);
        if (comma == std::string_view::npos) {
            fields.push_back(Trim(line.substr(start)));
            return fields;
        }
        fields.push_back(Trim(line.substr(start, comma - start)));
        start = comma + 1;
    }
}

// A field as it appears in an error text: quoted, and cut when it is long.
std::string Quote(std::string_view field) {
    constexpr size_t kShown = 40;
    std::string text = "'";
    text += field.substr(0, kShown);
    if (field.size() > kShown) {
        text += "...";
    }
    text += "'";
    return text;
}

// std::from_chars does not accept a leading plus. "+5" becomes "5", while a lone "+" is left as it
// is and fails to parse.
std::string_view SkipPlus(std::string_view field) {
    if (field.size() > 1 && field.front() == '+') {
        field.remove_prefix(1);
    }
    return field;
}

bool ParseWhole(std::string_view field, double& value) {
    field = SkipPlus(field);
    if (field.empty()) {
        return false;
    }
    const char* end = field.data() + field.size();
    const auto [ptr, ec] = std::from_chars(field.data(), end, value, std::chars_format::general);
    // from_chars stops at the first character it can't use, so "12.5x" yields 12.5 with ptr short
    // of the end and is refused. It also accepts "inf" and "nan", which isfinite turns away.
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

// The type of `value` selects this overload. "1.0" fails because parsing stops at the point, and a
// number too large for int64_t fails through ec.
bool ParseWhole(std::string_view field, int64_t& value) {
    field = SkipPlus(field);
    if (field.empty()) {
        return false;
    }
    const char* end = field.data() + field.size();
    const auto [ptr, ec] = std::from_chars(field.data(), end, value, 10);
    return ec == std::errc() && ptr == end;
}

std::string FormatNumber(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.10g", value);
    return buffer;
}

}  // namespace

std::string FormatInteger(int64_t value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value));
    return buffer;
}

// Between two points the loss follows a straight line: with 2 dB at 1000 MHz and 4 dB at 2000 MHz,
// 1500 MHz gives 2 + 2 * (500 / 1000) = 3 dB. A single point is both front and back, so the two
// early returns serve it.
double InterpolateLoss(const std::vector<LossPoint>& points, double freqMHz) {
    if (freqMHz <= points.front().freqMHz) {
        return points.front().lossDb;
    }
    if (freqMHz >= points.back().freqMHz) {
        return points.back().lossDb;
    }
    // The first point above the frequency; there is one below it as well.
    const auto upper = std::upper_bound(points.begin(), points.end(), freqMHz,
                                        [](double f, const LossPoint& p) { return f < p.freqMHz; });
    const LossPoint& hi = *upper;
    const LossPoint& lo = *(upper - 1);
    // Above zero, since hi lies strictly above freqMHz and lo at or below it.
    const double span = hi.freqMHz - lo.freqMHz;
    return lo.lossDb + (hi.lossDb - lo.lossDb) * ((freqMHz - lo.freqMHz) / span);
}

bool PathLossTables::Parse(const std::string& text, const std::string& source, PathLossTables& out,
                           std::string& error) {
    struct Origin {
        LossPoint point;
        size_t line;
    };
    std::map<std::string, std::map<int64_t, std::vector<Origin>>> tables;

    std::string_view rest(text);
    // A UTF-8 byte order mark would otherwise stick to the first field, and the header comparison
    // would fail.
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") {
        rest.remove_prefix(3);
    }

    const auto fail = [&](size_t lineNo, const std::string& what) {
        error = source + ":" + FormatInteger(static_cast<int64_t>(lineNo)) + ": " + what;
        return false;
    };

    bool headerSeen = false;
    size_t points = 0;
    size_t lineNo = 0;
    while (!rest.empty()) {
        // Counted before blank and comment lines are skipped, so reported numbers match the file.
        ++lineNo;
        const size_t newline = rest.find('\n');
        std::string_view line = rest.substr(0, newline);
        rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);

        const std::string_view trimmed = Trim(line);
        if (trimmed.empty() || trimmed.front() == '#') {
            continue;
        }
        if (trimmed.find('\0') != std::string_view::npos) {
            return fail(lineNo, "the line holds a NUL character (not a text file?)");
        }
        const std::vector<std::string_view> fields = SplitFields(trimmed);

        if (!headerSeen) {
            bool same = fields.size() == std::size(kHeader);
            // A wrong field count leaves `same` false and the loop never runs, which keeps the
            // index inside kHeader.
            for (size_t i = 0; same && i < fields.size(); ++i) {
                same = fields[i] == kHeader[i];
            }
            if (!same) {
                return fail(lineNo, std::string("expected the header line '") + kHeaderText + "', found " +
                                        Quote(trimmed));
            }
            // The header is matched once. A second copy further down is read as data and refused
            // for its path field, "path".
            headerSeen = true;
            continue;
        }

        if (fields.size() != std::size(kHeader)) {
            return fail(lineNo, "expected 4 fields (" + std::string(kHeaderText) + "), found " +
                                    FormatInteger(static_cast<int64_t>(fields.size())));
        }
        const std::string_view configuration = fields[0];
        if (configuration.empty()) {
            return fail(lineNo, "empty configuration");
        }
        int64_t path = 0;
        // The range is checked in 64 bits, so 2147483648 parses and is then refused instead of
        // wrapping.
        if (!ParseWhole(fields[1], path) || path < 0 || path > MAX_PATH) {
            return fail(lineNo,
                        "invalid path " + Quote(fields[1]) + " (a whole number from 0 to 2147483647)");
        }
        double freq = 0.0;
        if (!ParseWhole(fields[2], freq) || !(freq > 0.0)) {
            return fail(lineNo, "invalid frequency " + Quote(fields[2]) + " (a number of MHz above 0)");
        }
        double loss = 0.0;
        if (!ParseWhole(fields[3], loss) || loss < 0.0) {
            return fail(lineNo, "invalid loss " + Quote(fields[3]) +
                                    " (a number of dB, at least 0: losses are attenuation)");
        }

        // Entries are created only after every field has passed, so no configuration is without a
        // path and no path without a point.
        tables[std::string(configuration)][path].push_back({{freq, loss}, lineNo});
        ++points;
    }

    if (!headerSeen) {
        error = source + ": missing the header line '" + kHeaderText + "'";
        return false;
    }
    if (points == 0) {
        error = source + ": no calibration points";
        return false;
    }

    // Sort each path by frequency (file order among equals) and refuse a
    // frequency given twice; the earliest repeat in the file is reported.
    PathLossTables result;
    size_t repeatLine = 0;
    std::string repeatText;
    for (auto& [configuration, paths] : tables) {
        auto& target = result.m_Tables[configuration];
        for (auto& [path, origins] : paths) {
            // Line numbers are unique, so the tie-break gives a total order and std::sort need not
            // be stable.
            std::sort(origins.begin(), origins.end(), [](const Origin& a, const Origin& b) {
                return a.point.freqMHz < b.point.freqMHz ||
                       (a.point.freqMHz == b.point.freqMHz && a.line < b.line);
            });
            std::vector<LossPoint> sorted;
            sorted.reserve(origins.size());
            for (size_t i = 0; i < origins.size(); ++i) {
                if (i > 0 && origins[i].point.freqMHz == origins[i - 1].point.freqMHz &&
                    (repeatLine == 0 || origins[i].line < repeatLine)) {
                    repeatLine = origins[i].line;
                    repeatText = "duplicate frequency " + FormatNumber(origins[i].point.freqMHz) +
                                 " MHz for path " + FormatInteger(path) + " of configuration '" +
                                 configuration + "' (first on line " +
                                 FormatInteger(static_cast<int64_t>(origins[i - 1].line)) + ")";
                }
                sorted.push_back(origins[i].point);
            }
            target.emplace(path, std::move(sorted));
        }
    }
    if (repeatLine != 0) {
        return fail(repeatLine, repeatText);
    }
    // Each failing return comes before this move, so `out` keeps its earlier tables on error.
    out = std::move(result);
    return true;
}

// Names match exactly, including case. `lossDb` is written only when the result is Ok.
PathLossTables::Lookup PathLossTables::Loss(const std::string& configuration, int64_t path, double freqMHz,
                                            double& lossDb) const {
    const auto config = m_Tables.find(configuration);
    if (config == m_Tables.end()) {
        return Lookup::UnknownConfiguration;
    }
    const auto points = config->second.find(path);
    if (points == config->second.end()) {
        return Lookup::UnknownPath;
    }
    lossDb = InterpolateLoss(points->second, freqMHz);
    return Lookup::Ok;
}

// Returns copies in the map's ascending order, not in file order.
std::vector<std::string> PathLossTables::Configurations() const {
    std::vector<std::string> names;
    names.reserve(m_Tables.size());
    for (const auto& entry : m_Tables) {
        names.push_back(entry.first);
    }
    return names;
}

}  // namespace kora::pathloss
