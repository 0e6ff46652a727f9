#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace quorvin::test
{
/// Another maker's library with a PLC behind it. The loadable module, from tests/modules, decides which functions are
/// exported and hands their calls to this object. A function without a handler only succeeds.
///
/// The PLC starts with project 1: .Counter (DINT), .Message (STRING of 21 bytes) and .Running (a bit).
class StandIn
{
public:
    using Word = uintptr_t;

    struct Arguments
    {
        uint32_t Number(size_t index) const { return static_cast<uint32_t>(words[index]); }

        template <typename T>
        T* Pointer(size_t index) const
        {
            return reinterpret_cast<T*>(words[index]);
        }

        std::vector<Word> words;
    };

    using Handler = std::function<Word(const Arguments&)>;

    struct Variable
    {
        std::string name;
        std::string type;
        uint32_t size;
        std::string value = std::string(size != 0 ? size : 1, '\0');
    };

    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    /// For PlcConfig.pszDllDirectory.
    const std::string& Directory() const { return m_directory; }

    /// Replaces what a function does.
    void On(const std::string& function, Handler handler);
    void Answer(const std::string& function, Word result);

    size_t Calls(const std::string& function) const;
    Arguments LastCall(const std::string& function) const;

    void LoadProject(uint32_t id, std::vector<Variable> variables);
    std::string Value(const std::string& name);
    void SetValue(const std::string& name, const std::string& value);

protected:
    /// Installs the module `<library><version>` under the library's own name, in a folder of its own.
    StandIn(const std::string& library, int version);
    ~StandIn();

    /// Null for an unknown name.
    Variable* Find(const std::string& name);

    mutable std::recursive_mutex m_mutex; ///< held while a handler runs
    uint32_t m_projectId = 1;
    std::vector<Variable> m_variables;

private:
    static Word Receive(void* standIn, const char* function, const Word* arguments, unsigned count);

    std::string m_directory;
    std::string m_path;
    void* m_module;
    std::map<std::string, Handler> m_handlers;
    std::map<std::string, size_t> m_calls;
    std::map<std::string, Arguments> m_lastCalls;
};

/// A pointer as a function's result.
inline StandIn::Word AsWord(const void* pointer)
{
    return reinterpret_cast<StandIn::Word>(pointer);
}

namespace standin
{
/// On Windows also for all others who loaded it, as the next case could not load another file of that name.
void Unload(void* module, const std::string& path);

void PostToWindow(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
} // namespace standin
} // namespace quorvin::test
