#pragma once

// Windows only. The framework finds the displays' refresh through a DXGI factory, which it takes as
// given: when Windows cannot make one (no display driver in the session, a remote or sandboxed
// desktop, a failing graphics stack), its first window stops the program on a null pointer. QX-5
// provides the DXGI entry point itself (DisplayFactory.cpp): it asks Windows' own, and where that
// fails, answers with a factory that has no adapters, with which the framework runs its windows
// without following the displays' refresh.

#include <windows.h>

namespace qx5::windows
{
    using FactoryMaker = HRESULT (WINAPI*) (REFIID, void**);

    // Windows' factory from make where it gives one, otherwise a factory without adapters.
    HRESULT makeDisplayFactory (FactoryMaker make, REFIID interfaceId, void** factory);
}
