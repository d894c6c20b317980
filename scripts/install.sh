#!/usr/bin/env bash
# Installs the dependencies, builds the plug-in in Release and installs it for
# Linux hosts: the bundle into ~/.vst3 and the skin into the support folder.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-release"
bundle_name="Quillon Tardigo.vst3"

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARDIGO_BUILD_TESTS=OFF
cmake --build "$build" --parallel "$(nproc)" --target Tardigo_VST3 tardigo_skin

mkdir -p "$HOME/.vst3"
rm -rf "${HOME:?}/.vst3/$bundle_name"
cp -r "$build/plugin/Tardigo_artefacts/Release/VST3/$bundle_name" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/$bundle_name"

"$root/scripts/install-skin.sh" "$build"
