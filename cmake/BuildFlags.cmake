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
    set(QX5_HARDENING_COMPILE_FLAGS -fstack-protector-strong)
    if(NOT WIN32)
        list(APPEND QX5_HARDENING_COMPILE_FLAGS -fstack-clash-protection)
    endif()
    list(APPEND QX5_HARDENING_COMPILE_FLAGS -Wformat -Werror=format-security -Wdate-time -D_FORTIFY_SOURCE=2)
    if(WIN32)
        # Windows probes every new stack page by itself (MinGW's ___chkstk_ms), which is what
        # stack-clash protection adds elsewhere (and GCC 12 fails on it with Windows' unwind
        # tables); the PE counterparts of the ELF link protections: address-space layout
        # randomisation with 64-bit entropy and a non-executable data area. MinGW keeps the stack
        # protector's checks in a library of their own, which the driver links when told.
        set(QX5_HARDENING_LINK_FLAGS -fstack-protector-strong -Wl,--dynamicbase -Wl,--nxcompat -Wl,--high-entropy-va)
    else()
        if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
            list(APPEND QX5_HARDENING_COMPILE_FLAGS -fcf-protection)
        elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
            list(APPEND QX5_HARDENING_COMPILE_FLAGS -mbranch-protection=standard)
        endif()
        set(QX5_HARDENING_LINK_FLAGS -Wl,-z,relro -Wl,-z,now)
    endif()

    add_compile_options(${QX5_HARDENING_COMPILE_FLAGS})
    add_link_options(${QX5_HARDENING_LINK_FLAGS})
endif()
