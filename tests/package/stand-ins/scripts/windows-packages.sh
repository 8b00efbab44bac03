#!/usr/bin/env bash
# Stands in for scripts/windows-packages.sh in check_package_script.sh: writes an empty installer and
# zip, or fails when FAILING_TARGET is win64.
#   windows-packages.sh STAGE VERSION OUTDIR
set -euo pipefail
[ "${FAILING_TARGET:-}" != win64 ] || exit 1
touch "$3/qx5_$2_win64.msi" "$3/qx5_$2_win64.zip"
