#include "Components/CM/ComponentFrame.h"

static_assert(sizeof(ComponentInitStruct) == 15 * sizeof(void*));

RTS_UI32 CmpGetVersion()
{
    return kVersion3560;
}

RTS_RESULT ComponentFrame::Enter(ComponentInitStruct* init, const ComponentFunctions& functions)
{
    if (init == nullptr)
        return ERR_PARAMETER;

    init->cmpId = m_id;
    init->exportFunctions = functions.exportFunctions;
    init->importFunctions = functions.importFunctions;
    init->getVersion = CmpGetVersion;
    init->createInstance = functions.createInstance;
    init->deleteInstance = functions.deleteInstance;
    init->hook = functions.hook;
    m_manager = init->manager;
    return ERR_OK;
}

RTS_RESULT ComponentFrame::Enter(ComponentInitStruct* init, const ComponentFunctions& functions, ClassId classId)
{
    const RTS_RESULT result = Enter(init, functions);
    if (result == ERR_OK && m_manager.registerClass != nullptr)
        m_manager.registerClass(m_id, classId);
    return result;
}

RTS_RESULT ComponentFrame::Export() const
{
    if (m_manager.registerApi == nullptr)
        return ERR_NOT_INITIALIZED;

    const RTS_RESULT result = m_manager.registerApi(m_iecFunctions, nullptr, /*bExternal=*/1, m_id);
    return result != ERR_OK ? result : m_manager.registerApi(m_functions, nullptr, /*bExternal=*/0, m_id);
}
