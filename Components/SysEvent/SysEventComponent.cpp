#include "Components/CM/ComponentFrame.h"
#include "Components/SysEvent/SysEvent.h"

namespace
{

const ApiFunctionEntry kIecFunctions[] = {
    IecRow<&SysEventCreate>("syseventcreate", kVersion3550),
    IecRow<&SysEventDelete>("syseventdelete", kVersion3550),
    IecRow<&SysEventSet>("syseventset", kVersion3550),
    IecRow<&SysEventWait>("syseventwait", kVersion3550),
    {},
};

const ApiFunctionEntry kFunctions[] = {
    C_ROW(SysEventCreate), C_ROW(SysEventDelete), C_ROW(SysEventSet), C_ROW(SysEventWait), {},
};

constinit ComponentFrame g_frame(CMPID_SysEvent, kIecFunctions, kFunctions);

RTS_RESULT SysEventExportFunctions()
{
    return g_frame.Export();
}

} // namespace

RTS_RESULT SysEvent__Entry(ComponentInitStruct* init)
{
    return g_frame.Enter(init, {.exportFunctions = SysEventExportFunctions});
}
