#pragma once

#include "quorvin/Component.h"

inline constexpr CmpId CMPID_CM = 1;
inline constexpr CmpId CMPID_CmpBinTagUtil = 4;
inline constexpr CmpId CMPID_CmpBlkDrvCom = 6;
inline constexpr CmpId CMPID_CmpBlkDrvUdp = 7;
inline constexpr CmpId CMPID_CmpChannelClient = 8;
inline constexpr CmpId CMPID_CmpChannelMgr = 9;
inline constexpr CmpId CMPID_CmpChecksum = 11;
inline constexpr CmpId CMPID_CmpCommunicationLib = 12;
inline constexpr CmpId CMPID_CmpLog = 19;
inline constexpr CmpId CMPID_CmpNameServiceClient = 21;
inline constexpr CmpId CMPID_CmpRouter = 24;
inline constexpr CmpId CMPID_CmpSettings = 26;
inline constexpr CmpId CMPID_CmpMemPool = 30;
inline constexpr CmpId CMPID_CmpGwClient = 33;
inline constexpr CmpId CMPID_CmpGwClientCommDrvTcp = 34;
inline constexpr CmpId CMPID_CmpQuorvin = 42;
inline constexpr CmpId CMPID_CmpBlkDrvTcp = 48;
inline constexpr CmpId CMPID_CmpXMLParser = 88;
inline constexpr CmpId CMPID_CmpEventMgr = 91;
inline constexpr CmpId CMPID_CmpBlkDrvShm = 104;
inline constexpr CmpId CMPID_CmpGwClientCommDrvShm = 111;
inline constexpr CmpId CMPID_SysCom = 256;
inline constexpr CmpId CMPID_SysCpuHandling = 257;
inline constexpr CmpId CMPID_SysEvent = 258;
inline constexpr CmpId CMPID_SysExcept = 259;
inline constexpr CmpId CMPID_SysFile = 260;
inline constexpr CmpId CMPID_SysInt = 262;
inline constexpr CmpId CMPID_SysMem = 264;
inline constexpr CmpId CMPID_SysModule = 265;
inline constexpr CmpId CMPID_SysOut = 267;
inline constexpr CmpId CMPID_SysProcess = 270;
inline constexpr CmpId CMPID_SysSem = 271;
inline constexpr CmpId CMPID_SysShm = 272;
inline constexpr CmpId CMPID_SysSocket = 273;
inline constexpr CmpId CMPID_SysTask = 276;
inline constexpr CmpId CMPID_SysTime = 277;
inline constexpr CmpId CMPID_SysSemProcess = 281;
inline constexpr CmpId CMPID_SysDir = 283;
inline constexpr CmpId CMPID_SysTimeRtc = 295;

/// Set in the id of whatever an IEC program logs or registers.
inline constexpr CmpId CMPID_IEC = 0x1000;
