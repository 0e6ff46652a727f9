// What the PLC tells about a project and about an application.
#include <array>

#include "services/Applications.h"
#include "support/HostMemory.h"

using namespace quorvin::online;
using namespace device;

namespace
{

/// The tag of each text of a record.
using TextTags = std::array<RTS_UI32, PLC_INFO_TEXT_COUNT>;

constexpr RTS_UI32 kTagProjectInfo = 0x88;
constexpr TextTags kProjectTextTags = {1, 7, 2, 4, 5};

constexpr RTS_UI32 kTagAppInfo = 0x87;
constexpr TextTags kAppTextTags = {1, 2, 4, 5, 6};
constexpr RTS_UI32 kTagAppNumber = 3;

/// False for a tag that is none of the texts.
bool ReadText(Tag& tag, const TextTags& tags, std::span<char*, PLC_INFO_TEXT_COUNT> texts)
{
    const auto index = static_cast<size_t>(std::ranges::find(tags, tag.Id()) - tags.begin());
    if (index == tags.size())
        return false;
    ReplaceText(texts[index], tag.RestAsText());
    return true;
}

bool IsError(Tag& tag)
{
    return tag.Id() == TAG_ERROR && tag.U16() != kPlcOk;
}

} // namespace

/// An error behind the texts leaves no record, yet is no failure: that would end the connection.
PlcComResult CPLCComBase3::ReadProjectInfo(const char* pszApplication)
{
    FreeProjectInfo();
    m_pPrjInfo = new PlcProjectInfo{};

    bool informed = false;
    Request request = NewRequest(kProjectInfo);
    WriteApplicationName(request, pszApplication);
    const bool answered = Exchange(request).WalkInside(kTagProjectInfo, [&](Tag& tag) {
        if (IsError(tag))
            FreeProjectInfo();
        else if (m_pPrjInfo != nullptr && ReadText(tag, kProjectTextTags, m_pPrjInfo->pszTexts))
            informed = true;
    });
    return OkIf(answered && informed);
}

/// Here an error counts as an answer wherever it stands.
PlcComResult CPLCComBase3::ReadAppInfo(const char* pszApplication)
{
    FreeAppInfo();
    m_pAppInfo = new PlcAppInfo{};

    bool informed = false;
    Request request = NewRequest(kAppInfo);
    WriteApplicationName(request, pszApplication);
    const bool answered = Exchange(request).WalkInside(kTagAppInfo, [&](Tag& tag) {
        if (IsError(tag) || m_pAppInfo == nullptr)
            FreeAppInfo();
        else if (tag.Id() == kTagAppNumber)
            m_pAppInfo->ulNumber = tag.U32();
        else if (!ReadText(tag, kAppTextTags, m_pAppInfo->pszTexts))
            return;
        informed = true;
    });
    return OkIf(answered && informed);
}

PlcComResult CPLCComBase3::GetPrjInfo3(const char* pszApplication, PlcProjectInfo** ppPrjInfo)
{
    Trace(*this, "CPLCComBase3: ->GetPrjInfo3(): ppPrjInfo=%p", ppPrjInfo);
    return RunOperation(*this, "GetPrjInfo3", [&] {
        if (ppPrjInfo == nullptr)
            return PLCCOM_INVALID_PARAMETER;
        *ppPrjInfo = nullptr;
        const PlcComResult result = ReadProjectInfo(pszApplication);
        if (result == PLCCOM_OK)
            *ppPrjInfo = m_pPrjInfo;
        return result;
    });
}

PlcComResult CPLCComBase3::GetProjectInfo(PlcProjectInfo** ppPrjInfo)
{
    return GetPrjInfo3(nullptr, ppPrjInfo);
}

PlcComResult CPLCComBase3::GetAppInfo(const char* pszApplication, PlcProjectInfo** ppPrjInfo, PlcAppInfo** ppAppInfo)
{
    Trace(*this, "CPLCComBase3: ->GetAppInfo(): pszApplication=%p, ppPrjInfo=%p, ppAppInfo=%p", pszApplication,
          ppPrjInfo, ppAppInfo);
    return RunOperation(*this, "GetAppInfo", [&] {
        if (pszApplication == nullptr || (ppPrjInfo == nullptr && ppAppInfo == nullptr))
            return PLCCOM_INVALID_PARAMETER;
        SetOptional(ppAppInfo, nullptr);

        // The name may be a text of a record that is about to be freed.
        const std::string name = pszApplication;
        PlcComResult result = ppPrjInfo != nullptr ? GetPrjInfo3(name.c_str(), ppPrjInfo) : PLCCOM_OK;
        if (result != PLCCOM_OK || ppAppInfo == nullptr)
            return result;
        result = ReadAppInfo(name.c_str());
        if (result == PLCCOM_OK)
            *ppAppInfo = m_pAppInfo;
        return result;
    });
}
