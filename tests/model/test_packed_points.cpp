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

// Compares bits, not values: a NaN equals itself here, and -0.0 differs from 0.0. With == the NaN
// colour would always fail and a lost minus sign would go unnoticed.
bool same(float a, float b)
{
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}
bool same(const Point3& a, const Point3& b)
{
    return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z);
}

::testing::AssertionResult sameRecord(const CellRecord& a, const CellRecord& b)
{
    // Each field has to be listed by hand; one that is left out could be damaged by packing
    // without any test failing.
    const bool ok = same(a.canvasPos, b.canvasPos) && same(a.colour.r, b.colour.r) && same(a.colour.g, b.colour.g) &&
                    same(a.colour.b, b.colour.b) && same(a.colour.a, b.colour.a) && a.pointSizeCode == b.pointSizeCode &&
                    same(a.cellPos, b.cellPos) && a.display == b.display && a.selected == b.selected &&
                    a.Invalid == b.Invalid && a.hasPoint == b.hasPoint && a.address == b.address && a.layer == b.layer;
    if (ok)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pix " << b.canvasPos.x << "," << b.canvasPos.y << "," << b.canvasPos.z << " cell " << b.cellPos.x
                                         << "," << b.cellPos.y << "," << b.cellPos.z << " colour " << b.colour.r << ","
                                         << b.colour.a << " address " << b.address.controller << "/"
                                         << b.address.port << "/" << b.address.position << " layer " << b.layer;
}

// A point as wiring makes it: on a whole cell, picture colour in 1/255 steps.
CellRecord wired(int col, int row, int k)
{
    // The canvas position follows from the cell at a fixed spacing of 16: column 2 gives x = 12.5
    // + 32 = 44.5.
    CellRecord r;
    r.canvasPos = {12.5f + col * 16, 7.25f + row * 16, 0.5f};
    // Divided as double and then narrowed to float. The comparison is by bits, so the way the step
    // is rounded matters.
    r.colour = {float(200 / 255.0), float(17 / 255.0), 1, 0};
    r.pointSizeCode = 3;
    r.cellPos = {float(col), float(row), 0};
    r.display = true;
    r.hasPoint = true;
    r.address = {2, 5, k};
    r.layer = 1;
    return r;
}

// A named change to an ordinary record; the name is printed when that record does not read back.
struct Odd {
    const char* what;
    void (*change)(CellRecord&);
};

// Values at or past the edge of a compact form: off-grid cells, numbers too large for 16 bits,
// colours between the 1/255 steps. The tests index this table by number, so reordering it changes
// which records they use.
const Odd kOdd[] = {
    {"a point dragged off its cell keeps its position", [](CellRecord& r) { r.canvasPos = {-3.3f, 1e9f, 0.5f}; }},
    {"depth other than 0 and 0.5", [](CellRecord& r) { r.canvasPos.z = 0.25f; }},
    {"negative zero depth", [](CellRecord& r) { r.canvasPos.z = -0.0f; }},
    {"cell depth 0.5 from a file", [](CellRecord& r) { r.cellPos.z = 0.5f; }},
    {"cell depth other", [](CellRecord& r) { r.cellPos.z = 2; }},
    {"cell between columns", [](CellRecord& r) { r.cellPos.x = 3.5f; }},
    {"cell left of the grid", [](CellRecord& r) { r.cellPos.x = -1; }},
    {"cell row past 16 bits", [](CellRecord& r) { r.cellPos.y = 70000; }},
    {"colour between steps", [](CellRecord& r) { r.colour.g = 0.3f; }},
    {"colour above one", [](CellRecord& r) { r.colour.b = 1.5f; }},
    {"colour not a number", [](CellRecord& r) { r.colour.a = std::numeric_limits<float>::quiet_NaN(); }},
    {"white", [](CellRecord& r) { r.colour = {1, 1, 1, 1}; }},
    {"half-strength colour", [](CellRecord& r) { r.colour = {0.5f, 0, 0.5f, 0.5f}; }},
    {"halves and steps mixed", [](CellRecord& r) { r.colour = {0.5f, float(1 / 255.0), 0, 1}; }},
    {"quarter", [](CellRecord& r) { r.colour = {0.25f, 0, 0, 0.5f}; }},
    {"controller past 16 bits", [](CellRecord& r) { r.address.controller = 40000; }},
    {"port negative past 16 bits", [](CellRecord& r) { r.address.port = -40000; }},
    {"no address", [](CellRecord& r) { r.address = {}; }},
    {"position past 16 bits", [](CellRecord& r) { r.address.position = 1 << 30; }},
    {"layer past 16 bits", [](CellRecord& r) { r.layer = 100000; }},
    {"every flag", [](CellRecord& r) { r.display = r.selected = r.Invalid = r.hasPoint = true; r.pointSizeCode = 255; }},
    {"no flag", [](CellRecord& r) { r.display = r.selected = r.Invalid = r.hasPoint = false; r.pointSizeCode = 0; }},
};

TEST(PackedPoints, EveryRecordReadsBackAsStored)
{
    PackedPoints pts;
    std::vector<CellRecord> want;
    for (const Odd& o : kOdd) {
        // Column and position both come from the count so far, so no two odd records are alike and
        // a mix-up of places shows.
        CellRecord r = wired(int(want.size()), 4, int(want.size()));
        o.change(r);
        pts.push_back(r);
        want.push_back(r);
        // Between each odd one, an ordinary one.
        pts.push_back(wired(1, 2, int(want.size())));
        want.push_back(wired(1, 2, int(want.size())));
    }
    // One default record at the end. The table has 22 entries, so the 44 records before it make
    // this index 44, and 44 / 2 = 22 falls outside the table and is reported as blank.
    pts.push_back(CellRecord{});
    want.push_back(CellRecord{});
    ASSERT_EQ(pts.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k)
        EXPECT_TRUE(sameRecord(want[k], pts[k])) << (k / 2 < std::size(kOdd) ? kOdd[k / 2].what : "blank") << " at " << k;
    // The iterator is checked apart from operator[], and the count afterwards proves it neither
    // stops early nor runs on.
    size_t k = 0;
    for (const CellRecord& r : pts)
        EXPECT_TRUE(sameRecord(want[k++], r));
    EXPECT_EQ(k, want.size());
    EXPECT_THROW((void)pts.at(want.size()), std::out_of_range);
}

// Reading back correctly is not enough here: a record kept whole would still pass the other tests
// but take more memory, so this one measures bytes.
TEST(PackedPoints, WhatWiringAndSelectingMakeStaysPacked)
{
    // Picture colours, the file's white, selection white and the display
    // colours a selected point keeps (first point, the four controllers').
    const GlColour colours[] = {{float(200 / 255.0), float(17 / 255.0), 1, 0},
                                {1, 1, 1, 0},
                                {1, 1, 1, 1},
                                {1, 0, 1, 0.5f},
                                {0.5f, 0, 0, 0.5f},
                                {0, 0.5f, 0, 0.5f},
                                {0, 0, 0.5f, 0.5f},
                                {0.5f, 0.5f, 0, 0.5f}};
    PackedPoints pts;
    int k = 0;
    for (const GlColour& c : colours)
        for (int i = 0; i < 100; ++i, ++k) {
            // k runs on across the colours, giving 800 records with different positions; record
            // 350 sits at column 50, row 1.
            CellRecord r = wired(k % 300, k / 300, k);
            r.colour = c;
            // Alternates between depth 0 and 0.5, both of which must fit the packed form.
            r.cellPos.z = float(i % 2) / 2;
            r.selected = i % 3 == 0;
            pts.push_back(r);
        }
    // At most 28 bytes for each reserved slot. Capacity is used instead of size because a growing
    // array holds spare slots that also count as memory.
    EXPECT_LE(pts.bytes(), pts.capacity() * 28);
}

// The same steps are done on a plain vector and compared after each one, so a failure names the
// step that broke the order.
TEST(PackedPoints, RecordsKeepTheirPlacesThroughEveryChange)
{
    // A port holding ordinary and odd records in turn.
    std::vector<CellRecord> want;
    PackedPoints pts;
    auto check = [&](const char* step, const PackedPoints& got, const std::vector<CellRecord>& ref) {
        // ASSERT leaves only this lambda: a wrong size skips the record comparison, but the later
        // steps still run.
        ASSERT_EQ(got.size(), ref.size()) << step;
        for (size_t k = 0; k < ref.size(); ++k)
            EXPECT_TRUE(sameRecord(ref[k], got[k])) << step << " at " << k;
    };
    for (int k = 0; k < 40; ++k) {
        CellRecord r = wired(k, k / 7, k);
        // Records 1, 4, 7 and so on become odd, so both kinds lie mixed from the start.
        if (k % 3 == 1)
            kOdd[size_t(k) % std::size(kOdd)].change(r);
        pts.push_back(r);
        want.push_back(r);
    }
    check("appended", pts, want);

    // Odd records become ordinary and the other way round.
    for (size_t k = 0; k < want.size(); k += 2) {
        // Only even places change. Of these, 4, 10, 16 and so on were odd and become ordinary,
        // while the others were ordinary and become odd through column -5.
        CellRecord r = want[k];
        if (k % 3 == 1) {
            r = wired(int(k), 0, int(k));
        } else {
            r.canvasPos.x += 0.1f;
            r.cellPos.x = -5;
        }
        pts.set(k, r);
        want[k] = r;
    }
    // Place 5 was not touched by the loop above, so this tests edit on a record still as it was
    // appended.
    pts.edit(5, [](CellRecord& r) { r.layer = -2; });
    want[5].layer = -2;
    check("changed in place", pts, want);

    // A delete closes up the port.
    std::vector<CellRecord> kept;
    size_t out = 0;
    for (size_t k = 0; k < want.size(); ++k)
        if (k % 4 != 0) {
            // Copies within the same container. This works because out stays behind k: place 0 is
            // dropped first, so nothing is overwritten before it has been read.
            pts.set(out++, pts[k]);
            kept.push_back(want[k]);
        }
    // 30 of the 40 records remain. Without the cut, the last ten places would still hold old
    // records.
    pts.resize(out);
    want = kept;
    check("closed up", pts, want);

    // Shrinking forgets what was cut off; growing adds blank records.
    pts.resize(10);
    want.resize(10);
    // Places 10 to 13 must come back blank, not with the records cut off a moment ago.
    pts.resize(14);
    want.resize(14);
    check("shrunk and grown", pts, want);
    // Place 7 is an older record and place 12 one of the new blanks; both turn odd.
    for (size_t k : {7u, 12u}) {
        kOdd[k].change(want[k]);
        pts.set(k, want[k]);
    }

    // Undo takes the tail off and redo puts it back.
    PackedPoints head, tail;
    head.assign_prefix(pts, 6);
    // The tail starts at the index where the prefix ends, so 14 records split into 6 and 8 with
    // none lost or doubled.
    tail.assign_tail(pts, 6);
    check("head", head, std::vector<CellRecord>(want.begin(), want.begin() + 6));
    check("tail", tail, std::vector<CellRecord>(want.begin() + 6, want.end()));
    head.append(tail);
    check("rejoined", head, want);
    // Appending must leave its source intact, so the same tail can be added again, giving 14 + 8 =
    // 22 records.
    head.append(tail);
    std::vector<CellRecord> twice = want;
    twice.insert(twice.end(), want.begin() + 6, want.end());
    check("tail twice", head, twice);

    PackedPoints copy = head;
    // The original is emptied before the copy is checked, which proves that the copy holds its own
    // records, including those kept whole.
    head.clear();
    EXPECT_TRUE(head.empty());
    check("copy", copy, twice);
    copy.pop_back();
    twice.pop_back();
    check("popped", copy, twice);
    EXPECT_TRUE(sameRecord(twice.back(), copy.back()));
}

}  // namespace
