# Installs the Debian packages the project builds with, only those missing.
# Sourced by run.sh and test.sh; quiet when everything is already there.

ONDULIX_PACKAGES=(
  cmake g++ make pkg-config
  qt6-base-dev
  libjpeg62-turbo-dev
  libspng-dev
  libdeflate-dev
  libwebp-dev
  libzip-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev
  xdg-utils
  desktop-file-utils
)

ondulix_install_deps() {
  local missing=() pkg
  for pkg in "${ONDULIX_PACKAGES[@]}" "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

ondulix_configure_and_build() {
  # $1: build folder; the rest: extra CMake arguments.
  local dir="$1"; shift
  # The Qt test programs run at build time to list their tests; give them the
  # runtime folder Qt expects, so they have nothing to warn about.
  if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR="/tmp/runtime-$(id -u)"
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  fi
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_RULE_MESSAGES=OFF -DCMAKE_TARGET_MESSAGES=OFF \
    --log-level=WARNING "$@" >/dev/null
  cmake --build "$dir" -j"$(nproc)" -- --no-print-directory -s
}
