// Where the commands read and write: a book named as the viewer names one,
// and an output place checked before any work is done for it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pack {

// A book's file from what names it: a folder (its file "data", as folio
// takes it) or the file itself.
std::string bookFileIn(const std::string& folderOrFile);

// The file writing to path would replace, once path is known to take a new
// file of format ("PNG", "HTML"; empty: any name): a regular file or a new
// name, none of inputs, its name not promising another format, in a folder
// that can take a file. Throws output::Error saying so, with hint after it
// when the place was chosen for the user ("-o names another place").
std::string checkOutputPlace(const std::string& path, const std::vector<std::string>& inputs,
                             std::string_view format, std::string_view hint = {});

}  // namespace pack
