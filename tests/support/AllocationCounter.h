#pragma once

#include <atomic>
#include <cstddef>

// Counts every global operator new made on any thread while a scope is alive.
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    std::size_t count() const noexcept;
};
