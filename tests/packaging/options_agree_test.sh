#!/bin/sh
# Every option that --help shows is in the manual page's OPTIONS (man PAGE) or in the first column
# of the README's table of options (readme README), and neither names an option that --help does
# not: an option added to one and not the other fails here.
binary=$1
kind=$2
file=$3
help=$("$binary" --help | grep -o -- '--[a-z][a-z0-9-]*' | sort -u)
case $kind in
  man)
    where="the manual page"
    documented=$(sed -n '/^\.SH OPTIONS/,/^\.SH [^O]/p' "$file" | sed 's/\\-/-/g' |
      grep -o -- '--[a-z][a-z0-9-]*' | sort -u)
    ;;
  readme)
    where="the README's table"
    documented=$(sed -n '/^Options:$/,/^## /p' "$file" | grep '^| `' | cut -d'|' -f2 |
      grep -o -- '--[a-z][a-z0-9-]*' | sort -u)
    ;;
  *)
    echo "usage: $0 BINARY man|readme FILE"
    exit 2
    ;;
esac
[ -n "$help" ] || { echo "--help shows no options"; exit 1; }
[ -n "$documented" ] || { echo "$where names no options"; exit 1; }
if [ "$help" != "$documented" ]; then
  echo "Only in --help:"
  printf '%s\n' "$help" | grep -vxF -e "$documented"
  echo "Only in $where:"
  printf '%s\n' "$documented" | grep -vxF -e "$help"
  exit 1
fi
