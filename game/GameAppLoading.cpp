// The loading thread: the in-game music cache, the four resource tables, the cursors and the
// composed faces, each item one step of the title screen's bar.
#include "game/GameApp.h"

#include <string>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "game/ResourceTables.h"
#include "platform/DebugOutput.h"
#include "platform/Files.h"
#include "studio/MusicCache.h"

void GameApp::LoadingThreadProc()
{
    mNumLoadingThreadTasks = kLoadingTasks;
    ZoMusicCache aCache;
    std::string aDamage;
    if (!aCache.IsCached(kInGameMusicBase, &aDamage)) {
        const std::string aName = Platform::NativePath(ZoMusicCache::CacheFileName(kInGameMusicBase));
        if (!aDamage.empty())
            Platform::ErrorOutput("tesselon: the music cache " + aName + " is damaged (" + aDamage +
                                  "); it is made again");
        mBuildingMusicCache = true;
        const int aSteps = aCache.CountPlaylistEntries(kInGameMusicBase) + 52;
        mNumLoadingThreadTasks += aSteps;
        const int aStepsBefore = mCompletedLoadingThreadTasks;
        std::string aWriteError;
        aCache.Build(kInGameMusicBase, 52, &mCompletedLoadingThreadTasks, &aWriteError);
        mBuildingMusicCache = false;
        if (!aWriteError.empty()) {
            // A file-size limit or a full disk: nothing is left of the file, and the game plays
            // on; the in-game music entry then fails to load like any missing song, and the next
            // start tries again. The bar goes on from where the cache would have taken it.
            Platform::ErrorOutput("tesselon: the music cache " + aName + " could not be written: " + aWriteError +
                                  "; the game plays without its in-game music, and the next start tries again");
            if (mCompletedLoadingThreadTasks < aStepsBefore + aSteps)
                mCompletedLoadingThreadTasks = aStepsBefore + aSteps;
        } else if (!aDamage.empty() && !aCache.IsCached(kInGameMusicBase))
            Platform::ErrorOutput("tesselon: the music cache " + aName + " could not be made again");
    }
    LoadMusicList(gMusicTable, MUSIC_COUNT);
    // The music interface belongs to the main thread, which starts the song at its next update.
    mMenuMusicRequested = true;
    // Each loader stops at its first failure; nothing is composed from missing images.
    if (!LoadSounds(gSoundTable, SOUND_COUNT))
        return;
    if (!LoadFonts(gFontTable, FONT_COUNT) || !LoadImages(gImageTable, IMAGE_COUNT))
        return;
    SetCursorImages(IMAGE_CURSOR_POINTER, IMAGE_CURSOR_HAND, IMAGE_CURSOR_DRAGGING, IMAGE_CURSOR_TEXT);
    ComposeImages();
}

bool GameApp::ComposeImages()
{
    for (int aHead = 0; aHead < 11; ++aHead) {
        Quib::MemoryImage* aBase = ZoApp::GetImage(IMAGE_CYCLOP_HEAD + aHead);
        Quib::MemoryImage* aStrip = ZoApp::GetImage(IMAGE_CYCLOP_EXP + aHead);
        if (aBase == nullptr || aStrip == nullptr || mShutdown)
            return false;
        const int w = aBase->mWidth;
        const int h = aBase->mHeight;
        for (int anExpression = 0; anExpression < 4; ++anExpression) {
            auto* aFace = new Quib::MemoryImage(this);
            aFace->Create(w, h);
            aFace->ForceTransparencyFlags(true, true);
            Quib::Graphics g(aFace);
            g.DrawImage(aBase, 0, 0);
            g.DrawImage(aStrip, 0, 0, Quib::Rect(0, anExpression * h, w, h));
            mComposedImages[4 * aHead + anExpression] = aFace;
            AddLoadingProgress(1);
        }
    }
    return true;
}

Quib::MemoryImage* GameApp::GetComposedImage(int theHead, int theExpression) const
{
    if (theHead < 0 || theHead >= 11 || theExpression < 0 || theExpression >= 4)
        return nullptr;
    return mComposedImages[4 * theHead + theExpression];
}
