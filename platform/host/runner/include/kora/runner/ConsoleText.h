#pragma once
// What the runner prints comes partly from outside: the station file, the
// command line and the plug-ins' messages. A terminal takes control characters
// in such text as commands (an ESC sequence recolours, moves the cursor or
// sets the window title) and a line break splits one message over lines, so
// everything printed goes through ConsoleText: the C0 controls (tab and line
// breaks included), DEL, the C1 controls (U+0080 to U+009F) and every byte
// that is not part of well-formed UTF-8 are written as \xNN, byte by byte;
// all else, backslashes included, is kept as it is.

#include <cstddef>
#include <string>
#include <string_view>

namespace kora::runner {

std::string ConsoleText(std::string_view text);

// ConsoleText of `text`, at most `limit` bytes long: when it is longer, it is
// cut before the character or escape that does not fit and "..." follows
// (the "..." within the limit). Blanks at either end are dropped first.
std::string ConsoleExcerpt(std::string_view text, size_t limit);

}  // namespace kora::runner
