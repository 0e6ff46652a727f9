// The list of applications, and the operations on the whole PLC, which go through it.
#include "services/Applications.h"

using namespace quorvin::online;
using namespace device;

namespace
{

constexpr RTS_UI32 kTagListRange = 1;
constexpr RTS_UI32 kTagList = 0x81;
constexpr RTS_UI32 kTagListedName = 3;

constexpr RTS_UI32 kMaxApplications = 25;
constexpr RTS_UI16 kListRefused = 0x303;

constexpr RTS_UI32 kResetRemovesApplications = 2;
constexpr int kMaxResetRounds = 100;

struct ApplicationList
{
    void Read(Tag& tag)
    {
        if (tag.Id() == kTagAppResult)
        {
            const RTS_UI16 answer = tag.U16();
            if (result == PLCCOM_FAILED)
                result = answer == kListRefused ? PLCCOM_ECHO_FAILED : OkIf(answer == kPlcOk);
        }
        else if (tag.Id() == kTagListedName && ++count <= kMaxApplications)
            names.emplace_back(tag.RestAsText());
    }

    PlcComResult result = PLCCOM_FAILED;
    RTS_UI32 count = 0;
    std::vector<std::string> names;
};

ApplicationList RequestList(CPLCComBase3& plc)
{
    ApplicationList list;
    Request request = plc.NewRequest(kAppList);
    request.Begin(kTagListRange).U32(0).U32(kMaxApplications).End();
    return plc.Exchange(request).WalkInside(kTagList, [&](Tag& tag) { list.Read(tag); }) ? list : ApplicationList();
}

/// Those that only carry symbols have no state of their own.
PlcComResult ListRunnableApplications(CPLCComBase3& plc, std::vector<std::string>& names)
{
    const PlcComResult result = ListApplications(plc, names);
    std::erase_if(names, [](const std::string& name) { return name.ends_with(".__Symbols"); });
    return result;
}

/// Removing one application may take others with it, so the list is asked for each time.
PlcComResult RemoveAllApplications(CPLCComBase3& plc)
{
    std::vector<std::string> names;
    PlcComResult result = ListApplications(plc, names);
    for (int round = 0; result == PLCCOM_OK && !names.empty(); ++round)
    {
        if (round == kMaxResetRounds)
            return PLCCOM_FAILED;
        plc.ResetApplication(kResetRemovesApplications, names.front().c_str());
        result = ListApplications(plc, names);
    }
    return result;
}

} // namespace

PlcComResult quorvin::online::ListApplications(CPLCComBase3& plc, std::vector<std::string>& names)
{
    char** listed = nullptr;
    RTS_UI32 count = 0;
    const PlcComResult result = plc.GetApplicationList(&listed, &count);
    names.assign(listed, listed + (result == PLCCOM_OK ? count : 0));
    std::erase(names, "");
    return result;
}

PlcComResult CPLCComBase3::GetApplicationList(char*** pppszApplications, RTS_UI32* pulNumOfApplications)
{
    Trace(*this, "CPLCComBase3: ->GetApplicationList(): pppszApplications=%p, pulNumOfApplications=%p",
          pppszApplications, pulNumOfApplications);
    return RunOperation(*this, "GetApplicationList", [&] {
        if (pulNumOfApplications == nullptr)
            return PLCCOM_INVALID_PARAMETER;
        *pulNumOfApplications = 0;
        ApplicationList list = RequestList(*this);
        if (pppszApplications == nullptr)
        {
            *pulNumOfApplications = list.count;
            return list.result;
        }

        m_ppszApplications.assign(kMaxApplications, nullptr);
        m_applicationNames = std::move(list.names);
        std::ranges::transform(m_applicationNames, m_ppszApplications.begin(), [](auto& name) { return name.data(); });
        *pppszApplications = m_ppszApplications.data();
        *pulNumOfApplications = static_cast<RTS_UI32>(m_applicationNames.size());
        return list.count > kMaxApplications ? PLCCOM_NO_MEMORY : list.result;
    });
}

PlcComResult CPLCComBase3::GetPlcStatus(RTS_UI32* pulPlcStatus)
{
    Trace(*this, "CPLCComBase3: ->GetPlcStatus(): pPlcStatus=%p", pulPlcStatus);
    return RunOperation(*this, "GetPlcStatus", [&] {
        if (pulPlcStatus == nullptr)
            return PLCCOM_INVALID_PARAMETER;
        *pulPlcStatus = PLC_STATUS_UNKNOWN;

        std::vector<std::string> names;
        PlcComResult result = ListRunnableApplications(*this, names);
        std::optional<RTS_UI32> common;
        for (const std::string& name : names)
        {
            RTS_UI32 status = PLC_STATUS_UNKNOWN;
            KeepFirst(result, GetApplicationStatus(&status, name.c_str()));
            common = common.value_or(status) == status ? status : RTS_UI32{PLC_STATUS_UNKNOWN};
        }
        if (result == PLCCOM_OK && common)
            *pulPlcStatus = *common;
        return result;
    });
}

PlcComResult CPLCComBase3::SetPlcStatus(RTS_UI32 ulPlcStatus)
{
    Trace(*this, "CPLCComBase3: ->SetPlcStatus(): PlcStatus=%d", ulPlcStatus);
    return RunOperation(*this, "SetPlcStatus", [&] {
        std::vector<std::string> names;
        PlcComResult result = ListRunnableApplications(*this, names);
        for (const std::string& name : names)
            KeepFirst(result, SetApplicationStatus(ulPlcStatus, name.c_str()));
        return result;
    });
}

PlcComResult CPLCComBase3::ResetPlc(RTS_UI32 ulResetCommand)
{
    Trace(*this, "CPLCComBase3: ->ResetPlc(): ResetCommand=%d", ulResetCommand);
    return RunOperation(*this, "ResetPlc", [&] {
        if (ulResetCommand == kResetRemovesApplications)
            return RemoveAllApplications(*this);

        std::vector<std::string> names;
        PlcComResult result = ListApplications(*this, names);
        for (const std::string& name : names)
            KeepFirst(result, ResetApplication(ulResetCommand, name.c_str()));
        return result;
    });
}
