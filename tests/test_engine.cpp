// The audio engine: filter sections, the delay voice, preparation and block processing, checked
// against their analytic figures and against the plain reference chain.
#include "AllocationCounter.h"
#include "FactoryPresets.h"
#include "ReferenceChain.h"
#include "TestSupport.h"
#include "engine/FastMath.h"

#include <complex>
#include <cstring>
#include <random>

using namespace qx5;

namespace
{
    double magnitude (const Biquad& f, double frequency, double rate)
    {
        // At rate / 2 the angle is -π, so z^-1 = -1 and the result becomes |b0 - b1 + b2| / |1 -
        // a1 + a2|. At zero frequency z^-1 = 1, so for lowA it is (0.0306723 + 0.0613446 +
        // 0.0306723) / (1 - 1.3352692 + 0.4579584), which is 0.1226892 / 0.1226892 = 1.
        const auto z = std::polar (1.0, -2.0 * kPi * frequency / rate); // z^-1
        const auto numerator = f.b0 + f.b1 * z + f.b2 * z * z;
        const auto denominator = 1.0 + f.a1 * z + f.a2 * z * z;
        return std::abs (numerator / denominator);
    }

    // A stereo test signal: two detuned tones and a little noise, different on each side.
    juce::AudioBuffer<float> testSignal (int numSamples, double sampleRate, float amplitude = 0.5f, unsigned seed = 7)
    {
        // A fixed seed makes every call with the same arguments return the same samples. Two
        // processors fed from separate calls therefore see identical input.
        std::mt19937 random (seed);
        std::uniform_real_distribution<float> noise (-0.05f, 0.05f);
        juce::AudioBuffer<float> b (2, numSamples);
        for (int i = 0; i < numSamples; ++i)
        {
            const double t = i / sampleRate;
            // Left carries 220 Hz and right 331 Hz. Both sides draw their noise from one generator
            // in turn, so the noise also differs between them. Peaks reach at most amplitude +
            // 0.05.
            b.setSample (0, i, amplitude * (float) std::sin (2.0 * kPi * 220.0 * t) + noise (random));
            b.setSample (1, i, amplitude * (float) std::sin (2.0 * kPi * 331.0 * t) + noise (random));
        }
        return b;
    }

    // Runs the whole buffer through processBlock in blocks of the given size.
    juce::AudioBuffer<float> render (VelmorEnsembleProcessor& p, juce::AudioBuffer<float> audio, int blockSize)
    {
        // processBlock needs a MIDI buffer, and an empty one serves for every block.
        juce::MidiBuffer midi;
        for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        {
            // The last block takes whatever is left. For example, 6000 samples in blocks of 137
            // give 43 full blocks (5891 samples) and then a block of 109.
            const int n = std::min (blockSize, audio.getNumSamples() - start);
            // This buffer refers to the channel data of audio at offset start rather than owning
            // any, so processing writes the output into audio in place. audio is the by-value
            // parameter, so what is returned is the processed signal.
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, n);
            p.processBlock (block, midi);
        }
        return audio;
    }

    void set (VelmorEnsembleProcessor& p, const char* id, float value)
    {
        auto& param = parameter (p, id);
        // The plain value is mapped into the parameter's 0..1 range and set through the
        // host-notifying path, as host automation would set it.
        param.setValueNotifyingHost (param.convertTo0to1 (value));
    }

    // Returns the largest absolute difference, over channels 0 and 1, from sample from to the end
    // of a. Both buffers need at least two channels, and b needs at least as many samples as a.
    float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from = 0)
    {
        float worst = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = from; i < a.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (a.getSample (c, i) - b.getSample (c, i)));
        return worst;
    }

    // Returns the largest |left - right| within one buffer. Zero means the two outputs are
    // identical from from onwards.
    float channelDifference (const juce::AudioBuffer<float>& a, int from = 0)
    {
        float worst = 0.0f;
        for (int i = from; i < a.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (a.getSample (0, i) - a.getSample (1, i)));
        return worst;
    }

    // mode, output and on are plain parameter values, and set converts them.
    struct Setting { const char* name; float mode, output, on; };
    // Four cover each combination of mode and output with the effect on; the fifth turns the
    // effect off.
    const Setting kSettings[] = {
        { "chorus stereo", 0, 0, 1 }, { "vibrato stereo", 1, 0, 1 }, { "chorus mono", 0, 1, 1 },
        { "vibrato mono", 1, 1, 1 }, { "effect off", 0, 0, 0 },
    };

    // The three parameters are set in a fixed order: mode, then output, then on.
    void apply (VelmorEnsembleProcessor& p, const Setting& s)
    {
        set (p, "mode", s.mode);
        set (p, "output", s.output);
        set (p, "on", s.on);
    }

    // Inputs that catch a resampler out: silence, full-scale noise, lone impulses whose responses
    // die away, values around the 1e-8 below which the framework flushes its filter memories, and
    // a step.
    struct Pathological { const char* name; float (*sample) (int index, int length, std::mt19937&); };
    // For impulses, the sign follows the parity of the index: i = 17 gives -1 and i = 348 (331 +
    // 17) gives +1. For step with length 3000, the jump to 1 comes at sample 1000.
    const Pathological kPathological[] = {
        { "silence", [] (int, int, std::mt19937&) { return 0.0f; } },
        { "full-scale noise", [] (int, int, std::mt19937& r) { return std::uniform_real_distribution<float> (-1.0f, 1.0f) (r); } },
        { "impulses", [] (int i, int, std::mt19937&) { return i % 331 == 17 ? (i % 2 == 0 ? 1.0f : -1.0f) : 0.0f; } },
        { "tiny values", [] (int, int, std::mt19937& r) { return std::uniform_real_distribution<float> (-3e-8f, 3e-8f) (r); } },
        { "step", [] (int i, int length, std::mt19937&) { return i < length / 3 ? 0.0f : 1.0f; } },
    };

    // Kinds that draw no random numbers give the same vector for every seed. The noisy kinds
    // differ per seed, which lets each channel or direction get its own signal.
    std::vector<float> pathological (const Pathological& kind, int length, unsigned seed)
    {
        std::mt19937 random (seed);
        std::vector<float> x ((size_t) length);
        for (int i = 0; i < length; ++i)
            x[(size_t) i] = kind.sample (i, length, random);
        return x;
    }

    // Equal to the bit, so that even the sign of a zero counts.
    bool sameBits (float a, float b)
    {
        // Because the bytes are compared, a NaN matches a NaN with the same bit pattern, which ==
        // would reject.
        return std::memcmp (&a, &b, sizeof (float)) == 0;
    }

    // Host block lengths for the oversampler comparisons: fixed ones up to the prepared maximum,
    // and a sequence that changes from block to block.
    constexpr int kMaxBlock = 1000;
    // The last pattern cycles. With 3000 samples it gives 3, 500, 1, 64, 1000, 7, 3, 500, 1, 64,
    // and then 857, the remainder after 2143.
    const std::vector<int> kBlockPatterns[] = { { 1 }, { 7 }, { 64 }, { 512 }, { kMaxBlock }, { 3, 500, 1, 64, kMaxBlock, 7 } };

    // For example, { 3, 500 } becomes "blocks of 3, 500".
    juce::String describe (const std::vector<int>& pattern)
    {
        juce::StringArray lengths;
        for (int n : pattern)
            lengths.add (juce::String (n));
        return "blocks of " + lengths.joinIntoString (", ");
    }
}

// A grid of about 36,500 points with step 0.00137 covers -25 to 25. The six extreme values
// appended after it probe signed zero, underflow and overflow of the argument.
TEST (FastMath, TanhAndSineAgreeWithTheLibraryToDoublePrecision)
{
    std::vector<double> x, y, scratch;
    for (double v = -25.0; v <= 25.0; v += 0.00137)
        x.push_back (v);
    for (double v : { 0.0, -0.0, 1e-300, 1e6, -1e6, 3e38 })
        x.push_back (v);
    y.resize (x.size());
    scratch.resize (x.size());
    // fastTanh works on whole arrays: input, output and a scratch array, all of the same length.
    fastTanh (x.data(), y.data(), scratch.data(), x.size());
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR (y[i], std::tanh (x[i]), 4e-16) << x[i];
    // size - 6 indexes the first extra value, 0.0, which must give exactly zero, not merely
    // something near it.
    EXPECT_EQ (y[x.size() - 6], 0.0);

    EXPECT_EQ (fastSin (0.0), 0.0);
    // fastSin is compared with the library only on [-π/2, π/2].
    for (double v = -kPi / 2; v <= kPi / 2; v += 0.0001)
        ASSERT_NEAR (fastSin (v), std::sin (v), 4e-16) << v;
}

// Each case states the expected magnitude at 0 Hz, at its own frequency and at Nyquist.
TEST (FilterSections, MatchTheirAnalyticResponses)
{
    const double rate = 88200.0;
    struct Case { const char* name; Biquad f; double frequency, atZero, atFrequency, atNyquist; };
    Biquad lowA, lowB, lowC, lowD, shelf, bell;
    lowA.setLowpass (5800.0, 0.54, rate);
    lowB.setLowpass (5800.0, 1.31, rate);
    lowC.setLowpass (5200.0, 0.54, rate);
    lowD.setLowpass (5200.0, 1.31, rate);
    shelf.setHighShelf (1500.0, -6.0, rate);
    bell.setPeaking (250.0, 0.7, 2.0, rate);
    // A = 10^(-6/40) ≈ 0.708 is half the shelf's cut in decibels, and A² ≈ 0.501 is the full -6
    // dB. B² = 10^(2/20) ≈ 1.259 is the bell's +2 dB at its centre. Each low-pass is expected to
    // have a gain equal to its Q at its frequency.
    const double A = std::pow (10.0, -6.0 / 40.0), B = std::pow (10.0, 2.0 / 40.0);

    const Case cases[] = {
        { "low-pass 5800 Q 0.54", lowA, 5800.0, 1.0, 0.54, 0.0 },
        { "low-pass 5800 Q 1.31", lowB, 5800.0, 1.0, 1.31, 0.0 },
        { "low-pass 5200 Q 0.54", lowC, 5200.0, 1.0, 0.54, 0.0 },
        { "low-pass 5200 Q 1.31", lowD, 5200.0, 1.0, 1.31, 0.0 },
        { "high shelf -6 dB", shelf, 1500.0, 1.0, A, A * A },
        { "peaking +2 dB", bell, 250.0, 1.0, B * B, 1.0 },
        { "default passes through", Biquad {}, 1000.0, 1.0, 1.0, 1.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NEAR (magnitude (c.f, 0.0, rate), c.atZero, 1e-12);
        // Results at the section frequency are checked to 1e-9, and the DC value to 1e-12.
        EXPECT_NEAR (magnitude (c.f, c.frequency, rate), c.atFrequency, 1e-9);
        EXPECT_NEAR (magnitude (c.f, rate / 2.0, rate), c.atNyquist, 1e-9);
    }

    // Each pair makes a fourth-order low-pass that is 3 dB down at its frequency.
    EXPECT_NEAR (magnitude (lowA, 5800.0, rate) * magnitude (lowB, 5800.0, rate), 0.7074, 1e-4);
    // These fix the exact design of one section. b1 is twice b0, and the denominator is normalised
    // so that a0 = 1, as magnitude assumes.
    EXPECT_NEAR (lowA.b0, 0.0306723, 1e-7);
    EXPECT_NEAR (lowA.b1, 0.0613446, 1e-7);
    EXPECT_NEAR (lowA.a1, -1.3352692, 1e-7);
    EXPECT_NEAR (lowA.a2, 0.4579584, 1e-7);
}

TEST (FilterSections, DcBlockerRemovesDcAndPassesTheTop)
{
    DcBlocker dc;
    EXPECT_EQ (dc.coeff, 0.999);
    dc.setCorner (10.0, 88200.0);
    // The expected values fit 1 - 2π·fc / rate. Here that is 1 - 62.83185 / 88200 = 0.9992876, and
    // the Preparation test checks the same formula at doubled host rates.
    EXPECT_NEAR (dc.coeff, 0.9992876, 1e-7);

    // A constant input decays by the coefficient per sample.
    double previous = dc.process (1.0);
    // Starting from cleared state, a constant input of 1 first comes out whole. The loop then
    // expects 1, coeff, coeff², and so on.
    EXPECT_EQ (previous, 1.0);
    for (int i = 0; i < 100; ++i)
    {
        const double y = dc.process (1.0);
        EXPECT_NEAR (y, previous * dc.coeff, 1e-15);
        previous = y;
    }

    // Gain at half the rate: an alternating input settles to 2 / (1 + coeff) times its size.
    dc.reset();
    double y = 0.0;
    // The start-up transient shrinks by coeff per sample, to about e^-142 after 200000 samples, so
    // y is the settled value.
    for (int i = 0; i < 200000; ++i)
        y = dc.process (i % 2 == 0 ? 1.0 : -1.0);
    // With coeff = 0.9992876 the expected size is 2 / 1.9992876 ≈ 1.000356.
    EXPECT_NEAR (std::abs (y), 2.0 / (1.0 + dc.coeff), 1e-9);
}

// Runs one run of samples through lanes the way the engine does: every step whole but the first and
// the last kSections - 1, which only advance the sections with a sample of the run to work on.
// Returns what the last section gave for each sample.
template <std::size_t kSections>
std::vector<double> runLanes (BiquadLanes<kSections>& lanes, const std::vector<double>& input)
{
    // A sample enters section k at step s + k, so the last section's output for sample i appears
    // at step i + fill. For example, with four sections and five samples there are steps 0 to 7.
    // Steps 0 to 2 fill and steps 5 to 7 drain, and these are partial. Steps 3 and 4 are whole.
    // Outputs land at steps 3 to 7.
    const auto n = (std::ptrdiff_t) input.size(), fill = (std::ptrdiff_t) kSections - 1;
    std::vector<double> output (input.size());
    for (std::ptrdiff_t s = 0; s < n + fill; ++s)
    {
        const double x = s < n ? input[(size_t) s] : 0.0;
        // A run of n ≤ fill samples never takes a whole step. stepPartly gets the step index and
        // the run length.
        if (s < fill || s >= n)
            lanes.stepPartly (x, s, n);
        else
            lanes.step (x);
        // Once past the fill, each step writes out the output for sample s - fill.
        if (s >= fill)
            output[(size_t) (s - fill)] = lanes.output (kSections - 1);
    }
    return output;
}

TEST (FilterSections, SideBySideInLanesTheyFilterAsInSeries)
{
    const double rate = 88200.0;
    Biquad shelf, bell, lowA, lowB;
    shelf.setHighShelf (1500.0, -6.0, rate);
    bell.setPeaking (250.0, 0.7, 2.0, rate);
    lowA.setLowpass (5800.0, 0.54, rate);
    lowB.setLowpass (5800.0, 1.31, rate);
    // The series copies and the lane copies start identical. The lanes read and write their state
    // through pointers into inLanes, so its z1 and z2 values can be compared after every run.
    auto inSeries = std::array { shelf, bell, lowA, lowB };
    auto inLanes = inSeries;
    auto pairInSeries = std::array { lowA, lowB };
    auto pairInLanes = pairInSeries;

    // Runs shorter than the lanes' fill, odd and even ones, and a long one, one after the other, so
    // that the state handed over between runs counts too. A gain in front of the third section is
    // folded into its coefficients in the lanes.
    std::mt19937 random (3);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    for (const size_t length : std::initializer_list<size_t> { 1, 2, 3, 4, 5, 64, 261, 7 })
    {
        SCOPED_TRACE (length);
        std::vector<double> input (length);
        for (auto& x : input)
            x = noise (random);

        // The lanes are built anew for each run from inLanes, so state written back by storeState
        // is what carries from one run to the next.
        BiquadLanes<4> lanes ({ &inLanes[0], &inLanes[1], &inLanes[2], &inLanes[3] }, { 1.0, 1.0, 0.35, 1.0 });
        const auto fromLanes = runLanes (lanes, input);
        lanes.storeState ({ &inLanes[0], &inLanes[1], &inLanes[2], &inLanes[3] });
        BiquadLanes<2> pair ({ &pairInLanes[0], &pairInLanes[1] }, { 1.0, 1.0 });
        const auto fromPair = runLanes (pair, input);
        pair.storeState ({ &pairInLanes[0], &pairInLanes[1] });

        for (size_t i = 0; i < length; ++i)
        {
            const double x = input[i];
            // The series chain keeps its own state across all the lengths, so it is the continuous
            // reference.
            const double expected = inSeries[3].process (inSeries[2].process (0.35 * inSeries[1].process (inSeries[0].process (x))));
            // The tolerance allows the different rounding that comes from folding the 0.35 into
            // the third section's coefficients.
            ASSERT_NEAR (fromLanes[i], expected, 1e-13) << i;
            ASSERT_NEAR (fromPair[i], pairInSeries[1].process (pairInSeries[0].process (x)), 1e-13) << i;
        }
        // After each run the stored state must match the series chain's, section by section.
        for (size_t k = 0; k < 4; ++k)
        {
            EXPECT_NEAR (inLanes[k].z1, inSeries[k].z1, 1e-13) << k;
            EXPECT_NEAR (inLanes[k].z2, inSeries[k].z2, 1e-13) << k;
        }
    }
}

TEST (FilterSections, OnePoleInGroupsOfFourEqualsTheRecursion)
{
    std::mt19937 random (4);
    std::uniform_real_distribution<double> target (3.0, 7.0);
    // Lengths 0, 1, 3, 4, 5, 8, 11 and 256 cover every remainder modulo 4, including an empty run.
    for (const size_t length : std::initializer_list<size_t> { 0, 1, 3, 4, 5, 8, 11, 256 })
    {
        SCOPED_TRACE (length);
        std::vector<double> samples (length);
        for (auto& x : samples)
            x = 0.01 * target (random);
        auto expected = samples;
        // Inputs of 0.03 to 0.07 give fixed points of 3 to 7 for y = 0.99·y + x, so a start of 4.0
        // keeps the values in that range.
        double previous = 4.0;
        for (auto& y : expected)
            previous = y = 0.99 * previous + y;

        // onePole filters in place and returns the last output. For length 0 that is the starting
        // state, 4.0.
        EXPECT_NEAR (onePole (samples.data(), length, 0.99, 4.0), previous, 1e-13);
        for (size_t i = 0; i < length; ++i)
            ASSERT_NEAR (samples[i], expected[i], 1e-13) << i;
    }
}

TEST (DelayVoice, InterpolationReproducesStoredSamples)
{
    DelayVoice voice;
    voice.prepareVoice (88200.0, 16);
    const auto size = voice.delayBuffer.size();
    // The ring sizes in these tests each equal 20 ms at the given rate plus 8 samples: 88200 ×
    // 0.02 + 8 = 1772.
    ASSERT_EQ (size, 1772u);
    for (size_t i = 0; i < size; ++i)
        voice.delayBuffer[i] = std::sin ((double) i * 0.37) + 0.001 * (double) i;

    // An integer position must return its stored sample exactly, and positions wrap modulo the
    // size. size reads index 0, and 2·size - 1 reads index size - 1.
    for (size_t k : { (size_t) 0, (size_t) 1, (size_t) 600, size - 1, size, 2 * size - 1 })
        EXPECT_EQ (voice.readInterpolated ((double) k), voice.delayBuffer[k % size]) << k;

    // Four positions at a time read what one position at a time reads, the ring's ends included.
    std::vector<double> positions;
    // Nine positions per start leave a remainder after groups of four. The starts near 1771 step
    // across the wrap at 1772, and 3536.2 lies in the second turn of the ring.
    for (double start : { 0.0, 1.0, 1765.0, 1769.5, 1771.0, 1772.0, 3536.2 })
        for (int k = 0; k < 9; ++k)
            positions.push_back (start + 0.37 * k);
    auto read = positions;
    // The array form replaces each position with the value read there.
    voice.readInterpolated (read.data(), read.size());
    for (size_t i = 0; i < positions.size(); ++i)
        ASSERT_NEAR (read[i], voice.readInterpolated (positions[i]), 1e-15) << positions[i];

    // With every sample equal, any interpolation whose weights sum to 1 returns 0.25. Position
    // 1771.9 mixes the last sample with the first.
    std::fill (voice.delayBuffer.begin(), voice.delayBuffer.end(), 0.25);
    for (double position : { 0.0, 0.3, 17.5, 1771.9, 3000.25 })
        EXPECT_DOUBLE_EQ (voice.readInterpolated (position), 0.25) << position;
}

TEST (DelayVoice, SweepsBetweenItsLimitsAndKeepsThePhaseInRange)
{
    struct Case { const char* name; VoiceSettings settings; double shortest, longest; };
    // shortest and longest are the expected sweep limits of delayMs in milliseconds.
    const Case cases[] = {
        { "chorus at intensity 0", { 1.0, 0.4, false }, 3.0, 3.8 },
        { "chorus at intensity 1", { 3.0, 2.0, false }, 3.0, 7.0 },
        { "vibrato at depth 0", { 3.2, 1.0, true }, 3.0, 5.0 },
        { "vibrato at rate 1, depth 1", { 11.6, 2.0, true }, 3.0, 7.0 },
    };
    const double rate = 88200.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DelayVoice voice;
        voice.prepareVoice (rate, 1);
        EXPECT_EQ (voice.delayMs, 4.0);
        double shortest = 1e9, longest = 0.0, dry = 0.0, wet = 0.0;
        // Two seconds of one-sample calls with zero input. Extremes are recorded only after the
        // first half second, once the glide from the 4 ms start has settled into the sweep.
        for (int i = 0; i < (int) rate * 2; ++i)
        {
            voice.processVoice (&dry, &wet, 1, c.settings);
            EXPECT_EQ (wet, 0.0); // zero input leaves the ring at zero
            ASSERT_GE (voice.lfoPhase, 0.0);
            ASSERT_LT (voice.lfoPhase, 1.0);
            if (i > (int) rate / 2)
            {
                shortest = std::min (shortest, voice.delayMs);
                longest = std::max (longest, voice.delayMs);
            }
        }
        // The glide lags the LFO by about a hundred samples, so the extremes are approached closely.
        EXPECT_NEAR (shortest, c.shortest, 0.02);
        EXPECT_NEAR (longest, c.longest, 0.02);
    }

    // Even a rate just below the sample rate keeps the phase in [0, 1).
    DelayVoice fast;
    fast.prepareVoice (rate, 64);
    std::vector<double> silence (64, 0.0), out (64);
    for (int block = 0; block < 100; ++block)
    {
        fast.processVoice (silence.data(), out.data(), 64, { rate * 0.999, 1.0, true });
        ASSERT_GE (fast.lfoPhase, 0.0);
        ASSERT_LT (fast.lfoPhase, 1.0);
    }
}

// A 0.01 amplitude, 50 Hz sine is band-limited by the voice's two pre-filters and then delayed.
TEST (DelayVoice, SmallSlowSignalsPassWithUnitGainAfterTheDelay)
{
    const double rate = 96000.0;
    DelayVoice voice;
    voice.prepareVoice (rate, 256);
    const VoiceSettings still { 1.0, 0.0, false }; // no sweep: the delay settles at 3 ms
    std::vector<double> in (256), out (256);
    double peakOut = 0.0;
    for (int block = 0; block < 400; ++block)
    {
        for (int i = 0; i < 256; ++i)
            in[(size_t) i] = 0.01 * std::sin (2.0 * kPi * 50.0 * (block * 256 + i) / rate);
        for (auto& x : in)
            x = DelayVoice::bandLimit (voice.preLowpassA, voice.preLowpassB, x);
        voice.processVoice (in.data(), out.data(), 256, still);
        // Only the last 199 blocks count: about 0.53 s of output, after the delay has settled.
        if (block > 200)
            for (double y : out)
                peakOut = std::max (peakOut, std::abs (y));
    }
    EXPECT_NEAR (voice.delayMs, 3.0, 1e-9);
    // The peak may differ from the input's 0.01 by at most 2 percent.
    EXPECT_NEAR (peakOut, 0.01, 0.0002);
}

// Each pathological input and block pattern runs through our half-band oversampler and the
// framework's one. Every sample is compared bit for bit, in both directions.
TEST (OversamplingFilters, EqualTheFrameworkOversamplerToTheBit)
{
    constexpr int length = 3000;
    for (const auto& kind : kPathological)
        for (const auto& pattern : kBlockPatterns)
        {
            SCOPED_TRACE (juce::String (kind.name) + ", " + describe (pattern));
            auto framework = HalfBandOversampler::makeFrameworkOversampler();
            framework->initProcessing (kMaxBlock);
            HalfBandOversampler ours;
            // prepare returns our latency, which must equal the framework's latency rounded to
            // whole samples.
            ASSERT_EQ (ours.prepare(), juce::roundToInt (framework->getLatencyInSamples()));

            // The host's input, and what the chain hands back at the doubled rate on each side.
            const auto input = pathological (kind, length, 1);
            const auto left = pathological (kind, 2 * length, 2);
            const auto right = pathological (kind, 2 * length, 3);

            std::vector<double> upsampled (2 * kMaxBlock);
            std::vector<float> frameworkLeft (kMaxBlock), frameworkRight (kMaxBlock), ourLeft (kMaxBlock), ourRight (kMaxBlock);
            // The block length n is read with b before the increment moves start on by that same
            // length.
            for (int start = 0, b = 0; start < length; start += pattern[(size_t) b++ % pattern.size()])
            {
                const int n = std::min (pattern[(size_t) b % pattern.size()], length - start);
                const auto host = (size_t) start, size = (size_t) n;

                // frameworkLeft first holds the host input for the framework's up step and is
                // later reused for its down output.
                float* hostInput[] = { frameworkLeft.data() };
                std::copy_n (input.begin() + start, n, frameworkLeft.begin());
                const auto up = framework->processSamplesUp (juce::dsp::AudioBlock<float> (hostInput, 1, size));
                ours.upsample (input.data() + host, upsampled.data(), size);
                for (size_t i = 0; i < 2 * size; ++i)
                    ASSERT_TRUE (sameBits ((float) upsampled[i], up.getSample (0, (int) i))) << "up, sample " << 2 * host + i;

                std::copy_n (left.begin() + 2 * start, 2 * n, up.getChannelPointer (0));
                std::copy_n (right.begin() + 2 * start, 2 * n, up.getChannelPointer (1));
                float* hostOutput[] = { frameworkLeft.data(), frameworkRight.data() };
                juce::dsp::AudioBlock<float> outputBlock (hostOutput, 2, size);
                framework->processSamplesDown (outputBlock);
                ours.downsample (left.data() + 2 * host, right.data() + 2 * host, ourLeft.data(), ourRight.data(), size);
                // Each host block completes the cycle: upsample, downsample, then endOfBlock.
                ours.endOfBlock();
                for (size_t i = 0; i < size; ++i)
                {
                    ASSERT_TRUE (sameBits (ourLeft[i], frameworkLeft[i])) << "down left, sample " << host + i;
                    ASSERT_TRUE (sameBits (ourRight[i], frameworkRight[i])) << "down right, sample " << host + i;
                }
            }
        }
}

TEST (BlockProcessing, SoundsTheSameToTheBitAsWithTheFrameworkOversampler)
{
    constexpr int length = 3000;
    juce::ScopedNoDenormals noDenormals; // as the processor runs the engine
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& kind : kPathological)
            for (const auto& pattern : kBlockPatterns)
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, " + kind.name + ", " + describe (pattern));
                EnsembleEngine ours, framework;
                // Both preparations must report the same four-sample latency as the oversampler
                // alone.
                ASSERT_EQ (ours.prepare (rate, kMaxBlock), 4);
                ASSERT_EQ (framework.prepare (rate, kMaxBlock, EnsembleEngine::Oversampler::framework), 4);
                ParameterValues values;
                values.level = 0.8f;
                // The settings are derived once from default values with level 0.8 and used for
                // every block.
                const auto settings = BlockSettings::fromParameters (values);

                juce::AudioBuffer<float> input (2, length);
                for (int c = 0; c < 2; ++c)
                {
                    // Each channel gets its own seed, so the noisy kinds differ between channels
                    // while the others match.
                    const auto samples = pathological (kind, length, (unsigned) c + 1);
                    input.copyFrom (c, 0, samples.data(), length);
                }
                auto expected = input, actual = input;
                for (int start = 0, b = 0; start < length; start += pattern[(size_t) b++ % pattern.size()])
                {
                    const int n = std::min (pattern[(size_t) b % pattern.size()], length - start);
                    juce::AudioBuffer<float> frameworkBlock (expected.getArrayOfWritePointers(), 2, start, n);
                    juce::AudioBuffer<float> ourBlock (actual.getArrayOfWritePointers(), 2, start, n);
                    // Each block's returned float must match to the bit, as well as the audio.
                    ASSERT_TRUE (sameBits (ours.process (ourBlock, 2, settings), framework.process (frameworkBlock, 2, settings)));
                }
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < length; ++i)
                        ASSERT_TRUE (sameBits (actual.getSample (c, i), expected.getSample (c, i))) << "channel " << c << ", sample " << i;
            }
}

TEST (Preparation, SizesEverythingForTheRate)
{
    struct Case { double rate; size_t ringSize; int rampSteps; double dcCoeff; };
    // rampSteps equal 30 ms at the doubled rate: 88200 × 0.03 = 2646. dcCoeff equals 1 - 2π·10 /
    // (2·rate).
    const Case cases[] = {
        { 44100.0, 1772, 2646, 0.9992876 },
        { 48000.0, 1928, 2880, 0.9993455 },
        { 96000.0, 3848, 5760, 1.0 - 62.83185307179586 / 192000.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        for (int blockSize : { 1, 64, 512, 4096 })
        {
            VelmorEnsembleProcessor p;
            p.prepareToPlay (c.rate, blockSize);
            EXPECT_EQ (p.getLatencySamples(), 4);
            // Bypass delays two channels by four samples each, matching the reported latency.
            EXPECT_EQ (p.bypassDelay.size(), 2u);
            EXPECT_EQ (p.bypassDelay[1].size(), 4u);
            EXPECT_EQ (p.engine.oversampledRate, 2.0 * c.rate);
            EXPECT_EQ (p.engine.voice.delayBuffer.size(), c.ringSize);
            EXPECT_NEAR (p.engine.dcBlocker.coeff, c.dcCoeff, 1e-7);
            EXPECT_EQ (p.engine.voice.delayMs, 4.0);
            EXPECT_EQ (p.engine.voice.lfoPhase, 0.0);

            // After prepare the ramp rests. Setting a target and counting getNextValue calls until
            // it stops smoothing measures its length in steps.
            auto& ramp = p.engine.levelGain;
            ramp.setTargetValue (1.0f);
            int steps = 0;
            // The block size given to prepareToPlay must not change any of these figures.
            while (ramp.isSmoothing())
            {
                ramp.getNextValue();
                ++steps;
            }
            EXPECT_EQ (steps, c.rampSteps);
        }
    }
}

// Preparing twice at the same rate must leave the same state as preparing once, down to the bit.
TEST (Preparation, TwoPreparesEqualOneAndANewRateRestartsTheVoice)
{
    const auto input = testSignal (4096, 48000.0);
    VelmorEnsembleProcessor once, twice;
    once.prepareToPlay (48000.0, 512);
    twice.prepareToPlay (48000.0, 512);
    twice.prepareToPlay (48000.0, 512);
    EXPECT_EQ (maxDifference (render (once, input, 512), render (twice, input, 512)), 0.0f);

    // A second prepare keeps the smoothers' targets, so no ramp starts again.
    once.prepareToPlay (96000.0, 512);
    // By now 4096 samples at 48 kHz, about 85 ms, have run, so the ramps had finished before the
    // new rate. Meanwhile the voice restarts: phase 0, delay 4 ms, and a cleared ring.
    EXPECT_FALSE (once.engine.levelGain.isSmoothing());
    EXPECT_EQ (once.engine.voice.lfoPhase, 0.0);
    EXPECT_EQ (once.engine.voice.delayMs, 4.0);
    EXPECT_TRUE (std::all_of (once.engine.voice.delayBuffer.begin(), once.engine.voice.delayBuffer.end(), [] (double x) { return x == 0.0; }));
}

TEST (BlockProcessing, MatchesTheReferenceChain)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& s : kSettings)
            for (int blockSize : { 512, 137 })
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, " + s.name + ", blocks of " + juce::String (blockSize));
                VelmorEnsembleProcessor p;
                apply (p, s);
                // Level is set before prepare, so the processor starts with that value.
                set (p, "level", 0.8f);
                p.prepareToPlay (rate, blockSize);

                ReferenceChain reference;
                reference.prepare (rate, blockSize);
                ParameterValues values;
                values.mode = s.mode;
                values.output = s.output;
                values.on = s.on;
                // Level and intensity are read back from the processor, so the reference uses
                // exactly the values the processor holds.
                values.level = rawValue (p, "level");
                values.intensity = rawValue (p, "intensity");

                auto expected = testSignal (8192, rate, 0.8f);
                // render gets expected by value. The reference then processes the untouched input
                // in place in the same block sizes, 59 × 137 + 109 for 8192 samples.
                const auto actual = render (p, expected, blockSize);
                for (int start = 0; start < expected.getNumSamples(); start += blockSize)
                {
                    const int n = std::min (blockSize, expected.getNumSamples() - start);
                    juce::AudioBuffer<float> block (expected.getArrayOfWritePointers(), 2, start, n);
                    reference.process (block, 2, values);
                }
                // The tolerance is 2e-6 at every sample of both channels.
                EXPECT_LT (maxDifference (actual, expected), 2e-6f);
            }
}

// The renderer's settings and the factory presets, over a whole second so that every LFO sweeps
// through its range, with mono and stereo input: the engine, however it is organised for speed,
// must keep sounding as the plain chain does. The tolerance is a few steps of a float near full
// scale, so that any change to the sound itself (a coefficient, the glide, the LFO, the order of the
// sections) fails here, while the rounding of a rearranged but equivalent computation passes.
TEST (BlockProcessing, HoldsTheSoundOfThePlainChainOnTheRenderersSettings)
{
    struct Case { std::string what; int numInputs; ParameterValues values; };
    std::vector<Case> cases;
    ParameterValues vibratoEverythingMoved;
    vibratoEverythingMoved.mode = 1.0f;
    vibratoEverythingMoved.rate = 0.7f;
    vibratoEverythingMoved.depth = 1.0f;
    vibratoEverythingMoved.intensity = 0.1f;
    vibratoEverythingMoved.level = 0.9f;
    vibratoEverythingMoved.input = 1.0f;
    vibratoEverythingMoved.output = 1.0f;
    ParameterValues effectOff;
    effectOff.on = 0.0f;
    effectOff.rate = 0.0f;
    // Defaults, one case with every control moved and a mono input, effect off, and then each
    // factory preset.
    cases.push_back ({ "defaults", 2, {} });
    cases.push_back ({ "vibrato, every control moved, mono input", 1, vibratoEverythingMoved });
    cases.push_back ({ "effect off", 2, effectOff });
    for (const auto& preset : kFactoryPresets)
        cases.push_back ({ preset.name, 2, preset.values });

    constexpr int blockSize = 512; // the renderer's
    constexpr float tolerance = 4.0e-7f;
    // Below 44.1 kHz the voice splits each sub-block into shorter runs.
    for (double rate : { 44100.0, 48000.0, 96000.0, 22050.0, 8000.0 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + c.what);
            VelmorEnsembleProcessor p;
            auto layout = p.getBusesLayout();
            // canonicalChannelSet gives mono for one input channel and stereo for two.
            layout.getChannelSet (true, 0) = juce::AudioChannelSet::canonicalChannelSet (c.numInputs);
            ASSERT_TRUE (p.setBusesLayout (layout));
            p.prepareToPlay (rate, blockSize);
            ReferenceChain reference;
            reference.prepare (rate, blockSize);

            // Plucked notes that die away from the soft clip's bend into the quiet, over a little noise.
            const int length = (int) rate;
            juce::AudioBuffer<float> expected (2, length);
            std::mt19937 random (5);
            std::uniform_real_distribution<float> noise (-0.01f, 0.01f);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < length; ++i)
                {
                    // The index restarts at half the length, so each channel gets two plucks per
                    // second. Left is at 196 Hz and right at 392 Hz, both decaying as e^(-6t) from
                    // 0.7.
                    const double t = (i % (length / 2)) / rate;
                    expected.setSample (ch, i, (float) (0.7 * std::exp (-6.0 * t) * std::sin (2.0 * kPi * 196.0 * (ch + 1) * t)) + noise (random));
                }
            auto actual = expected;

            for (int start = 0; start < length; start += blockSize)
            {
                const int n = std::min (blockSize, length - start);
                juce::AudioBuffer<float> ours (actual.getArrayOfWritePointers(), 2, start, n);
                juce::AudioBuffer<float> plain (expected.getArrayOfWritePointers(), 2, start, n);
                // Both chains return a float per block, and these must agree to within 1e-5.
                EXPECT_NEAR (p.processBlockWith (ours, c.values), reference.process (plain, c.numInputs, c.values), 1e-5f);
            }
            // The right channel must reach 0.1 so that a near-silent reference cannot pass the
            // comparison trivially.
            EXPECT_GT (expected.getMagnitude (1, 0, length), 0.1f);
            EXPECT_LT (maxDifference (actual, expected), tolerance);
        }
}

// Exact zero output is required, not merely small values, under every setting.
TEST (BlockProcessing, SilenceAndCancellingInputGiveExactSilence)
{
    for (double rate : { 44100.0, 96000.0 })
        for (const auto& s : kSettings)
        {
            SCOPED_TRACE (s.name);
            VelmorEnsembleProcessor p;
            apply (p, s);
            p.prepareToPlay (rate, 256);
            juce::AudioBuffer<float> silence (2, 2048);
            silence.clear();
            const auto out = render (p, silence, 256);

            auto cancelling = testSignal (2048, rate);
            // Right becomes the negated left, so the two input channels cancel sample for sample.
            cancelling.copyFrom (1, 0, cancelling, 0, 0, 2048);
            cancelling.applyGain (1, 0, 2048, -1.0f);
            // The same processor continues from its state after the silence.
            const auto cancelled = render (p, cancelling, 256);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 2048; ++i)
                {
                    ASSERT_EQ (out.getSample (c, i), 0.0f);
                    ASSERT_EQ (cancelled.getSample (c, i), 0.0f);
                }
        }
}

TEST (BlockProcessing, MonoInputIgnoresWhatTheHostLeavesInChannelOne)
{
    VelmorEnsembleProcessor a, b;
    for (auto* p : { &a, &b })
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::mono());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        ASSERT_TRUE (p->setBusesLayout (layout));
        p->prepareToPlay (48000.0, 512);
    }
    // Channel 1 carries the 331 Hz tone that a mono bus must ignore. The clean copy zeroes it.
    auto withJunk = testSignal (4096, 48000.0);
    auto clean = withJunk;
    clean.clear (1, 0, 4096);
    EXPECT_EQ (maxDifference (render (a, withJunk, 512), render (b, clean, 512)), 0.0f);
}

TEST (BlockProcessing, OutputMatrixFollowsTheSettings)
{
    const double rate = 48000.0;
    // 2400 samples at 48 kHz.
    const int settle = (int) (0.05 * rate); // past the 30 ms ramps
    auto run = [&] (const Setting& s) {
        VelmorEnsembleProcessor p;
        apply (p, s);
        p.prepareToPlay (rate, 512);
        return render (p, testSignal (16384, rate), 512);
    };

    const auto off = run ({ "effect off", 0, 0, 0 });
    const auto stereo = run ({ "chorus stereo", 0, 0, 1 });
    const auto mono = run ({ "chorus mono", 0, 1, 1 });

    // With the effect off, both outputs match after the ramps. Mono output matches from the first
    // sample. Stereo outputs must differ by more than 0.01.
    EXPECT_EQ (channelDifference (off, settle), 0.0f);
    EXPECT_EQ (channelDifference (mono), 0.0f);
    EXPECT_GT (channelDifference (stereo, settle), 0.01f);

    // In Stereo the left output is the dry path whatever the effect switch says.
    for (int i = 0; i < off.getNumSamples(); ++i)
        ASSERT_EQ (stereo.getSample (0, i), off.getSample (0, i));
}

TEST (BlockProcessing, AnImpulseComesBackDelayedOnTheRightOnly)
{
    const double rate = 48000.0;
    VelmorEnsembleProcessor p;
    p.prepareToPlay (rate, 512);
    juce::AudioBuffer<float> warmUp (2, 4096);
    warmUp.clear();
    render (p, warmUp, 512); // let the effect fade in

    juce::AudioBuffer<float> impulse (2, 2048);
    impulse.clear();
    impulse.setSample (0, 0, 1.0f);
    impulse.setSample (1, 0, 1.0f);
    const auto out = render (p, impulse, 512);

    // The comparison is strict, so the earliest sample of the largest magnitude wins.
    auto loudestAt = [&] (int channel) {
        int at = 0;
        for (int i = 0; i < out.getNumSamples(); ++i)
            if (std::abs (out.getSample (channel, i)) > std::abs (out.getSample (channel, at)))
                at = i;
        return at;
    };
    // At 48 kHz the delayed peak must fall between sample 148 (4 + 144) and sample 364 (4 + 360).
    const int latency = p.getLatencySamples();
    EXPECT_LT (loudestAt (0), latency + 8);                         // the dry impulse, at once
    EXPECT_GE (loudestAt (1), latency + (int) (0.003 * rate));      // the delayed copy, 3 ms or more later
    EXPECT_LE (loudestAt (1), latency + (int) (0.0075 * rate));
    // From sample 148 on, the left output must stay under 1 percent of its own peak.
    float lateLeft = 0.0f;
    for (int i = latency + (int) (0.003 * rate); i < out.getNumSamples(); ++i)
        lateLeft = std::max (lateLeft, std::abs (out.getSample (0, i)));
    EXPECT_LT (lateLeft, 0.01f * std::abs (out.getSample (0, loudestAt (0)))); // no delayed copy on the left
}

TEST (BlockProcessing, PeakCrossesSevenWhereTheDriveReachesTheBend)
{
    // lit states whether the published peak must exceed 7. Each pair around a threshold brackets
    // the amplitude at which it is crossed.
    struct Case { const char* input; float level, amplitude; bool lit; };
    const Case cases[] = {
        { "High", 0.5f, 1.0f, false },
        { "Low", 1.0f, 0.12f, true }, { "Low", 1.0f, 0.10f, false },
        { "High", 1.0f, 0.37f, true }, { "High", 1.0f, 0.33f, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.input) + " " + juce::String (c.level) + " " + juce::String (c.amplitude));
        VelmorEnsembleProcessor p;
        // "Low" sets the input parameter to 1 and "High" sets it to 0.
        set (p, "input", std::string (c.input) == "Low" ? 1.0f : 0.0f);
        set (p, "level", c.level);
        p.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> tone (2, 48000);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                tone.setSample (ch, i, c.amplitude * (float) std::sin (2.0 * kPi * 40.0 * i / 48000.0));
        render (p, tone, 512);
        // Each tone lasts one second at 40 Hz.
        EXPECT_EQ (p.peakLevel.load() > 7.0f, c.lit) << p.peakLevel.load();
    }

    // With High at level 0.5 a full-scale tone stays near 11 tanh(0.5 * 4.3227 / 11).
    VelmorEnsembleProcessor p;
    p.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> tone (2, 48000);
    for (int i = 0; i < tone.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            tone.setSample (ch, i, (float) std::sin (2.0 * kPi * 40.0 * i / 48000.0));
    render (p, tone, 512);
    // 0.5 × 4.3227 / 11 = 0.19649, and 11 tanh(0.19649) ≈ 2.134, well below 7.
    EXPECT_NEAR (p.peakLevel.load(), 11.0 * std::tanh (0.5 * 4.3227 / 11.0), 0.01);
}

// Processors prepared for maximum blocks of 512, 137, 1 and 100 must all give bit-identical output
// for the same input.
TEST (BlockProcessing, BlockSizeDoesNotChangeTheSound)
{
    for (double rate : { 44100.0, 96000.0 })
        for (const auto& s : kSettings)
        {
            SCOPED_TRACE (s.name);
            const auto input = testSignal (6000, rate);
            VelmorEnsembleProcessor big, odd, single, oversized;
            for (auto* p : { &big, &odd, &single, &oversized })
                apply (*p, s);
            big.prepareToPlay (rate, 512);
            odd.prepareToPlay (rate, 137);
            single.prepareToPlay (rate, 1);
            // Blocks of 500 exceed the prepared 100, and the output must still match.
            oversized.prepareToPlay (rate, 100); // the host then sends blocks five times larger
            const auto reference = render (big, input, 512);
            EXPECT_EQ (maxDifference (reference, render (odd, input, 137)), 0.0f);
            EXPECT_EQ (maxDifference (reference, render (single, input, 1)), 0.0f);
            EXPECT_EQ (maxDifference (reference, render (oversized, input, 500)), 0.0f);
        }
}

// Each of the three parts uses its own processor.
TEST (BlockProcessing, HostMisbehaviourNeitherCrashesNorSilences)
{
    // Audio before any prepare comes out silent.
    VelmorEnsembleProcessor unprepared;
    const auto early = render (unprepared, testSignal (1024, 48000.0), 1024);
    EXPECT_EQ (early.getMagnitude (0, 1024), 0.0f);

    // Non-finite input enters as silence: the output stays finite and the effect carries on
    // exactly as if the host had sent silence there.
    VelmorEnsembleProcessor poisoned, clean;
    poisoned.prepareToPlay (48000.0, 256);
    clean.prepareToPlay (48000.0, 256);
    // Samples 3000 to 3099 alternate between channels by i % 2 and cycle NaN, +inf and -inf by i %
    // 3. For example, 3000 puts NaN on the left and 3001 puts +inf on the right.
    auto withNaN = testSignal (8192, 48000.0);
    auto withSilence = withNaN;
    for (int i = 3000; i < 3100; ++i)
    {
        const float bad = i % 3 == 0 ? std::numeric_limits<float>::quiet_NaN()
                                     : (i % 3 == 1 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity());
        withNaN.setSample (i % 2, i, bad);
        withSilence.setSample (i % 2, i, 0.0f);
    }
    const auto a = render (poisoned, withNaN, 256);
    const auto b = render (clean, withSilence, 256);
    EXPECT_EQ (maxDifference (a, b), 0.0f);
    // Long after the bad samples, the left channel must still carry sound above 0.05.
    EXPECT_GT (a.getMagnitude (0, 6000, 2000), 0.05f);

    // An empty block changes no signal state and leaves the published peak as it was.
    VelmorEnsembleProcessor p;
    p.prepareToPlay (48000.0, 256);
    render (p, testSignal (1024, 48000.0), 256);
    const float peak = p.peakLevel.load();
    const double phase = p.engine.voice.lfoPhase;
    // Two channels and zero samples.
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    p.processBlock (empty, midi);
    EXPECT_EQ (p.peakLevel.load(), peak);
    EXPECT_EQ (p.engine.voice.lfoPhase, phase);
}

TEST (BlockProcessing, FirstBlockFadesInOverThirtyMilliseconds)
{
    const double rate = 48000.0;
    VelmorEnsembleProcessor p;
    set (p, "output", 1.0f);
    p.prepareToPlay (rate, 512);
    // Right after prepare the level starts from zero.
    EXPECT_EQ (p.engine.levelGain.getCurrentValue(), 0.0f);
    juce::MidiBuffer midi;
    auto block = testSignal (512, rate);
    p.processBlock (block, midi);
    // 512 samples at 48 kHz is about 10.7 ms, inside the 30 ms ramps.
    EXPECT_TRUE (p.engine.levelGain.isSmoothing());
    EXPECT_TRUE (p.engine.effectMix.isSmoothing());
    // 1536 samples in all pass the 1440 host samples that make up a 2880-step ramp at the doubled
    // rate.
    auto rest = testSignal (1024, rate);
    p.processBlock (rest, midi);
    EXPECT_FALSE (p.engine.levelGain.isSmoothing());
    // The level settles at 4.3227, and the effect mix reaches exactly 1.
    EXPECT_NEAR (p.engine.levelGain.getCurrentValue(), 4.3227f, 1e-4f);
    EXPECT_EQ (p.engine.effectMix.getCurrentValue(), 1.0f);
}

TEST (RealTime, ProcessingAllocatesNothing)
{
    if (! ScopedAllocationCounter::available())
        GTEST_SKIP() << "the sanitizer owns the allocator in this build";

    VelmorEnsembleProcessor p;
    p.prepareToPlay (48000.0, 512);
    auto audio = testSignal (4096, 48000.0);
    juce::MidiBuffer midi;

    {
        ScopedAllocationCounter probe; // the counter itself sees the framework's allocations
        // A 100-byte block must count as exactly one allocation.
        juce::MemoryBlock block (100);
        ASSERT_EQ (probe.count(), 1u);
    }

    // From here on, every allocation during processing is counted.
    ScopedAllocationCounter counter;
    for (const auto& s : kSettings)
    {
        apply (p, s);
        set (p, "level", s.on > 0.5f ? 0.9f : 0.2f); // keep the drive gliding
        // Sizes up to 2048 exceed the prepared 512. Each block is processed normally and then
        // bypassed, both in place on the same 4096-sample buffer.
        for (int blockSize : { 1, 7, 137, 512, 2048 })
        {
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, 0, blockSize);
            p.processBlock (block, midi);
            p.processBlockBypassed (block, midi);
        }
    }
    // Across every setting, block size and bypass, no allocation is allowed.
    EXPECT_EQ (counter.count(), 0u);
}
