# Sourced by the scripts: the environment every build and test run shares.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
# Precompiled headers are cached only when ccache may trust their definitions and times.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export QT_QPA_PLATFORM=offscreen
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "${XDG_RUNTIME_DIR}" ]; then
  XDG_RUNTIME_DIR="$(mktemp -d /tmp/tn-runtime.XXXXXX)"
  chmod 700 "$XDG_RUNTIME_DIR"
  export XDG_RUNTIME_DIR
fi
JOBS="${JOBS:-$(nproc)}"
# Many test suites spend most of their time waiting for a simulated instrument's timing, not computing: ctest runs
# twice as many of them as there are cores.
TEST_JOBS="${TEST_JOBS:-$((2 * JOBS))}"
