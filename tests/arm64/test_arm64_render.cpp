// The arm64 build, run under user-mode emulation, sounds like the build machine's: qx5-render of
// both architectures turns the same stereo file into the same output, up to float rounding (fused
// multiply-adds and the order of vectorised sums differ between the two).

#include "FloatWav.h"
#include "RunProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

TEST (Arm64Render, MatchesTheNativeRenderWithinFloatRounding)
{
    constexpr float kTolerance = 1.0e-5f;
    const auto folder = fs::temp_directory_path() / ("qx5-arm64-" + std::to_string (::getpid()));
    fs::create_directories (folder);

    // The input: the demo phrase through the native renderer, stereo (dry left, swept right) and
    // in floating point, so that both sides differ and nothing is lost to quantisation.
    const auto input = (folder / "in.wav").string();
    const auto made = runProcess ({ QX5_RENDER, "-o", input, "--bit-depth", "32" });
    ASSERT_EQ (made.exitCode, 0) << made.err;

    const std::vector<std::vector<std::string>> settings {
        {},
        { "--mode", "vibrato", "--rate", "0.8", "--depth", "0.9", "--input", "low" },
        { "--output", "mono", "--level", "0.9", "--intensity", "0.2" },
    };
    for (const auto& flags : settings)
    {
        SCOPED_TRACE (::testing::PrintToString (flags));
        std::vector<std::string> native { QX5_RENDER, input, "-o", (folder / "native.wav").string(), "--bit-depth", "32" };
        std::vector<std::string> arm64 { QX5_ARM64_EMULATOR, QX5_ARM64_RENDER, input, "-o", (folder / "arm64.wav").string(), "--bit-depth", "32" };
        native.insert (native.end(), flags.begin(), flags.end());
        arm64.insert (arm64.end(), flags.begin(), flags.end());

        for (const auto& command : { native, arm64 })
        {
            const auto result = runProcess (command);
            ASSERT_EQ (result.exitCode, 0) << command[0] << ": " << result.err;
        }

        const auto expected = readFloatWav ((folder / "native.wav").string());
        const auto actual = readFloatWav ((folder / "arm64.wav").string());
        ASSERT_EQ (actual.channels.size(), 2u);
        ASSERT_EQ (actual.length(), expected.length());
        ASSERT_EQ (actual.sampleRate, expected.sampleRate);

        const float difference = largestDifference (actual, expected);
        EXPECT_GT (peakOf (expected), 0.05f) << "the comparison needs sound to compare";
        EXPECT_LE (difference, kTolerance);
        std::cout << "largest difference between the arm64 and the native render: " << difference << "\n";
    }
    fs::remove_all (folder);
}
