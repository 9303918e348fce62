#!/usr/bin/env bash
# Starts the real desktop program under a virtual X server, finds its main
# window by its caption, takes a text once round through the real clipboard
# (Encrypt Clipboard, the block kept with LF line breaks as a mail program
# would keep it, Decrypt Clipboard), erases the clipboard and the editor's
# primary selection, opens Help, Contents and expects the help window (so the
# program found its help file), closes the main window through its close box
# (the WM_DELETE_WINDOW message a window manager sends) and expects exit
# status 0. The first start creates the settings file and the administrator
# record; a second start with settings that require the administrator
# password must show the administrator dialog first, refuse a wrong password
# and reach the main window with the right one.
set -euo pipefail

program=${1:?usage: smoke_test.sh PATH_TO_TARNWHEEL}
caption='Untitled - Tarnwheel v1.51'

if [ -z "${TW_SMOKE_INNER:-}" ]; then
    for tool in xvfb-run xdotool xclip python3; do
        command -v "$tool" >/dev/null || { echo "smoke test needs $tool (scripts/bootstrap.sh installs it)"; exit 1; }
    done
    export TW_SMOKE_INNER=1
    exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$program"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The program keeps its state files in the user's configuration folder: give it a fresh one.
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
state="$XDG_CONFIG_HOME/tarnwheel"

fail() {
    echo "FAIL: $*"
    cat "$work/out.log" 2>/dev/null || true
    kill "$pid" 2>/dev/null || true
    exit 1
}

# Waits up to 20 s for a window whose whole name is $1; prints its id.
find_window() {
    local name=$1 found=
    for _ in $(seq 1 100); do
        found=$(xdotool search --onlyvisible --name "^${name//./\\.}\$" 2>/dev/null | head -n 1 || true)
        [ -n "$found" ] && { echo "$found"; return 0; }
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.2
    done
    return 1
}

# What a window manager does when the user clicks the close box.
close_window() {
python3 - "$1" <<'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]

class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]

class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

display = x.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the X display")
window = int(sys.argv[1])
event = Event()
event.xclient.type = 33  # ClientMessage
event.xclient.window = window
event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
event.xclient.data[1] = 0  # CurrentTime
x.XSendEvent(display, window, 0, 0, ctypes.byref(event))
x.XFlush(display)
x.XCloseDisplay(display)
PY
}

# Expects the program to end, with status 0, within ten seconds.
expect_exit() {
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "the program did not end after its main window was closed"
    status=0
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || fail "the program ended with status $status"
}

# Closes the main window and expects the program to end with status 0.
close_and_expect_exit() {
    close_window "$1"
    expect_exit
}

# Waits up to ten seconds for a command to succeed.
wait_for() {
    for _ in $(seq 1 50); do
        "$@" && return 0
        sleep 0.2
    done
    return 1
}
clipboard() { xclip -o -selection "${1:-clipboard}" 2>/dev/null; }
clipboard_starts_with() { [[ "$(clipboard)" == "$1"* ]]; }
clipboard_is() { [ "$(clipboard)" == "$1" ]; }
primary_is() { [ "$(clipboard primary)" == "$1" ]; }
dialog_shown() { dialog=$(xdotool search --onlyvisible --name '^Password Dialog$' 2>/dev/null | head -n 1) && [ -n "$dialog" ]; }
dialog_gone() { ! xdotool search --onlyvisible --name '^Password Dialog$' >/dev/null 2>&1; }
# Keys go to the main window, as after a click on it.
keys() { xdotool windowfocus --sync "$window" && xdotool key --clearmodifiers "$@"; }
# Types the password twice in the password dialog, Enter after each, and OK.
answer_password() {
    wait_for dialog_shown || fail "the password dialog did not appear"
    xdotool windowfocus --sync "$dialog"
    xdotool type --delay 20 "$1"; xdotool key Return
    xdotool type --delay 20 "$1"; xdotool key Return Return
    wait_for dialog_gone || fail "the password dialog did not close"
}

# Types text into a window and presses Enter.
type_into() {
    xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
    sleep 0.3
    xdotool type --delay 20 "$2"
    xdotool key Return
}

# ---- first start: the state files are created, no password is asked ----
"$program" >"$work/out.log" 2>&1 &
pid=$!
window=$(find_window "$caption") || {
    xwininfo -root -tree 2>/dev/null | head -n 40 || true
    fail "no window captioned \"$caption\" appeared"
}
echo "found main window $window: $(xdotool getwindowname "$window")"

plain=$'Meet me at noon.\nBring the map.'
printf '%s' "$plain" | xclip -i -selection clipboard
keys alt+e c  # Encrypt, Encrypt Clipboard
answer_password "swordfish"
wait_for clipboard_starts_with $'Begin ciphertext>>>\n' || fail "no ciphertext block on the clipboard: $(clipboard)"
block=$(clipboard)
[[ "$block" != *noon* && "$block" == *"NORMAL____<<<End ciphertext" ]] || fail "unexpected block: $block"
echo "Encrypt Clipboard put a block on the clipboard"

# The block as a mail program keeps it: LF line breaks, a signature after it.
printf '%s\n-- \nAl\n' "$block" | xclip -i -selection clipboard
keys alt+e Right c  # Decrypt, Decrypt Clipboard
answer_password "swordfish"
wait_for clipboard_is "$plain"$'\n-- \nAl' || fail "the clipboard did not decrypt: $(clipboard)"
echo "Decrypt Clipboard gave the text back with the text after the block"

# A line typed and highlighted in the editor is the primary selection too;
# Erase Clipboard empties both.
keys ctrl+End
xdotool type --delay 20 "not for pasting"
keys shift+Home
wait_for primary_is "not for pasting" || fail "the highlighted text is not the primary selection"
keys alt+f e  # File, Erase Clipboard
wait_for clipboard_is "" || fail "the clipboard was not erased"
[ -z "$(clipboard primary)" ] || fail "the primary selection was not erased: $(clipboard primary)"
echo "Erase Clipboard emptied the clipboard and the primary selection"


# Help, Contents: the help window shows the help file's title; a missing file
# would bring a message box captioned with the application title instead.
help_caption='Tarnwheel Help'
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
xdotool key --clearmodifiers alt+h
sleep 0.3
xdotool key c
help_window=$(find_window "$help_caption") || {
    xwininfo -root -tree 2>/dev/null | grep -E '"[^"]+"' | head -n 20 || true
    fail "Help, Contents showed no window captioned \"$help_caption\""
}
echo "found help window $help_window: $(xdotool getwindowname "$help_window")"

close_window "$window"
# The typed line is unsaved: the program asks first, and No lets it end.
asked=
for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    if [ -z "$asked" ] && box=$(xdotool search --onlyvisible --name '^Tarnwheel v1\.51$' 2>/dev/null | head -n 1) && [ -n "$box" ]; then
        xdotool windowfocus --sync "$box" && xdotool key n
        asked=1
    fi
    sleep 0.1
done
[ -n "$asked" ] || fail "closing with unsaved text did not ask to save it"
expect_exit
[ "$(od -An -tu1 "$state/tarnwhl2.ini" | tr -s ' ')" = " 2 0 0 1 0 1 1 0 0" ] ||
    fail "the first start did not write the default settings"
[ "$(stat -c %a "$state/tarnwhl2.ini" "$state/tarnwadm.rec" "$state")" = "$(printf '600\n600\n700')" ] ||
    fail "the state files are not private: $(stat -c '%a %n' "$state"/* "$state")"
echo "PASS: first start wrote the settings and the administrator record, privately"

# ---- the administrator password is required ----
printf '\002\000\000\001\000\001\001\001\000' >"$state/tarnwhl2.ini"
"$program" >"$work/out.log" 2>&1 &
pid=$!
dialog=$(find_window "Administrator Entry") || fail "no administrator dialog appeared"
xdotool search --onlyvisible --name "^${caption//./\\.}\$" >/dev/null 2>&1 &&
    fail "the main window appeared before the administrator password was given"
type_into "$dialog" "wrong"
sleep 1
kill -0 "$pid" 2>/dev/null || fail "a wrong administrator password ended the program"
xdotool search --onlyvisible --name "^${caption//./\\.}\$" >/dev/null 2>&1 &&
    fail "a wrong administrator password opened the main window"
dialog=$(find_window "Administrator Entry") || fail "the administrator dialog did not come back"
type_into "$dialog" "pelto"
window=$(find_window "$caption") || fail "the right administrator password did not open the main window"
echo "found main window $window after the administrator password"
close_and_expect_exit "$window"
echo "PASS: main window found by its caption, its help shown, closed; exit status 0"
