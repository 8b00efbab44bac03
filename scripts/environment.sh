# Sourced by the build, install, package and test commands after they set $root, with the name of
# the set of Debian packages they need (scripts/setup.sh): sets the machine up and gives every build
# of QX-5 the same surroundings.
bash "$root/scripts/setup.sh" "$1" || return   # sourced: the caller stops on the failure
# The compiler cache serves any checkout of the project and any build folder in it: it hands the
# compiler paths relative to the build folder, and as the build maps the folders' own paths out of
# the objects (cmake/BuildFlags.cmake), it need not tell apart the folders they were compiled in.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
# Every time stamp a build writes (file dates in the packages, the manual pages' month, the
# framework's compilation date) is the date of the newest release in the changelog, as in Debian's
# own package builds, so that any checkout at any time builds the same bytes.
SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l "$root/packaging/changelog" -S Timestamp)}"
export SOURCE_DATE_EPOCH
