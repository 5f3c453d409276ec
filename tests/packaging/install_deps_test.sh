#!/bin/sh
# scripts/install-deps against a fake dpkg and apt: a package that dpkg has installed but whose
# triggers are still pending is not installed again, a missing one is, and apt waits for another
# apt's lock instead of failing on it.
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
# dpkg-query -W -f=FORMAT PACKAGE: the status from status.txt, "install ok installed" otherwise.
cat >"$work/bin/dpkg-query" <<'FAKE'
#!/bin/sh
for p; do :; done
status=$(awk -v p="$p" '$1 == p { $1 = ""; sub(/^ /, ""); print }' "$FAKE_DIR/status.txt")
printf '%s\n' "${status:-install ok installed}"
FAKE
printf '#!/bin/sh\necho "$*" >>"$FAKE_DIR/apt.txt"\n' >"$work/bin/apt-get"
printf '#!/bin/sh\n"$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/"*

run() {
  : >"$work/apt.txt"
  printf '%s\n' "$@" >"$work/status.txt"
  FAKE_DIR=$work PATH="$work/bin:$PATH" bash "$script" >"$work/out.txt" 2>&1
}

status=0
for settled in "install ok triggers-pending" "install ok triggers-awaited" "hold ok installed"; do
  if ! run "cmake $settled" || [ -s "$work/apt.txt" ]; then
    echo "cmake in \"$settled\" counted as missing:"
    cat "$work/out.txt" "$work/apt.txt"
    status=1
  fi
done

for missing in "deinstall ok config-files" "install ok half-configured" "unknown ok not-installed"; do
  run "clang-format $missing" "cmake install ok triggers-pending"
  install=$(grep ' install ' "$work/apt.txt")
  case $install in
    *"-o DPkg::Lock::Timeout=120"*" clang-format") ;;
    *)
      echo "clang-format in \"$missing\": not installed as expected; apt-get was run as:"
      cat "$work/apt.txt"
      status=1
      ;;
  esac
  if grep -v ' install ' "$work/apt.txt" | grep -v -q -- "-o DPkg::Lock::Timeout=120"; then
    echo "apt-get update does not wait for the lock:"
    cat "$work/apt.txt"
    status=1
  fi
done
exit $status
