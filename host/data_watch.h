// --watch: notices when the book's file "data" is written, replaced, removed
// or re-stamped, and reports each change once things have been quiet for a
// moment (a rebuild writes, then renames, then stamps), on a thread of its
// own.
#pragma once

#include <functional>
#include <string>
#include <thread>

#include "tools/watch/file_watch.h"

namespace host {

class DataWatch {
  public:
    // onChange runs on the watch's own host thread. Throws std::runtime_error
    // when the folder cannot be watched.
    DataWatch(const std::string& book, std::function<void()> onChange);
    ~DataWatch();
    DataWatch(const DataWatch&) = delete;
    DataWatch& operator=(const DataWatch&) = delete;

  private:
    void run();

    std::function<void()> onChange_;
    watch::FileWatch watch_;
    int wakeFd_ = -1;
    std::thread thread_;
};

}  // namespace host
