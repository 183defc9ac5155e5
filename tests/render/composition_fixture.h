// A composition buffer, a font and shade tables in memory, for drawing without
// a machine.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "content/page_model.h"
#include "render/text.h"

namespace composition_test {

constexpr uint8_t TAIL_CANARY = 0xA5;

// The picture under everything: values below 64, so never a text colour.
inline uint8_t pictureAt(int32_t x, int32_t y) {
    return static_cast<uint8_t>((x * 7 + y * 13) & 0x3F);
}

// Shade table t maps v to a value that differs for every t, and applying two
// tables in either order gives different results.
inline uint8_t shadeOf(int32_t t, uint8_t v) {
    return static_cast<uint8_t>(v * 5 + 17 * t + 1);
}

class CompositionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        frame_ = std::make_unique<FrameBuffer>();
        for (int32_t y = 0; y < SCREEN_HEIGHT; ++y) {
            for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
                frame_->pixels[y * SCREEN_WIDTH + x] = pictureAt(x, y);
            }
        }
        std::memset(frame_->pixels + PICTURE_SIZE, TAIL_CANARY, FRAME_BUFFER_SIZE - PICTURE_SIZE);
        compositionBuffer = frame_.get();
        glyphTarget = frame_.get();
        font_ = std::make_unique<Font>();
        font = font_.get();
        for (int32_t t = 0; t < 4; ++t) {
            for (int32_t v = 0; v < 256; ++v) {
                shadeTables.tables[t][v] = shadeOf(t, static_cast<uint8_t>(v));
            }
        }
        hotspotCount = 0;
    }
    void TearDown() override {
        compositionBuffer = nullptr;
        glyphTarget = nullptr;
        font = nullptr;
    }

    uint8_t* pixels() { return frame_->pixels; }
    uint8_t& at(int32_t x, int32_t y) { return frame_->pixels[y * SCREEN_WIDTH + x]; }

    // The frame as it stands, to build an expected one from.
    std::unique_ptr<FrameBuffer> snapshot() const {
        auto copy = std::make_unique<FrameBuffer>();
        std::memcpy(copy->pixels, frame_->pixels, FRAME_BUFFER_SIZE);
        return copy;
    }

    // Every frame pixel equal, the first few differences named; the bytes past
    // the frame never written.
    void expectFrame(const FrameBuffer& expected) const {
        int32_t differences = 0;
        for (int32_t i = 0; i < PICTURE_SIZE; ++i) {
            if (frame_->pixels[i] != expected.pixels[i] && ++differences <= 8) {
                ADD_FAILURE() << "pixel (" << i % SCREEN_WIDTH << ", " << i / SCREEN_WIDTH
                              << ") is " << int{frame_->pixels[i]} << ", expected "
                              << int{expected.pixels[i]};
            }
        }
        EXPECT_EQ(differences, 0);
        expectTailUntouched();
    }

    void expectTailUntouched() const {
        for (uint32_t i = PICTURE_SIZE; i < FRAME_BUFFER_SIZE; ++i) {
            ASSERT_EQ(frame_->pixels[i], TAIL_CANARY) << "byte " << i << " past the frame";
        }
    }

  private:
    std::unique_ptr<FrameBuffer> frame_;
    std::unique_ptr<Font> font_;
};

}  // namespace composition_test
