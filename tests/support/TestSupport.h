#pragma once

#include "JuceEnvironment.h"
#include "PluginProcessor.h"

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

// Bytes placed so that they end exactly where an inaccessible page begins: reading one byte past
// them stops the test with a fault instead of going unnoticed.
class GuardedBytes
{
public:
    explicit GuardedBytes (const void* data, size_t size)
        : pageSize ((size_t) sysconf (_SC_PAGESIZE)),
          dataPages ((size + pageSize - 1) / pageSize + 1)
    {
        mapping = static_cast<char*> (mmap (nullptr, (dataPages + 1) * pageSize, PROT_READ | PROT_WRITE,
                                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect (mapping + dataPages * pageSize, pageSize, PROT_NONE);
        start = mapping + dataPages * pageSize - size;
        if (size > 0)
            std::memcpy (start, data, size);
    }

    ~GuardedBytes() { munmap (mapping, (dataPages + 1) * pageSize); }

    const void* data() const { return start; }

private:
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
