; The players' installer for Windows: one user, no administrator rights asked. Built by
; tools/make-setup (for tools/package) from the zip's folder: makensis -DTARGET=x86-unicode
; -DVERSION=X.Y.Z -DFILES=folder -DOUTFILE=setup.exe -DICON=quorvin.ico -DSIZE=kilobytes
; -DCOPYRIGHT=line [-DSIGN=tools/sign-exe] quorvin.nsi
; The program goes into the player's own folder for programs, so the game writes its table
; beside itself as it does in an unpacked zip; the uninstaller leaves that table alone.
Target ${TARGET}
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestSupportedOS all
ManifestDPIAware true

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvin"
!define PUBLISHER "The Quorvin developers"

Name "Quorvin"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
; An installed copy is replaced where it is; /D= on the command line picks another folder.
InstallDir "$LOCALAPPDATA\Programs\Quorvin"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
; The files keep their times from the package (the last commit), so the same sources give the
; same installer.
SetDateSave on
; A signed release signs the uninstaller too, before it goes into the installer.
!ifdef SIGN
!uninstfinalize '"${SIGN}" "%1"'
!endif
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "Quorvin"
VIAddVersionKey /LANG=0 "FileDescription" "Quorvin ${VERSION} setup"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${COPYRIGHT}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Quorvin"
    SetShellVarContext current
    ; The shortcut's working folder is the output folder at the time it is made.
    SetOutPath "$INSTDIR"
    File "${FILES}/quorvin.exe"
    File "${FILES}/daFont.tga"
    File "${FILES}/daFontMask.tga"
    File "${FILES}/TheCrate2.tga"
    File "${FILES}/README.txt"
    File "${FILES}/LICENSE.txt"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortCut "$SMPROGRAMS\Quorvin.lnk" "$INSTDIR\quorvin.exe" "" "$INSTDIR\quorvin.exe" 0

    ; Apps & features, for this user only; installing again writes the same key over.
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Quorvin"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quorvin.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE}
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetShellVarContext current
    Delete "$INSTDIR\quorvin.exe"
    Delete "$INSTDIR\daFont.tga"
    Delete "$INSTDIR\daFontMask.tga"
    Delete "$INSTDIR\TheCrate2.tga"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\LICENSE.txt"
    ; This runs from a copy of the uninstaller in the temporary folder; the one started may still
    ; be on its way out, holding its file for a moment.
    StrCpy $0 0
    retry:
        Delete "$INSTDIR\uninstall.exe"
        IfFileExists "$INSTDIR\uninstall.exe" 0 deleted
        IntOp $0 $0 + 1
        IntCmp $0 100 deleted
        Sleep 100
        Goto retry
    deleted:
    Delete "$SMPROGRAMS\Quorvin.lnk"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    ; The player's table stays, and with it the folder.
    RMDir "$INSTDIR"
    IfFileExists "$INSTDIR\highScores.dat" 0 done
        DetailPrint "Kept your high scores: $INSTDIR\highScores.dat"
        MessageBox MB_OK|MB_ICONINFORMATION "Quorvin is removed. Your high scores stay in $INSTDIR\highScores.dat; a newer Quorvin installed into that folder reads them." /SD IDOK
    done:
SectionEnd
