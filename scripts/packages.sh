# shellcheck shell=bash
# The one place that installs Debian packages for the scripts: source it, then
# `ensure_packages PACKAGE...`. scripts/setup-debian.sh PACKAGE... runs it for the project's own
# packages and any others named.

# ensure_packages PACKAGE...: installs with apt-get, without recommends, those that are not
# installed yet, after one apt-get update; silent when all are. Through sudo when not root.
ensure_packages() {
    local p missing=() sudo=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -gt 0 ] || return 0
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing: ${missing[*]}" >&2
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
}
