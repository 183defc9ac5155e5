// An output's name against what is written into it: a name whose ending
// promises another format ("sheet.jpg" for a PNG) is refused, so that no
// program is handed a file that is not what its name says.
#pragma once

#include <string>
#include <string_view>

namespace output {

// Throws output::Error when path ends in the extension of a known format
// other than format ("PNG", "HTML"), naming the one that fits: "sheet.jpg:
// a JPEG name for a PNG file; name it sheet.png". Names of no known format
// (none, ".out") are the caller's to choose.
void checkFormatName(const std::string& path, std::string_view format);

}  // namespace output
