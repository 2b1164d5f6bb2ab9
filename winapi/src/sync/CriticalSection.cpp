// A critical section as Windows keeps one: the owner, its count of entries, and a lock word that
// says whether anyone waits. The owner entering again and an uncontended enter touch nothing but
// this record; only a thread that must wait, and the leave that wakes it, go to the kernel.
#include <winapi.h>

#include <atomic>
#include <cstdint>
#include <linux/futex.h>
#include <new>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#define ZU_SECTION_ANNOTATE(call) call
#else
#define ZU_SECTION_ANNOTATE(call) ((void)0)
#endif

namespace {

enum : uint32_t { kFree = 0, kHeld = 1, kHeldWithWaiters = 2 };

struct Section {
    std::atomic<uint32_t> word;   // kFree, kHeld or kHeldWithWaiters
    std::atomic<pthread_t> owner; // the holder, or none; a thread finds itself here only if it holds it
    uint32_t entries;             // the holder's count of entries; only the holder touches it
};

static_assert(sizeof(Section) <= sizeof(CRITICAL_SECTION::opaque), "the record must fit inside CRITICAL_SECTION");
static_assert(alignof(Section) <= alignof(CRITICAL_SECTION), "CRITICAL_SECTION is under-aligned");
static_assert(std::atomic<uint32_t>::is_always_lock_free && std::atomic<pthread_t>::is_always_lock_free,
              "the record's fields must be plain words");

Section &sectionOf(LPCRITICAL_SECTION section) { return *reinterpret_cast<Section *>(section->opaque.bytes); }

void waitWhileHeld(std::atomic<uint32_t> &word) {
    syscall(SYS_futex, reinterpret_cast<uint32_t *>(&word), FUTEX_WAIT_PRIVATE, kHeldWithWaiters, nullptr, nullptr, 0);
}

void wakeOneWaiter(std::atomic<uint32_t> &word) {
    syscall(SYS_futex, reinterpret_cast<uint32_t *>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

// Once a thread has waited it marks the word contended, so that the leave which frees the section
// knows to wake someone.
void acquire(std::atomic<uint32_t> &word) {
    uint32_t expected = kFree;
    if (word.compare_exchange_strong(expected, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
        return;
    while (word.exchange(kHeldWithWaiters, std::memory_order_acquire) != kFree)
        waitWhileHeld(word);
}

} // namespace

extern "C" {

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
    Section *record = new (section->opaque.bytes) Section;
    record->word.store(kFree, std::memory_order_relaxed);
    record->owner.store(pthread_t(), std::memory_order_relaxed);
    record->entries = 0;
    ZU_SECTION_ANNOTATE(__tsan_mutex_create(record, __tsan_mutex_write_reentrant));
}

// Re-entrant, as a Windows critical section lets its owner enter again.
void EnterCriticalSection(LPCRITICAL_SECTION section) {
    Section &record = sectionOf(section);
    const pthread_t self = pthread_self();
    ZU_SECTION_ANNOTATE(__tsan_mutex_pre_lock(&record, 0));
    // Only the owner ever finds itself here: every other thread reads no-one or someone else.
    if (pthread_equal(record.owner.load(std::memory_order_relaxed), self)) {
        ++record.entries;
    } else {
        acquire(record.word);
        record.owner.store(self, std::memory_order_relaxed);
        record.entries = 1;
    }
    ZU_SECTION_ANNOTATE(__tsan_mutex_post_lock(&record, 0, 0));
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
    Section &record = sectionOf(section);
    ZU_SECTION_ANNOTATE(__tsan_mutex_pre_unlock(&record, 0));
    if (--record.entries == 0) {
        record.owner.store(pthread_t(), std::memory_order_relaxed);
        if (record.word.exchange(kFree, std::memory_order_release) == kHeldWithWaiters)
            wakeOneWaiter(record.word);
    }
    ZU_SECTION_ANNOTATE(__tsan_mutex_post_unlock(&record, 0));
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
    ZU_SECTION_ANNOTATE(__tsan_mutex_destroy(&sectionOf(section), 0));
    sectionOf(section).~Section();
}

} // extern "C"
