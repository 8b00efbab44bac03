/*
 * FloatAudio keeps each channel as its own vector. writeFloatWav interleaves those vectors frame
 * by frame behind a fixed 44-byte header. readFloatWav walks the RIFF chunks of a file, taking the
 * channel count and rate from "fmt " and splitting "data" back into channels. The comparison
 * helpers work on FloatAudio values directly. Failures to read or write surface as
 * std::runtime_error naming the path.
 */
#pragma once

// Reads, writes and compares 32-bit floating-point WAV files, enough for tests that must not load
// the framework next to a plug-in that carries its own copy of it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

struct FloatAudio
{
    double sampleRate = 0.0;
    std::vector<std::vector<float>> channels;

    // The first channel's size stands for all, so every channel is expected to be as long as the
    // first.
    size_t length() const { return channels.empty() ? 0 : channels.front().size(); }
};

// The largest difference between two stereo signals over the reference's length, the other taken
// from the given offset on (a plug-in's latency, for one that a host did not compensate).
inline float largestDifference (const FloatAudio& audio, const FloatAudio& reference, size_t offset = 0)
{
    float largest = 0.0f;
    // Only channels 0 and 1 are compared, and indexing is not bounds-checked: with offset 4 and a
    // 100-frame reference, audio needs at least 104 frames in each.
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < reference.length(); ++i)
            largest = std::max (largest, std::abs (audio.channels[c][i + offset] - reference.channels[c][i]));
    return largest;
}

inline float peakOf (const FloatAudio& audio)
{
    float peak = 0.0f;
    for (const auto& channel : audio.channels)
        for (const float x : channel)
            peak = std::max (peak, std::abs (x));
    return peak;
}

namespace floatwav
{
    constexpr uint16_t kFloatFormat = 3, kExtensibleFormat = 0xfffe;

    template <typename T>
    void put (std::ofstream& out, T value) { out.write (reinterpret_cast<const char*> (&value), sizeof (T)); }

    template <typename T>
    T get (const std::vector<char>& bytes, size_t offset)
    {
        T value;
        std::memcpy (&value, bytes.data() + offset, sizeof (T));
        return value;
    }
}

inline void writeFloatWav (const std::string& path, const FloatAudio& audio)
{
    using floatwav::put;
    const auto numChannels = (uint16_t) audio.channels.size();
    // For example, 48000 stereo frames give 48000 × 2 × 4 = 384000 bytes.
    const auto dataBytes = (uint32_t) (audio.length() * numChannels * sizeof (float));

    std::ofstream out (path, std::ios::binary);
    out.write ("RIFF", 4);
    // The RIFF size counts everything after this field: "WAVE" (4), the fmt chunk (8 + 16) and the
    // data header (8), so 36 plus the samples.
    put<uint32_t> (out, 36 + dataBytes);
    out.write ("WAVEfmt ", 8);
    put<uint32_t> (out, 16);
    put<uint16_t> (out, floatwav::kFloatFormat);
    put<uint16_t> (out, numChannels);
    put<uint32_t> (out, (uint32_t) audio.sampleRate);
    // Byte rate, then block align: at 48000 Hz stereo that is 384000 bytes a second and 8 bytes a
    // frame.
    put<uint32_t> (out, (uint32_t) (audio.sampleRate * numChannels * sizeof (float)));
    put<uint16_t> (out, (uint16_t) (numChannels * sizeof (float)));
    put<uint16_t> (out, 32);
    out.write ("data", 4);
    put<uint32_t> (out, dataBytes);
    for (size_t i = 0; i < audio.length(); ++i)
        for (const auto& channel : audio.channels)
            put<float> (out, channel[i]);

    // Stream errors stick, so one check after all the writes catches a failure in any of them.
    if (! out)
        throw std::runtime_error ("could not write " + path);
}

inline FloatAudio readFloatWav (const std::string& path)
{
    using floatwav::get;
    std::ifstream in (path, std::ios::binary);
    const std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp (bytes.data(), "RIFF", 4) != 0 || std::memcmp (bytes.data() + 8, "WAVE", 4) != 0)
        throw std::runtime_error (path + " is not a WAV file");

    FloatAudio audio;
    uint16_t numChannels = 0;
    for (size_t chunk = 12; chunk + 8 <= bytes.size();)
    {
        const auto size = get<uint32_t> (bytes, chunk + 4);
        const size_t body = chunk + 8;
        if (body + size > bytes.size())
            throw std::runtime_error (path + " is cut short");

        if (std::memcmp (bytes.data() + chunk, "fmt ", 4) == 0)
        {
            const auto format = get<uint16_t> (bytes, body);
            // In the extensible layout the sub-format code sits 24 bytes into the fmt body;
            // requiring size >= 26 keeps that read inside the chunk.
            const bool isFloat = format == floatwav::kFloatFormat
                                 || (format == floatwav::kExtensibleFormat && size >= 26 && get<uint16_t> (bytes, body + 24) == floatwav::kFloatFormat);
            // Bits per sample, 14 bytes into the fmt body.
            if (! isFloat || get<uint16_t> (bytes, body + 14) != 32)
                throw std::runtime_error (path + " does not hold 32-bit floating-point samples");
            numChannels = get<uint16_t> (bytes, body + 2);
            audio.sampleRate = get<uint32_t> (bytes, body + 4);
        }
        else if (std::memcmp (bytes.data() + chunk, "data", 4) == 0 && numChannels > 0)
        {
            // A trailing partial frame is dropped by the integer division.
            const size_t frames = size / (numChannels * sizeof (float));
            audio.channels.assign (numChannels, std::vector<float> (frames));
            for (size_t i = 0; i < frames; ++i)
                for (size_t c = 0; c < numChannels; ++c)
                    audio.channels[c][i] = get<float> (bytes, body + (i * numChannels + c) * sizeof (float));
        }

        // RIFF pads odd-sized bodies to even length, so after a 5-byte body the next chunk starts
        // 6 bytes on.
        chunk = body + size + (size & 1);
    }

    // Reached when no data chunk followed a valid fmt chunk.
    if (audio.channels.empty())
        throw std::runtime_error (path + " has no audio");
    return audio;
}
