/* Symbols of a PLC, their IEC types and their values. */
#ifndef QUORVIN_SYMBOLS_H
#define QUORVIN_SYMBOLS_H

#include "quorvin/Types.h"

/* An IEC type id is an elementary type in the low half, combined with a kind in the high half. */
enum
{
    IEC_TYPE_BOOL = 0,
    IEC_TYPE_SINT = 1,
    IEC_TYPE_USINT = 2,
    IEC_TYPE_BYTE = 3,
    IEC_TYPE_INT = 4,
    IEC_TYPE_UINT = 5,
    IEC_TYPE_WORD = 6,
    IEC_TYPE_DINT = 7,
    IEC_TYPE_UDINT = 8,
    IEC_TYPE_DWORD = 9,
    IEC_TYPE_REAL = 10,
    IEC_TYPE_LREAL = 11,
    IEC_TYPE_TIME = 12,
    IEC_TYPE_STRING = 13,
    IEC_TYPE_DATE = 15,
    IEC_TYPE_TOD = 16,
    IEC_TYPE_DT = 17,
    IEC_TYPE_USER_DEFINED = 19,
    IEC_TYPE_LINT = 20,
    IEC_TYPE_ULINT = 21,
    IEC_TYPE_LTIME = 22,
    IEC_TYPE_WSTRING = 23,
    IEC_TYPE_LWORD = 24,
    IEC_TYPE_BIT = 25,
    IEC_TYPE_MASK = 0xFFFF,

    IEC_KIND_DATA = 0x10000,
    IEC_KIND_ARRAY = 0x20000,
    IEC_KIND_UNTYPED_ARRAY = 0x30000, /* the element type is not given */
    IEC_KIND_POINTER = 0x40000,       /* also a reference */
    IEC_KIND_ENUM = 0x80000
};

enum
{
    PLC_AREA_MEMORY = 0, /* %M */
    PLC_AREA_INPUT = 1,  /* %I */
    PLC_AREA_OUTPUT = 2  /* %Q */
};

/* The letter in PlcSymbolDesc.szAccess. */
#define PLC_ACCESS_NONE 'n'
#define PLC_ACCESS_READ 'r'
#define PLC_ACCESS_WRITE 'w'
#define PLC_ACCESS_BOTH 'b'

/* One symbol. The texts belong to the connection and last until it deletes or reloads its symbols. */
typedef struct PlcSymbolDesc
{
    const char* pszName;
    RTS_UI32 ulTypeId;
    const char* pszType;
    RTS_UI16 usArea;
    RTS_UI32 ulOffset; /* in bytes; in bits for a bit symbol */
    RTS_UI32 ulSize;   /* in bytes; 0 for a bit symbol */
    char szAccess[3];  /* one letter; behind its terminator an older PLC gives the element size for byte swapping */

#ifdef __cplusplus
    /* A new record is all zeros. Copies share the texts, and the destructor frees nothing. */
    QUORVIN_API PlcSymbolDesc();
    PlcSymbolDesc(const PlcSymbolDesc&) = default;
    QUORVIN_API PlcSymbolDesc& operator=(const PlcSymbolDesc& other);
    QUORVIN_API ~PlcSymbolDesc(); /* NOLINT(performance-trivially-destructible): it is exported */
#endif
} PlcSymbolDesc;

#pragma pack(push, 1)
/* The value of one variable. Only the library makes these records, each as long as its value needs. */
typedef struct PlcVarValue
{
    RTS_UI32 ulTimeStamp; /* seconds since 1970 */
    RTS_UI8 bValid;
    RTS_UI8 byData[1]; /* the symbol's ulSize bytes, one for a bit; not aligned, so copy them out with memcpy */
} PlcVarValue;
#pragma pack(pop)

#endif
