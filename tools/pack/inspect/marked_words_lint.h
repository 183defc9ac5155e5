// Marked words written so that they do not read as meant. The "@" that marks
// a word is drawn as a blank of its own, so " @word" inside a line shows two
// blank cells before the word ("Folio:  a  tour"); the way to write it is
// "@word", the "@" standing in for the space. And page text draws no at
// sign: in an address such as "a@b.c" the "@" becomes a blank and marks the
// rest ("a b.c").
#pragma once

#include <vector>

#include "tools/pack/inspect/book_reader.h"
#include "tools/pack/inspect/finding.h"

namespace inspect {

// "marked-word-gap" and "at-sign-in-word" warnings, one of each per page at
// most.
void lintMarkedWords(const BookFile& file, std::vector<Finding>& out);

}  // namespace inspect
