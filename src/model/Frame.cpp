#include "model/Frame.h"
#include "model/FrameStore.h"
#include <cstdlib>
#include <new>

Frame Frame::inBlock(framestore::Block* block, t_color* at, size_type n)
{
    Frame f;
    framestore::retain(block);
    f.m_block = block;
    f.m_data = at;
    f.m_size = f.m_cap = n;
    return f;
}

void Frame::take(size_type n, bool zero)
{
    if (n == 0)
        return;
    if (n > max_size())
        throw std::bad_alloc();
    m_data = framestore::allocate(n, zero, m_block);
    m_size = m_cap = n;
}

void Frame::share(const Frame& o)
{
    if (!o.m_block || o.m_size == 0) {
        take(o.m_size, false);
        if (o.m_size)
            std::memcpy(m_data, o.m_data, o.m_size * sizeof(t_color));
        return;
    }
    framestore::retain(o.m_block);
    m_block = o.m_block;
    m_data = o.m_data;
    m_size = m_cap = o.m_size;
    m_shared = true;
    // Copying reads the source, possibly on several threads at once.
    std::atomic_ref<bool>(o.m_shared).store(true, std::memory_order_relaxed);
}

void Frame::regrow(size_type n)
{
    framestore::Block* block = nullptr;
    t_color* fresh = framestore::allocate(n, false, block);
    if (m_size)
        std::memcpy(fresh, m_data, m_size * sizeof(t_color));
    drop();
    m_data = fresh;
    m_cap = n;
    m_block = block;
}

void Frame::drop() noexcept
{
    if (m_block && m_shared)
        framestore::release(m_block);
    else if (m_block)
        framestore::free_slot(m_block, m_data, m_cap);
    else
        std::free(m_data);
    m_data = nullptr;
    m_block = nullptr;
    m_cap = 0;
    m_shared = false;
}
