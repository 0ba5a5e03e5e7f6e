// Which delivered frames a capture pass writes, where, and in which colours.
#include "media/FrameSampling.h"
#include "model/errors.h"
#include <gtest/gtest.h>

namespace {

constexpr int kW = 4, kH = 3;

// A bgr24 picture of kW × kH whose every pixel is (blue 1, green 2, red n).
std::vector<uint8_t> picture(int n)
{
    std::vector<uint8_t> p(size_t(kW) * kH * 3);
    for (size_t i = 0; i < p.size(); i += 3) {
        p[i] = 1;
        p[i + 1] = 2;
        p[i + 2] = uint8_t(n);
    }
    return p;
}

// Runs a pass over source frames 1..count; returns the red byte of cell 0
// of every scene frame afterwards.
std::vector<int> run(media::CaptureSettings s, int count, std::vector<Frame>& scene, int& counter, int position)
{
    media::VideoCapturePass pass(s, counter, position);
    for (int n = 1; n <= count; ++n) {
        const auto p = picture(n);
        pass.accept(n, p.data(), kW, kH, scene);
    }
    std::vector<int> reds;
    for (const Frame& f : scene)
        reds.push_back(f.at(0).r);
    return reds;
}

struct PassCase {
    const char* name;
    int start, end, multiple, count;
    std::vector<int> written;  // source frame of every scene frame, in order
};

class CapturePass : public ::testing::TestWithParam<PassCase> {};

TEST_P(CapturePass, WritesTheExpectedSourceFrames)
{
    const PassCase& c = GetParam();
    media::CaptureSettings s{kW, kH, 1, c.start, c.end, c.multiple, false};
    std::vector<Frame> scene;
    int counter = 0;  // right after the window was created
    EXPECT_EQ(run(s, c.count, scene, counter, 0), c.written);
}

INSTANTIATE_TEST_SUITE_P(
    Media, CapturePass,
    ::testing::Values(
        // The end frame is captured as well: 1..10, not the Part's 1..9.
        PassCase{"start_0_end_10", 0, 10, 0, 20, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        PassCase{"default_end_takes_the_last_frame", 0, 5, 0, 5, {1, 2, 3, 4, 5}},
        PassCase{"start_3_end_5", 3, 5, 0, 9, {3, 4, 5}},
        PassCase{"multiple_3_from_1_to_20", 1, 20, 3, 20, {4, 7, 10, 13, 16, 19}},
        PassCase{"multiple_minus_2", 1, 3, -2, 5, {1, 1, 1, 2, 2, 2, 3, 3, 3}},
        PassCase{"range_beyond_the_video", 4, 100, 0, 6, {4, 5, 6}},
        PassCase{"empty_range", 7, 3, 0, 10, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CapturePass, ChannelsAndCellOrder)
{
    // Every pixel differs: pixel (x, y) has blue x, green y, red 10·y + x.
    std::vector<uint8_t> p(size_t(kW) * kH * 3);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* px = &p[size_t(y * kW + x) * 3];
            px[0] = uint8_t(x);
            px[1] = uint8_t(y);
            px[2] = uint8_t(10 * y + x);
        }
    const Frame rgb = media::sample_frame(p.data(), kW, kH, kW, kH, 1, false);
    const Frame w = media::sample_frame(p.data(), kW, kH, kW, kH, 1, true);
    ASSERT_EQ(rgb.size(), size_t(kW * kH));
    // Row 2, column 3 is cell 2·4 + 3 = 11.
    EXPECT_EQ(rgb[11], (Colour{23, 2, 3, 0}));
    EXPECT_EQ(w[11], (Colour{0, 0, 0, 23}));
    EXPECT_EQ(rgb[1], (Colour{1, 0, 1, 0}));

    // Pixel step 2 on a 2 × 2 grid reads pixels (0,0), (2,0), (0,2), (2,2).
    const Frame stepped = media::sample_frame(p.data(), kW, kH, 2, 2, 2, false);
    EXPECT_EQ(stepped, (Frame{{0, 0, 0, 0}, {2, 0, 2, 0}, {20, 2, 0, 0}, {22, 2, 2, 0}}));
    EXPECT_THROW(media::sample_frame(p.data(), kW, kH, 3, 2, 2, false), TavrinoError);
}

TEST(CapturePass, InsertsAtThePositionAndContinuesOnTheNextPass)
{
    std::vector<Frame> scene(10, Frame(size_t(kW) * kH, Colour{200, 0, 0, 0}));
    int counter = 0;
    media::CaptureSettings s{kW, kH, 1, 1, 3, 0, false};
    media::VideoCapturePass first(s, counter, 10);
    for (int n = 1; n <= 5; ++n)
        first.accept(n, picture(n).data(), kW, kH, scene);
    EXPECT_EQ(first.position(), 13);
    EXPECT_EQ(first.captured(), 3);
    // The second pass of the same window continues after the first.
    s.start = 2;
    s.end = 2;
    media::VideoCapturePass second(s, counter, first.position());
    for (int n = 1; n <= 5; ++n)
        second.accept(n, picture(n).data(), kW, kH, scene);
    std::vector<int> reds;
    for (const Frame& f : scene)
        reds.push_back(f[0].r);
    EXPECT_EQ(reds, (std::vector<int>{200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 1, 2, 3, 2}));
}

TEST(CapturePass, APositionBeyondAShrunkSceneIsClamped)
{
    std::vector<Frame> scene(2, Frame(size_t(kW) * kH));
    int counter = 0;
    media::VideoCapturePass pass({kW, kH, 1, 1, 9, 0, false}, counter, 10);
    pass.accept(1, picture(7).data(), kW, kH, scene);
    ASSERT_EQ(scene.size(), 3u);
    EXPECT_EQ(scene[2][0].r, 7);
    EXPECT_EQ(pass.position(), 3);
}

TEST(CapturePass, TheMultipleCounterSurvivesPasses)
{
    std::vector<Frame> scene;
    int counter = 0;
    media::CaptureSettings s{kW, kH, 1, 1, 5, 3, false};
    run(s, 5, scene, counter, 0);       // writes 4; counter counts 5
    EXPECT_EQ(counter, 2);
    const auto reds = run(s, 5, scene, counter, int(scene.size()));
    EXPECT_EQ(reds, (std::vector<int>{4, 2, 5}));  // second pass: 2 and 5
}

TEST(CaptureMemory, PixelStepAndMemoryBound)
{
    EXPECT_EQ(media::pixel_step(640, 480, 64, 48), 10);
    EXPECT_EQ(media::pixel_step(640, 480, 64, 40), 1);
    EXPECT_EQ(media::pixel_step(64, 48, 64, 48), 1);
    EXPECT_EQ(media::pixel_step(60, 48, 64, 48), 1);
    EXPECT_EQ(media::pixel_step(1280, 480, 64, 48), 1);

    EXPECT_EQ(media::capture_frame_bound(100, 0, 100, 0), 100);
    EXPECT_EQ(media::capture_frame_bound(100, 0, 10, -2), 30);
    EXPECT_EQ(media::capture_frame_bound(100, 1, 20, 3), 7);
    EXPECT_EQ(media::capture_frame_bound(5, 7, 9, 0), 0);

    // 1000 frames of 100 × 100 cells need 40 000 000 bytes.
    EXPECT_NO_THROW(media::check_capture_memory(1000, 100, 100, 40000000));
    try {
        media::check_capture_memory(1000, 100, 100, 39999999);
        ADD_FAILURE();
    } catch (const TavrinoError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("1000 frames × 100 × 100 cells"))) << e.message().toStdString();
    }
    EXPECT_NO_THROW(media::check_capture_memory(int64_t(1) << 40, 16384, 16384, -1));
    EXPECT_THROW(media::check_capture_memory(int64_t(1) << 40, 16384, 16384, int64_t(1) << 40), TavrinoError);
}

}  // namespace
