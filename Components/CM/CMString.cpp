#include <cstring>
#include <limits>

#include "Components/CM/CMUtils.h"
#include "Components/SysMem/SysMem.h"

RTS_RESULT CMStringCreate(CMString* string, const char* componentName, const char* text)
{
    if (string == nullptr || text == nullptr)
        return ERR_PARAMETER;

    *string = {.capacity = sizeof(string->inlineText), .flags = CMString::kCreated | CMString::kInline};
    const RTS_RESULT result = CMStringExtend(string, componentName, std::strlen(text) + 1);
    if (result != ERR_OK)
        return result;
    char* buffer = (string->flags & CMString::kInline) != 0 ? string->inlineText : string->heapText;
    return CMUtlSafeStrCpy(buffer, string->capacity, text);
}

RTS_RESULT CMStringExtend(CMString* string, const char* componentName, RTS_SIZE size)
{
    if (string == nullptr)
        return ERR_PARAMETER;
    if (size <= string->capacity)
        return ERR_OK;

    void* buffer =
        size < std::numeric_limits<RTS_UI32>::max() ? SysMemAllocData(componentName, size, nullptr) : nullptr;
    if (buffer == nullptr)
        return ERR_NO_MEMORY;
    CMStringDelete(string, componentName);
    string->heapText = static_cast<char*>(buffer);
    string->capacity = static_cast<RTS_UI32>(size);
    string->flags = CMString::kCreated | CMString::kOwnsHeap;
    return ERR_OK;
}

RTS_RESULT CMStringDelete(CMString* string, const char* componentName)
{
    if (string == nullptr)
        return ERR_PARAMETER;
    if ((string->flags & CMString::kOwnsHeap) != 0)
        SysMemFreeData(componentName, string->heapText);
    *string = {};
    return ERR_OK;
}
