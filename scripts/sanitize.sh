#!/usr/bin/env bash
# Builds Tavelin with AddressSanitizer and UndefinedBehaviorSanitizer (TAVELIN_SANITIZE) in its
# own build folder and runs every test there. A memory error, a leak or undefined behaviour ends
# the test that met it with the sanitizer's report, and the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
build=${TAVELIN_SANITIZE_BUILD_DIR:-build-asan}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVELIN_WERROR=ON \
    -DTAVELIN_SANITIZE=ON >/dev/null
cmake --build "$build" -j"$(nproc)"

# Leaks are checked at every test's exit; the checks of use after return and of the order of
# static initialisation are off by default and cheap enough here.
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# One suppression, for libdbus's own buffer (see the file).
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
