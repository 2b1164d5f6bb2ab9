// A thread body, an object of the module that a thread controller runs. The runtime reaches it
// only through its table: slot 0 is the place of the maker's scalar deleting destructor, which
// this runtime never calls; slot 1 is the body.
#pragma once

#include "vorn/MemberCall.h"

#include <cstdint>

namespace vorn {

struct ThreadBody;

struct ThreadBodyTable {
    void *(VORN_MEMBER_CALL *scalarDeletingDestructor)(ThreadBody *self, uint32_t flags); // slot 0
    uint32_t(VORN_MEMBER_CALL *run)(ThreadBody *self, uint32_t argument);               // slot 1
};

// The first word of every thread body is its table.
struct ThreadBody {
    const ThreadBodyTable *table;
};

inline uint32_t runThreadBody(ThreadBody *body, uint32_t argument) { return body->table->run(body, argument); }

} // namespace vorn
