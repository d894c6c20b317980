#!/usr/bin/env bash
# Renders the plug-in's skin and installs it where the editor reads it, replacing
# any skin already there:
#   /opt/Application Support/FulcraVST/Tardigo/Skin
# (JUCE's machine-wide application-data folder on Linux, "/opt", is where the
# plug-in looks; the skin tool names the same folder, and this script checks
# that it does before installing anything).
#
# Usage: scripts/install-skin.sh [--destdir DIR] <build-dir | path-to-tardigo_skin>
#   --destdir DIR           install below DIR instead of / (packaging, tests)
#   <build-dir>             a build folder of this project in which the target
#                           tardigo_skin has been built
#                           (cmake --build <build-dir> --target tardigo_skin)
#   <path-to-tardigo_skin>  the built tool itself
#
# The folder is shared by all users, so this usually needs to run with sudo.
# The new skin is rendered beside the old one and only then moved in its place,
# so a failed render leaves the old skin as it was.
set -euo pipefail
umask 022

script_name=install-skin
# shellcheck source-path=SCRIPTDIR source=install-common.sh
source "$(dirname "${BASH_SOURCE[0]}")/install-common.sh"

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

destdir=""
location=""

while [[ $# -gt 0 ]]; do
    case $1 in
        --destdir) [[ $# -ge 2 ]] || usage; destdir=${2%/}; shift 2 ;;
        -h|--help) usage 0 ;;
        -*) usage ;;
        *) [[ -z "$location" ]] || usage; location=$1; shift ;;
    esac
done

[[ -n "$location" ]] || usage

target="$destdir$installed_skin_folder"

require_writable_skin_folder "$target" "so installing it needs root: run this again with sudo."

tool=$(find_tool "$location")

if [[ -z "$tool" ]]; then
    fail "no built tardigo_skin found in '$location'." \
         "Build it first: cmake --build '$location' --target tardigo_skin"
fi

tool_folder=$("$tool" --installed-folder) || fail "'$tool' cannot name the skin folder; rebuild it."

if [[ "$tool_folder" != "$installed_skin_folder" ]]; then
    fail "'$tool' installs its skin in '$tool_folder', but the plug-in reads '$installed_skin_folder'."
fi

remove_stale_staging "$target"
staging=$(make_staging_folder "$target")
trap 'rm -rf "$staging"' EXIT

if ! "$tool" "$staging" >/dev/null; then
    fail "rendering the skin with '$tool' failed (see above); the installed skin is unchanged."
fi

replace_folder "$staging" "$target" || fail "cannot move the new skin to '$target'; the installed skin is unchanged."
trap - EXIT

echo "Installed the Quillon Tardigo skin in: $target"
