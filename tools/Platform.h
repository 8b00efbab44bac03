#pragma once

// What the command-line tools need of the operating system beyond the framework: their command line
// as Unicode, whether a file is the same as another, and the atomic replacement of an output.

#include <juce_core/juce_core.h>

namespace qx5::tools
{

// The arguments after the program's name, as the user typed them (on Windows from the wide command
// line, as argv holds them in the ANSI code page, which cannot hold every file name).
juce::StringArray commandLineArguments (int argc, char* argv[]);

// Whether both name one existing file, through any links or different spellings of its path.
bool isSameFile (const juce::File& a, const juce::File& b);

// Moves source over target in one step, replacing a file already there; readers of target see the
// old file or the new one, never a part of either. Returns an empty string or what went wrong.
juce::String replaceFile (const juce::File& source, const juce::File& target);

// Whether the standard error goes to a terminal, where a progress line makes sense.
bool standardErrorIsTerminal();

} // namespace qx5::tools
