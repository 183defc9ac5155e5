// After a start-up failure the viewer has said what it says; the host adds
// the cause it can see from outside, if any.
#pragma once

#include <optional>
#include <string>

namespace platform {
class Machine;
}

namespace host {

// One line (without "folio: " or newline) about the book's file "data": it is
// missing, not a file, unreadable or stamped with another time. nullopt when
// the file looks right to the host.
std::optional<std::string> dataFileCause(const std::string& book);

// One line about what the machine lacked, for a failure that "data" does not
// explain: memory (the first request refused), the VESA extension, a mouse.
// nullopt when none of them.
std::optional<std::string> machineCause(const platform::Machine& machine);

}  // namespace host
