/*
 * Takes, shares and gives back the storage behind a frame. Copying a frame that lives in a block
 * points both at the same colours and counts them together. A later write goes through unshare,
 * which retires the count if no other copy is left, or else has regrow copy the colours out and
 * drop this frame's part.
 */
#include "model/Frame.h"
#include "model/FrameStore.h"
#include <cstdlib>
#include <new>

Frame Frame::inBlock(framestore::Block* block, Colour* at, size_type n)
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

struct Frame::ShareCount {
    std::atomic<int64_t> frames;
};

void Frame::share(const Frame& o)
{
    if (!o.m_block || o.m_size == 0) {
        take(o.m_size, false);
        if (o.m_size)
            std::memcpy(m_data, o.m_data, o.m_size * sizeof(Colour));
        return;
    }
    // Copying reads the source, possibly on several threads at once: the
    // first copy installs the count on it.
    std::atomic_ref<ShareCount*> slot(o.m_share);
    ShareCount* count = slot.load(std::memory_order_acquire);
    if (!count) {
        // Starts at two: the source and this copy.
        auto* fresh = new ShareCount{2};
        if (slot.compare_exchange_strong(count, fresh, std::memory_order_acq_rel))
            count = fresh;
        else {
            // Another thread installed its count first; the failed exchange has loaded it into
            // count, so this copy joins that one.
            delete fresh;
            count->frames.fetch_add(1, std::memory_order_relaxed);
        }
    } else {
        count->frames.fetch_add(1, std::memory_order_relaxed);
    }
    framestore::retain(o.m_block);
    m_block = o.m_block;
    m_data = o.m_data;
    m_size = m_cap = o.m_size;
    m_share = count;
}

bool Frame::shared() const noexcept
{
    const ShareCount* count = std::atomic_ref<ShareCount*>(m_share).load(std::memory_order_acquire);
    return count && count->frames.load(std::memory_order_acquire) > 1;
}

void Frame::unshare()
{
    // The other copies are gone: the colours are this frame's alone.
    if (m_share->frames.load(std::memory_order_acquire) == 1) {
        delete m_share;
        m_share = nullptr;
        return;
    }
    regrow(std::max(m_cap, size_type(1)));
}

void Frame::regrow(size_type n)
{
    framestore::Block* block = nullptr;
    Colour* fresh = framestore::allocate(n, false, block);
    if (m_size)
        std::memcpy(fresh, m_data, m_size * sizeof(Colour));
    // Comes after the allocation and the copy: if allocate throws, the frame is untouched, and the
    // old colours must still be readable above.
    drop();
    m_data = fresh;
    m_cap = n;
    m_block = block;
}

void Frame::drop() noexcept
{
    bool alone = true;
    if (m_share) {
        // fetch_sub returns the value before the subtraction, so 1 means this was the last holder.
        alone = m_share->frames.fetch_sub(1, std::memory_order_acq_rel) == 1;
        if (alone)
            delete m_share;
        m_share = nullptr;
    }
    if (m_block && alone)
        framestore::free_slot(m_block, m_data, m_cap);
    else if (m_block)
        framestore::release(m_block);  // another copy still reads these pages
    else
        std::free(m_data);
    m_data = nullptr;
    m_block = nullptr;
    // m_size stays as it was, because regrow calls this midway and still needs it.
    m_cap = 0;
}
