// A run that writes many files into the same folders (unpack) pays for each
// folder once, not once a file: while a Batch lives on a thread, writeFile
// there finds each folder once and keeps it open (output_place.h), takes the
// inputs' identities once, looks through a folder for what killed writers
// left (output_file.cpp) at its first write there only, and makes the
// folders' new names durable together at finish(). Each file is still
// checked, written unnamed, synced and given its name one by one, as outside
// a batch.
#pragma once

#include <string>
#include <vector>

#include "tools/output/output_place.h"

namespace output {

class Batch {
  public:
    Batch();
    // Makes what finish() was not called for durable, silently: the
    // fallback of a run that stops on an error.
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // Makes the names given in every folder written durably so far durable:
    // called before the run says its files are written. Throws Error.
    void finish();

    // The batch writeFile on this thread works in, if any.
    static Batch* current();

    Folders& folders() { return folders_; }
    // The inputs as device and inode, taken again only when other paths are
    // given.
    const Inputs& inputs(const std::vector<std::string>& paths);
    // Whether this is the first write into the place's folder.
    bool firstWriteInto(const Place& place);
    // The folder's new name to be made durable at finish().
    void syncAtFinish(const Place& place);

  private:
    struct Unsynced {
        FolderId id;
        Descriptor fd;     // opened for reading: a path descriptor cannot be synced
        std::string path;  // the first file written there, for a message
    };

    Batch* outer_;
    Folders folders_;
    std::vector<std::string> inputPaths_;
    Inputs inputs_{{}};
    std::vector<FolderId> written_;
    std::vector<Unsynced> unsynced_;
};

}  // namespace output
