// Renders the editor of a fresh QX-5 into PNG files at 1x and 2x, without showing a window.
//
//   qx5-snapshot [--set id=value]... [--peak value] <output.png>
//
// --set gives a parameter its plain value (for example level=0.7 or mode=1); --peak hands the
// editor's peak light a drive peak before the picture is taken. Writes <output.png> at 1x and
// <output>@2x.png beside it.

#include "Platform.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <iostream>
#include <memory>

namespace
{
    int usage()
    {
        std::cerr << "usage: qx5-snapshot [--set id=value]... [--peak value] <output.png>\n";
        return 2;
    }

    bool writePng (const juce::Image& image, const juce::File& file)
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
    }
}

int main (int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI framework;
    VelmorEnsembleProcessor processor;
    juce::File output;
    float peak = 0.0f;

    const auto arguments = qx5::tools::commandLineArguments (argc, argv);
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& arg = arguments[i];

        if (arg == "--set" && i + 1 < arguments.size())
        {
            const auto& assignment = arguments[++i];
            auto* parameter = processor.parameters.getParameter (assignment.upToFirstOccurrenceOf ("=", false, false));

            if (parameter == nullptr || ! assignment.contains ("="))
            {
                std::cerr << "qx5-snapshot: unknown parameter in '" << assignment << "'\n";
                return usage();
            }

            const auto value = assignment.fromFirstOccurrenceOf ("=", false, false).getFloatValue();
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }
        else if (arg == "--peak" && i + 1 < arguments.size())
        {
            peak = arguments[++i].getFloatValue();
        }
        else if (! arg.startsWith ("--") && output == juce::File())
        {
            output = juce::File::getCurrentWorkingDirectory().getChildFile (arg);
        }
        else
        {
            return usage();
        }
    }

    if (output == juce::File())
        return usage();

    // Closed as a host's wrapper closes it: the processor lets go of it first.
    const auto close = [&processor] (QX5Editor* e)
    {
        processor.editorBeingDeleted (e);
        delete e;
    };
    const std::unique_ptr<QX5Editor, decltype (close)> editor (dynamic_cast<QX5Editor*> (processor.createEditorIfNeeded()), close);
    editor->stopTimer();
    processor.peakLevel.store (peak);
    editor->timerCallback();

    const auto doubled = output.getSiblingFile (output.getFileNameWithoutExtension() + "@2x.png");

    for (const auto& [file, scale] : { std::pair (output, 1.0f), std::pair (doubled, 2.0f) })
    {
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);

        if (! writePng (image, file))
        {
            std::cerr << "qx5-snapshot: cannot write " << file.getFullPathName() << "\n";
            return 1;
        }

        std::cout << file.getFullPathName() << ": " << image.getWidth() << " x " << image.getHeight() << "\n";
    }

    return 0;
}
