#!/usr/bin/env bash
# Runs every command of the tool in a scratch folder as a user would, and checks what it
# answered (exit status, message), what it wrote, and what it must leave alone.
set -u
K=$(realpath "$1")
dir=$(mktemp -d)
trap 'chmod -R u+w "$dir"; rm -rf "$dir"' EXIT
cd "$dir"
passed=0 failed=0
ok() { passed=$((passed + 1)); }
bad() { failed=$((failed + 1)); echo "FAILED: $*"; }
check() {  # description, then a command that must succeed
    local what="$1"; shift
    if "$@" > /dev/null 2>&1; then ok; else bad "$what"; fi
}
answers() {  # expected exit status, description, command...; a failure must say why on stderr
    local code="$1" what="$2"; shift 2
    "$@" > stdout.log 2> stderr.log; local got=$?
    if [ "$got" = "$code" ] && { [ "$code" = 0 ] || [ "$(wc -l < stderr.log)" -ge 1 ]; }; then ok
    else bad "$what (exit $got, wanted $code)"; cat stderr.log; fi
}
says() {  # description, extended regular expression the last stderr must match
    if grep -qE -- "$2" stderr.log; then ok; else bad "$1: stderr lacks /$2/"; cat stderr.log; fi
}
no_leftovers() {  # description, folder: no temporary file or folder of ours left in it
    if [ -z "$(find "$2" -maxdepth 2 -name '*.kelvoran-*' -print -quit)" ]; then ok; else bad "$1: left $(find "$2" -name '*.kelvoran-*')"; fi
}
bytes_at_least() { [ -f "$1" ] && [ "$(stat -c %s "$1")" -ge "$2" ]; }
starts_with() { [ "$(head -c "${#2}" "$1")" = "$2" ]; }
# make_wav FILE RATE CHANNELS FRAMES: a 16-bit PCM WAV of noise.
le() { local v=$1 n=$2 i; for ((i = 0; i < n; i++)); do printf "\\x$(printf %02x $(((v >> (8 * i)) & 255)))"; done; }
make_wav() {
    local bytes=$(($4 * $3 * 2))
    { printf RIFF; le $((36 + bytes)) 4; printf 'WAVEfmt '; le 16 4; le 1 2; le "$3" 2; le "$2" 4
      le $(($2 * $3 * 2)) 4; le $(($3 * 2)) 2; le 16 2; printf data; le "$bytes" 4
      head -c "$bytes" /dev/urandom; } > "$1"
}
# As a user who may not write into a folder (root may write anywhere).
as_user() { if [ "$(id -u)" = 0 ]; then setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; else "$@"; fi; }

make_wav in.wav 44100 2 22050
in_sum=$(md5sum < in.wav)
input_untouched() { [ "$(md5sum < in.wav)" = "$in_sum" ]; }

# The main job on the built-in default.
answers 0 "demo" "$K" demo d
check "demo wrote the dry phrase" bytes_at_least d/dry.wav $((44100 * 4 * 2 * 4))
check "demo wrote a longer wet render" bytes_at_least d/wet.wav $((44100 * 5 * 2 * 4))
check "demo wrote the impulse response" bytes_at_least d/impulse.wav 44100
no_leftovers "demo" d

# Programs under their whole names.
answers 0 "programs" "$K" programs
cp stdout.log programs.log
check "programs lists 90" test "$(grep -cE '^ +[0-9]+  ' programs.log)" = 90
for name in "Production: Drawing room" "Vocal: Haunted radio (fem)" "Concert: Medium ensemble"; do
    check "programs shows \"$name\" whole" grep -qF "  $name" programs.log
    answers 0 "render --program \"$name\"" "$K" render in.wav named.wav --program "$name" --quiet
done
check "some names are longer than a host's 23 characters" test "$(awk 'length($0) > 29' programs.log | wc -l)" -gt 0

# Parameters: listing, values in the units shown, ranges.
answers 0 "params" "$K" params --program 20
check "params lists 47" test "$(grep -cE '^ +[0-9]+  ' stdout.log)" = 47
check "params shows index, name, value and text" grep -qE '^ +0  Wet gain +0\.24 +-20\.8db ' stdout.log
check "params names the routing" grep -qE '^ +46  Outputs choice ' stdout.log
answers 0 "--set in dB, ms and %" "$K" params --set "Wet gain=-6dB" --set "DBT Pre-delay=20ms" --set "Wall absorb=35%" \
    --set "EQ 2 Gain = +6 dB"
check "dB value shown" grep -qE '^ +0  Wet gain +0\.5623 +-6\.0db ' stdout.log
check "ms value shown" grep -qE '^ +14  DBT Pre-delay +0\.52 +20ms ' stdout.log
check "% value shown" grep -qE '^ +2  Wall absorb +[0-9.]+ +35\.00% ' stdout.log
check "a name with spaces around =" grep -qE '^ +29  EQ 2 Gain +[0-9.]+ +6\.0db ' stdout.log
answers 0 "the ends of the ranges" "$K" params --set "Wet gain=4dB" --set "Dry gain=-inf dB" \
    --set "DBT Pre-delay=-500ms" --set "DBT Scale=10%"
check "4 dB is the top" grep -qE '^ +0  Wet gain +1 ' stdout.log
check "-inf dB is 0" grep -qE '^ +1  Dry gain +0 ' stdout.log
check "-500 ms is 0" grep -qE '^ +14  DBT Pre-delay +0 ' stdout.log
check "the lowest scale is 0" grep -qE '^ +15  DBT Scale +0 ' stdout.log
while IFS='|' read -r setting pattern; do
    answers 2 "--set \"$setting\" refused" "$K" render in.wav refused.wav --set "$setting"
    says "--set \"$setting\" says what it takes" "$pattern"
done <<'CASES'
Wet gain=5|"Wet gain" \(0\) takes 0\.\.1, or -inf to 4\.0 dB: got 5
Wet gain=-1|takes 0\.\.1.*got -1
Wall absorb=7|"Wall absorb" \(2\) takes 0\.\.1, or 0 to 70%
Wet gain=4.1dB|takes 0\.\.1, or -inf to 4\.0 dB: got 4\.1dB
Wet gain=-6ms|takes 0\.\.1, or -inf to 4\.0 dB: got -6ms
Wall height=3m|takes 0\.\.1 with no unit.*dB, ms and %
Wet gain=loud|"loud" is not a number
Wet gain=nan|"nan" is not a number
Stereo button=0.5|"Stereo button" \(24\) takes 0 or 1
40=2|takes 0 or 1: got 2
Outputs choice=3|takes 0, 1 or 2
Bogus=1|no parameter "Bogus"
47=1|no parameter "47"
CASES
check "no file from refused values" test ! -e refused.wav
answers 2 "--set 46 against --outputs" "$K" render in.wav x.wav --set 46=1 --outputs 2
says "the conflict is named" "46=1 asks for 4 outputs and --outputs 2 for 2"
answers 0 "--set 46 alone chooses the outputs" "$K" render in.wav four.wav --set 46=1
check "four channels from 46=1" grep -q "4 channels" stdout.log
answers 0 "--set 46 and --outputs agreeing" "$K" render in.wav five.flac --set 46=2 --outputs 5 --program 58
check "five channels" grep -q "5 channels, 44100 Hz" stdout.log

# Output names: format from the extension, never the input, folders and read-only places.
for f in out.wav:RIFF out.flac:fLaC out.ogg:OggS out.oga:OggS out.aiff:FORM out.AIF:FORM; do
    answers 0 "render to ${f%%:*}" "$K" render in.wav "${f%%:*}" --quiet
    check "${f%%:*} is ${f##*:}" starts_with "${f%%:*}" "${f##*:}"
done
check "--quiet prints nothing" test ! -s stdout.log
for f in out.mp3 out.txt noextension; do
    answers 2 "render to $f refused" "$K" render in.wav "$f"
    says "$f: the formats are listed" '\.wav.*\.flac.*\.ogg.*\.aiff'
    check "no $f written" test ! -e "$f"
done
answers 2 "render IN IN refused" "$K" render in.wav in.wav
says "IN IN says why" "is the input file"
answers 2 "render IN ./IN refused" "$K" render in.wav ./in.wav
ln in.wav hardlink.wav
answers 2 "render IN onto a hard link of IN refused" "$K" render in.wav hardlink.wav
check "the input is untouched" input_untouched
mkdir adir
answers 1 "render into a folder refused" "$K" render in.wav adir
says "folder output named" "adir is a folder"
answers 1 "render to a missing folder" "$K" render in.wav /nonexistent/x.wav
says "missing folder reason" "cannot write in /nonexistent: No such file or directory"
mkdir ro && chmod 555 ro && chmod 755 "$dir"
answers 1 "render into a read-only folder" as_user "$K" render "$dir/in.wav" ro/x.wav
says "read-only folder reason" "cannot write in ro: Permission denied"
answers 1 "export into a read-only folder" as_user "$K" export-ir ro/ir.wav
says "export read-only folder reason" "cannot write in ro: Permission denied"
check "nothing in the read-only folder" test -z "$(ls -A ro)"
cp out.wav kept.wav && chmod 640 kept.wav
answers 0 "render over an existing output" "$K" render in.wav kept.wav --program 3
check "a replaced file keeps its mode" test "$(stat -c %a kept.wav)" = 640
check "the replaced file is new" test "$(md5sum < kept.wav)" != "$(md5sum < out.wav)"
no_leftovers "render" .

# Inputs.
make_wav six.wav 44100 6 4410
answers 0 "six-channel input" "$K" render six.wav six-out.wav
says "left-out channels reported" "six.wav has 6 channels: channels 1 and 2 go through the reverb, channels 3 to 6 are left out"
make_wav mono.wav 48000 1 4800
answers 0 "mono input" "$K" render mono.wav mono-out.wav
check "mono input renders at its rate" grep -q "2 channels, 48000 Hz" stdout.log
make_wav empty.wav 44100 2 0
answers 1 "0-frame input refused" "$K" render empty.wav empty-out.wav
says "0-frame input named" "empty.wav holds no audio \(0 frames\)"
check "no file from an empty input" test ! -e empty-out.wav
answers 1 "unreadable input" "$K" render missing.wav x.wav
says "unreadable input reason" "cannot read missing.wav: No such file or directory"

# Progress: one updating line on a terminal, nothing with --quiet or when not a terminal.
answers 0 "render, stderr not a terminal" "$K" render in.wav p.wav
check "no progress into a file" test ! -s stderr.log
check "summary line" grep -q "wrote p.wav: 2 channels, 44100 Hz" stdout.log
script -qec "'$K' render in.wav p.wav" /dev/null > tty.txt 2>&1
check "progress on a terminal" grep -q "rendering 100%" tty.txt
check "progress rewrites one line" test "$(grep -c $'\r' tty.txt)" -ge 1 -a "$(tr '\r' '\n' < tty.txt | grep -c rendering)" -ge 2
script -qec "'$K' render in.wav p.wav --quiet" /dev/null > tty.txt 2>&1
check "--quiet on a terminal" test ! -s tty.txt

# Interrupted: no output and no temporary file.
make_wav long.wav 44100 2 $((44100 * 120))
interrupt_when_started() {  # temporary name to wait for, command...: its exit status after Ctrl-C
    local temp="$1"; shift
    set -m  # a job of its own, with Ctrl-C not ignored
    "$@" & local pid=$!
    for ((i = 0; i < 500; i++)); do [ -n "$(find . -maxdepth 1 -name "$temp" -print -quit)" ] && break; sleep 0.02; done
    kill -INT "$pid"; { wait "$pid"; } 2> /dev/null; local code=$?
    set +m
    return "$code"
}
interrupt_when_started '.long-out.wav.kelvoran-*' "$K" render long.wav long-out.wav --quiet
check "Ctrl-C ends the render as interrupted" test "$?" = 130
check "Ctrl-C leaves no output" test ! -e long-out.wav
interrupt_when_started '.cut.wav.kelvoran-*' "$K" export-ir cut.wav --rate 96000 --outputs 5 --mono-files
check "Ctrl-C ends the export as interrupted" test "$?" = 130
check "Ctrl-C leaves no exported file" test -z "$(ls cut*.wav 2> /dev/null)"
no_leftovers "Ctrl-C" .

# The impulse-response export and its file names.
answers 0 "export four mono 16-bit files" "$K" export-ir ir.wav --program 58 --format wav16 --rate 48000 --mono-files --outputs 4
check "four numbered files" test -f ir1.wav -a -f ir4.wav -a ! -f ir5.wav
answers 0 "raw export from the name" "$K" export-ir r.raw
check "raw file" test -s r.raw -a ! -e r.wav
answers 0 "an export name without extension" "$K" export-ir plain
check "the format's extension added" test -s plain.wav
answers 2 "export to an existing folder refused" "$K" export-ir adir
says "export folder named" "adir is a folder: give a file name, such as adir/ir.wav"
check "no sibling adir.wav" test ! -e adir.wav
answers 2 "export to a folder/ refused" "$K" export-ir adir/
answers 2 "export to a hidden nameless file refused" "$K" export-ir adir/.wav
says "nameless export named" "has no name before its extension"
check "nothing written into adir" test -z "$(ls -A adir)"
answers 2 "export to .flac refused" "$K" export-ir ir.flac
says "export formats named" "writes \.wav files, not \.flac"
answers 2 "export raw to .wav refused" "$K" export-ir ir.wav --format raw
answers 1 "uncreatable export" "$K" export-ir /nonexistent/ir.wav
says "uncreatable export reason" "cannot write in /nonexistent: No such file or directory"
no_leftovers "export" .

# Room-acoustic measures of a program, of the file export-ir writes, and of every program.
mkdir scratch && export TMPDIR="$PWD/scratch"  # where analyse exports to
answers 0 "analyse a program" "$K" analyse --program "Bathroom" --rate 48000
cp stdout.log analysed.log
check "analyse names the program and rate" grep -qE '^58 Production: Bathroom: 48000 Hz' analysed.log
for row in 'T20 \(s\)' 'T30 \(s\)' 'EDT \(s\)' 'C80 \(dB\)' 'D50 \(%\)' 'T30 125 Hz \(s\)' 'T30 8 kHz \(s\)' 'late bursts'; do
    check "analyse gives $row for L and R" grep -qE "^$row +[0-9.-]+ +[0-9.-]+$" analysed.log
done
answers 0 "export for analyse" "$K" export-ir bath.wav --program 58 --rate 48000 --no-normalise --format wav32 --set "Wet gain=1" -q
answers 0 "analyse the exported file" "$K" analyse bath.wav
check "the file measures as the program does" test "$(tail -n +2 stdout.log)" = "$(tail -n +2 analysed.log)"
answers 0 "analyse a mono file" "$K" analyse ir1.wav
check "one mono column" grep -qE '^ +mono$' stdout.log
answers 0 "analyse steady noise" "$K" analyse in.wav
check "noise has no decay time" grep -qE '^T30 \(s\) +- +-$' stdout.log
answers 0 "analyse every program" "$K" analyse --all --set "Wet gain=0.5"
check "a line per program" test "$(grep -cE '^ ?[0-9]+  [A-Z]' stdout.log)" = 90
check "the table names its columns" grep -qE 'T20 +T30 +EDT +C80 +D50 +125 +500 +2k +8k +mid +bursts' stdout.log
answers 2 "analyse a file and a program" "$K" analyse bath.wav --program 3
says "file and program refused" "a file is measured as it is"
answers 2 "analyse --all and a program" "$K" analyse --all --program 3
answers 2 "analyse at an odd rate" "$K" analyse --rate 22050
answers 2 "analyse two files" "$K" analyse bath.wav in.wav
answers 2 "analyse an unknown program" "$K" analyse --program Nope
answers 1 "analyse a missing file" "$K" analyse missing.wav
says "missing file reason" "cannot read missing.wav: No such file or directory"
answers 1 "analyse a silent program" "$K" analyse --set "Wet gain=0"
no_leftovers "analyse" .
check "analyse leaves no scratch files" test -z "$(ls -A scratch)"
unset TMPDIR

# The editor rendered without a display.
png_of_editor_size() { starts_with "$1" $'\x89PNG' && [ "$(od -An -tu1 -j16 -N8 "$1" | tr -s ' ')" = " 0 0 2 192 0 0 2 48" ]; }
for page in room 3d eq export help options; do
    answers 0 "screenshot of the $page page" "$K" screenshot "shot-$page.png" --page "$page" --program "Drum: 200 snares" -q
    check "the $page screenshot is a 704 x 560 PNG" png_of_editor_size "shot-$page.png"
done
answers 2 "screenshot of an unknown page" "$K" screenshot x.png --page lobby
says "pages named" "--page takes room, 3d, eq, export, help or options"
answers 2 "screenshot of an unknown program" "$K" screenshot x.png --program Nope
answers 2 "screenshot without a file" "$K" screenshot
answers 1 "screenshot into a missing folder" "$K" screenshot /nonexistent/x.png

# Help for every command, usage errors.
for c in programs params render export-ir demo screenshot analyse; do
    answers 0 "$c --help" "$K" "$c" --help
    check "$c --help describes it" grep -q "usage: kelvoran $c" stdout.log
    answers 0 "help $c" "$K" help "$c"
done
answers 0 "--help" "$K" --help
check "--help lists every command" test "$(grep -cE '^  kelvoran (programs|params|render|export-ir|demo|screenshot|analyse)' stdout.log)" = 7
answers 2 "no command" "$K"
answers 2 "unknown command" "$K" frob
answers 2 "unknown option" "$K" render in.wav x.wav --frob
says "unknown option named" "unknown option --frob"
answers 2 "an option the command does not take" "$K" render in.wav x.wav --format raw
says "the command named" "render does not take --format"
answers 2 "unknown program" "$K" render in.wav x.wav --program Nope
answers 2 "program out of range" "$K" render in.wav x.wav --program 90
answers 2 "bad rate" "$K" export-ir x.wav --rate 22050
answers 2 "missing argument" "$K" render in.wav
check "the input is still untouched" input_untouched
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
