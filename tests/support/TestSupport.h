/*
 * Test helpers. GuardedBytes copies bytes into fresh memory so that they end flush against a page
 * that cannot be read or written. The two inline functions look up a processor's parameter, or its
 * current raw value, by ID.
 */
#pragma once

#include "JuceEnvironment.h"
#include "PluginProcessor.h"

#include <cstring>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <sys/mman.h>
 #include <unistd.h>
#endif

// Bytes placed so that they end exactly where an inaccessible page begins: reading one byte past
// them stops the test with a fault instead of going unnoticed.
class GuardedBytes
{
public:
    // The constructor rounds size up to whole pages and adds one more. For example, 5000 bytes on
    // 4096-byte pages gives (5000 + 4095) / 4096 + 1 = 3 data pages. The guard page is mapped
    // after them.
    explicit GuardedBytes (const void* data, size_t size)
        : pageSize (systemPageSize()),
          dataPages ((size + pageSize - 1) / pageSize + 1)
    {
       #if JUCE_WINDOWS
        mapping = static_cast<char*> (VirtualAlloc (nullptr, (dataPages + 1) * pageSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD previous = 0;
        VirtualProtect (mapping + dataPages * pageSize, pageSize, PAGE_NOACCESS, &previous);
       #else
        mapping = static_cast<char*> (mmap (nullptr, (dataPages + 1) * pageSize, PROT_READ | PROT_WRITE,
                                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect (mapping + dataPages * pageSize, pageSize, PROT_NONE);
       #endif
        // The last copied byte sits just before the guard page. With size 0, start points at the
        // guard page itself and nothing is copied.
        start = mapping + dataPages * pageSize - size;
        if (size > 0)
            std::memcpy (start, data, size);
    }

    ~GuardedBytes()
    {
       #if JUCE_WINDOWS
        VirtualFree (mapping, 0, MEM_RELEASE);
       #else
        munmap (mapping, (dataPages + 1) * pageSize);
       #endif
    }

    const void* data() const { return start; }

private:
    static size_t systemPageSize()
    {
       #if JUCE_WINDOWS
        SYSTEM_INFO info;
        GetSystemInfo (&info);
        return info.dwPageSize;
       #else
        return (size_t) sysconf (_SC_PAGESIZE);
       #endif
    }

    size_t pageSize, dataPages;
    char* mapping = nullptr;
    char* start = nullptr;
};

inline juce::RangedAudioParameter& parameter (VelmorEnsembleProcessor& p, const char* id)
{
    return *p.parameters.getParameter (id);
}

inline float rawValue (VelmorEnsembleProcessor& p, const char* id)
{
    return p.parameters.getRawParameterValue (id)->load();
}
