#pragma once

// The engine's block loops are compiled three times on x86-64: for processors with AVX-512 (whose
// thirty-two vector registers hold all of a loop's filter state; the build keeps its vectors 256
// bits wide), for those with AVX2 and FMA, and for the rest. The processor is asked once, when the
// plug-in loads, and every call then goes straight to its build. The choice is made here rather than
// by the loader (GCC's target_clones), which Windows lacks, so that every platform takes the same
// path. Elsewhere the loops are compiled once.
//
// A block loop is written as the body of a lambda marked QX5_VECTORISED_BODY and handed to
// runVectorised(); each build inlines the body and compiles it for its processors.

#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__)
 #define QX5_VECTORISED_BODY __attribute__ ((always_inline))

namespace qx5::vectorised
{
    enum class Level { baseline, avx2, avx512 };

    inline Level processorLevel() noexcept
    {
        __builtin_cpu_init(); // the answers below are needed before the run-time library's own start-up
        if (__builtin_cpu_supports ("x86-64-v4"))
            return Level::avx512;
        return __builtin_cpu_supports ("x86-64-v3") ? Level::avx2 : Level::baseline;
    }

    // Worked out while the plug-in loads, so that the audio thread never waits on it.
    inline const Level kProcessorLevel = processorLevel();

    template <typename Body>
    __attribute__ ((target ("arch=x86-64-v4"))) void runForAvx512 (Body& body) noexcept { body(); }

    template <typename Body>
    __attribute__ ((target ("arch=x86-64-v3"))) void runForAvx2 (Body& body) noexcept { body(); }

    // A function of its own too, so that the choice below stays a bare jump: with a loop inlined
    // into it, every call would first save the registers that loop needs (on Windows all ten
    // callee-saved vector registers) before going to another build altogether.
    template <typename Body>
    __attribute__ ((noinline)) void runForBaseline (Body& body) noexcept { body(); }
}

namespace qx5
{
    template <typename Body>
    void runVectorised (Body&& body) noexcept
    {
        switch (vectorised::kProcessorLevel)
        {
            case vectorised::Level::avx512: vectorised::runForAvx512 (body); return;
            case vectorised::Level::avx2:   vectorised::runForAvx2 (body); return;
            case vectorised::Level::baseline: vectorised::runForBaseline (body); return;
        }
    }
}
#else
 #define QX5_VECTORISED_BODY

namespace qx5
{
    template <typename Body>
    void runVectorised (Body&& body) noexcept { body(); }
}
#endif
