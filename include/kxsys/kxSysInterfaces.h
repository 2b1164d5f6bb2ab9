/*
 * The component interfaces between the host framework and an expert, with their identifiers.
 * Slot order is the contract: every interface starts with the three IUnknown slots.
 *
 * The identifiers are declared with C linkage in every translation unit, C or C++ alike. Exactly
 * one translation unit of a host, in either language, defines KXSYS_DEFINE_GUIDS before it
 * includes the first kxsys header, and the identifiers get their storage there. C hosts call
 * through `p->lpVtbl->Slot(p, ...)`.
 */
#ifndef KXSYS_INTERFACES_H
#define KXSYS_INTERFACES_H

#include "kxsys/kxSysTypes.h"

#ifdef __cplusplus
/* Without extern, a const object at C++ namespace scope is private to its translation unit. The
   "C" part keeps the symbol's name undecorated, so a definition compiled as C satisfies a
   reference compiled as C++, and the other way round. */
#define KXSYS_GUID_LINKAGE extern "C"
#else
/* C has no language linkage to name, but extern is still needed. A bare "const IID name;" at file
   scope is a tentative definition in C, so each translation unit would get its own zero-filled
   identifier instead of a reference to the shared one. */
#define KXSYS_GUID_LINKAGE extern
#endif

#ifdef KXSYS_DEFINE_GUIDS
/* In C a file-scope const object has external linkage already; in C++ extern "C" gives it that. */
#ifdef __cplusplus
#define KXSYS_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    extern "C" const IID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}
#else
/* The initializer alone makes this a definition, so extern is left off; compilers tend to warn
   when both appear. The arguments follow the printed form of the identifier: for IID_IkxSysExpert,
   l is 0x9C257614, w1 is 0x172D, w2 is 0x4D5D, and the last eight bytes 81 BB 3D 4F 72 BD 30 A4 go
   in as written, with no swapping. */
#define KXSYS_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    const IID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}
#endif
#else
/* Here the twelve arguments are still required but the eleven numbers are dropped, leaving a
   declaration without storage. The choice between the forms is made once, when this header is
   first read, and holds for later uses of the macro too: zuvornsys.h declares its class identifier
   with it, so that one gets its storage in the same translation unit. The semicolon comes from the
   place of use. */
#define KXSYS_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) KXSYS_GUID_LINKAGE const IID name
#endif

/* {9C257614-172D-4D5D-81BB-3D4F72BD30A4} */
KXSYS_GUID(IID_IkxSysExpert, 0x9C257614, 0x172D, 0x4D5D, 0x81, 0xBB, 0x3D, 0x4F, 0x72, 0xBD, 0x30, 0xA4);
/* {B259235B-6978-4402-8910-E19E1295F326} */
KXSYS_GUID(IID_IkxSysExpertInfo, 0xB259235B, 0x6978, 0x4402, 0x89, 0x10, 0xE1, 0x9E, 0x12, 0x95, 0xF3, 0x26);
/* {C20E7758-0346-431A-A411-BF7C1E736A60} */
KXSYS_GUID(IID_IkxSysExpertPlugPlay, 0xC20E7758, 0x0346, 0x431A, 0xA4, 0x11, 0xBF, 0x7C, 0x1E, 0x73, 0x6A, 0x60);
/* {3E2F201D-CABE-466F-93AE-502244C18DDE} */
KXSYS_GUID(IID_IkxSysPropertyBag4, 0x3E2F201D, 0xCABE, 0x466F, 0x93, 0xAE, 0x50, 0x22, 0x44, 0xC1, 0x8D, 0xDE);
/* {E275E061-297B-4463-A5F1-5D2D9D8F3898} */
KXSYS_GUID(IID_IkxSysPropertyBag3, 0xE275E061, 0x297B, 0x4463, 0xA5, 0xF1, 0x5D, 0x2D, 0x9D, 0x8F, 0x38, 0x98);
/* {B122AAB9-2F03-4E75-A0D1-A0F7C7DF2838} */
KXSYS_GUID(IID_IkxSysPropertyBag2, 0xB122AAB9, 0x2F03, 0x4E75, 0xA0, 0xD1, 0xA0, 0xF7, 0xC7, 0xDF, 0x28, 0x38);
/* {9F3973B1-2DAD-4ED7-98E5-DF0BDA39414C} */
KXSYS_GUID(IID_IkxSysPropertyBag, 0x9F3973B1, 0x2DAD, 0x4ED7, 0x98, 0xE5, 0xDF, 0x0B, 0xDA, 0x39, 0x41, 0x4C);
/* {FB09815D-7F02-459F-87B8-78227BE84126} */
KXSYS_GUID(IID_IkxSysEnumStringList, 0xFB09815D, 0x7F02, 0x459F, 0x87, 0xB8, 0x78, 0x22, 0x7B, 0xE8, 0x41, 0x26);
/* {B21429CD-0DDD-48FA-9DDD-33A1CFA79CDE} */
KXSYS_GUID(IID_IkxSysEnumPropertyTag, 0xB21429CD, 0x0DDD, 0x48FA, 0x9D, 0xDD, 0x33, 0xA1, 0xCF, 0xA7, 0x9C, 0xDE);
/* The host's own interfaces. */
/* {5A1C7E30-4B2D-4F6A-9C3E-7D1B2A4C6E80} */
KXSYS_GUID(IID_IkxSysItemCollector, 0x5A1C7E30, 0x4B2D, 0x4F6A, 0x9C, 0x3E, 0x7D, 0x1B, 0x2A, 0x4C, 0x6E, 0x80);
/* {6B2D8F41-5C3E-4A7B-8D4F-8E2C3B5D7F91} */
KXSYS_GUID(IID_IkxSysExpertPlugPlaySink, 0x6B2D8F41, 0x5C3E, 0x4A7B, 0x8D, 0x4F, 0x8E, 0x2C, 0x3B, 0x5D, 0x7F, 0x91);

#ifdef __cplusplus

/* The collector and the sink must be declared here because the expert and plug-and-play interfaces
   name them in their slots before the two are defined further down. */
struct IkxSysEnumStringList;
struct IkxSysEnumPropertyTag;
struct IkxSysPropertyBag;
struct IkxSysItemCollector;
struct IkxSysExpertPlugPlaySink;

/* The slots have the shape of a standard COM enumerator. By that convention Next may deliver fewer
   than count elements and says how many through fetched, and the caller frees each BSTR it
   receives with SysFreeString. */
struct IkxSysEnumStringList : public IUnknown {
    /* 3 */ virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, BSTR *names, ULONG *fetched) = 0;
    /* 4 */ virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
    /* 5 */ virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    /* 6 */ virtual HRESULT STDMETHODCALLTYPE Clone(IkxSysEnumStringList **out) = 0;
};

/* Tags are plain numbers, so unlike the strings above the caller has nothing to free per element,
   only the enumerator itself to release. */
struct IkxSysEnumPropertyTag : public IUnknown {
    /* 3 */ virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, ULONG *tags, ULONG *fetched) = 0;
    /* 4 */ virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
    /* 5 */ virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    /* 6 */ virtual HRESULT STDMETHODCALLTYPE Clone(IkxSysEnumPropertyTag **out) = 0;
};

/* Values go in and out through one typed pair of slots per type, and GetType tells which pair fits
   a tag. HasTag has no out parameter, so its answer is the HRESULT itself; SUCCEEDED alone does
   not tell S_OK from S_FALSE. None of these interfaces declares a virtual destructor: it would
   take table entries and shift the slots behind it. */
struct IkxSysPropertyBag : public IUnknown {
    /*  3 */ virtual HRESULT STDMETHODCALLTYPE EnumTags(IkxSysEnumPropertyTag **out) = 0;
    /*  4 */ virtual HRESULT STDMETHODCALLTYPE HasTag(ULONG tag) = 0;
    /*  5 */ virtual HRESULT STDMETHODCALLTYPE GetType(ULONG tag, ULONG *type) = 0;
    /*  6 */ virtual HRESULT STDMETHODCALLTYPE Remove(ULONG tag) = 0;
    /*  7 */ virtual HRESULT STDMETHODCALLTYPE Clear() = 0;
    /*  8 */ virtual HRESULT STDMETHODCALLTYPE SetBool(ULONG tag, BOOL value) = 0;
    /*  9 */ virtual HRESULT STDMETHODCALLTYPE SetLong(ULONG tag, LONG value) = 0;
    /* 10 */ virtual HRESULT STDMETHODCALLTYPE SetULong(ULONG tag, ULONG value) = 0;
    /* 11 */ virtual HRESULT STDMETHODCALLTYPE SetDouble(ULONG tag, double value) = 0;
    /* 12 */ virtual HRESULT STDMETHODCALLTYPE SetGUID(ULONG tag, GUID value) = 0;
    /* 13 */ virtual HRESULT STDMETHODCALLTYPE SetString(ULONG tag, LPCOLESTR value) = 0;
    /* 14 */ virtual HRESULT STDMETHODCALLTYPE SetDateTime(ULONG tag, const DateTimeFields *value) = 0;
    /* 15 */ virtual HRESULT STDMETHODCALLTYPE GetBool(ULONG tag, BOOL *value) = 0;
    /* 16 */ virtual HRESULT STDMETHODCALLTYPE GetLong(ULONG tag, LONG *value) = 0;
    /* 17 */ virtual HRESULT STDMETHODCALLTYPE GetULong(ULONG tag, ULONG *value) = 0;
    /* 18 */ virtual HRESULT STDMETHODCALLTYPE GetDouble(ULONG tag, double *value) = 0;
    /* 19 */ virtual HRESULT STDMETHODCALLTYPE GetGUID(ULONG tag, GUID *value) = 0;
    /* 20 */ virtual HRESULT STDMETHODCALLTYPE GetString(ULONG tag, BSTR *value) = 0;
    /* 21 */ virtual HRESULT STDMETHODCALLTYPE GetDateTime(ULONG tag, DateTimeFields *value) = 0;
};

/* Each version derives from the one before, so its slots are appended and callers of the older
   interface keep working. An addition belongs in a new interface with its own identifier, not in
   an existing one. Clone hands back the base interface; a caller that wants slot 22 or higher on
   the copy has to ask for it with QueryInterface. */
struct IkxSysPropertyBag2 : public IkxSysPropertyBag {
    /* 22 */ virtual HRESULT STDMETHODCALLTYPE Clone(IkxSysPropertyBag **out) = 0;
    /* 23 */ virtual HRESULT STDMETHODCALLTYPE ClearChanges() = 0;
    /* 24 */ virtual HRESULT STDMETHODCALLTYPE EnumChangedTags(IkxSysEnumPropertyTag **out) = 0;
};

/* These carry the 128-bit UTC record, not the local calendar fields of slots 14 and 21. The
   fraction counts upwards even before the epoch: half a second after it is seconds 0, fraction
   0x8000000000000000, and half a second before it is seconds -1 with the same fraction. */
struct IkxSysPropertyBag3 : public IkxSysPropertyBag2 {
    /* 25 */ virtual HRESULT STDMETHODCALLTYPE GetTimestamp(ULONG tag, kxSysAttrTimestampUTC *value) = 0;
    /* 26 */ virtual HRESULT STDMETHODCALLTYPE SetTimestamp(ULONG tag, const kxSysAttrTimestampUTC *value) = 0;
};

/* Lock and Unlock return a plain status and no guard object, so the caller has to pair them itself
   on each path, early returns included. Slots 29 and 30 work on one tag, where ClearChanges in
   slot 23 takes none. */
struct IkxSysPropertyBag4 : public IkxSysPropertyBag3 {
    /* 27 */ virtual HRESULT STDMETHODCALLTYPE Lock() = 0;
    /* 28 */ virtual HRESULT STDMETHODCALLTYPE Unlock() = 0;
    /* 29 */ virtual HRESULT STDMETHODCALLTYPE ClearChanged(ULONG tag, BOOL *othersStillChanged) = 0;
    /* 30 */ virtual HRESULT STDMETHODCALLTYPE MarkChanged(ULONG tag) = 0;
};

/* IkxSysExpert derives from this interface, so slots 3 to 6 can be called directly on an expert
   pointer. By COM convention the caller frees the returned strings. */
struct IkxSysExpertInfo : public IUnknown {
    /* 3 */ virtual HRESULT STDMETHODCALLTYPE GetExpertID(GUID *id) = 0;
    /* 4 */ virtual HRESULT STDMETHODCALLTYPE GetDisplayName(BSTR *name) = 0;
    /* 5 */ virtual HRESULT STDMETHODCALLTYPE GetVersion(BSTR *version) = 0;
    /* 6 */ virtual HRESULT STDMETHODCALLTYPE GetShortName(BSTR *name) = 0;
};

/* Thirteen slots in all, 0 to 12: three of IUnknown, four of the base and six here. Keep the five
   arguments of Reserved12 even though they are unnamed in meaning: under stdcall on 32-bit x86 the
   callee pops them, so a different count would unbalance the stack. */
struct IkxSysExpert : public IkxSysExpertInfo {
    /*  7 */ virtual HRESULT STDMETHODCALLTYPE Start() = 0;
    /*  8 */ virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    /*  9 */ virtual HRESULT STDMETHODCALLTYPE ReportAllItems(IkxSysItemCollector *collector) = 0;
    /* 10 */ virtual HRESULT STDMETHODCALLTYPE EnumItemNames(IkxSysEnumStringList **out) = 0;
    /* 11 */ virtual HRESULT STDMETHODCALLTYPE GetItemProperties(LPCOLESTR itemName, IkxSysPropertyBag **out) = 0;
    /* 12 */ virtual HRESULT STDMETHODCALLTYPE Reserved12(ULONG a, ULONG b, ULONG c, ULONG d, ULONG e) = 0;
};

/* This interface derives from IUnknown and not from IkxSysExpert, so it must be obtained with
   QueryInterface. On an expert pointer that was merely cast, slot 3 would be GetExpertID and not
   Advise. Advise returns no cookie that would identify the registration. */
struct IkxSysExpertPlugPlay : public IUnknown {
    /* 3 */ virtual HRESULT STDMETHODCALLTYPE Advise(IkxSysExpertPlugPlaySink *sink) = 0;
};

/* Implemented by the host: receives the bags of ReportAllItems. The expert calls slot 5 only. */
struct IkxSysItemCollector : public IUnknown {
    /* 3 */ virtual HRESULT STDMETHODCALLTYPE GetCount(ULONG *count) = 0;
    /* 4 */ virtual HRESULT STDMETHODCALLTYPE GetItem(ULONG index, IkxSysPropertyBag **bag) = 0;
    /* 5 */ virtual HRESULT STDMETHODCALLTYPE AddItem(IkxSysPropertyBag *bag) = 0;
};

/* Implemented by the host: told of each device change, on the expert's worker thread. The
 * enumerator holds the one item name; the sink adds a reference if it keeps it. */
struct IkxSysExpertPlugPlaySink : public IUnknown {
    /* 3 */ virtual HRESULT STDMETHODCALLTYPE OnDeviceChange(IkxSysExpert *expert, ULONG kind,
                                                             IkxSysEnumStringList *names) = 0;
};

#else /* C */

/* The typedefs are needed because a C struct tag is not a type name by itself. They also have to
   precede the slot lists: a struct first mentioned inside a parameter list is local to that
   prototype, and its pointers would not match the type defined later. */
typedef struct IkxSysEnumStringList IkxSysEnumStringList;
typedef struct IkxSysEnumPropertyTag IkxSysEnumPropertyTag;
typedef struct IkxSysPropertyBag IkxSysPropertyBag;
typedef struct IkxSysPropertyBag2 IkxSysPropertyBag2;
typedef struct IkxSysPropertyBag3 IkxSysPropertyBag3;
typedef struct IkxSysPropertyBag4 IkxSysPropertyBag4;
typedef struct IkxSysExpertInfo IkxSysExpertInfo;
typedef struct IkxSysExpert IkxSysExpert;
typedef struct IkxSysExpertPlugPlay IkxSysExpertPlugPlay;
typedef struct IkxSysItemCollector IkxSysItemCollector;
typedef struct IkxSysExpertPlugPlaySink IkxSysExpertPlugPlaySink;

/* Slot groups, each taking the interface type as `This`; a vtable lists its chain's groups in order. */
#define KXSYS_IUNKNOWN_SLOTS(T)                                               \
    HRESULT(STDMETHODCALLTYPE *QueryInterface)(T * This, REFIID iid, void **out); \
    ULONG(STDMETHODCALLTYPE *AddRef)(T * This);                               \
    ULONG(STDMETHODCALLTYPE *Release)(T * This);

/* Element is BSTR or ULONG, which lets both enumerators share one list. Clone returns the
   enumerator's own type T, unlike the Clone of the bags. */
#define KXSYS_ENUM_SLOTS(T, Element)                                                     \
    HRESULT(STDMETHODCALLTYPE *Next)(T * This, ULONG count, Element * items, ULONG * fetched); \
    HRESULT(STDMETHODCALLTYPE *Skip)(T * This, ULONG count);                             \
    HRESULT(STDMETHODCALLTYPE *Reset)(T * This);                                         \
    HRESULT(STDMETHODCALLTYPE *Clone)(T * This, T * *out);

/* Nineteen entries, slots 3 to 21, in the order of the C++ interface. The compiler does not
   compare the two branches, so a change to one must be made in the other. Each entry ends in its
   own semicolon, which is why the uses below have none. */
#define KXSYS_BAG_SLOTS(T)                                                                    \
    HRESULT(STDMETHODCALLTYPE *EnumTags)(T * This, IkxSysEnumPropertyTag * *out);             \
    HRESULT(STDMETHODCALLTYPE *HasTag)(T * This, ULONG tag);                                  \
    HRESULT(STDMETHODCALLTYPE *GetType)(T * This, ULONG tag, ULONG * type);                   \
    HRESULT(STDMETHODCALLTYPE *Remove)(T * This, ULONG tag);                                  \
    HRESULT(STDMETHODCALLTYPE *Clear)(T * This);                                              \
    HRESULT(STDMETHODCALLTYPE *SetBool)(T * This, ULONG tag, BOOL value);                     \
    HRESULT(STDMETHODCALLTYPE *SetLong)(T * This, ULONG tag, LONG value);                     \
    HRESULT(STDMETHODCALLTYPE *SetULong)(T * This, ULONG tag, ULONG value);                   \
    HRESULT(STDMETHODCALLTYPE *SetDouble)(T * This, ULONG tag, double value);                 \
    HRESULT(STDMETHODCALLTYPE *SetGUID)(T * This, ULONG tag, GUID value);                     \
    HRESULT(STDMETHODCALLTYPE *SetString)(T * This, ULONG tag, LPCOLESTR value);              \
    HRESULT(STDMETHODCALLTYPE *SetDateTime)(T * This, ULONG tag, const DateTimeFields *value); \
    HRESULT(STDMETHODCALLTYPE *GetBool)(T * This, ULONG tag, BOOL * value);                   \
    HRESULT(STDMETHODCALLTYPE *GetLong)(T * This, ULONG tag, LONG * value);                   \
    HRESULT(STDMETHODCALLTYPE *GetULong)(T * This, ULONG tag, ULONG * value);                 \
    HRESULT(STDMETHODCALLTYPE *GetDouble)(T * This, ULONG tag, double *value);                \
    HRESULT(STDMETHODCALLTYPE *GetGUID)(T * This, ULONG tag, GUID * value);                   \
    HRESULT(STDMETHODCALLTYPE *GetString)(T * This, ULONG tag, BSTR * value);                 \
    HRESULT(STDMETHODCALLTYPE *GetDateTime)(T * This, ULONG tag, DateTimeFields * value);

/* Slots 22 to 24. The out parameter of Clone stays IkxSysPropertyBag whatever T is, matching the
   C++ declaration. */
#define KXSYS_BAG2_SLOTS(T)                                                   \
    HRESULT(STDMETHODCALLTYPE *Clone)(T * This, IkxSysPropertyBag * *out);    \
    HRESULT(STDMETHODCALLTYPE *ClearChanges)(T * This);                       \
    HRESULT(STDMETHODCALLTYPE *EnumChangedTags)(T * This, IkxSysEnumPropertyTag * *out);

/* Slots 25 and 26. */
#define KXSYS_BAG3_SLOTS(T)                                                                       \
    HRESULT(STDMETHODCALLTYPE *GetTimestamp)(T * This, ULONG tag, kxSysAttrTimestampUTC * value); \
    HRESULT(STDMETHODCALLTYPE *SetTimestamp)(T * This, ULONG tag, const kxSysAttrTimestampUTC *value);

/* Slots 27 to 30, the end of the longest chain. */
#define KXSYS_BAG4_SLOTS(T)                                                        \
    HRESULT(STDMETHODCALLTYPE *Lock)(T * This);                                    \
    HRESULT(STDMETHODCALLTYPE *Unlock)(T * This);                                  \
    HRESULT(STDMETHODCALLTYPE *ClearChanged)(T * This, ULONG tag, BOOL * othersStillChanged); \
    HRESULT(STDMETHODCALLTYPE *MarkChanged)(T * This, ULONG tag);

/* Slots 3 to 6, shared by the tables of IkxSysExpertInfo and IkxSysExpert. */
#define KXSYS_EXPERT_INFO_SLOTS(T)                                   \
    HRESULT(STDMETHODCALLTYPE *GetExpertID)(T * This, GUID * id);    \
    HRESULT(STDMETHODCALLTYPE *GetDisplayName)(T * This, BSTR * name); \
    HRESULT(STDMETHODCALLTYPE *GetVersion)(T * This, BSTR * version); \
    HRESULT(STDMETHODCALLTYPE *GetShortName)(T * This, BSTR * name);

/* Slots 7 to 12, valid only directly behind the four information slots. */
#define KXSYS_EXPERT_SLOTS(T)                                                                          \
    HRESULT(STDMETHODCALLTYPE *Start)(T * This);                                                       \
    HRESULT(STDMETHODCALLTYPE *Stop)(T * This);                                                        \
    HRESULT(STDMETHODCALLTYPE *ReportAllItems)(T * This, IkxSysItemCollector * collector);             \
    HRESULT(STDMETHODCALLTYPE *EnumItemNames)(T * This, IkxSysEnumStringList * *out);                  \
    HRESULT(STDMETHODCALLTYPE *GetItemProperties)(T * This, LPCOLESTR itemName, IkxSysPropertyBag * *out); \
    HRESULT(STDMETHODCALLTYPE *Reserved12)(T * This, ULONG a, ULONG b, ULONG c, ULONG d, ULONG e);

/* A slot's offset is its number times the pointer size: Next, slot 3, lies at byte 12 with 4-byte
   pointers and at byte 24 with 8-byte ones. */
typedef struct IkxSysEnumStringListVtbl {
    KXSYS_IUNKNOWN_SLOTS(IkxSysEnumStringList)
    KXSYS_ENUM_SLOTS(IkxSysEnumStringList, BSTR)
} IkxSysEnumStringListVtbl;
/* One table pointer and nothing else, which matches the start of a C++ object with a single chain
   of virtual functions. The implementation's own data lies behind it, so a C caller must not copy
   the struct or allocate one by its size. */
struct IkxSysEnumStringList { IkxSysEnumStringListVtbl *lpVtbl; };

typedef struct IkxSysEnumPropertyTagVtbl {
    KXSYS_IUNKNOWN_SLOTS(IkxSysEnumPropertyTag)
    KXSYS_ENUM_SLOTS(IkxSysEnumPropertyTag, ULONG)
} IkxSysEnumPropertyTagVtbl;
struct IkxSysEnumPropertyTag { IkxSysEnumPropertyTagVtbl *lpVtbl; };

typedef struct IkxSysPropertyBagVtbl {
    KXSYS_IUNKNOWN_SLOTS(IkxSysPropertyBag)
    KXSYS_BAG_SLOTS(IkxSysPropertyBag)
} IkxSysPropertyBagVtbl;
struct IkxSysPropertyBag { IkxSysPropertyBagVtbl *lpVtbl; };

/* C knows no inheritance, so the whole chain is repeated with This typed for this interface.
   Passing a pointer where the base type is wanted takes an explicit cast, which works because the
   leading 22 slots are the same. */
typedef struct IkxSysPropertyBag2Vtbl {
    KXSYS_IUNKNOWN_SLOTS(IkxSysPropertyBag2)
    KXSYS_BAG_SLOTS(IkxSysPropertyBag2)
    KXSYS_BAG2_SLOTS(IkxSysPropertyBag2)
} IkxSysPropertyBag2Vtbl;
struct IkxSysPropertyBag2 { IkxSysPropertyBag2Vtbl *lpVtbl; };

typedef struct IkxSysPropertyBag3Vtbl {
    KXSYS_IUNKNOWN_SLOTS(IkxSysPropertyBag3)
    KXSYS_BAG_SLOTS(IkxSysPropertyBag3)
    KXSYS_BAG2_SLOTS(IkxSysPropertyBag3)
    KXSYS_BAG3_SLOTS(IkxSysPropertyBag3)
} IkxSysPropertyBag3Vtbl;
struct IkxSysPropertyBag3 { IkxSysPropertyBag3Vtbl *lpVtbl; };

/* Thirty-one entries; MarkChanged, slot 30, is the last. Swapping two groups would still compile,
   but calls would land in the wrong functions. */
typedef struct IkxSysPropertyBag4Vtbl {
    KXSYS_IUNKNOWN_SLOTS(IkxSysPropertyBag4)
    KXSYS_BAG_SLOTS(IkxSysPropertyBag4)
    KXSYS_BAG2_SLOTS(IkxSysPropertyBag4)
    KXSYS_BAG3_SLOTS(IkxSysPropertyBag4)
    KXSYS_BAG4_SLOTS(IkxSysPropertyBag4)
} IkxSysPropertyBag4Vtbl;
struct IkxSysPropertyBag4 { IkxSysPropertyBag4Vtbl *lpVtbl; };

typedef struct IkxSysExpertInfoVtbl {
    KXSYS_IUNKNOWN_SLOTS(IkxSysExpertInfo)
    KXSYS_EXPERT_INFO_SLOTS(IkxSysExpertInfo)
} IkxSysExpertInfoVtbl;
struct IkxSysExpertInfo { IkxSysExpertInfoVtbl *lpVtbl; };

/* The information group has to come before the expert group, as the base class does in C++;
   otherwise Start would no longer be slot 7. */
typedef struct IkxSysExpertVtbl {
    KXSYS_IUNKNOWN_SLOTS(IkxSysExpert)
    KXSYS_EXPERT_INFO_SLOTS(IkxSysExpert)
    KXSYS_EXPERT_SLOTS(IkxSysExpert)
} IkxSysExpertVtbl;
struct IkxSysExpert { IkxSysExpertVtbl *lpVtbl; };

typedef struct IkxSysExpertPlugPlayVtbl {
    KXSYS_IUNKNOWN_SLOTS(IkxSysExpertPlugPlay)
    HRESULT(STDMETHODCALLTYPE *Advise)(IkxSysExpertPlugPlay *This, IkxSysExpertPlugPlaySink *sink);
} IkxSysExpertPlugPlayVtbl;
struct IkxSysExpertPlugPlay { IkxSysExpertPlugPlayVtbl *lpVtbl; };

/* A host written in C fills such a table with its own functions and implements all six entries. */
typedef struct IkxSysItemCollectorVtbl {
    KXSYS_IUNKNOWN_SLOTS(IkxSysItemCollector)
    HRESULT(STDMETHODCALLTYPE *GetCount)(IkxSysItemCollector *This, ULONG *count);
    HRESULT(STDMETHODCALLTYPE *GetItem)(IkxSysItemCollector *This, ULONG index, IkxSysPropertyBag **bag);
    /* The two entries before this one keep AddItem at slot 5 and cannot be left out. By the COM
       rule for in parameters, a collector that keeps the bag after returning takes its own
       reference. */
    HRESULT(STDMETHODCALLTYPE *AddItem)(IkxSysItemCollector *This, IkxSysPropertyBag *bag);
} IkxSysItemCollectorVtbl;
struct IkxSysItemCollector { IkxSysItemCollectorVtbl *lpVtbl; };

/* The change kind travels as a ULONG and not as an enum, whose size C leaves to the compiler; the
   values are those of kxSysChangeKind, 1 for inserted and 2 for removed. */
typedef struct IkxSysExpertPlugPlaySinkVtbl {
    KXSYS_IUNKNOWN_SLOTS(IkxSysExpertPlugPlaySink)
    HRESULT(STDMETHODCALLTYPE *OnDeviceChange)(IkxSysExpertPlugPlaySink *This, IkxSysExpert *expert, ULONG kind,
                                               IkxSysEnumStringList *names);
} IkxSysExpertPlugPlaySinkVtbl;
/* A C host can make this struct the first member of its own sink record and cast This back to that
   record inside the functions. The member is not a pointer to const, so a table declared const
   needs a cast when it is assigned. */
struct IkxSysExpertPlugPlaySink { IkxSysExpertPlugPlaySinkVtbl *lpVtbl; };

#endif /* __cplusplus */

#endif /* KXSYS_INTERFACES_H */
