# shellcheck shell=bash
# The one usage printer of the scripts here (sourced, not run): each script's
# header comment is its help text.

# Prints the calling script's header comment, its usage, and exits with the
# given status (2, a usage error, by default).
usage() {
    awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0" >&2
    exit "${1:-2}"
}
