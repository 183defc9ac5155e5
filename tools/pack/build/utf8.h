// UTF-8 to characters, for manifest text and PSF2 Unicode tables.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pack {

// Decodes the character that starts at text[at] and moves at past it.
// nullopt for a malformed sequence (at then moves one byte on).
std::optional<char32_t> nextCharacter(std::string_view text, size_t& at);

// "U+00E9 'é'": how an error names a character.
std::string describeCharacter(char32_t c);

}  // namespace pack
