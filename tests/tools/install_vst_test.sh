#!/usr/bin/env bash
# The install-vst step takes its folder when it runs: the HOME of whoever installs, or
# KELVORAN_VST_DIR given then, over a folder configured into the build.
set -u
CMAKE="$1" LIBRARY="$2" SCRIPT="$3"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
passed=0 failed=0
check() {
    local what="$1"; shift
    if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $what"; fi
}
install() {  # configured folder, then environment assignments
    local configured="$1"; shift
    env "$@" "$CMAKE" -DLIBRARY="$LIBRARY" -DCONFIGURED_DIR="$configured" -P "$SCRIPT" > "$dir/log" 2>&1
}
same_as_built() { cmp -s "$LIBRARY" "$1"; }

install "" HOME="$dir/alice"
check "into ~/.vst of the installing user" same_as_built "$dir/alice/.vst/Kelvoran.so"
install "" HOME="$dir/bob"
check "a later HOME is followed" same_as_built "$dir/bob/.vst/Kelvoran.so"
install "$dir/configured" HOME="$dir/carol"
check "a configured folder is used" same_as_built "$dir/configured/Kelvoran.so"
check "and not HOME" test ! -e "$dir/carol/.vst"
install "$dir/configured2" HOME="$dir/dave" KELVORAN_VST_DIR="$dir/now"
check "KELVORAN_VST_DIR at install time wins" same_as_built "$dir/now/Kelvoran.so"
check "over the configured folder" test ! -e "$dir/configured2"
touch "$dir/file"
install "$dir/file/sub" HOME="$dir/erin"; code=$?
check "an impossible folder fails" test "$code" != 0
check "and says so" grep -q "file/sub" "$dir/log"
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
