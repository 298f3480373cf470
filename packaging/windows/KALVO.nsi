; SPDX-License-Identifier: AGPL-3.0-or-later
; KALVO's Windows installer, a 64-bit one: the VST3 bundle in the folder every Windows host
; scans, the app and the renderer in Program Files\KALVO with a Start-menu entry for the app,
; and an uninstaller, registered with Windows, that removes all of it. scripts/package.sh
; makes it: makensis -DVERSION=X.Y.Z -DSTAGE=FOLDER -DOUTFILE=FILE KALVO.nsi
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
; No file times inside, so that the same files make the same installer.
SetDateSave off
RequestExecutionLevel admin

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KALVO"

Name "KALVO ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\KALVO"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section
    SetShellVarContext all
    SetOutPath "$INSTDIR"
    File "${STAGE}\KALVO.exe"
    File "${STAGE}\kalvo-render.exe"
    File "${STAGE}\LICENSE.txt"
    File "${STAGE}\README.txt"
    WriteUninstaller "$INSTDIR\Uninstall.exe"

    SetOutPath "$COMMONFILES64\VST3"
    File /r "${STAGE}\KALVO.vst3"

    CreateShortcut "$SMPROGRAMS\KALVO.lnk" "$INSTDIR\KALVO.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "KALVO"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "KALVO Audio"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetShellVarContext all
    Delete "$SMPROGRAMS\KALVO.lnk"
    RMDir /r "$COMMONFILES64\VST3\KALVO.vst3"
    ; The hosts' folder goes only if KALVO was all it held.
    RMDir "$COMMONFILES64\VST3"
    Delete "$INSTDIR\KALVO.exe"
    Delete "$INSTDIR\kalvo-render.exe"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
