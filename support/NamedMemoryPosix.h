#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

/// POSIX shared memory with the lifetime of a Windows named object: it exists while some process holds it. What a
/// crashed process has left behind counts as absent. Every user of the machine may open it.
class NamedMemory
{
public:
    /// Prepares new, zero-filled memory before any other process can see it.
    using Initializer = std::function<void(void* data)>;

    /// Opens the memory, whatever its size, or creates it with `size` bytes; null on failure. Each `kind` is a name
    /// space of its own.
    static std::unique_ptr<NamedMemory> OpenOrCreate(std::string_view kind, std::string_view name, size_t size,
                                                     const Initializer& initialize = {});

    /// Null when no process holds it.
    static std::unique_ptr<NamedMemory> Open(std::string_view kind, std::string_view name);

    NamedMemory(const NamedMemory&) = delete;
    NamedMemory& operator=(const NamedMemory&) = delete;
    ~NamedMemory();

    void* Data() const { return m_data; }
    size_t Size() const { return m_size; }
    bool Created() const { return m_created; }

    /// Leaves the addresses valid after this object has gone.
    void KeepMapped() { m_keepMapped = true; }

private:
    NamedMemory(std::string_view kind, std::string_view name);

    bool OpenGated(bool mayCreate);
    bool HeldByOthers() const;
    bool Reset(size_t size);
    bool Map();

    std::string m_path;
    int m_file = -1;
    void* m_data = nullptr;
    size_t m_size = 0;
    bool m_created = false;
    bool m_keepMapped = false;
};
