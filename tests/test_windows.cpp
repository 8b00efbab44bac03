// What the Windows build adds of its own: the DXGI factory the framework's windows start from.

#include "windows/DisplayFactory.h"

#include <dxgi.h>
#include <gtest/gtest.h>

namespace
{
    // This maker fails the way a system without a usable DXGI would: it returns an error and
    // leaves a null factory.
    HRESULT WINAPI failingMaker (REFIID, void** factory)
    {
        *factory = nullptr;
        return DXGI_ERROR_UNSUPPORTED;
    }
}

TEST (DisplayFactory, StandsInWithoutAdaptersWhereWindowsMakesNone)
{
    // The loop runs once with the failing maker and once with an empty FactoryMaker, and each must
    // still produce a factory.
    for (const auto make : { qx5::windows::FactoryMaker { failingMaker }, qx5::windows::FactoryMaker {} })
    {
        IDXGIFactory* factory = nullptr;
        ASSERT_EQ (qx5::windows::makeDisplayFactory (make, __uuidof (IDXGIFactory), (void**) &factory), S_OK);
        ASSERT_NE (factory, nullptr);

        // The pointer starts non-null so the check below proves that EnumAdapters writes null
        // itself.
        IDXGIAdapter* adapter = reinterpret_cast<IDXGIAdapter*> (&factory); // anything but null
        EXPECT_EQ (factory->EnumAdapters (0, &adapter), DXGI_ERROR_NOT_FOUND);
        EXPECT_EQ (adapter, nullptr);
        // A count of 0 after Release shows the test held the only reference.
        EXPECT_EQ (factory->Release(), 0u);
    }

    void* other = &other;
    // The out pointer starts non-null, pointing at itself, so the test sees it cleared on refusal.
    EXPECT_EQ (qx5::windows::makeDisplayFactory (failingMaker, __uuidof (IDXGIAdapter), &other), E_NOINTERFACE);
    EXPECT_EQ (other, nullptr);
}

TEST (DisplayFactory, TheFrameworksCallGetsAFactoryItCanEnumerate)
{
    IDXGIFactory* factory = nullptr;
    ASSERT_EQ (CreateDXGIFactory (__uuidof (IDXGIFactory), (void**) &factory), S_OK);
    ASSERT_NE (factory, nullptr);
    IDXGIAdapter* adapter = nullptr;
    // The loop ends on DXGI_ERROR_NOT_FOUND and releases each adapter, so it passes on a machine
    // with none.
    for (UINT i = 0; factory->EnumAdapters (i, &adapter) != DXGI_ERROR_NOT_FOUND; ++i)
        adapter->Release();
    factory->Release();
}
