// Input as a message repeats it. A message must stay one short line a
// terminal shows as it is, whatever the input held: a 100 MB line, escape
// sequences, a NUL, bytes that are not UTF-8.
#pragma once

#include <climits>
#include <cstddef>
#include <string>
#include <string_view>

namespace input {

// The most of an input's text a message repeats.
constexpr size_t MAX_QUOTED_BYTES = 80;

// text in quotes (double by default; a manifest's words take single ones),
// each control character (C0, DEL, C1), backslash, quote of that kind and
// byte that is not part of UTF-8 written as an escape (\n, \t, \", \\,
// \x1B), cut after maxBytes of text with "..." after the closing quote:
// "wait\tthree" or "aaaaaaaa"...
std::string quoted(std::string_view text, char quote = '"', size_t maxBytes = MAX_QUOTED_BYTES);

// Text as a message repeats it bare (a file's name, an option): as it stands
// unless it holds what quoted escapes, then escaped the same way without
// quotes; cut after maxBytes, by default the longest path the system takes.
std::string escaped(std::string_view text, size_t maxBytes = PATH_MAX);

}  // namespace input
