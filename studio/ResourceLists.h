// One row of a game's image list: the studio layer loads the list, the game owns it.
#pragma once

#include <cstdint>

struct ZoImageEntry {
    const char* mFileName; // below "images\\", without extension (the image library finds it)
    int32_t mGroup;        // 0 shared and never freed, else the screen whose destructor frees its caches
};
