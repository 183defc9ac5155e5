// clearViewerState against the viewer library itself: every data object the
// library defines is found by its symbol, soiled, and must read as zero after
// the clear. A variable added to the viewer without a place in the clear
// fails here by name.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "app/viewer_state.h"
#include "tests/support/sanitizers.h"

#ifdef FOLIO_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

struct DataSymbol {
    std::string name;
    size_t size;
};

// The library's defined global data objects (initialised or zeroed), as nm
// lists them with their sizes; the toolchain's own (sanitizer records, guard
// variables, type information) are left out.
std::vector<DataSymbol> viewerDataSymbols() {
    const std::string command =
        std::string(FOLIO_NM) + " --defined-only --print-size '" + FOLIO_VIEWER_LIBRARY + "'";
    FILE* listing = popen(command.c_str(), "r");
    if (listing == nullptr) {
        return {};
    }
    std::vector<DataSymbol> symbols;
    char line[1024];
    while (std::fgets(line, sizeof line, listing) != nullptr) {
        std::istringstream fields(line);
        std::string address;
        std::string size;
        std::string type;
        std::string name;
        if (!(fields >> address >> size >> type >> name)) {
            continue;  // an object file's heading, or a symbol without a size
        }
        const bool data = type == "B" || type == "D";
        const bool toolchains =
            name.rfind("__", 0) == 0 || name.rfind("_ZGV", 0) == 0 || name.rfind("_ZT", 0) == 0;
        if (data && !toolchains) {
            symbols.push_back({name, static_cast<size_t>(std::stoull(size, nullptr, 16))});
        }
    }
    pclose(listing);
    return symbols;
}

// The bytes of an object of the size its symbol gives: clang's address
// sanitizer counts the red zone after a global into its symbol's size.
size_t objectBytes(const uint8_t* object, size_t symbolSize) {
#ifdef FOLIO_TEST_ASAN
    if (const void* zone = __asan_region_is_poisoned(const_cast<uint8_t*>(object), symbolSize)) {
        return static_cast<size_t>(static_cast<const uint8_t*>(zone) - object);
    }
#else
    (void)object;
#endif
    return symbolSize;
}

bool listed(const std::vector<DataSymbol>& symbols, const std::string& name) {
    for (const DataSymbol& s : symbols) {
        if (s.name == name) {
            return true;
        }
    }
    return false;
}

TEST(ClearViewerState, ZeroesEveryDataObjectOfTheViewer) {
    const std::vector<DataSymbol> symbols = viewerDataSymbols();
    // The listing must have worked: the state of each folder is in it.
    for (const char* known :
         {"compositionBuffer", "savedTickVector", "hotspots", "hoverRects", "palette", "textCursor",
          "glyphTarget", "pointerState", "restoreSource"}) {
        EXPECT_TRUE(listed(symbols, known)) << known << " not among the viewer's data";
    }

    std::vector<uint8_t*> objects;
    std::vector<size_t> sizes;
    for (const DataSymbol& s : symbols) {
        auto* object = static_cast<uint8_t*>(dlsym(RTLD_DEFAULT, s.name.c_str()));
        ASSERT_NE(object, nullptr) << s.name << " is not linked into the test";
        sizes.push_back(objectBytes(object, s.size));
        std::memset(object, 0xA5, sizes.back());
        objects.push_back(object);
    }

    clearViewerState();

    for (size_t k = 0; k < symbols.size(); ++k) {
        size_t soiled = 0;
        for (size_t i = 0; i < sizes[k]; ++i) {
            soiled += objects[k][i] != 0 ? 1 : 0;
        }
        EXPECT_EQ(soiled, 0u) << symbols[k].name << " keeps " << soiled << " of its " << sizes[k]
                              << " bytes";
    }
}

}  // namespace
