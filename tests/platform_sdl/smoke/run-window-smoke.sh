#!/bin/sh
# Runs the window smoke test on a private X server of 1920 x 1200 at 24 bits. Exit 77 (skipped)
# where xvfb-run is not installed.
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "xvfb-run not found: window smoke test skipped"
  exit 77
fi
exec xvfb-run -a -s "-screen 0 1920x1200x24 -nolisten tcp" env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$@"
