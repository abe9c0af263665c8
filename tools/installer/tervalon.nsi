; The installer of the disc's product, built on Linux with makensis (Debian's
; nsis package). It installs the product's program and its uninstaller and
; writes the product's uninstall entry, which the disc menu reads.
;
;   makensis -DPROGRAM_FILE=tervalon.exe -DOUTFILE=setup.exe tervalon.nsi
;
; PRODUCT_KEY (the entry's key under ...\Uninstall), PRODUCT_PROGRAM (the name
; the menu's Play starts, without ".exe") and INSTALL_DIR may be given the
; same way; without them the installer is the sample product's.
;
; Whatever installer a disc carries, the menu needs two things of it:
;
; 1. The entry's UninstallString in the form the menu takes apart:
;      <folder>\UNINST.EXE -a<folder>\INSTALL.LOG -b<anything>
;    The menu cuts the command at every "-": the program, then the first
;    option, then the second option and everything after it. It takes the
;    installation folder, where Play starts the product, from the first
;    option's path. So the folder's path must hold no "-": one would cut the
;    command inside a path, and Play and Uninstall would get the pieces
;    wrong. The whole command must stay within 256 characters: the menu
;    reads no more, and offers Play and Uninstall only for an entry it
;    could read.
;
; 2. An uninstaller that does its whole work in the process the menu starts.
;    The menu waits for that one process and then shows the product gone.
;    NSIS's uninstaller, like most, copies itself to the temporary folder,
;    starts the copy and ends at once unless it is given its folder with
;    "_?=" as the last thing on its command line: the menu would wake up
;    during the uninstall, answer the pointer and start Play, or a second
;    uninstaller, on a press. With "_?=" it runs where it is, and what it
;    cannot delete of itself while running goes at the next start of
;    Windows.

!ifndef PRODUCT_KEY
    !define PRODUCT_KEY "Tervalon"
!endif
!ifndef PRODUCT_PROGRAM
    !define PRODUCT_PROGRAM "tervalon"
!endif
!ifndef INSTALL_DIR
    !define INSTALL_DIR "C:\TERVALON"
!endif
!ifndef PROGRAM_FILE
    !error "PROGRAM_FILE must name the product's program file to install (-DPROGRAM_FILE=...)"
!endif
!ifndef OUTFILE
    !define OUTFILE "setup.exe"
!endif

!searchreplace FOLDER_WITHOUT_DASH "${INSTALL_DIR}" "-" ""
!if "${FOLDER_WITHOUT_DASH}" != "${INSTALL_DIR}"
    !error "INSTALL_DIR ${INSTALL_DIR} holds a '-': the menu would cut the uninstall command inside that path"
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT_KEY}"
!define PROGRAM_NAME "${PRODUCT_PROGRAM}.exe"

; The menu starts the language folder's program by the name setup.exe,
; which NSIS warns of for the compatibility shims Windows may load into it.
!pragma warning disable 9000
; ANSI: a Unicode installer would not start on Windows 95, 98 or ME.
Unicode false
SetCompressor /SOLID lzma
Name "${PRODUCT_KEY}"
OutFile "${OUTFILE}"
; The folder is fixed: a folder the user typed could hold a "-".
InstallDir "${INSTALL_DIR}"
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show

Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section
    ; The 32-bit view, where the menu reads the entry on 64-bit Windows too.
    SetRegView 32
    SetOutPath "$INSTDIR"
    ; No file's date goes into the installer, so the same inputs make the same
    ; bytes wherever and whenever they are built; the product gets the date
    ; of its installation.
    SetDateSave off
    File "/oname=${PROGRAM_NAME}" "${PROGRAM_FILE}"
    WriteUninstaller "$INSTDIR\UNINST.EXE"
    ; The log the entry's first option names: what the uninstaller removes.
    FileOpen $0 "$INSTDIR\INSTALL.LOG" w
    FileWrite $0 "$INSTDIR\${PROGRAM_NAME}$\r$\n$INSTDIR\UNINST.EXE$\r$\n"
    FileClose $0
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_KEY}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" \
        "$INSTDIR\UNINST.EXE -a$INSTDIR\INSTALL.LOG -b${PRODUCT_KEY} _?=$INSTDIR"
SectionEnd

; $INSTDIR is the folder "_?=" gave.
Section "Uninstall"
    SetRegView 32
    Delete "$INSTDIR\${PROGRAM_NAME}"
    Delete "$INSTDIR\INSTALL.LOG"
    Delete /REBOOTOK "$INSTDIR\UNINST.EXE"
    RMDir /REBOOTOK "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
