// Temple unlocking: a temple opens when the player's solved puzzles outside the tutorial reach its
// threshold; the first also needs the tutorial done.
#include "game/GameApp.h"

#include "puzzle/LevelData.h"
#include "puzzle/UserManager.h"

// Compares solved-puzzle counts with this table, indexed by temple number; callers must stay
// within 0 to 9, as no method checks the index. Tutorial puzzles are subtracted first: 14
// completed, 5 of them in the tutorial, count as 9, enough for temple 2. IsTempleOpen reads the
// current player's count, while the locked and just-opened tests take theirs from the caller.
const int32_t gTempleUnlockThresholds[10] = {0, 0, 9, 20, 34, 50, 72, 100, 128, 160};

namespace {

int32_t TutorialSolved(const User* theUser)
{
    if (theUser == nullptr)
        return 0;
    const LevelRecords* aTutorial = theUser->GetLevelRecords(0);
    return aTutorial != nullptr ? aTutorial->GetCompletedCount() : 0;
}

} // namespace

int GameApp::GetTempleThreshold(int theTemple)
{
    return gTempleUnlockThresholds[theTemple];
}

int GameApp::GetSolvedCount(int theCompleted)
{
    return theCompleted - TutorialSolved(mUserManager != nullptr ? mUserManager->GetCurrentUser() : nullptr);
}

bool GameApp::IsTempleOpen(int theTemple)
{
    User* aUser = mUserManager != nullptr ? mUserManager->GetCurrentUser() : nullptr;
    if (aUser == nullptr)
        return false;
    if (theTemple == 1 && !aUser->mTutorialDone)
        return false;
    return aUser->GetCompletedCount() - TutorialSolved(aUser) >= gTempleUnlockThresholds[theTemple];
}

bool GameApp::IsTempleLocked(int theCompleted, int theTemple)
{
    return GetSolvedCount(theCompleted) < gTempleUnlockThresholds[theTemple];
}

// True only at the exact threshold: 9 solved reports temple 2, 10 no longer does.
bool GameApp::IsTempleJustOpened(int theCompleted, int theTemple)
{
    return GetSolvedCount(theCompleted) == gTempleUnlockThresholds[theTemple];
}

int GameApp::GetTotalPuzzleCount()
{
    if (mLevelData == nullptr)
        return 0;
    int aTotal = mLevelData->GetPuzzleCount();
    for (const char* aLevel : {"Tutorial", "Helpscreen"}) {
        int aCount = mLevelData->GetLevelPuzzleCount(aLevel);
        // A zero or negative count is skipped, so it cannot raise the total.
        if (aCount > 0)
            aTotal -= aCount;
    }
    return aTotal;
}
