# Shared by the scripts: where things are and how the native build is made.
# shellcheck shell=bash
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"

# Builds the page into ui/dist (the native build embeds it).
build_page() {
  if [[ -f "$root/ui/package.json" ]]; then
    (cd "$root/ui" && npm run --silent build >/dev/null)
  fi
}

# configure_build <dir> [cmake args...]
configure_build() {
  local dir="$1"; shift
  cmake -S "$root" -B "$root/$dir" -G Ninja -Wno-dev "$@" >/dev/null
}

compile_build() {
  local log="$root/$1/build.log"
  if ! cmake --build "$root/$1" --parallel "$jobs" >"$log" 2>&1; then
    grep -v '^\[[0-9]*/[0-9]*\] ' "$log" | tail -n 80
    return 1
  fi
}
