#pragma once
// The assignment lists of every grid cell (which points sit on a cell, bottom
// layer first) in one table: a few bytes a cell, 12 bytes an assignment, no
// heap block per cell. A cell's list is one run of 2^n slots inside a fixed
// block, so the run never moves while other cells grow.
#include "model/records.h"
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class CellLists {
public:
    static constexpr size_t kMaxList = 65535;

    CellLists() = default;
    CellLists(const CellLists& o);
    CellLists& operator=(const CellLists& o);
    CellLists(CellLists&&) noexcept = default;
    CellLists& operator=(CellLists&&) noexcept = default;

    // n cells, every list empty.
    void assign(size_t cells);
    void clear() { *this = CellLists(); }
    size_t cells() const { return m_size.size(); }
    void swap(CellLists& o) noexcept { std::swap(*this, o); }

    size_t size(size_t k) const { return m_size[k]; }
    std::span<PointAddress> items(size_t k);
    std::span<const PointAddress> items(size_t k) const;
    // Throws TavrinoError when the cell already holds kMaxList points.
    void push_back(size_t k, const PointAddress& a);
    void pop_back(size_t k) { --m_size[k]; }
    void resize_down(size_t k, size_t n) { m_size[k] = uint16_t(n); }
    void assign(size_t k, std::span<const PointAddress> a);
    // Memory the table holds, for the history's accounting.
    size_t bytes() const;

    // Handle on one cell's list, used as the old per-cell vector was.
    class List {
    public:
        List(CellLists& t, size_t k) : m_t(&t), m_k(k) {}
        size_t size() const { return m_t->size(m_k); }
        bool empty() const { return size() == 0; }
        PointAddress* begin() const { return m_t->items(m_k).data(); }
        PointAddress* end() const { return begin() + size(); }
        PointAddress& operator[](size_t i) const { return begin()[i]; }
        PointAddress& front() const { return begin()[0]; }
        PointAddress& back() const { return begin()[size() - 1]; }
        void push_back(const PointAddress& a) const { m_t->push_back(m_k, a); }
        void pop_back() const { m_t->pop_back(m_k); }
        // Drops everything from `from` on (as after std::remove_if).
        void erase(PointAddress* from, PointAddress* to) const;
        void clear() const { m_t->resize_down(m_k, 0); }
        void assign(std::span<const PointAddress> a) const { m_t->assign(m_k, a); }
        PointAddressList vec() const { return {begin(), end()}; }
        bool operator==(const PointAddressList& o) const { return std::equal(begin(), end(), o.begin(), o.end()); }

    private:
        CellLists* m_t;
        size_t m_k;
    };
    class ConstList {
    public:
        ConstList(const CellLists& t, size_t k) : m_t(&t), m_k(k) {}
        size_t size() const { return m_t->size(m_k); }
        bool empty() const { return size() == 0; }
        const PointAddress* begin() const { return m_t->items(m_k).data(); }
        const PointAddress* end() const { return begin() + size(); }
        const PointAddress& operator[](size_t i) const { return begin()[i]; }
        const PointAddress& front() const { return begin()[0]; }
        const PointAddress& back() const { return begin()[size() - 1]; }
        PointAddressList vec() const { return {begin(), end()}; }
        bool operator==(const PointAddressList& o) const { return std::equal(begin(), end(), o.begin(), o.end()); }

    private:
        const CellLists* m_t;
        size_t m_k;
    };
    List operator[](size_t k) { return {*this, k}; }
    ConstList operator[](size_t k) const { return {*this, k}; }

private:
    static constexpr unsigned kBlockBits = 16;
    static constexpr uint32_t kBlock = uint32_t(1) << kBlockBits;
    static constexpr uint32_t kNone = UINT32_MAX;
    static constexpr unsigned kClasses = kBlockBits + 1;

    PointAddress* at(uint32_t slot) const { return m_blocks[slot >> kBlockBits].get() + (slot & (kBlock - 1)); }
    uint32_t take(unsigned cls);
    void give(uint32_t slot, unsigned cls) { m_free[cls].push_back(slot); }

    // Per cell: first slot of its run (kNone: no run), entries, run class (2^cls slots).
    std::vector<uint32_t> m_run;
    std::vector<uint16_t> m_size;
    std::vector<uint8_t> m_class;
    std::vector<std::unique_ptr<PointAddress[]>> m_blocks;
    uint32_t m_end = 0;  // next unused slot
    std::array<std::vector<uint32_t>, kClasses> m_free;
};
