; Setup program of morvela for 64-bit Windows: a per-user install (no
; administrator rights) into %LOCALAPPDATA%\Programs\morvela, a Start-menu
; shortcut and an entry under the user's Uninstall key; the uninstaller keeps
; the browser profile unless the user ticks its removal.
;
;   makensis -DVERSION=1.0.0 -DEXE=morvela.exe -DICON=icon.ico -DOUTFILE=setup.exe morvela.nsi
;
; Exit status: 0 installed, 1 cancelled, 2 aborted, 32 (the Windows "file in
; use by another process" code) when morvela is running in the target folder
; and the installer runs silently, or the user gives up waiting for it.

!ifndef VERSION | EXE | ICON | OUTFILE
  !error "define VERSION, EXE, ICON and OUTFILE"
!endif

Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define PRODUCT "morvela"
!define IDENTIFIER "com.morvela.app"
!define PUBLISHER "morvela"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${IDENTIFIER}"
; The WebView2 runtime's client key; the app reads its "pv" value the same way.
!define WEBVIEW2_CLIENT "SOFTWARE\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define WEBVIEW2_DOWNLOAD "https://developer.microsoft.com/microsoft-edge/webview2/"
!define EXIT_APP_RUNNING 32

Name "${PRODUCT}"
OutFile "${OUTFILE}"
; An upgrade goes where the previous version went; /D= overrides both.
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\morvela.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The setup program's own version block.
VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "${PUBLISHER}"

; A running morvela.exe cannot be opened for writing (Windows refuses to
; write an executable image in use), so that is how a running copy is found.
; The user is asked to close it; a silent run ends with EXIT_APP_RUNNING
; instead of replacing files in use.
!macro DEFINE_WAIT_FOR_APP un
Function ${un}WaitForApp
  ${IfNot} ${FileExists} "$INSTDIR\morvela.exe"
    Return
  ${EndIf}
  retry:
  ClearErrors
  FileOpen $0 "$INSTDIR\morvela.exe" a
  ${If} ${Errors}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "${PRODUCT} is running. Close it, then click Retry." /SD IDCANCEL IDRETRY retry
    SetErrorLevel ${EXIT_APP_RUNNING}
    Quit
  ${EndIf}
  FileClose $0
FunctionEnd
!macroend
!insertmacro DEFINE_WAIT_FOR_APP ""
!insertmacro DEFINE_WAIT_FOR_APP "un."

; Sets $R0 to 1 when a WebView2 runtime is registered: a "pv" value that is
; neither empty nor 0.0.0.0 under the client key, looked up in the 32-bit
; and the 64-bit view of HKLM and in HKCU, like the app does.
!macro WEBVIEW2_VERSION_IN ROOT VIEW
  SetRegView ${VIEW}
  ReadRegStr $R1 ${ROOT} "${WEBVIEW2_CLIENT}" "pv"
  ${If} $R1 != ""
  ${AndIf} $R1 != "0.0.0.0"
    StrCpy $R0 1
  ${EndIf}
!macroend
Function FindWebView2
  StrCpy $R0 0
  !insertmacro WEBVIEW2_VERSION_IN HKLM 32
  !insertmacro WEBVIEW2_VERSION_IN HKLM 64
  !insertmacro WEBVIEW2_VERSION_IN HKCU 64
  SetRegView default
FunctionEnd

Section "-${PRODUCT}" SecApp
  Call WaitForApp
  SetOutPath "$INSTDIR"
  File "/oname=morvela.exe" "${EXE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\morvela.exe" "" "$INSTDIR\morvela.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\morvela.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ; Kilobytes of the two files this installer puts in the folder.
  ${GetSize} "$INSTDIR" "/M=morvela.exe /S=0K /G=0" $0 $1 $2
  ${GetSize} "$INSTDIR" "/M=uninstall.exe /S=0K /G=0" $3 $1 $2
  IntOp $0 $0 + $3
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

  ; Without the runtime the app cannot show its window: say so and offer the
  ; download page. The installation stands either way.
  Call FindWebView2
  ${If} $R0 == 0
    DetailPrint "The Microsoft Edge WebView2 Runtime is not installed."
    MessageBox MB_YESNO|MB_ICONINFORMATION \
      "${PRODUCT} needs the Microsoft Edge WebView2 Runtime, which is not installed on this computer.$\r$\n$\r$\nOpen its download page now?" \
      /SD IDNO IDNO webview2_done
    ExecShell "open" "${WEBVIEW2_DOWNLOAD}"
    webview2_done:
  ${EndIf}
SectionEnd

; The uninstaller removes exactly what the installer made; the folder goes
; only when nothing else is left in it.
Section "-un.${PRODUCT}"
  Call un.WaitForApp
  Delete "$INSTDIR\morvela.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

; Unticked by default, so a silent uninstall keeps the profile.
Section /o "un.Remove my ${PRODUCT} data (cookies, storage, caches)"
  RMDir /r "$LOCALAPPDATA\${IDENTIFIER}"
SectionEnd
