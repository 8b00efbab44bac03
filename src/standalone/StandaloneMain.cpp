// The standalone app's entry point: answers --help and --version on the terminal before the
// framework starts (so they work without a display, and the manual page is made from them), and
// otherwise runs the framework's standalone plug-in app as it is.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <iostream>

juce::JUCEApplicationBase* juce_CreateApplication();

namespace
{
    constexpr const char* kHelpText =
        "Usage: QX-5 [options]\n"
        "\n"
        "Plays the audio input through the QX-5 chorus/vibrato to the audio output, with the pedal\n"
        "in a window of its own: the same effect and controls as the plug-in, for playing without a\n"
        "DAW. The window's Options button chooses the audio and MIDI devices, and saves or loads\n"
        "the pedal's settings as a file. The devices and the last settings are kept in\n"
        "~/.config/QX-5.settings for the next start.\n"
        "\n"
        "Options:\n"
        "  -h, --help     show this text\n"
        "  -V, --version  show the version\n";

    bool isOption (const char* argument, const char* shortName, const char* longName)
    {
        return std::strcmp (argument, shortName) == 0 || std::strcmp (argument, longName) == 0;
    }
}

int main (int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i)
    {
        if (isOption (argv[i], "-h", "--help"))
        {
            std::cout << kHelpText;
            return 0;
        }
        if (isOption (argv[i], "-V", "--version"))
        {
            std::cout << JucePlugin_Name " " JucePlugin_VersionString "\n";
            return 0;
        }
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
