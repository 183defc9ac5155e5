// Outputs while a link on their path is being swapped: between a harmless
// place and the book, as fast as another thread can swap it. Whatever the
// moment, the book stays as it was and no temporary is left behind: the
// trace, a render and a script's snapshot.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "content/layout.h"
#include "platform/machine.h"
#include "tests/inspect/sample_books.h"
#include "tests/support/scratch_folder.h"
#include "tools/book/book_writer.h"
#include "tools/output/output_file.h"
#include "tools/pack/commands.h"
#include "tools/screen/snapshot.h"

namespace {

namespace fs = std::filesystem;

// A trace is opened in microseconds, so its window is narrow: it takes more
// runs to meet the flip there.
constexpr int TRACE_RUNS = 10000;
constexpr int RUNS = 1000;

// Runs attempt at least runs times, and on until one has written, giving
// the flipper the processor now and then: on a crowded machine it may be
// kept away for a whole stretch of runs. How many wrote.
int raceRuns(int runs, const std::function<bool()>& attempt) {
    int written = 0;
    for (int run = 0; run < runs || (written == 0 && run < 20 * runs); ++run) {
        written += attempt();
        if (run % 64 == 63) {
            std::this_thread::yield();
        }
    }
    return written;
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Swaps name, as one step each time (a rename over it), between what
// each of the makers puts at a scratch name beside it, until it goes.
class Flipper {
  public:
    using Maker = std::function<void(const std::string& scratch)>;
    Flipper(std::string name, std::vector<Maker> makers)
        : name_(std::move(name)), makers_(std::move(makers)) {
        flip();  // the name is there from the start
        thread_ = std::thread([this] {
            while (!stop_.load(std::memory_order_relaxed)) {
                flip();
            }
        });
    }
    ~Flipper() {
        stop_ = true;
        thread_.join();
    }
    Flipper(const Flipper&) = delete;
    Flipper& operator=(const Flipper&) = delete;

  private:
    void flip() {
        const std::string scratch = name_ + ".flip";
        makers_[next_++ % makers_.size()](scratch);
        fs::rename(scratch, name_);
    }

    std::string name_;
    std::vector<Maker> makers_;
    size_t next_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

Flipper::Maker linkTo(const std::string& target) {
    return [target](const std::string& scratch) { fs::create_symlink(target, scratch); };
}

Flipper::Maker regularFile() {
    return [](const std::string& scratch) { std::ofstream(scratch) << "a file\n"; };
}

// Standard output and error quiet while commands say each thing a thousand
// times.
class Quiet {
  public:
    Quiet() {
        std::fflush(nullptr);
        out_ = dup(STDOUT_FILENO);
        err_ = dup(STDERR_FILENO);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        close(null);
    }
    ~Quiet() {
        std::fflush(nullptr);
        dup2(out_, STDOUT_FILENO);
        dup2(err_, STDERR_FILENO);
        close(out_);
        close(err_);
    }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

  private:
    int out_;
    int err_;
};

class OutputRace : public testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(at("book"));
        fs::create_directories(at("other"));
        // One blank page: a render of it costs little but its write.
        book::Book blank;
        blank.pages.resize(1);
        inspect_test::writeBook(book(), book::serialize(blank));
        original_ = contents(book());
    }

    std::string at(const std::string& name) const { return root_ + "/" + name; }
    std::string book() const { return at(std::string("book/") + DATA_FILE_NAME); }

    // The book as it was, and beside it nothing but what a run may leave:
    // the book in its folder, at most the output in the other one.
    void expectNothingLost() const {
        EXPECT_EQ(contents(book()), original_) << "the book was written over";
        std::vector<std::string> left;
        for (const char* folder : {"book", "other"}) {
            for (const auto& entry : fs::directory_iterator(at(folder))) {
                left.push_back(entry.path().filename().string());
            }
        }
        std::sort(left.begin(), left.end());
        EXPECT_LE(left.size(), 2u);
        EXPECT_EQ(std::count(left.begin(), left.end(), DATA_FILE_NAME), int(left.size()))
            << "a temporary was left: " << testing::PrintToString(left);
    }

    test_support::ScratchFolder scratch_{"race"};
    std::string root_ = scratch_.string();
    std::string original_;
};

// The trace's file swapped between a link to the book and a file of its own:
// the trace goes to the file, or the run is refused.
TEST_F(OutputRace, TheTraceNeverLandsOnTheBook) {
    const std::string trace = at("other/trace");
    int written = 0;
    {
        Flipper flipper(trace, {linkTo(book()), regularFile()});
        written = raceRuns(TRACE_RUNS, [&] {
            try {
                int fd = output::openInPlace(trace, {book()});
                static constexpr char LINE[] = "INT 10 AX=0013 -> AX=0013\n";
                EXPECT_EQ(write(fd, LINE, sizeof LINE - 1), ssize_t(sizeof LINE - 1));
                close(fd);
                return true;
            } catch (const output::Error&) {
                return false;
            }
        });
    }
    EXPECT_EQ(contents(book()), original_) << "the book was written over";
    EXPECT_GT(written, 0);
}

// render -o dl/data, where the folder link dl is swapped between another
// folder and the book's.
TEST_F(OutputRace, ARenderNeverReplacesTheBook) {
    const std::string link = at("dl");
    std::string bookArg = book();
    std::string out = link + "/" + DATA_FILE_NAME;
    std::string page = "--page", zero = "0", o = "-o";
    char* args[] = {bookArg.data(), page.data(), zero.data(), o.data(), out.data()};
    int written = 0;
    {
        Flipper flipper(link, {linkTo(at("other")), linkTo(at("book"))});
        Quiet quiet;
        written = raceRuns(RUNS, [&] { return pack::renderCommand(pack::Arguments(args)) == 0; });
    }
    expectNothingLost();
    EXPECT_GT(written, 0);
}

// A script's snapshot dl/data, the same way: every other run to a new name
// in the other folder, which the file is linked to straight.
TEST_F(OutputRace, ASnapshotNeverReplacesTheBook) {
    platform::Settings settings;
    settings.directory = at("book");
    platform::Machine machine(settings);
    const std::string link = at("dl");
    int written = 0;
    {
        Flipper flipper(link, {linkTo(at("other")), linkTo(at("book"))});
        bool newName = true;
        written = raceRuns(2 * RUNS, [&] {
            if (newName) {
                fs::remove(at(std::string("other/") + DATA_FILE_NAME));
            }
            newName = !newName;
            return screen::writeSnapshot(machine, link + "/" + DATA_FILE_NAME).empty();
        });
    }
    expectNothingLost();
    EXPECT_GT(written, 0);
}

}  // namespace
