# Stands in for scripts/environment.sh in check_package_script.sh: sets nothing up, only leaves a
# mark that the script got this far.
touch "$root/set up"
