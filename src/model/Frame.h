#pragma once
// A frame: one Colour per grid cell, in grid order. It behaves as a
// std::vector<Colour> does (size, [], data, iterators, assign, resize, ==),
// but its colours need not have a heap block of their own: frames of a
// scene file live in that file's mapping, frames the program makes in large
// shared blocks (model/FrameStore.h). A frame keeps its block alive; moving
// a frame moves the reference, never the colours, and copying one shares
// them until either copy is written: the first non-const access gives that
// copy colours of its own, unless the other copies are gone by then.
#include "model/Colour.h"
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace framestore {
class Block;
}

class Frame {
public:
    using value_type = Colour;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = Colour&;
    using const_reference = const Colour&;
    using pointer = Colour*;
    using const_pointer = const Colour*;
    using iterator = Colour*;
    using const_iterator = const Colour*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    Frame() noexcept = default;
    explicit Frame(size_type n) { take(n, true); }
    Frame(size_type n, const Colour& c)
    {
        take(n, false);
        std::fill_n(m_data, n, c);
    }
    Frame(std::initializer_list<Colour> il) : Frame(il.begin(), il.end()) {}
    template <std::forward_iterator It>
    Frame(It first, It last)
    {
        take(size_type(std::distance(first, last)), false);
        std::copy(first, last, m_data);
    }
    Frame(const std::vector<Colour>& v) : Frame(v.begin(), v.end()) {}
    Frame(const Frame& o) { share(o); }
    Frame(Frame&& o) noexcept
        : m_data(o.m_data), m_size(o.m_size), m_cap(o.m_cap), m_block(o.m_block), m_share(o.m_share)
    {
        o.m_data = nullptr;
        o.m_size = o.m_cap = 0;
        o.m_block = nullptr;
        o.m_share = nullptr;
    }
    ~Frame() { drop(); }

    Frame& operator=(const Frame& o)
    {
        if (this != &o) {
            Frame t(o);
            swap(t);
        }
        return *this;
    }
    Frame& operator=(Frame&& o) noexcept
    {
        if (this != &o) {
            Frame t(std::move(o));
            swap(t);
        }
        return *this;
    }
    Frame& operator=(std::initializer_list<Colour> il)
    {
        assign(il.begin(), il.end());
        return *this;
    }

    void assign(size_type n, const Colour& c)
    {
        if (n > m_cap || m_share) {
            Frame t(n, c);
            swap(t);
            return;
        }
        std::fill_n(m_data, n, c);
        m_size = n;
    }
    template <std::forward_iterator It>
    void assign(It first, It last)
    {
        const size_type n = size_type(std::distance(first, last));
        if (n > m_cap || m_share) {
            Frame t(first, last);
            swap(t);
            return;
        }
        std::copy(first, last, m_data);
        m_size = n;
    }
    void assign(std::initializer_list<Colour> il) { assign(il.begin(), il.end()); }

    size_type size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }
    size_type capacity() const noexcept { return m_cap; }
    size_type max_size() const noexcept { return size_type(-1) / sizeof(Colour); }

    Colour* data()
    {
        own();
        return m_data;
    }
    const Colour* data() const noexcept { return m_data; }
    Colour& operator[](size_type i)
    {
        own();
        return m_data[i];
    }
    const Colour& operator[](size_type i) const noexcept { return m_data[i]; }
    Colour& at(size_type i)
    {
        if (i >= m_size)
            throw std::out_of_range("Frame::at");
        own();
        return m_data[i];
    }
    const Colour& at(size_type i) const
    {
        if (i >= m_size)
            throw std::out_of_range("Frame::at");
        return m_data[i];
    }
    Colour& front() { return (*this)[0]; }
    const Colour& front() const noexcept { return m_data[0]; }
    Colour& back() { return (*this)[m_size - 1]; }
    const Colour& back() const noexcept { return m_data[m_size - 1]; }

    iterator begin()
    {
        own();
        return m_data;
    }
    iterator end()
    {
        own();
        return m_data + m_size;
    }
    const_iterator begin() const noexcept { return m_data; }
    const_iterator end() const noexcept { return m_data + m_size; }
    const_iterator cbegin() const noexcept { return m_data; }
    const_iterator cend() const noexcept { return m_data + m_size; }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

    void reserve(size_type n)
    {
        if (n > m_cap)
            regrow(n);
    }
    void shrink_to_fit() noexcept {}
    void resize(size_type n) { resize(n, Colour{}); }
    void resize(size_type n, const Colour& c)
    {
        own();
        if (n > m_cap) {
            const Colour v = c;
            regrow(n);
            std::fill(m_data + m_size, m_data + n, v);
        } else if (n > m_size) {
            std::fill(m_data + m_size, m_data + n, c);
        }
        m_size = n;
    }
    void clear() noexcept { m_size = 0; }
    void push_back(const Colour& c)
    {
        const Colour v = c;
        own();
        if (m_size == m_cap)
            regrow(std::max<size_type>(8, m_cap * 2));
        m_data[m_size++] = v;
    }
    void pop_back() noexcept { --m_size; }
    iterator insert(const_iterator pos, size_type n, const Colour& c)
    {
        const Colour v = c;
        Colour* at = open(pos, n);
        std::fill_n(at, n, v);
        return at;
    }
    iterator insert(const_iterator pos, const Colour& c) { return insert(pos, 1, c); }
    template <std::forward_iterator It>
    iterator insert(const_iterator pos, It first, It last)
    {
        if constexpr (std::is_pointer_v<It>) {
            const auto p = reinterpret_cast<std::uintptr_t>(first);
            const auto lo = reinterpret_cast<std::uintptr_t>(m_data);
            if (p < lo || p >= lo + m_cap * sizeof(Colour)) {
                const size_type n = size_type(last - first);
                Colour* at = open(pos, n);
                std::copy(first, last, at);
                return at;
            }
        }
        // The source lies in this frame, which opening the gap moves (or
        // gives colours of its own).
        const std::vector<Colour> src(first, last);
        Colour* at = open(pos, src.size());
        std::copy(src.begin(), src.end(), at);
        return at;
    }
    iterator erase(const_iterator first, const_iterator last)
    {
        const size_type i = size_type(first - m_data), n = size_type(last - first);
        own();
        Colour* f = m_data + i;
        std::copy(f + n, m_data + m_size, f);
        m_size -= n;
        return f;
    }
    iterator erase(const_iterator pos) { return erase(pos, pos + 1); }
    void swap(Frame& o) noexcept
    {
        std::swap(m_data, o.m_data);
        std::swap(m_size, o.m_size);
        std::swap(m_cap, o.m_cap);
        std::swap(m_block, o.m_block);
        std::swap(m_share, o.m_share);
    }
    friend void swap(Frame& a, Frame& b) noexcept { a.swap(b); }

    friend bool operator==(const Frame& a, const Frame& b) noexcept
    {
        return a.m_size == b.m_size &&
               (a.m_size == 0 || a.m_data == b.m_data || std::memcmp(a.m_data, b.m_data, a.m_size * sizeof(Colour)) == 0);
    }
    friend bool operator==(const Frame& a, const std::vector<Colour>& b) noexcept
    {
        return a.m_size == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

    // A copy as a plain list, where code takes one.
    operator std::vector<Colour>() const { return std::vector<Colour>(begin(), end()); }

    // The shared block the colours live in, or null for a heap block.
    framestore::Block* block() const noexcept { return m_block; }
    // Whether the colours are another frame's too (a copy not yet written).
    bool shared() const noexcept;
    // A frame of `n` colours at `at` inside `block` (which it keeps alive).
    static Frame inBlock(framestore::Block* block, Colour* at, size_type n);

private:
    // Storage for n colours, zeroed when asked; m_size := n.
    void take(size_type n, bool zero);
    // Moves the colours to storage for n (n >= m_size).
    void regrow(size_type n);
    // Makes a gap of n colours at pos; returns where it starts.
    Colour* open(const_iterator pos, size_type n)
    {
        const size_type i = size_type(pos - m_data);
        own();
        if (m_size + n > m_cap)
            regrow(std::max(m_size + n, m_cap * 2));
        std::copy_backward(m_data + i, m_data + m_size, m_data + m_size + n);
        m_size += n;
        return m_data + i;
    }
    void drop() noexcept;
    // Copies of frames in a block share it; others copy the colours.
    void share(const Frame& o);
    // Colours of its own before a write, when they may be shared.
    void own()
    {
        if (m_share) [[unlikely]]
            unshare();
    }
    void unshare();

    Colour* m_data = nullptr;
    size_type m_size = 0;
    size_type m_cap = 0;
    framestore::Block* m_block = nullptr;
    // Counts the frames sharing these colours (null: not shared). The last
    // one left writes in place and gives the pages back when it goes.
    struct ShareCount;
    mutable ShareCount* m_share = nullptr;
};
