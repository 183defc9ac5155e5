// The place an output goes, found once: its folder opened (every link on the
// way followed, once) and its name in that folder. Everything after works
// relative to the folder's descriptor, so a link swapped meanwhile, anywhere
// on the path, changes nothing about where the bytes land.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/output/output_error.h"

namespace output {

// An open descriptor, closed when it goes.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor();

    int get() const { return fd_; }
    int release();

  private:
    int fd_;
};

// The folder opened for reading, which a path descriptor (as a Place holds) is
// not: to list it or make its names durable. Holds -1 when it cannot be opened.
Descriptor openReadable(int folder);

// A folder, whatever name it was reached by.
struct FolderId {
    dev_t device;
    ino_t inode;
    bool operator==(const FolderId&) const = default;
};

// The folders a run writing many files has found (output_batch.h), each
// opened once and kept, by the folder part of its paths as given: every later
// path with the same folder part works relative to the same descriptor, so a
// link on the way swapped meanwhile moves no later write either.
class Folders {
  public:
    struct Open {
        int fd;
        FolderId id;
    };
    // The folder opened under this name before, or opened now and kept.
    // Nothing, errno set, when it cannot be opened; that is not kept.
    std::optional<Open> open(std::string_view folderPart);

  private:
    struct Entry {
        std::string folderPart;
        Descriptor fd;
        FolderId id;
    };
    std::vector<Entry> entries_;
};

class Place {
  public:
    // Follows path: the folder part as the system resolves it (or as it was
    // resolved for folders, when given), then a link at the end to the file
    // it names (and a link there, and so on). Throws Error when no file can
    // be made there.
    static Place find(const std::string& path, Folders* folders = nullptr);

    // Owned by the place, or by the Folders it was found through.
    int folder() const { return folder_; }
    FolderId folderId() const;
    // The name in folder(), never a link.
    const std::string& name() const { return name_; }
    // As given, and with the links at its end followed: for messages.
    const std::string& path() const { return path_; }
    const std::string& target() const { return target_; }
    // What the name held when found; nothing for a new name.
    const std::optional<struct stat>& found() const { return found_; }
    // What the name holds now, not following a link.
    std::optional<struct stat> look() const;

  private:
    Place(int folder, Descriptor owned, std::optional<FolderId> folderId, std::string name,
          std::string path, std::string target, std::optional<struct stat> found);

    int folder_;
    Descriptor owned_;
    mutable std::optional<FolderId> folderId_;  // taken when first asked for
    std::string name_;
    std::string path_;
    std::string target_;
    std::optional<struct stat> found_;
};

// The files a run reads, as device and inode: an output must be none of
// them, under whatever name. Taken once, before anything is written.
class Inputs {
  public:
    explicit Inputs(const std::vector<std::string>& paths);
    // Throws Error when the file with this status is one of the inputs.
    void refuse(const Place& place, const struct stat& status) const;

  private:
    struct Input {
        std::string path;
        dev_t device;
        ino_t inode;
    };
    std::vector<Input> inputs_;
};

// Throws Error unless status (what is at the place, if anything) is a regular
// file and none of the inputs.
void refuseUnfit(const Place& place, const std::optional<struct stat>& status,
                 const Inputs& inputs);

}  // namespace output
