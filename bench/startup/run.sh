#!/usr/bin/env bash
# Measures launch → first paint and the memory (PSS) of the whole process tree, for the real
# interface and for a bare page served by the same host. Needs a built host (build/bin/tindral,
# or TINDRAL_BINARY) and the built interface embedded in it.
#   bench/startup/run.sh            BENCH_RUNS=5 bench/startup/run.sh
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
exec xvfb-run -a dbus-run-session -- node "$here/measure.mjs"
