#!/usr/bin/env bash
# Builds the interface (desktop and web builds) and the C++ programs into build/.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

npm run --silent build

jobs="${TINDRAL_JOBS:-$(nproc)}"
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${TINDRAL_BUILD_TYPE:-RelWithDebInfo}"
fi
cmake --build build -j "$jobs"
