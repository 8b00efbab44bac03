# Read by cpack: dpkg-shlibdeps resolves the packaged binaries' libraries among those of the
# package's architecture (multiarch), not the build machine's.
set(ENV{DEB_HOST_ARCH} "${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}")
