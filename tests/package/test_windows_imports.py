#!/usr/bin/env python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""The Windows binaries are self-contained: each imports only DLLs that every Windows 10 and
later installs, as objdump reads them from its import table, so no MinGW runtime
(libstdc++, libgcc, libwinpthread) or other library has to ship beside it.
Usage: test_windows_imports.py BINARY..."""

import re
import subprocess
import sys
import unittest

BINARIES = sys.argv[1:]
del sys.argv[1:]

# Windows' own DLLs the framework and the MinGW C runtime (msvcrt) call.
WINDOWS_DLLS = {
    "advapi32.dll", "avrt.dll", "bcrypt.dll", "comctl32.dll", "comdlg32.dll", "d2d1.dll",
    "d3d11.dll", "dbghelp.dll", "dcomp.dll", "dwmapi.dll", "dwrite.dll", "dxgi.dll",
    "gdi32.dll", "imm32.dll", "kernel32.dll", "ksuser.dll", "msvcrt.dll", "ole32.dll",
    "oleaut32.dll", "rpcrt4.dll", "setupapi.dll", "shell32.dll", "shlwapi.dll",
    "uiautomationcore.dll", "user32.dll", "version.dll", "winmm.dll", "wininet.dll",
    "ws2_32.dll", "wsock32.dll",
}


def imported_dlls(binary):
    dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", binary], check=True,
                          capture_output=True, text=True).stdout
    return sorted({name.lower() for name in re.findall(r"DLL Name: (\S+)", dump)})


class WindowsImportsTest(unittest.TestCase):
    def test_each_binary_imports_only_windows_dlls(self):
        self.assertTrue(BINARIES, "no binary given")
        for binary in BINARIES:
            with self.subTest(binary=binary):
                dlls = imported_dlls(binary)
                print(f"{binary}: {' '.join(dlls)}")
                self.assertIn("kernel32.dll", dlls)
                self.assertEqual([dll for dll in dlls if dll not in WINDOWS_DLLS], [])


if __name__ == "__main__":
    unittest.main()
