"""Checks the built module as a host sees it.

Windows (a .dll): PE32 for i386, createSysApiExpert and DllCanUnloadNow as its only exports, the
version resource's numbers and texts, and imports from system libraries only. POSIX (a .so): the
same two as the only defined dynamic symbols of the module's own.
"""
import subprocess
import sys

EXPORTS = ["DllCanUnloadNow", "createSysApiExpert"]
SYSTEM_IMPORTS = {"kernel32.dll", "ole32.dll", "oleaut32.dll", "msvcrt.dll"}
EXPECTED_STRINGS = {
    "FileDescription": "ZU-VORN System API Expert",
    "ProductName": "ZUVORNSYS",
    "InternalName": "ZUVORNSYS 16.0.0f1",
    "OriginalFilename": "zuvornsys.dll",
    "ProductVersion": "16.0.0f1",
    "FileVersion": "16.0.0f1",
}
VERSION_WORDS = (16 << 16 | 0, 0 << 16 | 49153)


def check_dll(path, objdump):
    import pefile

    problems = []
    pe = pefile.PE(path)
    if pe.FILE_HEADER.Machine != 0x14C:
        problems.append("machine %#x, not i386" % pe.FILE_HEADER.Machine)
    if pe.OPTIONAL_HEADER.Magic != 0x10B:
        problems.append("not PE32")
    exports = [s.name.decode() for s in pe.DIRECTORY_ENTRY_EXPORT.symbols] if hasattr(pe, "DIRECTORY_ENTRY_EXPORT") else []
    if sorted(exports) != EXPORTS:
        problems.append("exports %r" % exports)

    fixed = pe.VS_FIXEDFILEINFO[0] if hasattr(pe, "VS_FIXEDFILEINFO") else None
    if fixed is None:
        problems.append("no version resource")
    else:
        for name in ("FileVersion", "ProductVersion"):
            words = (getattr(fixed, name + "MS"), getattr(fixed, name + "LS"))
            if words != VERSION_WORDS:
                problems.append("%s numbers %r" % (name, words))
        strings = {}
        for info in getattr(pe, "FileInfo", []):
            for entry in info:
                for table in getattr(entry, "StringTable", []):
                    strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
        for key, value in EXPECTED_STRINGS.items():
            if strings.get(key) != value:
                problems.append("%s is %r" % (key, strings.get(key)))

    dump = subprocess.run([objdump, "-p", path], capture_output=True, text=True, check=True).stdout
    imports = {line.split("DLL Name:")[1].strip().lower() for line in dump.splitlines() if "DLL Name:" in line}
    if not imports or not imports <= SYSTEM_IMPORTS:
        problems.append("imports %r" % sorted(imports))
    return problems


def check_so(path):
    out = subprocess.run(["nm", "-D", "--defined-only", path], capture_output=True, text=True, check=True).stdout
    symbols = [line.split()[-1] for line in out.splitlines() if line.strip()]
    own = [s for s in symbols if not s.startswith("_") or s.startswith("_Z")]
    return [] if sorted(own) == EXPORTS else ["defined symbols %r" % symbols]


def main():
    path = sys.argv[1]
    problems = check_dll(path, sys.argv[2]) if path.lower().endswith(".dll") else check_so(path)
    for problem in problems:
        print("%s: %s" % (path, problem))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
