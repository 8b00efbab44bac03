#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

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

// Vector registers of two and four lanes, as the compiler's vector extension spells them; on a
// processor with narrower registers each is split into several.
template <std::size_t kLanes> struct LanesOf;
template <> struct LanesOf<2>
{
    using Doubles = double __attribute__ ((vector_size (2 * sizeof (double))));
    using Integers = std::int64_t __attribute__ ((vector_size (2 * sizeof (double))));
};
template <> struct LanesOf<4>
{
    using Doubles = double __attribute__ ((vector_size (4 * sizeof (double))));
    using Integers = std::int64_t __attribute__ ((vector_size (4 * sizeof (double))));
};

// Sections in series, each in a lane of its own, run side by side: section k works one sample
// behind section k - 1, taking at each step what section k - 1 gave at the step before. Each lane
// does Biquad::process's arithmetic, and a step advances every section at once, so their feedback
// loops, each of which must wait on its own previous result, wait together.
// A run of n samples takes n + kSections - 1 steps; in the first and the last kSections - 1 steps
// only the sections that have a sample of the run to work on advance. The lanes are a working
// copy: they take the sections' coefficients and state for a run and hand the state back after it.
template <std::size_t kSections>
class BiquadLanes
{
public:
    // A gain in front of a section is folded into its feed-forward coefficients.
    BiquadLanes (const std::array<const Biquad*, kSections>& sections, const std::array<double, kSections>& inputGains) noexcept
    {
        for (std::size_t k = 0; k < kSections; ++k)
        {
            const Biquad& s = *sections[k];
            b0[k] = s.b0 * inputGains[k];
            b1[k] = s.b1 * inputGains[k];
            b2[k] = s.b2 * inputGains[k];
            a1[k] = s.a1;
            a2[k] = s.a2;
            z1[k] = s.z1;
            z2[k] = s.z2;
        }
    }

    void storeState (const std::array<Biquad*, kSections>& sections) const noexcept
    {
        for (std::size_t k = 0; k < kSections; ++k)
        {
            sections[k]->z1 = z1[k];
            sections[k]->z2 = z2[k];
        }
    }

    // Every section advances: the first takes input, each other one the previous output of the one
    // before it.
    void step (double input) noexcept
    {
        shiftIn (input, std::make_index_sequence<kSections>());
        // Biquad::process's terms, with each feedback term subtracted last, so that the next
        // output waits on one multiply-add after this one instead of three.
        const Lanes y = b0 * inputs + z1;
        const Lanes feedback1 = a1 * y, feedback2 = a2 * y;
        z1 = (b1 * inputs + z2) - feedback1;
        z2 = b2 * inputs - feedback2;
        outputs = y;
    }

    // Step number stepIndex of a run of runLength samples: only the sections that have a sample of
    // the run to work on advance.
    void stepPartly (double input, std::ptrdiff_t stepIndex, std::ptrdiff_t runLength) noexcept
    {
        const Lanes keptZ1 = z1, keptZ2 = z2;
        step (input);
        setLag (stepIndex, std::make_index_sequence<kSections>());
        const Mask working = (lag >= 0) & (lag < runLength);
        z1 = working ? z1 : keptZ1;
        z2 = working ? z2 : keptZ2;
    }

    // What section k gave at the last step.
    double output (std::size_t k) const noexcept { return outputs[k]; }

private:
    using Lanes = typename LanesOf<kSections>::Doubles;
    using Mask = typename LanesOf<kSections>::Integers;

    template <std::size_t... k>
    void shiftIn (double input, std::index_sequence<k...>) noexcept
    {
        Lanes fresh {};
        fresh[0] = input;
        inputs = __builtin_shufflevector (outputs, fresh, (k == 0 ? kSections : k - 1)...);
    }

    // The sample of the run each section works on at this step.
    template <std::size_t... k>
    void setLag (std::ptrdiff_t stepIndex, std::index_sequence<k...>) noexcept
    {
        lag = Mask { (std::int64_t) (stepIndex - (std::ptrdiff_t) k)... };
    }

    Lanes b0, b1, b2, a1, a2, z1, z2;
    Lanes inputs {}, outputs {};
    Mask lag {};
};

// y[i] = feedback * y[i - 1] + x[i] in place, with y[-1] = previous; returns the last y. Four
// samples at a time: within a group each output is a sum of the group's inputs and the output
// before the group, weighted by powers of the feedback, so that a group waits on the one before it
// only once instead of four times.
inline double onePole (double* samples, std::size_t numSamples, double feedback, double previous) noexcept
{
    using Four = LanesOf<4>::Doubles;
    const double f2 = feedback * feedback;
    const Four powers { feedback, f2, f2 * feedback, f2 * f2 };
    std::size_t i = 0;
    for (; i + 4 <= numSamples; i += 4)
    {
        Four x;
        __builtin_memcpy (&x, samples + i, sizeof x);
        x += feedback * __builtin_shufflevector (x, Four {}, 4, 0, 1, 2);
        x += f2 * __builtin_shufflevector (x, Four {}, 4, 4, 0, 1);
        x += powers * previous;
        __builtin_memcpy (samples + i, &x, sizeof x);
        previous = x[3];
    }
    for (; i < numSamples; ++i)
        previous = samples[i] = feedback * previous + samples[i];
    return previous;
}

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
