; The Windows installer of orn-config (NSIS 3, Unicode), made by
; scripts/build-windows from the program's installed tree:
;   makensis -DVERSION=1.0 -DSOURCE=. -DTREE=build-win/tree -DOUTFILE=... desktop/orn-config.nsi
; Installs for every user into Program Files, adds a Start-menu shortcut and
; an uninstaller registered with Windows; /S installs (and uninstalls)
; without asking.  The user's own files live in %LOCALAPPDATA%\orn-config
; and are left alone by the uninstaller.
; A 64-bit installer for a 64-bit program (Debian's NSIS has the amd64 stubs).
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
!include "MUI2.nsh"

!ifndef VERSION
  !error "VERSION is not defined (-DVERSION=...)"
!endif
!ifndef TREE
  !error "TREE is not defined (-DTREE=the installed tree)"
!endif
!ifndef SOURCE
  !error "SOURCE is not defined (-DSOURCE=the source tree)"
!endif
!ifndef OUTFILE
  !define OUTFILE "orn-config-${VERSION}-setup.exe"
!endif

!define PRODUCT "ORN Config"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\orn-config"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\orn-config"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
BrandingText "${PRODUCT} ${VERSION}"

!define MUI_ICON "${SOURCE}\icons\orn-config.ico"
!define MUI_UNICON "${SOURCE}\icons\orn-config.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\bin\orn-config.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "TradChinese"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} installer"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "orn-config developers"

Function .onInit
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Program"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File /r "${TREE}\*.*"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\bin\orn-config.exe" "" "$INSTDIR\bin\orn-config.exe" 0
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\bin\orn-config.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "orn-config developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  ; Only what the installer put there: a folder the user chose may hold more.
  RMDir /r "$INSTDIR\bin"
  RMDir /r "$INSTDIR\help"
  RMDir /r "$INSTDIR\Commands"
  RMDir /r "$INSTDIR\plugins"
  RMDir /r "$INSTDIR\translations"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
