#!/usr/bin/env bash
# tavelin-bundle --windows: the stick gets tavelin.exe and an autorun.inf that opens it, beside
# the Linux bundle; an autorun.inf of someone else's and a file that is no Windows program are
# refused. Run as a test: bundle_windows.sh TAVELIN_BUNDLE
set -euo pipefail
bundle=$1
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
fail() {
    echo "bundle_windows: $*" >&2
    exit 1
}

stick="$work/My Stick"
mkdir -p "$stick"
printf 'welcome.jpg\r\nPaint\r\npaint.png\r\nsetup.exe /S\r\nA paint program\r\n' >"$stick/arun.txt"
printf 'MZ\x90\x00 a Windows program' >"$work/tavelin.exe"

"$bundle" --windows "$work/tavelin.exe" "$stick" >/dev/null
cmp -s "$work/tavelin.exe" "$stick/tavelin.exe" || fail "tavelin.exe is not the program given"
[ -f "$stick/autorun.sh" ] && [ -d "$stick/.tavelin" ] || fail "the Linux bundle is missing"
[ "$(head -c 2 "$stick/autorun.inf" | od -An -tx1 | tr -d ' ')" = fffe ] ||
    fail "autorun.inf has no UTF-16 byte-order mark"
expected=$(printf '%s\r\n' "; Written by tavelin-bundle 1.0" "[autorun]" "open=tavelin.exe" \
    "icon=tavelin.exe,0" "label=My Stick" "action=Open the software menu")
[ "$(iconv -f UTF-16 -t UTF-8 "$stick/autorun.inf")" = "$expected" ] ||
    fail "autorun.inf reads: $(iconv -f UTF-16 -t UTF-8 "$stick/autorun.inf" | cat -A)"

# Made again, it replaces its own files.
"$bundle" --windows "$work/tavelin.exe" "$stick" >/dev/null || fail "a second run failed"

printf '[autorun]\r\nopen=other.exe\r\n' >"$stick/autorun.inf"
if "$bundle" --windows "$work/tavelin.exe" "$stick" 2>/dev/null; then
    fail "an autorun.inf of someone else's was overwritten"
fi
grep -q other.exe "$stick/autorun.inf" || fail "an autorun.inf of someone else's was changed"

rm "$stick/autorun.inf"
if "$bundle" --windows "$stick/arun.txt" "$stick" 2>/dev/null; then
    fail "a text file was taken for the Windows program"
fi
[ ! -e "$stick/autorun.inf" ] || fail "autorun.inf written for a file that is no program"
