#!/usr/bin/env bash
# The English translation is complete and current: lupdate run over the sources on a copy of
# i18n/kvt4410_en.ts must find no text without its English (a new Chinese text), none that the
# sources no longer have, and nothing obsolete. Fix: tools/update-translations.sh, then give the
# new entries their English (Qt Linguist, or the file itself) and drop the vanished ones.
set -uo pipefail
bin=$1
src=${KVT4410_SOURCE_DIR:?}
lupdate=$(cat "$bin/../lupdate-path" 2>/dev/null)
if [ ! -x "$lupdate" ]; then
  echo "lupdate not found (build folder's lupdate-path: '$lupdate')"
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$src/i18n/kvt4410_en.ts" "$work/copy.ts"
if ! (cd "$src" && "$lupdate" -locations none -source-language zh_CN -target-language en src cli \
        -ts "$work/copy.ts") > "$work/lupdate.log" 2>&1; then
  cat "$work/lupdate.log"
  echo "lupdate failed"
  exit 1
fi
status=0
# An entry without its English, one whose text the sources no longer have, an obsolete one.
if grep -n -B3 -E 'type="(unfinished|vanished|obsolete)"|<translation></translation>' "$work/copy.ts"; then
  n=$(grep -c -E 'type="(unfinished|vanished|obsolete)"|<translation></translation>' "$work/copy.ts")
  echo "$n entries of i18n/kvt4410_en.ts need work: tools/update-translations.sh, then the English of each"
  status=1
fi
[ $status -eq 0 ] && echo "translations: complete"
exit $status
