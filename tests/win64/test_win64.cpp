// The Windows build, run under Wine, against the Linux build of the same sources: qx5-render
// sounds the same and refuses the same requests, also with paths that hold spaces and non-ASCII
// characters; the pedal's snapshot shows the same lettering, in the faces the plug-in brings.

#include "FloatWav.h"
#include "RunProcess.h"

#include "PluginProcessor.h"

#include <juce_graphics/juce_graphics.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace fs = std::filesystem;

namespace
{
    // A folder of its own for each test, with spaces and non-ASCII characters in its name.
    struct Folder
    {
        // The process id keeps concurrent runs apart, and the spaces, ü and é test Unicode paths
        // on both systems.
        const fs::path path = fs::temp_directory_path()
                              / ("qx5 win64 " + std::to_string (::getpid()) + " Prüfung é");
        Folder() { fs::create_directories (path); }
        // remove_all also takes the subfolder, the symlink and the renders each test leaves
        // behind.
        ~Folder() { fs::remove_all (path); }
    };

    // How a Windows user names a file of this machine under Wine.
    std::string windowsPath (const fs::path& path)
    {
        // For example, /tmp/a b/in ö.wav becomes Z:\tmp\a b\in ö.wav, since Z: is the drive
        // through which Windows programs reach the Unix root here.
        auto text = path.string();
        std::replace (text.begin(), text.end(), '/', '\\');
        return "Z:" + text;
    }

    ProcessResult runWindows (std::vector<std::string> command, std::vector<std::string> options = {})
    {
        // The options go in first and the wrapper is then placed in front of them, which gives the
        // order wrapper, options, program, arguments.
        command.insert (command.begin(), options.begin(), options.end());
        command.insert (command.begin(), QX5_RUN_IN_WINE);
        return runProcess (command);
    }

    ProcessResult renderOnLinux (std::vector<std::string> arguments)
    {
        arguments.insert (arguments.begin(), QX5_RENDER);
        return runProcess (arguments);
    }

    ProcessResult renderOnWindows (std::vector<std::string> arguments)
    {
        arguments.insert (arguments.begin(), QX5_WINDOWS_BUILD "/tools/qx5-render.exe");
        return runWindows (arguments);
    }

    // The refusal as a user reads it, without the quoted path (spelled differently on each system)
    // and the carriage returns of Windows' text output.
    std::string refusalText (std::string text)
    {
        // For example, "cannot read 'Z:\a b.wav'\r\n" and "cannot read '/a b.wav'\n" both become
        // "cannot read 'PATH'\n", so the two refusals compare equal.
        text.erase (std::remove (text.begin(), text.end(), '\r'), text.end());
        return std::regex_replace (text, std::regex ("'[^']*'"), "'PATH'");
    }
}

TEST (Win64Render, MatchesTheLinuxRenderForATableOfSettings)
{
    // The tolerance is in float sample units, where full scale is 1.
    constexpr float kTolerance = 1.0e-5f;
    const Folder folder;
    const auto input = folder.path / "take 1 — Gitarre.wav";
    // Given only an output, the Linux renderer writes the input both systems then process, so they
    // start from identical audio. The 32-bit float output keeps the comparison free of 16-bit
    // rounding.
    const auto made = renderOnLinux ({ "-o", input.string(), "--bit-depth", "32" });
    ASSERT_EQ (made.exitCode, 0) << made.err;

    // The empty entry runs the renderer with its default settings.
    const std::vector<std::vector<std::string>> settings {
        {},
        { "--mode", "vibrato", "--rate", "0.8", "--depth", "0.9", "--input", "low" },
        { "--output", "mono", "--level", "0.9", "--intensity", "0.2" },
        { "--preset", "fast-wobble" },
    };
    for (const auto& flags : settings)
    {
        SCOPED_TRACE (::testing::PrintToString (flags));
        std::vector<std::string> onLinuxArguments { input.string(), "-o", (folder.path / "linux.wav").string(), "--bit-depth", "32" };
        // The Windows output gets its own name, with ü in it, so both renders sit side by side and
        // a non-ASCII output name is tested too.
        std::vector<std::string> onWindowsArguments { windowsPath (input), "-o", windowsPath (folder.path / "windows ü.wav"), "--bit-depth", "32" };
        onLinuxArguments.insert (onLinuxArguments.end(), flags.begin(), flags.end());
        onWindowsArguments.insert (onWindowsArguments.end(), flags.begin(), flags.end());

        const auto onLinux = renderOnLinux (onLinuxArguments);
        ASSERT_EQ (onLinux.exitCode, 0) << onLinux.err;
        const auto onWindows = renderOnWindows (onWindowsArguments);
        ASSERT_EQ (onWindows.exitCode, 0) << onWindows.err;

        const auto expected = readFloatWav ((folder.path / "linux.wav").string());
        // The file written through its Z: path is read back here through its Linux path.
        const auto actual = readFloatWav ((folder.path / "windows ü.wav").string());
        ASSERT_EQ (actual.channels.size(), 2u);
        ASSERT_EQ (actual.length(), expected.length());
        ASSERT_EQ (actual.sampleRate, expected.sampleRate);
        // Two silent renders would match trivially, so a peak above 0.05 makes sure there is sound
        // to compare.
        EXPECT_GT (peakOf (expected), 0.05f) << "the comparison needs sound to compare";
        const float difference = largestDifference (actual, expected);
        EXPECT_LE (difference, kTolerance);
        // The measured margin is printed so drift toward the tolerance shows before the test
        // fails.
        std::cout << "largest difference between the Windows and the Linux render: " << difference << "\n";
    }
}

TEST (Win64Render, RefusesWhatLinuxRefusesAndOnlyThat)
{
    const Folder folder;
    const auto input = folder.path / "in ö.wav";
    ASSERT_EQ (renderOnLinux ({ "-o", input.string(), "--bit-depth", "16" }).exitCode, 0);
    // These are the fixtures for the cases: a file that is not audio, a folder, and a link that
    // leads to the input.
    std::ofstream (folder.path / "notes.txt") << "not audio\n";
    fs::create_directories (folder.path / "a folder");
    fs::create_symlink (input, folder.path / "link to in.wav");

    struct Case
    {
        const char* what;
        fs::path in, out;
    };
    // Each case only requires that Windows behaves as Linux does; the last one is expected to
    // succeed on both.
    const Case cases[] = {
        { "an input that does not exist", folder.path / "missing.wav", folder.path / "out.wav" },
        { "an input that is not audio", folder.path / "notes.txt", folder.path / "out.wav" },
        { "the input as the output", input, input },
        { "the input as the output through a link", input, folder.path / "link to in.wav" },
        { "a folder as the output", input, folder.path / "a folder" },
        { "an output in a missing folder", input, folder.path / "missing" / "out.wav" },
        { "an output that is there already, replaced", input, folder.path / "old.wav" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // old.wav is rewritten before each run, so the Windows render meets the 16-byte text again
        // rather than Linux's render.
        std::ofstream (folder.path / "old.wav") << "an older render\n";
        const auto onLinux = renderOnLinux ({ c.in.string(), "-o", c.out.string() });
        std::ofstream (folder.path / "old.wav") << "an older render\n";
        const auto onWindows = renderOnWindows ({ windowsPath (c.in), "-o", windowsPath (c.out) });

        EXPECT_EQ (onWindows.exitCode, onLinux.exitCode) << onWindows.err;
        EXPECT_EQ (refusalText (onWindows.err), refusalText (onLinux.err));
        // old.wav is the output of the one case meant to succeed. It starts at 16 bytes, so more
        // than 1000 shows the Windows run replaced it with audio.
        if (onLinux.exitCode == 0)
            EXPECT_GT (fs::file_size (folder.path / "old.wav"), 1000u);
    }

    const auto unknownOption = renderOnWindows ({ "--loudness", "11" });
    // An unknown option must end with exit code 2 and the same message on both systems.
    EXPECT_EQ (unknownOption.exitCode, 2);
    EXPECT_EQ (refusalText (unknownOption.err), refusalText (renderOnLinux ({ "--loudness", "11" }).err));
    // After all the refusals, including writing to the input through the link, the input must
    // still be there.
    EXPECT_TRUE (fs::exists (input)) << "a refusal leaves the input alone";
}

TEST (Win64Snapshot, LetteringMatchesTheLinuxSnapshotInTheEmbeddedFaces)
{
    // Differences of antialiasing (the two systems turn the same outlines into pixels their own
    // way) stay well below these: a mean of at most 0.45 and 0.2 % of strong differences were
    // measured. Lettering in a substitute face moves whole letters: the build that asked GDI for
    // the faces by their full names gave means of 1.5 to 2.6 and 1.2 to 1.4 %.
    constexpr double kLargestMeanDifference = 0.8; // per channel, in 8-bit steps
    // A share of 0.006 is 0.6 %; an image of 200,000 pixels may hold up to 1,200 strong
    // differences.
    constexpr double kLargestShareOfStrongDifferences = 0.006;
    // The threshold is in 8-bit steps: a difference of 96 is more than a third of the full range
    // of 255.
    constexpr int kStrongDifference = 96;

    const Folder folder;
    const std::vector<std::string> settings { "--set", "level=0.9", "--set", "mode=1", "--peak", "8" };
    auto onLinuxCommand = settings, onWindowsCommand = settings;
    onLinuxCommand.insert (onLinuxCommand.begin(), QX5_SNAPSHOT);
    // The output image path is the last argument, after the settings.
    onLinuxCommand.push_back ((folder.path / "linux.png").string());
    onWindowsCommand.insert (onWindowsCommand.begin(), QX5_WINDOWS_BUILD "/tools/qx5-snapshot.exe");
    onWindowsCommand.push_back (windowsPath (folder.path / "windows.png"));
    const auto onLinux = runProcess (onLinuxCommand);
    ASSERT_EQ (onLinux.exitCode, 0) << onLinux.err;
    // runWindows puts this option ahead of the executable, so it goes to the wrapper, not to the
    // snapshot tool.
    const auto onWindows = runWindows (onWindowsCommand, { "--no-linux-fonts" });
    ASSERT_EQ (onWindows.exitCode, 0) << onWindows.err;

    // Each snapshot is expected beside its path twice: at 1x, and with "@2x" before the extension.
    for (const std::string suffix : { "", "@2x" })
    {
        SCOPED_TRACE ("scale " + (suffix.empty() ? std::string ("1x") : suffix));
        const auto expected = juce::ImageFileFormat::loadFrom (juce::File ((folder.path / ("linux" + suffix + ".png")).string()));
        const auto actual = juce::ImageFileFormat::loadFrom (juce::File ((folder.path / ("windows" + suffix + ".png")).string()));
        ASSERT_TRUE (expected.isValid() && actual.isValid());
        // The pixel loops index both images by the expected image's size, so the two sizes must
        // match first.
        ASSERT_EQ (actual.getBounds(), expected.getBounds());

        const juce::Image::BitmapData a (actual, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData e (expected, juce::Image::BitmapData::readOnly);
        double sums[3] {};
        int largest[3] {}, strong = 0;
        juce::Point<int> whereLargest[3];
        for (int y = 0; y < e.height; ++y)
        {
            for (int x = 0; x < e.width; ++x)
            {
                const auto p = a.getPixelColour (x, y), q = e.getPixelColour (x, y);
                // Only the red, green and blue channels are compared; alpha is ignored.
                const int d[3] = { std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()), std::abs (p.getBlue() - q.getBlue()) };
                for (int c = 0; c < 3; ++c)
                {
                    sums[c] += d[c];
                    if (d[c] > largest[c])
                        largest[c] = d[c], whereLargest[c] = { x, y };
                }
                // A pixel counts once if any channel differs by more than 96; for example,
                // differences of (10, 120, 5) count.
                strong += std::max ({ d[0], d[1], d[2] }) > kStrongDifference ? 1 : 0;
            }
        }

        // The count is taken as a double so the shares below are computed with floating-point
        // division, not integer division.
        const double pixels = (double) e.width * e.height;
        const char* names[] = { "red", "green", "blue" };
        for (int c = 0; c < 3; ++c)
        {
            std::cout << names[c] << ": mean difference " << sums[c] / pixels << ", largest " << largest[c] << " at "
                      << whereLargest[c].x << "," << whereLargest[c].y << "\n";
            EXPECT_LE (sums[c] / pixels, kLargestMeanDifference) << names[c];
        }
        std::cout << "pixels differing by more than " << kStrongDifference << ": " << strong << " of " << pixels << "\n";
        EXPECT_LE (strong / pixels, kLargestShareOfStrongDifferences);
    }
}
