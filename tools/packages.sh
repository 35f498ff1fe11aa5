# Sourced by play.sh and test.sh: installs the Debian packages that are missing, and only those.
# Works as root, or as a user with sudo; stops with one clear line otherwise.

# libpulse-dev for its headers only: the window loads libpulse at run time, where there is one.
BUILD_PACKAGES=(cmake make g++ pkg-config libsdl2-dev libx11-dev libxext-dev libpulse-dev
                zlib1g-dev)
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool x11-utils imagemagick
               clang-14 libclang-rt-14-dev clang-format ccache
               desktop-file-utils appstream man-db dpkg-dev file lintian
               pulseaudio libavformat-dev libavcodec-dev libavutil-dev ffmpeg)
# The web package and its tests in a real browser: emscripten (with Node) and Chromium.
WEB_PACKAGES=(emscripten chromium)

missing_packages() {
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
    done
}

install_packages() {
    local missing
    mapfile -t missing < <(missing_packages "$@")
    [ ${#missing[@]} -eq 0 ] && return 0
    local run=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            run=(sudo)
        else
            echo "error: these Debian packages are missing: ${missing[*]}; run as root or install sudo" >&2
            exit 1
        fi
    fi
    if ! command -v apt-get >/dev/null 2>&1; then
        echo "error: these packages are missing and there is no apt-get to install them: ${missing[*]}" >&2
        exit 1
    fi
    echo "installing: ${missing[*]}"
    # Another install may hold the package manager's locks: wait for it rather than fail.
    local wait=(-o DPkg::Lock::Timeout=900)
    if ! "${run[@]}" apt-get "${wait[@]}" update -qq || \
       ! "${run[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${wait[@]}" install -y -qq \
           "${missing[@]}" >/dev/null; then
        echo "error: could not install ${missing[*]} with apt-get" >&2
        exit 1
    fi
}

# Node and npm for the web package: the system's own when there is one (it may come from
# elsewhere than Debian, with npm inside), else Debian's.
install_node() {
    command -v node >/dev/null 2>&1 || install_packages nodejs
    command -v npm >/dev/null 2>&1 || install_packages npm
}

# The npm packages of the browser tests, as tests/web/package-lock.json pins them; no browser is
# downloaded (the tests drive the system's Chromium).
install_web_test_packages() {
    install_node
    if ! (cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error \
            >/dev/null); then
        echo "error: could not install the npm packages of tests/web (npm ci)" >&2
        exit 1
    fi
}
