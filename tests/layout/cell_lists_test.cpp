// The grid's assignment table against plain per-cell vectors.
#include "layout/CellLists.h"
#include "model/errors.h"
#include <gtest/gtest.h>
#include <random>

namespace {

// The cell counts must match first, since the loop indexes t with the count of ref. A failed
// assertion leaves this helper alone, and the calling test runs on.
void expect_same(const CellLists& t, const std::vector<PointAddressList>& ref)
{
    ASSERT_EQ(t.cells(), ref.size());
    for (size_t k = 0; k < ref.size(); ++k)
        ASSERT_EQ(t[k].vec(), ref[k]) << "cell " << k;
}

TEST(CellLists, RandomEditsMatchPlainVectors)
{
    // Few cells and deep stacks, so runs grow through several sizes, are
    // given back and taken again, and a block fills up.
    const size_t cells = 300;
    CellLists t;
    t.assign(cells);
    std::vector<PointAddressList> ref(cells);
    std::mt19937 rng(11);
    int32_t next = 0;
    for (int step = 0; step < 200000; ++step) {
        const size_t k = rng() % cells;
        // Out of ten values six append, two pop, one erases and one copies a whole list, so the
        // lists grow on balance. A pop or erase drawn for an empty cell matches no branch and does
        // nothing.
        const unsigned op = rng() % 10;
        if (op < 6) {
            // The position is the running counter, so no address repeats and an element that
            // strays to another cell or place shows up in the comparison.
            const PointAddress a{next / 1000, next % 8, next};
            ++next;
            t[k].push_back(a);
            ref[k].push_back(a);
        } else if (op < 8 && !ref[k].empty()) {
            t[k].pop_back();
            ref[k].pop_back();
        } else if (op == 8 && !ref[k].empty()) {
            const size_t i = rng() % ref[k].size();
            auto l = t[k];
            l.erase(l.begin() + i, l.begin() + i + 1);
            ref[k].erase(ref[k].begin() + std::ptrdiff_t(i));
        } else if (op == 9) {
            const size_t from = rng() % cells;
            t[k].assign(t.items(from));  // from itself, too
            ref[k] = ref[from];
        }
    }
    expect_same(t, ref);
    const CellLists copy(t);
    expect_same(copy, ref);
    CellLists other;
    other.assign(3);
    other[1].push_back({1, 2, 3});
    // After the swap t holds the three-cell table, which is why t[1] below has the list that was
    // pushed into other.
    other.swap(t);
    expect_same(other, ref);
    EXPECT_EQ(t[1].vec(), (PointAddressList{{1, 2, 3}}));
}

TEST(CellLists, AListStaysPutWhileOthersGrowAndHasALimit)
{
    CellLists t;
    t.assign(2);
    t[0].push_back({0, 0, 0});
    const PointAddress* first = t[0].begin();
    for (int i = 0; i < int(CellLists::kMaxList); ++i)  // its runs fill more than one block
        t[1].push_back({0, 1, i});
    EXPECT_EQ(t[0].begin(), first);
    EXPECT_EQ(t[0].front(), (PointAddress{0, 0, 0}));
    ASSERT_EQ(t[1].size(), CellLists::kMaxList);
    EXPECT_EQ(t[1][65534], (PointAddress{0, 1, 65534}));
    // A push onto a full list throws and leaves the size as it was.
    EXPECT_THROW(t[1].push_back({0, 1, 0}), TavrinoError);
    EXPECT_EQ(t[1].size(), CellLists::kMaxList);
}

}  // namespace
