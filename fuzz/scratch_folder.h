// A folder of the fuzzer's own for readers that take a path: in memory
// (/dev/shm) where there is one, removed when the process ends.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace fuzz_scratch {

// The folder, made on the first call.
const std::string& folder();

// Writes bytes as folder()/name and returns its path. Aborts when it cannot:
// a fuzzer that cannot write its input tests nothing.
std::string writeFile(const std::string& name, std::span<const uint8_t> bytes);

}  // namespace fuzz_scratch
