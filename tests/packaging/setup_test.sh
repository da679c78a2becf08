#!/usr/bin/env bash
# The Windows setup program as a user meets it, under Wine in a fresh prefix:
# its version block and icon; an interactive install of an older build (the
# first page's screenshot, the offer of the WebView2 download page, the
# finish page starting morvela); an upgrade refused while morvela runs
# (silently, and by hand after the prompt), then done, keeping the profile;
# files, shortcut and every Uninstall value; the installed morvela reaching
# its missing-runtime dialog; no download offer with a runtime registered;
# the quiet uninstall removing only what was installed and keeping the
# profile; an install into a /D= folder, and its interactive uninstall
# removing the profile when asked.
#
# Each step waits for the page or message it leads to by the texts of its
# controls (read inside Wine by tests/windows/window_texts.cpp), so neither
# fonts nor the dialog's size or place on the screen matter.
#
#   setup_test.sh <setup.exe> <the morvela.exe it wraps> <unstripped morvela.exe> <version> <artefacts folder>
#                 <window_texts.exe>
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine_env.sh"
setup=$(realpath "${1:?the setup program}")
shipped=$(realpath "${2:?the morvela.exe it wraps}")
# A copy: a concurrent build may replace the build tree's file meanwhile.
cp "${3:?the unstripped morvela.exe}" "$work/unstripped.exe"
unstripped=$work/unstripped.exe
version=${4:?the version}
artefacts=${5:?the artefacts folder}
export WINDOW_TEXTS
WINDOW_TEXTS=$(realpath "${6:?the window_texts program}")
mkdir -p "$artefacts"
icon=$here/../../native/icons/icon.ico
nsi=$here/../../packaging/windows/morvela.nsi
download=https://developer.microsoft.com/microsoft-edge/webview2/

# --- The files themselves: the setup program's version block and icon; the
# shipped morvela.exe stripped, linked to its debug file, resources intact.
/usr/bin/python3 "$here/pe_files.py" "$setup" "$version" "$icon" "$shipped" "$unstripped" \
    || fail "the setup program or the shipped executable is not as expected"

# An older build: the same script at a lower version, wrapping the unstripped
# executable (other bytes than the shipped one).
makensis -V1 -DVERSION=0.9.0 -DEXE="$unstripped" -DICON="$(realpath "$icon")" -DOUTFILE="$work/old-setup.exe" \
    "$nsi" >"$work/makensis.log" 2>&1 || fail "makensis: $(cat "$work/makensis.log")"

make_prefix
start_display
record_browser "$work/opened"
user=$(whoami)
local_c="C:\\users\\$user\\AppData\\Local"
local_u=$WINEPREFIX/drive_c/users/$user/AppData/Local
default_dir=$local_u/Programs/morvela
shortcut="$WINEPREFIX/drive_c/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/morvela.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\com.morvela.app'
# Page captions add ": Installation Folder" and the like to it; its message
# boxes have it too.
title="morvela Setup.*"
# The headings of the wizard's pages, and the texts of its message boxes.
welcome="Welcome to morvela Setup"
folder="Choose Install Location"
finish="Completing morvela Setup"
offer="morvela needs the Microsoft Edge WebView2 Runtime"
running="morvela is running. Close it, then click Retry."

# --- Interactive install of the older build, with the default answers.
timeout 180 "$WINE" "$work/old-setup.exe" >/dev/null 2>&1 &
installer=$!
wizard=$(wait_for_text "$title" "$welcome" 60)
wait_for_still_screen
import -display "$DISPLAY" -window root "$artefacts/installer-first-page.png" || fail "no screenshot"
press "$wizard" Return # Next: the folder page
wizard=$(wait_for_text "$title" "$folder" 60)
press "$wizard" Return # Install
# Without a WebView2 runtime the installer says so in a message box of its own
# caption; Yes opens the download page.
box=$(wait_for_text "$title" "$offer" 60)
wait_for_still_screen
import -display "$DISPLAY" -window root "$artefacts/installer-webview2-offer.png" || fail "no screenshot"
press "$box" Return
wait_for_file "$work/opened"
[ "$(cat "$work/opened")" = "$download" ] || fail "the offer opened '$(cat "$work/opened")', expected $download"
# The installation goes on to the finish page, whose Finish starts morvela.
wizard=$(wait_for_text "$title" "$finish" 60)
press "$wizard" Return
status=0
wait "$installer" || status=$?
[ "$status" -eq 0 ] || fail "the interactive install ended with status $status"
wait_for_windows Error 1 60
cmp -s "$unstripped" "$default_dir/morvela.exe" || fail "the older build's morvela.exe is not in $default_dir"
grep -qx "DisplayVersion=0.9.0" <(reg_values "$key") || fail "the older build left no Uninstall entry"

# --- An upgrade while morvela runs: silently, it fails with status 32 and
# changes nothing.
status=0
timeout 120 "$WINE" "$setup" /S || status=$?
[ "$status" -eq 32 ] || fail "silent setup with morvela running ended with status $status, expected 32"
cmp -s "$unstripped" "$default_dir/morvela.exe" || fail "the setup replaced a running morvela.exe"
grep -qx "DisplayVersion=0.9.0" <(reg_values "$key") || fail "the refused upgrade changed the Uninstall entry"
# Run by hand, the setup asks the user to close morvela; Cancel gives up
# with the same status.
timeout 180 "$WINE" "$setup" >/dev/null 2>&1 &
installer=$!
wizard=$(wait_for_text "$title" "$welcome" 60)
press "$wizard" Return # Next
wizard=$(wait_for_text "$title" "$folder" 60)
press "$wizard" Return # Install
box=$(wait_for_text "$title" "$running" 60)
wait_for_still_screen
import -display "$DISPLAY" -window root "$artefacts/installer-app-running.png" || fail "no screenshot"
press "$box" Escape
status=0
wait "$installer" || status=$?
[ "$status" -eq 32 ] || fail "cancelled setup with morvela running ended with status $status, expected 32"
cmp -s "$unstripped" "$default_dir/morvela.exe" || fail "the cancelled setup replaced morvela.exe"

press "$(windows_titled Error)" Return
for _ in $(seq 80); do
    [ -z "$(windows_titled Error)" ] && break
    sleep 0.25
done
[ -z "$(windows_titled Error)" ] || fail "the missing-runtime dialog did not close"
timeout 60 "$WINESERVER" -w || true

# --- The silent upgrade: new program, same place, the profile kept.
mkdir -p "$local_u/com.morvela.app"
echo "user data" >"$local_u/com.morvela.app/kept.txt"
timeout 120 "$WINE" "$setup" /S || fail "silent upgrade ended with status $?"
cmp -s "$shipped" "$default_dir/morvela.exe" || fail "the upgrade did not install the new morvela.exe"
[ -f "$default_dir/uninstall.exe" ] || fail "no uninstall.exe in $default_dir"
[ "$(cat "$local_u/com.morvela.app/kept.txt")" = "user data" ] || fail "the upgrade lost the profile's file"
[ -f "$shortcut" ] || fail "no Start-menu shortcut at $shortcut"
strings -el "$shortcut" | grep -iF "Programs\\morvela\\morvela.exe" >/dev/null || fail "the shortcut does not point at morvela.exe"

# Every Uninstall value.
reg_values "$key" >"$work/values"
cp "$work/values" "$artefacts/uninstall-values.txt"
dir_c="$local_c\\Programs\\morvela"
expected="DisplayIcon=$dir_c\\morvela.exe,0
DisplayName=morvela
DisplayVersion=$version
InstallLocation=$dir_c
NoModify=0x1
NoRepair=0x1
Publisher=morvela
QuietUninstallString=\"$dir_c\\uninstall.exe\" /S
UninstallString=\"$dir_c\\uninstall.exe\""
diff <(grep -v '^EstimatedSize=' "$work/values") <(echo "$expected") >"$work/diff" \
    || fail "Uninstall values differ (< seen, > expected):
$(cat "$work/diff")"
size=$(($(sed -n 's/^EstimatedSize=//p' "$work/values")))
files=$(($(stat -c %s "$default_dir/morvela.exe") + $(stat -c %s "$default_dir/uninstall.exe")))
((size * 1024 <= files && files < (size + 2) * 1024)) || fail "EstimatedSize $size KB for $files bytes of files"

# --- The installed morvela runs: no WebView2 runtime here, so it shows the
# missing-runtime dialog and ends with status 101 once it is closed.
timeout 120 "$WINE" "$local_c\\Programs\\morvela\\morvela.exe" 2>"$work/stderr" &
app=$!
wait_for_windows Error 1 60
press "$(windows_titled Error)" Return
status=0
wait "$app" || status=$?
[ "$status" -eq 101 ] || fail "the installed morvela.exe ended with status $status, expected 101"
grep -q 'Could not find the webview runtime' "$work/stderr" || fail "stderr lacks the runtime error: $(cat "$work/stderr")"

# --- With a WebView2 runtime registered (the per-machine key, 32-bit view),
# installing again by hand offers no download: the installation runs through
# to the finish page, which a message box would have held up.
runtime='HKLM\Software\Wow6432Node\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'
timeout 60 "$WINE" reg add "$runtime" /v pv /d 120.0.2210.91 /f >/dev/null 2>&1 || fail "cannot register a runtime"
timeout 180 "$WINE" "$setup" >/dev/null 2>&1 &
installer=$!
wizard=$(wait_for_text "$title" "$welcome" 60)
press "$wizard" Return # Next
wizard=$(wait_for_text "$title" "$folder" 60)
press "$wizard" Return # Install
wizard=$(wait_for_text "$title" "$finish" 60)
[ "$(windows_titled "$title" | grep -c .)" -eq 1 ] || fail "a message box is open on the finish page"
[ "$(grep -c . "$work/opened")" -eq 1 ] || fail "the download page was opened again"
# This runtime has no engine files: without its key, morvela started from the
# finish page shows the missing-runtime dialog again, closed here.
timeout 60 "$WINE" reg delete "$runtime" /f >/dev/null 2>&1 || fail "cannot remove the runtime key"
press "$wizard" Return # Finish
status=0
wait "$installer" || status=$?
[ "$status" -eq 0 ] || fail "the install with a runtime ended with status $status"
wait_for_windows Error 1 60
press "$(windows_titled Error)" Return
timeout 60 "$WINESERVER" -w || fail "morvela did not end after its dialog"

# --- The quiet uninstall command, as registered, removes what the installer
# put there and nothing else.
quiet_uninstall() {
    local command exe
    command=$(sed -n 's/^QuietUninstallString=//p' <(reg_values "$key"))
    [[ $command =~ ^\"([^\"]+)\"\ /S$ ]] || fail "unexpected QuietUninstallString: $command"
    exe=${BASH_REMATCH[1]}
    timeout 120 "$WINE" "$exe" /S || fail "the uninstaller ended with status $?"
    # It continues from a copy of itself: wait until every program has ended.
    timeout 120 "$WINESERVER" -w || fail "the uninstaller did not finish within 120 s"
}
echo "mine" >"$default_dir/notes.txt"
quiet_uninstall
[ ! -e "$default_dir/morvela.exe" ] && [ ! -e "$default_dir/uninstall.exe" ] || fail "files left in $default_dir"
[ "$(cat "$default_dir/notes.txt")" = "mine" ] || fail "the uninstaller removed a file it did not install"
[ ! -e "$shortcut" ] || fail "the shortcut is still there"
[ -z "$(reg_values "$key")" ] || fail "the Uninstall entry is still there"
[ "$(cat "$local_u/com.morvela.app/kept.txt")" = "user data" ] || fail "the uninstaller removed the profile"

# --- /D= chooses the folder. It comes last and is never quoted, spaces and
# all: Wine joins these two arguments into "/D=C:\Custom Apps\morvela".
custom_u="$WINEPREFIX/drive_c/Custom Apps/morvela"
timeout 120 "$WINE" "$setup" /S '/D=C:\Custom' 'Apps\morvela' || fail "install into /D= ended with status $?"
cmp -s "$shipped" "$custom_u/morvela.exe" || fail "no morvela.exe in $custom_u"
grep -qxF 'InstallLocation=C:\Custom Apps\morvela' <(reg_values "$key") || fail "InstallLocation is not the /D= folder"

# --- The interactive uninstall with "Remove my morvela data" ticked also
# removes the profile.
uninstall=$(sed -n 's/^UninstallString=//p' <(reg_values "$key"))
timeout 120 "$WINE" "${uninstall//\"/}" >/dev/null 2>&1 &
un_title="morvela Uninstall.*"
uninstaller=$(wait_for_text "$un_title" "Remove morvela from your computer." 60)
press "$uninstaller" Return # Next: the components page, its list focused
uninstaller=$(wait_for_text "$un_title" "Choose Components" 60)
press "$uninstaller" space  # tick the data removal
press "$uninstaller" Return # Uninstall
for _ in $(seq 80); do
    [ ! -e "$local_u/com.morvela.app" ] && break
    sleep 0.25
done
[ ! -e "$local_u/com.morvela.app" ] || fail "the ticked uninstall kept the profile folder"
uninstaller=$(wait_for_text "$un_title" "Uninstallation Complete" 60)
press "$uninstaller" Return # Close
timeout 120 "$WINESERVER" -w || fail "the uninstaller did not end within 120 s"
[ ! -e "$custom_u" ] || fail "the uninstaller left $custom_u: $(ls -A "$custom_u")"
[ -z "$(reg_values "$key")" ] || fail "the Uninstall entry is still there"
echo "setup program: ok (screenshots in $artefacts)"
