#!/usr/bin/env bash
# Renders the plug-in's skin and installs it where the editor reads it, replacing
# any skin already there:
#   <machine-wide application data>/Application Support/FulcraVST/Tardigo/Skin
# The skin tool itself decides that folder through JUCE ("/Library" on macOS,
# "/opt" on Linux), so the plug-in and this script always agree on it.
#
# Usage: scripts/install-skin.sh <build-dir | path-to-tardigo_skin>
#   <build-dir>             a build folder of this project in which the target
#                           tardigo_skin has been built
#                           (cmake --build <build-dir> --target tardigo_skin)
#   <path-to-tardigo_skin>  the built tool itself
#
# The folder is shared by all users, so this usually needs to run with sudo.
set -euo pipefail

usage() {
    awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0" >&2
    exit 2
}

find_tool() {
    local location=$1

    if [[ -f "$location" && -x "$location" ]]; then
        printf '%s\n' "$location"
        return
    fi

    if [[ -d "$location" ]]; then
        # The newest build of the tool, whichever configuration produced it.
        local newest="" candidate
        for candidate in "$location"/tools/skin/tardigo_skin_artefacts/*/tardigo_skin \
                         "$location"/tardigo_skin_artefacts/*/tardigo_skin; do
            if [[ -f "$candidate" && -x "$candidate" ]] && [[ -z "$newest" || "$candidate" -nt "$newest" ]]; then
                newest=$candidate
            fi
        done
        printf '%s\n' "$newest"
    fi
}

[[ $# -eq 1 ]] || usage

tool=$(find_tool "$1")

if [[ -z "$tool" ]]; then
    echo "install-skin: no built tardigo_skin found in '$1'." >&2
    echo "Build it first: cmake --build '$1' --target tardigo_skin" >&2
    exit 1
fi

if ! skin_folder=$("$tool" --install); then
    echo "install-skin: rendering the skin with '$tool' failed (see above)." >&2
    echo "The skin folder is machine-wide; try again with sudo." >&2
    exit 1
fi

echo "Installed the Quillon Tardigo skin in: $skin_folder"
