#include "client/RuntimeBase.h"

#include <string_view>

#include "Components/CmpLog/CmpLog.h"
#include "Components/CmpQuorvin/CmpQuorvin.h"
#include "Components/SysTask/Task.h"
#include "client/ComponentTable.h"
#include "support/NeverDestroyed.h"
#include "support/Text.h"

namespace
{

constexpr char kDefaultSettingsFile[] = "Quorvin.ini";
constexpr RTS_UI32 kCycleSleepMs = 10;
constexpr RTS_UI32 kFirstCycleTimeoutMs = 20000;
constexpr RTS_UI32 kFirstCyclePollMs = 4;
constexpr RTS_UI32 kIdleTaskExitTimeoutMs = 2000;

/// Makes start and stop exclusive, and guards the three below.
constinit Mutex g_mutex;
constinit RTS_I32 g_users = 0;
constinit char g_settingsFile[256] = "";
constinit NeverDestroyed<Task> g_idleTask;

void QuorvinIdleTask(const TaskContext& self)
{
    do
        CMCallHook(CH_COMM_CYCLE, 0, 0, 0);
    while (self.Sleep(kCycleSleepMs));
}

RTS_RESULT StartCommunicationCycle()
{
    if (const RTS_RESULT result = g_idleTask->Start("QuorvinIdle", kTaskPriorityNormal, QuorvinIdleTask);
        result != ERR_OK)
        return result;

    const Deadline deadline(kFirstCycleTimeoutMs);
    while (CmpQuorvinGetRuntimeState() == ERR_NOT_INITIALIZED && !deadline.Passed())
        SysTaskWaitSleep(RTS_INVALID_HANDLE, kFirstCyclePollMs);
    if (CmpQuorvinGetRuntimeState() == ERR_OK)
        return ERR_OK;

    g_idleTask->StopOrTerminate(kIdleTaskExitTimeoutMs);
    return ERR_FAILED;
}

RTS_RESULT ExitRuntime()
{
    const RTS_RESULT result = CMExit();
    g_settingsFile[0] = '\0';
    return result;
}

} // namespace

RTS_RESULT SetRuntimeIniFile(const char* fileName)
{
    const std::string_view name = TextOrEmpty(fileName);
    if (name.empty() || name.size() >= sizeof(g_settingsFile))
        return ERR_PARAMETER;
    const std::lock_guard lock(g_mutex);
    CopyText(g_settingsFile, name);
    return ERR_OK;
}

RTS_RESULT StartRuntimeBase()
{
    const std::lock_guard lock(g_mutex);
    if (g_users > 0)
    {
        ++g_users;
        return ERR_OK;
    }

    if (g_settingsFile[0] == '\0')
        CopyText(g_settingsFile, kDefaultSettingsFile);
    RTS_RESULT result = CMInit2(g_settingsFile, kStaticComponents, kInitSettingsOptional);
    if (result == ERR_OK)
        result = StartCommunicationCycle();
    if (result == ERR_OK)
    {
        g_users = 1;
        return ERR_OK;
    }

    CmpQuorvinSetRuntimeState(result);
    LogAdd(STD_LOGGER, CMPID_CmpQuorvin, LOG_ERROR, result, 0, "ERROR Quorvin: CMInit or SysTaskCreate failed!");
    ExitRuntime();
    return result;
}

RTS_RESULT StopRuntimeBase()
{
    const std::lock_guard lock(g_mutex);
    if (g_users == 0 || --g_users > 0)
        return ERR_OK;
    g_idleTask->StopOrTerminate(kIdleTaskExitTimeoutMs);
    return ExitRuntime();
}

namespace quorvin
{

RuntimeUse::RuntimeUse() : m_counted(StartRuntimeBase() == ERR_OK) {}

RuntimeUse::~RuntimeUse()
{
    if (m_counted)
        StopRuntimeBase();
}

bool RuntimeUse::Running()
{
    if (!m_counted)
    {
        const std::lock_guard lock(g_mutex);
        if (g_users > 0 && !m_counted.exchange(true))
            ++g_users;
    }
    return m_counted && CmpQuorvinGetRuntimeState() == ERR_OK;
}

} // namespace quorvin
