#include "Components/CM/ComponentFrame.h"
#include "Components/SysSemProcess/SysSemProcess.h"

namespace
{

const ApiFunctionEntry kIecFunctions[] = {
    IecRow<&SysSemProcessCreate>("syssemprocesscreate", kVersion3550),
    IecRow<&SysSemProcessDelete>("syssemprocessdelete", kVersion3550),
    IecRow<&SysSemProcessEnter>("syssemprocessenter", kVersion3550),
    IecRow<&SysSemProcessLeave>("syssemprocessleave", kVersion3550),
    {},
};

const ApiFunctionEntry kFunctions[] = {
    C_ROW(SysSemProcessCreate), C_ROW(SysSemProcessDelete), C_ROW(SysSemProcessEnter), C_ROW(SysSemProcessLeave), {},
};

constinit ComponentFrame g_frame(CMPID_SysSemProcess, kIecFunctions, kFunctions);

RTS_RESULT SysSemProcessExportFunctions()
{
    return g_frame.Export();
}

} // namespace

RTS_RESULT SysSemProcess__Entry(ComponentInitStruct* init)
{
    return g_frame.Enter(init, {.exportFunctions = SysSemProcessExportFunctions});
}
