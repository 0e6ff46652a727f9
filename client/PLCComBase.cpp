// The life cycle of a device object, its accessors, and the helpers that device classes build on.
#include "quorvin/PLCComBase.h"

#include <algorithm>

#include "client/IecTypes.h"
#include "client/PlcLog.h"
#include "quorvin/Config.h"
#include "quorvin/Hash.h"
#include "support/HostMemory.h"
#include "support/Text.h"

namespace
{

constexpr RTS_UI32 kNoId = 0xFFFFFFFF;
constexpr RTS_UI32 kDefaultTimeoutMs = 10000;
constexpr RTS_UI32 kDefaultTries = 3;
constexpr RTS_UI32 kSymbolFilePathSize = 255;
constexpr RTS_UI32 kBitsPerWord = 16;

template <typename Record>
void FreeInfoRecord(Record*& record)
{
    if (record == nullptr)
        return;
    std::ranges::for_each(record->pszTexts, FreeText);
    delete record;
    record = nullptr;
}

/// Leaves the buffer alone when the area or the size has no letter.
void FormatDirectAddress(std::span<char> buffer, const PlcSymbolDesc& symbol)
{
    constexpr std::string_view kAreaLetters = "MIQ";
    constexpr std::string_view kLettersBySize = "XBW D";
    if (symbol.usArea >= kAreaLetters.size() || symbol.ulSize >= kLettersBySize.size())
        return;

    const char area = kAreaLetters[symbol.usArea];
    const char size = kLettersBySize[symbol.ulSize];
    if (symbol.ulSize == 0)
        FormatTo(buffer, "%%%c%c%ld.%ld", area, size, symbol.ulOffset / kBitsPerWord, symbol.ulOffset % kBitsPerWord);
    else if (size != ' ')
        FormatTo(buffer, "%%%c%c%ld", area, size, symbol.ulOffset / symbol.ulSize);
}

template <typename Integer>
Integer Swapped(const CPLCComBase& device, Integer value)
{
    device.SwapBytes(&value, sizeof value);
    return value;
}

} // namespace

CPLCComBase::CPLCComBase(const PlcConfig* pConfig, const PlcDeviceDesc* pDeviceDesc, RTS_HANDLE hLogFile)
{
    InitMembers();
    m_hLogFile = hLogFile;
    if (pConfig != nullptr)
    {
        m_ulId = pConfig->ulId;
        m_ulBufferSize = pConfig->ulBufferSize;
        m_ulTimeout = pConfig->ulTimeout;
        m_ulNumTries = pConfig->ulNumTries;
        m_ulLogFilter = pConfig->ulLogFilter;
        m_bMotorola = RTS_I32{pConfig->bMotorola};
        m_bPreCheckIdentity = RTS_I32{pConfig->bPreCheckIdentity};
        m_bLogToFile = RTS_I32{pConfig->bLogToFile};
        m_pszProjectName = DuplicateText(pConfig->pszProjectName);
        m_pszPlcName = DuplicateText(pConfig->pszName);
        m_pszDllDirectory = DuplicateText(pConfig->pszDllDirectory);
    }

    char path[kSymbolFilePathSize];
    if (ParamListGetString("SymbolFilePath", "", path, sizeof path, pDeviceDesc) != 0)
        m_pszSymbolFilePath = DuplicateText(path);
}

CPLCComBase::CPLCComBase(const CPLCComBase& other) = default;
CPLCComBase& CPLCComBase::operator=(const CPLCComBase& other) = default;

CPLCComBase::~CPLCComBase()
{
    delete m_pTypeHash;
    FreeText(m_pszProjectName);
    FreeText(m_pszPlcName);
    FreeText(m_pszDllDirectory);
    FreeText(m_pszSymbolFilePath);
    FreeProjectInfo();
    FreeAppInfo();
}

void CPLCComBase::InitMembers()
{
    m_ulId = kNoId;
    m_pszProjectName = nullptr;
    m_pszSymbolFilePath = nullptr;
    m_pszDllDirectory = nullptr;
    m_ulChannel = PLCCOM_NO_CHANNEL;
    m_ulTimeout = kDefaultTimeoutMs;
    m_ulNumTries = kDefaultTries;
    m_ulBufferSize = 0;
    m_bMotorola = 0;
    m_bHostMotorola = 0;
    m_bPreCheckIdentity = 1;
    m_ulInitStatus = PLCCOMSTATUS_NOT_INITIALIZED;
    m_ulLogFilter = 0;
    m_hLogFile = nullptr;
    m_bLogToFile = 0;
    m_pTypeHash = quorvin::iectypes::MakeTypeNameTable().release();
    m_ulProjectId = 0;
    m_ulNumOfSymbols = 0;
    m_pSymbols = nullptr;
    m_bSymbolsSorted = 1;
    m_pPrjInfo = nullptr;
    m_pAppInfo = nullptr;
    m_pszPlcName = nullptr;
}

void CPLCComBase::FreeProjectInfo()
{
    FreeInfoRecord(m_pPrjInfo);
}

void CPLCComBase::FreeAppInfo()
{
    FreeInfoRecord(m_pAppInfo);
}

RTS_UI32 CPLCComBase::GetInitStatus()
{
    return m_ulInitStatus;
}

RTS_HANDLE CPLCComBase::SetLogFile(RTS_HANDLE hLogFile)
{
    m_hLogFile = hLogFile;
    return hLogFile;
}

RTS_I32 CPLCComBase::SetLogging(RTS_I32 bLogToFile, RTS_UI32 ulLogFilter)
{
    m_bLogToFile = bLogToFile;
    m_ulLogFilter = ulLogFilter;
    return bLogToFile;
}

PlcComResult CPLCComBase::Log(RTS_UI32 ulFilter, RTS_UI32 ulErrorId, const char* pszFormat, ...)
{
    if (!IsValidHandle(m_hLogFile) || m_bLogToFile == 0 || (m_ulLogFilter & ulFilter) == 0)
        return PLCCOM_OK;

    va_list args;
    va_start(args, pszFormat);
    LogWithPlcName(m_hLogFile, m_pszPlcName, ulFilter, ulErrorId, pszFormat, args);
    va_end(args);
    return PLCCOM_OK;
}

RTS_UI32 CPLCComBase::GetProjectId()
{
    return m_ulProjectId;
}

PlcComResult CPLCComBase::GetSymbolAddress(RTS_UI32 ulSymbolIndex, char* pszMappedAddr, RTS_I32 lLen)
{
    if (ulSymbolIndex >= m_ulNumOfSymbols || m_pSymbols == nullptr || pszMappedAddr == nullptr || lLen < 1)
        return PLCCOM_INVALID_PARAMETER;

    const std::span buffer(pszMappedAddr, lLen);
    std::ranges::fill(buffer, '\0');
    FormatDirectAddress(buffer, m_pSymbols[ulSymbolIndex]);
    return PLCCOM_OK;
}

PlcComResult CPLCComBase::SetMotorola(RTS_I32 bMotorola)
{
    m_bMotorola = bMotorola;
    return PLCCOM_OK;
}

PlcComResult CPLCComBase::SetTimeout(RTS_UI32 ulTimeout)
{
    m_ulTimeout = ulTimeout;
    return PLCCOM_OK;
}

RTS_UI32 CPLCComBase::GetTimeout()
{
    return m_ulTimeout;
}

RTS_UI32 CPLCComBase::GetNumTries()
{
    return m_ulNumTries;
}

RTS_UI32 CPLCComBase::GetChannel()
{
    return m_ulChannel;
}

RTS_I32 CPLCComBase::IsSymbolListSorted()
{
    return m_bSymbolsSorted;
}

PlcComResult CPLCComBase::SwapBytes(void* pData, RTS_I32 lSize) const
{
    if (m_bMotorola == m_bHostMotorola || pData == nullptr)
        return PLCCOM_FAILED;
    std::ranges::reverse(AsMutableBytes(pData, std::max(lSize, 0)));
    return PLCCOM_OK;
}

void CPLCComBase::SwapArray(void* pData, RTS_UI32 ulElementSize, RTS_I32 lCount) const
{
    auto* element = static_cast<std::byte*>(pData);
    for (RTS_I32 i = 0; i < lCount && SwapBytes(element, static_cast<RTS_I32>(ulElementSize)) == PLCCOM_OK; ++i)
        element += ulElementSize;
}

RTS_UI16 CPLCComBase::SwapWord(RTS_UI16 usValue) const
{
    return Swapped(*this, usValue);
}

RTS_I16 CPLCComBase::SwapShort(RTS_I16 sValue) const
{
    return Swapped(*this, sValue);
}

RTS_UI32 CPLCComBase::SwapDWord(RTS_UI32 ulValue) const
{
    return Swapped(*this, ulValue);
}

RTS_I32 CPLCComBase::SwapLong(RTS_I32 lValue) const
{
    return Swapped(*this, lValue);
}

RTS_I32 CPLCComBase::PutBytes(RTS_UI8** ppCursor, const void* pData, RTS_I32 lLen)
{
    *ppCursor = std::copy_n(static_cast<const RTS_UI8*>(pData), lLen, *ppCursor);
    return lLen;
}

RTS_I32 CPLCComBase::GetBytes(void* pDest, const RTS_UI8** ppCursor, RTS_I32 lLen)
{
    *ppCursor = std::ranges::copy_n(*ppCursor, lLen, static_cast<RTS_UI8*>(pDest)).in;
    return lLen;
}

RTS_I32 CPLCComBase::IsValidText(const char* pszText, RTS_I32 lLen)
{
    for (RTS_I32 i = 0; i < lLen && pszText[i] != '\0'; ++i)
    {
        const char c = ToLowerAscii(pszText[i]);
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '_' || c == '.'))
            return 0;
    }
    return 1;
}

RTS_UI32 CPLCComBase::GetTypeIdByName(const char* pszTypeName, RTS_UI32 ulSize) const
{
    return quorvin::iectypes::TypeIdByName(m_pTypeHash, pszTypeName != nullptr ? pszTypeName : "", ulSize);
}
