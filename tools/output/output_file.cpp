#include "tools/output/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>

namespace output {
namespace {

// A temporary name of ours is ".NAME.folio-" and six characters; one older
// than this was left by a run that was killed between link and rename.
constexpr const char TEMPORARY_MARK[] = ".folio-";
constexpr size_t TEMPORARY_SUFFIX = 6;
constexpr time_t STALE_SECONDS = 10 * 60;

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
    return "not a regular file";
}

std::string folderOf(const std::string& path) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

std::string temporaryPrefix(const std::string& target) {
    std::string prefix(1, '.');
    prefix.append(std::filesystem::path(target).filename().string());
    prefix.append(TEMPORARY_MARK);
    return prefix;
}

void removeStaleTemporaries(const std::string& folder, const std::string& prefix) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    const time_t now = std::time(nullptr);
    while (const dirent* entry = readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name.size() != prefix.size() + TEMPORARY_SUFFIX || !name.starts_with(prefix))
            continue;
        // The change time, which no one can set back: a stamped book's
        // modification time says nothing about its age.
        struct stat status {};
        if (fstatat(dirfd(dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode) && now - status.st_ctime > STALE_SECONDS) {
            unlinkat(dirfd(dir), entry->d_name, 0);
        }
    }
    closedir(dir);
}

std::string randomSuffix() {
    static constexpr char LETTERS[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof LETTERS - 2);
    std::string suffix(TEMPORARY_SUFFIX, 'x');
    for (char& c : suffix)
        c = LETTERS[pick(generator)];
    return suffix;
}

// The file being written and, once it has one, its temporary name.
class Temporary {
  public:
    Temporary(const std::string& folder, const std::string& prefix) : folder_(folder) {
        // Unnamed until complete, so that a killed run leaves nothing behind.
        fd_ = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd_ >= 0)
            return;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            throw Error(systemError("cannot create a file in", folder));
        // A file system without unnamed files: a name from the start.
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            name_ = folder + "/" + prefix + randomSuffix();
            fd_ = open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd_ < 0 && errno != EEXIST)
                break;
        }
        if (fd_ < 0) {
            name_.clear();
            throw Error(systemError("cannot create a file in", folder));
        }
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    ~Temporary() {
        if (fd_ >= 0)
            close(fd_);
        if (!name_.empty())
            unlink(name_.c_str());
    }

    int fd() const { return fd_; }

    // Gives the unnamed file a temporary name in its folder.
    void name(const std::string& prefix, const std::string& target) {
        if (!name_.empty())
            return;
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string candidate = folder_ + "/" + prefix + randomSuffix();
            if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) ==
                0) {
                name_ = candidate;
                return;
            }
            if (errno != EEXIST)
                break;
        }
        throw Error(systemError("cannot write", target));
    }

    void closeFile(const std::string& target) {
        int fd = fd_;
        fd_ = -1;
        if (close(fd) != 0)
            throw Error(systemError("cannot write", target));
    }

    void renameOver(const std::string& target) {
        if (rename(name_.c_str(), target.c_str()) != 0)
            throw Error(systemError("cannot replace", target));
        name_.clear();
    }

  private:
    std::string folder_;
    std::string name_;
    int fd_ = -1;
};

void writeAll(int fd, std::span<const uint8_t> bytes, const std::string& target) {
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw Error(systemError("cannot write", target));
        }
        written += static_cast<size_t>(n);
    }
}

void syncFolder(const std::string& folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);  // the new name durable too; a failure here loses nothing
        close(fd);
    }
}

}  // namespace

std::string checkTarget(const std::string& path, const std::vector<std::string>& inputs) {
    if (path.empty())
        throw Error("no output file named");
    struct stat link {};
    if (lstat(path.c_str(), &link) != 0) {
        if (errno != ENOENT)
            throw Error(systemError("cannot write", path));
        std::string folder = folderOf(path);
        struct stat status {};
        if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
            throw Error("cannot write " + path + ": the folder " + folder + " does not exist");
        return path;
    }
    std::string target = path;
    if (S_ISLNK(link.st_mode)) {
        std::error_code error;
        std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
        struct stat status {};
        if (error || lstat(resolved.c_str(), &status) != 0 || S_ISLNK(status.st_mode)) {
            throw Error("cannot write " + path + ": a link to " +
                        (error ? std::string("a file that cannot be reached")
                               : resolved.string() + ", which does not exist"));
        }
        target = resolved.string();
        link = status;
    }
    if (!S_ISREG(link.st_mode)) {
        throw Error("cannot write " + path + ": it is " + kindName(link.st_mode) +
                    ", not a regular file; nothing was written");
    }
    for (const std::string& input : inputs) {
        struct stat status {};
        if (stat(input.c_str(), &status) == 0 && status.st_dev == link.st_dev &&
            status.st_ino == link.st_ino) {
            throw Error("cannot write " + path + ": it is " +
                        (input == path ? std::string("an input") : "the input " + input) +
                        " of this command; nothing was written");
        }
    }
    return target;
}

void writeFile(const std::string& path, std::span<const uint8_t> bytes, const Options& options) {
    const std::string target = checkTarget(path, options.inputs);
    const std::string folder = folderOf(target);
    const std::string prefix = temporaryPrefix(target);
    removeStaleTemporaries(folder, prefix);

    Temporary file(folder, prefix);
    struct stat existing {};
    if (stat(target.c_str(), &existing) == 0 && fchmod(file.fd(), existing.st_mode & 07777) != 0)
        throw Error(systemError("cannot set the permissions of", target));
    writeAll(file.fd(), bytes, target);
    if (options.durable && fsync(file.fd()) != 0)
        throw Error(systemError("cannot write", target));
    if (options.times != nullptr && futimens(file.fd(), options.times) != 0)
        throw Error(systemError("cannot set the time of", target));
    file.name(prefix, target);
    file.closeFile(target);
    // Checked again at the last moment: the place may have changed meanwhile.
    checkTarget(target, options.inputs);
    file.renameOver(target);
    if (options.durable)
        syncFolder(folder);
}

}  // namespace output
