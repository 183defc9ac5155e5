/*
 * Reads a book's TOML manifest into a Manifest and refuses it at the first mistake, naming the
 * file and line. readManifest loads the bytes and hands them to parseManifest, which lets toml++
 * build the tree and then has a Reader walk it: the [book] table first, then each [[page]] with
 * its buttons and areas. Reader's optional methods return nothing for an absent key but throw for
 * a present one of the wrong form, so a default never hides a mistake. Paths stay as written until
 * Manifest::resolve joins them to the manifest's folder, which inputs uses to list the files the
 * manifest names.
 */
#include "tools/pack/build/manifest.h"

#include <toml++/toml.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "content/layout.h"
#include "tools/cli/nearest_name.h"
#include "tools/input/input_file.h"
#include "tools/input/quoted.h"
#include "tools/pack/build/build_error.h"

namespace pack {
namespace {

// Checks and converts the nodes of one parsed manifest. It holds path_ by reference, so that
// string must outlive the Reader, and keeps its own copy of the source lines, which firstTextLine
// needs because a parsed string no longer shows what followed its opening quotes.
class Reader {
  public:
    Reader(const std::string& path, std::vector<std::string> lines)
        : path_(path), lines_(std::move(lines)) {}

    [[noreturn]] void fail(int line, const std::string& what) const {
        throw errorAt(path_, line, what);
    }

    static int lineOf(const toml::node& node) { return static_cast<int>(node.source().begin.line); }

    // Without this check a misspelt optional key would be silently ignored and its default used.
    // The set is sorted, so the message lists the known keys in alphabetical order.
    void allowOnly(const toml::table& table, const std::set<std::string>& keys,
                   const std::string& where) const {
        for (auto&& [key, value] : table) {
            if (!keys.count(std::string(key.str()))) {
                std::string known;
                for (const std::string& k : keys)
                    known += (known.empty() ? "" : ", ") + k;
                std::optional<std::string> meant =
                    cli::nearestName(key.str(), std::vector<std::string>(keys.begin(), keys.end()));
                fail(lineOf(value), "unknown key " + input::quoted(key.str(), '\'') + " in " +
                                        where + (meant ? "; did you mean '" + *meant + "'?" : "") +
                                        " (known: " + known + ")");
            }
        }
    }

    std::optional<Located> optionalString(const toml::table& table, const char* key) const {
        const toml::node* node = table.get(key);
        if (!node)
            return std::nullopt;
        if (!node->is_string())
            fail(lineOf(*node), std::string("'") + key + "' must be a string");
        return Located{node->as_string()->get(), lineOf(*node)};
    }

    // A file name: the system ends a name at a NUL, so one holding it would
    // name another file.
    void checkPath(const Located& path, const char* key) const {
        if (path.value.find('\0') != std::string::npos)
            fail(path.line, std::string("'") + key + "' holds a NUL character (\\u0000)");
        if (path.value.empty())
            fail(path.line, std::string("'") + key + "' is empty");
    }

    std::optional<Located> optionalPath(const toml::table& table, const char* key) const {
        std::optional<Located> path = optionalString(table, key);
        if (path)
            checkPath(*path, key);
        return path;
    }

    // An absent 'fit' is passed on and not replaced here: parseManifest fills in exact for the
    // book, while page leaves the page's own value empty.
    std::optional<Fit> optionalFit(const toml::table& table) const {
        std::optional<Located> name = optionalString(table, "fit");
        if (!name)
            return std::nullopt;
        std::optional<Fit> fit = fitNamed(name->value);
        if (!fit) {
            fail(name->line,
                 "'fit' must be \"exact\", \"cover\", \"contain\" or \"stretch\", not " +
                     input::quoted(name->value));
        }
        return fit;
    }

    // "#rrggbb", as in CSS.
    std::optional<Rgb8> optionalColour(const toml::table& table, const char* key) const {
        std::optional<Located> text = optionalString(table, key);
        if (!text)
            return std::nullopt;
        const std::string& v = text->value;
        bool valid = v.size() == 7 && v[0] == '#' &&
                     v.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
        if (!valid) {
            fail(text->line, std::string("'") + key +
                                 "' must be a colour written \"#rrggbb\" (\"#000000\" is black), "
                                 "not " +
                                 input::quoted(v));
        }
        // Reads two hex digits: "#1a2b3c" gives 26, 43 and 60 from positions 1, 3 and 5. stoi
        // cannot throw, as the digits were checked above.
        auto component = [&](size_t at) {
            return static_cast<uint8_t>(std::stoi(v.substr(at, 2), nullptr, 16));
        };
        return Rgb8{component(1), component(3), component(5)};
    }

    // An absent key has no line of its own, so the error points to the table that lacks it.
    Located requiredString(const toml::table& table, const char* key, int tableLine,
                           const std::string& where) const {
        std::optional<Located> value = optionalString(table, key);
        if (!value)
            fail(tableLine, where + " needs '" + key + "'");
        return *value;
    }

    // line is set only when the key is there, and before any check, so that errors here and later
    // ones in the caller can name the value's line; an absent key leaves it untouched. form is the
    // shape shown in the message, such as "[x, y]". A float such as 1.0 is refused.
    template <size_t N>
    std::optional<std::array<int64_t, N>> optionalNumbers(const toml::table& table, const char* key,
                                                          const char* form, int& line) const {
        const toml::node* node = table.get(key);
        if (!node)
            return std::nullopt;
        line = lineOf(*node);
        const toml::array* array = node->as_array();
        if (!array || array->size() != N)
            fail(line, std::string("'") + key + "' must be " + form);
        std::array<int64_t, N> numbers{};
        for (size_t i = 0; i < N; ++i) {
            const toml::node* element = array->get(i);
            if (!element->is_integer()) {
                fail(line, std::string("'") + key + "' must be " + form + " of whole numbers");
            }
            numbers[i] = element->as_integer()->get();
        }
        return numbers;
    }

    // The manifest line where a string's first line stands: a multi-line
    // string drops the line break right after its opening quotes.
    int firstTextLine(const toml::node& node) const {
        int line = lineOf(node);
        size_t column = node.source().begin.column;
        if (line >= 1 && static_cast<size_t>(line) <= lines_.size() && column >= 1) {
            std::string_view rest = lines_[line - 1];
            rest = rest.substr(std::min(rest.size(), column - 1));
            if ((rest.starts_with("\"\"\"") || rest.starts_with("'''")) &&
                rest.substr(3).find_first_not_of(" \t\r") == std::string_view::npos) {
                return line + 1;
            }
        }
        return line;
    }

    // Any 16-bit number but the one that makes a labelled button.
    std::optional<int16_t> areaKind(const toml::table& table) const {
        const toml::node* node = table.get("kind");
        if (!node)
            return std::nullopt;
        std::optional<int64_t> value;
        if (node->is_integer())
            value = node->as_integer()->get();
        // One message covers a wrong type and a wrong number, since value stays empty for anything
        // but an integer. The range is tested in 64 bits before the cast, which would turn 65537
        // into 1.
        if (!value || *value < INT16_MIN || *value > INT16_MAX || *value == BUTTON_KIND) {
            fail(lineOf(*node), "'kind' must be a whole number from " + std::to_string(INT16_MIN) +
                                    " to " + std::to_string(INT16_MAX) + " other than " +
                                    std::to_string(BUTTON_KIND) +
                                    ", the kind of a labelled button");
        }
        return static_cast<int16_t>(*value);
    }

    // A button must have a label and 'at' and may have a 'rect'; an area must have a 'rect' and
    // may have a 'kind'. Both need 'to', which is kept as text and not compared with the page ids
    // here.
    ManifestHotspot hotspot(const toml::node& node, bool button) const {
        const char* kind = button ? "[[page.button]]" : "[[page.area]]";
        const toml::table* table = node.as_table();
        if (!table)
            fail(lineOf(node), std::string(kind) + " must be a table");
        ManifestHotspot h;
        h.button = button;
        h.line = lineOf(node);
        if (button) {
            allowOnly(*table, {"label", "at", "to", "rect"}, kind);
            Located label = requiredString(*table, "label", h.line, "a button");
            h.label = label.value;
            h.labelLine = label.line;
            auto at = optionalNumbers<2>(*table, "at", "[x, y]", h.atLine);
            if (!at)
                fail(h.line, "a button needs 'at' = [x, y]");
            h.at = *at;
        } else {
            allowOnly(*table, {"rect", "to", "kind"}, kind);
            h.kind = areaKind(*table);
        }
        h.rect = optionalNumbers<4>(*table, "rect", "[x1, y1, x2, y2]", h.rectLine);
        if (!button && !h.rect)
            fail(h.line, "an area needs 'rect' = [x1, y1, x2, y2]");
        h.to = requiredString(*table, "to", h.line, button ? "a button" : "an area");
        return h;
    }

    ManifestPage page(const toml::node& node) const {
        const toml::table* table = node.as_table();
        if (!table)
            fail(lineOf(node), "[[page]] must be a table");
        ManifestPage p;
        p.line = lineOf(node);
        allowOnly(*table,
                  {"id", "picture", "fit", "background", "shade_tables", "text", "text_bytes",
                   "button", "area"},
                  "[[page]]");
        p.id = requiredString(*table, "id", p.line, "a page");
        p.picture = requiredString(*table, "picture", p.line, "a page");
        checkPath(p.picture, "picture");
        p.shadeTables = optionalPath(*table, "shade_tables");
        p.fit = optionalFit(*table);
        p.background = optionalColour(*table, "background");
        if (const toml::node* text = table->get("text")) {
            if (!text->is_string())
                fail(lineOf(*text), "'text' must be a string");
            p.text = text->as_string()->get();
            p.textFirstLine = firstTextLine(*text);
        }
        if (const toml::node* bytes = table->get("text_bytes")) {
            p.textBytesLine = lineOf(*bytes);
            if (p.text)
                fail(p.textBytesLine, "a page takes 'text' or 'text_bytes', not both");
            const toml::array* array = bytes->as_array();
            if (!array)
                fail(p.textBytesLine, "'text_bytes' must be a list of whole numbers from 0 to 255");
            if (array->size() > static_cast<size_t>(MAX_TEXT)) {
                fail(p.textBytesLine, "'text_bytes' holds " + std::to_string(array->size()) +
                                          " bytes; a page holds " + std::to_string(MAX_TEXT));
            }
            // An empty list still sets a value, so text_bytes = [] differs from a page without the
            // key.
            p.textBytes.emplace();
            for (const toml::node& element : *array) {
                // value<int64_t> also converts a float such as 3.0, which is why is_integer is
                // tested too. The range test has to come before the cast, which would turn 256
                // into 0.
                std::optional<int64_t> value = element.value<int64_t>();
                if (!element.is_integer() || !value || *value < 0 || *value > 255) {
                    fail(p.textBytesLine,
                         "'text_bytes' must be a list of whole numbers from 0 to 255");
                }
                p.textBytes->push_back(static_cast<uint8_t>(*value));
            }
        }
        for (bool button : {true, false}) {
            const toml::node* list = table->get(button ? "button" : "area");
            if (!list)
                continue;
            const toml::array* array = list->as_array();
            // Single brackets, as in [page.button], make a table and not an array, and end up
            // here.
            if (!array) {
                fail(lineOf(*list), std::string("write '") + (button ? "button" : "area") +
                                        "' as [[page." + (button ? "button" : "area") +
                                        "]] tables");
            }
            for (const toml::node& element : *array)
                p.hotspots.push_back(hotspot(element, button));
        }
        std::stable_sort(
            p.hotspots.begin(), p.hotspots.end(),
            [](const ManifestHotspot& a, const ManifestHotspot& b) { return a.line < b.line; });
        return p;
    }

  private:
    const std::string& path_;
    std::vector<std::string> lines_;
};

// The line where a string that never closes begins: a scan of TOML's
// quoting as far as strings and comments go. The parser only notices at the
// end of the line or the file, which may be far from the quote.
std::optional<int> unclosedStringLine(const std::string& source) {
    int line = 1;
    size_t i = 0;
    while (i < source.size()) {
        char c = source[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (c == '#') {
            // The newline itself is left for the next round, which counts it. A comment on a last
            // line without a newline finds npos, which min turns into the end of the source.
            i = std::min(source.find('\n', i), source.size());
        } else if (c == '"' || c == '\'') {
            const std::string triple(3, c);
            bool multiLine = source.compare(i, 3, triple) == 0;
            int start = line;
            bool closed = false;
            for (i += multiLine ? 3 : 1; i < source.size() && !closed;) {
                char d = source[i];
                // In TOML a backslash escapes only inside double quotes; single quotes take it
                // literally. Skipping two characters keeps \" from closing the string, and a line
                // break after the backslash is still counted. A backslash at the very end moves i
                // beyond the source, which the loop's test catches.
                if (d == '\\' && c == '"') {
                    line += i + 1 < source.size() && source[i + 1] == '\n' ? 1 : 0;
                    i += 2;
                } else if (d == '\n') {
                    // A one-line string cannot cross a line break, so it ends here unclosed.
                    if (!multiLine)
                        break;
                    ++line;
                    ++i;
                } else if (d == c && (!multiLine || source.compare(i, 3, triple) == 0)) {
                    i += multiLine ? 3 : 1;
                    closed = true;
                } else {
                    ++i;
                }
            }
            if (!closed)
                return start;
        } else {
            ++i;
        }
    }
    // Every string closes, so the parser's complaint is about something else and its own line
    // stands.
    return std::nullopt;
}

}  // namespace

// With the manifest at books/a/book.toml, "p.png" becomes books/a/p.png, while an absolute path is
// returned as it is. A manifest named without a folder has an empty directory, and the path then
// stays relative to the working directory.
std::string Manifest::resolve(const std::string& relative) const {
    std::filesystem::path p(relative);
    return p.is_absolute() ? relative : (std::filesystem::path(directory) / p).string();
}

// The manifest comes first, under the path it was given and without resolve, since that path is
// not relative to its own folder. Duplicates are kept: a picture named by two pages appears twice.
std::vector<std::string> Manifest::inputs() const {
    std::vector<std::string> files{path};
    for (const std::optional<Located>* named : {&font, &cursor, &hand, &buttons}) {
        if (*named)
            files.push_back(resolve((*named)->value));
    }
    for (const ManifestPage& page : pages) {
        files.push_back(resolve(page.picture.value));
        if (page.shadeTables)
            files.push_back(resolve(page.shadeTables->value));
    }
    return files;
}

Manifest readManifest(const std::string& path) {
    std::string source;
    // Only the reading is inside the try: errors from parseManifest already carry their line and
    // pass through unchanged.
    try {
        std::vector<uint8_t> bytes = input::readFile(path, MAX_MANIFEST_BYTES, "a manifest",
                                                     input::Accept::regularFileOrPipe);
        source.assign(bytes.begin(), bytes.end());
    } catch (const input::Error& e) {
        throw BuildError(std::string("cannot read the manifest: ") + e.what());
    }
    return parseManifest(source, path);
}

Manifest parseManifest(const std::string& source, const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream split(source);
    for (std::string line; std::getline(split, line);)
        lines.push_back(line);

    toml::table root;
    try {
        root = toml::parse(source, path);
    } catch (const toml::parse_error& e) {
        int line = static_cast<int>(e.source().begin.line);
        std::string what = input::escaped(e.description(), input::MAX_QUOTED_BYTES);
        std::optional<int> opened;
        if (what.find("string") != std::string::npos)
            opened = unclosedStringLine(source);
        if (opened) {
            what =
                "the string that starts here is not closed: end it with the quotes it starts "
                "with (\" or \' on the same line; \"\"\" or \'\'\' for text of several lines) (" +
                what + ")";
            line = *opened;
        }
        throw errorAt(path, line, what);
    }

    Reader reader(path, lines);
    Manifest manifest;
    manifest.path = path;
    manifest.directory = std::filesystem::path(path).parent_path().string();
    reader.allowOnly(root, {"book", "page"}, "the manifest");
    // Without a [book] table the fields set below keep the values Manifest itself gives them. With
    // one, an absent 'fit' becomes exact.
    if (const toml::node* bookNode = root.get("book")) {
        const toml::table* book = bookNode->as_table();
        if (!book)
            reader.fail(Reader::lineOf(*bookNode), "[book] must be a table");
        reader.allowOnly(*book, {"font", "cursor", "hand", "buttons", "exact", "fit", "background"},
                         "[book]");
        manifest.fit = reader.optionalFit(*book).value_or(Fit::exact);
        manifest.background = reader.optionalColour(*book, "background").value_or(Rgb8{});
        manifest.font = reader.optionalPath(*book, "font");
        manifest.cursor = reader.optionalPath(*book, "cursor");
        manifest.hand = reader.optionalPath(*book, "hand");
        manifest.buttons = reader.optionalPath(*book, "buttons");
        if (const toml::node* exact = book->get("exact")) {
            if (!exact->is_boolean())
                reader.fail(Reader::lineOf(*exact), "'exact' must be true or false");
            manifest.exact = exact->as_boolean()->get();
        }
    }
    // Pages are kept in the order of the file. A manifest without any is not refused here; its
    // list is just empty.
    if (const toml::node* pages = root.get("page")) {
        const toml::array* array = pages->as_array();
        if (!array)
            reader.fail(Reader::lineOf(*pages), "write pages as [[page]] tables");
        for (const toml::node& element : *array)
            manifest.pages.push_back(reader.page(element));
    }
    return manifest;
}

}  // namespace pack
