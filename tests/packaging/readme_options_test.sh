#!/bin/sh
# Every option that --help shows is in the first column of the README's table of options, and the
# table names no option that --help does not.
binary=$1
readme=$2
help=$("$binary" --help | grep -o -- '--[a-z][a-z0-9-]*' | sort -u)
table=$(sed -n '/^Options:$/,/^## /p' "$readme" | grep '^| `' | cut -d'|' -f2 |
  grep -o -- '--[a-z][a-z0-9-]*' | sort -u)
[ -n "$help" ] || { echo "--help shows no options"; exit 1; }
[ -n "$table" ] || { echo "the README has no table of options"; exit 1; }
if [ "$help" != "$table" ]; then
  echo "Only in --help:"
  printf '%s\n' "$help" | grep -vxF -e "$table"
  echo "Only in the README's table:"
  printf '%s\n' "$table" | grep -vxF -e "$help"
  exit 1
fi
