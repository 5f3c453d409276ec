#!/bin/sh
# Every option that --help shows is in the manual page's OPTIONS, and the page names no option
# that --help does not: an option added to one and not the other fails here.
binary=$1
page=$2
help=$("$binary" --help | grep -o -- '--[a-z][a-z0-9-]*' | sort -u)
documented=$(sed -n '/^\.SH OPTIONS/,/^\.SH [^O]/p' "$page" | sed 's/\\-/-/g' |
  grep -o -- '--[a-z][a-z0-9-]*' | sort -u)
[ -n "$help" ] || { echo "--help shows no options"; exit 1; }
if [ "$help" != "$documented" ]; then
  echo "Only in --help:"
  printf '%s\n' "$help" | grep -vxF -e "$documented"
  echo "Only in the manual page:"
  printf '%s\n' "$documented" | grep -vxF -e "$help"
  exit 1
fi
