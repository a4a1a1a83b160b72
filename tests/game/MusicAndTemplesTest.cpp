// Pause, focus and music; temple unlocking.
#include <gtest/gtest.h>

#include "game/GameScreen.h"
#include "game/ResourceTables.h"
#include "puzzle/LevelData.h"
#include "puzzle/Uuid.h"
#include "tests/game/GameTestSupport.h"

using GameTest::GameBed;

namespace {

// One step of a scripted run. The expected calls belong to this step alone, because RunMusic
// clears the record before each event, while the pause state and the focus carry over from one
// step to the next.
struct MusicStep {
    const char* mEvent; // "pause", "resume", "lose", "gain"
    const char* mCalls; // the music calls of the step, joined by blanks
    int mState;         // mMusicPauseState after it
};

// Plays the steps in order against a single game, after marking the songs in thePlaying as playing
// by hand, so no load or play call is recorded for them. An event name other than the four known
// ones sends nothing, and a mistyped step then fails on its missing calls.
void RunMusic(const std::vector<int>& thePlaying, const std::vector<MusicStep>& theSteps)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    for (int aSong : thePlaying)
        aGame->mMusic->mPlaying.insert(aSong);
    for (const MusicStep& aStep : theSteps) {
        SCOPED_TRACE(aStep.mEvent);
        aGame->mMusic->mCalls.clear();
        std::string anEvent = aStep.mEvent;
        if (anEvent == "pause") {
            aGame->Pause(true);
        } else if (anEvent == "resume") {
            aGame->Pause(false);
        } else if (anEvent == "lose") {
            // The flag and the handler are driven separately here, with the flag first, so that
            // code run by the handler already sees the new focus state.
            aGame->mHasFocus = false;
            aGame->AppLostFocus();
        } else if (anEvent == "gain") {
            aGame->mHasFocus = true;
            aGame->AppGotFocus();
        }
        // The joined text is compared whole, so the order of the calls, their arguments and any
        // extra call count too.
        EXPECT_EQ(aGame->mMusic->Joined(), aStep.mCalls);
        EXPECT_EQ(aGame->mMusicPauseState, aStep.mState);
    }
}

} // namespace

TEST(Music, FocusLossPausesTheChannelsAtOnceAndGainResumes)
{
    // Only song 2 is playing, yet all four channels are paused and resumed. The pause state stays
    // 0 because losing the focus is not a pause by the player.
    RunMusic({MUSIC_IN_GAME}, {
                                  {"lose", "Pause(0) Pause(1) Pause(2) Pause(3)", 0},
                                  {"gain", "Resume(0) Resume(1) Resume(2) Resume(3)", 0},
                              });
}

TEST(Music, APauseWithTheFocusFadesOutAndTheReleaseFadesBackIn)
{
    // Songs 0 and 3 are playing and just these two are faded; 1 and 2 get no call. The -1 of the
    // fade-in goes with a song that carries on, where a song started afresh gets 0.
    RunMusic({MUSIC_MAIN_MENU, MUSIC_STORY}, {
                                                 {"pause", "FadeOut(0,stop,0.016) FadeOut(3,stop,0.016)", 1},
                                                 {"resume", "FadeIn(0,-1,0.002) FadeIn(3,-1,0.002)", 0},
                                             });
}

TEST(Music, FocusLostDuringTheFadePausesAndComesBackThroughTheFade)
{
    // The state goes 0, 1, 2, 2, 0. Regaining the focus does not lift the pause, so the release
    // has both layers to undo: first it resumes the four channels, then it fades song 1 back in.
    RunMusic({MUSIC_TEMPLE_SCREEN}, {
                                        {"pause", "FadeOut(1,stop,0.016)", 1},
                                        {"lose", "Pause(0) Pause(1) Pause(2) Pause(3)", 2},
                                        // Still paused by the first pause: the channels stay paused.
                                        {"gain", "Pause(0) Pause(1) Pause(2) Pause(3)", 2},
                                        {"resume", "Resume(0) Resume(1) Resume(2) Resume(3) FadeIn(1,-1,0.002)", 0},
                                    });
}

TEST(Music, OptionsFromAPuzzleKeepItsSongAndStartItWhenSilent)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    aGame->mGameScreen = new GameScreen(aGame.get());
    aGame->AddScreen(aGame->mGameScreen);
    aGame->ShowOptions();
    // Clears what adding the screen and opening the options may have recorded, so the text
    // compared below comes from Pause alone.
    aGame->mMusic->mCalls.clear();
    aGame->Pause(true);
    EXPECT_TRUE(aGame->mMusicKeptForOptions);
    // No song was marked as playing, so the puzzle's song 2 is started from 0 after the other
    // three are faded out. The state stays 0 although Pause(true) was called, since the music is
    // kept and not paused.
    EXPECT_EQ(aGame->mMusic->Joined(),
              "FadeOut(0,stop,0.008) FadeOut(1,stop,0.008) FadeOut(3,stop,0.008) FadeIn(2,0,1)");
    EXPECT_EQ(aGame->mMusicPauseState, 0);
}

TEST(Music, PlayMusicGoesOnWithASongAlreadyPlaying)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    aGame->mMusic->mPlaying.insert(MUSIC_TEMPLE_SCREEN);
    PlayMusic(aGame.get(), MUSIC_TEMPLE_SCREEN, true);
    EXPECT_EQ(aGame->mMusic->Joined(),
              "FadeOut(0,stop,0.008) FadeOut(2,stop,0.008) FadeOut(3,stop,0.008) FadeIn(1,-1,0.002)");
    aGame->mMusic->mCalls.clear();
    PlayMusic(aGame.get(), MUSIC_STORY, false);
    // Searches for one call and does not compare the whole text, because PlayMusic also fades out
    // the other songs. Story was silent, so it starts with 0 where the song already playing above
    // went on with -1.
    EXPECT_NE(aGame->mMusic->Joined().find("FadeIn(3,0,1)"), std::string::npos);
    aGame->mMusic->mCalls.clear();
    FadeOutSong(aGame.get(), MUSIC_MAIN_MENU);
    EXPECT_EQ(aGame->mMusic->Joined(), "") << "a silent song is left alone";
    FadeOutAllMusic(aGame.get());
    EXPECT_EQ(aGame->mMusic->Joined(), "FadeOutAll(stop,0.008)");
}

TEST(Music, HintSwitchesReachThePlayer)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    aGame->SetHintsDisabled(false); // no player yet: only the registry
    User* aUser = GameBed::AddPlayer(*aGame, "Anna");
    aUser->SetShowHelp(false);
    // The seen mark tells the two ways of turning help on apart: ResetHints at the end must clear
    // it as well as set the help flag.
    aUser->mHintsSeen[5] = true;
    aGame->SetHintsDisabled(true);
    EXPECT_FALSE(aUser->GetShowHelp());
    aGame->SetHintsDisabled(false);
    EXPECT_TRUE(aUser->GetShowHelp());
    aUser->SetShowHelp(false);
    aGame->ResetHints();
    EXPECT_TRUE(aUser->GetShowHelp());
    EXPECT_FALSE(aUser->mHintsSeen[5]);
}

TEST(Temples, ThresholdsAndTheTutorialsPart)
{
    GameBed aBed;
    auto aGame = aBed.Start();
    EXPECT_EQ(aGame->GetTempleThreshold(9), 160);
    EXPECT_FALSE(aGame->IsTempleOpen(0)) << "no player";
    User* aUser = GameBed::AddPlayer(*aGame, "Anna");
    // Two tutorial puzzles solved: they do not count towards the temples.
    aUser->AddRecordToLevel(0, Uuid::String2Uuid("48063ab3-c930-4150-af2c-70afb403b9f6"), 5, 1000);
    aUser->AddRecordToLevel(0, Uuid::String2Uuid("352f5933-d655-49cb-a2b3-49ba990ef9a9"), 5, 1000);
    // The cases below use raw completed counts with these two puzzles included, so their numbers
    // hold only while the count here is exactly 2.
    ASSERT_EQ(aUser->GetCompletedCount(), 2);
    struct Case {
        int mCompleted;
        int mTemple;
        bool mLocked;
        bool mJustOpened;
    };
    // Two tutorial puzzles come off each count before it is compared. For temple 9, 162 - 2 = 160
    // meets the threshold and 161 - 2 = 159 does not. A temple has just opened only at the exact
    // count: temple 3 reports it at 22 and no longer at 23.
    const Case kCases[] = {
        {2, 1, false, true},  {10, 2, true, false},  {11, 2, false, true},  {21, 3, true, false},
        {22, 3, false, true}, {23, 3, false, false}, {161, 9, true, false}, {162, 9, false, true},
    };
    for (const Case& aCase : kCases) {
        EXPECT_EQ(aGame->IsTempleLocked(aCase.mCompleted, aCase.mTemple), aCase.mLocked)
            << aCase.mCompleted << " for temple " << aCase.mTemple;
        EXPECT_EQ(aGame->IsTempleJustOpened(aCase.mCompleted, aCase.mTemple), aCase.mJustOpened)
            << aCase.mCompleted << " for temple " << aCase.mTemple;
    }
    EXPECT_EQ(aGame->GetSolvedCount(7), 5);
    // From here the player's state matters as well as the count. Temple 0 needs just a player, and
    // temple 1 also needs mTutorialDone, although IsTempleLocked already called it unlocked at a
    // count of 2. Temple 2 stays shut because no temple puzzle has been solved.
    EXPECT_TRUE(aGame->IsTempleOpen(0));
    EXPECT_FALSE(aGame->IsTempleOpen(1)) << "the first temple waits for the tutorial";
    aUser->mTutorialDone = true;
    EXPECT_TRUE(aGame->IsTempleOpen(1));
    EXPECT_FALSE(aGame->IsTempleOpen(2));
    EXPECT_EQ(aGame->GetTotalPuzzleCount(), 3) << "the tutorial's puzzles are not temple puzzles";
}
