// Channel bytes and frame blocks of the SD-card writers.
#include "sd_fixture.h"
#include <QStringList>
#include <gtest/gtest.h>

namespace {

using sdout::channel_byte;
using sdout::reverse_bits;
using sdout::scale;

enum { kRGB = 0, kRGBW = 1, kW = 2 };
enum { QX_W, QX_A, QX_B, QX_C, QX_D, QX_E };

TEST(SdChannelByte, ScaleRoundsExtendedPrecisionHalfToEven)
{
    struct Case {
        int component, max, expected;
    } cases[] = {
        {255, 50, 128},  // 127.5 -> even
        {5, 50, 2},      // 2.5 -> even (down)
        {3, 50, 2},      // 1.5 -> even (up)
        {25, 50, 12},    // 12.5 -> even (down)
        {1, 50, 0},      // 0.5 -> even (down)
        {59, 50, 29},    // 0.59 in extended precision is just below: 29.4999...
        {213, 50, 107},  // 2.13 just above: 106.5000...
        {255, 100, 255}, {0, 100, 0},   {200, 0, 0}, {100, 33, 33}, {128, 100, 128},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scale(uint8_t(c.component), uint8_t(c.max)), c.expected) << c.component << " at " << c.max << "%";
}

TEST(SdChannelByte, BitReversalAndPwm)
{
    struct Case {
        int v;
        bool pwm;
        int expected;
    } cases[] = {
        {0x01, false, 0x80}, {0x0F, false, 0xF0}, {0x00, false, 0x00}, {0x00, true, 0xFF},
        {0xFF, false, 0xFF}, {0xFF, true, 0x00},  {0x12, false, 0x48}, {0x80, true, 0xFE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(channel_byte(uint8_t(c.v), c.pwm), c.expected) << c.v << (c.pwm ? " pwm" : "");
    for (int v = 0; v < 256; ++v)
        ASSERT_EQ(reverse_bits(reverse_bits(uint8_t(v))), v);
}

// The frame block decoded back to "port.channel" per byte, and a check that
// each byte belongs to the pixel group it sits in. The port lengths leave a
// part of the frame that is not a multiple of 16 positions.
TEST(SdFrameLayout, EveryModelAndLampType)
{
    struct Case {
        const char* name;
        int modelIndex, lamp;
        const char* group;  // "port.channel" of each byte of one pixel group
    } cases[] = {
        {"QX-W RGB", QX_W, kRGB, "0.0 0.1 0.2"},
        {"QX-W RGBW", QX_W, kRGBW, "0.0 0.1 0.2 0.3"},
        {"QX-A RGB", QX_A, kRGB, "0.0 0.1 0.2"},
        {"QX-A W", QX_A, kW, "0.0 0.1 0.2"},
        {"QX-B RGB", QX_B, kRGB, "0.0 0.1 0.2"},
        {"QX-B RGBW", QX_B, kRGBW, "0.0 0.1 0.2 0.3"},
        {"QX-B W", QX_B, kW, "0.0 0.1 0.2"},
        {"QX-C RGB", QX_C, kRGB, "0.0 1.0 0.1 1.1 0.2 1.2"},
        {"QX-C RGBW", QX_C, kRGBW, "0.0 0.1 0.2 0.3 1.0 1.1 1.2 1.3"},
        {"QX-C W", QX_C, kW, "0.0 0.1 0.2 1.0 1.1 1.2"},
        {"QX-D RGB", QX_D, kRGB, "0.0 1.0 2.0 3.0 0.1 1.1 2.1 3.1 0.2 1.2 2.2 3.2"},
        {"QX-D RGBW", QX_D, kRGBW, "0.0 1.0 2.0 3.0 0.1 1.1 2.1 3.1 0.2 1.2 2.2 3.2 0.3 1.3 2.3 3.3"},
        {"QX-D W", QX_D, kW, "0.0 1.0 2.0 3.0 0.1 1.1 2.1 3.1 0.2 1.2 2.2 3.2"},
        {"QX-E RGB", QX_E, kRGB,
         "7.0 6.0 5.0 4.0 3.0 2.0 1.0 0.0 7.1 6.1 5.1 4.1 3.1 2.1 1.1 0.1 7.2 6.2 5.2 4.2 3.2 2.2 1.2 0.2"},
        {"QX-E RGBW", QX_E, kRGBW,
         "7.0 6.0 5.0 4.0 3.0 2.0 1.0 0.0 7.1 6.1 5.1 4.1 3.1 2.1 1.1 0.1 7.2 6.2 5.2 4.2 3.2 2.2 1.2 0.2 "
         "7.3 6.3 5.3 4.3 3.3 2.3 1.3 0.3"},
        {"QX-E W", QX_E, kW,
         "7.0 6.0 5.0 4.0 3.0 2.0 1.0 0.0 7.1 6.1 5.1 4.1 3.1 2.1 1.1 0.1 7.2 6.2 5.2 4.2 3.2 2.2 1.2 0.2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int P = kControllerModels[size_t(c.modelIndex)].ports;
        // At most 60 positions in all, so that every colour byte names its source:
        // (B*M + pos)*4 + k for "RGB(W)", B*16 + pos for the white of "W".
        const int M = c.lamp == kW ? 15 : 60 / P;
        // Grid of P rows x M columns: port B position pos sits on row B, column pos.
        auto p = sd_project(c.modelIndex, c.lamp, M, P, M);
        Controller& ctl = add_controller(*p);
        for (int B = 0; B < P; ++B)
            for (int pos = 0; pos < M; ++pos)
                add_dot(ctl, B, float(pos), float(B));
        const Frame f = make_frame(*p, [&](int i) {
            if (c.lamp == kW)
                return Colour{0, 0, 0, uint8_t((i / M) << 4 | i % M)};
            return Colour{uint8_t(i * 4), uint8_t(i * 4 + 1), uint8_t(i * 4 + 2), uint8_t(i * 4 + 3)};
        });
        const std::vector<uint8_t> out = encode_frame(*p, 0, f);
        const QStringList group = QString::fromLatin1(c.group).split(QLatin1Char(' '));
        const int groups = c.lamp == kW ? M / 3 : M;
        ASSERT_EQ(out.size(), size_t(P * M * sdout::bytes_per_pixel(c.lamp)));
        ASSERT_EQ(size_t(groups * group.size()), out.size());
        for (int g = 0; g < groups; ++g) {
            QStringList got;
            for (int i = 0; i < group.size(); ++i) {
                const int v = reverse_bits(out[size_t(g * group.size() + i)]);
                int B, j, pos;
                if (c.lamp == kW) {
                    B = v >> 4;
                    j = (v & 15) - 3 * g;
                    pos = 3 * g;
                } else {
                    B = (v >> 2) / M;
                    pos = (v >> 2) % M;
                    j = v & 3;
                }
                EXPECT_EQ(pos, c.lamp == kW ? 3 * g : g) << "byte " << i << " of group " << g;
                got << QStringLiteral("%1.%2").arg(B).arg(j);
            }
            EXPECT_EQ(got.join(QLatin1Char(' ')).toStdString(), c.group) << "group " << g;
        }
    }
}

// Wiring runs forwards and backwards along rows, breaks off, and skips a
// cell outside the frame; every position still shows its own cell.
TEST(SdFrameLayout, RunsOfNeighbouringCells)
{
    for (const int t : {QX_B, QX_C, QX_E}) {
        SCOPED_TRACE(t);
        const int P = kControllerModels[size_t(t)].ports;
        // Rows of 16 cells: with one port, 16 positions fill a row forwards, the
        // next 16 the row below backwards.
        const int M = 70, cols = 16, rows = (P * M + cols - 1) / cols;
        auto p = sd_project(t, kRGB, M, rows, cols);
        Controller& ctl = add_controller(*p);
        std::vector<std::vector<int>> cellOf(static_cast<size_t>(P));
        for (int B = 0; B < P; ++B) {
            for (int pos = 0; pos < M; ++pos) {
                const int n = B * M + pos;
                int row = n / cols, col = row % 2 ? cols - 1 - n % cols : n % cols;
                if (pos == 40)
                    row = 1000;  // outside
                if (pos >= 50 && pos < 58)
                    col = (col * 7) % cols;  // scattered
                add_dot(ctl, B, float(col), float(row));
                cellOf[size_t(B)].push_back(row < rows ? row * cols + col : -1);
            }
        }
        const Frame f = make_frame(*p, [](int i) { return Colour{uint8_t(i), uint8_t(i >> 8), uint8_t(7 * i), 0}; });
        const std::vector<uint8_t> out = encode_frame(*p, 0, f);
        ASSERT_EQ(out.size(), size_t(P * M * 3));
        int stride = 0;
        const sdout::Layout layout = sdout::layout_of(t, kRGB, &stride);
        for (int B = 0; B < P; ++B)
            for (int pos = 0; pos < M; ++pos) {
                const int cell = cellOf[size_t(B)][size_t(pos)];
                const Colour c = cell >= 0 ? f[size_t(cell)] : Colour{};
                const uint8_t comp[3] = {c.r, c.g, c.b};
                for (int j = 0; j < 3; ++j) {
                    const size_t at = size_t(pos * P * 3 + sdout::group_offset(layout, stride, P, 3, B, j));
                    ASSERT_EQ(out[at], reverse_bits(comp[j])) << "port " << B << " position " << pos << " channel " << j;
                }
            }
    }
}

// The bytes of one "RGB(W)" pixel on a one-port model with the given
// settings: 17 points stacked on one cell must all give the same bytes.
std::vector<uint8_t> one_pixel(int lamp, Colour colour, const sdout::ExportOptions& o)
{
    const int n = 17;
    auto p = sd_project(QX_B, lamp, n, 1, 1);
    Controller& c = add_controller(*p);
    for (int i = 0; i < n; ++i)
        add_dot(c, 0, 0, 0);
    const std::vector<uint8_t> all = encode_frame(*p, 0, Frame{colour}, o);
    const size_t b = all.size() / n;
    const std::vector<uint8_t> first(all.begin(), all.begin() + ptrdiff_t(b));
    for (int i = 1; i < n; ++i)
        EXPECT_TRUE(std::equal(first.begin(), first.end(), all.begin() + ptrdiff_t(i * b))) << "point " << i;
    return first;
}

std::array<ChannelName, 4> order(const char* letters)
{
    const auto def = sdout::default_order();
    std::array<ChannelName, 4> ord;
    for (int j = 0; j < 4; ++j)
        ord[size_t(j)] = def[size_t(QByteArray("RGBW").indexOf(letters[j]))];
    return ord;
}

TEST(SdFrameLayout, ChannelOrderMaximumAndPwm)
{
    const Colour c{0x01, 0x02, 0x04, 0x08};
    struct Case {
        const char* name;
        int lamp;
        const char* ord;
        std::array<uint8_t, 4> max;
        bool pwm;
        std::vector<int> expected;  // the values before bit reversal
    } cases[] = {
        {"RGB default", kRGB, "RGBW", {100, 100, 100, 100}, false, {0x01, 0x02, 0x04}},
        {"GRB", kRGB, "GRBW", {100, 100, 100, 100}, false, {0x02, 0x01, 0x04}},
        {"BRG", kRGB, "BRGW", {100, 100, 100, 100}, false, {0x04, 0x01, 0x02}},
        {"RGBW default", kRGBW, "RGBW", {100, 100, 100, 100}, false, {0x01, 0x02, 0x04, 0x08}},
        {"WGBR", kRGBW, "WGBR", {100, 100, 100, 100}, false, {0x08, 0x02, 0x04, 0x01}},
        {"PWM inverts", kRGB, "RGBW", {100, 100, 100, 100}, true, {0xFE, 0xFD, 0xFB}},
        // The maximum belongs to the colour, not to the channel it leaves on.
        {"max follows colour", kRGBW, "GRBW", {100, 0, 100, 50}, false, {0x00, 0x01, 0x04, 0x04}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        sdout::ExportOptions o;
        o.output.channelOrder = order(k.ord);
        o.output.colourMax = k.max;
        o.pwm = k.pwm;
        const std::vector<uint8_t> out = one_pixel(k.lamp, c, o);
        ASSERT_EQ(out.size(), k.expected.size());
        for (size_t j = 0; j < out.size(); ++j)
            EXPECT_EQ(reverse_bits(out[j]), k.expected[j]) << "channel " << j;
    }

    // Red at 255 with a red maximum of 50 %: 128, with PWM 127, then reversed.
    sdout::ExportOptions half;
    half.output.colourMax = {50, 100, 100, 100};
    EXPECT_EQ(one_pixel(kRGB, {255, 0, 0, 0}, half)[0], reverse_bits(128));
    half.pwm = true;
    EXPECT_EQ(one_pixel(kRGB, {255, 0, 0, 0}, half)[0], reverse_bits(127));
}

TEST(SdFrameLayout, ShortPortsArePaddedWithBlankBytes)
{
    // QX-C RGB, 5 positions: port 0 has two dots, port 1 none. With PWM a
    // blank byte is 0xFF, so the padding is visible.
    auto p = sd_project(QX_C, kRGB, 5, 1, 2);
    Controller& ctl = add_controller(*p);
    add_dot(ctl, 0, 0, 0);
    add_dot(ctl, 0, 1, 0);
    sdout::ExportOptions o;
    o.pwm = true;
    const Frame f = make_frame(*p, [](int i) { return Colour{uint8_t(10 + i), uint8_t(20 + i), uint8_t(30 + i), 0}; });
    const std::vector<uint8_t> out = encode_frame(*p, 0, f, o);
    ASSERT_EQ(out.size(), size_t(2 * 5 * 3));
    for (size_t i = 0; i < out.size(); ++i) {
        const size_t g = i / 6, j = (i % 6) / 2, port = i % 2;
        if (port == 0 && g < 2) {
            const uint8_t comp = j == 0 ? f[g].r : j == 1 ? f[g].g : f[g].b;
            EXPECT_EQ(out[i], channel_byte(comp, true)) << "byte " << i;
        } else {
            EXPECT_EQ(out[i], 0xFF) << "byte " << i;
        }
    }
}

TEST(SdFrameLayout, WhiteLampGroupsOfThreePositions)
{
    // A port of 7 dots and 12 positions: groups at 0, 3 and 6 carry dots, the
    // group at 6 takes white 0 for positions 7 and 8, the group at 9 is blank.
    auto p = sd_project(QX_B, kW, 12, 1, 7);
    Controller& ctl = add_controller(*p);
    for (int i = 0; i < 7; ++i)
        add_dot(ctl, 0, float(i), 0);
    const Frame f = make_frame(*p, [](int i) { return Colour{0xEE, 0xEE, 0xEE, uint8_t(0x10 + i)}; });
    sdout::ExportOptions o;
    o.pwm = true;
    o.output.colourMax = {100, 100, 100, 0};  // the white maximum is not used by this lamp type
    const std::vector<uint8_t> out = encode_frame(*p, 0, f, o);
    ASSERT_EQ(out.size(), 12u);
    const std::vector<int> white = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i], channel_byte(uint8_t(white[i]), true)) << "byte " << i;

    // Channel maxima apply to the position within the group.
    o.output.colourMax = {100, 50, 0, 100};
    const std::vector<uint8_t> scaled = encode_frame(*p, 0, f, o);
    EXPECT_EQ(scaled[0], channel_byte(0x10, true));
    EXPECT_EQ(scaled[1], channel_byte(scale(0x11, 50), true));
    EXPECT_EQ(scaled[2], channel_byte(0, true));

    // A channel set to W has no value on this lamp type: it sends 0.
    o.output.colourMax = {100, 100, 100, 100};
    o.output.channelOrder = order("WGBR");
    const std::vector<uint8_t> wfirst = encode_frame(*p, 0, f, o);
    EXPECT_EQ(wfirst[0], channel_byte(0, true));
    EXPECT_EQ(wfirst[1], channel_byte(0x11, true));
    EXPECT_EQ(wfirst[3], channel_byte(0, true));
    EXPECT_EQ(wfirst[4], channel_byte(0x14, true));

    // 13 positions: four groups; the frame is still 13 bytes and the byte
    // past the last group stays 0, PWM or not.
    auto q = sd_project(QX_B, kW, 13, 1, 13);
    Controller& full = add_controller(*q);
    for (int i = 0; i < 13; ++i)
        add_dot(full, 0, float(i), 0);
    sdout::ExportOptions pwm;
    pwm.pwm = true;
    const std::vector<uint8_t> odd = encode_frame(*q, 0, make_frame(*q, [](int i) { return Colour{0, 0, 0, uint8_t(i)}; }), pwm);
    ASSERT_EQ(odd.size(), 13u);
    EXPECT_EQ(odd[11], channel_byte(11, true));
    EXPECT_EQ(odd[12], 0);
}

TEST(SdFrameLayout, PointsOutsideTheFrameReadAsBlack)
{
    auto p = sd_project(QX_B, kRGB, 4, 2, 2);
    Controller& ctl = add_controller(*p);
    add_dot(ctl, 0, 1, 1);   // cell 3
    add_dot(ctl, 0, 5, 5);   // far outside
    add_dot(ctl, 0, -3, 0);  // before the first cell
    add_dot(ctl, 0, 0, 1);   // cell 2
    const Colour c3{0x11, 0x22, 0x33, 0}, c2{0x44, 0x55, 0x66, 0};
    const Frame full{{}, {}, c2, c3};
    const std::vector<uint8_t> out = encode_frame(*p, 0, full);
    const std::vector<int> expected = {0x11, 0x22, 0x33, 0, 0, 0, 0, 0, 0, 0x44, 0x55, 0x66};
    ASSERT_EQ(out.size(), expected.size());
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(reverse_bits(out[i]), expected[i]) << "byte " << i;

    // A frame shorter than the grid: cells past its end read as black.
    const std::vector<uint8_t> shortFrame = encode_frame(*p, 0, Frame{{}, {}, c2});
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(shortFrame[i], 0) << "byte " << i;
    EXPECT_EQ(reverse_bits(shortFrame[9]), 0x44);
}

TEST(SdFrameLayout, StackedPointsShareTheirCellsColour)
{
    auto p = sd_project(QX_D, kRGB, 2, 1, 3);
    Controller& ctl = add_controller(*p);
    add_dot(ctl, 0, 2, 0);
    add_dot(ctl, 3, 2, 0);
    add_dot(ctl, 3, 2.9f, 0);  // a fractional position is cut to its cell
    const Frame f{{1, 1, 1, 0}, {2, 2, 2, 0}, {0x0C, 0x0D, 0x0E, 0}};
    const std::vector<uint8_t> out = encode_frame(*p, 0, f);
    // Interleaved by 4: port 0 channel j at 4j, port 3 at 4j + 3; group 1 starts at 12.
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(reverse_bits(out[size_t(4 * j)]), 0x0C + j);
        EXPECT_EQ(reverse_bits(out[size_t(4 * j + 3)]), 0x0C + j);
        EXPECT_EQ(reverse_bits(out[size_t(12 + 4 * j + 3)]), 0x0C + j);
    }
}

}  // namespace
