// qx5-render: runs an audio file, or a built-in demo phrase, through the QX-5 processor offline
// and writes the result as a WAV file.

#include "DemoPhrase.h"
#include "RenderOptions.h"

#include "Platform.h"
#include "PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

using namespace qx5::render;
using namespace qx5::tools;

namespace
{
    // Used both for prepareToPlay and as the length of every processBlock call; only the final
    // block of a render can be shorter.
    constexpr int kBlockSize = 512;
    constexpr double kDemoSampleRate = 48000.0;
    // At 48 kHz the progress line appears only for sources longer than 960000 samples.
    constexpr double kProgressFromSeconds = 20.0; // shorter files render too quickly to need it

    // The audio to render: a file's reader, or the demo phrase held in memory.
    struct Source
    {
        // Set only for file input; read() chooses between the two sources by whether this is null.
        std::unique_ptr<juce::AudioFormatReader> reader;
        juce::AudioBuffer<float> phrase;
        double sampleRate = kDemoSampleRate;
        // Stays 1 for the demo phrase, so configureProcessor gives the processor a mono input bus.
        int numChannels = 1;
        // In samples at sampleRate; renderInto processes this many plus the processor's latency.
        juce::int64 length = 0;

        // Reads numSamples from position into the start of the block's channels; the caller
        // keeps the range within the source.
        void read (juce::AudioBuffer<float>& block, juce::int64 position, int numSamples) const
        {
            if (reader != nullptr)
            {
                // The caller's range keeps the reader inside the file, so no padding is needed
                // here.
                reader->read (&block, 0, numSamples, position, true, true);
                return;
            }

            // Copies every channel of the phrase, so it must have no more channels than the block
            // it is copied into.
            for (int channel = 0; channel < phrase.getNumChannels(); ++channel)
                block.copyFrom (channel, 0, phrase, channel, (int) position, numSamples);
        }
    };

    // Wraps a full path in single quotes for error messages, so paths containing spaces stay
    // readable.
    std::string quoted (const juce::File& file) { return "'" + file.getFullPathName().toStdString() + "'"; }

    Source openSource (const RenderOptions& options)
    {
        Source source;
        const auto& file = options.inputFile;

        // A default File means no input was named on the command line.
        if (file == juce::File())
        {
            source.phrase = makeDemoPhrase (kDemoSampleRate);
            source.length = source.phrase.getNumSamples();
            return source;
        }

        if (file.isDirectory())
            throw RenderError (quoted (file) + " is a directory, not an audio file");
        if (! file.existsAsFile())
            throw RenderError (quoted (file) + " does not exist");

        // The stream is opened here rather than by the format manager, so the operating system's
        // reason for a failure can be reported.
        auto stream = std::make_unique<juce::FileInputStream> (file);
        if (stream->failedToOpen())
            throw RenderError ("cannot read " + quoted (file) + ": " + stream->getStatus().getErrorMessage().toStdString());

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        source.reader.reset (formats.createReaderFor (std::move (stream)));
        // A zero rate or channel count would break the progress threshold and the duration printed
        // at the end, so such files are refused even if a reader was made.
        if (source.reader == nullptr || source.reader->sampleRate <= 0.0 || source.reader->numChannels == 0)
            throw RenderError (quoted (file) + " is not a WAV, AIFF or FLAC file that can be read");

        source.numChannels = (int) source.reader->numChannels;
        // The render block has two channels, so wider files cannot be read into it.
        if (source.numChannels > 2)
            throw RenderError (quoted (file) + " has " + std::to_string (source.numChannels)
                               + " channels; QX-5 takes mono or stereo input");

        source.sampleRate = source.reader->sampleRate;
        source.length = source.reader->lengthInSamples;
        return source;
    }

    void checkOutputTarget (const RenderOptions& options)
    {
        const auto& output = options.outputFile;
        if (output.isDirectory())
            throw RenderError ("the output " + quoted (output) + " is a directory");
        // The second check catches a different path that names the same file as the input.
        if (output == options.inputFile || isSameFile (output, options.inputFile))
            throw RenderError ("the output " + quoted (output) + " is the input file; choose another name with -o");
        // The temporary file is made beside the target, so the folder must already exist.
        if (! output.getParentDirectory().isDirectory())
            throw RenderError ("cannot write " + quoted (output) + ": its folder does not exist");
    }

    void configureProcessor (VelmorEnsembleProcessor& processor, const RenderOptions& options, const Source& source)
    {
        auto layout = processor.getBusesLayout();
        // Only input bus 0 is set: mono or stereo, depending on the source's channel count.
        layout.getChannelSet (true, 0) = source.numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        if (! processor.setBusesLayout (layout))
            throw RenderError ("the processor refused a " + std::to_string (source.numChannels) + "-channel input");

        if (options.preset != nullptr)
            processor.setParameterValues (options.preset->values);
        // Applied after the preset so that values given on the command line win. IDs were checked
        // by parseCommandLine against these same parameters, so getParameter finds each one;
        // convertTo0to1 turns host units into the normalised value the parameter stores.
        for (const auto& [id, value] : options.parameterValues)
        {
            auto* parameter = processor.parameters.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }

        // Set before prepareToPlay so the processor is prepared knowing it renders offline.
        processor.setNonRealtime (true);
        processor.setRateAndBufferSizeDetails (source.sampleRate, kBlockSize);
        processor.prepareToPlay (source.sampleRate, kBlockSize);
    }

    // A percentage on one terminal line, for long renders only; its line is ended when it goes.
    class Progress
    {
    public:
        // Decided once: only when standard error is a terminal and the source is long enough.
        explicit Progress (const Source& source)
            : shown (standardErrorIsTerminal() && (double) source.length > kProgressFromSeconds * source.sampleRate)
        {
        }

        ~Progress()
        {
            // Ends the line only if a percentage was ever printed.
            if (lastPercent >= 0)
                std::cerr << std::endl;
        }

        void update (juce::int64 done, juce::int64 total)
        {
            // For example, 1536 of 3000 samples gives 51; an empty total counts as finished.
            const int percent = total > 0 ? (int) (100 * done / total) : 100;
            // A percentage is printed only when it changes, so at most about a hundred writes
            // reach the terminal.
            if (! shown || percent == lastPercent)
                return;

            lastPercent = percent;
            std::cerr << "\rqx5-render: " << percent << "%" << std::flush;
        }

    private:
        const bool shown;
        int lastPercent = -1;
    };

    // Writes the processed source to the stream. The processor's latency is taken off the start
    // and made up at the end by running it on silence, so the output lines up with the input.
    void renderInto (VelmorEnsembleProcessor& processor, const Source& source, juce::AudioFormatWriter& writer)
    {
        // Read after configureProcessor has called prepareToPlay.
        const int latency = processor.getLatencySamples();
        // For example, 1000 source samples with 300 of latency means 1300 samples are processed.
        const juce::int64 total = source.length + latency;
        juce::AudioBuffer<float> block (2, kBlockSize);
        juce::MidiBuffer midi;
        Progress progress (source);

        for (juce::int64 position = 0; position < total; position += kBlockSize)
        {
            const int numSamples = (int) juce::jmin ((juce::int64) kBlockSize, total - position);
            // A view onto the block's own memory with the current length, so no buffer is
            // allocated per block.
            juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), block.getNumChannels(), numSamples);
            // Cleared so that the stretch past the end of the source is fed as silence.
            view.clear();

            if (position < source.length)
                source.read (view, position, (int) juce::jmin ((juce::int64) numSamples, source.length - position));

            processor.processBlock (view, midi);

            // With a latency of 700 and 512-sample blocks, the first block writes nothing, the
            // second skips 188 and writes 324, and later blocks write everything, so exactly
            // source.length samples are written.
            const int skip = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numSamples, latency - position);
            if (! writer.writeFromAudioSampleBuffer (view, skip, numSamples - skip))
                throw RenderError ("writing failed (is the disk full?)");

            progress.update (position + numSamples, total);
        }
    }

    void render (VelmorEnsembleProcessor& processor, const RenderOptions& options)
    {
        // The input is checked before the output, so a bad input is reported first; the processor
        // is configured before any file is created.
        const auto source = openSource (options);
        checkOutputTarget (options);
        configureProcessor (processor, options, source);

        const auto& target = options.outputFile;
        // Rendering goes to a hidden file beside the target, so an existing target stays untouched
        // until the render succeeds.
        const juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
        constexpr int kOutputChannels = 2;
        {
            auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
            if (stream->failedToOpen())
                throw RenderError ("cannot write " + quoted (target) + ": " + stream->getStatus().getErrorMessage().toStdString());

            std::unique_ptr<juce::AudioFormatWriter> writer (
                juce::WavAudioFormat().createWriterFor (stream.get(), source.sampleRate, kOutputChannels, options.bitDepth, {}, 0));
            if (writer == nullptr)
                throw RenderError ("cannot write a " + std::to_string (options.bitDepth) + "-bit WAV file at "
                                   + std::to_string (source.sampleRate) + " Hz");
            // Released only after the writer exists; had creation failed, the unique_ptr would
            // still own and close the stream.
            stream.release(); // the writer owns it now

            renderInto (processor, source, *writer);
        } // the writer completes the header and closes the file here

        // The header is only written on closing; a file shorter than its audio means that failed.
        const auto dataBytes = source.length * kOutputChannels * (options.bitDepth / 8);
        // For example, 48000 stereo samples at 24-bit need 288000 bytes of audio, so a file
        // smaller than that is incomplete.
        if (temporary.getFile().getSize() < dataBytes)
            throw RenderError ("writing " + quoted (target) + " failed (is the disk full?)");

        // replaceFile returns empty text on success and the reason otherwise.
        if (const auto failure = replaceFile (temporary.getFile(), target); failure.isNotEmpty())
            throw RenderError ("cannot write " + quoted (target) + ": " + failure.toStdString());

        std::cout << "Wrote " << target.getFullPathName() << " (" << juce::String (source.length / source.sampleRate, 2) << " s, "
                  << source.sampleRate << " Hz, " << options.bitDepth << "-bit)" << std::endl;
    }
}

int main (int argc, char* argv[])
{
    // JUCE is initialised before the processor is constructed, and the processor is constructed
    // before parsing because options are checked against its parameters.
    const juce::ScopedJuceInitialiser_GUI framework;
    VelmorEnsembleProcessor processor;

    try
    {
        const auto options = parseCommandLine (commandLineArguments (argc, argv), processor.parameters);
        if (options.showHelp)
        {
            std::cout << helpText (processor.parameters);
            return 0;
        }
        if (options.showVersion)
        {
            std::cout << "qx5-render " << JucePlugin_VersionString << "\n";
            return 0;
        }
        if (options.listPresets)
        {
            std::cout << presetList();
            return 0;
        }

        render (processor, options);
        return 0;
    }
    catch (const UsageError& error)
    {
        std::cerr << "qx5-render: " << error.what() << std::endl;
        // Usage errors exit with 2 and render errors with 1; this handler must stay first because
        // UsageError derives from RenderError.
        return 2;
    }
    catch (const RenderError& error)
    {
        std::cerr << "qx5-render: " << error.what() << std::endl;
        return 1;
    }
}
