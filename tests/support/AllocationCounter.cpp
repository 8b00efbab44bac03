#include "AllocationCounter.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(_WIN32)
 #define WIN32_LEAN_AND_MEAN
 #include <windows.h>
#else
 #include <pthread.h>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define QX5_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define QX5_SANITIZED_ALLOCATOR 1
 #endif
#endif

namespace
{
    std::atomic<bool> counting { false };
    std::atomic<std::size_t> allocations { 0 };

    // For a counter of one thread's own allocations: the thread it watches, by the system's id, and
    // its count. Not thread_local storage: MinGW emulates that with allocations of its own, which
    // would come back into this allocator before the first one is done.
    using ThreadId = std::uintptr_t;
    constexpr ThreadId noThread = 0;
    std::atomic<ThreadId> countedThread { noThread };
    std::atomic<std::size_t> countedThreadAllocations { 0 };

    ThreadId currentThread() noexcept
    {
       #if defined(_WIN32)
        return (ThreadId) GetCurrentThreadId();
       #else
        return (ThreadId) pthread_self();
       #endif
    }
}

#ifndef QX5_SANITIZED_ALLOCATOR

// The test binary interposes the C allocator itself, so that operator new and the framework's
// direct malloc calls are both seen, whichever thread makes them. Windows' C library cannot be
// interposed that way: there the test binary is linked with --wrap for these functions
// (tests/CMakeLists.txt), which routes every call from the statically linked code, the framework's
// and the C++ library's included, through the same functions.
#if defined(_WIN32)
 #define QX5_INTERPOSED(name) __wrap_##name
 #define QX5_SYSTEM(name) __real_##name
#else
 #define QX5_INTERPOSED(name) name
 #define QX5_SYSTEM(name) __libc_##name
#endif

extern "C"
{
    void* QX5_SYSTEM (malloc) (std::size_t);
    void* QX5_SYSTEM (calloc) (std::size_t, std::size_t);
    void* QX5_SYSTEM (realloc) (void*, std::size_t);
    void QX5_SYSTEM (free) (void*);
}

namespace
{
    void noteAllocation() noexcept
    {
        if (counting.load (std::memory_order_relaxed))
            allocations.fetch_add (1, std::memory_order_relaxed);
        if (const auto watched = countedThread.load (std::memory_order_relaxed); watched != noThread && watched == currentThread())
            countedThreadAllocations.fetch_add (1, std::memory_order_relaxed);
    }
}

extern "C"
{
    void* QX5_INTERPOSED (malloc) (std::size_t size)
    {
        noteAllocation();
        return QX5_SYSTEM (malloc) (size);
    }

    void* QX5_INTERPOSED (calloc) (std::size_t count, std::size_t size)
    {
        noteAllocation();
        return QX5_SYSTEM (calloc) (count, size);
    }

    void* QX5_INTERPOSED (realloc) (void* p, std::size_t size)
    {
        noteAllocation();
        return QX5_SYSTEM (realloc) (p, size);
    }

    void QX5_INTERPOSED (free) (void* p) { QX5_SYSTEM (free) (p); }

   #if ! defined(_WIN32)
    void* __libc_memalign (std::size_t, std::size_t);

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        *result = __libc_memalign (alignment, size);
        return *result != nullptr ? 0 : 12; // ENOMEM
    }
   #endif
}

void* operator new (std::size_t size)
{
    if (void* p = malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size) { return operator new (size); }
void operator delete (void* p) noexcept { free (p); }
void operator delete[] (void* p) noexcept { free (p); }
void operator delete (void* p, std::size_t) noexcept { free (p); }
void operator delete[] (void* p, std::size_t) noexcept { free (p); }

bool ScopedAllocationCounter::available() noexcept { return true; }

#else

bool ScopedAllocationCounter::available() noexcept { return false; }

#endif

ScopedAllocationCounter::ScopedAllocationCounter (Scope s) : scope (s)
{
    if (scope == Scope::thisThread)
    {
        countedThreadAllocations = 0;
        countedThread = currentThread();
        return;
    }
    allocations = 0;
    counting = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    if (scope == Scope::thisThread)
        countedThread = noThread;
    else
        counting = false;
}

std::size_t ScopedAllocationCounter::count() const noexcept
{
    return scope == Scope::thisThread ? countedThreadAllocations.load() : allocations.load();
}
