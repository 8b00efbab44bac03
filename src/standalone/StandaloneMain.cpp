// The standalone app's entry point: answers --help and --version on the terminal before the
// framework starts (so they work without a display, and the manual page is made from them), and
// otherwise runs the framework's standalone plug-in app as it is.

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

#if JUCE_WINDOWS
 #include <cstdio>
 #include <windows.h>
#endif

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
       #if JUCE_WINDOWS
        "%APPDATA%\\QX-5.settings for the next start.\n"
       #else
        "~/.config/QX-5.settings for the next start.\n"
       #endif
        "\n"
        "Options:\n"
        "  -h, --help     show this text\n"
        "  -V, --version  show the version\n";

    bool isOption (const juce::String& argument, const char* shortName, const char* longName)
    {
        return argument == shortName || argument == longName;
    }

    // Answers --help or --version; returns whether it did.
    bool answeredOnTerminal (const juce::StringArray& arguments)
    {
        for (const auto& argument : arguments)
        {
            if (isOption (argument, "-h", "--help"))
            {
                std::cout << kHelpText;
                return true;
            }
            if (isOption (argument, "-V", "--version"))
            {
                std::cout << JucePlugin_Name " " JucePlugin_VersionString "\n";
                return true;
            }
        }
        return false;
    }
}

#if JUCE_WINDOWS
// A Windows app has no terminal of its own: the answers go to the one it was started from, unless
// its output already goes somewhere else.
int __stdcall WinMain (HINSTANCE, HINSTANCE, char*, int)
{
    const auto arguments = juce::JUCEApplicationBase::getCommandLineParameterArray();
    const auto output = GetStdHandle (STD_OUTPUT_HANDLE);
    if ((output == nullptr || output == INVALID_HANDLE_VALUE) && AttachConsole (ATTACH_PARENT_PROCESS))
        std::freopen ("CONOUT$", "w", stdout);
    if (answeredOnTerminal (arguments))
        return 0;

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main();
}
#else
int main (int argc, char* argv[])
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));
    if (answeredOnTerminal (arguments))
        return 0;

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
#endif
