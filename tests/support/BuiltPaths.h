#pragma once

// Where the build put what a test loads. An environment variable of the same name replaces the
// path, so that the same tests check an installed copy (the unpacked Debian package, say).

#include <cstdlib>
#include <string>

inline std::string builtPath (const char* variable, const char* pathInTheBuild)
{
    const char* installed = std::getenv (variable);
    return installed != nullptr && *installed != '\0' ? installed : pathInTheBuild;
}
