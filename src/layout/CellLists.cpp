/*
 * Stores a short list of point addresses for each grid cell in shared blocks of 65536 slots. A
 * list occupies a run whose length is a power of two; when it is full, push_back or assign takes a
 * larger run, copies the entries and gives the old run to the free list of its class, where take
 * looks first. Shrinking a list only lowers its size and keeps the run.
 */
#include "layout/CellLists.h"
#include "model/errors.h"
#include <algorithm>
#include <bit>
#include <cstring>

CellLists::CellLists(const CellLists& o)
{
    // A copy packs the lists afresh; only their contents count.
    assign(o.cells());
    for (size_t k = 0; k < o.cells(); ++k)
        for (const PointAddress& a : o.items(k))
            push_back(k, a);
}

// The copy is finished before the swap, so an exception while copying leaves this table unchanged.
CellLists& CellLists::operator=(const CellLists& o)
{
    if (this != &o) {
        CellLists copy(o);
        swap(copy);
    }
    return *this;
}

// Replaces the whole table: the old blocks are freed on return, and spans or pointers into them
// become invalid.
void CellLists::assign(size_t cells)
{
    CellLists fresh;
    fresh.m_run.assign(cells, kNone);
    fresh.m_size.assign(cells, 0);
    fresh.m_class.assign(cells, 0);
    swap(fresh);
}

std::span<PointAddress> CellLists::items(size_t k)
{
    // kNone must be tested first, since at() would index m_blocks with it.
    return m_run[k] == kNone ? std::span<PointAddress>() : std::span<PointAddress>(at(m_run[k]), m_size[k]);
}

std::span<const PointAddress> CellLists::items(size_t k) const
{
    return m_run[k] == kNone ? std::span<const PointAddress>()
                             : std::span<const PointAddress>(at(m_run[k]), m_size[k]);
}

uint32_t CellLists::take(unsigned cls)
{
    if (!m_free[cls].empty()) {
        const uint32_t slot = m_free[cls].back();
        m_free[cls].pop_back();
        return slot;
    }
    const uint32_t need = uint32_t(1) << cls;
    // A run never crosses a block: what is left of this block is given up.
    if (m_end % kBlock + need > kBlock)
        m_end = (m_end / kBlock + 1) * kBlock;
    const uint64_t last = uint64_t(m_end) + need;
    if (last >= kNone)
        throw TavrinoError(QStringLiteral("The grid's assignment table is full"));
    while (m_blocks.size() * kBlock < last)
        m_blocks.push_back(std::make_unique<PointAddress[]>(kBlock));
    const uint32_t slot = m_end;
    m_end = uint32_t(last);
    return slot;
}

void CellLists::push_back(size_t k, const PointAddress& a)
{
    const size_t n = m_size[k];
    if (n >= kMaxList)
        throw TavrinoError(QStringLiteral("More than %1 points stacked on one cell").arg(kMaxList));
    if (m_run[k] == kNone) {
        m_run[k] = take(0);
        // A list starts with one slot and doubles when full: the fifth point on a 4-slot run moves
        // the list to 8 slots. Giving the old run back leaves its contents intact, so a may refer
        // to an entry of this same list.
        m_class[k] = 0;
    } else if (n == (size_t(1) << m_class[k])) {
        const unsigned cls = m_class[k] + 1u;
        const uint32_t slot = take(cls);
        std::copy_n(at(m_run[k]), n, at(slot));
        give(m_run[k], m_class[k]);
        m_run[k] = slot;
        m_class[k] = uint8_t(cls);
    }
    at(m_run[k])[n] = a;
    m_size[k] = uint16_t(n + 1);
}

void CellLists::assign(size_t k, std::span<const PointAddress> a)
{
    const size_t n = a.size();
    if (n > kMaxList)
        throw TavrinoError(QStringLiteral("More than %1 points stacked on one cell").arg(kMaxList));
    if (n == 0) {
        m_size[k] = 0;
        return;
    }
    // The source may be a run of this table (even this cell's): runs never
    // move, and the old run is given back only after the copy.
    if (m_run[k] == kNone || n > (size_t(1) << m_class[k])) {
        // Picks the smallest power of two that holds n: 5 points give bit_width(4) = 3, so 8
        // slots, while 4 points give class 2, exactly 4 slots.
        const unsigned cls = n == 1 ? 0u : unsigned(std::bit_width(n - 1));
        const uint32_t slot = take(cls);
        std::memmove(static_cast<void*>(at(slot)), a.data(), n * sizeof(PointAddress));
        if (m_run[k] != kNone)
            give(m_run[k], m_class[k]);
        m_run[k] = slot;
        m_class[k] = uint8_t(cls);
    } else {
        // memmove, because the source may overlap this cell's own run.
        std::memmove(static_cast<void*>(at(m_run[k])), a.data(), n * sizeof(PointAddress));
    }
    m_size[k] = uint16_t(n);
}

// Entries from to onward are kept and slide down to from: erasing positions 1 and 2 of five moves
// 3 and 4 there and leaves size 3.
void CellLists::List::erase(PointAddress* from, PointAddress* to) const
{
    PointAddress* b = begin();
    const size_t n = size();
    std::copy(to, b + n, from);
    m_t->resize_down(m_k, n - size_t(to - from));
}

size_t CellLists::bytes() const
{
    // Counts reserved capacity and whole blocks, so unused and given-back slots are included.
    size_t n = sizeof *this + m_run.capacity() * sizeof(uint32_t) + m_size.capacity() * sizeof(uint16_t) +
               m_class.capacity() + m_blocks.size() * kBlock * sizeof(PointAddress);
    for (const auto& f : m_free)
        n += f.capacity() * sizeof(uint32_t);
    return n;
}
