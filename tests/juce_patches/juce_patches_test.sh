#!/usr/bin/env bash
# Runs one case of the JUCE patch step (cmake/JucePatches.cmake) on a throwaway
# project (fake_project/) against a fake modules folder (fake_modules/), in a
# temporary folder that is removed afterwards. Changes are made the way a
# developer or the package manager makes them, and picked up by a plain build,
# never by a configure run by hand.
#
# Usage: juce_patches_test.sh <case> <JucePatches.cmake> <cmake> <generator>
set -Eeuo pipefail

case_name="$1"
step="$2"
cmake="$3"
generator="$4"

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/juce_patches_test.XXXXXX")"
trap 'rm -rf "$work"' EXIT

modules="$work/modules"
project="$work/project"
build="$work/build"
log="$work/log"
copies="$build/juce_patches"

cp -R "$here/fake_modules" "$modules"
cp -R "$here/fake_project" "$project"
mkdir "$project/patches"

fail() {
    echo "FAILED: $*" >&2
    [[ -f "$log" ]] && { echo "--- last cmake output:" >&2; cat "$log" >&2; }
    exit 1
}

trap 'fail "the command at line $LINENO failed"' ERR

configure() {
    "$cmake" -S "$project" -B "$build" -G "$generator" \
        -DJUCE_PATCHES_STEP="$step" -DFAKE_JUCE_MODULES_DIR="$modules" "$@" >"$log" 2>&1
}

build() {
    "$cmake" --build "$build" >"$log" 2>&1 || fail "the build failed"
}

# Writes patches/<name>, which changes <file> (a path in the modules folder) by
# the sed expression, against <before> (by default the fake framework's file).
make_patch() {
    local name="$1" file="$2" expression="$3" before="${4:-$modules/$2}"
    sed "$expression" "$before" >"$work/after"
    cmp -s "$before" "$work/after" && fail "the patch $name changes nothing"

    { echo "Test patch $name."; echo; diff -u --label "a/$file" --label "b/$file" "$before" "$work/after" || true; } \
        >"$project/patches/$name"
}

# The probe prints "<file>: <text>" for each module file it was built from.
expect_probe() {
    local output
    output="$("$build/probe")"

    for line in "$@"; do
        grep -qxF "$line" <<<"$output" || fail "expected '$line' from the probe, got:"$'\n'"$output"
    done
}

expect_configure_to_fail_naming() {
    if configure "${@:2}"; then
        fail "the configure succeeded"
    fi

    grep -qF "$1" "$log" || fail "the configure's error does not name $1"
}

case "$case_name" in
    fuzz)
        # One context line of the hunk changed in the framework: the patch
        # tool would apply it with fuzz 1, at a place nobody checked.
        make_patch 10-a.patch juce_a/juce_a.c 's/return "system"/return "patched"/'
        sed -i 's|/\* one \*/|/* one, reworded */|' "$modules/juce_a/juce_a.c"

        patch --dry-run --batch --strip=1 --directory "$modules" --input "$project/patches/10-a.patch" >/dev/null \
            || fail "the test patch does not apply even with fuzz"

        expect_configure_to_fail_naming 10-a.patch
        ;;

    added)
        make_patch 10-a.patch juce_a/juce_a.c 's/return "system"/return "patched"/'
        configure || fail "the configure failed"
        build
        expect_probe "juce_a.c: patched" "juce_b.h: system"

        # A second patch to the same file, written on top of the first: it only
        # applies after it, in sorted order.
        sed 's/return "system"/return "patched"/' "$modules/juce_a/juce_a.c" >"$work/juce_a.c.patched"
        make_patch 20-a.patch juce_a/juce_a.c 's/return "patched"/return "patched twice"/' "$work/juce_a.c.patched"
        build
        expect_probe "juce_a.c: patched twice"
        grep -rqF '"patched twice"' "$copies/modules/juce_a" || fail "the copy lacks the added patch"

        # A patch to a module that had no copy yet.
        make_patch 30-b.patch juce_b/juce_b.h 's/"system"/"patched"/'
        build
        expect_probe "juce_a.c: patched twice" "juce_b.h: patched" "juce_b.c: system"
        ;;

    removed)
        make_patch 10-a.patch juce_a/juce_a.c 's/return "system"/return "patched"/'
        make_patch 20-b.patch juce_b/juce_b.h 's/"system"/"patched"/'
        make_patch 21-b.patch juce_b/juce_b.c 's/return "system"/return "patched"/'
        configure || fail "the configure failed"
        build
        expect_probe "juce_a.c: patched" "juce_b.h: patched" "juce_b.c: patched"

        # With another module still patched, the copy folder stays first on the
        # include path: a stale copy of juce_b would shadow the system's headers.
        rm "$project/patches/20-b.patch" "$project/patches/21-b.patch"
        build
        expect_probe "juce_a.c: patched" "juce_b.h: system" "juce_b.c: system"
        [[ ! -e "$copies/modules/juce_b" ]] || fail "the copy of juce_b is left behind"

        rm "$project/patches/10-a.patch"
        build
        expect_probe "juce_a.h: system" "juce_a.c: system" "juce_b.h: system" "juce_b.c: system"
        [[ ! -e "$copies" ]] || fail "the patch step's folder is left behind"
        ;;

    framework_changed)
        make_patch 10-a.patch juce_a/juce_a.c 's/return "system"/return "patched"/'
        configure || fail "the configure failed"
        build
        expect_probe "juce_a.h: system" "juce_a.c: patched"

        # A file of the patched module edited in place.
        sed -i 's/"system"/"system, edited"/' "$modules/juce_a/juce_a.h"
        build
        expect_probe "juce_a.h: system, edited" "juce_a.c: patched"

        # Replaced as the package manager does: a new file renamed over the old
        # one, with the package's time stamp, older than the last configure.
        sed 's/"system, edited"/"system, updated"/' "$modules/juce_a/juce_a.h" >"$modules/juce_a/juce_a.h.new"
        touch -d "2001-01-01 00:00" "$modules/juce_a/juce_a.h.new"
        mv "$modules/juce_a/juce_a.h.new" "$modules/juce_a/juce_a.h"
        build
        expect_probe "juce_a.h: system, updated" "juce_a.c: patched"
        ;;

    repointing)
        # Targets that name the patched module's files otherwise than
        # JUCE_MODULES_DIR does would compile the system's files unpatched: all
        # of them (through a link to the same folder), or one target of several
        # (a file in a generator expression).
        make_patch 10-a.patch juce_a/juce_a.c 's/return "system"/return "patched"/'
        ln -s "$modules" "$work/modules-link"

        expect_configure_to_fail_naming juce_a -DFAKE_TARGETS_MODULES_DIR="$work/modules-link"
        rm -rf "$build"
        expect_configure_to_fail_naming juce_a_utils.c -DFAKE_UTILS_SOURCE_FORM=genex
        ;;

    *)
        fail "unknown case '$case_name'"
        ;;
esac

echo "passed: $case_name"
