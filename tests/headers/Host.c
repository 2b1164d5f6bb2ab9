/* A host's other translation unit: it sees the same identifier objects as the defining one, with
 * the values of the interface contract, and can name every interface of the headers. */
#include "SystemHeaders.h"
#include "kxsys/kxSysInterfaces.h"
#include "kxsys/kxSysTypes.h"
#include "kxsys/zuvornsys.h"

#include "Definitions.h"

#include <stdio.h>
#include <string.h>

static int failures;

/* A failed check only prints and counts, so one run reports several failures; main turns a nonzero
   count into exit status 1. */
static void check(int condition, const char *what) {
    if (!condition) {
        fprintf(stderr, "failed: %s\n", what);
        ++failures;
    }
}

/* GUIDs are structs, which C cannot compare with ==, so the fields are compared one at a time.
   data4 must point to at least 8 bytes, because memcmp reads that many. */
static int hasValue(const IID *id, unsigned long data1, unsigned short data2, unsigned short data3,
                    const unsigned char *data4) {
    return id->Data1 == data1 && id->Data2 == data2 && id->Data3 == data3 && memcmp(id->Data4, data4, 8) == 0;
}

int main(void) {
    static const unsigned char expertTail[8] = {0x81, 0xBB, 0x3D, 0x4F, 0x72, 0xBD, 0x30, 0xA4};
    static const unsigned char classTail[8] = {0x80, 0x87, 0x1A, 0x69, 0x5C, 0xC0, 0x68, 0x4D};
    /* These pointers are never used: declaring them makes the compiler resolve each type name, in
       C as well as in C++. */
    createSysApiExpertFn *factory = NULL;
    IkxSysExpert *expert = NULL;
    IkxSysPropertyBag4 *bag = NULL;
    IkxSysExpertPlugPlaySink *sink = NULL;

    /* Addresses are compared here, not contents: a private copy in each translation unit would
       still pass the value checks below but fail this one. */
    check(&IID_IkxSysExpert == definedExpertIdentifier(), "one IID_IkxSysExpert in the host");
    check(&CLSID_ZUVORNSysApiExpert == definedExpertClass(), "one CLSID_ZUVORNSysApiExpert in the host");
    check(hasValue(&IID_IkxSysExpert, 0x9C257614ul, 0x172D, 0x4D5D, expertTail), "IID_IkxSysExpert's value");
    check(hasValue(&CLSID_ZUVORNSysApiExpert, 0x0BE8EF24ul, 0x2B06, 0x40ED, classTail),
          "CLSID_ZUVORNSysApiExpert's value");
    check(kxSysTypeTimestamp == 7 && KXSYS_E_NO_ITEM == (HRESULT)0x80040375, "the types header's values");
    (void)factory;
    (void)expert;
    (void)bag;
    (void)sink;
    return failures == 0 ? 0 : 1;
}
