#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace qx5::render
{

// A few seconds of plucked-string arpeggios, mono, synthesised at the given rate: something
// musical to hear the effect on when no file is at hand. The same every time.
juce::AudioBuffer<float> makeDemoPhrase (double sampleRate);

} // namespace qx5::render
