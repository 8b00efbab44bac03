#include "DemoPhrase.h"

#include <cmath>
#include <vector>

namespace qx5::render
{
namespace
{
    constexpr double kNoteSeconds = 0.25;   // eighth notes at 120 beats per minute
    constexpr double kRingSeconds = 1.6;    // how long each string is left to sound
    constexpr double kEndRingSeconds = 1.2; // the last note's extra time to die away
    constexpr float kPeak = 0.5f;           // about -6 dBFS
    constexpr double kDampSeconds = 0.08;   // a hand damping the string at the end of its time
    constexpr float kStringDecay = 0.996f;  // loss per pass around a string

    // Four bars of broken chords (A minor, F, C, G), as MIDI note numbers.
    constexpr int kNotes[] = { 45, 52, 57, 60, 41, 48, 53, 57, 48, 52, 55, 60, 43, 50, 55, 59, 45, 52, 57, 64 };

    double frequencyOf (int midiNote) { return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0); }

    // One plucked string: a burst of softened noise circulating in a delay line that averages
    // neighbouring samples on every pass, so the highs fade first, as on a real string.
    void addPluckedString (float* out, int numSamples, double frequency, double sampleRate, juce::Random& random)
    {
        const auto period = (size_t) juce::jmax (2, juce::roundToInt (sampleRate / frequency));
        std::vector<float> loop (period);
        float softened = 0.0f;
        for (auto& sample : loop)
        {
            softened += 0.5f * ((random.nextFloat() * 2.0f - 1.0f) - softened);
            sample = softened;
        }

        const int dampLength = juce::jmax (1, juce::roundToInt (kDampSeconds * sampleRate));
        const int dampStart = numSamples - dampLength;
        size_t position = 0;
        for (int i = 0; i < numSamples; ++i)
        {
            const size_t next = (position + 1) % period;
            const float current = loop[position];
            const float damping = i < dampStart ? 1.0f : (float) (numSamples - i) / (float) dampLength;
            out[i] += damping * current;
            loop[position] = kStringDecay * 0.5f * (current + loop[next]);
            position = next;
        }
    }
}

juce::AudioBuffer<float> makeDemoPhrase (double sampleRate)
{
    constexpr int numNotes = (int) std::size (kNotes);
    const int noteLength = juce::roundToInt (kNoteSeconds * sampleRate);
    const int ringLength = juce::roundToInt (kRingSeconds * sampleRate);
    const int totalLength = noteLength * (numNotes - 1) + ringLength + juce::roundToInt (kEndRingSeconds * sampleRate);

    juce::AudioBuffer<float> phrase (1, totalLength);
    phrase.clear();
    juce::Random random (0x5158); // fixed seed: the same phrase on every run

    for (int n = 0; n < numNotes; ++n)
    {
        const int start = n * noteLength;
        const int length = n == numNotes - 1 ? totalLength - start : ringLength;
        addPluckedString (phrase.getWritePointer (0, start), length, frequencyOf (kNotes[n]), sampleRate, random);
    }

    const float peak = phrase.getMagnitude (0, totalLength);
    if (peak > 0.0f)
        phrase.applyGain (kPeak / peak);
    return phrase;
}

} // namespace qx5::render
