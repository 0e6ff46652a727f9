#include "Components/SysProcess/SysProcess.h"

#include <algorithm>
#include <set>

#include "Components/CM/ComponentFrame.h"
#include "Components/CmpSettings/CmpSettings.h"
#include "Components/SysProcess/CommandLine.h"
#include "Components/SysProcess/Process.h"
#include "support/Format.h"
#include "support/NeverDestroyed.h"
#include "support/Result.h"
#include "support/Scope.h"

using process::PriorityClass;
using process::Process;

namespace
{

constexpr char kSection[] = "SysProcess";
constexpr size_t kMaxAllowedCommandLength = 79;
constexpr size_t kMaxProgramLength = 263;
constexpr size_t kMaxDocumentNameLength = 259;
constexpr size_t kMaxDocumentParametersLength = 519;

struct PriorityBand
{
    PriorityClass priorityClass;
    RTS_UI32 last;     ///< the band begins behind the previous one
    RTS_UI32 reported; ///< what the class reads back as
    const char* settingName;
};

constexpr PriorityBand kPriorityBands[] = {
    {PriorityClass::Realtime, 63, 32, "Realtime"},
    {PriorityClass::High, 95, 64, "High"},
    {PriorityClass::Normal, 159, 128, "Normal"},
    {PriorityClass::Idle, 255, 255, "Low"},
};

// Set while the runtime starts, before other threads ask.
bool g_allowAll = false;
NeverDestroyed<std::set<std::string, std::less<>>> g_allowedCommands;

Process& ProcessOf(SysProcessHandle handle)
{
    return *static_cast<Process*>(handle);
}

RTS_RESULT StartProcess(const std::string& program, const char* parameters, RTS_UI32 flags,
                        std::unique_ptr<Process>& started)
{
    const auto commandLine = process::ExpandFirstReference('"' + program + "\" " + parameters);
    return commandLine ? Process::Start(*commandLine, flags, started) : ERR_NO_MEMORY;
}

RTS_RESULT OpenDocument(const process::CommandLine& line)
{
    const auto file = process::ExpandFirstReference(line.program);
    if (!file || file->size() > kMaxDocumentNameLength)
        return file == line.program ? ERR_BUFFER_SIZE : ERR_NO_MEMORY;
    if (line.parameters.size() > kMaxDocumentParametersLength)
        return ERR_BUFFER_SIZE;
    return OkOrFailed(process::OpenWithShell(*file, std::string(line.parameters)));
}

RTS_RESULT Execute(std::string_view command, RTS_I32& answer)
{
    if (!g_allowAll && !g_allowedCommands->contains(command))
        return ERR_NO_ACCESS;

    const auto line = process::CommandLine::Split(command);
    if (command.find('.') != std::string_view::npos && line.program.size() > kMaxProgramLength)
        return ERR_BUFFER_SIZE;
    if (line.NamesDocument())
    {
        const RTS_RESULT result = OpenDocument(line);
        answer = result == ERR_OK;
        return result;
    }

    const auto expanded = process::ExpandFirstReference(command);
    if (!expanded)
        return ERR_NO_MEMORY;
    answer = process::RunInCommandProcessor(*expanded);
    return ERR_OK;
}

} // namespace

SysProcessHandle SysProcessCreate(const char* program, const char* parameters, RTS_UI32 flags, RTS_RESULT* result)
{
    if (program == nullptr || parameters == nullptr)
        return NoHandle(result, ERR_PARAMETER);
    std::unique_ptr<Process> started;
    const RTS_RESULT outcome =
        NoThrow(ERR_NO_MEMORY, [&] { return StartProcess(program, parameters, flags, started); });
    return outcome == ERR_OK ? WithResult(started.release(), result) : NoHandle(result, outcome);
}

SysProcessHandle SysProcessGetCurrentHandle(RTS_RESULT* result)
{
    std::unique_ptr<Process> own = NoThrow(nullptr, Process::Own);
    return own ? WithResult(own.release(), result) : NoHandle(result, ERR_NO_MEMORY);
}

RTS_RESULT SysProcessFreeHandle(SysProcessHandle process)
{
    if (!IsValidHandle(process))
        return ERR_PARAMETER;
    delete &ProcessOf(process);
    return ERR_OK;
}

RTS_RESULT SysProcessResume(SysProcessHandle process)
{
    if (!IsValidHandle(process) || ProcessOf(process).IsOwn())
        return ERR_PARAMETER;
    return OkOrFailed(ProcessOf(process).Resume());
}

RTS_RESULT SysProcessTerminate(SysProcessHandle process)
{
    if (!IsValidHandle(process))
        return ERR_PARAMETER;
    if (!ProcessOf(process).Terminate())
        return ERR_FAILED;
    return ProcessOf(process).IsOwn() ? ERR_OK : SysProcessFreeHandle(process);
}

RTS_RESULT SysProcessGetState(SysProcessHandle process, RTS_I32* state)
{
    if (!IsValidHandle(process) || state == nullptr)
        return ERR_PARAMETER;
    const std::optional<bool> running = ProcessOf(process).IsRunning();
    if (running)
        *state = *running ? kProcessRunning : kProcessEnded;
    return OkOrFailed(running.has_value());
}

RTS_UI32 SysProcessGetOSId(SysProcessHandle process, RTS_RESULT* result)
{
    if (!IsValidHandle(process))
        return WithResult(ERR_PARAMETER, result, ERR_PARAMETER);
    return WithResult(ProcessOf(process).Id(), result);
}

RTS_RESULT SysProcessSetPriority(SysProcessHandle process, RTS_UI32 priority)
{
    const auto* band = std::find_if(std::begin(kPriorityBands), std::end(kPriorityBands),
                                    [priority](const PriorityBand& candidate) { return priority <= candidate.last; });
    if (!IsValidHandle(process) || band == std::end(kPriorityBands))
        return ERR_PARAMETER;
    return OkOrFailed(ProcessOf(process).SetPriority(band->priorityClass));
}

RTS_RESULT SysProcessGetPriority(SysProcessHandle process, RTS_UI32* priority)
{
    if (!IsValidHandle(process) || priority == nullptr)
        return ERR_PARAMETER;
    const std::optional<PriorityClass> priorityClass = ProcessOf(process).Priority();
    for (const PriorityBand& band : kPriorityBands)
    {
        if (band.priorityClass == priorityClass)
            *priority = band.reported;
    }
    return OkOrFailed(priorityClass.has_value());
}

RTS_RESULT SysProcessSetProcessorId(SysProcessHandle process, RTS_UI32 processor)
{
    const RTS_UI32 count = process::ProcessorCount();
    if (!IsValidHandle(process) || processor == 0 || processor > count)
        return ERR_PARAMETER;
    return OkOrFailed(count == 1 || ProcessOf(process).BindToProcessor(processor - 1));
}

RTS_I32 SysProcessExecuteCommand(const char* command, RTS_RESULT* result)
{
    if (command == nullptr)
        return WithResult(0, result, ERR_PARAMETER);
    RTS_I32 answer = 0;
    SetOptional(result, NoThrow(ERR_NO_MEMORY, [&] { return Execute(command, answer); }));
    return answer;
}

namespace
{

SysProcessHandle CreateMaybeHidden(const char* program, const char* parameters, RTS_UI32 hide, RTS_RESULT* result)
{
    return SysProcessCreate(program, parameters, hide != 0 ? kProcessHidden : 0, result);
}

RTS_RESULT GetPriorityIfWanted(SysProcessHandle process, RTS_UI32* priority)
{
    RTS_UI32 unwanted = 0;
    return SysProcessGetPriority(process, priority != nullptr ? priority : &unwanted);
}

void ConfigureOwnProcess()
{
    const std::unique_ptr<Process> own = Process::Own();
    const std::optional<std::string> basePriority = SettgFindString(kSection, "BasePriority");
    for (const PriorityBand& band : kPriorityBands)
    {
        if (basePriority == band.settingName)
            own->SetPriority(band.priorityClass);
    }
    if (RTS_I32 processor = 1; SettgGetIntValue(kSection, "ProcessorId", &processor, processor) == ERR_OK)
        SysProcessSetProcessorId(own.get(), processor);
}

void ReadAllowedCommands()
{
    g_allowAll = SettgFindString(kSection, "Command") == "AllowAll";
    for (int number = 0; !g_allowAll; ++number)
    {
        const auto command = SettgFindString(kSection, Format("%s.%d", "Command", number).c_str());
        if (!command && number > 0) // the list may begin at 0 or at 1
            return;
        if (command && command->size() <= kMaxAllowedCommandLength)
            g_allowedCommands->insert(*command);
    }
}

RTS_RESULT SysProcessHookFunction(RTS_UI32 hook, RTS_UINTPTR, RTS_UINTPTR)
{
    switch (hook)
    {
    case CH_INIT_OS:
        process::EnableSessionLaunch();
        break;
    case CH_INIT_BASE:
        return NoThrow(ConfigureOwnProcess) ? ERR_OK : ERR_NO_MEMORY;
    case CH_INIT_EVENTS:
        return NoThrow(ReadAllowedCommands) ? ERR_OK : ERR_NO_MEMORY;
    case CH_EXIT_EVENTS:
        g_allowedCommands->clear();
        g_allowAll = false;
        break;
    case CH_EXIT_OS:
        process::DisableSessionLaunch();
        break;
    default:
        break;
    }
    return ERR_OK;
}

const ApiFunctionEntry kIecFunctions[] = {
    IecRow<&CreateMaybeHidden>("sysprocesscreate", kVersion3550),
    IecRow<&SysProcessCreate>("sysprocesscreate2", kVersion3550),
    IecRow<&SysProcessExecuteCommand>("sysprocessexecutecommand", kVersion3550),
    IecRow<&SysProcessResume>("sysprocessresume", kVersion3550),
    IecRow<&SysProcessTerminate>("sysprocessterminate", kVersion3550),
    IecRow<&SysProcessGetCurrentHandle>("sysprocessgetcurrenthandle", kVersion3550),
    IecRow<&SysProcessFreeHandle>("sysprocessfreehandle", kVersion3550),
    IecRow<&SysProcessGetState>("sysprocessgetstate", kVersion3550),
    IecRow<&SysProcessSetPriority>("sysprocesssetpriority", kVersion3550),
    IecRow<&SysProcessGetOSId>("sysprocessgetosid", kVersion3550),
    IecRow<&GetPriorityIfWanted>("sysprocessgetpriority", kVersion3550),
    {},
};

const ApiFunctionEntry kFunctions[] = {
    C_ROW(SysProcessCreate),      C_ROW(SysProcessExecuteCommand),   C_ROW(SysProcessResume),
    C_ROW(SysProcessTerminate),   C_ROW(SysProcessGetCurrentHandle), C_ROW(SysProcessFreeHandle),
    C_ROW(SysProcessGetState),    C_ROW(SysProcessSetPriority),      C_ROW(SysProcessGetOSId),
    C_ROW(SysProcessGetPriority), C_ROW(SysProcessSetProcessorId),   {},
};

constinit ComponentFrame g_frame(CMPID_SysProcess, kIecFunctions, kFunctions);

RTS_RESULT SysProcessExportFunctions()
{
    return g_frame.Export();
}

} // namespace

RTS_RESULT SysProcess__Entry(ComponentInitStruct* init)
{
    return g_frame.Enter(init, {.exportFunctions = SysProcessExportFunctions, .hook = SysProcessHookFunction});
}
