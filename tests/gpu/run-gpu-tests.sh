#!/bin/sh
# Runs a 3D test program on a private X server with SDL's renderer DRIVER: "opengl" (Mesa's
# software OpenGL, whatever card the machine has) or "software" (SDL's own renderer).
# Usage: run-gpu-tests.sh DRIVER PROGRAM [ARGS...]. Exit 77 (skipped) where xvfb-run is missing.
driver=$1
shift
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "xvfb-run not found: 3D tests skipped"
  exit 77
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
  SDL_RENDER_DRIVER="$driver" LIBGL_ALWAYS_SOFTWARE=1 "$@"
