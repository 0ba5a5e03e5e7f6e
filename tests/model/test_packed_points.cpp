// A port's packed point records give back exactly what was stored, whether a
// record fits the packed form or is kept whole, through every change a port
// goes through (wiring appends, deletes close up, undo splits and rejoins).
// The reference is a plain std::vector of the same records.
#include "model/PackedPoints.h"
#include <gtest/gtest.h>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

namespace {

bool same(float a, float b)
{
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}
bool same(const m_Tpoint& a, const m_Tpoint& b)
{
    return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z);
}

::testing::AssertionResult sameRecord(const z_back_Tcontroller& a, const z_back_Tcontroller& b)
{
    const bool ok = same(a.pix, b.pix) && same(a.d_color.r, b.d_color.r) && same(a.d_color.g, b.d_color.g) &&
                    same(a.d_color.b, b.d_color.b) && same(a.d_color.a, b.d_color.a) && a.d_size == b.d_size &&
                    same(a.dot_t, b.dot_t) && a.display == b.display && a.sel_bool == b.sel_bool &&
                    a.Invalid == b.Invalid && a.has_cir == b.has_cir && a.t_array == b.t_array && a.layer == b.layer;
    if (ok)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pix " << b.pix.x << "," << b.pix.y << "," << b.pix.z << " cell " << b.dot_t.x
                                         << "," << b.dot_t.y << "," << b.dot_t.z << " colour " << b.d_color.r << ","
                                         << b.d_color.a << " address " << b.t_array.tcontoller_n << "/"
                                         << b.t_array.port_n << "/" << b.t_array.pix << " layer " << b.layer;
}

// A point as wiring makes it: on a whole cell, picture colour in 1/255 steps.
z_back_Tcontroller wired(int col, int row, int k)
{
    z_back_Tcontroller r;
    r.pix = {12.5f + col * 16, 7.25f + row * 16, 0.5f};
    r.d_color = {float(200 / 255.0), float(17 / 255.0), 1, 0};
    r.d_size = 3;
    r.dot_t = {float(col), float(row), 0};
    r.display = true;
    r.has_cir = true;
    r.t_array = {2, 5, k};
    r.layer = 1;
    return r;
}

struct Odd {
    const char* what;
    void (*change)(z_back_Tcontroller&);
};

const Odd kOdd[] = {
    {"a point dragged off its cell keeps its position", [](z_back_Tcontroller& r) { r.pix = {-3.3f, 1e9f, 0.5f}; }},
    {"depth other than 0 and 0.5", [](z_back_Tcontroller& r) { r.pix.z = 0.25f; }},
    {"negative zero depth", [](z_back_Tcontroller& r) { r.pix.z = -0.0f; }},
    {"cell depth 0.5 from a file", [](z_back_Tcontroller& r) { r.dot_t.z = 0.5f; }},
    {"cell depth other", [](z_back_Tcontroller& r) { r.dot_t.z = 2; }},
    {"cell between columns", [](z_back_Tcontroller& r) { r.dot_t.x = 3.5f; }},
    {"cell left of the grid", [](z_back_Tcontroller& r) { r.dot_t.x = -1; }},
    {"cell row past 16 bits", [](z_back_Tcontroller& r) { r.dot_t.y = 70000; }},
    {"colour between steps", [](z_back_Tcontroller& r) { r.d_color.g = 0.3f; }},
    {"colour above one", [](z_back_Tcontroller& r) { r.d_color.b = 1.5f; }},
    {"colour not a number", [](z_back_Tcontroller& r) { r.d_color.a = std::numeric_limits<float>::quiet_NaN(); }},
    {"white", [](z_back_Tcontroller& r) { r.d_color = {1, 1, 1, 1}; }},
    {"half-strength colour", [](z_back_Tcontroller& r) { r.d_color = {0.5f, 0, 0.5f, 0.5f}; }},
    {"halves and steps mixed", [](z_back_Tcontroller& r) { r.d_color = {0.5f, float(1 / 255.0), 0, 1}; }},
    {"quarter", [](z_back_Tcontroller& r) { r.d_color = {0.25f, 0, 0, 0.5f}; }},
    {"controller past 16 bits", [](z_back_Tcontroller& r) { r.t_array.tcontoller_n = 40000; }},
    {"port negative past 16 bits", [](z_back_Tcontroller& r) { r.t_array.port_n = -40000; }},
    {"no address", [](z_back_Tcontroller& r) { r.t_array = {}; }},
    {"position past 16 bits", [](z_back_Tcontroller& r) { r.t_array.pix = 1 << 30; }},
    {"layer past 16 bits", [](z_back_Tcontroller& r) { r.layer = 100000; }},
    {"every flag", [](z_back_Tcontroller& r) { r.display = r.sel_bool = r.Invalid = r.has_cir = true; r.d_size = 255; }},
    {"no flag", [](z_back_Tcontroller& r) { r.display = r.sel_bool = r.Invalid = r.has_cir = false; r.d_size = 0; }},
};

TEST(PackedPoints, EveryRecordReadsBackAsStored)
{
    PackedPoints pts;
    std::vector<z_back_Tcontroller> want;
    for (const Odd& o : kOdd) {
        z_back_Tcontroller r = wired(int(want.size()), 4, int(want.size()));
        o.change(r);
        pts.push_back(r);
        want.push_back(r);
        // Between each odd one, an ordinary one.
        pts.push_back(wired(1, 2, int(want.size())));
        want.push_back(wired(1, 2, int(want.size())));
    }
    pts.push_back(z_back_Tcontroller{});
    want.push_back(z_back_Tcontroller{});
    ASSERT_EQ(pts.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k)
        EXPECT_TRUE(sameRecord(want[k], pts[k])) << (k / 2 < std::size(kOdd) ? kOdd[k / 2].what : "blank") << " at " << k;
    size_t k = 0;
    for (const z_back_Tcontroller& r : pts)
        EXPECT_TRUE(sameRecord(want[k++], r));
    EXPECT_EQ(k, want.size());
    EXPECT_THROW((void)pts.at(want.size()), std::out_of_range);
}

TEST(PackedPoints, WhatWiringAndSelectingMakeStaysPacked)
{
    // Picture colours, the file's white, selection white and the display
    // colours a selected point keeps (first point, the four controllers').
    const gl_color colours[] = {{float(200 / 255.0), float(17 / 255.0), 1, 0},
                                {1, 1, 1, 0},
                                {1, 1, 1, 1},
                                {1, 0, 1, 0.5f},
                                {0.5f, 0, 0, 0.5f},
                                {0, 0.5f, 0, 0.5f},
                                {0, 0, 0.5f, 0.5f},
                                {0.5f, 0.5f, 0, 0.5f}};
    PackedPoints pts;
    int k = 0;
    for (const gl_color& c : colours)
        for (int i = 0; i < 100; ++i, ++k) {
            z_back_Tcontroller r = wired(k % 300, k / 300, k);
            r.d_color = c;
            r.dot_t.z = float(i % 2) / 2;
            r.sel_bool = i % 3 == 0;
            pts.push_back(r);
        }
    EXPECT_LE(pts.bytes(), pts.capacity() * 28);
}

TEST(PackedPoints, RecordsKeepTheirPlacesThroughEveryChange)
{
    // A port holding ordinary and odd records in turn.
    std::vector<z_back_Tcontroller> want;
    PackedPoints pts;
    auto check = [&](const char* step, const PackedPoints& got, const std::vector<z_back_Tcontroller>& ref) {
        ASSERT_EQ(got.size(), ref.size()) << step;
        for (size_t k = 0; k < ref.size(); ++k)
            EXPECT_TRUE(sameRecord(ref[k], got[k])) << step << " at " << k;
    };
    for (int k = 0; k < 40; ++k) {
        z_back_Tcontroller r = wired(k, k / 7, k);
        if (k % 3 == 1)
            kOdd[size_t(k) % std::size(kOdd)].change(r);
        pts.push_back(r);
        want.push_back(r);
    }
    check("appended", pts, want);

    // Odd records become ordinary and the other way round.
    for (size_t k = 0; k < want.size(); k += 2) {
        z_back_Tcontroller r = want[k];
        if (k % 3 == 1) {
            r = wired(int(k), 0, int(k));
        } else {
            r.pix.x += 0.1f;
            r.dot_t.x = -5;
        }
        pts.set(k, r);
        want[k] = r;
    }
    pts.edit(5, [](z_back_Tcontroller& r) { r.layer = -2; });
    want[5].layer = -2;
    check("changed in place", pts, want);

    // A delete closes up the port.
    std::vector<z_back_Tcontroller> kept;
    size_t out = 0;
    for (size_t k = 0; k < want.size(); ++k)
        if (k % 4 != 0) {
            pts.set(out++, pts[k]);
            kept.push_back(want[k]);
        }
    pts.resize(out);
    want = kept;
    check("closed up", pts, want);

    // Shrinking forgets what was cut off; growing adds blank records.
    pts.resize(10);
    want.resize(10);
    pts.resize(14);
    want.resize(14);
    check("shrunk and grown", pts, want);
    for (size_t k : {7u, 12u}) {
        kOdd[k].change(want[k]);
        pts.set(k, want[k]);
    }

    // Undo takes the tail off and redo puts it back.
    PackedPoints head, tail;
    head.assign_prefix(pts, 6);
    tail.assign_tail(pts, 6);
    check("head", head, std::vector<z_back_Tcontroller>(want.begin(), want.begin() + 6));
    check("tail", tail, std::vector<z_back_Tcontroller>(want.begin() + 6, want.end()));
    head.append(tail);
    check("rejoined", head, want);
    head.append(tail);
    std::vector<z_back_Tcontroller> twice = want;
    twice.insert(twice.end(), want.begin() + 6, want.end());
    check("tail twice", head, twice);

    PackedPoints copy = head;
    head.clear();
    EXPECT_TRUE(head.empty());
    check("copy", copy, twice);
    copy.pop_back();
    twice.pop_back();
    check("popped", copy, twice);
    EXPECT_TRUE(sameRecord(twice.back(), copy.back()));
}

}  // namespace
