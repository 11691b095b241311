#include "kora/runner/StationScan.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace kora::runner {

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

int Lines(std::string_view text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// An encoding name in upper case without '-' and '_' ("utf-8" -> "UTF8").
std::string Folded(std::string_view name) {
    std::string folded;
    for (char c : name) {
        if (c != '-' && c != '_')
            folded.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    return folded;
}

// `text` in `encoding`, as UTF-8 as far as it decodes (the parser stops where
// it cannot decode either). False when iconv does not know the encoding.
bool Decode(std::string_view text, const std::string& encoding, std::string& out) {
    iconv_t converter = ::iconv_open("UTF-8", encoding.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1))
        return false;
    out.clear();
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char buffer[16384];
    while (inLeft > 0) {
        char* put = buffer;
        size_t putLeft = sizeof buffer;
        const size_t result = ::iconv(converter, &in, &inLeft, &put, &putLeft);
        out.append(buffer, static_cast<size_t>(put - buffer));
        if (result == static_cast<size_t>(-1) && errno != E2BIG)
            break;
    }
    ::iconv_close(converter);
    return true;
}

// What the scan reads: the text as UTF-8 (or in an encoding that keeps the
// ASCII bytes of markup as they are), and the line its first byte is on.
struct ScanInput {
    std::string_view text;
    int firstLine = 1;
    std::string decoded;  // holds `text` when it had to be decoded
};

// The encoding named by the declaration of a text whose markup is ASCII, and
// where the declaration ends; nothing without a declaration or a name.
std::optional<std::pair<std::string, size_t>> DeclaredEncoding(std::string_view text) {
    const size_t bom = StartsWith(text, "\xEF\xBB\xBF") ? 3 : 0;
    if (!StartsWith(text.substr(bom), "<?xml"))
        return std::nullopt;
    const size_t end = text.find("?>", bom);
    if (end == std::string_view::npos)
        return std::nullopt;
    const std::string_view declaration = text.substr(bom, end - bom);
    size_t at = declaration.find("encoding");
    if (at == std::string_view::npos)
        return std::nullopt;
    at += 8;
    const auto skipBlanks = [&] {
        while (at < declaration.size() && (declaration[at] == ' ' || declaration[at] == '\t' ||
                                           declaration[at] == '\r' || declaration[at] == '\n'))
            ++at;
    };
    skipBlanks();
    if (at >= declaration.size() || declaration[at] != '=')
        return std::nullopt;
    ++at;
    skipBlanks();
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\''))
        return std::nullopt;
    const char quote = declaration[at++];
    const size_t close = declaration.find(quote, at);
    if (close == std::string_view::npos)
        return std::nullopt;
    return std::make_pair(std::string(declaration.substr(at, close - at)), end + 2);
}

// The text as the parser will read it. The first bytes choose the family as
// the parser does (byte order marks, the "<?" of a declaration in UTF-16 or
// UTF-32, EBCDIC); a text whose markup is ASCII is read as it stands, unless
// its declaration names another encoding than UTF-8, which is then decoded
// from the end of the declaration (the parser switches there too).
void ReadAsTheParser(std::string_view raw, ScanInput& input) {
    struct Family {
        std::string_view start;
        size_t skip;  // a byte order mark is not text
        const char* encoding;
    };
    static const Family kFamilies[] = {
        {std::string_view("\x00\x00\xFE\xFF", 4), 4, "UTF-32BE"},
        {std::string_view("\xFF\xFE\x00\x00", 4), 4, "UTF-32LE"},
        {std::string_view("\x00\x00\x00\x3C", 4), 0, "UTF-32BE"},
        {std::string_view("\x3C\x00\x00\x00", 4), 0, "UTF-32LE"},
        {std::string_view("\xFE\xFF", 2), 2, "UTF-16BE"},
        {std::string_view("\xFF\xFE", 2), 2, "UTF-16LE"},
        {std::string_view("\x00\x3C\x00\x3F", 4), 0, "UTF-16BE"},
        {std::string_view("\x3C\x00\x3F\x00", 4), 0, "UTF-16LE"},
        // The characters of markup are the same in every EBCDIC code page.
        {std::string_view("\x4C\x6F\xA7\x94", 4), 0, "IBM037"},
    };
    input.text = raw;
    input.firstLine = 1;
    for (const Family& family : kFamilies) {
        if (StartsWith(raw, family.start)) {
            if (Decode(raw.substr(family.skip), family.encoding, input.decoded))
                input.text = input.decoded;
            return;
        }
    }
    const auto declared = DeclaredEncoding(raw);
    if (!declared)
        return;
    const std::string name = Folded(declared->first);
    if (name.empty() || name == "UTF8")
        return;
    if (Decode(raw.substr(declared->second), declared->first, input.decoded)) {
        input.firstLine = 1 + Lines(raw.substr(0, declared->second));
        input.text = input.decoded;
    }
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The name of an element as written, cut to 64 bytes at a character boundary.
std::string NameOf(std::string_view name) {
    constexpr size_t kLimit = 64;
    if (name.size() <= kLimit)
        return std::string(name);
    size_t cut = kLimit;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(name.substr(0, cut));
}

}  // namespace

std::optional<CrowdedElement> FindCrowdedElement(std::string_view raw, size_t limit) {
    ScanInput input;
    ReadAsTheParser(raw, input);
    const std::string_view text = input.text;
    const size_t size = text.size();
    int line = input.firstLine;
    size_t at = 0;
    bool inElements = false;  // a start tag was seen: the prolog is over
    // Moves past the next `end` (or to the end of the text).
    const auto skipPast = [&](std::string_view end) {
        const size_t found = text.find(end, at);
        const size_t stop = found == std::string_view::npos ? size : found + end.size();
        line += Lines(text.substr(at, stop - at));
        at = stop;
    };
    while (at < size) {
        const size_t open = text.find('<', at);
        if (open == std::string_view::npos)
            break;
        line += Lines(text.substr(at, open - at));
        at = open;
        const std::string_view rest = text.substr(at);
        if (StartsWith(rest, "<!--")) {
            at += 4;
            skipPast("-->");
            continue;
        }
        if (StartsWith(rest, "<![CDATA[")) {
            at += 9;
            skipPast("]]>");
            continue;
        }
        if (StartsWith(rest, "<?")) {
            at += 2;
            skipPast("?>");
            continue;
        }
        if (!inElements && StartsWith(rest, "<!DOCTYPE"))
            return std::nullopt;  // the parser refuses the file there
        if (StartsWith(rest, "<!") || StartsWith(rest, "</")) {
            at += 2;
            continue;
        }
        // A start tag: its name, then its attributes up to the '>' outside
        // quoted values. The parser gives up on a tag at a '<', even inside
        // a value, and starts on a new tag there.
        inElements = true;
        ++at;
        const size_t nameStart = at;
        while (at < size && !IsBlank(text[at]) && text[at] != '>' && text[at] != '/' && text[at] != '<' &&
               text[at] != '=' && text[at] != '"' && text[at] != '\'')
            ++at;
        const std::string_view name = text.substr(nameStart, at - nameStart);
        size_t attributes = 0;
        char quote = 0;
        for (; at < size; ++at) {
            const char c = text[at];
            if (c == '<')
                break;
            if (c == '\n')
                ++line;
            if (quote != 0) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '=') {
                ++attributes;
            } else if (c == '>') {
                break;
            }
        }
        if (attributes > limit)
            return CrowdedElement{line, NameOf(name)};
        if (at < size && text[at] == '>')
            ++at;
    }
    return std::nullopt;
}

}  // namespace kora::runner
