/* Control API of the simulated runtime library zuvornu, for tests and tools.
 *
 * Devices are described in JSON. A device file is
 *   { "version": "0x01B0C000",
 *     "devices": [ { "codes":  {"1": " pci", "3": "none"},
 *                    "values": {"0": "0x00001a2b", "2": 28785},
 *                    "texts":  {"6": "PCI board", "7": "Varnholt"},
 *                    "guid":   "{01234567-89AB-CDEF-0123-456789ABCDEF}" } ] }
 * Keys of "codes", "values" and "texts" are attribute numbers in decimal or the attribute names
 * of sim/src/devices/AttributeNames.cpp ("bus", "id", "vendor_name", ...). Codes are exactly four ASCII
 * characters; values are JSON numbers or "0x" strings up to 0xFFFFFFFF; texts are UTF-8 and are
 * handed out in Windows-1252 (characters outside it become '?'); "guid" gives the node its data
 * block 0x4944. "version" is optional; other keys (e.g. "name") are allowed and ignored, but
 * belong to a device's identity: two entries are the same device only if their whole content is
 * (attributes compared by number and value, whichever form names them).
 *
 * The environment variable ZUVORNU_DEVICES names a device file, loaded when the runtime is first
 * used and then polled for changes; a change is announced as the difference (removed and changed
 * entries as removals, new and changed entries as insertions). Errors in that file are reported
 * on standard error as "zuvornu: <file>:<line>:<column>: <message>" and change nothing.
 *
 * vornVersionToString writes "<major>.<minor>[.<update>]<phase><build>": the update only when it
 * is not 0, the phase as 'd', 'a', 'b' (development, alpha, beta) or 'f' (final); 0x1000C001 is
 * "16.0f1", 0x01B08003 is "1.11b3". The longest text is 15 characters, so it always fits 16 bytes.
 *
 * Every function is thread-safe. None may be called from inside an observer notification except
 * those that announce (they are queued); vornSimWaitIdle called there returns at once.
 */
#ifndef VORN_SIM_H
#define VORN_SIM_H

#include <stdint.h>

#if defined(_WIN32)
#  if defined(VORN_SIM_BUILDING)
#    define VORN_SIM_API __declspec(dllexport)
#  else
#    define VORN_SIM_API __declspec(dllimport)
#  endif
#else
#  define VORN_SIM_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The version word that vornGetCurrentVersion reports unless set otherwise. */
#define VORN_SIM_DEFAULT_VERSION 0x1000C001u

/* Announcement kinds for vornSimAnnounce. */
#define VORN_SIM_INSERTED 1
#define VORN_SIM_REMOVED 2

/* Removes every device (announcing the removals), restores the default version and switches off
 * injected allocation failures and both refusals. Registered observers stay registered. */
VORN_SIM_API void vornSimReset(void);

VORN_SIM_API void vornSimSetVersion(uint32_t word);

/* Adds one device given as one entry of a device file and announces it. Returns its handle
 * (never 0), or 0 when the text does not parse or does not fit the form. */
VORN_SIM_API uint32_t vornSimInsertDevice(const char *deviceJson);

/* Removes the device, announces the removal and frees the node once that is delivered.
 * 0, or -1 for an unknown handle. */
VORN_SIM_API int vornSimRemoveDevice(uint32_t handle);

/* Announces a present device once more (VORN_SIM_INSERTED or VORN_SIM_REMOVED) without changing
 * the tree. 0, or -1 for an unknown handle or kind. */
VORN_SIM_API int vornSimAnnounce(uint32_t handle, int kind);

/* Replaces the whole set of devices by a device file's content, announcing the difference, and
 * sets the version if the text gives one. 0, or -1 (with a line on standard error) for text that
 * does not parse or fit the form; nothing changes then. */
VORN_SIM_API int vornSimLoadDevices(const char *fileJson);

/* Answers of vornSimCheckDeviceFile. */
#define VORN_SIM_FILE_FITS 0
#define VORN_SIM_FILE_NOT_JSON 1
#define VORN_SIM_FILE_BREAKS_FORM 2

/* Checks a device file's content, `length` bytes at `fileText` (NUL bytes included, as a file
 * may hold them), by the rules vornSimLoadDevices and ZUVORNU_DEVICES apply, without
 * loading it or touching the runtime's devices: VORN_SIM_FILE_FITS, VORN_SIM_FILE_NOT_JSON (the
 * reason as "line L, column C: <parser's words>"), VORN_SIM_FILE_BREAKS_FORM (the reason naming
 * the entry and key at fault, "devices[3]: values.serail: ..."), or -1 for a null text or a check
 * that could not be made. The reason is one line of UTF-8 written into `message` when it is not
 * null and `size` is not 0: cut at a character boundary to fit, always terminated, empty when the
 * file fits. */
VORN_SIM_API int vornSimCheckDeviceFile(const char *fileText, uint32_t length, char *message, uint32_t size);

/* Returns when every announcement made so far has been delivered. */
VORN_SIM_API void vornSimWaitIdle(void);

/* The next `after` allocations of _memNewUsingCRT succeed, then `count` fail (0xFFFFFFFF: all
 * that follow). (0, 0) switches injection off. */
VORN_SIM_API void vornSimFailAllocations(uint32_t after, uint32_t count);

/* Blocks from _memNewUsingCRT not yet returned with _memDelete. */
VORN_SIM_API uint32_t vornSimLiveBlocks(void);

/* Bytes asked for by those blocks (a zero-sized request counts 0). */
VORN_SIM_API uint32_t vornSimLiveBytes(void);

/* While on, observer registration fails with a negative status and registers nothing. */
VORN_SIM_API void vornSimRefuseObservers(int refuse);

/* While on, vornCreateThreadController returns null. */
VORN_SIM_API void vornSimRefuseThreads(int refuse);

/* Thread controllers created and not yet destroyed. vornDestroyThreadController waits for the
 * body to return; asked from the body's own thread, it writes a line on standard error and aborts
 * the process. */
VORN_SIM_API uint32_t vornSimLiveThreadControllers(void);

/* Observers registered now. */
VORN_SIM_API uint32_t vornSimObserverCount(void);

#ifdef __cplusplus
}
#endif

#endif
