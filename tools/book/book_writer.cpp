// Placeholder until the data-file work lands.
#include "tools/book/book_writer.h"

namespace book {
std::vector<uint8_t> serialize(const Book&) { throw WriteError("book writer not built yet"); }
std::vector<int32_t> pageOffsets(const Book&) { return {}; }
void writeFile(const std::string&, const std::vector<uint8_t>&) {
    throw WriteError("book writer not built yet");
}
void stamp(const std::string&) { throw WriteError("book writer not built yet"); }
}  // namespace book
