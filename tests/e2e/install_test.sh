# `make install` into a DESTDIR: only the program is built (no tests), and exactly the stripped
# binary, the man page, README and the sample ORBECK.CFG are installed under PREFIX. The man
# page renders without a warning, and it and the help text name the installed sample.
# Called as `bash install_test.sh <orbeck binary>`; the binary is not needed here.
set -euo pipefail
SRC=$(cd "$(dirname "$0")/../.." && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

make -s -C "$SRC" install PREFIX=/opt/orbeck DESTDIR="$WORK/stage" BUILD="$WORK/build" \
  JOBS="${JOBS:-2}" >"$WORK/make.log" 2>&1 || { cat "$WORK/make.log" >&2; fail "make install"; }

STAGE=$WORK/stage/opt/orbeck
expected="bin/orbeck
share/doc/orbeck/ORBECK.CFG
share/doc/orbeck/README.md
share/man/man1/orbeck.1"
installed=$(cd "$STAGE" && find . -type f | sed 's|^\./||' | sort)
[ "$installed" = "$expected" ] || fail "installed files: $installed"
[ -z "$(find "$WORK/build-install" -name orbeck_tests)" ] || fail "the tests were built"

readelf -S "$STAGE/bin/orbeck" | grep -q '\.symtab' && fail "bin/orbeck is not stripped"
cmp -s "$STAGE/share/doc/orbeck/ORBECK.CFG" "$SRC/doc/ORBECK.CFG" || fail "sample ORBECK.CFG"
cmp -s "$STAGE/share/doc/orbeck/README.md" "$SRC/README.md" || fail "README.md"

sample=/opt/orbeck/share/doc/orbeck/ORBECK.CFG
"$STAGE/bin/orbeck" --help | grep -qF "$sample" || fail "the help text does not name $sample"

page=$STAGE/share/man/man1/orbeck.1
warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
[ -z "$warnings" ] || fail "groff warns: $warnings"
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man warns: $warnings"
text=$(MANWIDTH=200 man -l "$page" 2>/dev/null)
for section in NAME SYNOPSIS OPTIONS VERBS KEYS CONFIGURATION ENVIRONMENT FILES "EXIT STATUS"; do
  grep -qx "$section" <<<"$text" || fail "the man page has no $section section"
done
for words in "$sample" ORBECK_PRINTER ORBECK_COM1 "128+n" "orbeck import [--format F] [--create] [--] BOOK FILE"; do
  grep -qF -- "$words" <<<"$text" || fail "the man page does not mention $words"
done
echo "install: ok"
