# What the Windows installer and zip hold: scripts/package.sh win64 installs it into a staging folder
# and makes both of that (scripts/windows-packages.sh).
qx5_add_version_resource(QX5_VST3 "QX-5 chorus and vibrato (VST3 plug-in)" QX-5.vst3 VFT_DLL)

add_custom_target(qx5_installed_files)
add_dependencies(qx5_installed_files QX5_VST3 QX5_Standalone qx5-render qx5_vst3_presets qx5_manual)
