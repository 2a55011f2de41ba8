; The launcher's Windows installer: installs for the current user without administrator rights (the
; launcher, the web view's loader DLL, a Start-menu entry and an uninstaller registered for the user).
; Switches: /S installs silently, /UPDATE marks the hand-over from the launcher's own updater, /R starts
; the installed launcher afterwards with what follows /ARGS as its arguments, and /D=<folder> (last,
; unquoted) sets the folder. It installs only into an empty folder or over this launcher, and records there
; what it put in, which is all that the uninstaller removes. The launcher's files are replaced all together
; or not at all; a failed install ends with a non-zero exit code, and with /R starts the launcher that is
; still installed, which tells the player that the update did not go in and logs the step that failed.
; makensis -DVERSION=0.2.1 -DPAYLOAD=<folder with KovaltOrska.exe and WebView2Loader.dll>
;          -DICON=<icon.ico> -DOUTFILE=<installer.exe> [-DSIGNER=<script that signs the file it is given>]
;          installer.nsi
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
; Sharp text on screens scaled above 100%.
ManifestDPIAware true

!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define PRODUCT "KOVALT ORSKA"
!define PROGRAM "KovaltOrska.exe"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\com.kovaltorska.launcher"
; The WebView2 runtime registers itself under this client id of Microsoft's updater.
!define WEBVIEW2_CLIENT "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
; The new files wait here, on the same volume, until they take the old ones' places by renaming.
!define STAGING_NAME "install.tmp"
!define STAGING "$INSTDIR\${STAGING_NAME}"
!define WEBVIEW2_DOWNLOAD "https://developer.microsoft.com/microsoft-edge/webview2/"
; The record of what an install put in its folder: one section, a line for each name ("file" or "folder");
; the staging folder is listed while an install uses it.
!define RECORD "KovaltOrska-installed.ini"
; Put first on the command line of the launcher that is started again after a failed update, the version
; alone up to a blank as earlier launchers read it; the step that failed follows in a switch of its own.
!define UPDATE_FAILED_SWITCH "--update-failed="
!define UPDATE_FAILED_BECAUSE "--update-failed-because="

; Authenticode: the uninstaller that makensis writes into the installer, and the installer itself.
!ifdef SIGNER
  !uninstfinalize 'bash "${SIGNER}" "%1"' = 0
  !finalize 'bash "${SIGNER}" "%1"' = 0
!endif

Name "${PRODUCT}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow
; A file that cannot be written fails the install instead of being skipped.
AllowSkipFiles off

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "CompanyName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "© ${PRODUCT}"

LoadLanguageFile "${NSISDIR}\Contrib\Language files\Russian.nlf"

Page directory "" "" DirectoryLeave
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Var Update
Var Relaunch
Var RelaunchArgs
; 1 when the folder did not exist before this install: only then does a failed install remove it.
Var MadeInstDir
; 1 when this install made the record, and once the record lists the staging folder: a failed install
; removes only what it made.
Var MadeRecord
Var Staging
; What the install is doing, named to the launcher that a failed update starts again.
Var Step

Function .onInit
  SetShellVarContext current
  ${GetParameters} $0
  ; Everything after /ARGS belongs to the launcher that is started again.
  StrCpy $1 $0
  StrLen $2 $0
  StrCpy $3 0
  ${DoWhile} $3 < $2
    StrCpy $4 $0 5 $3
    ${If} $4 == "/ARGS"
      StrCpy $1 $0 $3
      IntOp $3 $3 + 5
      StrCpy $RelaunchArgs $0 "" $3
      ${ExitDo}
    ${EndIf}
    IntOp $3 $3 + 1
  ${Loop}
  ClearErrors
  ${GetOptions} $1 "/UPDATE" $2
  ${IfNot} ${Errors}
    StrCpy $Update 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $1 "/R" $2
  ${IfNot} ${Errors}
    StrCpy $Relaunch 1
  ${EndIf}
FunctionEnd

Function WarnWithoutWebView2
  ReadRegStr $0 HKLM "SOFTWARE\WOW6432Node\${WEBVIEW2_CLIENT}" "pv"
  ${If} $0 == ""
    ReadRegStr $0 HKCU "Software\${WEBVIEW2_CLIENT}" "pv"
  ${EndIf}
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    MessageBox MB_YESNO|MB_ICONEXCLAMATION "Для работы лаунчера нужна среда Microsoft Edge WebView2, а на этом компьютере её нет. Лаунчер будет установлен, но откроется только после того, как вы установите WebView2 Runtime с сайта Microsoft.$\n$\nОткрыть страницу загрузки WebView2 (${WEBVIEW2_DOWNLOAD})?" /SD IDNO IDNO +2
    ExecShell "open" "${WEBVIEW2_DOWNLOAD}"
  ${EndIf}
FunctionEnd

!macro _CheckHeld NAME
  ${If} ${FileExists} "$INSTDIR\${NAME}"
    ClearErrors
    FileOpen $0 "$INSTDIR\${NAME}" a
    ${If} ${Errors}
      StrCpy $1 1
    ${Else}
      FileClose $0
    ${EndIf}
  ${EndIf}
!macroend

; The installer's and the uninstaller's own copies (prefix "un.") of the same functions.
!macro LAUNCHER_CLOSED_FUNCTIONS PREFIX
  ; Pushes 1 when a file of the installed launcher cannot be opened for writing: a running program holds it.
  Function ${PREFIX}LauncherFilesHeld
    Push $0
    Push $1
    StrCpy $1 0
    !insertmacro _CheckHeld "${PROGRAM}"
    !insertmacro _CheckHeld "WebView2Loader.dll"
    ; The uninstaller holds itself while it starts its copy in the temporary folder.
    !if "${PREFIX}" == ""
      !insertmacro _CheckHeld "${UNINSTALLER}"
    !endif
    StrCpy $0 $1
    Pop $1
    Exch $0
  FunctionEnd

  ; A launcher that still runs keeps its files: nothing is changed until the player closes it.
  Function ${PREFIX}EnsureLauncherClosed
    ${Do}
      Call ${PREFIX}LauncherFilesHeld
      Pop $0
      ${If} $0 == 0
        Return
      ${EndIf}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Лаунчер ${PRODUCT} сейчас запущен. Закройте его и нажмите «Повторить»." /SD IDCANCEL IDRETRY retry
      Abort
    retry:
    ${Loop}
  FunctionEnd
!macroend
!insertmacro LAUNCHER_CLOSED_FUNCTIONS ""
!insertmacro LAUNCHER_CLOSED_FUNCTIONS "un."

; The launcher that handed over its update ends right after starting us: wait until its files are free.
Function WaitForLauncherToEnd
  StrCpy $1 0
  ${DoWhile} $1 < 100
    Call LauncherFilesHeld
    Pop $0
    ${If} $0 == 0
      Return
    ${EndIf}
    Sleep 100
    IntOp $1 $1 + 1
  ${Loop}
FunctionEnd

; Pushes 1 when the player may write into $INSTDIR. The installer has no administrator rights, so a
; folder such as Program Files is refused before anything is installed.
Function InstDirWritable
  Push $0
  Push $1
  StrCpy $1 0
  ${IfNot} ${FileExists} "$INSTDIR\*.*"
    ClearErrors
    CreateDirectory "$INSTDIR"
    ${If} ${Errors}
      StrCpy $0 0
      Goto done
    ${EndIf}
    StrCpy $1 1
  ${EndIf}
  ClearErrors
  FileOpen $0 "$INSTDIR\kovalt-write-test.tmp" w
  ${If} ${Errors}
    StrCpy $0 0
  ${Else}
    FileClose $0
    Delete "$INSTDIR\kovalt-write-test.tmp"
    StrCpy $0 1
  ${EndIf}
  ${If} $1 == 1
    RMDir "$INSTDIR"
  ${EndIf}
done:
  Pop $1
  Exch $0
FunctionEnd

!define CANNOT_WRITE "В папку «$INSTDIR» нельзя записать лаунчер без прав администратора. Выберите другую папку, например в своей папке пользователя."

; Pushes 1 when $INSTDIR is missing or holds nothing.
Function InstDirEmpty
  Push $0
  Push $1
  FindFirst $0 $1 "$INSTDIR\*.*"
  ${DoWhile} $1 != ""
    ${If} $1 != "."
    ${AndIf} $1 != ".."
      ${ExitDo}
    ${EndIf}
    FindNext $0 $1
  ${Loop}
  FindClose $0
  ${If} $1 == ""
    StrCpy $0 1
  ${Else}
    StrCpy $0 0
  ${EndIf}
  Pop $1
  Exch $0
FunctionEnd

; Pushes 1 when $INSTDIR holds this launcher: its record of an earlier install, or, from installers that
; recorded nothing, the launcher in the folder that its uninstall entry names. A staging folder there must be
; one that the record lists, left by an install cut short.
Function InstDirHoldsLauncher
  Push $0
  ReadINIStr $0 "$INSTDIR\${RECORD}" "${PRODUCT}" "${PROGRAM}"
  ${If} $0 != "file"
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != $INSTDIR
    ${OrIfNot} ${FileExists} "$INSTDIR\${PROGRAM}"
      StrCpy $0 0
      Goto done
    ${EndIf}
  ${EndIf}
  ReadINIStr $0 "$INSTDIR\${RECORD}" "${PRODUCT}" "${STAGING_NAME}"
  ${If} ${FileExists} "${STAGING}"
  ${AndIf} $0 != "folder"
    StrCpy $0 0
  ${Else}
    StrCpy $0 1
  ${EndIf}
done:
  Exch $0
FunctionEnd

; Pushes 1 when the launcher may go into $INSTDIR: no other program's file there is replaced or removed.
Function InstDirFree
  Call InstDirEmpty
  Exch $0
  ${If} $0 == 0
    Call InstDirHoldsLauncher
    Pop $0
  ${EndIf}
  Exch $0
FunctionEnd

!define FOREIGN_FILES "В папке «$INSTDIR» уже есть другие файлы. Лаунчер ставится только в пустую папку или туда, где он уже установлен, чтобы не заменить и не удалить чужие файлы. Выберите другую папку, например новую папку внутри этой."

Function DirectoryLeave
  ; Before the write test, which leaves a file of its own in the folder for a moment.
  Call InstDirFree
  Pop $0
  ${If} $0 == 0
    MessageBox MB_OK|MB_ICONEXCLAMATION "${FOREIGN_FILES}"
    Abort
  ${EndIf}
  Call InstDirWritable
  Pop $0
  ${If} $0 == 0
    MessageBox MB_OK|MB_ICONEXCLAMATION "${CANNOT_WRITE}"
    Abort
  ${EndIf}
FunctionEnd

; Moves each old file aside and each new one into its place; if any step fails, puts everything back
; as it was and fails the install.
Function ReplaceLauncherFiles
  !macro _SetAside NAME
    ${If} ${FileExists} "$INSTDIR\${NAME}"
      ClearErrors
      Rename "$INSTDIR\${NAME}" "${STAGING}\old\${NAME}"
      IfErrors restore
    ${EndIf}
  !macroend
  !macro _PutInPlace NAME
    ClearErrors
    Rename "${STAGING}\new\${NAME}" "$INSTDIR\${NAME}"
    IfErrors restore
  !macroend
  !macro _Restore NAME
    ${IfNot} ${FileExists} "${STAGING}\new\${NAME}"
      Delete "$INSTDIR\${NAME}"
    ${EndIf}
    ${If} ${FileExists} "${STAGING}\old\${NAME}"
      Rename "${STAGING}\old\${NAME}" "$INSTDIR\${NAME}"
    ${EndIf}
  !macroend
  CreateDirectory "${STAGING}\old"
  !insertmacro _SetAside "${PROGRAM}"
  !insertmacro _SetAside "WebView2Loader.dll"
  !insertmacro _SetAside "${UNINSTALLER}"
  !insertmacro _PutInPlace "${PROGRAM}"
  !insertmacro _PutInPlace "WebView2Loader.dll"
  !insertmacro _PutInPlace "${UNINSTALLER}"
  Return
restore:
  !insertmacro _Restore "${PROGRAM}"
  !insertmacro _Restore "WebView2Loader.dll"
  !insertmacro _Restore "${UNINSTALLER}"
  MessageBox MB_OK|MB_ICONSTOP "Не удалось заменить файлы лаунчера. Закройте лаунчер и запустите установку снова." /SD IDOK
  Abort
FunctionEnd

; Starts the installed launcher in its folder: $0, then the arguments that the updater handed over.
Function StartLauncher
  SetOutPath "$INSTDIR"
  Exec '"$INSTDIR\${PROGRAM}" $0$RelaunchArgs'
FunctionEnd

Function .onInstFailed
  ; The working folder is in the staging folder, and a working folder cannot be removed.
  SetOutPath "$TEMP"
  ${If} $Staging == 1
    RMDir /r "${STAGING}"
    Call ForgetStaging
  ${EndIf}
  ${If} $MadeRecord == 1
  ${AndIfNot} ${FileExists} "${STAGING}"
    Delete "$INSTDIR\${RECORD}"
  ${EndIf}
  ${If} $MadeInstDir == 1
    RMDir "$INSTDIR"
  ${EndIf}
  ; The launcher that handed over its update has ended: the one still installed takes its place, so that
  ; the player is not left without one, and hears that the update did not go in.
  ${If} $Relaunch == 1
  ${AndIf} ${FileExists} "$INSTDIR\${PROGRAM}"
    StrCpy $0 "${UPDATE_FAILED_SWITCH}${VERSION} ${UPDATE_FAILED_BECAUSE}$Step"
    Call StartLauncher
  ${EndIf}
FunctionEnd

; A player who installed by hand may start the launcher right away.
Function .onInstSuccess
  ${If} $Relaunch == 1
  ${OrIf} ${Silent}
    Return
  ${EndIf}
  MessageBox MB_YESNO|MB_ICONQUESTION "Лаунчер ${PRODUCT} установлен. Запустить его?" IDNO done
  StrCpy $0 ""
  Call StartLauncher
done:
FunctionEnd

!define CANNOT_WRITE_FILES "Не удалось записать файлы лаунчера в папку «$INSTDIR»."

; Records the launcher's files and the staging folder before anything goes into the folder, so that an
; install cut short leaves the folder known as the launcher's, and its staging folder as its own.
Function RecordInstall
  ReadINIStr $0 "$INSTDIR\${RECORD}" "${PRODUCT}" "${PROGRAM}"
  ${If} $0 != "file"
    StrCpy $MadeRecord 1
  ${EndIf}
  ClearErrors
  CreateDirectory "$INSTDIR"
  WriteINIStr "$INSTDIR\${RECORD}" "${PRODUCT}" "${PROGRAM}" "file"
  WriteINIStr "$INSTDIR\${RECORD}" "${PRODUCT}" "WebView2Loader.dll" "file"
  WriteINIStr "$INSTDIR\${RECORD}" "${PRODUCT}" "${UNINSTALLER}" "file"
  WriteINIStr "$INSTDIR\${RECORD}" "${PRODUCT}" "${STAGING_NAME}" "folder"
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONSTOP "${CANNOT_WRITE_FILES}" /SD IDOK
    Abort
  ${EndIf}
  StrCpy $Staging 1
FunctionEnd

; A staging folder that could not be removed stays recorded, for the next install or the uninstaller.
Function ForgetStaging
  ${IfNot} ${FileExists} "${STAGING}"
    DeleteINIStr "$INSTDIR\${RECORD}" "${PRODUCT}" "${STAGING_NAME}"
  ${EndIf}
FunctionEnd

Section
  ${IfNot} ${FileExists} "$INSTDIR\*.*"
    StrCpy $MadeInstDir 1
  ${EndIf}
  Call WarnWithoutWebView2
  ; The directory page checks these too; a silent install gets here without them.
  StrCpy $Step "foreign-files"
  Call InstDirFree
  Pop $0
  ${If} $0 == 0
    MessageBox MB_OK|MB_ICONSTOP "${FOREIGN_FILES}" /SD IDOK
    Abort
  ${EndIf}
  ${If} $Update == 1
    Call WaitForLauncherToEnd
  ${EndIf}
  StrCpy $Step "folder-not-writable"
  Call InstDirWritable
  Pop $0
  ${If} $0 == 0
    MessageBox MB_OK|MB_ICONSTOP "${CANNOT_WRITE}" /SD IDOK
    Abort
  ${EndIf}
  StrCpy $Step "launcher-running"
  Call EnsureLauncherClosed

  StrCpy $Step "files-not-written"
  Call RecordInstall
  RMDir /r "${STAGING}"
  SetOutPath "${STAGING}\new"
  ClearErrors
  File "${PAYLOAD}\${PROGRAM}"
  File "${PAYLOAD}\WebView2Loader.dll"
  WriteUninstaller "${STAGING}\new\${UNINSTALLER}"
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONSTOP "${CANNOT_WRITE_FILES}" /SD IDOK
    Abort
  ${EndIf}
  StrCpy $Step "files-not-replaced"
  Call ReplaceLauncherFiles
  SetOutPath "$INSTDIR"
  RMDir /r "${STAGING}"
  Call ForgetStaging

  ; An update keeps the player's Start menu as it is.
  ${If} $Update != 1
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${PROGRAM}"
  ${EndIf}

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1

  ${If} $Relaunch == 1
    StrCpy $0 ""
    Call StartLauncher
  ${EndIf}
SectionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

; Removes the name when the record lists it: a file or a folder with all it holds.
!macro _RemoveRecorded NAME
  ReadINIStr $0 "$INSTDIR\${RECORD}" "${PRODUCT}" "${NAME}"
  ${If} $0 == "file"
    Delete "$INSTDIR\${NAME}"
  ${ElseIf} $0 == "folder"
    RMDir /r "$INSTDIR\${NAME}"
  ${EndIf}
!macroend

; Only what the installer recorded goes, and the folder when nothing else is left in it. The player's data
; folder (settings, caches, error log) stays.
Section "Uninstall"
  Call un.EnsureLauncherClosed
  !insertmacro _RemoveRecorded "${PROGRAM}"
  !insertmacro _RemoveRecorded "WebView2Loader.dll"
  !insertmacro _RemoveRecorded "${UNINSTALLER}"
  !insertmacro _RemoveRecorded "${STAGING_NAME}"
  Delete "$INSTDIR\${RECORD}"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
