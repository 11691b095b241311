#pragma once
// Symbols are hidden by default in every library of this project; what another
// library or the host must reach carries KORA_EXPORT. The same macro serves the
// library that defines the symbol and the code that uses it.
#define KORA_EXPORT __attribute__((visibility("default")))

// printf-style argument checking for the logging calls.
#define KORA_PRINTF_FORMAT(fmt_index, first_arg) __attribute__((format(printf, fmt_index, first_arg)))
