# Sourced by the scripts: the environment every build and test run shares.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
# Precompiled headers are cached only when ccache may trust their definitions and times.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export QT_QPA_PLATFORM=offscreen
# Qt wants a runtime folder of the user's own. Without one, every call reuses the same folder per user (made
# once, mode 0700); a folder of that name that is not this user's alone is never used: a fresh one is made then.
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "${XDG_RUNTIME_DIR}" ]; then
  XDG_RUNTIME_DIR="${TMPDIR:-/tmp}/tn-runtime-$(id -u)"
  mkdir -p -m 700 "$XDG_RUNTIME_DIR" 2>/dev/null || true
  if [ ! -d "$XDG_RUNTIME_DIR" ] || [ -L "$XDG_RUNTIME_DIR" ] || [ ! -O "$XDG_RUNTIME_DIR" ] ||
     [ "$(stat -c %a "$XDG_RUNTIME_DIR")" != 700 ]; then
    XDG_RUNTIME_DIR="$(mktemp -d "${TMPDIR:-/tmp}/tn-runtime.XXXXXX")"
  fi
  export XDG_RUNTIME_DIR
fi
JOBS="${JOBS:-$(nproc)}"
# Many test suites spend most of their time waiting for a simulated instrument's timing, not computing: ctest runs
# twice as many of them as there are cores.
TEST_JOBS="${TEST_JOBS:-$((2 * JOBS))}"
