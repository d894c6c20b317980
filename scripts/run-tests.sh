#!/usr/bin/env bash
# Builds and runs the whole test suite: unit and integration tests in Release
# (under a virtual X display, since some tests open real windows), the whole
# suite again under AddressSanitizer and UBSan, and the threaded tests under
# ThreadSanitizer.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

"$root/scripts/install-deps.sh"

release="$root/build-tests"
cmake -S "$root" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARDIGO_BUILD_TESTS=ON
cmake --build "$release" --parallel "$jobs"

# Every test binary, the integration tests included: they load the sanitized
# bundle into the sanitized host, and the install test installs it.
asan="$root/build-asan"
cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARDIGO_BUILD_TESTS=ON -DTARDIGO_SANITIZE=ON
cmake --build "$asan" --parallel "$jobs"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --test-dir "$asan" --output-on-failure --no-tests=error -j "$jobs" --timeout 300

xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --test-dir "$release" --output-on-failure --no-tests=error -j "$jobs" --timeout 300

# ThreadSanitizer: only the threaded tests. One runs audio, host automation, state
# saves and restores and the editor at once; the other loads the bundle (built with
# ThreadSanitizer too) into a plain VST3 host and releases instances in every order
# on host threads while the plug-in's message thread runs. Its own build builds
# nothing else. Any report fails the run. (The sanitizer run above includes both.)
tsan="$root/build-tsan"
cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARDIGO_BUILD_TESTS=ON -DTARDIGO_TSAN=ON
cmake --build "$tsan" --parallel "$jobs" --target test_plugin_threads test_vst3_host

TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1}" xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --test-dir "$tsan" --output-on-failure --no-tests=error -j "$jobs" \
        -L '^(test_plugin_threads|test_vst3_host)$' --timeout 600
