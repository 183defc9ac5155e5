/*
 * Settles the paths a command works with: a folder given as a book becomes the data file inside
 * it, and an output path passes the name, target and folder checks in that order. A refusal at any
 * of these steps leaves as an output::Error with the hint, if there is one, after its message.
 */
#include "tools/pack/command_paths.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "content/layout.h"
#include "tools/output/folder_probe.h"
#include "tools/output/format_name.h"
#include "tools/output/output_file.h"

namespace pack {

std::string bookFileIn(const std::string& folderOrFile) {
    std::error_code error;
    // With an error code the query does not throw: a path that is missing or cannot be examined
    // comes back as it was given.
    if (std::filesystem::is_directory(folderOrFile, error))
        return (std::filesystem::path(folderOrFile) / DATA_FILE_NAME).string();
    return folderOrFile;
}

std::string checkOutputPlace(const std::string& path, const std::vector<std::string>& inputs,
                             std::string_view format, std::string_view hint) {
    auto withHint = [&](std::string what) {
        if (!hint.empty())
            what.append("; ").append(hint);
        return output::Error(what);
    };
    std::string target;
    try {
        if (!format.empty())
            output::checkFormatName(path, format);
        target = output::checkTarget(path, inputs);
    } catch (const output::Error& e) {
        throw withHint(e.what());
    }
    // A bare file name has an empty parent path, which here means the current folder.
    const std::filesystem::path parent = std::filesystem::path(target).parent_path();
    const std::string folder = parent.empty() ? std::string(".") : parent.string();
    if (int error = output::newFileError(folder); error != 0) {
        throw withHint("cannot write " + path + ": the folder " + folder + " takes no new file (" +
                       std::strerror(error) + ")");
    }
    return target;
}

}  // namespace pack
