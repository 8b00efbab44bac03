# The LV2 plug-in, written on the LV2 C API around the same processor: the DSP binary, the UI
# binary and the Turtle files that qx5-lv2-ttl (tools/) writes from the processor's parameters and
# the factory presets, assembled in one bundle by the target QX5_LV2.
# The tests and the benchmark load the bundle from QX5_LV2_BUILD_FOLDER in place of the user's and
# the system's folders, so that they load this build.
set(QX5_LV2_BUILD_FOLDER "${CMAKE_BINARY_DIR}/QX5_artefacts/LV2")
set(QX5_LV2_BUNDLE_DIR "${QX5_LV2_BUILD_FOLDER}/QX-5.lv2")

add_library(QX5_LV2_DSP MODULE src/lv2/Lv2Plugin.cpp)
target_link_libraries(QX5_LV2_DSP PRIVATE qx5_consumer)
# Only lv2_descriptor is exported: the framework inside stays private to this binary, whatever else
# the host has loaded (the UI binary carries a copy of its own).
target_link_options(QX5_LV2_DSP PRIVATE -Wl,--exclude-libs,ALL)
set_target_properties(QX5_LV2_DSP PROPERTIES
    OUTPUT_NAME "QX-5"
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY "${QX5_LV2_BUNDLE_DIR}"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)

# A cross build cannot run the generator it builds for the target: it either sets
# CMAKE_CROSSCOMPILING_EMULATOR (CMake then runs the generator through it) or points this variable
# at a qx5-lv2-ttl built for the build machine; the files it writes do not depend on the target.
set(QX5_LV2_TTL_GENERATOR "" CACHE FILEPATH "A qx5-lv2-ttl that runs on the build machine (cross builds)")
if(QX5_LV2_TTL_GENERATOR)
    set(qx5_lv2_ttl_command "${QX5_LV2_TTL_GENERATOR}")
else()
    set(qx5_lv2_ttl_command qx5-lv2-ttl)
endif()
set(QX5_LV2_TTL_FILES "${QX5_LV2_BUNDLE_DIR}/manifest.ttl" "${QX5_LV2_BUNDLE_DIR}/QX-5.ttl" "${QX5_LV2_BUNDLE_DIR}/presets.ttl")
add_custom_command(OUTPUT ${QX5_LV2_TTL_FILES}
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${QX5_LV2_BUNDLE_DIR}"
    COMMAND ${qx5_lv2_ttl_command} "${QX5_LV2_BUNDLE_DIR}"
    DEPENDS ${qx5_lv2_ttl_command}
    COMMENT "Writing the LV2 bundle's Turtle files"
    COMMAND_EXPAND_LISTS VERBATIM)

add_custom_target(QX5_LV2 ALL DEPENDS QX5_LV2_DSP qx5_lv2_ui ${QX5_LV2_TTL_FILES})

# The pedal as an LV2 UI, the binary QX-5_ui.so of the LV2 bundle. Only its descriptor is
# exported (not even the standard library's template instances, which would otherwise bind across
# binaries): its copy of the framework stays its own when the plug-in's binary shares the process.
add_library(qx5_lv2_ui MODULE src/lv2/Lv2Ui.cpp)
set_target_properties(qx5_lv2_ui PROPERTIES
    OUTPUT_NAME "QX-5_ui"
    PREFIX ""
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN TRUE
    LIBRARY_OUTPUT_DIRECTORY "${QX5_LV2_BUNDLE_DIR}")
target_link_libraries(qx5_lv2_ui PRIVATE qx5_consumer)
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/qx5_lv2_ui.exports" "{ global: lv2ui_descriptor; local: *; };\n")
target_link_options(qx5_lv2_ui PRIVATE "-Wl,--version-script=${CMAKE_CURRENT_BINARY_DIR}/qx5_lv2_ui.exports")
