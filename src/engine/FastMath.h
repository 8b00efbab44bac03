#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

// Branch-free tanh and sine for the engine's block loops, written so that the compiler can
// vectorise them. Their absolute error is a few parts in 1e16, far below what a float output can
// show, and both give exactly 0 for 0.
namespace qx5
{

// e^y for 0 <= y <= 40.
inline double expForTanh (double y) noexcept
{
    constexpr double kLog2e = 1.4426950408889634;
    constexpr double kLn2Hi = 6.93147180369123816490e-01;
    constexpr double kLn2Lo = 1.90821492927058770002e-10;
    constexpr double kRoundingShift = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer

    const double shifted = y * kLog2e + kRoundingShift;
    const double k = shifted - kRoundingShift;
    const double r = (y - k * kLn2Hi) - k * kLn2Lo; // |r| <= ln 2 / 2

    // Taylor series of e^r to the 13th power: the next term stays below 2e-16.
    double p = 1.0 / 6227020800.0;
    p = p * r + 1.0 / 479001600.0;
    p = p * r + 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;

    // 2^k, built from the integer that the rounding shift left in the low mantissa bits.
    const auto bits = (__builtin_bit_cast (std::uint64_t, shifted) + 1023u) << 52;
    return p * __builtin_bit_cast (double, bits);
}

// out[i] = tanh(in[i]) for a block; in and out may be the same array, scratch holds n values.
// The work is split into two passes because each of them vectorises on its own; in the second
// the divisions overlap the next samples' exponentials.
inline void fastTanh (const double* in, double* out, double* scratch, std::size_t n) noexcept
{
    constexpr double kSaturated = 20.0; // tanh(20) rounds to 1 in double precision
    for (std::size_t i = 0; i < n; ++i)
    {
        const double a = std::fabs (in[i]);
        scratch[i] = a < kSaturated ? a : kSaturated;
    }
    // The compiler's own copysign: MinGW's math.h defines copysign inline on the upper half of the
    // double, which the vectoriser cannot turn into vector code.
    for (std::size_t i = 0; i < n; ++i)
        out[i] = __builtin_copysign (1.0 - 2.0 / (expForTanh (2.0 * scratch[i]) + 1.0), in[i]);
}

// sin(x) for |x| <= pi / 2: the odd Taylor series to the 21st power.
inline double fastSin (double x) noexcept
{
    const double x2 = x * x;
    double p = 1.0 / 51090942171709440000.0;  // 1/21!
    p = p * x2 - 1.0 / 121645100408832000.0;  // 1/19!
    p = p * x2 + 1.0 / 355687428096000.0;     // 1/17!
    p = p * x2 - 1.0 / 1307674368000.0;       // 1/15!
    p = p * x2 + 1.0 / 6227020800.0;          // 1/13!
    p = p * x2 - 1.0 / 39916800.0;            // 1/11!
    p = p * x2 + 1.0 / 362880.0;              // 1/9!
    p = p * x2 - 1.0 / 5040.0;                // 1/7!
    p = p * x2 + 1.0 / 120.0;                 // 1/5!
    p = p * x2 - 1.0 / 6.0;                   // 1/3!
    return x + x * x2 * p;
}

} // namespace qx5
