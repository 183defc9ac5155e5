// The tick interrupt may call no DOS service: each one, called from a
// program's INT 1Ch handler, ends the process with a message naming it.
#include <gtest/gtest.h>

#include <string>

#include "machine_fixture.h"
#include "platform/pc.h"

namespace {

// What the handler calls: set by the test before the machine starts.
void (*callFromHandler)() = nullptr;

void handlerCallingAService() {
    callFromHandler();
}

int programWithThatHandler() {
    pc::dos::setVector(0x1C, pc::InterruptVector{0x0167, handlerCallingAService});
    while (!pc::dos::inputStatus()) {
    }
    return 0;
}

struct Service {
    const char* function;
    void (*call)();
};

TEST(TickInterruptDeathTest, EveryDosServiceRefusesToRunThere) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Service services[] = {
        {"3D", [] { (void)pc::dos::openFile("data"); }},
        {"57",
         [] {
             int32_t t = 0;
             (void)pc::dos::fileTime(5, &t);
         }},
        {"42", [] { (void)pc::dos::seek(5, 0); }},
        {"3F",
         [] {
             char b[4];
             (void)pc::dos::read(5, b, 4);
         }},
        {"3E", [] { pc::dos::closeFile(5); }},
        {"35", [] { (void)pc::dos::getVector(0x1C); }},
        {"25", [] { pc::dos::setVector(0x08, pc::InterruptVector{}); }},
        {"0B", [] { (void)pc::dos::inputStatus(); }},
        {"40", [] { pc::dos::writeText("x"); }},
        {"48", [] { (void)pc::dos::allocate(16); }},
        {"49", [] { pc::dos::release(nullptr); }},
        {"4C", [] { pc::dos::exitProgram(0); }},
    };
    for (const Service& service : services) {
        callFromHandler = service.call;
        EXPECT_DEATH(
            {
                platform::Machine machine(platform_test::testSettings());
                machine.start(programWithThatHandler);
                machine.runTicks(1);
            },
            "folio: DOS " + std::string(service.function) + "h called from the tick interrupt")
            << service.function;
    }
}

}  // namespace
