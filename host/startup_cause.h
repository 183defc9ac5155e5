// After a start-up failure the viewer has said what it says; the host adds
// the cause it can see from outside, if any.
#pragma once

#include <optional>
#include <string>

namespace host {

// One line (without "folio: " or newline) about the book's file "data": it is
// missing, not a file, unreadable or stamped with another time. nullopt when
// the file looks right to the host.
std::optional<std::string> dataFileCause(const std::string& book);

}  // namespace host
