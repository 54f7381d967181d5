#!/usr/bin/env bash
# scripts/setup on a machine that has everything must not reach for the package manager: stand-ins for the tools
# it would run note every call and fail.
set -u
root="$1"
stubs="$(mktemp -d)"
trap 'rm -rf "$stubs"' EXIT
for tool in apt-get apt sudo locale-gen; do
  printf '#!/bin/sh\necho "%s $*" >> "%s/called"\nexit 1\n' "$tool" "$stubs" > "$stubs/$tool"
  chmod +x "$stubs/$tool"
done
PATH="$stubs:$PATH" bash "$root/scripts/setup" > "$stubs/out" 2>&1
status=$?
if [ -s "$stubs/called" ]; then
  echo "setup ran where nothing was missing:"
  cat "$stubs/called"
  exit 1
fi
if [ "$status" -ne 0 ]; then
  cat "$stubs/out"
  exit 1
fi
echo "setup: nothing to install, no package manager run"
