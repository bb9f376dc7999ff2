# Shared by ./run and ./test: the Debian packages the build needs, and the build itself.

# One package a line, so that additions merge cleanly.
# fonts-liberation: "Liberation Sans" stands in for the pages' "Arial Unicode", whose metrics it has.
# xvfb, xauth: some tests show windows on a virtual X server.
# poppler-utils: the printing tests read the pages and texts of the PDF files they print.
# srecord: the loader tests read the S-record files the program writes with an outside reader.
# fonts-dejavu-core: the font converter's tests render with its DejaVu Sans Mono.
ZOLT_PACKAGES=(
  build-essential
  cmake
  ninja-build
  pkg-config
  qt6-base-dev
  libxml2-dev
  zlib1g-dev
  libgtest-dev
  libgmock-dev
  locales
  fonts-liberation
  qtkeychain-qt6-dev
  xvfb
  xauth
  poppler-utils
  srecord
  fonts-dejavu-core
)
# Only CI fuzzes: clang and its runtime.
[ "${CI:-}" = "true" ] && ZOLT_PACKAGES+=(clang libclang-rt-dev)

zolt_setup_packages() {
  local missing=()
  local p
  for p in "${ZOLT_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "Missing packages. Run:"
    echo "  sudo apt-get install -y ${missing[*]}"
    exit 1
  fi
}

# The number-format tests run under a Finnish locale; they skip when it cannot be made.
zolt_setup_locale() {
  locale -a 2>/dev/null | grep -qi '^fi_FI\.utf-\?8$' && return 0
  [ "$(id -u)" -eq 0 ] || return 0
  [ -f /etc/locale.gen ] || return 0
  sed -i 's/^# *fi_FI.UTF-8 UTF-8/fi_FI.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^fi_FI.UTF-8 UTF-8' /etc/locale.gen || echo 'fi_FI.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen >/dev/null 2>&1 || true
}

# Build jobs: CMake's own CMAKE_BUILD_PARALLEL_LEVEL when set, else every processor.
zolt_jobs() {
  echo "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
}

zolt_build() {
  local dir=$1 type=$2
  shift 2
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$(dirname "${BASH_SOURCE[0]}")/.." -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
  else
    cmake "$dir" "$@" >/dev/null
  fi
  cmake --build "$dir" -j "$(zolt_jobs)"
}
