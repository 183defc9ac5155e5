// What a build stops at: the place (a manifest line or a file) and what is
// wrong there, already put into words for the user.
#pragma once

#include <stdexcept>
#include <string>

namespace pack {

struct BuildError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "book.toml:12: what" — the form every manifest error takes.
inline BuildError errorAt(const std::string& file, int line, const std::string& what) {
    return BuildError(file + ":" + std::to_string(line) + ": " + what);
}

}  // namespace pack
