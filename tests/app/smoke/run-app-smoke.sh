#!/bin/sh
# Runs the framework program in a real SDL2 window on a private X server for a couple of seconds
# and lets it check the frame it presented. Exit 77 (skipped) where xvfb-run is not installed.
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "xvfb-run not found: application window smoke test skipped"
  exit 77
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$@"
