#!/usr/bin/env bash
# The scripts' small mechanisms: a port something listens on is seen as taken and the next free one is chosen;
# the runtime folder of scripts/env.sh is one per user, reused by every call, and a folder of that name that is
# not the user's alone is not used.
set -euo pipefail
root="$1"
work="$(mktemp -d)"
listener=
cleanup() {
  if [ -n "$listener" ]; then kill "$listener" 2>/dev/null || true; wait "$listener" 2>/dev/null || true; fi
  chmod -R u+rwx "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

source "$root/scripts/ports.sh"
# A listener on a free port the system chooses; it writes the port once it listens.
python3 -c '
import socket, sys
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(8)
print(s.getsockname()[1], flush=True)
while True:
    c, _ = s.accept(); c.close()
' > "$work/port" &
listener=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
taken="$(cat "$work/port")"
[ -n "$taken" ] || fail "the listener did not start"
port_taken "$taken" || fail "port $taken has a listener but is not seen as taken"
chosen="$(first_free_port "$taken" "$((taken + 50))")" || fail "no free port after $taken"
[ "$chosen" != "$taken" ] || fail "the taken port $taken was chosen"
port_taken "$chosen" && fail "the chosen port $chosen is taken"
if first_free_port "$taken" "$taken" >/dev/null; then fail "a range of taken ports gave a port"; fi

# The runtime folder: the same one at every call, mode 0700, nothing else left in the temporary folder.
runtime() { (unset XDG_RUNTIME_DIR; export TMPDIR="$work/tmp"; source "$root/scripts/env.sh"; echo "$XDG_RUNTIME_DIR"); }
mkdir -p "$work/tmp"
first="$(runtime)"
second="$(runtime)"
[ "$first" = "$second" ] || fail "two calls made two runtime folders: $first, $second"
[ "$first" = "$work/tmp/tn-runtime-$(id -u)" ] || fail "unexpected runtime folder $first"
[ "$(stat -c %a "$first")" = 700 ] || fail "the runtime folder is not 0700"
[ "$(ls "$work/tmp" | wc -l)" = 1 ] || fail "the temporary folder holds more than the runtime folder: $(ls "$work/tmp")"
# A folder of that name open to others is not used.
chmod 755 "$first"
third="$(runtime)"
[ "$third" != "$first" ] || fail "a runtime folder open to others was used"
[ "$(stat -c %a "$third")" = 700 ] || fail "the fresh runtime folder is not 0700"
echo "ok"
