// Reading an input whole, within a bound: what a command reads into memory
// is never larger than the most it can use, whatever the path names (a
// folder, a device that never ends, a file of gigabytes). No input is ever
// waited on: a FIFO with no writer or a device is refused before a byte is
// read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace input {

// Says what is wrong with the input, naming it: "book.toml: a folder, not a
// file".
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What an input may be besides a regular file.
enum class Accept {
    regularFile,
    // Also a pipe the caller was handed (standard input, the shell's
    // /dev/fd/N): a named pipe in a folder is still refused, since it reads as
    // empty when nothing writes to it.
    regularFileOrPipe,
};

// An open descriptor, closed when it goes.
class OpenFile {
  public:
    explicit OpenFile(int fd) : fd_(fd) {}
    OpenFile(OpenFile&& other) noexcept : fd_(other.release()) {}
    OpenFile& operator=(OpenFile&&) = delete;
    ~OpenFile();
    int fd() const { return fd_; }
    // The descriptor, now the caller's to close.
    int release();

  private:
    int fd_;
};

// Opens path to read without waiting on it (non-blocking, then checked with
// fstat on what was opened) and refuses what accept does not take: a folder,
// a device, a FIFO. The descriptor returned blocks as usual. Throws Error
// naming the path.
OpenFile openFile(const std::string& path, Accept accept = Accept::regularFile);

// Throws Error when path cannot be opened as a file to read: missing, not a
// regular file, or refused by the system.
void checkReadable(const std::string& path);

// The whole file, of at most maxBytes; what names the kind of file in the
// error for a larger one ("a manifest"). A pipe that accept takes is read up
// to the bound too. Throws Error.
std::vector<uint8_t> readFile(const std::string& path, size_t maxBytes, const std::string& what,
                              Accept accept = Accept::regularFile);

}  // namespace input
