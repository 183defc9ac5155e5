#include "tools/output/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <random>

#include "tools/output/output_batch.h"
#include "tools/output/output_place.h"
#include "tools/output/system_calls.h"

namespace output {
namespace {

// A temporary of ours is named ".folio-" and eight characters, whatever the
// target's name, so that a target of the longest name a folder allows still
// has room for one. Its writer holds a lock on it from before it has a name
// until after the rename, so one that nobody holds was left by a run killed
// between link and rename, and the next write removes it. Earlier versions
// named theirs ".NAME.folio-" and six characters and took no lock: theirs go
// once older than STALE_SECONDS.
constexpr std::string_view TEMPORARY_PREFIX = ".folio-";
constexpr size_t TEMPORARY_SUFFIX = 8;
constexpr size_t OLD_TEMPORARY_SUFFIX = 6;
constexpr time_t STALE_SECONDS = 10 * 60;

// Attempts at a file in place while what is there keeps changing.
constexpr int OPEN_ATTEMPTS = 8;

std::string systemError(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

bool isTemporaryName(std::string_view name) {
    return name.size() == TEMPORARY_PREFIX.size() + TEMPORARY_SUFFIX &&
           name.starts_with(TEMPORARY_PREFIX);
}

bool isOldTemporaryName(std::string_view name) {
    const size_t old = TEMPORARY_PREFIX.size() + OLD_TEMPORARY_SUFFIX;
    return name.size() > old + 1 && name.front() == '.' &&
           name.substr(name.size() - old, TEMPORARY_PREFIX.size()) == TEMPORARY_PREFIX;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether no live writer holds the temporary: its lock can be had.
bool abandoned(int folder, const char* name, const struct stat& status) {
    Descriptor fd(openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    return fd.get() >= 0 && fstat(fd.get(), &opened) == 0 && sameFile(opened, status) &&
           flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
}

void removeStaleTemporaries(int folder) {
    Descriptor fd = openReadable(folder);
    DIR* dir = fd.get() < 0 ? nullptr : fdopendir(fd.get());
    if (dir == nullptr)
        return;
    fd.release();  // the listing's now
    const time_t now = std::time(nullptr);
    while (const dirent* entry = readdir(dir)) {
        const bool ours = isTemporaryName(entry->d_name);
        if (!ours && !isOldTemporaryName(entry->d_name))
            continue;
        struct stat status {};
        if (fstatat(dirfd(dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(status.st_mode))
            continue;
        // The change time, which no one can set back: a stamped book's
        // modification time says nothing about its age.
        if ((ours && abandoned(dirfd(dir), entry->d_name, status)) ||
            now - status.st_ctime > STALE_SECONDS) {
            unlinkat(dirfd(dir), entry->d_name, 0);
        }
    }
    closedir(dir);
}

std::string temporaryName() {
    static constexpr char LETTERS[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof LETTERS - 2);
    std::string name(TEMPORARY_PREFIX);
    for (size_t i = 0; i < TEMPORARY_SUFFIX; ++i)
        name.push_back(LETTERS[pick(generator)]);
    return name;
}

// The file being written beside the place: unnamed until complete, then
// linked to the place's name where that holds nothing, or else to a temporary
// name renamed over the place's. A name it has goes again should the write
// fail.
class NewFile {
  public:
    explicit NewFile(const Place& place) : place_(place) {
        // Unnamed until complete, so that a killed run leaves nothing behind.
        fd_ = Descriptor(systemCall(SystemCall::openUnnamed, [&] {
            return openat(place.folder(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        }));
        if (fd_.get() >= 0)
            return;  // locked only if it takes a temporary name
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            throw Error(systemError("cannot create a file beside", place.path()));
        // A file system without unnamed files: a name from the start.
        for (int attempt = 0; attempt < 100 && fd_.get() < 0; ++attempt) {
            name_ = temporaryName();
            fd_ = Descriptor(systemCall(SystemCall::openNamed, [&] {
                return openat(place.folder(), name_.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            }));
            if (fd_.get() < 0 && errno != EEXIST)
                break;
        }
        if (fd_.get() < 0) {
            name_.clear();
            throw Error(systemError("cannot create a file beside", place.path()));
        }
        hold();
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile() {
        if (!name_.empty())
            unlinkat(place_.folder(), name_.c_str(), 0);
    }

    int fd() const { return fd_.get(); }

    // Gives the unnamed file the place's name, which held nothing when the
    // place was found. A link never replaces a name: false when something
    // has taken it since, or when the file has a temporary name already.
    bool linkToFreeName() {
        if (!name_.empty())
            return false;
        if (systemCall(SystemCall::linkFree, [&] {
                return linkat(AT_FDCWD, selfPath().c_str(), place_.folder(), place_.name().c_str(),
                              AT_SYMLINK_FOLLOW);
            }) == 0) {
            // Made by a link, which replaces nothing: should the close fail,
            // the name goes again.
            name_ = place_.name();
            return true;
        }
        if (errno == EEXIST)
            return false;
        throw Error(systemError("cannot write", place_.path()));
    }

    // Gives the unnamed file a temporary name in the folder.
    void linkTemporary() {
        if (!name_.empty())
            return;
        hold();
        const std::string self = selfPath();
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string candidate = temporaryName();
            if (systemCall(SystemCall::link, [&] {
                    return linkat(AT_FDCWD, self.c_str(), place_.folder(), candidate.c_str(),
                                  AT_SYMLINK_FOLLOW);
                }) == 0) {
                name_ = candidate;
                return;
            }
            if (errno != EEXIST)
                break;
        }
        throw Error(systemError("cannot write", place_.path()));
    }

    void closeFile() {
        // Closed whatever the outcome: a failed close frees the descriptor too.
        int closed = close(fd_.release());
        if (const int error = injectedFault(SystemCall::close)) {
            closed = -1;
            errno = error;
        }
        if (closed != 0)
            throw Error(systemError("cannot write", place_.path()));
    }

    void renameOver() {
        if (systemCall(SystemCall::rename, [&] {
                return renameat(place_.folder(), name_.c_str(), place_.folder(),
                                place_.name().c_str());
            }) != 0)
            throw Error(systemError("cannot replace", place_.path()));
        name_.clear();
    }

    // The write is done: the name the file has stays.
    void keep() { name_.clear(); }

  private:
    std::string selfPath() const { return "/proc/self/fd/" + std::to_string(fd_.get()); }

    // The lock that tells a later write this file is being written, taken
    // before it has a temporary name. It is held through a descriptor of its
    // own, which stays open when the file's is closed before the rename.
    void hold() {
        lock_ = Descriptor(fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0));
        if (lock_.get() < 0 || systemCall(SystemCall::lock, [&] {
                                   return flock(lock_.get(), LOCK_EX | LOCK_NB);
                               }) != 0)
            throw Error(systemError("cannot create a file beside", place_.path()));
    }

    const Place& place_;
    std::string name_;
    Descriptor fd_;
    Descriptor lock_;
};

void writeAll(int fd, std::span<const uint8_t> bytes, const std::string& path) {
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = systemCall(SystemCall::write, [&] {
            return write(fd, bytes.data() + written, bytes.size() - written);
        });
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw Error(systemError("cannot write", path));
        }
        written += static_cast<size_t>(n);
    }
}

void syncFolder(int folder) {
    const Descriptor fd = openReadable(folder);
    if (fd.get() >= 0) {
        // The new name durable too; a failure here loses nothing.
        systemCall(SystemCall::syncFolder, [&] { return fsync(fd.get()); });
    }
}

}  // namespace

std::string checkTarget(const std::string& path, const std::vector<std::string>& inputs) {
    Place place = Place::find(path);
    refuseUnfit(place, place.found(), Inputs(inputs));
    return place.target();
}

void writeFile(const std::string& path, std::span<const uint8_t> bytes, const Options& options) {
    Batch* batch = Batch::current();
    std::optional<Inputs> ownInputs;
    const Inputs& inputs =
        batch != nullptr ? batch->inputs(options.inputs) : ownInputs.emplace(options.inputs);
    const Place place = Place::find(path, batch != nullptr ? &batch->folders() : nullptr);
    refuseUnfit(place, place.found(), inputs);
    if (batch == nullptr || batch->firstWriteInto(place))
        removeStaleTemporaries(place.folder());

    NewFile file(place);
    if (place.found() && systemCall(SystemCall::setPermissions, [&] {
                             return fchmod(file.fd(), place.found()->st_mode & 07777);
                         }) != 0)
        throw Error(systemError("cannot set the permissions of", path));
    writeAll(file.fd(), bytes, path);
    if (options.durable && systemCall(SystemCall::sync, [&] { return fsync(file.fd()); }) != 0)
        throw Error(systemError("cannot write", path));
    if (options.times != nullptr &&
        systemCall(SystemCall::setTimes, [&] { return futimens(file.fd(), options.times); }) != 0)
        throw Error(systemError("cannot set the time of", path));
    if (!place.found() && file.linkToFreeName()) {
        // The link replaced nothing, so it cannot have replaced an input:
        // unlike a rename, it needs no check again.
        file.closeFile();
        file.keep();
    } else {
        file.linkTemporary();
        file.closeFile();
        // The folder is the one checked, but its entry may have changed
        // meanwhile: renaming replaces whatever the name holds now, so that
        // is checked again.
        refuseUnfit(place, place.look(), inputs);
        file.renameOver();
    }
    if (options.durable && batch != nullptr)
        batch->syncAtFinish(place);
    else if (options.durable)
        syncFolder(place.folder());
}

int openInPlace(const std::string& path, const std::vector<std::string>& inputs) {
    const Inputs known(inputs);
    for (int attempt = 0; attempt < OPEN_ATTEMPTS; ++attempt) {
        const Place place = Place::find(path);
        refuseUnfit(place, place.found(), known);
        // Not following a link, not waiting for a pipe's reader, not
        // emptying anything yet: what was opened is checked first. A name
        // that held nothing is made here and nowhere else, so that a failure
        // after can take back the file it made.
        const bool make = !place.found();
        Descriptor fd(systemCall(SystemCall::openInPlace, [&] {
            return openat(place.folder(), place.name().c_str(),
                          O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY |
                              (make ? O_EXCL : 0),
                          0666);
        }));
        if (fd.get() < 0) {
            if (errno == ELOOP || errno == ENXIO || (make && errno == EEXIST))
                continue;  // became a link, a pipe or a file since it was found
            throw Error(systemError("cannot write", path));
        }
        auto fail = [&] {
            const std::string message = systemError("cannot write", path);
            if (make)
                unlinkat(place.folder(), place.name().c_str(), 0);
            throw Error(message);
        };
        struct stat opened {};
        if (systemCall(SystemCall::statOpened, [&] { return fstat(fd.get(), &opened); }) != 0)
            fail();
        refuseUnfit(place, opened, known);
        if (systemCall(SystemCall::truncate, [&] { return ftruncate(fd.get(), 0); }) != 0 ||
            fcntl(fd.get(), F_SETFL, 0) != 0)
            fail();
        return fd.release();
    }
    throw Error("cannot write " + path + ": it kept changing while it was opened; nothing " +
                "was written");
}

}  // namespace output
