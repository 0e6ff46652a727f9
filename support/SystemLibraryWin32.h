#pragma once

#include <windows.h>

/// A library from the Windows system directory, loaded for this object's life.
class SystemLibrary
{
public:
    explicit SystemLibrary(const char* name) : m_module(LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {}
    SystemLibrary(const SystemLibrary&) = delete;
    SystemLibrary& operator=(const SystemLibrary&) = delete;
    ~SystemLibrary()
    {
        if (m_module != nullptr)
            FreeLibrary(m_module);
    }

    /// Null when the library or the function is missing.
    template <typename Function>
    Function* Find(const char* name) const
    {
        if (m_module == nullptr)
            return nullptr;
        return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(GetProcAddress(m_module, name)));
    }

private:
    HMODULE m_module;
};
