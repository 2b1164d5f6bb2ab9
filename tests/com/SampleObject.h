// A small component object for the framework tests: a chain of two interfaces on the primary
// pointer and a second interface on a pointer of its own, as the expert has.
#pragma once

#include <gtest/gtest.h>

#include "com/CZUComObject.h"
#include "com/CZUComObjectRoot.h"
#include "com/InterfaceTable.h"

struct ISampleBase : public IUnknown {
    virtual ULONG STDMETHODCALLTYPE Ping() = 0;
};
struct ISampleMore : public ISampleBase {
    virtual ULONG STDMETHODCALLTYPE Pong() = 0;
};
struct ISampleOther : public IUnknown {
    virtual ULONG STDMETHODCALLTYPE Other() = 0;
};

inline constexpr IID kSampleBaseId = {0x11111111, 0x1111, 0x1111, {1, 1, 1, 1, 1, 1, 1, 1}};
inline constexpr IID kSampleMoreId = {0x22222222, 0x2222, 0x2222, {2, 2, 2, 2, 2, 2, 2, 2}};
inline constexpr IID kSampleOtherId = {0x33333333, 0x3333, 0x3333, {3, 3, 3, 3, 3, 3, 3, 3}};
// Differs from kSampleOtherId in the last byte only: the look-up must compare all 16 bytes.
inline constexpr IID kNearlyOtherId = {0x33333333, 0x3333, 0x3333, {3, 3, 3, 3, 3, 3, 3, 4}};

template <> struct zu::com::InterfaceId<ISampleBase> {
    static const IID &get() { return kSampleBaseId; }
};
template <> struct zu::com::InterfaceId<ISampleMore> {
    static const IID &get() { return kSampleMoreId; }
};
template <> struct zu::com::InterfaceId<ISampleOther> {
    static const IID &get() { return kSampleOtherId; }
};

// What the sample's constructor throws, if anything, and whether its destructor ran.
struct SampleControl {
    static inline int throwKind = 0; // 0 nothing, 1 a status, 2 bad_alloc, 3 something else
    static inline int destroyed = 0;
};

class Sample : public ISampleMore,
               public ISampleOther,
               public virtual zu::com::CZUComObjectRootEx<zu::com::CZUComMultiThreadModelNoCS> {
public:
    using Interfaces = zu::com::InterfaceList<zu::com::Answers<ISampleMore>, zu::com::Answers<ISampleBase, ISampleMore>,
                                              zu::com::Answers<ISampleOther>>;

    Sample() {
        switch (SampleControl::throwKind) {
        case 1: throw HRESULT(E_FAIL);
        case 2: throw std::bad_alloc();
        case 3: throw 42;
        default: break;
        }
    }
    virtual ~Sample() { ++SampleControl::destroyed; }

    ULONG STDMETHODCALLTYPE Ping() override { return 1; }
    ULONG STDMETHODCALLTYPE Pong() override { return 2; }
    ULONG STDMETHODCALLTYPE Other() override { return 3; }

    char payload[40] = {}; // makes the object's storage clearly its own block
};

using SampleObject = zu::com::CZUComObject<Sample>;
