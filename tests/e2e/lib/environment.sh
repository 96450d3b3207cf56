# shellcheck shell=bash
# What the end-to-end suite and the window benchmark share: the program of a
# native build tree, the driver's node modules, root (the program runs in a
# private mount namespace), and a work folder with a home of its own.
#   source tests/e2e/lib/environment.sh
#   e2e_environment <name for messages> <native build dir>
# Sets `work` (removed on exit) and exports the TALLOWICK_E2E_* settings.
e2e_environment() {
  local name="$1" dir="$2" e2e build program
  e2e="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  if ! build="$(cd "$dir" 2>/dev/null && pwd)"; then
    echo "$name: no build directory $dir" >&2
    exit 1
  fi
  program="$build/src/main/app/tallowick-automation"
  if [[ ! -x "$program" ]]; then
    echo "$name: $program is missing (build the native tree with its tests on)" >&2
    exit 1
  fi
  if [[ $(id -u) -ne 0 ]]; then
    echo "$name: needs root, for the private mount namespace of the serial fixture" >&2
    exit 1
  fi
  if [[ ! -d "$e2e/node_modules" ]]; then
    (cd "$e2e" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  fi

  work="$(mktemp -d "/tmp/tallowick-$name.XXXXXX")"
  # shellcheck disable=SC2064  # the folder is known now
  trap "rm -rf '$work'" EXIT

  # A home of its own: the CSV export lands in its download folder, which the
  # XDG user-dirs file names; caches and settings stay out of the real home.
  local home="$work/home"
  mkdir -p "$home/.config" "$home/Downloads" "$home/.local/share" "$home/.cache"
  printf 'XDG_DOWNLOAD_DIR="%s"\n' "$home/Downloads" >"$home/.config/user-dirs.dirs"

  export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
  export XDG_CACHE_HOME="$home/.cache" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
  export TALLOWICK_E2E_PROGRAM="$program" TALLOWICK_E2E_WORK="$work"
  export TALLOWICK_E2E_DOWNLOADS="$home/Downloads"
}
