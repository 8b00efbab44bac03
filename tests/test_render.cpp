// qx5-render from the outside: what it writes, checked against the processor driven directly, and
// how it refuses what it cannot do.

#include "FactoryPresets.h"
#include "RunProcess.h"
#include "TestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
    // One processBlock call in processDirectly covers the whole file, far longer than this block
    // size, yet prepareToPlay still receives it so that the reported latency matches what the
    // renderer sees.
    constexpr int kRendererBlockSize = 512; // the block length qx5-render prepares the processor for

    // A fresh folder for each test, removed afterwards.
    struct ScratchFolder
    {
        // The path from createTempFile is only a unique name, so the constructor turns it into a
        // directory; the member at the end is initialised before this body runs.
        ScratchFolder() { folder.createDirectory(); }
        // Removes whatever a test left inside, symbolic links and fixtures included, so no case
        // sees another's files.
        ~ScratchFolder() { folder.deleteRecursively(); }

        // Joins a name onto the folder, so scratch / "in.wav" reads like a path.
        juce::File operator/ (const char* name) const { return folder.getChildFile (name); }
        // The names of everything in the folder, hidden files included, sorted and joined.
        std::string contents() const
        {
            juce::StringArray names;
            // Hidden files are left out of this pass and picked up by the ".*" pass below, so a
            // dot-named file is listed once rather than twice.
            for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false))
                names.add (file.getFileName());
            for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false, ".*"))
                names.add (file.getFileName());
            // Case-sensitive sort, which puts '-' before '.': "take-qx5.wav" comes before
            // "take.wav", "take.flac" and "take.aiff", which is the order the first test expects.
            names.sort (false);
            return names.joinIntoString (", ").toStdString();
        }

        const juce::File folder = juce::File::createTempFile ("qx5-render-test");
    };

    // The arguments are taken by value, so putting the program path first does not change the
    // caller's vector. The relative file names in the tests are read from and written to this
    // folder.
    ProcessResult render (std::vector<std::string> arguments, const juce::File& folder)
    {
        arguments.insert (arguments.begin(), QX5_RENDER);
        return runProcess (arguments, folder.getFullPathName().toStdString());
    }

    // A plucked-like test signal with a different note per channel.
    juce::AudioBuffer<float> testSignal (int numChannels, double sampleRate, int length)
    {
        juce::AudioBuffer<float> audio (numChannels, length);
        // A fixed seed gives the same noise on every run, so failures repeat.
        juce::Random random (7);
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < length; ++i)
                audio.setSample (c, i, (float) (0.4 * std::exp (-3.0 * i / sampleRate) * std::sin (2.0 * juce::MathConstants<double>::pi * (196.0 * (c + 1)) * i / sampleRate)
                                                + 0.01 * (random.nextFloat() - 0.5f)));
        return audio;
    }

    // Writes audio in the format the file name's extension names (WAV, AIFF or FLAC).
    void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bitDepth = 32)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        // The extension decides the format; an extension that no basic format knows fails the
        // assertion here.
        auto* format = formats.findFormatForFileExtension (file.getFileExtension());
        ASSERT_NE (format, nullptr);

        // FileOutputStream writes on from the end of an existing file, so any older file is
        // removed first.
        file.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format->createWriterFor (stream.get(), sampleRate, (unsigned) audio.getNumChannels(), bitDepth, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        // The writer finishes the file when it is destroyed at the end of this function, so the
        // file is complete once writeAudio returns.
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
    }

    struct ReadAudio
    {
        juce::AudioBuffer<float> audio;
        double sampleRate = 0.0;
        unsigned bitDepth = 0;
    };

    // An unreadable file yields an empty result with no channels and a rate of 0, which the
    // callers' channel-count assertions then catch.
    ReadAudio readAudio (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr)
            return {};

        // The buffer is sized from the reader's channel count and length, so the whole file is
        // read in one go.
        ReadAudio result { juce::AudioBuffer<float> ((int) reader->numChannels, (int) reader->lengthInSamples), reader->sampleRate, reader->bitsPerSample };
        reader->read (&result.audio, 0, result.audio.getNumSamples(), 0, true, true);
        return result;
    }

    // What the renderer should write, worked out with the processor itself: the whole input and
    // the latency's worth of silence after it as one buffer, then the latency taken off the front.
    juce::AudioBuffer<float> processDirectly (const juce::AudioBuffer<float>& input, double sampleRate,
                                              const std::map<const char*, float>& parameterValues)
    {
        VelmorEnsembleProcessor processor;
        auto layout = processor.getBusesLayout();
        // The input bus takes the file's channel count, so a mono file runs through a mono input
        // just as the renderer would feed it.
        layout.getChannelSet (true, 0) = juce::AudioChannelSet::canonicalChannelSet (input.getNumChannels());
        // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_TRUE (processor.setBusesLayout (layout));
        for (const auto& [id, value] : parameterValues)
            parameter (processor, id).setValueNotifyingHost (parameter (processor, id).convertTo0to1 (value));
        processor.prepareToPlay (sampleRate, kRendererBlockSize);

        const int latency = processor.getLatencySamples();
        const int length = input.getNumSamples();
        // Two output channels, plus room for the latency. For example, 13307 input samples with
        // latency L make a buffer of 13307 + L, zeroed past the input.
        juce::AudioBuffer<float> buffer (2, length + latency);
        buffer.clear();
        for (int c = 0; c < input.getNumChannels(); ++c)
            buffer.copyFrom (c, 0, input, c, 0, length);

        juce::MidiBuffer midi;
        // One block covers input and tail alike, so the comparison does not depend on how the
        // renderer splits blocks.
        processor.processBlock (buffer, midi);

        juce::AudioBuffer<float> output (2, length);
        for (int c = 0; c < 2; ++c)
            output.copyFrom (c, 0, buffer, c, latency, length);
        return output;
    }

    // Loops over a's shape only, so b must be at least as large; callers check the sample counts
    // first.
    float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        float largest = 0.0f;
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                largest = std::max (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
        return largest;
    }

    // The command-line flags that give the same eight values, spelt out flag by flag.
    std::vector<std::string> flagsFor (const qx5::ParameterValues& v)
    {
        const auto number = [] (float x) { return juce::String (x).toStdString(); };
        // Switch values above 0.5 pick the "on" word. For example, mode 1.0 becomes "vibrato" and
        // input 1.0 becomes "low"; exactly 0.5 gives the "off" word.
        const auto word = [] (float x, const char* off, const char* on) { return std::string (x > 0.5f ? on : off); };
        return { "--level", number (v.level), "--intensity", number (v.intensity), "--depth", number (v.depth),
                 "--rate", number (v.rate), "--mode", word (v.mode, "chorus", "vibrato"), "--input", word (v.input, "high", "low"),
                 "--output", word (v.output, "stereo", "mono"), "--effect", word (v.on, "off", "on") };
    }
}

TEST (Render, ShortFilesComeOutAsTheProcessorDrivenDirectly)
{
    struct Case
    {
        const char* what;
        const char* inputName;
        int inputBitDepth;
        int numChannels;
        double sampleRate;
        std::vector<std::string> flags;
        std::map<const char*, float> parameterValues;
        int bitDepth;
    };
    // The cases cover three formats, input bit depths and rates, and both "--flag value" and
    // "--flag=value" spellings. The last case also checks that the output is 24-bit when
    // --bit-depth is not given.
    const Case cases[] = {
        { "stereo float WAV at 44.1 kHz, defaults, 32-bit float out", "take.wav", 32, 2, 44100.0, { "--bit-depth", "32" }, {}, 32 },
        { "mono FLAC at 48 kHz, vibrato, every control moved, 32-bit float out", "take.flac", 24, 1, 48000.0,
          { "--bit-depth=32", "--mode", "vibrato", "--rate", "0.7", "--depth=1", "--intensity", "0.1", "--level", "0.9",
            "--input", "low", "--output", "mono" },
          { { qx5::ParamIDs::mode, 1.0f }, { qx5::ParamIDs::rate, 0.7f }, { qx5::ParamIDs::depth, 1.0f }, { qx5::ParamIDs::intensity, 0.1f },
            { qx5::ParamIDs::level, 0.9f }, { qx5::ParamIDs::input, 1.0f }, { qx5::ParamIDs::output, 1.0f } },
          32 },
        { "stereo AIFF at 96 kHz, effect off, default 24-bit out", "take.aiff", 16, 2, 96000.0, { "--effect", "off", "--rate", "0" },
          { { qx5::ParamIDs::on, 0.0f }, { qx5::ParamIDs::rate, 0.0f } }, 24 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScratchFolder scratch;
        // The extra 77 samples keep the length off a multiple of 512. For example, 0.3 × 44100 +
        // 77 = 13307, which is 25 full blocks plus 507.
        writeAudio (scratch / c.inputName, testSignal (c.numChannels, c.sampleRate, (int) (0.3 * c.sampleRate) + 77), c.sampleRate, c.inputBitDepth);
        // The file's quantised content is the reference, since that is what the renderer reads,
        // not the float signal before writing.
        const auto input = readAudio (scratch / c.inputName).audio; // as the file holds it, after quantisation
        ASSERT_EQ (input.getNumChannels(), c.numChannels);
        (scratch / "take-qx5.wav").replaceWithText ("an older render, to be replaced");

        auto arguments = c.flags;
        arguments.push_back (c.inputName);
        const auto result = render (arguments, scratch.folder);
        ASSERT_EQ (result.exitCode, 0) << result.err;
        EXPECT_EQ (result.err, "");

        const auto written = readAudio (scratch / "take-qx5.wav");
        ASSERT_EQ (written.audio.getNumChannels(), 2);
        ASSERT_EQ (written.audio.getNumSamples(), input.getNumSamples());
        EXPECT_EQ (written.sampleRate, c.sampleRate);
        EXPECT_EQ (written.bitDepth, (unsigned) c.bitDepth);

        const auto expected = processDirectly (input, c.sampleRate, c.parameterValues);
        // A silent reference would match anything, so it must have real level.
        EXPECT_GT (expected.getMagnitude (0, expected.getNumSamples()), 0.05f);
        // Float output is held to 1e-6. A 24-bit file is held to one quantisation step: a span of
        // 2 over 2^24 levels gives 2^-23.
        const float tolerance = c.bitDepth == 32 ? 1.0e-6f : 1.0f / (float) (1 << 23);
        EXPECT_LE (largestDifference (written.audio, expected), tolerance);
        // Only the input and the output may remain, so any temporary file the renderer used must
        // be gone.
        EXPECT_EQ (scratch.contents(), "take-qx5.wav, " + std::string (c.inputName)) << "nothing else is left behind";
    }
}

TEST (Render, WithoutAnInputRendersTheDemoPhrase)
{
    ScratchFolder scratch;
    // With no arguments at all, the demo is written into the working folder and its name is
    // printed on standard output.
    const auto result = render ({}, scratch.folder);
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_NE (result.out.find ("demo.wav"), std::string::npos) << result.out;

    const auto demo = readAudio (scratch / "demo.wav");
    ASSERT_EQ (demo.audio.getNumChannels(), 2);
    // Length in seconds, from the sample count and the file's own rate.
    const double seconds = demo.audio.getNumSamples() / demo.sampleRate;
    EXPECT_GE (seconds, 3.0);
    EXPECT_LE (seconds, 10.0);

    // Clearly audible, not clipped, and wider than mono: the chorus is on.
    const float peak = demo.audio.getMagnitude (0, demo.audio.getNumSamples());
    EXPECT_GT (peak, 0.1f);
    EXPECT_LT (peak, 0.99f);
    juce::AudioBuffer<float> side (1, demo.audio.getNumSamples());
    side.copyFrom (0, 0, demo.audio, 0, 0, side.getNumSamples());
    // Left minus right: identical channels would cancel to zero, so an RMS above 0.01 shows the
    // stereo image is wide.
    side.addFrom (0, 0, demo.audio, 1, 0, side.getNumSamples(), -1.0f);
    EXPECT_GT (side.getRMSLevel (0, 0, side.getNumSamples()), 0.01f);
}

TEST (Render, APresetRendersAsItsValuesGivenAsFlags)
{
    struct Case
    {
        std::string what;
        std::vector<std::string> presetArguments;
        qx5::ParameterValues values; // what the preset arguments amount to
    };
    std::vector<Case> cases;
    // One case per factory preset, named on the command line by its slug.
    for (const auto& preset : qx5::kFactoryPresets)
        cases.push_back ({ preset.slug, { "--preset", preset.slug }, preset.values });

    const auto& first = qx5::kFactoryPresets.front();
    auto overridden = first.values;
    overridden.rate = 0.9f;
    overridden.mode = 1.0f;
    // The upper-case display name checks case-insensitive lookup. --rate comes before --preset and
    // --mode after it, and the expected values take both, so a flag overrides the preset on either
    // side.
    cases.push_back ({ "by its name in another case, flags before and after it win", { "--rate=0.9", "--preset", juce::String (first.name).toUpperCase().toStdString(), "--mode", "vibrato" }, overridden });

    ScratchFolder scratch;
    writeAudio (scratch / "in.wav", testSignal (2, 48000.0, 9000), 48000.0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto arguments = c.presetArguments;
        // The same output names are reused in every case, so each render overwrites the last.
        for (const auto* extra : { "--bit-depth", "32", "-o", "preset.wav", "in.wav" })
            arguments.push_back (extra);
        const auto byPreset = render (arguments, scratch.folder);
        ASSERT_EQ (byPreset.exitCode, 0) << byPreset.err;

        arguments = flagsFor (c.values);
        for (const auto* extra : { "--bit-depth", "32", "-o", "flags.wav", "in.wav" })
            arguments.push_back (extra);
        const auto byFlags = render (arguments, scratch.folder);
        ASSERT_EQ (byFlags.exitCode, 0) << byFlags.err;

        const auto withPreset = readAudio (scratch / "preset.wav").audio;
        const auto withFlags = readAudio (scratch / "flags.wav").audio;
        ASSERT_EQ (withPreset.getNumSamples(), withFlags.getNumSamples());
        EXPECT_GT (withFlags.getMagnitude (0, withFlags.getNumSamples()), 0.05f);
        // Exact equality, as both routes should set identical values and write 32-bit float.
        EXPECT_EQ (largestDifference (withPreset, withFlags), 0.0f);
    }
}

TEST (Render, ListsEveryFactoryPreset)
{
    ScratchFolder scratch;
    const auto result = render ({ "--list-presets" }, scratch.folder);
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_EQ (result.err, "");

    // Trailing whitespace is dropped first so fromLines does not return an empty last line.
    auto lines = juce::StringArray::fromLines (juce::String (result.out).trimEnd());
    ASSERT_EQ (lines.size(), (int) qx5::kFactoryPresets.size()) << result.out;
    for (size_t i = 0; i < qx5::kFactoryPresets.size(); ++i)
    {
        const auto& preset = qx5::kFactoryPresets[i];
        // Each line gives the slug before the first space and the display name after it, in the
        // same order as kFactoryPresets.
        EXPECT_EQ (lines[(int) i].upToFirstOccurrenceOf (" ", false, false), preset.slug);
        EXPECT_EQ (lines[(int) i].fromFirstOccurrenceOf (" ", false, false).trim(), preset.name);
    }

    // --preset takes either name in any case, so no name may stand for two presets.
    juce::StringArray names;
    for (const auto& preset : qx5::kFactoryPresets)
        names.addArray ({ preset.slug, preset.name });
    // Duplicates are removed ignoring case. A count of exactly twice the preset count means no
    // slug or name clashes with another, or with its own preset's other name.
    names.removeDuplicates (true);
    EXPECT_EQ (names.size(), 2 * (int) qx5::kFactoryPresets.size());
}

TEST (Render, RefusesWithOneLineAndLeavesNoFileBehind)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> arguments;
        int exitCode;
        const char* message; // a part of the one line printed
    };
    // Exit code 1 marks problems with files and 2 marks problems with the command line; the
    // message is matched as a substring of the single error line.
    const Case cases[] = {
        { "missing input", { "absent.wav", "-o", "out.wav" }, 1, "absent.wav' does not exist" },
        { "directory as input", { "folder", "-o", "out.wav" }, 1, "is a directory" },
        { "corrupt input", { "corrupt.wav", "-o", "out.wav" }, 1, "is not a WAV, AIFF or FLAC file" },
        { "more than two channels", { "surround.wav", "-o", "out.wav" }, 1, "has 3 channels; QX-5 takes mono or stereo input" },
        { "text passed off as FLAC", { "notes.flac", "-o", "out.wav" }, 1, "is not a WAV, AIFF or FLAC file" },
        { "unknown flag", { "in.wav", "-o", "out.wav", "--speed", "0.3" }, 2, "unknown option '--speed'" },
        { "value above the range", { "in.wav", "-o", "out.wav", "--rate", "1.5" }, 2, "--rate takes a number from 0 to 1, not '1.5'" },
        { "value below the range", { "in.wav", "-o", "out.wav", "--level=-0.1" }, 2, "--level takes a number from 0 to 1" },
        { "value that is not a number", { "in.wav", "-o", "out.wav", "--depth", "0.5x" }, 2, "--depth takes a number" },
        { "not a finite number", { "in.wav", "-o", "out.wav", "--intensity", "nan" }, 2, "--intensity takes a number" },
        { "unknown switch position", { "in.wav", "-o", "out.wav", "--mode", "flanger" }, 2, "--mode takes chorus or vibrato, not 'flanger'" },
        { "flag without its value", { "in.wav", "-o", "out.wav", "--effect" }, 2, "'--effect' needs a value" },
        { "unknown bit depth", { "in.wav", "-o", "out.wav", "--bit-depth", "20" }, 2, "--bit-depth takes 16, 24 or 32" },
        { "unknown preset", { "in.wav", "-o", "out.wav", "--preset", "flanger" }, 2, "unknown preset 'flanger' (see --list-presets)" },
        { "two inputs", { "in.wav", "corrupt.wav", "-o", "out.wav" }, 2, "only one input file" },
        { "output equal to input", { "in.wav", "-o", "in.wav" }, 1, "is the input file" },
        { "output equal to input, spelt differently", { "in.wav", "-o", "folder/../in.wav" }, 1, "is the input file" },
        { "output linked to the input", { "in.wav", "-o", "link.wav" }, 1, "is the input file" },
        { "output in a missing folder", { "in.wav", "-o", "nowhere/out.wav" }, 1, "its folder does not exist" },
        { "output is a directory", { "in.wav", "-o", "folder" }, 1, "is a directory" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScratchFolder scratch;
        // All fixtures are rebuilt for each case, since each ScratchFolder is new.
        writeAudio (scratch / "in.wav", testSignal (2, 44100.0, 4410), 44100.0);
        writeAudio (scratch / "surround.wav", testSignal (3, 44100.0, 4410), 44100.0);
        const auto original = (scratch / "in.wav").loadFileAsString();
        (scratch / "folder").createDirectory();
        (scratch / "in.wav").createSymbolicLink (scratch / "link.wav", false);
        (scratch / "notes.flac").replaceWithText ("not audio at all");
        (scratch / "out.wav").replaceWithText ("an earlier render that must survive a failed one");
        juce::MemoryBlock garbage;
        // The length is given explicitly because the literal holds zero bytes that would otherwise
        // end it early. The result is a short WAV-like header the reader cannot use, so it fails
        // on content, not extension.
        garbage.append ("RIFF\x10\0\0\0WAVEjunkjunk", 20);
        (scratch / "corrupt.wav").replaceWithData (garbage.getData(), garbage.getSize());
        // The listing is taken after every fixture exists, so any file the failed run adds or
        // removes shows up in the comparison.
        const auto before = scratch.contents();

        const auto result = render (c.arguments, scratch.folder);
        EXPECT_EQ (result.exitCode, c.exitCode) << result.err;
        EXPECT_EQ (result.out, "");
        // rfind from position 0 is a starts-with check for the program-name prefix.
        EXPECT_TRUE (result.err.rfind ("qx5-render: ", 0) == 0) << result.err;
        EXPECT_NE (result.err.find (c.message), std::string::npos) << result.err;
        // Exactly one newline: the refusal must be a single line.
        EXPECT_EQ (std::count (result.err.begin(), result.err.end(), '\n'), 1) << result.err;

        EXPECT_EQ (scratch.contents(), before) << "no file is added or removed";
        EXPECT_EQ ((scratch / "in.wav").loadFileAsString(), original);
        // A failed run must not truncate or replace an existing output.
        EXPECT_EQ ((scratch / "out.wav").loadFileAsString(), "an earlier render that must survive a failed one");
    }
}
