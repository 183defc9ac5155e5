// Reading an input whole, within a bound: what a command reads into memory
// is never larger than the most it can use, whatever the path names (a
// folder, a device that never ends, a file of gigabytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace input {

// Says what is wrong with the input, naming it: "book.toml: a folder, not a
// file".
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws Error when path cannot be opened as a file to read: missing, a
// folder, or refused by the system.
void checkReadable(const std::string& path);

// The whole file, of at most maxBytes; what names the kind of file in the
// error for a larger one ("a manifest"). Pipes and devices are read up to
// the bound too. Throws Error.
std::vector<uint8_t> readFile(const std::string& path, size_t maxBytes, const std::string& what);

}  // namespace input
