/*
 * Turns an output path into an open folder descriptor plus a final name, and decides whether what
 * that name holds may be replaced. The folder part is opened first, directly or from the folders
 * already kept, then links at the last component are followed one by one, each relative to the
 * folder holding it. Later lookups go through the resulting descriptor, never through the path
 * text again. Identity, for folders as for inputs, is the device and inode pair, so different
 * spellings and hard links compare equal.
 */
#include "tools/output/output_place.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <utility>

namespace output {
namespace {

// As many links as the system itself follows on one path.
constexpr int MAX_LINKS = 40;

// Reads errno, so it has to run before another call can overwrite the failure being reported.
std::string systemError(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

const char* kindName(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISFIFO(mode))
        return "a pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    // Place::find never returns a link, so this is reached only from a later look at the name.
    if (S_ISLNK(mode))
        return "a link that changed while it was followed";
    return "not a regular file";
}

// A path as its folder and the name in it, both parts of path: the folder
// part without its last separators. A path that ends in a folder ("a/",
// "a/.", "..") names that folder as ".".
struct Split {
    std::string_view folder;
    std::string_view name;
};

Split split(std::string_view path) {
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == path.npos ? path : path.substr(slash + 1);
    // "a/" gives {"a/", "."} and "a/.." gives {"a/..", "."}: the lookup then finds a folder, which
    // refuseUnfit turns down.
    if (name.empty() || name == "." || name == "..")
        return {path, "."};
    if (slash == path.npos)
        return {".", name};
    // Drops repeated separators too: "a//b" gives folder "a" and name "b". For "/b" nothing but
    // separators is found, so one character is kept and the folder stays "/".
    const size_t folderEnd = path.find_last_not_of('/', slash);
    return {path.substr(0, folderEnd == path.npos ? 1 : folderEnd + 1), name};
}

std::string readLink(int folder, const std::string& name, const std::string& path) {
    std::string link(PATH_MAX, '\0');
    ssize_t n = readlinkat(folder, name.c_str(), link.data(), link.size());
    if (n < 0 || static_cast<size_t>(n) == link.size())
        throw Error(systemError("cannot write", path));
    // readlinkat adds no terminator; its count is the only mark of where the link text ends.
    link.resize(static_cast<size_t>(n));
    return link;
}

}  // namespace

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    // Without this test a self-assignment would close the descriptor and then keep its dead
    // number.
    if (this != &other) {
        if (fd_ >= 0)
            close(fd_);
        fd_ = other.release();
    }
    return *this;
}

Descriptor::~Descriptor() {
    if (fd_ >= 0)
        close(fd_);
}

// Leaves -1 behind, so the destructor closes nothing and the caller now has to.
int Descriptor::release() {
    return std::exchange(fd_, -1);
}

Descriptor openReadable(int folder) {
    return Descriptor(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// Matches on spelling: "out" and "./out" get an entry each, though with equal ids.
std::optional<Folders::Open> Folders::open(std::string_view folderPart) {
    for (const Entry& entry : entries_) {
        if (entry.folderPart == folderPart)
            return Open{entry.fd.get(), entry.id};
    }
    std::string path(folderPart);
    Descriptor fd(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat status {};
    if (fd.get() < 0 || fstat(fd.get(), &status) != 0)
        return std::nullopt;
    const FolderId id{status.st_dev, status.st_ino};
    entries_.push_back({std::move(path), std::move(fd), id});
    // The local fd was emptied by the move, so the number is read from the entry. It stays valid
    // when the vector grows, since moving a Descriptor keeps its number.
    return Open{entries_.back().fd.get(), id};
}

// When owned is empty, folder belongs to a Folders, which must then outlive this place.
Place::Place(int folder, Descriptor owned, std::optional<FolderId> folderId, std::string name,
             std::string path, std::string target, std::optional<struct stat> found)
    : folder_(folder),
      owned_(std::move(owned)),
      folderId_(folderId),
      name_(std::move(name)),
      path_(std::move(path)),
      target_(std::move(target)),
      found_(found) {}

Place Place::find(const std::string& path, Folders* folders) {
    if (path.empty())
        throw Error("no output file named");
    const auto [folderPart, givenName] = split(path);
    Descriptor owned;
    int folder = -1;
    std::optional<FolderId> folderId;
    if (folders != nullptr) {
        if (const std::optional<Folders::Open> open = folders->open(folderPart)) {
            folder = open->fd;
            folderId = open->id;
        }
    } else {
        owned = Descriptor(open(std::string(folderPart).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        folder = owned.get();
    }
    if (folder < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            throw Error("cannot write " + path + ": the folder " + std::string(folderPart) +
                        " does not exist");
        }
        throw Error(systemError("cannot write", path));
    }
    std::string name(givenName);
    std::string target = path;  // made a path only when a link is followed
    // Each round looks at one name; links counts those already followed, so 40 are followed and a
    // 41st is refused.
    for (int links = 0;; ++links) {
        struct stat status {};
        if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                throw Error(systemError("cannot write", path));
            // A missing name is a new file only when path itself gave it; a dangling link is
            // refused.
            if (links > 0) {
                throw Error("cannot write " + path + ": a link to " + target +
                            ", which does not exist");
            }
            return Place(folder, std::move(owned), folderId, std::move(name), path,
                         std::move(target), std::nullopt);
        }
        if (!S_ISLNK(status.st_mode)) {
            return Place(folder, std::move(owned), folderId, std::move(name), path,
                         std::move(target), status);
        }
        if (links == MAX_LINKS) {
            errno = ELOOP;
            throw Error(systemError("cannot write", path));
        }
        const std::string link = readLink(folder, name, path);
        // Text only, for messages and checkTarget: "out/a.html" linking to "../b/c.html" becomes
        // "b/c.html". An absolute link replaces the whole path.
        target = (std::filesystem::path(target).parent_path() / link).lexically_normal().string();
        const auto [linkFolder, linkName] = split(link);
        Descriptor next(
            openat(folder, std::string(linkFolder).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (next.get() < 0) {
            throw Error("cannot write " + path + ": a link to a file that cannot be reached (" +
                        link + ")");
        }
        // The previous folder is closed only now, after the link was resolved against it. One
        // borrowed from Folders is not in owned and stays open.
        owned = std::move(next);
        folder = owned.get();
        // The id was that of the folder just left; folderId() takes the new one when asked.
        folderId.reset();
        name = linkName;
    }
}

FolderId Place::folderId() const {
    if (!folderId_) {
        struct stat status {};
        if (fstat(folder_, &status) != 0)
            throw Error(systemError("cannot write", path_));
        folderId_ = FolderId{status.st_dev, status.st_ino};
    }
    return *folderId_;
}

// Only a missing name counts as nothing; other failures throw, so writeFile does not rename over
// something it could not examine.
std::optional<struct stat> Place::look() const {
    struct stat status {};
    if (fstatat(folder(), name_.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throw Error(systemError("cannot write", path_));
    }
    return status;
}

Inputs::Inputs(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        struct stat status {};
        // stat follows links, so an input given as a link is recorded as the file it leads to. A
        // path that cannot be looked up gets no entry.
        if (stat(path.c_str(), &status) == 0)
            inputs_.push_back({path, status.st_dev, status.st_ino});
    }
}

void Inputs::refuse(const Place& place, const struct stat& status) const {
    for (const Input& input : inputs_) {
        if (input.device == status.st_dev && input.inode == status.st_ino) {
            throw Error(
                "cannot write " + place.path() + ": it is " +
                (input.path == place.path() ? std::string("an input") : "the input " + input.path) +
                " of this command; nothing was written");
        }
    }
}

// Runs on what was found, and again on what writeFile sees before its rename or openInPlace has
// opened. No status means a free name, which passes.
void refuseUnfit(const Place& place, const std::optional<struct stat>& status,
                 const Inputs& inputs) {
    if (!status)
        return;
    if (!S_ISREG(status->st_mode)) {
        throw Error("cannot write " + place.path() + ": it is " + kindName(status->st_mode) +
                    ", not a regular file; nothing was written");
    }
    inputs.refuse(place, *status);
}

}  // namespace output
