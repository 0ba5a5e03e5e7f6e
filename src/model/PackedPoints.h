#pragma once
// The logic records of a port's points, packed into 28 bytes a point (a
// CellRecord takes 64): a show of millions of points holds one per
// point. Whole-number cell coordinates, colours in 1/255 steps, depths of 0
// or 0.5 and 16-bit controller, port and layer numbers are what the program
// makes (colours in halves too: the controllers' and the first point's
// display colours); a record with anything else is kept whole beside the packed ones,
// so reading back always gives exactly what was stored.
#include "model/point_records.h"
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <unordered_map>
#include <vector>

namespace packed_points_detail {
// The 256 colour steps, as the project file reads them: a table, as a
// division per channel would double the cost of wiring a point.
struct Steps {
    float v[256];
    constexpr Steps() : v{}
    {
        for (int b = 0; b < 256; ++b)
            v[b] = float(b / 255.0);
    }
};
inline constexpr Steps kSteps{};
}  // namespace packed_points_detail

class PackedPoints {
public:
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = CellRecord;
        using difference_type = std::ptrdiff_t;
        using reference = CellRecord;
        using pointer = void;

        const_iterator() = default;
        const_iterator(const PackedPoints* o, size_t k) : m_of(o), m_k(k) {}
        CellRecord operator*() const { return (*m_of)[m_k]; }
        const_iterator& operator++()
        {
            ++m_k;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator t = *this;
            ++m_k;
            return t;
        }
        bool operator==(const const_iterator& o) const { return m_k == o.m_k; }

    private:
        const PackedPoints* m_of = nullptr;
        size_t m_k = 0;
    };

    size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    size_t capacity() const { return m_items.capacity(); }
    void reserve(size_t n) { m_items.reserve(n); }
    void clear();
    // New records are default ones.
    void resize(size_t n);
    void pop_back() { resize(size() - 1); }

    CellRecord operator[](size_t k) const;
    // Checked: throws std::out_of_range.
    CellRecord at(size_t k) const;
    CellRecord back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    void set(size_t k, const CellRecord& r);
    void push_back(const CellRecord& r);
    // Reads record k, lets `f` change it and stores it back.
    template <typename F>
    void edit(size_t k, F f)
    {
        CellRecord r = (*this)[k];
        f(r);
        set(k, r);
    }

    // The first `n` records of `o`.
    void assign_prefix(const PackedPoints& o, size_t n);
    // Records `from` to the end of `o`.
    void assign_tail(const PackedPoints& o, size_t from);
    void append(const PackedPoints& o);

    // Heap bytes held.
    size_t bytes() const
    {
        return m_items.capacity() * sizeof(Packed) + m_spill.size() * (sizeof(CellRecord) + 4 * sizeof(void*));
    }

private:
    struct Packed {
        float x, y;            // canvasPos.x, canvasPos.y
        uint16_t col, row;     // cellPos.x, cellPos.y
        uint8_t rgba[4];       // colour, in 1/255 steps or halves
        int32_t position;      // address.position
        int16_t ctl, port;     // address.controller, address.port
        int16_t layer;
        uint8_t pointSizeCode;
        uint8_t bits;
    };
    static_assert(sizeof(Packed) == 28);
    enum : uint8_t {
        kDisplay = 1,
        kSelected = 2,
        kInvalid = 4,
        kHasCir = 8,
        kPixHalf = 16,   // pix.z is 0.5, else 0
        kCellHalf = 32,  // cellPos.z is 0.5, else 0
        kHalves = 64,    // rgba counts halves (0, 0.5, 1), else 1/255 steps
        kWhole = 128,    // the record did not fit: it is in m_spill
    };

    static bool same(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
    static float colour(uint8_t b) { return packed_points_detail::kSteps.v[b]; }
    static bool pack_colour(float c, uint8_t& out)
    {
        if (!(c >= 0 && c <= 1))
            return false;
        out = uint8_t(c * 255.0f + 0.5f);
        return same(colour(out), c);
    }
    static bool pack_half(float c, uint8_t& out)
    {
        if (!(c >= 0 && c <= 1))
            return false;
        out = uint8_t(c * 2);
        return same(float(out) * 0.5f, c);
    }
    static bool pack_colour(const GlColour& c, uint8_t* out, bool& halves)
    {
        halves = false;
        if (pack_colour(c.r, out[0]) && pack_colour(c.g, out[1]) && pack_colour(c.b, out[2]) && pack_colour(c.a, out[3]))
            return true;
        halves = true;
        return pack_half(c.r, out[0]) && pack_half(c.g, out[1]) && pack_half(c.b, out[2]) && pack_half(c.a, out[3]);
    }
    static bool pack_coord(float v, uint16_t& out)
    {
        if (!(v >= 0 && v <= 65535))
            return false;
        out = uint16_t(v);
        return same(float(out), v);
    }
    static bool pack_depth(float z, bool& half)
    {
        half = same(z, 0.5f);
        return half || same(z, 0.0f);
    }
    static bool fits16(int32_t v) { return v >= INT16_MIN && v <= INT16_MAX; }

    // False when `r` does not fit; `p` is then only partly written.
    static bool pack(const CellRecord& r, Packed& p)
    {
        bool pixHalf = false, cellHalf = false, halves = false;
        if (!pack_depth(r.canvasPos.z, pixHalf) || !pack_depth(r.cellPos.z, cellHalf) || !pack_coord(r.cellPos.x, p.col) ||
            !pack_coord(r.cellPos.y, p.row) || !fits16(r.address.controller) || !fits16(r.address.port) ||
            !fits16(r.layer))
            return false;
        if (!pack_colour(r.colour, p.rgba, halves))
            return false;
        p.x = r.canvasPos.x;
        p.y = r.canvasPos.y;
        p.position = r.address.position;
        p.ctl = int16_t(r.address.controller);
        p.port = int16_t(r.address.port);
        p.layer = int16_t(r.layer);
        p.pointSizeCode = r.pointSizeCode;
        p.bits = uint8_t((r.display ? kDisplay : 0) | (r.selected ? kSelected : 0) | (r.Invalid ? kInvalid : 0) |
                         (r.hasPoint ? kHasCir : 0) | (pixHalf ? kPixHalf : 0) | (cellHalf ? kCellHalf : 0) | (halves ? kHalves : 0));
        return true;
    }
    const CellRecord& whole(size_t k) const;
    void drop_whole(size_t k);
    void put_whole(size_t k, const CellRecord& r);
    void drop_wholes_from(size_t n);

    std::vector<Packed> m_items;
    std::unordered_map<size_t, CellRecord> m_spill;  // by index
};

inline CellRecord PackedPoints::operator[](size_t k) const
{
    const Packed& p = m_items[k];
    if (p.bits & kWhole)
        return whole(k);
    CellRecord r;
    r.canvasPos = {p.x, p.y, (p.bits & kPixHalf) ? 0.5f : 0.0f};
    if (p.bits & kHalves)
        r.colour = {p.rgba[0] * 0.5f, p.rgba[1] * 0.5f, p.rgba[2] * 0.5f, p.rgba[3] * 0.5f};
    else
        r.colour = {colour(p.rgba[0]), colour(p.rgba[1]), colour(p.rgba[2]), colour(p.rgba[3])};
    r.pointSizeCode = p.pointSizeCode;
    r.cellPos = {float(p.col), float(p.row), (p.bits & kCellHalf) ? 0.5f : 0.0f};
    r.display = p.bits & kDisplay;
    r.selected = p.bits & kSelected;
    r.Invalid = p.bits & kInvalid;
    r.hasPoint = p.bits & kHasCir;
    r.address = {p.ctl, p.port, p.position};
    r.layer = p.layer;
    return r;
}

inline void PackedPoints::set(size_t k, const CellRecord& r)
{
    Packed& p = m_items[k];
    const bool wasWhole = p.bits & kWhole;
    if (pack(r, p)) {
        if (wasWhole)
            drop_whole(k);
        return;
    }
    p.bits = kWhole;
    put_whole(k, r);
}

inline void PackedPoints::push_back(const CellRecord& r)
{
    Packed& p = m_items.emplace_back();
    if (!pack(r, p)) {
        p.bits = kWhole;
        put_whole(m_items.size() - 1, r);
    }
}
