#include "model/PackedPoints.h"
#include <algorithm>
#include <stdexcept>

namespace {

template <typename V>
auto by_index(V& v, size_t k)
{
    return std::lower_bound(v.begin(), v.end(), k, [](const auto& e, size_t i) { return e.first < i; });
}

}  // namespace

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
    static const z_back_Tcontroller blank{};
    m_items.reserve(n);
    while (m_items.size() < n)
        push_back(blank);
}

z_back_Tcontroller PackedPoints::at(size_t k) const
{
    if (k >= m_items.size())
        throw std::out_of_range("no such point in the port");
    return (*this)[k];
}

const z_back_Tcontroller& PackedPoints::whole(size_t k) const
{
    return by_index(m_spill, k)->second;
}

void PackedPoints::drop_whole(size_t k)
{
    m_spill.erase(by_index(m_spill, k));
}

void PackedPoints::put_whole(size_t k, const z_back_Tcontroller& r)
{
    const auto it = by_index(m_spill, k);
    if (it != m_spill.end() && it->first == k)
        it->second = r;
    else
        m_spill.insert(it, {k, r});
}

void PackedPoints::drop_wholes_from(size_t n)
{
    m_spill.erase(by_index(m_spill, n), m_spill.end());
}

void PackedPoints::assign_prefix(const PackedPoints& o, size_t n)
{
    n = std::min(n, o.size());
    m_items.assign(o.m_items.begin(), o.m_items.begin() + std::ptrdiff_t(n));
    m_spill.clear();
    for (const Spill& s : o.m_spill)
        if (s.first < n)
            m_spill.push_back(s);
}

void PackedPoints::assign_tail(const PackedPoints& o, size_t from)
{
    from = std::min(from, o.size());
    m_items.assign(o.m_items.begin() + std::ptrdiff_t(from), o.m_items.end());
    m_spill.clear();
    for (const Spill& s : o.m_spill)
        if (s.first >= from)
            m_spill.push_back({s.first - from, s.second});
}

void PackedPoints::append(const PackedPoints& o)
{
    const size_t at = m_items.size();
    m_items.insert(m_items.end(), o.m_items.begin(), o.m_items.end());
    for (const Spill& s : o.m_spill)
        m_spill.push_back({s.first + at, s.second});
}
