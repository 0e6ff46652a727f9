/* Records and error codes of the symbolic interface to older PLCs. */
#ifndef QUORVIN_SYM_ARTI_TYPES_H
#define QUORVIN_SYM_ARTI_TYPES_H

#include "quorvin/Symbols.h"

/* Values of SymARTIGetLastError. Errors of the ARTI functions are passed on as they are. */
enum
{
    SYMARTI_BAD_COMM = -501,          /* a null argument, a list of another channel, or the runtime does not run */
    SYMARTI_NO_CHANNEL_RECORD = -502, /* too many channels */
    SYMARTI_NO_SYMBOLS = -503,        /* the channel has no symbols, or was not opened through this interface */
    SYMARTI_NO_TYPES = -504,          /* no type list, or no such type */
    SYMARTI_EOT = -505,               /* past the end of the symbol table */
    SYMARTI_NOT_FOUND = -506,         /* no symbol of that name */
    SYMARTI_READ_TOO_LARGE = -507,    /* the list does not fit the read messages that it may use */
    SYMARTI_WRITE_TOO_LARGE = -508,   /* a variable does not fit a write message */
    SYMARTI_BUSY = -509,              /* a read or write of the channel is under way */
    SYMARTI_WRITE_SPLIT = -510,       /* the list needs several write messages, and only one is allowed */
    SYMARTI_SIZE_MISMATCH = -511,     /* a size is not a multiple of the element size */
    SYMARTI_PARSE_ERROR = -512,       /* the symbol file is damaged */
    SYMARTI_SYMBOLS_CHANGED = -513,   /* the PLC runs another project: reload the symbols and define the lists anew */
    SYMARTI_SORT_ERROR = -514,        /* reserved: the symbols can always be sorted */
    SYMARTI_NO_PROJECT = -515,        /* the PLC has no project */
    SYMARTI_READ_SPLIT = -517,        /* the list needs several read messages, and only one is allowed */
    SYMARTI_READ_FAILED = -518,       /* the PLC refused the read */
    SYMARTI_WRITE_FAILED = -519,      /* the write was refused, or its outcome is not known */
    SYMARTI_WRITE_MODE = -520         /* only the Ext functions write a list with reduced sizes, and only such a list */
};

/* The type classes that have a meaning of their own. All others are elementary types. */
enum
{
    TYPE_UNSWAPPED_A = 8,    /* like TYPE_UNSWAPPED_B: values are never byte-swapped */
    TYPE_ARRAY = 9,          /* pDetail is a SymARTIArrayDetail */
    TYPE_STRUCT = 11,        /* pDetail is a SymARTIStructDetail */
    TYPE_WORD_DETAIL_A = 13, /* like TYPE_WORD_DETAIL_B: pDetail is an RTS_UI32 */
    TYPE_UNSWAPPED_B = 21,
    TYPE_WORD_DETAIL_B = 23,
    TYPE_NONE = 24 /* the symbol file's record could not be read */
};

/* The ulTypeId of a direct address and of a record that could not be read. */
#define SYMARTI_NO_TYPE_ID 0xFFFFFFFFu

#pragma pack(push, 1)
/* One symbol. Tables are contiguous arrays of these, so the fields are not aligned. */
typedef struct SymARTISymbolDesc
{
    const char* pszName;
    RTS_UI32 ulTypeId; /* for SymARTIGetTypeInfo */
    const char* pszType;
    RTS_UI16 usArea;
    RTS_UI32 ulOffset;
    RTS_UI32 ulSize;    /* in bytes; 0 for a bit */
    RTS_UI16 usAccess;  /* a PLC_ACCESS_ letter */
    RTS_UI8 bySwapSize; /* the element size for byte-order conversion; 0: never converted */
} SymARTISymbolDesc;
#pragma pack(pop)

typedef struct SymARTIArrayBounds
{
    RTS_I32 lLower;
    RTS_I32 lUpper;
} SymARTIArrayBounds;

typedef struct SymARTIArrayDetail
{
    RTS_UI32 ulElementTypeId;
    RTS_UI32 ulNumOfDimensions;
    const SymARTIArrayBounds* pBounds;
} SymARTIArrayDetail;

typedef struct SymARTIStructMember
{
    const char* pszName;
    RTS_UI32 ulTypeId;
} SymARTIStructMember;

typedef struct SymARTIStructDetail
{
    RTS_UI32 ulNumOfMembers;
    const SymARTIStructMember* pMembers;
} SymARTIStructDetail;

typedef struct SymARTITypeInfo
{
    RTS_UI32 ulTypeClass;
    RTS_UI32 ulSize;
    const char* pszName; /* null for a record that could not be read */
    const void* pDetail; /* by the class, or null */
} SymARTITypeInfo;

/* A type's position is the ulTypeId that symbols, elements and members refer to. */
typedef struct SymARTITypeList
{
    RTS_UI32 ulCount;
    RTS_UI32 ulReserved;
    const SymARTITypeInfo* pTypes;
} SymARTITypeList;

/* The value of a variable, in the host's byte order. ulTimeStamp is the word that the PLC sent with it. */
typedef PlcVarValue SymARTIValue;

/* Bits of the mode of a variable list: what it is defined for. */
enum
{
    SYMARTI_MODE_READ = 1,
    SYMARTI_MODE_WRITE = 2,
    SYMARTI_MODE_READ_WRITE = 3
};

/* Flags of the MP functions: the list has to fit one message, so that the PLC handles it in one piece. */
enum
{
    CF_READ_CONSISTENCE = 1,
    CF_WRITE_CONSISTENCE = 2
};

/* For the Ext functions. Defining a list uses only the size, writing it only the value. */
typedef struct SymARTISizedValue
{
    const void* pValue;
    RTS_UI32 ulSize; /* how many bytes of the variable to write, from its start */
} SymARTISizedValue;

/* What SymARTIUpdateVarListExt gives for each variable. */
typedef struct SymARTISymbolValue
{
    const SymARTISymbolDesc* pSymbol;
    SymARTIValue* pValue;
} SymARTISymbolValue;

#endif
