#!/usr/bin/python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""The one task the framework's build helper (juceaide) has in a Windows build: writing the
resource file that gives each binary its version information, from the framework's info file.
Debian's juceaide needs a newer C library than Debian 12's, so the Windows build runs this
instead, with the same arguments.
Usage: version_resource.py rcfile INFO_FILE RC_FILE"""

import sys

FIELD_SEPARATOR, VALUE_SEPARATOR = "\x1e", "\x1f"
# US English in the Windows Latin code page, as the framework writes them.
LANGUAGE, CODE_PAGE = 0x409, 1252


def read_info(path):
    text = open(path, encoding="utf-8").read()
    return dict(field.split(VALUE_SEPARATOR, 1) for field in text.split(FIELD_SEPARATOR) if VALUE_SEPARATOR in field)


def quoted(text):
    return '"' + text.replace('"', '""') + '\\0"'


def resource_file(info):
    numbers = ",".join((info["VERSION"].split(".") + ["0"] * 4)[:4])
    strings = {
        "CompanyName": info.get("COMPANY_NAME", ""),
        "LegalCopyright": info.get("COMPANY_COPYRIGHT", ""),
        "FileDescription": info.get("PROJECT_NAME", ""),
        "FileVersion": info["VERSION"],
        "ProductName": info.get("PROJECT_NAME", ""),
        "ProductVersion": info["VERSION"],
    }
    values = "".join(f"      VALUE \"{name}\", {quoted(value)}\n" for name, value in strings.items() if value)
    return (f"#pragma code_page(65001)\n#include <windows.h>\n\n"
            f"VS_VERSION_INFO VERSIONINFO\nFILEVERSION {numbers}\nPRODUCTVERSION {numbers}\nBEGIN\n"
            f"  BLOCK \"StringFileInfo\"\n  BEGIN\n    BLOCK \"{LANGUAGE:04X}{CODE_PAGE:04X}\"\n    BEGIN\n"
            f"{values}    END\n  END\n\n"
            f"  BLOCK \"VarFileInfo\"\n  BEGIN\n    VALUE \"Translation\", {LANGUAGE:#x}, {CODE_PAGE}\n  END\nEND\n")


if __name__ == "__main__":
    if len(sys.argv) != 4 or sys.argv[1] != "rcfile":
        sys.exit(__doc__)
    open(sys.argv[3], "w", encoding="utf-8").write(resource_file(read_info(sys.argv[2])))
