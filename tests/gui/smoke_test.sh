#!/usr/bin/env bash
# Starts the real desktop program under a virtual X server, finds its main
# window by its caption, opens Help, Contents and expects the help window (so
# the program found its help file), closes the main window through its close
# box (the WM_DELETE_WINDOW message a window manager sends) and expects exit
# status 0.
set -euo pipefail

program=${1:?usage: smoke_test.sh PATH_TO_TARNWHEEL}
caption='Untitled - Tarnwheel v1.51'

if [ -z "${TW_SMOKE_INNER:-}" ]; then
    for tool in xvfb-run xdotool python3; do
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

"$program" >"$work/out.log" 2>&1 &
pid=$!

window=
for _ in $(seq 1 100); do
    window=$(xdotool search --name "^${caption//./\\.}\$" 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "FAIL: the program ended before its main window appeared"; cat "$work/out.log"; exit 1
    fi
    sleep 0.2
done
if [ -z "$window" ]; then
    echo "FAIL: no window captioned \"$caption\" appeared"
    xwininfo -root -tree 2>/dev/null | head -n 40 || true
    kill "$pid" 2>/dev/null || true
    exit 1
fi
echo "found main window $window: $(xdotool getwindowname "$window")"

# What a window manager does when the user clicks a window's close box.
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

# Help, Contents: the help window shows the help file's title; a missing file
# would bring a message box captioned with the application title instead.
help_caption='Tarnwheel Help'
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
xdotool key --clearmodifiers alt+h
sleep 0.3
xdotool key c
help_window=
for _ in $(seq 1 50); do
    help_window=$(xdotool search --onlyvisible --name "^${help_caption}\$" 2>/dev/null | head -n 1 || true)
    [ -n "$help_window" ] && break
    sleep 0.2
done
if [ -z "$help_window" ]; then
    echo "FAIL: Help, Contents showed no window captioned \"$help_caption\""
    xwininfo -root -tree 2>/dev/null | grep -E '"[^"]+"' | head -n 20 || true
    kill "$pid" 2>/dev/null || true
    exit 1
fi
echo "found help window $help_window: $(xdotool getwindowname "$help_window")"

close_window "$window"

for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: the program did not end after its main window was closed"
    kill "$pid" 2>/dev/null || true
    exit 1
fi
status=0
wait "$pid" || status=$?
if [ "$status" -ne 0 ]; then
    echo "FAIL: the program ended with status $status"; cat "$work/out.log"; exit 1
fi
echo "PASS: main window found by its caption, its help shown, closed; exit status 0"
