// One table of input scripts with the snapshots they must take, run by every
// front of folio: headless on the virtual clock, and in the window under Xvfb
// on the real clock. Each snapshot is taken where the pointer is hidden (after
// a page change, before the next move), so it must equal the page as
// folio-pack render draws it.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace script_suite {

struct Snapshot {
    std::string file;  // as the script names it, in the case's folder
    int page;          // what it shows
};

struct ScriptCase {
    std::string name;
    void (*writeBook)(const std::string& data);
    std::string (*script)();  // snapshot files relative to the case's folder
    std::vector<Snapshot> snapshots;
};

const std::vector<ScriptCase>& scriptCases();
// For the test runner's messages.
inline void PrintTo(const ScriptCase& scriptCase, std::ostream* out) {
    *out << scriptCase.name;
}

// A case made ready in a fresh folder: its book in folder/book, its script
// with absolute snapshot paths, the expected picture of each snapshot.
struct PreparedCase {
    std::shared_ptr<test_support::ScratchFolder> scratch;  // kept after a failure
    std::string folder;
    std::string book;
    std::string script;
    std::vector<std::string> taken;     // the snapshots' paths
    std::vector<std::string> expected;  // folio-pack render's picture of each
};
PreparedCase prepare(const ScriptCase& scriptCase);

// How many pixels of the picture at path differ from the one at expected (-1
// when either cannot be read or their sizes differ).
long differingPixels(const std::string& path, const std::string& expected);

}  // namespace script_suite
