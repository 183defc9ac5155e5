#include "tools/output/output_batch.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tools/output/system_calls.h"

namespace output {
namespace {

thread_local Batch* currentBatch = nullptr;

}  // namespace

Batch::Batch() : outer_(currentBatch) {
    currentBatch = this;
}

Batch::~Batch() {
    for (const Unsynced& folder : unsynced_)
        fsync(folder.fd.get());
    currentBatch = outer_;
}

void Batch::finish() {
    // One folder failing does not keep the others from being synced.
    std::string failed;
    for (const Unsynced& folder : unsynced_) {
        if (systemCall(SystemCall::syncFolder, [&] { return fsync(folder.fd.get()); }) != 0 &&
            failed.empty())
            failed =
                "cannot write " + folder.path + " and the files beside it: " + std::strerror(errno);
    }
    unsynced_.clear();
    if (!failed.empty())
        throw Error(failed);
}

Batch* Batch::current() {
    return currentBatch;
}

const Inputs& Batch::inputs(const std::vector<std::string>& paths) {
    if (paths != inputPaths_) {
        inputs_ = Inputs(paths);
        inputPaths_ = paths;
    }
    return inputs_;
}

bool Batch::firstWriteInto(const Place& place) {
    const FolderId id = place.folderId();
    if (std::find(written_.begin(), written_.end(), id) != written_.end())
        return false;
    written_.push_back(id);
    return true;
}

void Batch::syncAtFinish(const Place& place) {
    const FolderId id = place.folderId();
    if (std::any_of(unsynced_.begin(), unsynced_.end(),
                    [&](const Unsynced& folder) { return folder.id == id; }))
        return;
    // As a write outside a batch: a folder that cannot be read for syncing
    // keeps its new names all the same.
    Descriptor fd = openReadable(place.folder());
    if (fd.get() >= 0)
        unsynced_.push_back({id, std::move(fd), place.path()});
}

}  // namespace output
