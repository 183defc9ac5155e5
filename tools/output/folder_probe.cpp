#include "tools/output/folder_probe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace output {

int newFileError(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return 0;
    }
    // A file system without unnamed files: the permissions are all there is.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return errno;
    return ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

}  // namespace output
