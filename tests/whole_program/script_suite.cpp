/*
 * Holds the table of script cases and makes each one ready to run. A case carries functions that
 * write its book and its script; prepare calls them in a fresh scratch folder, rewrites the
 * snapshot paths, and has folio-pack render the page each snapshot should show. After the caller
 * has run the viewer, differingPixels compares a taken picture with its expected one.
 */
#include "script_suite.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "test_books.h"
#include "tests/support/scratch_folder.h"
#include "tools/png/png_image.h"

namespace script_suite {

namespace {

const std::filesystem::path TOUR = std::filesystem::path(FOLIO_SOURCE_DIR) / "examples/tour";

// A click as a person makes it: on the link's middle, held for two ticks.
std::string clickAt(int x, int y) {
    return "move " + std::to_string(x) + " " + std::to_string(y) +
           "\nwait 16\npress\nwait 2\nrelease\nwait 16\n";
}

void runOrThrow(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    // A command ended by a signal has no exit status, so that is tested first; both kinds of
    // failure throw.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("failed: " + command);
    }
}

std::string quoted(const std::string& path) {
    // Single quotes keep spaces and dollar signs from the shell; the path itself must hold no
    // single quote.
    return "'" + path + "'";
}

void writeTwoPageBook(const std::string& data) {
    // writeBook takes the folder and names the file itself, hence the parent of data.
    test_books::writeBook(std::filesystem::path(data).parent_path().string(),
                          test_books::twoPageBook());
}

void buildTheTour(const std::string& data) {
    runOrThrow(std::string(FOLIO_PACK_EXECUTABLE) + " build " +
               quoted((TOUR / "book.toml").string()) + " -o " + quoted(data));
}

std::string twoPageScript() {
    const test_books::Rect a = test_books::PAGE0_LINK;
    const test_books::Rect b = test_books::PAGE1_LINK;
    return "wait 2\nsnapshot first.png\n" + clickAt((a.x1 + a.x2) / 2, (a.y1 + a.y2) / 2) +
           "snapshot second.png\n" + clickAt((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2) +
           "snapshot back.png\nkey\n";
}

// The sample book's tour as it is shipped, with one snapshot before its last
// line, the key that ends it.
std::string demoScript() {
    std::ifstream in(TOUR / "demo.script");
    std::stringstream text;
    text << in.rdbuf();
    std::string script = text.str();
    const size_t lastKey = script.rfind("\nkey");
    if (lastKey == std::string::npos) {
        throw std::runtime_error("demo.script does not end on a key");
    }
    // Inserting after the newline found keeps the snapshot on its own line: "wait 2\nkey\n" has
    // the match at 6, and the insertion at 7 gives "wait 2\nsnapshot end.png\nkey\n".
    return script.insert(lastKey + 1, "snapshot end.png\n");
}

// The script's text with every snapshot made absolute, in folder, and a wait
// after each that gives the window time to be looked at.
std::string absoluteSnapshots(const std::string& script, const std::string& folder) {
    std::istringstream lines(script);
    std::string out;
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("snapshot ", 0) == 0) {
            // "snapshot " is 9 characters, so substr(9) is the file name, which must be relative:
            // with folder /w, "snapshot end.png" becomes "snapshot /w/end.png".
            out += "snapshot " + folder + "/" + line.substr(9) + "\nwait 64\n";
        } else {
            out += line + "\n";
        }
    }
    return out;
}

}  // namespace

const std::vector<ScriptCase>& scriptCases() {
    // Built once, so the reference stays valid. The entries hold function pointers: no book is
    // built and no script read until prepare runs the case.
    static const std::vector<ScriptCase> cases = {
        {"TwoPagesThereAndBack",
         writeTwoPageBook,
         twoPageScript,
         {{"first.png", 0}, {"second.png", 1}, {"back.png", 0}}},
        {"TheSampleBooksTour", buildTheTour, demoScript, {{"end.png", 0}}},
    };
    return cases;
}

PreparedCase prepare(const ScriptCase& scriptCase) {
    PreparedCase prepared;
    prepared.scratch = std::make_shared<test_support::ScratchFolder>("script-" + scriptCase.name);
    prepared.folder = prepared.scratch->string();
    prepared.book = prepared.folder + "/book";
    std::filesystem::create_directories(prepared.book);
    const std::string data = prepared.book + "/data";
    // The book must exist before the loop below, which renders its pages.
    scriptCase.writeBook(data);
    prepared.script = prepared.folder + "/script";
    std::ofstream(prepared.script) << absoluteSnapshots(scriptCase.script(), prepared.folder);
    for (const Snapshot& snapshot : scriptCase.snapshots) {
        prepared.taken.push_back(prepared.folder + "/" + snapshot.file);
        // Named by page, so snapshots of the same page share one file: first.png and back.png both
        // expect expected-page-0.png, rendered twice.
        const std::string expected =
            prepared.folder + "/expected-page-" + std::to_string(snapshot.page) + ".png";
        runOrThrow(std::string(FOLIO_PACK_EXECUTABLE) + " render " + quoted(data) + " --page " +
                   std::to_string(snapshot.page) + " -o " + quoted(expected));
        // taken and expected grow together; the same index in both belongs to one snapshot.
        prepared.expected.push_back(expected);
    }
    return prepared;
}

long differingPixels(const std::string& path, const std::string& expected) {
    png::Image got;
    png::Image want;
    try {
        got = png::read(path);
        want = png::read(expected);
    } catch (const std::exception&) {
        // Not 0, so a snapshot that was never written can't pass for a match.
        return -1;
    }
    if (got.width != want.width || got.height != want.height) {
        return -1;
    }
    long differing = 0;
    // Four bytes a pixel; the fourth, alpha, is not compared.
    for (size_t i = 0; i < got.rgba.size(); i += 4) {
        const bool same = got.rgba[i] == want.rgba[i] && got.rgba[i + 1] == want.rgba[i + 1] &&
                          got.rgba[i + 2] == want.rgba[i + 2];
        differing += same ? 0 : 1;
    }
    return differing;
}

}  // namespace script_suite
