// A fresh machine for each test: virtual clock, standard output kept in
// memory, the trace kept for traceLines(). The suite runs once per tick back
// end: FOLIO_TEST_TICKS=cooperative picks the cooperative one.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace platform_test {

inline platform::Ticks ticksUnderTest() {
    const char* ticks = std::getenv("FOLIO_TEST_TICKS");
    return ticks != nullptr && std::string(ticks) == "cooperative" ? platform::Ticks::cooperative
                                                                   : platform::Ticks::signal;
}

inline platform::Settings testSettings() {
    platform::Settings settings;
    settings.ticks = ticksUnderTest();
    settings.clock = platform::Clock::virtual_;
    settings.standardOutputFd = -1;
    settings.keepTrace = true;
    return settings;
}

class MachineTest : public ::testing::Test {
  protected:
    void boot(const platform::Settings& settings = testSettings()) {
        machine_ = std::make_unique<platform::Machine>(settings);
    }
    void SetUp() override { boot(); }
    platform::Machine& machine() { return *machine_; }

    std::unique_ptr<platform::Machine> machine_;
};

}  // namespace platform_test
