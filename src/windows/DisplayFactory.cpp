/*
 * Supplies the program's CreateDXGIFactory. It asks for Windows' own factory from dxgi.dll, which
 * is looked up only once, and when that function is missing, fails, or returns no object, it
 * returns a FactoryWithoutAdapters instead. That class implements IDXGIFactory with its own
 * reference count: adapter enumeration finds nothing at the first index, creation calls report
 * unsupported, and window association is accepted and ignored.
 */
#include "windows/DisplayFactory.h"

#include <dxgi.h>

namespace qx5::windows
{
    namespace
    {
        // A DXGI factory that knows no adapters: enumerations end at once, and nothing is created.
        class FactoryWithoutAdapters final : public IDXGIFactory
        {
        public:
            HRESULT STDMETHODCALLTYPE QueryInterface (REFIID id, void** object) override
            {
                if (object == nullptr)
                    return E_POINTER;
                // Only these three interfaces are handed out. Following COM's rule, the caller
                // receives a reference of its own through AddRef.
                if (id == __uuidof (IUnknown) || id == __uuidof (IDXGIObject) || id == __uuidof (IDXGIFactory))
                {
                    AddRef();
                    *object = static_cast<IDXGIFactory*> (this);
                    return S_OK;
                }
                *object = nullptr;
                return E_NOINTERFACE;
            }

            // Interlocked, so references may be taken and dropped from any thread.
            ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG) InterlockedIncrement (&references); }

            // The object deletes itself when the last reference is released.
            ULONG STDMETHODCALLTYPE Release() override
            {
                const auto left = InterlockedDecrement (&references);
                if (left == 0)
                    delete this;
                return (ULONG) left;
            }

            HRESULT STDMETHODCALLTYPE SetPrivateData (REFGUID, UINT, const void*) override { return E_NOTIMPL; }
            HRESULT STDMETHODCALLTYPE SetPrivateDataInterface (REFGUID, const IUnknown*) override { return E_NOTIMPL; }
            HRESULT STDMETHODCALLTYPE GetPrivateData (REFGUID, UINT*, void*) override { return DXGI_ERROR_NOT_FOUND; }

            HRESULT STDMETHODCALLTYPE GetParent (REFIID, void** parent) override
            {
                if (parent != nullptr)
                    *parent = nullptr;
                return E_NOINTERFACE;
            }

            // Reports not found for every index, so a caller's loop over adapters stops at index
            // 0.
            HRESULT STDMETHODCALLTYPE EnumAdapters (UINT, IDXGIAdapter** adapter) override
            {
                if (adapter != nullptr)
                    *adapter = nullptr;
                return DXGI_ERROR_NOT_FOUND;
            }

            HRESULT STDMETHODCALLTYPE MakeWindowAssociation (HWND, UINT) override { return S_OK; }

            HRESULT STDMETHODCALLTYPE GetWindowAssociation (HWND* window) override
            {
                if (window == nullptr)
                    return DXGI_ERROR_INVALID_CALL;
                *window = nullptr;
                return S_OK;
            }

            HRESULT STDMETHODCALLTYPE CreateSwapChain (IUnknown*, DXGI_SWAP_CHAIN_DESC*, IDXGISwapChain** chain) override
            {
                if (chain != nullptr)
                    *chain = nullptr;
                return DXGI_ERROR_UNSUPPORTED;
            }

            HRESULT STDMETHODCALLTYPE CreateSoftwareAdapter (HMODULE, IDXGIAdapter** adapter) override
            {
                if (adapter != nullptr)
                    *adapter = nullptr;
                return DXGI_ERROR_UNSUPPORTED;
            }

        private:
            // Starts at one, the reference held by whoever created the object.
            LONG references = 1;
        };

        HRESULT WINAPI windowsOwnFactory (REFIID interfaceId, void** factory)
        {
            // Runs once, on first use. Because the library is looked up by name, the result is
            // Windows' own function and not the one exported below.
            static const auto make = [] {
                const auto dxgi = LoadLibraryW (L"dxgi.dll");
                return dxgi != nullptr ? (FactoryMaker) (void*) GetProcAddress (dxgi, "CreateDXGIFactory") : nullptr;
            }();
            return make != nullptr ? make (interfaceId, factory) : DXGI_ERROR_UNSUPPORTED;
        }
    }

    HRESULT makeDisplayFactory (FactoryMaker make, REFIID interfaceId, void** factory)
    {
        if (factory == nullptr)
            return E_POINTER;

        *factory = nullptr;
        // Succeeds only when make both reports success and returns an object. The output is
        // cleared again after a failure, because a failing make may have written to it.
        if (make != nullptr && SUCCEEDED (make (interfaceId, factory)) && *factory != nullptr)
            return S_OK;

        *factory = nullptr;
        auto* const standIn = new FactoryWithoutAdapters;
        // QueryInterface takes the caller's reference and Release drops the creation one: the
        // count goes 1, 2, 1. For an unsupported interface the count goes from 1 to 0, the object
        // is deleted, and the caller gets E_NOINTERFACE with a null pointer.
        const auto result = standIn->QueryInterface (interfaceId, factory);
        standIn->Release();
        return result;
    }
}

// The framework's one call for a DXGI factory lands here rather than in Windows' import library.
extern "C" HRESULT WINAPI CreateDXGIFactory (REFIID interfaceId, void** factory)
{
    // Uses Windows' function first and falls back to the adapterless factory.
    return qx5::windows::makeDisplayFactory (qx5::windows::windowsOwnFactory, interfaceId, factory);
}
