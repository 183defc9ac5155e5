#include "tools/pack/build/file_watch.h"

#include <sys/stat.h>
#include <time.h>

#include "tools/watch/file_watch.h"

namespace pack {
namespace {

// The kernel stamps files from its coarse clock: the same clock here, so
// that a write after this moment never carries an earlier time.
timespec coarseNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}

bool changedSince(const std::vector<std::string>& files, const timespec& since) {
    for (const std::string& f : files) {
        struct stat status {};
        if (::stat(f.c_str(), &status) != 0)
            continue;
        const timespec& m = status.st_mtim;
        if (m.tv_sec > since.tv_sec || (m.tv_sec == since.tv_sec && m.tv_nsec >= since.tv_nsec))
            return true;
    }
    return false;
}

}  // namespace

void watchFiles(const std::function<std::vector<std::string>()>& rebuild, int stopFd) {
    watch::FileWatch watch;
    // A folder is watched only once the build has named its files: a change
    // made before then is caught by its time, and builds again. The files
    // stay watched while they are built, so that a change made meanwhile is
    // not lost but makes another build. A folder that does not exist yet
    // cannot be watched; the build's error says so, and the next change
    // elsewhere retries.
    do {
        for (;;) {
            timespec started = coarseNow();
            std::vector<std::string> files = rebuild();
            watch.follow(files);
            if (!changedSince(files, started))
                break;
        }
    } while (watch.waitForChange(stopFd));
}

}  // namespace pack
