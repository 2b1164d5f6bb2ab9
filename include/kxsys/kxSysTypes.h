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

/* Property tags of a device's bag; the numbers are fixed by the host framework. */
enum kxSysPropertyTag {
    kTagFixed1001 = 0x1001000,      /* bool */
    kTagBusClass = 0x1002000,       /* unsigned long */
    kTagVendorId = 0x1003000,       /* unsigned long */
    kTagVendorName = 0x1004000,     /* text */
    kTagProductId = 0x1005000,      /* unsigned long */
    kTagProductName = 0x1006000,    /* text */
    kTagSerialNumber = 0x1007000,   /* text */
    kTagMakerProduct = 0x1008000,   /* bool */
    kTagSimulated = 0x1009000,      /* bool */
    kTagLocationText = 0x100A000,   /* text */
    kTagLocationNumber = 0x100B000, /* long */
    kTagPciLocationA = 0x1018000,   /* unsigned long */
    kTagPciLocationB = 0x1019000,   /* unsigned long */
    kTagPciLocationC = 0x101A000,   /* unsigned long */
    kTagUsbLocation = 0x101B000,    /* unsigned long */
    kTagFixed101C = 0x101C000,      /* long */
    kTagItemName = 0x101D000,       /* text */
    kTagNodeName = 0x101F000,       /* text */
    kTagNodeGuid = 0x1022000,       /* identifier */
    kTagFixed1024 = 0x1024000,      /* long */
    kTagFixed102A = 0x102A000       /* long */
};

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
