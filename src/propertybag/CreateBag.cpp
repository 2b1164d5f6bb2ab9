/*
 * Makes bags whose one reference passes to the caller, as Clone's attach expects.
 */
#include "com/ComCreate.h"
#include "propertybag/CkxDynamicPropertyBag.h"

namespace zu::propertybag {

zu::com::CZUComObject<CkxDynamicPropertyBag> *createBag() {
    return zu::com::createReferenced<CkxDynamicPropertyBag>();
}

} // namespace zu::propertybag
