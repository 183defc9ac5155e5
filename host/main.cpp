// folio: the viewer on the virtual PC, in a window or headless.
#include <string>
#include <vector>

#include "host/run.h"
#include "tools/output/standard_streams.h"

int main(int argc, char** argv) {
    return output::finishStandardStreams(
        "folio", host::runFolio(std::vector<std::string>(argv + 1, argv + argc)));
}
