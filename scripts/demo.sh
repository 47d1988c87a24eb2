#!/usr/bin/env bash
# Builds Tavelin and runs it on the bundled demo menu in examples/demo.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
build=${TAVELIN_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target tavelin
cd examples/demo
exec "../../$build/app/tavelin"
