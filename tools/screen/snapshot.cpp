/*
 * Reads a machine's mode, display memory and DAC and turns them into a picture, as RGB bytes in
 * memory or an indexed PNG on disk. captureScreen and ScreenCapture::take share capture and differ
 * in who keeps the buffers. writeSnapshot skips the RGB step and passes raw indices with a widened
 * palette to the encoder. Outside PICTURE_MODE both routes give black without reading display
 * memory.
 */
#include "tools/screen/snapshot.h"

#include <filesystem>

#include "content/layout.h"

#include "platform/machine.h"
#include "tools/png/png_image.h"
#include "tools/screen/screen_image.h"

namespace screen {

namespace {

void capture(const platform::Machine& machine, std::vector<uint8_t>& rgb,
             std::vector<uint8_t>& displayMemory) {
    rgb.resize(SCREEN_RGB_BYTES);
    uint16_t mode = machine.modeNumber();
    if (mode != PICTURE_MODE) {
        // Null is enough here: outside PICTURE_MODE convertScreen zeroes rgb and returns before
        // touching either pointer.
        convertScreen(mode, nullptr, nullptr, rgb.data());
        return;
    }
    displayMemory.resize(SCREEN_PIXELS_WIDE * SCREEN_PIXELS_HIGH);
    uint8_t dac[platform::DAC_ENTRIES * 3];
    machine.copyDisplayMemory(displayMemory.data(), 0, static_cast<uint32_t>(displayMemory.size()));
    machine.copyDac(dac);
    convertScreen(mode, displayMemory.data(), dac, rgb.data());
}

}  // namespace

std::vector<uint8_t> captureScreen(const platform::Machine& machine) {
    std::vector<uint8_t> rgb;
    std::vector<uint8_t> displayMemory;
    capture(machine, rgb, displayMemory);
    return rgb;
}

const std::vector<uint8_t>& ScreenCapture::take(const platform::Machine& machine) {
    capture(machine, rgb_, displayMemory_);
    return rgb_;
}

std::string writeSnapshot(const platform::Machine& machine, const std::string& path,
                          std::vector<std::string> inputs) {
    inputs.push_back(
        (std::filesystem::path(machine.settings().directory) / DATA_FILE_NAME).string());
    // Index 0 everywhere over an all-black palette is already the black picture, so other modes
    // need no branch.
    std::vector<uint8_t> indices(SCREEN_PIXELS_WIDE * SCREEN_PIXELS_HIGH, 0);
    std::vector<png::Rgb> palette(platform::DAC_ENTRIES, png::Rgb{0, 0, 0});
    if (machine.modeNumber() == PICTURE_MODE) {
        machine.copyDisplayMemory(indices.data(), 0, static_cast<uint32_t>(indices.size()));
        uint8_t dac[platform::DAC_ENTRIES * 3];
        machine.copyDac(dac);
        // Each 6-bit component is widened to 8 bits: 32 becomes 128 | 2 = 130.
        for (int i = 0; i < platform::DAC_ENTRIES; ++i) {
            palette[i] = {dacComponentTo8Bit(dac[i * 3]), dacComponentTo8Bit(dac[i * 3 + 1]),
                          dacComponentTo8Bit(dac[i * 3 + 2])};
        }
    }
    // Only png::Error becomes the returned message; other exceptions reach the caller.
    try {
        // Test output, not an archive: written fast.
        png::writeIndexed(path, SCREEN_PIXELS_WIDE, SCREEN_PIXELS_HIGH, indices, palette, inputs,
                          png::Compression::fast);
    } catch (const png::Error& error) {
        return error.what();
    }
    return {};
}

}  // namespace screen
