#!/bin/bash
# Manual check of the CLAP plug-in in a real host: Debian's Qtractor 0.9.31, under Xvfb,
# with JACK on its dummy driver. Not part of the automated tests.
#
#   tests/qtractor/run_qtractor.sh /path/to/Kelvoran.clap [screenshot folder]
#
# It copies the plug-in to a temp folder, starts its own Xvfb, jackd and qtractor on a
# generated session (one audio track with Kelvoran inserted), shows Qtractor's CLAP
# plug-in list, opens the plug-in's parameter view and editor, drags the editor's
# "Wall absorb" knob with the real pointer, starts and stops the transport, saves the
# session, and quits. Screenshots go to the folder it prints; then it stops every
# process it started (by PID).
#
# Needs: qtractor jackd2 xvfb xdotool imagemagick x11-utils (and gcc if the inert ALSA
# sequencer has to be built). See /work/shared/tools/qtractor-headless/README.md.
# Environment: FAKESEQ (path of libfakeseq.so), KQ_MONITOR=1 (turn the track's monitor
# on, so Qtractor runs the plug-in while the transport is stopped), KQ_INDEX=1 (insert
# "Kelvoran Surround", the file's second plug-in, instead of "Kelvoran").
# The clicks use fixed positions in Qtractor's windows; they hold for a fresh Qtractor
# settings folder (one is made each run) on the 1600x1200 screen started here.
set -u

CLAP_IN=${1:-}
if [ -z "$CLAP_IN" ] || [ ! -f "$CLAP_IN" ]; then
    echo "usage: $0 /path/to/Kelvoran.clap [screenshot folder]" >&2
    exit 2
fi
for tool in qtractor jackd Xvfb xdotool import convert xwininfo; do
    command -v "$tool" > /dev/null || { echo "missing: $tool" >&2; exit 2; }
done

WORK=$(mktemp -d /tmp/kelvoran-qtractor.XXXXXX)
SHOTS=${2:-$WORK/shots}
mkdir -p "$SHOTS" "$WORK/clap" "$WORK/home/.config/rncbc.org" "$WORK/session"
cp "$CLAP_IN" "$WORK/clap/Kelvoran.clap"
LOG=$WORK/run.log
: > "$LOG"
say() { echo "$*" | tee -a "$LOG"; }

# ---- the inert ALSA sequencer, preloaded into qtractor only ----------------------------
FAKESEQ=${FAKESEQ:-/tmp/qt/libfakeseq.so}
if [ ! -f "$FAKESEQ" ]; then
    src=/work/shared/tools/qtractor-headless/fakeseq.c
    FAKESEQ=$WORK/libfakeseq.so
    gcc -O2 -shared -fPIC -o "$FAKESEQ" "$src" || { echo "cannot build $FAKESEQ" >&2; exit 2; }
fi

# ---- everything started here is stopped by its PID --------------------------------------
XVFB_PID= JACK_PID= QT_PID=
stop_all() {
    if [ -n "$QT_PID" ] && kill -0 "$QT_PID" 2> /dev/null; then
        kill -TERM "$QT_PID"
        for _ in $(seq 20); do kill -0 "$QT_PID" 2> /dev/null || break; sleep 0.5; done
        kill -0 "$QT_PID" 2> /dev/null && { say "qtractor did not quit on TERM: KILL"; kill -KILL "$QT_PID"; }
    fi
    [ -n "$JACK_PID" ] && kill -TERM "$JACK_PID" 2> /dev/null
    [ -n "$XVFB_PID" ] && kill -TERM "$XVFB_PID" 2> /dev/null
    wait 2> /dev/null
}
trap stop_all EXIT
trap 'exit 130' INT TERM

# ---- a private display and JACK server -------------------------------------------------
N=61
while [ -e /tmp/.X$N-lock ] || [ -e /tmp/.X11-unix/X$N ]; do N=$((N + 1)); done
export DISPLAY=:$N
Xvfb ":$N" -screen 0 1600x1200x24 -nolisten tcp > "$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 50); do xwininfo -root > /dev/null 2>&1 && break; sleep 0.2; done

export JACK_DEFAULT_SERVER=kq$$
jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p 512 > "$WORK/jackd.log" 2>&1 &
JACK_PID=$!
sleep 2
kill -0 "$JACK_PID" 2> /dev/null || { echo "jackd did not start: $WORK/jackd.log" >&2; exit 1; }

# ---- settings: CLAP preselected in the plug-in dialog, stderr kept, messages logged ---
cat > "$WORK/home/.config/rncbc.org/Qtractor.conf" << EOF
[Default]
PluginType=4

[Options]
Display\\StdoutCapture=false
Logging\\MessagesLog=true
Logging\\MessagesLogPath=$WORK/messages.log
EOF

# ---- the session: one audio track, Kelvoran (index 0 of the file) inserted -------------
MONITOR=${KQ_MONITOR:-0}
INDEX=${KQ_INDEX:-0}
LABEL=Kelvoran
[ "$INDEX" = 1 ] && LABEL="Kelvoran Surround"
SESSION=$WORK/session/kelvoran_check.qtr
cat > "$SESSION" << EOF
<!DOCTYPE qtractorSession>
<session version="Qtractor 0.9.31" name="kelvoran_check">
 <properties>
  <directory>$WORK/session</directory>
  <description>Kelvoran CLAP check</description>
  <sample-rate>48000</sample-rate>
  <tempo>120</tempo>
  <ticks-per-beat>960</ticks-per-beat>
  <beats-per-bar>4</beats-per-bar>
  <beat-divisor>2</beat-divisor>
 </properties>
 <files>
  <audio-list/>
  <midi-list/>
 </files>
 <devices>
  <audio-engine>
   <audio-bus name="Master" mode="duplex">
    <monitor>0</monitor>
    <channels>2</channels>
    <auto-connect>1</auto-connect>
   </audio-bus>
  </audio-engine>
 </devices>
 <tracks>
  <track type="audio" name="Track 1">
   <properties>
    <input-bus>Master</input-bus>
    <output-bus>Master</output-bus>
   </properties>
   <state>
    <mute>0</mute>
    <solo>0</solo>
    <record>0</record>
    <monitor>$MONITOR</monitor>
    <gain>1</gain>
    <panning>0</panning>
   </state>
   <view>
    <height>96</height>
   </view>
   <plugins>
    <plugin type="CLAP">
     <filename>$WORK/clap/Kelvoran.clap</filename>
     <index>$INDEX</index>
     <label>$LABEL</label>
     <activated>1</activated>
     <editor-pos>880,60</editor-pos>
     <form-pos>210,182</form-pos>
    </plugin>
   </plugins>
  </track>
 </tracks>
</session>
EOF

shot() {  # name [crop geometry]
    import -window root "$SHOTS/$1.png"
    [ -n "${2:-}" ] && convert "$SHOTS/$1.png" -crop "$2" +repage "$SHOTS/$1_crop.png"
    say "screenshot: $SHOTS/$1.png"
}
windows() { xwininfo -root -tree | grep -E '"[^"]*Qtractor' ; }
wait_window() {  # title pattern, seconds
    for _ in $(seq $(($2 * 5))); do
        xwininfo -root -tree | grep -q -- "$1" && return 0
        sleep 0.2
    done
    say "window not seen: $1"
    return 1
}
# (Qtractor writes the two attributes in either order)
wall_absorb() { grep 'name="Wall absorb"' "$SESSION" | sed 's/.*">\([^<]*\)<.*/\1/'; }

# ---- Qtractor ---------------------------------------------------------------------------
say "work folder: $WORK   display: $DISPLAY   jack server: $JACK_DEFAULT_SERVER   track monitor: $MONITOR   plug-in: $LABEL"
say "scanner: $(echo "CLAP:$WORK/clap/Kelvoran.clap" | /usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan | tr '\n' ' ')"
HOME=$WORK/home CLAP_PATH=$WORK/clap LD_PRELOAD=$FAKESEQ \
    qtractor "$SESSION" > "$WORK/qtractor.out" 2> "$WORK/qtractor.err" &
QT_PID=$!
wait_window 'kelvoran_check.qtr.*Qtractor' 30 || exit 1
sleep 3
say "qtractor pid $QT_PID"
say "windows after loading:"; windows | tee -a "$LOG"

# 1. the session loaded: the track's plug-in list shows Kelvoran
shot 01_session_loaded 700x260+0+0

# 2. Qtractor's plug-in selection dialog, type CLAP (right click on the plug-in, "Add Plugin...")
xdotool mousemove 181 179 click 3; sleep 1
xdotool mousemove 245 189 click 1
wait_window '"Plugins — Qtractor' 10 && sleep 3
shot 02_plugin_select_clap 560x300+270+200
xdotool mousemove 500 320 key Escape; sleep 1
# (the dialog's scan wrote Qtractor's CLAP cache)
cp "$WORK/home/.cache/Qtractor/qtractor_clap_scan.cache" "$SHOTS/qtractor_clap_scan.cache" 2> /dev/null \
    && say "scan cache: $(tr '\n' ' ' < "$SHOTS/qtractor_clap_scan.cache")"

# 3. the parameter view (right click, "Properties...")
xdotool mousemove 181 179 click 3; sleep 1
xdotool mousemove 245 441 click 1
wait_window '604x404' 10; sleep 1

# 4. the editor (double click on the plug-in in the track's list)
xdotool mousemove 181 179 click --repeat 2 --delay 80 1
wait_window '704x560' 15; sleep 3
EDITOR=$(xwininfo -root -tree | grep '704x560' | grep 'has no name' | awk '{print $1}' | head -1)
say "editor window (the plug-in's own): ${EDITOR:-none}"
windows | tee -a "$LOG"
shot 03_editor_and_params_before 1390x580+210+50
[ -n "$EDITOR" ] || exit 1

# 5. drag "Wall absorb" (parameter 2) upward with the real pointer, transport stopped
xdotool mousemove --window "$EDITOR" 461 60 sleep 0.3 mousedown 1 sleep 0.3 \
    mousemove --window "$EDITOR" 461 50 sleep 0.3 mousemove --window "$EDITOR" 461 40 sleep 0.3 \
    mousemove --window "$EDITOR" 461 30 sleep 0.3 mousemove --window "$EDITOR" 461 20 sleep 0.3 mouseup 1
sleep 3
shot 04_after_drag_transport_stopped 1390x580+210+50

# 6. play for a few seconds (Qtractor then runs the plug-in), then stop
xdotool mousemove 240 77 click 1; sleep 4
shot 05_after_drag_transport_playing 1390x580+210+50
xdotool mousemove 240 77 click 1; sleep 1

# 7. save (SIGUSR1 saves the session in Qtractor) and read what it stored
kill -USR1 "$QT_PID"; sleep 3
say "saved Wall absorb (normalized, parameter 2): $(wall_absorb)  (a fresh instance holds 0.3)"
grep -q '<config key="state">' "$SESSION" && say "saved session holds the plug-in state"

# ---- quit ---------------------------------------------------------------------------------
kill -TERM "$QT_PID"
for _ in $(seq 20); do kill -0 "$QT_PID" 2> /dev/null || break; sleep 0.5; done
if kill -0 "$QT_PID" 2> /dev/null; then
    shot 06_quit_blocked
    say "qtractor still running after TERM"
else
    wait "$QT_PID"; say "qtractor exit status: $?"
fi
say "qtractor stderr (without the XDG_RUNTIME_DIR note):"
grep -v XDG_RUNTIME_DIR "$WORK/qtractor.err" | tee -a "$LOG"
say "messages pane log: $WORK/messages.log"
say "xruns reported in the messages log: $(grep -c 'XRUN(' "$WORK/messages.log" 2> /dev/null)"
cp "$LOG" "$SESSION" "$WORK/qtractor.err" "$SHOTS/" 2> /dev/null
[ -f "$WORK/messages.log" ] && cp "$WORK/messages.log" "$SHOTS/"
say "screenshots and logs: $SHOTS"
