#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Components/CmpRouter/CmpRouter.h"
#include "services/Reply.h"
#include "services/Request.h"
#include "services/Resolution.h"
#include "services/symbols/SymbolList.h"
#include "services/symbols/TypeNames.h"
#include "services/varlists/ListDefinition.h"
#include "support/Device.h"

#pragma push_macro("CreateDirectory")
#undef CreateDirectory

/// The device object for current-generation PLCs: it turns each operation into online services. A derived class opens
/// the channel and carries the messages. Every service goes the same way:
///
///     Request request = NewRequest(kDeleteList);
///     request.Number(kTagListId, id);
///     const bool answered = Exchange(request).Walk([&](Tag& tag) {
///         if (tag.Id() == TAG_IECVARACC_RESULT)
///             result = tag.U16();
///     });
class CPLCComBase3 : public CPLCComBase
{
public:
    using SymbolNode = quorvin::online::SymbolNode;
    using TypeClass = quorvin::online::TypeClass;
    using TypeDesc = quorvin::online::TypeDesc;
    using TypeKey = quorvin::online::TypeKey;

    CPLCComBase3(const PlcConfig* pConfig, const PlcDeviceDesc* pDeviceDesc, RTS_HANDLE hLogFile);
    CPLCComBase3(const CPLCComBase3&) = delete;
    CPLCComBase3& operator=(const CPLCComBase3&) = delete;
    ~CPLCComBase3() override;

    // The session.
    PlcComResult Login() override;
    PlcComResult Logout() override;
    PlcComResult CheckConnectResult() override;
    PlcComResult CheckProjectIds() override;
    PlcComResult CheckConnection() override;
    PlcComResult GetProjectName(char* pszBuffer, RTS_UI32 ulBufferLen) override;
    PlcComResult SendService(const RTS_UI8* pbySend, RTS_UI32 ulSendSize, RTS_UI8** ppbyRecv,
                             RTS_UI32* pulRecvSize) override;
    PlcComResult SendPlcEcho(RTS_UI32* pulSendDataLen, RTS_UI32* pulReceiveDataLen, PlcComResult* plResult) override;
    RTS_UI32 GetSessionId() override;
    PlcComResult GetDeviceInfo(DeviceInfoBlock** ppDeviceInfo) override;

    // Symbols. A load that fails leaves none.
    PlcComResult LoadSymbols() override;
    PlcComResult DeleteSymbols() override;
    PlcComResult GetSymbols(PlcSymbolDesc** ppSymbolList, RTS_UI32* pulNumOfSymbols) override;
    PlcComResult GetSymbolAddress(RTS_UI32 ulSymbolIndex, char* pszMappedAddr, RTS_I32 lLen) override;
    /// The record of a symbol inside an unexpanded array points to the caller's name.
    PlcComResult GetSymbol(const char* pszSymbol, PlcSymbolDesc* pSymbolDesc) override;
    PlcComResult ExpandSymbol(const char* pszSymbol, PlcSymbolDesc** ppSymbolList, RTS_UI32* pulNumOfSymbols) override;
    PlcComResult ReleaseExpandedSymbols(PlcSymbolDesc* pSymbolList) override;

    // Variables. A read is over when SendVarList returns.
    PlcVarListHandle DefineVarList(const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols,
                                   RTS_I32 bCheckDataChange) override;
    PlcComResult DeleteVarList(PlcVarListHandle hVarList, RTS_I32 bDeleteLocalListOnly) override;
    PlcComResult AddVarsToVarList(PlcVarListHandle hVarList, const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols,
                                  PlcVarValue*** pppValues) override;
    PlcComResult RemoveVarsFromVarList(PlcVarListHandle hVarList, const RTS_UI32* pulIndexList, RTS_UI32 ulNumOfSymbols,
                                       PlcVarValue*** pppValues) override;
    PlcComResult GetValueSizes(PlcVarListHandle hVarList, RTS_UI32* pulSizes, RTS_UI32 ulCount,
                               RTS_UI32 ulFirst) override;
    PlcComResult SendVarList(PlcVarListHandle hVarList, RTS_HANDLE hEvent, RTS_HANDLE hValueSemaphore,
                             RTS_UI32* pulComplete, RTS_I32 bGetChangedValues, RTS_UI32* pulVarFlags) override;
    PlcComResult GetVarList(PlcVarListHandle hVarList, PlcVarValue*** pppValues, RTS_UI32* pulNumOfValues) override;
    PlcComResult GetValues(PlcVarListHandle hVarList, PlcVarValue*** pppValues, RTS_UI32* pulNumOfValues) override;
    PlcComResult GetChangedValues(PlcVarListHandle hVarList, RTS_UI32* pulVarFlags, PlcVarValue*** pppValues,
                                  RTS_UI32* pulNumOfValues, RTS_UI32** ppulChangedIndices,
                                  RTS_UI32* pulNumOfChanged) override;
    PlcComResult WriteVarList(PlcVarListHandle hVarList, const RTS_UI8* const* ppbyValues) override;
    PlcComResult WriteVars(const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols, const RTS_UI8* const* ppbyValues,
                           const RTS_UI32* pulValueSizes) override;

    // Applications.
    PlcComResult GetPlcStatus(RTS_UI32* pulPlcStatus) override;
    PlcComResult SetPlcStatus(RTS_UI32 ulPlcStatus) override;
    PlcComResult ResetPlc(RTS_UI32 ulResetCommand) override;
    PlcComResult GetApplicationList(char*** pppszApplications, RTS_UI32* pulNumOfApplications) override;
    PlcComResult GetApplicationStatus(RTS_UI32* pAppStatus, const char* pszApplication) override;
    PlcComResult SetApplicationStatus(RTS_UI32 AppStatus, const char* pszApplication) override;
    PlcComResult ResetApplication(RTS_UI32 ResetCommand, const char* pszApplication) override;
    PlcComResult ReloadBootproject(PlcComResult* plResult) override;
    PlcComResult BootAppRegister(const char* pszApplication, PlcComResult* plResult) override;
    PlcComResult BootAppReload(const char* pszApplication, PlcComResult* plResult) override;
    PlcComResult RetainSave(char* pszRetainFile, RTS_I32 lBufferLen, const char* pszApplication,
                            PlcComResult* plResult) override;
    PlcComResult RetainRestore(char* pszRetainFile, RTS_I32 lBufferLen, const char* pszApplication,
                               PlcComResult* plResult) override;
    PlcComResult GetProjectInfo(PlcProjectInfo** ppPrjInfo) override;
    PlcComResult GetAppInfo(const char* pszApplication, PlcProjectInfo** ppPrjInfo, PlcAppInfo** ppAppInfo) override;

    // Files. An upload opens the host's file only once the PLC has agreed.
    PlcComResult UploadFile(const char* pszPlcFile, const char* pszHostFile, PlcComResult* plResult) override;
    PlcComResult DownloadFile(const char* pszHostFile, const char* pszPlcFile, PlcComResult* plResult) override;
    PlcComResult FileRename(const char* pszOldFile, const char* pszNewFile, PlcComResult* plResult) override;
    PlcComResult FileDelete(const char* pszFile, PlcComResult* plResult) override;
    PlcComResult CreateDirectory(const char* pszDir, PlcComResult* plResult) override;
    PlcComResult RenameDirectory(const char* pszOldDir, const char* pszNewDir, PlcComResult* plResult) override;
    PlcComResult DeleteDirectory(const char* pszDir, PlcComResult* plResult) override;
    PlcComResult ReadDirectory(CDirInfo** ppDirInfo, const char* pszBaseDir, PlcComResult* plResult) override;

    /// Sends a request that lies in the send buffer and waits, for a bounded time, for its reply. That stays where the
    /// transport has put it, and is valid until the next exchange or Close.
    virtual PlcComResult SendService3(ByteView request, ByteView& reply) = 0;

    /// From the cache or the PLC; it lasts until DeleteSymbols. Gives 0, the PLC's result, ERR_FAILED or, for invalid
    /// arguments, PLCCOM_FAILED.
    virtual RTS_I32 GetTypeDesc(RTS_UI32 ulInterface, RTS_UI32 ulTypeNode, const TypeDesc** ppTypeDesc);

    /// The texts last until DeleteSymbols. TypeClass::None stands for the class of the node.
    virtual void GetTypeNameForList(const SymbolNode* pNode, TypeClass ulTypeClass, const char** ppszTypeName,
                                    RTS_UI32* pulTypeId);
    virtual void GetTypeName(const TypeDesc& typeDesc, const char** ppszTypeName, RTS_UI32* pulTypeId);

    /// In any letter case. Without a match the index is the number of symbols.
    virtual const PlcSymbolDesc* FindSymbol(const char* pszName, RTS_UI32* pulIndex);

    /// The first position in the index whose name is not below this one.
    virtual RTS_UI32 FindSymbolInsertPos(const char* pszName);

    /// The symbol itself with a null rest, or the nearest one above it with the rest of the name.
    virtual const SymbolNode* FindParentSymbol(const char* pszName, const char** ppszRest);

    /// Adds one symbol, which ends the life of the records that GetSymbols gave. A load sorts all at once instead.
    virtual PlcComResult InsertSymbolSorted(SymbolNode node);

    /// Each login to an application has to be ended with its logout.
    virtual PlcComResult AppLogin(const char* pszApplication, RTS_UI32* pulAppSessionId);
    virtual PlcComResult AppLogout(RTS_UI32 ulAppSessionId);

    /// The project of an application, or with a null name that of the PLC.
    virtual PlcComResult GetPrjInfo3(const char* pszApplication, PlcProjectInfo** ppPrjInfo);
    virtual void FreeDeviceInfo();

    /// Extends the list in *phVarlist, or with a null handle makes one.
    virtual PlcComResult DefineVarListBase(PlcVarListHandle* phVarlist, const char* const* pszSymbols,
                                           RTS_UI32 ulNumOfSymbols, RTS_I32 bDataChange, PlcVarValue*** pppValues);

    /// For a symbol below `node`, whose access it has.
    virtual PlcComResult FillSymbolDesc(const char* pszName, const SymbolNode& node, const TypeDesc& typeDesc,
                                        PlcSymbolDesc* pOut);

    /// Each takes one step along the rest of a name: "[1][2]", or a member. Behind the last member the rest is null.
    virtual PlcComResult CheckArrayIndices(const char* pszRest, const TypeDesc& array, const char** ppszRest);
    virtual PlcComResult FindStructMember(const char* pszRest, const TypeDesc& structure, const char** ppszRest,
                                          TypeKey* pType);

    /// Starts a request in the send buffer, which holds one at a time. It has failed while no channel is open.
    quorvin::online::Request NewRequest(quorvin::online::Service service);

    /// Sends the request, unless it has failed, and checks the header of the reply.
    quorvin::online::Reply Exchange(quorvin::online::Request& request);

protected:
    /// The logger's handle as the constructors' traces print it.
    RTS_UI32 LoggerNumber() const;

    // For Open and Close.

    /// The buffer size to ask the PLC for.
    RTS_UI32 WantedBufferSize() const;

    /// Makes room for the requests of a channel with m_ulBufferSize; false for a size that cannot be used or had.
    bool AllocateSendBuffer();

    /// A buffer for one message of that channel, or null.
    std::unique_ptr<RTS_UI8[]> AllocateMessageBuffer() const;

    /// The longest wait for one reply.
    RTS_UI32 ReplyTimeoutMs() const;

    /// Such as "0001.7F3A".
    std::string NodeAddressText() const;

    /// Null when none is configured.
    const RTS_WCHAR* NodeName() const { return m_pwszNodeName ? m_pwszNodeName->c_str() : nullptr; }
    const char* IpAddressText() const { return m_pszIpAddress ? m_pszIpAddress->c_str() : ""; }

    /// The port and the IP address as the TCP block driver knows them; nothing for a text that is no address.
    std::optional<BlockAddress> TcpBlockAddress() const;
    static constexpr RTS_UI8 kTcpAddressBits = 48;

    /// Takes the address of the node that has answered the resolution first; false when none has.
    bool AdoptResolvedAddress();

    /// A resolution by name: start it, hand the ticket to the request, and await the first answer, whose address
    /// becomes the node's. Later answers count as duplicates in CheckConnectResult.
    quorvin::online::Resolution::Ticket StartNameResolution();
    PlcComResult AwaitNameResolution(const RTS_WCHAR* pwszName);
    void ForgetResolution();

    // Where the PLC is.
    std::optional<std::string> m_pszIpAddress;
    RTS_UI16 m_usPort = 0;
    std::vector<RTS_UI16> m_pusNodeAddr; ///< each word high byte first
    std::optional<std::u16string> m_pwszNodeName;
    quorvin::online::Resolution m_resolution;
    RTS_UI32 m_ulResolveTimeout;
    std::optional<RTS_UI32> m_ulResolveStart; ///< set once the node has been looked for by name

    std::unique_ptr<RTS_UI8[]> m_pbySendBuffer;

    // How symbols are loaded.
    bool m_bClientAddressResolution = false;
    bool m_bDontExpandSimpleTypeArrays = false;
    bool m_bDontExpandComplexTypeArrays = false;
    bool m_bDontLoadSymbolsFromPlc = false;
    std::string m_pszDeviceNameInProject;
    RTS_UI32 m_ulProjectIdV3 = quorvin::online::kNoProjectId; ///< of the loaded symbols
    size_t m_maxNodes = INT32_MAX;                            ///< as many as m_lNumNodes can count

private:
    static constexpr RTS_UI32 kMaxResolveMs = 12000;

    /// In m_lNumNodes, after a load with "DontLoadSymbolsFromPlc".
    static constexpr RTS_I32 kSymbolsLeftOnPlc = -1;

    struct ArrayType
    {
        std::string name;
        RTS_UI32 id;
    };

    /// What m_DeviceInfo points to.
    struct DeviceTexts
    {
        std::string nodeAddress;
        std::u16string nodeName;
        std::u16string targetName;
        std::u16string vendorName;
        std::string targetVersion;
    };

    void ReadParameters(const PlcDeviceDesc& desc);
    MutableByteView SendBuffer() const;

    PlcComResult Identify();
    PlcComResult Authenticate();
    PlcComResult EndSession();

    PlcComResult LoadSymbolIndex();
    bool AppendDescendants(std::vector<SymbolNode>& nodes, bool simpleArrays, bool arraysOfStructures);
    void DiscardSymbols();

    /// Make and end the host's view of the index, m_pSymbols. False without memory.
    bool PublishSymbols();
    void WithdrawSymbols();

    const SymbolNode* FindNode(const char* pszName);
    quorvin::online::TypeLookup LookUpType(TypeKey key);
    const TypeDesc* FindType(TypeKey key);
    const TypeDesc* FindTypeBelow(const SymbolNode& parent, const char* pszRest);
    void NameType(TypeClass typeClass, RTS_UI32 size, TypeKey key, const char** ppszTypeName, RTS_UI32* pulTypeId);
    quorvin::online::IecType ArrayTypeOf(TypeKey key);

    quorvin::online::DefinitionResult DefineVariables(quorvin::online::IecVarList& list,
                                                      std::span<const char* const> names);

    PlcComResult ReadProjectInfo(const char* pszApplication);
    PlcComResult ReadAppInfo(const char* pszApplication);

    std::string m_pszUser;
    std::string m_pszPassword;
    RTS_UI32 m_ulSessionId = 0;
    DeviceInfoBlock m_DeviceInfo{};
    DeviceTexts m_deviceTexts;

    RTS_I32 m_lNumNodes = 0;
    std::vector<SymbolNode> m_ppNodes;        ///< sorted by name
    std::vector<PlcSymbolDesc> m_hostSymbols; ///< in the same order, pointing to their names
    std::vector<quorvin::online::TypeInterface> m_pTypeInterfaces;
    std::map<TypeKey, TypeDesc> m_typeCache;
    std::map<TypeKey, ArrayType> m_arrayTypes;
    std::vector<std::unique_ptr<CSymbolList>> m_expandedLists;
    VarListTable<quorvin::online::IecVarList> m_lists;

    std::vector<std::string> m_applicationNames;
    std::vector<char*> m_ppszApplications; ///< into m_applicationNames
};

#pragma pop_macro("CreateDirectory")
