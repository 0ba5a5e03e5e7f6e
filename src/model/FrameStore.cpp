#include "model/FrameStore.h"
#include <QFile>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace framestore {

namespace {

// Frames below this size are ordinary heap blocks: a page-sized slot each
// would waste more than a malloc costs.
constexpr size_t kSmallFrame = size_t(16) << 10;
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kAllocBlock = size_t(32) << 20;

const size_t g_pageSize = size_t(sysconf(_SC_PAGESIZE));

size_t pageSize()
{
    return g_pageSize;
}

size_t roundUp(size_t v, size_t to)
{
    return (v + to - 1) / to * to;
}

std::atomic<int64_t> g_mapped{0}, g_allocated{0}, g_blocks{0};

// ------------------------------------------------------------ SIGBUS guard

// Mapped blocks the signal handler may look up: lock-free slots.
struct Slot {
    std::atomic<uintptr_t> begin{0}, end{0};
    std::atomic<Block*> block{nullptr};
};
constexpr int kSlots = 4096;
std::array<Slot, kSlots> g_registry;
std::mutex g_registryLock;
struct sigaction g_previous;

void onSigbus(int sig, siginfo_t* info, void* ctx)
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(info->si_addr);
    for (Slot& s : g_registry) {
        const uintptr_t b = s.begin.load(std::memory_order_acquire), e = s.end.load(std::memory_order_acquire);
        if (b == 0 || a < b || a >= e)
            continue;
        // The file ends before this page now: zeroes in place of the rest,
        // so the access that faulted (and every later one) reads zeroes.
        const uintptr_t page = a & ~uintptr_t(g_pageSize - 1);
        if (mmap(reinterpret_cast<void*>(page), e - page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
                 -1, 0)
            == MAP_FAILED)
            break;
        if (Block* blk = s.block.load(std::memory_order_acquire)) {
            size_t at = page - b, old = blk->m_damagedAt.load();
            while (at < old && !blk->m_damagedAt.compare_exchange_weak(old, at)) {
            }
        }
        return;
    }
    // Not one of ours.
    if (g_previous.sa_flags & SA_SIGINFO) {
        if (g_previous.sa_sigaction) {
            g_previous.sa_sigaction(sig, info, ctx);
            return;
        }
    } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(sig);
        return;
    }
    signal(SIGBUS, SIG_DFL);  // the faulting access repeats and ends the process
}

void installGuard()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction sa {};
        sa.sa_sigaction = onSigbus;
        sa.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGBUS, &sa, &g_previous);
        // One descriptor stays open per mapped scene file.
        rlimit lim{};
        if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max) {
            lim.rlim_cur = lim.rlim_max;
            setrlimit(RLIMIT_NOFILE, &lim);
        }
    });
}

int enroll(Block* b)
{
    std::lock_guard lock(g_registryLock);
    for (int k = 0; k < kSlots; ++k) {
        Slot& s = g_registry[size_t(k)];
        if (s.begin.load() == 0) {
            s.block.store(b, std::memory_order_release);
            s.end.store(reinterpret_cast<uintptr_t>(b->base()) + b->length(), std::memory_order_release);
            s.begin.store(reinterpret_cast<uintptr_t>(b->base()), std::memory_order_release);
            return k;
        }
    }
    return -1;
}

void withdraw(int k)
{
    if (k < 0)
        return;
    std::lock_guard lock(g_registryLock);
    Slot& s = g_registry[size_t(k)];
    s.begin.store(0, std::memory_order_release);
    s.end.store(0, std::memory_order_release);
    s.block.store(nullptr, std::memory_order_release);
}

// ------------------------------------------------------------ page map

// Flags of the pages of [at, at + bytes) from /proc/self/pagemap.
bool pageFlags(const void* at, size_t bytes, std::vector<uint64_t>& out)
{
    static const int fd = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const size_t ps = pageSize();
    const uintptr_t first = reinterpret_cast<uintptr_t>(at) / ps;
    const uintptr_t last = (reinterpret_cast<uintptr_t>(at) + bytes + ps - 1) / ps;
    out.resize(last - first);
    const size_t want = out.size() * sizeof(uint64_t);
    size_t got = 0;
    while (got < want) {
        const ssize_t r = pread(fd, reinterpret_cast<char*>(out.data()) + got, want - got, off_t(first * 8 + got));
        if (r <= 0)
            return false;
        got += size_t(r);
    }
    return true;
}

constexpr uint64_t kPresent = uint64_t(1) << 63;
constexpr uint64_t kSwapped = uint64_t(1) << 62;
constexpr uint64_t kFilePage = uint64_t(1) << 61;

bool filePage(uint64_t f)
{
    return (f & kPresent) ? (f & kFilePage) != 0 : (f & kSwapped) == 0;
}

// ------------------------------------------------------------ allocation blocks

std::mutex g_allocLock;
Block* g_current = nullptr;

Block* newAllocBlock(size_t length)
{
    // Aligned to a huge page, so the kernel can back it with huge pages.
    const size_t span = length + kHugePage;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const uintptr_t r = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t a = roundUp(r, kHugePage);
    if (a > r)
        munmap(raw, a - r);
    if (r + span > a + length)
        munmap(reinterpret_cast<void*>(a + length), r + span - (a + length));
    madvise(reinterpret_cast<void*>(a), length, MADV_HUGEPAGE);
    g_allocated += int64_t(length);
    return new Block(reinterpret_cast<char*>(a), length, -1, QString());
}

}  // namespace

Block::Block(char* base, size_t length, int fd, QString path)
    : m_base(base), m_length(length), m_fd(fd), m_path(std::move(path))
{
    ++g_blocks;
}

Block::~Block()
{
    withdraw(registry);
    if (m_base && m_length)
        munmap(m_base, m_length);
    if (m_fd >= 0) {
        ::close(m_fd);
        g_mapped -= int64_t(m_length);
    } else {
        g_allocated -= int64_t(m_length);
    }
    --g_blocks;
}

void retain(Block* b) noexcept
{
    b->refs.fetch_add(1, std::memory_order_relaxed);
}

void release(Block* b) noexcept
{
    if (b->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete b;
}

Block* map_file(const QString& path, size_t bytes)
{
    installGuard();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw FileFormatError(QStringLiteral("Cannot open \"%1\": %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) < bytes) {
        ::close(fd);
        throw FileFormatError(QStringLiteral("\"%1\" is not a file of at least %2 bytes").arg(path).arg(bytes));
    }
    char* base = nullptr;
    if (bytes) {
        // Without MAP_NORESERVE the kernel counts a private writable mapping
        // as memory it may have to provide, and refuses a show bigger than
        // the machine's memory; only the frames edited need memory of their own.
        void* m = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_NORESERVE, fd, 0);
        if (m == MAP_FAILED) {
            const int err = errno;
            ::close(fd);
            throw FileFormatError(QStringLiteral("Cannot map \"%1\": %2").arg(path, QString::fromLocal8Bit(std::strerror(err))));
        }
        base = static_cast<char*>(m);
    }
    g_mapped += int64_t(bytes);
    auto* b = new Block(base, bytes, fd, path);
    if (bytes)
        b->registry = enroll(b);
    return b;
}

Colour* allocate(size_t n, bool zero, Block*& block)
{
    const size_t bytes = n * sizeof(Colour);
    if (bytes < kSmallFrame) {
        block = nullptr;
        void* p = zero ? std::calloc(n, sizeof(Colour)) : std::malloc(bytes);
        if (!p)
            throw std::bad_alloc();
        return static_cast<Colour*>(p);
    }
    // Slots start on a page, so a freed frame gives all its pages back.
    const size_t slot = roundUp(bytes, pageSize());
    std::lock_guard lock(g_allocLock);
    if (slot > kAllocBlock / 4) {
        // A frame this big gets a block of its own.
        Block* b = newAllocBlock(roundUp(slot, kHugePage));
        b->used = slot;
        retain(b);
        block = b;
        return reinterpret_cast<Colour*>(b->base());
    }
    if (!g_current || g_current->length() - g_current->used < slot) {
        Block* fresh = newAllocBlock(kAllocBlock);
        retain(fresh);  // the allocator's own hold until the block is full
        if (g_current)
            release(g_current);
        g_current = fresh;
    }
    Colour* at = reinterpret_cast<Colour*>(g_current->base() + g_current->used);
    g_current->used += slot;
    retain(g_current);
    block = g_current;
    // Never handed out before: the fresh mapping is already zero.
    return at;
}

void free_slot(Block* block, Colour* at, size_t n) noexcept
{
    const size_t ps = pageSize();
    const uintptr_t from = roundUp(reinterpret_cast<uintptr_t>(at), ps);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(at) + n * sizeof(Colour)) / ps * ps;
    // Whole pages of a frame that is gone; a block other frames still hold
    // would otherwise keep them.
    if (to > from && block->refs.load(std::memory_order_relaxed) > 1)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
    release(block);
}

void check(const Frame& f)
{
    Block* b = f.block();
    if (!b || !b->mapped())
        return;
    const char* at = reinterpret_cast<const char*>(f.data());
    // A cut inside the file's last page raises no signal: those bytes just
    // read as zero. The file's size tells.
    struct stat st {};
    if (fstat(b->fd(), &st) == 0 && uint64_t(st.st_size) < b->length()) {
        size_t old = b->m_damagedAt.load();
        while (size_t(st.st_size) < old && !b->m_damagedAt.compare_exchange_weak(old, size_t(st.st_size))) {
        }
    }
    if (!b->damaged())
        return;
    const size_t lost = b->damagedAt();
    if (at + f.size() * sizeof(Colour) <= b->base() + lost)
        return;
    throw FileFormatError(QStringLiteral("\"%1\" was shortened by another program while the project was open: its bytes "
                                         "from %2 on are lost, and frames that lay there read as black")
                              .arg(b->path())
                              .arg(lost));
}

bool unchanged(const Block* b, size_t offset, size_t bytes)
{
    if (!b || !b->mapped() || b->damaged() || offset + bytes > b->length())
        return false;
    if (bytes == 0)
        return true;
    std::vector<uint64_t> flags;
    if (!pageFlags(b->base() + offset, bytes, flags))
        return false;
    for (uint64_t f : flags)
        if (!filePage(f))
            return false;
    return true;
}

bool copy_to(const Block* b, size_t offset, size_t bytes, int outFd, const QString& outName)
{
    loff_t in = loff_t(offset);
    size_t done = 0;
    while (done < bytes) {
        const ssize_t r = copy_file_range(b->fd(), &in, outFd, nullptr, bytes - done, 0);
        if (r < 0) {
            const int err = errno;
            // Nothing copied yet: the caller writes the bytes out of memory
            // instead, and meets any lasting fault (a full disk) there.
            if (done == 0)
                return false;
            throw TavrinoError(QStringLiteral("Cannot write \"%1\": %2").arg(outName, QString::fromLocal8Bit(std::strerror(err))));
        }
        if (r == 0)
            throw FileFormatError(QStringLiteral("\"%1\" was shortened by another program while the project was open; "
                                                 "\"%2\" was not written")
                                      .arg(b->path(), outName));
        done += size_t(r);
    }
    return true;
}

namespace {

void dropSpan(const Colour* begin, const Colour* end) noexcept
{
    const size_t ps = pageSize();
    const uintptr_t from = roundUp(reinterpret_cast<uintptr_t>(begin), ps);
    const uintptr_t to = reinterpret_cast<uintptr_t>(end) / ps * ps;
    if (to <= from)
        return;
    std::vector<uint64_t> flags;
    if (!pageFlags(reinterpret_cast<void*>(from), to - from, flags))
        return;
    // Runs of pages that still show the file.
    size_t k = 0;
    while (k < flags.size()) {
        if (!((flags[k] & kPresent) && (flags[k] & kFilePage))) {
            ++k;
            continue;
        }
        size_t e = k;
        while (e < flags.size() && (flags[e] & kPresent) && (flags[e] & kFilePage))
            ++e;
        madvise(reinterpret_cast<void*>(from + k * ps), (e - k) * ps, MADV_DONTNEED);
        k = e;
    }
}

}  // namespace

void drop_resident(const Frame& f) noexcept
{
    const Block* b = f.block();
    if (b && b->mapped() && !f.empty())
        dropSpan(f.data(), f.data() + f.size());
}

void drop_resident(const Frame& first, const Frame& last) noexcept
{
    const Block* b = first.block();
    if (!b || !b->mapped() || last.block() != b || last.data() < first.data())
        return;
    dropSpan(first.data(), last.data() + last.size());
}

void read_ahead(const Frame& first, const Frame& last) noexcept
{
#ifdef MADV_POPULATE_READ
    const Block* b = first.block();
    if (!b || !b->mapped() || last.block() != b || last.data() < first.data())
        return;
    const size_t ps = pageSize();
    const uintptr_t from = reinterpret_cast<uintptr_t>(first.data()) / ps * ps;
    const uintptr_t to = roundUp(reinterpret_cast<uintptr_t>(last.data() + last.size()), ps);
    // Fails harmlessly past the end of a truncated file; check() reports that.
    madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_READ);
#else
    (void)first;
    (void)last;
#endif
}

Stats stats()
{
    return {g_mapped.load(), g_allocated.load(), g_blocks.load()};
}

int64_t resident_bytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLongLong() * int64_t(pageSize()) : 0;
}

int64_t peak_resident_bytes()
{
    rusage u{};
    return getrusage(RUSAGE_SELF, &u) == 0 ? int64_t(u.ru_maxrss) * 1024 : 0;
}

}  // namespace framestore
