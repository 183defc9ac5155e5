// Presses that do not do what the page shows. A click goes through where the
// page it leads to has a higher-numbered hotspot under the same point: the
// viewer follows that one too, in the same press, and the reader never sees
// the page in between (a warning). A held press follows links again each
// time the hold-off after a followed link runs out: where the page reached
// has a hotspot under the point, the reader is carried on (a note).
#pragma once

#include <vector>

#include "tools/pack/inspect/book_reader.h"
#include "tools/pack/inspect/finding.h"

namespace inspect {

// "click-through" warnings and "hold-through" notes for every hotspot of every
// page read in full.
void lintClicks(const BookFile& file, std::vector<Finding>& out);

}  // namespace inspect
