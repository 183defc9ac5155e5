// The machine-readable form of what a book holds and what is wrong with it,
// as docs/inspect-json.md describes it. inspect --json and check --json print
// these.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tools/pack/inspect/book_reader.h"
#include "tools/pack/inspect/finding.h"

namespace inspect {

// Raised when a documented field changes its meaning or goes away.
constexpr int JSON_SCHEMA_VERSION = 1;

nlohmann::ordered_json bookJson(const BookFile& file, const std::string& path);
nlohmann::ordered_json findingsJson(const std::vector<Finding>& findings);

// Palette index -> pixels of the picture that use it.
std::vector<int> paletteUse(const book::Page& page);

}  // namespace inspect
