/*
 * Explains in words why a module could not be loaded. loadFailureReason reads the start of the
 * file and lets headerFault look for a wrong format, word size or processor; only when the header
 * shows nothing does loaderFault turn to the system's own error. Windows libraries are judged by
 * their PE header and others by their ELF header, and the results are phrases meant to be put into
 * a longer message.
 */
#include "host/LoadFailure.h"

#include "host/FileSystem.h"

#include <cstdint>
#include <cstring>

#ifdef _WIN32
#include "text/Utf8.h"
#else
#include <dlfcn.h>
#include <elf.h>
#endif

namespace kxsys {
namespace {

// Bounds what is read of the file; a PE header that starts beyond it is reported as too far in.
constexpr size_t kHeaderBytes = 4096;

// Little-endian: the bytes 4C 01 give 0x014C. The uint8_t casts keep a byte above 0x7F from being
// sign-extended. A position past the end gives 0 instead of reading outside the string.
uint16_t word16(const std::string &bytes, size_t at) {
    return at + 2 <= bytes.size() ? uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8) : 0;
}

#ifdef _WIN32
uint32_t word32(const std::string &bytes, size_t at) {
    return at + 4 <= bytes.size() ? uint32_t(word16(bytes, at)) | uint32_t(word16(bytes, at + 2)) << 16 : 0;
}

const char *machineName(uint16_t machine) {
    switch (machine) {
    case 0x014C: return "32-bit x86";
    case 0x8664: return "x86-64";
    case 0xAA64: return "ARM64";
    case 0x01C4: return "ARM";
    default: return "another architecture";
    }
}

std::string systemMessage(DWORD error) {
    // With ALLOCATE_BUFFER the function allocates the text itself and stores its address here,
    // which is why the address of the pointer is passed and LocalFree follows. On failure it stays
    // null, which LocalFree accepts.
    wchar_t *text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::string message = length > 0 ? toUtf8(reinterpret_cast<const OLECHAR *>(text), length) : std::string();
    LocalFree(text);
    // System messages end in a full stop and a line break, which would spoil the sentence they are
    // put into.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return "error " + std::to_string(error) + (message.empty() ? "" : ": " + message);
}

// What the PE header says against a 32-bit x86 program; empty when it looks loadable.
std::string headerFault(const std::string &bytes) {
    if (bytes.size() < 2 || bytes[0] != 'M' || bytes[1] != 'Z')
        return "not a Windows library (it has no executable header)";
    // The word at 0x3C is the offset of the PE signature. Counted from there, the machine is at 4
    // and the characteristics at 22.
    const uint32_t pe = word32(bytes, 0x3C);
    if (pe + 24 > bytes.size() || std::memcmp(bytes.data() + pe, "PE\0\0", 4) != 0)
        return "not a Windows library (its executable header is damaged or too far in)";
    const uint16_t machine = word16(bytes, pe + 4);
    if (machine != 0x014C)
        return std::string("built for ") + machineName(machine) + ", and kxsys is 32-bit x86";
    // 0x2000 is the characteristics bit that marks a DLL.
    if ((word16(bytes, pe + 22) & 0x2000) == 0)
        return "a program, not a library";
    return {};
}

std::string loaderFault(const std::string &, DWORD lastError) {
    // The file itself has just been read, so the module not found must be one it depends on.
    if (lastError == ERROR_MOD_NOT_FOUND)
        return "a library it needs cannot be found (" + systemMessage(lastError) + ")";
    return systemMessage(lastError);
}
#else
uint16_t ownMachine() {
#if defined(__x86_64__)
    return EM_X86_64;
#elif defined(__i386__)
    return EM_386;
#elif defined(__aarch64__)
    return EM_AARCH64;
#else
    // EM_NONE makes headerFault skip the processor check on platforms not listed above.
    return EM_NONE;
#endif
}

std::string headerFault(const std::string &bytes) {
    // The size is tested first, so that the identification bytes, EI_CLASS among them, can be
    // indexed.
    if (bytes.size() < EI_NIDENT || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0)
        return "not a shared library (it has no ELF header)";
    const bool is64 = uint8_t(bytes[EI_CLASS]) == ELFCLASS64;
    if (is64 != (sizeof(void *) == 8))
        return std::string("built for ") + (is64 ? "64" : "32") + "-bit, and kxsys is " +
               (sizeof(void *) == 8 ? "64" : "32") + "-bit";
    // Type and machine stand at 16 and 18 in both the 32-bit and the 64-bit ELF header.
    const uint16_t type = word16(bytes, 16), machine = word16(bytes, 18);
    if (ownMachine() != EM_NONE && machine != ownMachine())
        return "built for another processor (ELF machine " + std::to_string(machine) + ")";
    // Position-independent programs are ET_DYN as well; they pass here and are left to
    // loaderFault.
    if (type != ET_DYN)
        return "not a shared library (an ELF file of another kind)";
    return {};
}

// The stand-in's loader keeps only an error number; the system loader's own words name the
// library that is missing.
std::string loaderFault(const std::string &path, DWORD lastError) {
    // Loads the library a second time just to get dlerror's text. If it loads now, there is no
    // text to quote, so it is closed again and the first error's number is given.
    if (void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        dlclose(handle);
        return "error " + std::to_string(lastError);
    }
    const char *said = dlerror();
    const std::string reason = said != nullptr ? said : "unknown loader error";
    // dlerror begins with the file it is about. "libfoo.so: cannot open shared object file" for
    // another path therefore means a missing dependency, not the module.
    if (reason.find("cannot open shared object file") != std::string::npos && reason.rfind(path, 0) != 0)
        return "a library it needs cannot be loaded: " + reason;
    // Drops the module's own path and the ": " after it, hence the + 2, leaving the bare reason.
    return reason.rfind(path + ": ", 0) == 0 ? reason.substr(path.size() + 2) : reason;
}
#endif

} // namespace

std::string loadFailureReason(const std::string &path, DWORD lastError) {
    const std::optional<std::string> header = readFileStart(path, kHeaderBytes);
    if (!header)
        return "the file cannot be read";
    if (header->empty())
        return "the file is empty, not a library";
    const std::string fault = headerFault(*header);
    return fault.empty() ? loaderFault(path, lastError) : fault;
}

} // namespace kxsys
