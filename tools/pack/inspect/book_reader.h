// Reads a book file on the host the way the viewer's loaders take it, and
// notes everything in it that lies outside the layout: the commands that look
// into books (inspect, check, graph, sheet, unpack) all start here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/book/book.h"
#include "tools/pack/inspect/finding.h"

namespace inspect {

struct HotspotRecord {
    int32_t position = 0;           // absolute file offset of the entry
    uint8_t storedLabelLength = 0;  // as stored; the entry's label holds what the viewer takes
};

struct PageRecord {
    int32_t offset = 0;                   // as stored in the page table
    int16_t storedTextLength = 0;         // as stored; NO_TEXT for a page without text
    int16_t storedHotspotCount = 0;       // as stored, before the viewer lowers it
    int32_t end = 0;                      // one past the last byte the viewer reads
    bool complete = false;                // every byte the viewer reads is in the file
    std::vector<HotspotRecord> hotspots;  // one per entry the viewer reads
};

struct BookFile {
    // What the viewer takes from the file: book.pages[k] is page k as loadPage
    // fills the page model (text and hotspot count lowered to their limits,
    // labels unscrambled). Bytes past the end of the file read as 0.
    book::Book book;
    int64_t fileSize = 0;
    int16_t storedPageCount = 0;
    std::vector<PageRecord> pages;  // parallel to book.pages
    std::vector<Finding> findings;  // everything outside the layout, in file order
    // False when the viewer refuses the file at start-up for its contents (no
    // page): the pages then mean nothing to a reader.
    bool opens = true;
};

BookFile readBook(std::span<const uint8_t> bytes);
// The same into a BookFile an earlier read filled, whose pages' memory it
// reuses: what a reader of many books in a row (a fuzzer) calls.
void readBook(std::span<const uint8_t> bytes, BookFile& into);
// The same, its pages taken first from into's and then from spare: the pages
// it does not take stay in spare (into's among them), for the next read.
void readBook(std::span<const uint8_t> bytes, BookFile& into, std::vector<book::Page>& spare);

// Far above any book: twenty full pages are some 6.2 MB.
constexpr size_t MAX_BOOK_FILE_BYTES = 64u << 20;

// The whole file, of at most MAX_BOOK_FILE_BYTES; throws std::runtime_error
// naming the file when it cannot be read.
std::vector<uint8_t> readFileBytes(const std::string& path);

// Why file cannot be a book at all (too short for the head and the page
// table, no page, or a page table pointing outside the file); nullopt for a
// book, damaged or not.
std::optional<std::string> notABook(const BookFile& file);

// readBook of the file at path; throws std::runtime_error naming the file,
// also "PATH: not a book file: why" for a file notABook refuses.
BookFile readBookFile(const std::string& path);

// readBookFile for a command: nullopt after saying on standard error why the
// file could not be read (the command then ends with status 1).
std::optional<BookFile> readBookFileForCommand(const std::string& path);

// The file's last-write time in seconds since 1970, as the viewer's DOS
// reports it; nullopt when it cannot be read.
std::optional<int64_t> fileTimeOf(const std::string& path);

// What the viewer makes of a target: the page it shows.
int effectiveTarget(int16_t target, int pageCount);

}  // namespace inspect
