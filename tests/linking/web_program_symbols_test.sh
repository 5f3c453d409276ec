#!/bin/sh
# parleybox-web links no door code: its symbol table holds none of the door's screens, chat, shell
# escape, line driver, start-up or program host.
# Usage: web_program_symbols_test.sh NM PROGRAM
set -eu
nm_tool=$1
program=$2
symbols=$(mktemp)
trap 'rm -f "$symbols"' EXIT
"$nm_tool" -C "$program" >"$symbols"
# A program without symbols (stripped) would pass for the wrong reason.
if ! grep -q 'RunWebConsole' "$symbols"; then
  echo "no symbols of the web console in $program: is it stripped?" >&2
  exit 1
fi
door='(^|[ :])(ChatMode|DropToDos|TxPutText|TxPut|PortOpen|DoorGetKey|DoorPrint|DoorKitStartup|DrawStatusLine|TitleScreen|MainMenu|RunDoor)\(|(ProgramHost|LocalAnsiWriter|ConsoleShare)::'
if grep -E "$door" "$symbols" >&2; then
  echo "parleybox-web carries the door's code (above)" >&2
  exit 1
fi
echo "parleybox-web links no door code"
