/*
 * Finds a message text by binary search, which works only while the table stays sorted by id.
 */
#include "messages/SystemMessageTable.h"

#include <algorithm>

namespace winapi {

const char *systemMessageText(DWORD id) {
    const SystemMessage *end = kSystemMessages + kSystemMessageCount;
    const SystemMessage *found =
        std::lower_bound(kSystemMessages, end, id, [](const SystemMessage &m, DWORD key) { return m.id < key; });
    return found != end && found->id == id ? found->text : nullptr;
}

} // namespace winapi
