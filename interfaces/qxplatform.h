/* Calling convention and symbol visibility shared by the three platform libraries' declarations.
 * The platform libraries are 64-bit only; the Windows build uses the stdcall convention of the
 * VXIplug&play world, which is the default (and ignored) on x86-64. */
#ifndef QXPLATFORM_H
#define QXPLATFORM_H

#if defined(_WIN32)
#define QX_CALL __stdcall
#if defined(QX_BUILDING_PLATFORM)
#define QX_API __declspec(dllexport)
#else
#define QX_API __declspec(dllimport)
#endif
#else
#define QX_CALL
#if defined(QX_BUILDING_PLATFORM)
#define QX_API __attribute__((visibility("default")))
#else
#define QX_API
#endif
#endif

#ifdef __cplusplus
#define QX_EXTERN_C_BEGIN extern "C" {
#define QX_EXTERN_C_END }
#define QX_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define QX_EXTERN_C_BEGIN
#define QX_EXTERN_C_END
#define QX_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

#endif
