// Where a reader can get to by clicking: pages no click from page 0 on ends
// on, and pages no click leads away from (the reader can only close the
// book). Both are notes: a book may mean them.
#pragma once

#include <vector>

#include "tools/pack/inspect/book_reader.h"
#include "tools/pack/inspect/finding.h"

namespace inspect {

// "unreachable" and "dead-end" notes.
void lintReach(const BookFile& file, std::vector<Finding>& out);

}  // namespace inspect
