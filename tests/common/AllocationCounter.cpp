#include "AllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

namespace
{
    thread_local bool countAllocations = false;
    std::atomic<int> allocationCount { 0 };

    void noteAllocation() noexcept
    {
        if (countAllocations)
            ++allocationCount;
    }
}

#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
// The sanitizer's allocator serves malloc and new alike and reports each allocation here.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                          void (*) (const volatile void*));
namespace
{
    const int allocationHooksInstalled = __sanitizer_install_malloc_and_free_hooks (
        [] (const volatile void*, std::size_t) { noteAllocation(); },
        [] (const volatile void*) {});
}
#else
// glibc's own entry points, so that free stays glibc's.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void* __libc_memalign (std::size_t, std::size_t);

extern "C" void* malloc (std::size_t size) noexcept
{
    noteAllocation();
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t count, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* p, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_realloc (p, size);
}

// Over-aligned operator new ends in aligned_alloc.
extern "C" void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

extern "C" void* memalign (std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

extern "C" int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation();

    if (alignment == 0 || alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;

    auto* p = __libc_memalign (alignment, size);

    if (p == nullptr)
        return ENOMEM;

    *result = p;
    return 0;
}
#endif

namespace testing_helpers
{

AllocationCounter::ScopedCounting::ScopedCounting()  { countAllocations = true; }
AllocationCounter::ScopedCounting::~ScopedCounting() { countAllocations = false; }

int AllocationCounter::count() { return allocationCount.load(); }
void AllocationCounter::reset() { allocationCount = 0; }

} // namespace testing_helpers
