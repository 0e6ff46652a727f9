// Telling the library where the gateway and the PLC are: from the configuration, or through the library's dialog.
#include <bit>
#include <cstdlib>
#include <string>
#include <utility>

#include "arti/gateway/PLCComGateway.h"
#include "support/ByteReader.h"
#include "support/Format.h"
#include "support/HostMemory.h"
#include "support/Scope.h"

using namespace quorvin::arti;

namespace
{

constexpr char kTcpName[] = "Tcp/Ip";
constexpr char kLocalName[] = "Local";

/// Owns a handle of the library, which may be null.
class Owned
{
public:
    using Destroy = ModuleFunction<void(RTS_HANDLE)>;

    Owned(RTS_HANDLE handle, Destroy destroy) : m_handle(handle), m_destroy(destroy) {}
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned()
    {
        if (m_handle != nullptr)
            m_destroy(m_handle);
    }

    explicit operator bool() const { return m_handle != nullptr; }
    RTS_HANDLE Get() const { return m_handle; }

private:
    RTS_HANDLE m_handle;
    Destroy m_destroy;
};

/// The form in which the library takes a password.
std::string Scrambled(std::string password)
{
    constexpr size_t kRotations = 7;
    for (size_t i = 0; i < password.size(); ++i)
        password[i] =
            static_cast<char>(std::rotl(static_cast<RTS_UI8>(password[i]), static_cast<int>(i % kRotations) + 1));
    return password;
}

/// A name that is a number stands for the parameter's id.
RTS_HANDLE FindParameterDesc(const PelmorLibrary& library, RTS_HANDLE desc, const char* name)
{
    char* end = nullptr;
    const long id = std::strtol(name, &end, 0);
    if (end != name && *end == '\0' && id >= 0)
        return library.PelmDevDescGetParameterById(desc, static_cast<RTS_UI32>(std::min<long>(id, INT32_MAX)), 0);
    return library.PelmDevDescGetParameterByName(desc, name, 0);
}

void SetParameter(const PelmorLibrary& library, RTS_HANDLE desc, const char* name, const PlcParameterDesc& value)
{
    const Owned parameterDesc(FindParameterDesc(library, desc, name), library.PelmParamDescDestroy);
    if (!parameterDesc)
        return;
    const Owned parameter(library.PelmParamDescGetParameter(parameterDesc.Get()), library.PelmParamDestroy);

    char number[sizeof "4294967295"];
    FormatTo(number, "%lu", value.value.ulValue);
    const char* text = value.ulType == PLC_PARAMETER_TEXT ? value.value.pszValue : number;
    if (parameter && text != nullptr)
        library.PelmParamSetValue(parameter.Get(), text);
}

/// From the form that PelmClientSaveGP writes. Whatever the form is too short for stays absent.
std::unique_ptr<GatewayConnection> ParseSavedParams(ByteView saved)
{
    ByteReader in(saved);
    auto gwc = std::make_unique<GatewayConnection>();
    const auto readText = [&in](char*& field) {
        if (const std::string_view text = in.TerminatedText(); in.Ok())
            ReplaceText(field, text);
    };

    in.Skip(sizeof(RTS_UI32));
    const RTS_UI32 kind = in.U32();
    if (kind == PELM_GATEWAY_TCP || kind == PELM_GATEWAY_LOCAL)
        ReplaceText(gwc->pszDeviceName, kind == PELM_GATEWAY_TCP ? kTcpName : kLocalName);
    if (kind == PELM_GATEWAY_LOCAL)
        return gwc;

    if (const bool hasAddress = in.U32() != 0; hasAddress)
    {
        if (const RTS_UI16 port = in.U16(); in.Ok())
            gwc->ulPort = port;
        in.Skip(sizeof(RTS_UI16));
        readText(gwc->pszAddress);
    }
    readText(gwc->pszPassword);
    return gwc;
}

} // namespace

void CPLCComGateway::SetGatewayParams(const GatewayConnection* gwc)
{
    const bool hasPassword = gwc != nullptr && gwc->pszPassword != nullptr;
    const std::string scrambled = hasPassword ? Scrambled(gwc->pszPassword) : "";
    const char* password = hasPassword ? scrambled.c_str() : nullptr;

    if (gwc == nullptr || EqualsIgnoringCase(TextOrEmpty(gwc->pszDeviceName), kLocalName))
    {
        m_library.PelmClientSetGP(&m_gatewayParams, PELM_GATEWAY_LOCAL, 0, nullptr, password);
    }
    else if (gwc->pszDeviceName == nullptr || EqualsIgnoringCase(gwc->pszDeviceName, kTcpName))
    {
        PelmTcpBlock block{static_cast<RTS_UI16>(gwc->ulPort), static_cast<RTS_UI16>(gwc->ulPort + 1), {}};
        CopyText(block.szAddress, TextOrEmpty(gwc->pszAddress));
        m_library.PelmClientSetGP(&m_gatewayParams, PELM_GATEWAY_TCP, sizeof block, &block, password);
    }
}

bool CPLCComGateway::FetchDeviceDesc(const PlcDeviceDesc& device)
{
    const Owned table(m_library.PelmDevTabCreate(), m_library.PelmDevTabDestroy);
    if (!table)
        return true;
    if (!ConnectGateway(static_cast<bool>(m_library.PelmClientGGetDeviceTable)))
        return false;

    if (m_hGateway != kNoGatewayConnection)
        m_library.PelmClientGGetDeviceTable(m_hGateway, table.Get());
    else
        m_library.PelmClientGetDeviceTable(table.Get());
    const char* name = TextOrEmpty(device.pszName) == "Tcp/Ip (Level 4)" ? kTcpName : device.pszName;
    const Owned found(name != nullptr ? m_library.PelmDevTabGetDeviceByName(table.Get(), name, 0, 0) : nullptr,
                      m_library.PelmDevDescDestroy);
    DisconnectGateway();
    if (!found)
        return true;

    if (device.pszInstance != nullptr)
        m_library.PelmDevDescSetInstanceName(found.Get(), device.pszInstance);
    if (m_pszProjectName != nullptr)
        m_library.PelmDevDescSetProjectName(found.Get(), m_pszProjectName);
    for (const PlcParameter& parameter :
         std::span(device.pParameters, device.pParameters != nullptr ? device.ulNumParams : 0))
    {
        if (parameter.pszName != nullptr && parameter.pValue != nullptr)
            SetParameter(m_library, found.Get(), parameter.pszName, *parameter.pValue);
    }
    ReplaceDeviceDesc(found.Get());
    return true;
}

void CPLCComGateway::ReplaceDeviceDesc(RTS_HANDLE original)
{
    if (m_hDeviceDesc != nullptr)
        m_library.PelmDevDescDestroy(m_hDeviceDesc);
    m_hDeviceDesc = m_library.PelmDevDescDuplicate(original);
}

PlcComResult CPLCComGateway::SetConfigInteractive(PlcConfig* pConfig, PlcDeviceDesc* /*pDevice*/)
{
    const Owned desc(m_library.PelmDevDescCreate(0, 0, 0), m_library.PelmDevDescDestroy);
    const Owned table(m_library.PelmDevTabCreate(), m_library.PelmDevTabDestroy);
    if (!desc || !table || !m_library.PelmClientParameterDialog)
        return PLCCOM_FAILED;
    if (!ShowDialog(table.Get(), desc.Get()))
        return PLCCOM_OK;

    ReplaceDeviceDesc(desc.Get());
    if (pConfig == nullptr || !m_library.PelmClientSaveGP || !m_library.PelmClientGetSizeOfGP)
        return PLCCOM_OK;
    return NoThrow(PLCCOM_NO_MEMORY, [&] {
        std::vector<std::byte> saved(m_library.PelmClientGetSizeOfGP(&m_gatewayParams));
        if (!saved.empty())
            m_library.PelmClientSaveGP(&m_gatewayParams, saved.data());
        delete std::exchange(pConfig->gwc, ParseSavedParams(saved).release());
        return PLCCOM_OK;
    });
}

bool CPLCComGateway::ShowDialog(RTS_HANDLE table, RTS_HANDLE desc)
{
    PelmDialog dialog{.hDeviceTable = m_library.PelmDevTabDuplicate(table),
                      .hDeviceDesc = m_library.PelmDevDescDuplicate(desc)};
    m_library.PelmClientInitGP(&dialog.in);
    m_library.PelmClientCopyGP(&dialog.in, &m_gatewayParams);
    m_library.PelmClientInitGP(&dialog.out);

    const bool accepted = m_library.PelmClientParameterDialog(nullptr, &dialog) == kPelmDialogAccepted;
    const Owned chosenTable(dialog.hDeviceTable, m_library.PelmDevTabDestroy);
    const Owned chosenDesc(dialog.hDeviceDesc, m_library.PelmDevDescDestroy);
    if (accepted)
    {
        m_library.PelmClientCopyGP(&m_gatewayParams, &dialog.out);
        m_library.PelmDevDescAssign(desc, chosenDesc.Get());
        m_library.PelmDevTabAssign(table, chosenTable.Get());
    }
    m_library.PelmClientClearGP(&dialog.in);
    m_library.PelmClientClearGP(&dialog.out);
    return accepted;
}
