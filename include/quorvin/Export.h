/* Linkage and calling conventions of everything that the library exports. */
#ifndef QUORVIN_EXPORT_H
#define QUORVIN_EXPORT_H

#ifdef _WIN32
#ifdef QUORVIN_BUILD
#define QUORVIN_API __declspec(dllexport)
#elif defined(QUORVIN_STATIC)
#define QUORVIN_API
#else
#define QUORVIN_API __declspec(dllimport)
#endif
#define QUORVIN_CDECL __cdecl
#define QUORVIN_STDCALL __stdcall
#else
#define QUORVIN_API __attribute__((visibility("default")))
#define QUORVIN_CDECL
#define QUORVIN_STDCALL
#endif

/* clang-format off */
#ifdef __cplusplus
#define QUORVIN_BEGIN_C extern "C" {
#define QUORVIN_END_C }
#else
#define QUORVIN_BEGIN_C
#define QUORVIN_END_C
#endif
/* clang-format on */

#endif
