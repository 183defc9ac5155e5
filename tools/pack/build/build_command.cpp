// folio-pack build and folio-pack stamp.
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "tools/book/book_writer.h"
#include "tools/output/output_file.h"
#include "tools/pack/build/book_builder.h"
#include "tools/pack/build/build_error.h"
#include "tools/pack/build/manifest.h"
#include "tools/pack/commands.h"

namespace pack {
namespace {

constexpr int FAULT = 1;
constexpr int USAGE_MISTAKE = 2;

constexpr const char BUILD_USAGE[] =
    "usage: folio-pack build MANIFEST [-o OUTPUT] [--no-dither]\n"
    "  makes a book from a TOML manifest; OUTPUT defaults to \"data\" beside it\n";
constexpr const char STAMP_USAGE[] =
    "usage: folio-pack stamp FILE\n"
    "  gives a book file the time stamp the viewer checks\n";

int usage(const char* text, const std::string& mistake) {
    if (!mistake.empty())
        std::fprintf(stderr, "folio-pack: %s\n", mistake.c_str());
    std::fputs(text, stderr);
    return USAGE_MISTAKE;
}

int fault(const char* command, const std::string& what) {
    std::fprintf(stderr, "folio-pack %s: %s\n", command, what.c_str());
    return FAULT;
}

}  // namespace

int buildCommand(Arguments args) {
    std::optional<std::string> manifestPath, outputPath;
    BuildOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (arg == "-o" || arg == "--output") {
            if (i + 1 == args.size())
                return usage(BUILD_USAGE, "-o needs a file name");
            if (outputPath)
                return usage(BUILD_USAGE, "-o given twice");
            outputPath = args[++i];
        } else if (arg == "--no-dither") {
            options.dither = false;
        } else if (arg == "-h" || arg == "--help") {
            std::fputs(BUILD_USAGE, stdout);
            return 0;
        } else if (arg.starts_with("-") && arg.size() > 1) {
            return usage(BUILD_USAGE, "unknown option '" + std::string(arg) + "'");
        } else if (manifestPath) {
            return usage(BUILD_USAGE, "one manifest only ('" + std::string(arg) + "' is extra)");
        } else {
            manifestPath = std::string(arg);
        }
    }
    if (!manifestPath)
        return usage(BUILD_USAGE, "build needs a manifest");

    bool onTerminal = isatty(STDOUT_FILENO) == 1;
    options.warn = [](const std::string& warning) {
        std::fprintf(stderr, "folio-pack build: warning: %s\n", warning.c_str());
    };
    try {
        Manifest manifest = readManifest(*manifestPath);
        std::string output = outputPath ? *outputPath : manifest.resolve(DATA_FILE_NAME);
        // Before the pictures are read, so that a wrong -o costs no build.
        const std::vector<std::string> inputs = manifest.inputs();
        output::checkTarget(output, inputs);
        size_t pageCount = manifest.pages.size();
        if (onTerminal) {
            options.pageDone = [&](int page, const std::string& id) {
                std::printf("page %d/%zu  %s\n", page + 1, pageCount, id.c_str());
                std::fflush(stdout);
            };
        }
        book::Book made = buildBook(manifest, options);
        std::vector<uint8_t> bytes = book::serialize(made);
        book::writeFile(output, bytes, inputs);
        if (onTerminal) {
            std::printf("wrote %s: %zu pages, %zu bytes\n", output.c_str(), made.pages.size(),
                        bytes.size());
        }
    } catch (const BuildError& e) {
        return fault("build", e.what());
    } catch (const book::WriteError& e) {
        return fault("build", e.what());
    } catch (const output::Error& e) {
        return fault("build", e.what());
    } catch (const std::bad_alloc&) {
        return fault("build", "out of memory");
    } catch (const std::exception& e) {
        return fault("build", e.what());
    }
    return 0;
}

int stampCommand(Arguments args) {
    if (args.size() == 1 &&
        (std::string_view(args[0]) == "-h" || std::string_view(args[0]) == "--help")) {
        std::fputs(STAMP_USAGE, stdout);
        return 0;
    }
    if (args.size() != 1)
        return usage(STAMP_USAGE, args.empty() ? "stamp needs a file" : "stamp takes one file");
    std::string path = args[0];
    if (std::string_view(path).starts_with("-")) {
        return usage(STAMP_USAGE, "unknown option '" + path + "'");
    }
    try {
        book::stamp(path);
    } catch (const book::WriteError& e) {
        return fault("stamp", e.what());
    }
    return 0;
}

}  // namespace pack
