# Sourced by the end-to-end scripts here, after scratch.sh and with GAME and DATA set: the in-game
# music cache the game makes on its first start, made once and linked into each run's copy of the
# data, as on any start after the first, so that no run decodes the whole soundtrack again. It is
# made in TESSELON_TEST_MUSIC_CACHE_DIR when set (the build's, which the game's own tests share under
# the same lock), else in the scratch folder for this script's runs.
MUSIC_CACHE="music/cached_Tesselon In-Game.wav"
CACHE_DIR=${TESSELON_TEST_MUSIC_CACHE_DIR:-$WORK/music-cache}
SHARED_CACHE=$CACHE_DIR/$MUSIC_CACHE

# Makes the cache by one start of the game on a copy of the data, unless it is there and newer
# than the game, every track and the playlist; under the lock, so that scripts at once make it once.
make_shared_cache() {
    mkdir -p "$CACHE_DIR/music" || return 1
    (
        flock 9 || exit 1
        if [ -f "$SHARED_CACHE" ] && [ -z "$(find "$GAME" "$DATA/music/" -maxdepth 1 -newer "$SHARED_CACHE" \
            \( -name '*.ogg' -o -name '*PLAYLIST*' -o -samefile "$GAME" \) 2> /dev/null)" ]; then
            exit 0
        fi
        local FIRST=$WORK/cache-run
        rm -rf "$FIRST" && mkdir -p "$FIRST/home/d" "$FIRST/home/r" && cp -r "$DATA" "$FIRST/data"
        (cd "$FIRST" && HOME=$FIRST/home XDG_DATA_HOME=$FIRST/home/d XDG_RUNTIME_DIR=$FIRST/home/r \
            TESSELON_DATA_DIR=$FIRST/data timeout 300 "$GAME" --backend=headless --updates=1 > /dev/null 2>&1 < /dev/null)
        mv "$FIRST/data/$MUSIC_CACHE" "$SHARED_CACHE.new" && mv -f "$SHARED_CACHE.new" "$SHARED_CACHE"
        local STATUS=$?
        rm -rf "$FIRST"
        exit $STATUS
    ) 9> "$CACHE_DIR/lock" || { echo "FAIL: the music cache could not be made in $CACHE_DIR"; return 1; }
}

link_music_cache() { # data folder
    ln -s "$SHARED_CACHE" "$1/$MUSIC_CACHE"
}
