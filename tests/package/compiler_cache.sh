# Sourced by the package tests' builds, which are whole builds of the tree with flags of their
# own: they are kept between runs (a run after a change builds what changed), and with ccache
# (tools/packages.sh installs it) their objects are shared with the same builds of the tree's
# other build folders, as ./test.sh's plain and sanitizer suites have. Sets compiler_cache, the
# option for cmake: the launcher, or none (also where an earlier configuration had one).
compiler_cache=(-DCMAKE_CXX_COMPILER_LAUNCHER=)
if command -v ccache >/dev/null 2>&1; then
    compiler_cache=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # Paths inside the tree hash alike from every build folder at the same depth.
    export CCACHE_BASEDIR=$source_dir
fi
