#!/usr/bin/env bash
# Builds the libFuzzer targets in fuzz/ with clang (coverage instrumentation, AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs each for FUZZ_SECONDS seconds (60 unless set), from
# the seed corpus in fuzz/corpus/ (menufilereader, loader, installerplan). Fails when a target meets a crash, a leak, an input
# that takes over 10 s, more than 2 GB of memory or a failed check of its own. The input that did
# it is left in <build>/crashes/: make it a test in tests/ before fixing what it found. To
# replay one: <build>/fuzz/<target> <absolute path of the input>.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
root=$PWD
build=$(realpath -m "${TAVELIN_FUZZ_BUILD_DIR:-build-fuzz}")
seconds=${FUZZ_SECONDS:-60}
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTAVELIN_FUZZ=ON -DTAVELIN_WERROR=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_menufilereader fuzz_loader \
    fuzz_installerplan

export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Paths are absolute: fuzz_loader works in a folder of its own. What a run adds to the corpus
# stays in the build folder; the seeds in the repository are left as they are.
fuzz() {
    local target=$1
    shift
    local corpus=$build/corpus/$target log=$build/$target.log
    mkdir -p "$corpus" "$build/crashes"
    echo "== $target for $seconds s"
    if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/crashes/$target-" "$@" \
        "$corpus" "$root/fuzz/corpus/${target#fuzz_}" >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "fuzz: $target failed; the input is in $build/crashes/" >&2
        return 1
    fi
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)' "$log"
}

# All run, whatever the first finds.
status=0
fuzz fuzz_menufilereader -max_len=12000 || status=1
fuzz fuzz_loader -dict="$root/fuzz/loader.dict" || status=1
fuzz fuzz_installerplan -max_len=65536 || status=1
exit $status
