#!/bin/sh
# The manual page: groff with every warning on reports none, and man shows every section a
# sysop looks for.
page=$1
command -v groff >/dev/null 2>&1 || { echo "groff is not installed (scripts/install-deps)"; exit 77; }
warnings=$(groff -man -ww -z "$page" 2>&1)
if [ -n "$warnings" ]; then
  echo "groff warns:"
  echo "$warnings"
  exit 1
fi
shown=$(MANWIDTH=80 MAN_KEEP_FORMATTING= man -l "$page" 2>&1) || { echo "$shown"; exit 1; }
status=0
for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT "EXIT STATUS" EXAMPLES \
               "SEE ALSO"; do
  if ! printf '%s\n' "$shown" | grep -qx "$section"; then
    echo "no section $section"
    status=1
  fi
done
exit $status
