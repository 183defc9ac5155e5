// Pages drawn by the viewer itself: a virtual PC set up as the viewer's start-up
// leaves it (VESA mode 0x101, frame buffers, font, common resources), on
// which each page is loaded and shown by the viewer's own loadPage and
// showPage. What the display then holds is what a reader sees, bar the pointer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Machine;
}
namespace screen {
class ScreenCapture;
}

namespace inspect {

// 640 x 480 RGB, 8 bits per component, rows top first.
struct RgbFrame {
    std::vector<uint8_t> rgb;
};

class ViewerPages {
  public:
    // Sets the machine up on the book at dataPath; a file not named "data" is
    // copied under that name into a folder of its own. Throws std::runtime_error.
    explicit ViewerPages(const std::string& dataPath);
    ~ViewerPages();
    ViewerPages(const ViewerPages&) = delete;
    ViewerPages& operator=(const ViewerPages&) = delete;

    // Starts the viewer again, on the book now at the same path, on the same
    // virtual PC: its start-up as the constructor runs it, from the data of a
    // freshly loaded program, after the blocks the last start took are given
    // back. For a reader of many books in a row (a fuzzer), which then sets
    // the machine up once. Throws std::runtime_error as the constructor.
    void restart();

    // The number of pages the viewer took from the page table.
    int pageCount() const;
    // Loads and shows page n, and returns the screen.
    RgbFrame show(int n);
    // The same, the screen taken into capture, which a caller of many pages
    // keeps (the sheet, a fuzzer): valid until capture's next take.
    const std::vector<uint8_t>& show(int n, screen::ScreenCapture& capture);
    // Loads and shows page n, leaving the screen where it is.
    void showOnly(int n);

  private:
    // The viewer's start-up on the book at dataPath_ (copied first where the
    // file is not named "data"); throws std::runtime_error.
    void start();

    // Removed with its contents when the pages go, also when the
    // constructor fails; empty when the file is named "data".
    struct CopyFolder {
        std::filesystem::path path;
        ~CopyFolder();
    } copyFolder_;
    std::unique_ptr<platform::Machine> machine_;
    std::string dataPath_;
};

}  // namespace inspect
