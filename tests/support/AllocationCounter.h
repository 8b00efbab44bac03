#pragma once

#include <atomic>
#include <cstddef>

// Counts every allocation made on any thread while a scope is alive, or with Scope::thisThread
// only those of the thread that made the counter (an audio thread while other threads allocate
// freely; one such counter at a time). Under AddressSanitizer or ThreadSanitizer, which own the
// allocator themselves, nothing is counted and available() says so.
class ScopedAllocationCounter
{
public:
    enum class Scope { anyThread, thisThread };

    static bool available() noexcept;

    explicit ScopedAllocationCounter (Scope = Scope::anyThread);
    ~ScopedAllocationCounter();

    std::size_t count() const noexcept;

private:
    const Scope scope;
};
