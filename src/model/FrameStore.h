#pragma once
// Where frames live. A scene file is mapped copy-on-write (MAP_PRIVATE), so
// opening a show costs nothing per frame and frames are paged in as they are
// looked at; writing a frame makes its pages private. Frames the program
// makes are carved from large anonymous blocks advised for huge pages. A
// block is released when no frame (in a scene, the clipboard or the undo
// history) refers to it any more.
//
// Guard: a scene file shortened by another program while it is mapped would
// raise SIGBUS on the next access. A SIGBUS handler maps zeroed memory over
// the lost part and marks the block damaged; check() turns that into a
// clear error wherever frames are read for keeps (save, export).
#include "model/Frame.h"
#include "model/errors.h"
#include <QString>
#include <atomic>
#include <cstdint>

namespace framestore {

class Block {
public:
    // Not for direct use: blocks are made by map_file() and the frame allocator.
    Block(char* base, size_t length, int fd, QString path);
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    char* base() const { return m_base; }
    size_t length() const { return m_length; }
    bool mapped() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    const QString& path() const { return m_path; }
    bool damaged() const { return m_damagedAt.load(std::memory_order_relaxed) != SIZE_MAX; }
    // Offset of the first byte lost to a shortened file (SIZE_MAX when none).
    size_t damagedAt() const { return m_damagedAt.load(std::memory_order_relaxed); }

    // Used by the store.
    std::atomic<int64_t> refs{0};
    size_t used = 0;  // bump pointer of an allocation block
    std::atomic<size_t> m_damagedAt{SIZE_MAX};
    int registry = -1;
    ~Block();

private:
    char* m_base;
    size_t m_length;
    int m_fd;
    QString m_path;
};

void retain(Block* b) noexcept;
void release(Block* b) noexcept;

// Maps the first `bytes` of the file at `path`. Throws FileFormatError when
// the file cannot be opened or is shorter.
Block* map_file(const QString& path, size_t bytes);

// Fresh zeroed storage for n colours: a slot of a shared block (retained for
// the caller) or, for small frames, a heap block (block set to null).
Colour* allocate(size_t n, bool zero, Block*& block);
// Gives back a slot (its whole pages go back to the system at once).
void free_slot(Block* block, Colour* at, size_t n) noexcept;

// Throws FileFormatError when the frame's scene file was shortened under
// the program (the frame's colours from there on are lost).
void check(const Frame& f);

// True when `bytes` at `offset` of a mapped block still hold exactly the
// file's bytes: no page written by the program, nothing lost to the file
// shrinking. Conservative: false when it cannot tell.
bool unchanged(const Block* b, size_t offset, size_t bytes);

// Copies `bytes` at `offset` of a mapped block's file to the current
// position of `outFd` (copy_file_range: a reflink where the filesystem can).
// Returns false, having copied nothing, when the first copy fails (the
// caller then writes the bytes itself); throws TavrinoError naming `outName`
// on a failure after that, FileFormatError when the file ends early.
bool copy_to(const Block* b, size_t offset, size_t bytes, int outFd, const QString& outName);

// Drops the pages of an unchanged mapped frame from this process's memory
// (they stay in the page cache); written pages are kept. For readers that
// pass over every frame once (export).
void drop_resident(const Frame& f) noexcept;
// The same for frames first … last lying in order in one mapping: one call
// over the whole span keeps the kernel's huge mappings whole.
void drop_resident(const Frame& first, const Frame& last) noexcept;
// Maps the pages of frames first … last lying in order in one mapping in
// one call: cheaper than a page fault per few pages for a reader about to
// pass over them.
void read_ahead(const Frame& first, const Frame& last) noexcept;

struct Stats {
    int64_t mappedBytes = 0;     // scene files mapped
    int64_t allocatedBytes = 0;  // anonymous blocks
    int64_t blocks = 0;
};
Stats stats();

// Resident memory of this process and its peak, in bytes (0 when unknown).
int64_t resident_bytes();
int64_t peak_resident_bytes();

}  // namespace framestore
