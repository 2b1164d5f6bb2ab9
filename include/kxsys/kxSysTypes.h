/*
 * Values shared by the host framework and its experts: status codes, value type codes, the
 * property tags reported for a device, and the calendar and timestamp records. C and C++.
 *
 * On Windows these headers need only the system's own headers. Elsewhere the Win32 types come
 * from the project's stand-in header <winapi.h>: put the folder that holds it (winapi/include)
 * on the include path.
 */
#ifndef KXSYS_TYPES_H
#define KXSYS_TYPES_H

#ifdef _WIN32
#include <windows.h>
#include <objbase.h>
#else
#include <winapi.h>
#endif

#include <stdint.h>

/* Status codes of the experts beyond the system's own (S_OK, S_FALSE, E_...). */
#define KXSYS_E_WRONG_TYPE ((HRESULT)0x80040370)   /* the tag holds a value of another type */
#define KXSYS_E_NO_TAG ((HRESULT)0x80040371)       /* no value under that tag */
#define KXSYS_E_NO_ITEM ((HRESULT)0x80040375)      /* no device with that item name */

/* Value type codes, as GetType reports them. */
enum kxSysValueType {
    kxSysTypeBool = 1,
    kxSysTypeLong = 2,
    kxSysTypeULong = 3,
    kxSysTypeDouble = 4,
    kxSysTypeGuid = 5,
    kxSysTypeString = 6,
    kxSysTypeTimestamp = 7
};

/* Change kinds passed to a plug-and-play sink. */
enum kxSysChangeKind {
    kxSysDeviceInserted = 1,
    kxSysDeviceRemoved = 2
};

/* Property tags of a device's bag; the numbers are fixed by the host framework. The list below
 * is the one table of them: each line gives the tag's name, its number and the value type the
 * expert gives it, and the enum is made from it. A tool that names tags expands the same list
 * (KXSYS_PROPERTY_TAGS(MY_MACRO)) rather than keeping a copy. */
#define KXSYS_PROPERTY_TAGS(TAG)                      \
    TAG(kTagFixed1001, 0x1001000, kxSysTypeBool)      \
    TAG(kTagBusClass, 0x1002000, kxSysTypeULong)      \
    TAG(kTagVendorId, 0x1003000, kxSysTypeULong)      \
    TAG(kTagVendorName, 0x1004000, kxSysTypeString)   \
    TAG(kTagProductId, 0x1005000, kxSysTypeULong)     \
    TAG(kTagProductName, 0x1006000, kxSysTypeString)  \
    TAG(kTagSerialNumber, 0x1007000, kxSysTypeString) \
    TAG(kTagMakerProduct, 0x1008000, kxSysTypeBool)   \
    TAG(kTagSimulated, 0x1009000, kxSysTypeBool)      \
    TAG(kTagLocationText, 0x100A000, kxSysTypeString) \
    TAG(kTagLocationNumber, 0x100B000, kxSysTypeLong) \
    TAG(kTagPciLocationA, 0x1018000, kxSysTypeULong)  \
    TAG(kTagPciLocationB, 0x1019000, kxSysTypeULong)  \
    TAG(kTagPciLocationC, 0x101A000, kxSysTypeULong)  \
    TAG(kTagUsbLocation, 0x101B000, kxSysTypeULong)   \
    TAG(kTagFixed101C, 0x101C000, kxSysTypeLong)      \
    TAG(kTagItemName, 0x101D000, kxSysTypeString)     \
    TAG(kTagNodeName, 0x101F000, kxSysTypeString)     \
    TAG(kTagNodeGuid, 0x1022000, kxSysTypeGuid)       \
    TAG(kTagFixed1024, 0x1024000, kxSysTypeLong)      \
    TAG(kTagFixed102A, 0x102A000, kxSysTypeLong)

#define KXSYS_TAG_ENUMERATOR(name, number, type) name = number,
enum kxSysPropertyTag {
    KXSYS_PROPERTY_TAGS(KXSYS_TAG_ENUMERATOR)
};
#undef KXSYS_TAG_ENUMERATOR

/* Local calendar time; all six fields -1 means no time. */
typedef struct DateTimeFields {
    int32_t year;   /* full year, such as 2016 */
    int32_t month;  /* 1-12 */
    int32_t day;    /* 1-31 */
    int32_t hour;   /* 0-23 */
    int32_t minute; /* 0-59 */
    int32_t second; /* 0-59 */
} DateTimeFields;

/* Absolute time: fraction of a second in units of 2^-64 s, then whole seconds since
 * 1904-01-01 00:00:00 UTC; together one two's-complement 128-bit number. */
typedef struct kxSysAttrTimestampUTC {
    uint64_t fraction;
    int64_t seconds;
} kxSysAttrTimestampUTC;

#endif /* KXSYS_TYPES_H */
