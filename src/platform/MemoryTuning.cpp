#include "platform/MemoryTuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void keepFreedMemoryForReuse()
{
#if defined(__GLIBC__)
    // Fixed limits also stop the library from moving them as blocks come and go: blocks up
    // to 32 MB (a large report's reply) come from the heap, and up to 32 MB free at its top
    // stays with the process.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024);
#endif
}

namespace {
std::function<void()>& freedMemoryHandler()
{
    static std::function<void()> handler;
    return handler;
}
}

void handBackFreedMemory()
{
    if (const auto& handler = freedMemoryHandler()) {
        handler();
        return;
    }
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void setFreedMemoryHandler(std::function<void()> handler)
{
    freedMemoryHandler() = std::move(handler);
}
