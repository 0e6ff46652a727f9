/* Basic types, handles and the results that all runtime components share. */
#ifndef QUORVIN_TYPES_H
#define QUORVIN_TYPES_H

#include <stddef.h>
#include <stdint.h>

#include "quorvin/Export.h"

typedef int8_t RTS_I8;
typedef int16_t RTS_I16;
typedef int32_t RTS_I32;
typedef int64_t RTS_I64;
typedef uint8_t RTS_UI8;
typedef uint16_t RTS_UI16;
typedef uint32_t RTS_UI32;
typedef uint64_t RTS_UI64;
typedef uintptr_t RTS_UINTPTR;
typedef size_t RTS_SIZE;

/* One UTF-16 code unit. */
#ifdef __cplusplus
typedef char16_t RTS_WCHAR;
#else
typedef uint16_t RTS_WCHAR;
#endif

/* Identifies a runtime object. Functions that hand out a handle report failure as RTS_INVALID_HANDLE. */
typedef void* RTS_HANDLE;
#define RTS_INVALID_HANDLE ((RTS_HANDLE)(intptr_t)-1)

/* Result of a runtime function. Single components add values of their own. */
typedef uint32_t RTS_RESULT;

#define ERR_OK 0u
#define ERR_FAILED 1u              /* general failure; not found in a lookup */
#define ERR_PARAMETER 2u           /* null or invalid argument or handle */
#define ERR_NOT_INITIALIZED 3u     /* component or object not yet initialised */
#define ERR_TIMEOUT 5u             /* a wait timed out */
#define ERR_NO_BUFFER 6u           /* no free buffer or buffer too small; the caller may retry */
#define ERR_PENDING 10u            /* not finished yet, busy */
#define ERR_TOO_MANY 11u           /* no free slot */
#define ERR_NOT_IMPLEMENTED 12u    /* not implemented on this platform */
#define ERR_BUFFER_SIZE 15u        /* text truncated, size mismatch, name too long */
#define ERR_NO_OBJECT 16u          /* object not found */
#define ERR_NO_MEMORY 17u          /* allocation failed, pool exhausted */
#define ERR_DUPLICATE 18u          /* already exists or already done */
#define ERR_POOL 20u               /* invalid pool or no free block */
#define ERR_END_OF_LIST 21u        /* an iteration has no further entry */
#define ERR_NOT_SUPPORTED 24u      /* not available, switched off */
#define ERR_WRITE_PROTECTED 25u    /* the settings file cannot be written */
#define ERR_LIMIT_REACHED 26u      /* a fixed limit is reached */
#define ERR_SIGNATURE_MISMATCH 30u /* the name is exported with another signature */
#define ERR_VERSION_MISMATCH 31u   /* the name is exported with another major version */
#define ERR_MEMORY_LOCK 37u        /* memory could not be locked */
#define ERR_NO_ACCESS 39u          /* access refused */
#define ERR_DISK_FULL 41u          /* the disk is full */

#endif
