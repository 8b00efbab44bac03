# The flags every gcc or clang build of QX-5 is made with, the everyday build and the packages
# alike, so that one compiler cache serves both:
# - the protections Debian builds its own packages with (dpkg-buildflags with hardening=+all, plus
#   stack-clash protection, and control-flow protection on x86-64 or branch protection on 64-bit
#   ARM, which newer dpkg versions add);
# - debug information, which the package build splits off into the -dbgsym package;
# - no trace of the folder the source sits in, so that two checkouts build the same bytes.
# A plug-in runs inside someone else's program: these protections turn memory faults into a clean
# stop instead of a hijacked DAW. The sanitizer build goes without them: it is a test build, and
# _FORTIFY_SOURCE's checks would stand in front of AddressSanitizer's own.
option(QX5_HARDENING "Build with Debian's hardening flags" ON)

include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# The paths in the debug information and in __FILE__ name the checkout as "." and every build
# folder as "build" (the later map wins where both apply), so that builds in any folder, the
# everyday one and the package's among them, compile the same objects and share the cache.
add_compile_options(-g "-ffile-prefix-map=${CMAKE_SOURCE_DIR}=." "-ffile-prefix-map=${CMAKE_BINARY_DIR}=build")

if(QX5_HARDENING AND NOT QX5_SANITIZE)
    set(QX5_HARDENING_COMPILE_FLAGS
        -fstack-protector-strong -fstack-clash-protection
        -Wformat -Werror=format-security -Wdate-time -D_FORTIFY_SOURCE=2)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
        list(APPEND QX5_HARDENING_COMPILE_FLAGS -fcf-protection)
    elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
        list(APPEND QX5_HARDENING_COMPILE_FLAGS -mbranch-protection=standard)
    endif()
    set(QX5_HARDENING_LINK_FLAGS -Wl,-z,relro -Wl,-z,now)

    add_compile_options(${QX5_HARDENING_COMPILE_FLAGS})
    add_link_options(${QX5_HARDENING_LINK_FLAGS})
endif()
