// The name a mistyped one was probably meant to be, for "did you mean
// build?".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The name among names closest to typed (fewest single-character edits, a
// swap of two neighbours counting as one), when it is close enough to be a
// slip: at most one edit when up to four characters were typed, two for more
// one. Leading dashes and letter case count for nothing; a word of fewer than
// three letters is too short to guess from.
std::optional<std::string> nearestName(std::string_view typed,
                                       const std::vector<std::string>& names);

// "; did you mean build?" for the nearest name, or nothing.
std::string didYouMean(std::string_view typed, const std::vector<std::string>& names);

}  // namespace cli
