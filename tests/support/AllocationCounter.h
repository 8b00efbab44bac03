#pragma once

#include <atomic>
#include <cstddef>

// Counts every allocation made on any thread while a scope is alive. Under AddressSanitizer, which
// owns the allocator itself, nothing is counted and available() says so.
class ScopedAllocationCounter
{
public:
    static bool available() noexcept;

    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    std::size_t count() const noexcept;
};
