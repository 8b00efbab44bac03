#pragma once

#include <cmath>

namespace qx5
{

inline constexpr double kPi = 3.14159265358979323846;

// One second-order section in transposed direct form II, double precision throughout.
// Coefficients are stored already divided by a0; a default section passes its input through.
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0;
    double a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;

    double process (double x) noexcept
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    void reset() noexcept { z1 = z2 = 0.0; }

    // Audio-EQ-cookbook designs: bilinear transform with the frequency pre-warped to w0.
    void setLowpass (double frequency, double q, double rate) noexcept
    {
        const Trig t (frequency, rate);
        const double alpha = t.s / (2.0 * q);
        const double a0 = 1.0 + alpha;
        b0 = (1.0 - t.c) / 2.0 / a0;
        b1 = (1.0 - t.c) / a0;
        b2 = b0;
        a1 = -2.0 * t.c / a0;
        a2 = (1.0 - alpha) / a0;
    }

    // High shelf with a shelf slope of 1.
    void setHighShelf (double frequency, double gainDb, double rate) noexcept
    {
        const Trig t (frequency, rate);
        const double A = std::pow (10.0, gainDb / 40.0);
        const double alpha = (t.s / 2.0) * std::sqrt (2.0);
        const double beta = 2.0 * std::sqrt (A) * alpha;
        const double a0 = (A + 1.0) - (A - 1.0) * t.c + beta;
        b0 = A * ((A + 1.0) + (A - 1.0) * t.c + beta) / a0;
        b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * t.c) / a0;
        b2 = A * ((A + 1.0) + (A - 1.0) * t.c - beta) / a0;
        a1 = 2.0 * ((A - 1.0) - (A + 1.0) * t.c) / a0;
        a2 = ((A + 1.0) - (A - 1.0) * t.c - beta) / a0;
    }

    void setPeaking (double frequency, double q, double gainDb, double rate) noexcept
    {
        const Trig t (frequency, rate);
        const double A = std::pow (10.0, gainDb / 40.0);
        const double alpha = t.s / (2.0 * q);
        const double a0 = 1.0 + alpha / A;
        b0 = (1.0 + alpha * A) / a0;
        b1 = -2.0 * t.c / a0;
        b2 = (1.0 - alpha * A) / a0;
        a1 = -2.0 * t.c / a0;
        a2 = (1.0 - alpha / A) / a0;
    }

private:
    struct Trig
    {
        Trig (double frequency, double rate) noexcept
        {
            const double w0 = 2.0 * kPi * frequency / rate;
            s = std::sin (w0);
            c = std::cos (w0);
        }
        double s, c;
    };
};

// First-order DC blocker: y = x - previous x + coeff * previous y.
struct DcBlocker
{
    double coeff = 0.999;
    double prevIn = 0.0;
    double prevOut = 0.0;

    double process (double x) noexcept
    {
        const double y = x - prevIn + coeff * prevOut;
        prevIn = x;
        prevOut = y;
        return y;
    }

    void reset() noexcept { prevIn = prevOut = 0.0; }

    void setCorner (double frequency, double rate) noexcept
    {
        coeff = 1.0 - 2.0 * kPi * frequency / rate;
    }
};

} // namespace qx5
