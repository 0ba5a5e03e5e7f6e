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
    if (current && *current)
        value = std::string(current) + ":" + value;
    if (setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0)
        return;
    execv("/proc/self/exe", argv);
    // exec failed: run as we are; the setting only affects speed.
}
