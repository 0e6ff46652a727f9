#include "arti/symbols/SymbolTableMan.h"

#include <utility>

#include "Components/CmpLog/CmpLog.h"
#include "Components/CmpQuorvin/CmpQuorvin.h"
#include "support/NeverDestroyed.h"
#include "support/Scope.h"

namespace quorvin::arti
{
namespace
{

constexpr size_t kMaxRecords = 200;

constexpr LoggerOptions kOwnLoggerOptions{
    .name = "SymARTI",
    .enable = 1,
    .options = kLogReadable | kLogStampRtcHighRes | kLogDumpAlways | kLogTypeNormal,
    .filter = kLogAllClasses,
    .maxEntries = 100,
    .maxFileSize = 1000000,
    .maxFiles = 5,
};

constinit Mutex g_instanceMutex;
constinit NeverDestroyed<std::shared_ptr<SymbolTableMan>> g_instance;

/// Has a manager exist whenever the runtime runs.
class SymbolTableManHolder
{
public:
    SymbolTableManHolder() noexcept { CmpQuorvinRegisterHookCallback(OnHook); }

private:
    static RTS_RESULT OnHook(RTS_UI32 hook, RTS_UINTPTR /*param1*/, RTS_UINTPTR /*param2*/)
    {
        if (hook == CH_INIT_EVENTS)
            Replace(NoThrow(nullptr, [] { return std::make_shared<SymbolTableMan>(); }));
        else if (hook == CH_EXIT_EVENTS)
            Replace(nullptr);
        return ERR_OK;
    }

    /// The old manager goes once the lock is free again.
    static void Replace(std::shared_ptr<SymbolTableMan> manager)
    {
        const std::lock_guard lock(g_instanceMutex);
        g_instance->swap(manager);
    }
};

const SymbolTableManHolder g_holder;

} // namespace

SymbolTableMan::~SymbolTableMan()
{
    if (m_ownLogger != RTS_INVALID_HANDLE)
        LogDelete(m_ownLogger);
}

std::shared_ptr<SymbolTableMan> SymbolTableMan::Instance()
{
    const std::lock_guard lock(g_instanceMutex);
    return *g_instance;
}

std::shared_ptr<SymChannelRecord> SymbolTableMan::GetSymbolList(ARTIChannel channel)
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_records.find(channel);
    return found != m_records.end() ? found->second : nullptr;
}

std::shared_ptr<SymChannelRecord> SymbolTableMan::AddRecord(ARTIChannel channel)
{
    RemoveRecord(channel);
    auto record = std::make_shared<SymChannelRecord>();
    record->channel = channel;
    record->bufferSize = ARTIGetCommBufferSize(channel);

    const std::lock_guard lock(m_mutex);
    if (record->bufferSize < 0 || m_records.size() >= kMaxRecords)
        return nullptr;
    return m_records[channel] = std::move(record);
}

void SymbolTableMan::RemoveRecord(ARTIChannel channel)
{
    const std::lock_guard lock(m_mutex);
    if (const auto removed = m_records.extract(channel))
        removed.mapped()->closed = true;
}

void SymbolTableMan::SetLogger(RTS_HANDLE logger)
{
    if (logger != RTS_INVALID_HANDLE)
        m_logger = logger;
    else if (m_logger == RTS_INVALID_HANDLE)
        m_logger = m_ownLogger = LogCreate(&kOwnLoggerOptions, nullptr); // racing threads get the same one, by its name
}

std::optional<std::string> SymbolTableMan::SymbolFilePath()
{
    const std::lock_guard lock(m_mutex);
    return m_symbolFilePath;
}

void SymbolTableMan::SetSymbolFilePath(const char* path)
{
    const std::lock_guard lock(m_mutex);
    m_symbolFilePath = path != nullptr ? std::optional<std::string>(path) : std::nullopt;
}

} // namespace quorvin::arti
