#include "model/HugePageHeap.h"
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

void use_huge_page_heap(char** argv)
{
    static const char kTunable[] = "glibc.malloc.hugetlb";
    const char* current = std::getenv("GLIBC_TUNABLES");
    // Already set (by us or by the user): never loop, never override.
    if (current && std::strstr(current, kTunable))
        return;
    std::string value = std::string(kTunable) + "=1";
    // Huge pages only pay where a whole aligned 2 MiB lies in one advised
    // region. glibc advises its heap only when it grows by 2 MiB or more
    // (top_pad makes every growth that big), and a big block it maps on its
    // own rarely holds an aligned 2 MiB (the threshold keeps blocks below
    // 32 MiB in the heap). The first open of a big layout spent most of its
    // time faulting in 4 KiB pages.
    for (const char* extra : {"glibc.malloc.top_pad=4194304", "glibc.malloc.mmap_threshold=33554432"}) {
        const std::string name(extra, std::strchr(extra, '='));
        if (!current || !std::strstr(current, name.c_str()))
            value += std::string(":") + extra;
    }
    if (current && *current)
        value = std::string(current) + ":" + value;
    if (setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0)
        return;
    execv("/proc/self/exe", argv);
    // exec failed: run as we are; the setting only affects speed.
}
