// The frame encoder's vector paths against the portable one on random wiring:
// every byte of every frame must be the same.
#include "sd_fixture.h"
#include <gtest/gtest.h>
#include <random>

namespace {

using Path = sdout::FrameEncoder::Path;

enum { kRGB = 0, kRGBW = 1, kW = 2 };

struct Setting {
    const char* name;
    std::array<uint8_t, 4> max;
    bool pwm;
    std::array<int, 4> ids;  // colour source of channels 0..3; out of range sends a constant
};

const Setting kSettings[] = {
    {"plain", {100, 100, 100, 100}, false, {0, 1, 2, 3}},
    {"pwm", {100, 100, 100, 100}, true, {0, 1, 2, 3}},
    {"equal maxima below 100", {60, 60, 60, 60}, false, {0, 1, 2, 3}},
    {"maxima per colour, pwm, GRBW", {90, 80, 70, 50}, true, {1, 0, 2, 3}},
    {"one colour off, WBGR", {100, 0, 100, 100}, false, {3, 2, 1, 0}},
    {"unknown source, pwm", {100, 100, 100, 100}, true, {2, 7, 0, 3}},
};

// Ports wired in pieces: runs along rows in either direction, scattered and
// stacked points, points outside the frame, and ports left short.
void wire_in_pieces(Project& p, Controller& c, std::mt19937& rng)
{
    const int rows = p.grid.rows, cols = p.grid.columns, cells = rows * cols;
    const int M = int(p.controllerType.pointsPerPort);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int B = 0; B < int(c.ports.size()); ++B) {
        const int length = pick(0, 3) == 0 ? pick(0, M) : M;
        int placed = 0;
        while (placed < length) {
            const int kind = pick(0, 9), n = std::min(length - placed, pick(1, 40));
            int cell = pick(0, cells - 1);
            for (int i = 0; i < n; ++i, ++placed) {
                float x = float(cell % cols), y = float(cell / cols);
                if (kind == 6)
                    x = float(pick(0, cols - 1)), y = float(pick(0, rows - 1));  // scattered
                else if (kind == 7)
                    y = float(rows + pick(0, 3));  // below the frame
                else if (kind == 8)
                    x = -1.5f;  // before the row
                add_dot(c, B, x, y);
                if (kind < 3)
                    cell = std::min(cell + 1, cells - 1);
                else if (kind < 6)
                    cell = std::max(cell - 1, 0);
                // kind 9: stacked on one cell
            }
        }
    }
}

// Every port along rows, every other row right to left, as area wiring does,
// with a few points moved off their place.
void wire_rows(Project& p, Controller& c, int first, std::mt19937& rng)
{
    const int rows = p.grid.rows, cols = p.grid.columns;
    const int M = int(p.controllerType.pointsPerPort);
    for (int B = 0; B < int(c.ports.size()); ++B)
        for (int k = 0; k < M; ++k) {
            const int n = (first + B * M + k) % (rows * cols), row = n / cols;
            float x = float(row % 2 ? cols - 1 - n % cols : n % cols), y = float(row);
            if (rng() % 97 == 0)
                y = float(rows);
            else if (rng() % 89 == 0)
                x = float(rng() % unsigned(cols));
            add_dot(c, B, x, y);
        }
}

std::vector<uint8_t> encode_with(const Project& p, int q, const Frame& f, const sdout::ExportOptions& o, Path path,
                                 Path* used = nullptr)
{
    const sdout::FrameEncoder enc(sdout::export_source(p), q, o, path);
    if (used)
        *used = enc.path();
    std::vector<uint8_t> out(size_t(enc.length()) + 64, 0xA5);
    enc.encode(f, out.data());
    // Nothing may be written past the frame.
    for (size_t i = size_t(enc.length()); i < out.size(); ++i)
        EXPECT_EQ(out[i], 0xA5) << "byte " << i << " past the frame";
    out.resize(size_t(enc.length()));
    return out;
}

TEST(SdEncoderPaths, EveryPathGivesThePortableBytes)
{
    const int modelCount = int(kControllerModels.size());
    const int lengths[] = {1, 7, 8, 17, 64, 131};
    int compared = 0;
    for (int t = 0; t < modelCount; ++t) {
        for (const int lamp : {kRGB, kRGBW, kW}) {
            for (const Setting& s : kSettings) {
                const uint32_t seed = uint32_t(t * 1000 + lamp * 100 + int(&s - kSettings));
                std::mt19937 rng(seed);
                const int M = lengths[size_t(&s - kSettings) % std::size(lengths)];
                // Rows a multiple of 8 cells long line up runs with blocks of 8 positions.
                const int cols = s.pwm ? 8 * (1 + int(rng() % 5)) : 5 + int(rng() % 40), rows = 2 + int(rng() % 40);
                SCOPED_TRACE(testing::Message() << kControllerModels[size_t(t)].name << " lamp " << lamp << ", "
                                                << s.name << ", M " << M << ", " << cols << " x " << rows
                                                << ", seed " << seed);
                auto p = sd_project(t, lamp, M, rows, cols);
                wire_in_pieces(*p, add_controller(*p), rng);
                wire_rows(*p, add_controller(*p), 8 * int(rng() % 6), rng);
                p->rebuildPlaybackCopy();
                sdout::ExportOptions o;
                o.output.colourMax = s.max;
                o.pwm = s.pwm;
                for (int j = 0; j < 4; ++j)
                    o.output.channelOrder[size_t(j)].ID = s.ids[size_t(j)];
                const Frame f = make_frame(*p, [&rng](int) { return Colour::fromValue(uint32_t(rng())); });
                // A frame shorter than the grid as well: its missing cells are black.
                const Frame shortFrame(f.begin(), f.begin() + ptrdiff_t(f.size() / 2));
                for (int q = 0; q < 2; ++q) {
                    for (const Frame* frame : {&f, &shortFrame}) {
                        const std::vector<uint8_t> expected = encode_with(*p, q, *frame, o, Path::Portable);
                        for (const Path path : {Path::Avx2, Path::Wide, Path::Auto}) {
                            Path used = Path::Auto;
                            const std::vector<uint8_t> got = encode_with(*p, q, *frame, o, path, &used);
                            ASSERT_EQ(got, expected) << "path " << sdout::FrameEncoder::path_name(used)
                                                     << ", controller " << q << ", frame of " << frame->size();
                            compared += used == Path::Portable ? 0 : 1;
                        }
                    }
                }
            }
        }
    }
    if (compared == 0)
        GTEST_SKIP() << "this processor has no vector path";
}

// The vector paths take the lamp types and port counts they can, the rest
// falls back to the portable path.
TEST(SdEncoderPaths, PathChoice)
{
    struct Case {
        int modelIndex, lamp;
        Path asked, expected;  // expected when the processor has `asked`
    } cases[] = {
        {5, kRGB, Path::Avx2, Path::Avx2},      {3, kRGBW, Path::Avx2, Path::Avx2},
        {0, kRGB, Path::Wide, Path::Wide},      {4, kRGBW, Path::Wide, Path::Wide},
        {5, kW, Path::Avx2, Path::Avx2},        {2, kW, Path::Wide, Path::Portable},
        {1, kRGB, Path::Portable, Path::Portable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << kControllerModels[size_t(c.modelIndex)].name << " lamp " << c.lamp << " asked "
                                        << sdout::FrameEncoder::path_name(c.asked));
        auto p = sd_project(c.modelIndex, c.lamp, 24, 4, 8);
        add_controller(*p);
        p->rebuildPlaybackCopy();
        const sdout::FrameEncoder enc(sdout::export_source(*p), 0, {}, c.asked);
        EXPECT_EQ(enc.path(), sdout::FrameEncoder::cpu_has(c.asked) ? c.expected : Path::Portable);
    }

    // Auto follows the environment, which lets whole test runs use one path.
    auto p = sd_project(5, kRGB, 24, 4, 8);
    add_controller(*p);
    p->rebuildPlaybackCopy();
    const QByteArray before = qgetenv("TAVRINO_SD_ENCODER");
    const bool had = qEnvironmentVariableIsSet("TAVRINO_SD_ENCODER");
    qputenv("TAVRINO_SD_ENCODER", "portable");
    EXPECT_EQ(sdout::FrameEncoder(sdout::export_source(*p), 0, {}).path(), Path::Portable);
    qunsetenv("TAVRINO_SD_ENCODER");
    const Path best = sdout::FrameEncoder::cpu_has(Path::Wide)   ? Path::Wide
                      : sdout::FrameEncoder::cpu_has(Path::Avx2) ? Path::Avx2
                                                                 : Path::Portable;
    EXPECT_EQ(sdout::FrameEncoder(sdout::export_source(*p), 0, {}).path(), best);
    if (had)
        qputenv("TAVRINO_SD_ENCODER", before);
}

}  // namespace
