// A test's own folder: made fresh under the system's temporary folder,
// removed with everything in it when the test is done.
#pragma once

#include <filesystem>
#include <string>

namespace test_support {

class ScratchFolder {
  public:
    // "/tmp/folio-NAME-XXXXXX". Throws std::runtime_error when it cannot be
    // made.
    explicit ScratchFolder(const std::string& name = "test");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string string() const { return path_.string(); }
    // The path of name inside the folder.
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    // Writes contents to name inside the folder (whose own folder must exist).
    void write(const std::string& name, const std::string& contents) const;
    // Leaves the folder in place at the end, for a look after a failure.
    void keep() { kept_ = true; }

  private:
    std::filesystem::path path_;
    bool kept_ = false;
};

}  // namespace test_support
