#include "model/PackedPoints.h"
#include <algorithm>
#include <stdexcept>

void PackedPoints::clear()
{
    m_items.clear();
    m_spill.clear();
}

void PackedPoints::resize(size_t n)
{
    if (n < m_items.size()) {
        drop_wholes_from(n);
        m_items.resize(n);
        return;
    }
    static const CellRecord blank{};
    m_items.reserve(n);
    while (m_items.size() < n)
        push_back(blank);
}

CellRecord PackedPoints::at(size_t k) const
{
    if (k >= m_items.size())
        throw std::out_of_range("no such point in the port");
    return (*this)[k];
}

const CellRecord& PackedPoints::whole(size_t k) const
{
    return m_spill.at(k);
}

void PackedPoints::drop_whole(size_t k)
{
    m_spill.erase(k);
}

void PackedPoints::put_whole(size_t k, const CellRecord& r)
{
    m_spill[k] = r;
}

void PackedPoints::drop_wholes_from(size_t n)
{
    std::erase_if(m_spill, [n](const auto& e) { return e.first >= n; });
}

void PackedPoints::assign_prefix(const PackedPoints& o, size_t n)
{
    n = std::min(n, o.size());
    m_items.assign(o.m_items.begin(), o.m_items.begin() + std::ptrdiff_t(n));
    m_spill.clear();
    for (const auto& [k, r] : o.m_spill)
        if (k < n)
            m_spill.emplace(k, r);
}

void PackedPoints::assign_tail(const PackedPoints& o, size_t from)
{
    from = std::min(from, o.size());
    m_items.assign(o.m_items.begin() + std::ptrdiff_t(from), o.m_items.end());
    m_spill.clear();
    for (const auto& [k, r] : o.m_spill)
        if (k >= from)
            m_spill.emplace(k - from, r);
}

void PackedPoints::append(const PackedPoints& o)
{
    const size_t at = m_items.size();
    m_items.insert(m_items.end(), o.m_items.begin(), o.m_items.end());
    for (const auto& [k, r] : o.m_spill)
        m_spill.emplace(k + at, r);
}
