/*
 * Each tool helper is defined twice, and JUCE_WINDOWS picks the set that is compiled. The Win32
 * set works with wide strings and handles and turns the last system error into text. The other set
 * works with UTF-8 paths and POSIX calls. Both sets decide whether two paths name one file by
 * comparing its identity on the disk: the volume serial and file index on Windows, the device and
 * inode elsewhere. replaceFile returns an empty string on success and the system's message on
 * failure, so callers test the result with isEmpty.
 */
#include "Platform.h"

#include <juce_events/juce_events.h>

#if JUCE_WINDOWS
 #include <io.h>
 #include <windows.h>
#else
 #include <cerrno>
 #include <cstdio>
 #include <cstring>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace qx5::tools
{

#if JUCE_WINDOWS

namespace
{
    juce::String lastErrorText()
    {
        wchar_t* text = nullptr;
        // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text, which is why the
        // address of the pointer is passed and LocalFree releases it. GetLastError is read here,
        // before any other call can change it.
        FormatMessageW (FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                        GetLastError(), 0, (LPWSTR) &text, 0, nullptr);
        // trim drops the line break that system messages end with, so the text fits inside a
        // longer line.
        const auto result = text != nullptr ? juce::String (text).trim() : juce::String ("unknown error");
        LocalFree (text);
        return result;
    }

    // The volume and the file's index on it, which name the file whatever path leads to it.
    bool identify (const juce::File& file, BY_HANDLE_FILE_INFORMATION& info)
    {
        // Access 0 only queries metadata, and the wide sharing flags let a file that is open
        // elsewhere still be identified. FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened too.
        const HANDLE handle = CreateFileW (file.getFullPathName().toWideCharPointer(), 0,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return false;
        const bool known = GetFileInformationByHandle (handle, &info) != 0;
        CloseHandle (handle);
        return known;
    }
}

// argc and argv go unused here because the wide command line is read instead.
juce::StringArray commandLineArguments (int, char*[])
{
    // The framework's own reading of the wide command line (the app's entry point takes it too).
    return juce::JUCEApplicationBase::getCommandLineParameterArray();
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    BY_HANDLE_FILE_INFORMATION first {}, second {};
    // The && chain stops at the first file that cannot be opened, so a missing file is never the
    // same as anything.
    return identify (a, first) && identify (b, second) && first.dwVolumeSerialNumber == second.dwVolumeSerialNumber
           && first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

juce::String replaceFile (const juce::File& source, const juce::File& target)
{
    // MOVEFILE_WRITE_THROUGH makes the call return only after the move has reached the disk.
    if (MoveFileExW (source.getFullPathName().toWideCharPointer(), target.getFullPathName().toWideCharPointer(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {};
    return lastErrorText();
}

bool standardErrorIsTerminal()
{
    return _isatty (_fileno (stderr)) != 0;
}

#else

juce::StringArray commandLineArguments (int argc, char* argv[])
{
    juce::StringArray arguments;
    // The loop starts at 1 to skip the program's name.
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));
    return arguments;
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    struct stat first {}, second {};
    // stat follows symbolic links, so a link and its target give the same device and inode and
    // count as one file.
    return ::stat (a.getFullPathName().toRawUTF8(), &first) == 0 && ::stat (b.getFullPathName().toRawUTF8(), &second) == 0
           && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

juce::String replaceFile (const juce::File& source, const juce::File& target)
{
    // On POSIX systems rename replaces an existing target in one step, which gives the same
    // behaviour as the Windows branch.
    if (std::rename (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return {};
    // errno is read straight after the failed call, before anything else can overwrite it.
    return std::strerror (errno);
}

bool standardErrorIsTerminal()
{
    return ::isatty (STDERR_FILENO) == 1;
}

#endif

} // namespace qx5::tools
