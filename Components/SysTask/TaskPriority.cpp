// From the runtime's priorities to those of Windows. Linux only stores them.
#include <algorithm>
#include <iterator>
#include <optional>

#include "Components/CmpSettings/CmpSettings.h"
#include "Components/SysTask/TaskList.h"

using systask::Record;
using systask::WithTask;

namespace
{

struct PriorityClass
{
    const char* baseKey;
    const char* endKey;
    RTS_I32 defaultOsPriority;
};

constexpr RTS_UI32 kPrioritiesPerClass = 32;
constexpr PriorityClass kClasses[] = {
    {"OSPriority.System.Base", "OSPriority.System.End", 15},
    {"OSPriority.Realtime.Base", "OSPriority.Realtime.End", 2},
    {"OSPriority.High.Base", "OSPriority.High.End", 1},
    {"OSPriority.AboveNormal.Base", "OSPriority.AboveNormal.End", 0},
    {"OSPriority.Normal.Base", "OSPriority.Normal.End", -1},
    {"OSPriority.BelowNormal.Base", "OSPriority.BelowNormal.End", -2},
    {"OSPriority.Low.Base", "OSPriority.Low.End", -2},
    {"OSPriority.Lowest.Base", "OSPriority.Lowest.End", -15},
};

std::optional<RTS_I32> Setting(const char* key)
{
    RTS_I32 value = 0;
    return SettgGetIntValue("SysTask", key, &value, 0) == ERR_OK ? std::optional(value) : std::nullopt;
}

std::optional<RTS_I32> FromEvent(SysTaskHandle task, RTS_UI32 priority)
{
    constexpr RTS_UI16 kParameterId = 2;
    const auto preset = static_cast<RTS_I32>(priority);
    SysTaskPriorityEventParam param{task, priority, preset, ERR_NOT_SUPPORTED};
    systask::g_priorityEvent.Post(kParameterId, 1, &param);
    return param.result == ERR_OK && param.osPriority != preset ? std::optional(param.osPriority) : std::nullopt;
}

std::optional<RTS_I32> FromSettings(RTS_UI32 priority)
{
    if (priority / kPrioritiesPerClass >= std::size(kClasses))
        return std::nullopt;
    const PriorityClass& keys = kClasses[priority / kPrioritiesPerClass];
    const std::optional<RTS_I32> base = Setting(keys.baseKey);
    if (!base)
        return std::nullopt;
    const RTS_I64 osPriority = RTS_I64{*base} + priority % kPrioritiesPerClass;
    return static_cast<RTS_I32>(std::min<RTS_I64>(osPriority, Setting(keys.endKey).value_or(INT32_MAX)));
}

RTS_I32 DefaultOsPriority(RTS_UI32 priority)
{
    return kClasses[std::min<size_t>(priority / kPrioritiesPerClass, std::size(kClasses) - 1)].defaultOsPriority;
}

} // namespace

RTS_I32 SysTaskGetConfiguredPriority2(SysTaskHandle task, RTS_UI32 priority, RTS_RESULT* result)
{
    std::optional<RTS_I32> configured = FromEvent(task, priority);
    if (!configured)
        configured = FromSettings(priority);
    return WithResult(configured.value_or(static_cast<RTS_I32>(priority)), result, configured ? ERR_OK : ERR_FAILED);
}

RTS_I32 SysTaskGetConfiguredPriority(RTS_UI32 priority, RTS_RESULT* result)
{
    return SysTaskGetConfiguredPriority2(RTS_INVALID_HANDLE, priority, result);
}

RTS_RESULT SysTaskSetPriority(SysTaskHandle task, RTS_UI32 priority)
{
    return WithTask(task, [&](Record& record) {
        record.priority = priority;
        RTS_RESULT configured = ERR_FAILED;
        const RTS_I32 osPriority = SysTaskGetConfiguredPriority2(task, priority, &configured);
        record.osPriority = configured == ERR_OK ? osPriority : DefaultOsPriority(priority);
        return record.thread.SetPriority(record.osPriority);
    });
}

RTS_RESULT SysTaskGetPriority(SysTaskHandle task, RTS_UI32* priority)
{
    const systask::RecordPtr record = systask::Find(task);
    if (!record || priority == nullptr)
        return ERR_PARAMETER;
    *priority = record->priority;
    return ERR_OK;
}

RTS_RESULT SysTaskGetOSPriority(SysTaskHandle task, RTS_I32* osPriority)
{
    const systask::RecordPtr record = systask::Find(task);
    if (!record || osPriority == nullptr)
        return ERR_PARAMETER;
    *osPriority = record->osPriority;
    return ERR_OK;
}
