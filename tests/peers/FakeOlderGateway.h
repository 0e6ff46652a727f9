#pragma once

#include <deque>
#include <list>
#include <optional>
#include <set>

#include "tests/peers/StandIn.h"

namespace quorvin::test
{
/// Stands in for Pelmor, in the versions 1 (completions go to a window) to 4. It serves one channel at a time, echoes
/// raw services, and fails the test when a handle is misused or left over.
class FakeOlderGateway : public StandIn
{
public:
    static constexpr uint32_t kChannel = 7;
    static constexpr uint32_t kConnection = 3;
    static constexpr uint32_t kPlcBufferSize = 512;

#pragma pack(push, 1)
    struct Notification
    {
        uint16_t kind;
        uint32_t value = 0;
    };
#pragma pack(pop)

    /// What the library has been told.
    struct Settings
    {
        uint32_t kind = 0;
        std::string block;
        std::string password;
        std::string device;
        std::map<std::string, std::string> parameters; ///< by name, or by "#" and the id
        std::map<uint32_t, uint32_t> keys;
    };

    explicit FakeOlderGateway(int version = 4);
    ~FakeOlderGateway();

    /// The next request is answered by these, one after the other, in place of its completion.
    void Script(std::deque<Notification> notifications);

    /// Notifies now, without a request.
    void Notify(std::deque<Notification> notifications);

    /// The next raw service gets this in place of its echo.
    void ReplyWith(std::string reply);

    Settings Told() const;

private:
#pragma pack(push, 1)
    struct Symbol
    {
        const char* name;
        const char* type;
        uint16_t area;
        uint32_t offset;
        uint32_t size;
        uint16_t access;
    };
#pragma pack(pop)

    struct List
    {
        std::vector<std::string> names;
        std::vector<std::vector<char>> records;
        std::vector<char*> pointers;
    };

    void ServeConfiguration();
    void ServeSession();
    void ServeSymbols();
    void ServeVariables();

    Word NewHandle();
    Word Complete(uint32_t value = 0);
    void Signal();
    void FillSymbols(Symbol*** symbols, uint32_t* count);
    void Read(List& list);
    bool Write(const std::vector<std::string>& names, const char* const* values);

    Settings m_told;
    std::string m_parameter;
    std::set<Word> m_handles;
    Word m_lastHandle = 0;

    void* m_event = nullptr;
    void* m_window = nullptr;
    std::optional<std::deque<Notification>> m_script;
    std::deque<Notification> m_pending;
    Notification m_current{};
    std::optional<std::string> m_nextReply;
    std::string m_reply;
    bool m_written = false;

    uint32_t m_loadedProjectId = 0;
    std::vector<Variable> m_loaded;
    std::vector<Symbol> m_symbols;
    std::vector<Symbol*> m_symbolPointers;
    std::list<List> m_lists;
};
} // namespace quorvin::test
