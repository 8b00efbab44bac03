#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly: no debug channels, no prompts to install Wine's .NET
# and browser engines, in the prefix given by WINEPREFIX or else in a prefix of QX-5's own (which
# scripts/setup.sh creates). The Windows build uses it for the programs it runs, and the tests for
# theirs, each test in a prefix of its own.
set -euo pipefail
export WINEPREFIX="${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/qx5/wine}"
export WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml,winemenubuilder.exe=}"
exec wine "$@"
