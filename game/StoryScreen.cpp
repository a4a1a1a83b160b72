// The story screen and the story files it reads.
#include "game/StoryScreen.h"

#include <algorithm>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/util/Buffer.h"
#include "framework/util/StringUtils.h"
#include "framework/widgets/WidgetManager.h"
#include "game/GameApp.h"
#include "game/GameWidgets.h"
#include "game/Gods.h"
#include "game/ResourceTables.h"
#include "platform/DebugOutput.h"
#include "puzzle/DataFiles.h"
#include "puzzle/LevelData.h"
#include "puzzle/User.h"
#include "puzzle/UserManager.h"

namespace {

// Turns story text into speaker blocks, builds a panel from each block and runs the screen that
// shows them. The screen's constructor picks a pair of temples from the story kind and the
// player's progress; the pair names the file, whose text passes through ParseStoryText and
// BuildParts. Update then moves the panels' clocks on while the game has focus, and Draw reads the
// result. The exit settled during construction decides where the CONTINUE button leads.
constexpr size_t kMaxLineLength = 254;

} // namespace

int32_t StorySpeakerIndex(const std::string& theName)
{
    std::string aName = Quib::LowerCase(theName);
    for (int32_t i = 0; i < kLevelCount; ++i)
        if (aName == Quib::LowerCase(gTempleNames[i]))
            return i;
    return kHeroIndex;
}

std::vector<StoryBlock> ParseStoryText(const std::string& theText, std::string* theProblem)
{
    std::vector<StoryBlock> aBlocks;
    // Returns a copy of the blocks gathered so far, so a story that breaks a bound still shows its
    // beginning.
    auto aStop = [&](const std::string& theWhy) {
        if (theProblem != nullptr)
            *theProblem = theWhy;
        return aBlocks;
    };
    for (const std::string& aLine : Quib::SplitLines(theText)) {
        if (aLine.empty())
            break;
        // A line of 300 characters gives pieces of 254 and 46. Each piece is judged on its own as
        // speaker or text, and none is empty, so back() is valid.
        for (size_t aPiece = 0; aPiece < aLine.size(); aPiece += kMaxLineLength) {
            std::string aText = aLine.substr(aPiece, kMaxLineLength);
            if (aText.back() == ':') {
                // Tested before adding: with a bound of 8, the eighth speaker is accepted and the
                // ninth ends the reading.
                if (aBlocks.size() == kMaxStorySpeakers)
                    return aStop(Quib::FormatString("more than %zu speakers", kMaxStorySpeakers));
                StoryBlock aBlock;
                aBlock.mSpeaker = StorySpeakerIndex(aText.substr(0, aText.size() - 1));
                aBlocks.push_back(aBlock);
            } else if (!aBlocks.empty()) {
                // The count is for the current block, so each speaker may have up to the full
                // number of lines.
                if (aBlocks.back().mLines.size() == kMaxStoryLines)
                    return aStop(Quib::FormatString("more than %zu lines for one speaker", kMaxStoryLines));
                aBlocks.back().mLines.push_back(aText);
            }
        }
    }
    return aBlocks;
}

std::string StoryFileName(int32_t theFrom, int32_t theTo)
{
    auto aName = [](int32_t theIndex) { return gTempleNames[theIndex >= 0 && theIndex < kLevelCount ? theIndex : 0]; };
    return std::string("data/story/") + aName(theFrom) + aName(theTo) + ".txt";
}

// ---- Panel list -----------------------------------------------------------------------------------

StoryPanelList::StoryPanelList(GameApp* theApp, const std::string& theFileName) : mApp(theApp)
{
    Quib::Buffer aBuffer;
    // The panel list stays empty here, and Update and Draw then simply have nothing to loop over.
    if (!Mozar::ReadDataFile(theFileName, &aBuffer, true))
        return;
    const uint8_t* aData = aBuffer.GetData();
    // The buffer's size is passed along because its bytes need not end in a zero. A null pointer
    // becomes empty text, which parses to no blocks.
    std::string aText = aData != nullptr
                            ? std::string(reinterpret_cast<const char*>(aData), size_t(aBuffer.GetByteSize()))
                            : std::string();
    std::string aProblem;
    // The panels are built before the problem is reported, so the blocks within the bounds are
    // kept either way.
    BuildParts(ParseStoryText(aText, &aProblem));
    if (!aProblem.empty())
        Platform::ErrorOutput("Story file " + theFileName + " is damaged (" + aProblem +
                              "): only what comes before is shown\r\n");
}

StoryPanelList::StoryPanelList(GameApp* theApp, const std::vector<StoryBlock>& theBlocks) : mApp(theApp)
{
    BuildParts(theBlocks);
}

void StoryPanelList::BuildParts(const std::vector<StoryBlock>& theBlocks)
{
    for (size_t n = 0; n < theBlocks.size(); ++n) {
        // Panels are stacked downwards and start two seconds apart: the third one (n = 2) stands
        // at y 16 + 284 = 300 with a delay of 4.5 seconds.
        StoryPanel* aPanel = new StoryPanel(mApp, theBlocks[n].mSpeaker, kFirstPanelY + kPanelPitch * int32_t(n),
                                            0.5 + 2.0 * double(n), int32_t(n));
        aPanel->mLines = theBlocks[n].mLines;
        mPanels.push_back(aPanel);
    }
    // Two panels stand in the middle of the screen.
    if (mPanels.size() == 2)
        for (StoryPanel* aPanel : mPanels)
            aPanel->mY += kTwoPanelShift;
}

StoryPanelList::~StoryPanelList()
{
    for (StoryPanel* aPanel : mPanels)
        delete aPanel;
}

void StoryPanelList::Update()
{
    for (StoryPanel* aPanel : mPanels) {
        aPanel->mTime += 0.01;
        // The portrait starts moving half a second after the panel's delay: at 1.0 seconds for the
        // first panel, 3.0 for the second.
        if (aPanel->mTime > aPanel->mDelay + 0.5)
            aPanel->mGod->Update(nullptr);
    }
}

void StoryPanelList::Draw(Quib::Graphics* g)
{
    for (StoryPanel* aPanel : mPanels)
        aPanel->Draw(g);
}

// ---- Screen ---------------------------------------------------------------------------------------

StoryScreen::StoryScreen(GameApp* theApp, bool theAfterCompletion, int32_t theKind)
    : mApp(theApp), mExit(theAfterCompletion ? STORY_EXIT_ISLAND_MAP : STORY_EXIT_TEMPLE)
{
    mContinueButton = MakeButton(theApp, 1, this, "CONTINUE", 1, nullptr, 3);
    // Without a user manager or a current player the story is chosen as for level 0 with nothing
    // completed.
    User* aUser = theApp->mUserManager != nullptr ? theApp->mUserManager->GetCurrentUser() : nullptr;
    // The level comes from the player's profile; anything outside the ten levels counts as the cave.
    int32_t aLevel = aUser != nullptr ? aUser->mCurrentLevel : 0;
    if (aLevel < 0 || aLevel >= kLevelCount)
        aLevel = 0;
    switch (theKind) {
    case STORY_INTRO:
        mFromTemple = 0;
        mToTemple = 0;
        mExit = STORY_EXIT_ISLAND_MAP;
        break;
    case STORY_TEMPLE_OPENED: {
        mFromTemple = aLevel;
        int32_t aCompleted = aUser != nullptr ? aUser->GetCompletedCount() : 0;
        // The search starts at 1 because temple 0 is the cave, and the first match wins. If none
        // matches, mToTemple keeps its initial 9.
        for (int32_t k = 1; k < kLevelCount; ++k) {
            if (theApp->IsTempleJustOpened(aCompleted, k)) {
                mToTemple = k;
                break;
            }
        }
        // Coming from the cave, the story leads to the island map whatever theAfterCompletion
        // asked for.
        if (mFromTemple == 0)
            mExit = STORY_EXIT_ISLAND_MAP;
        break;
    }
    // Equal temples name the file and also suppress the closing line. The exit stays as
    // theAfterCompletion set it.
    case STORY_TEMPLE_MASTERED:
        mFromTemple = aLevel;
        mToTemple = aLevel;
        break;
    case STORY_ENDING:
        mFromTemple = 9;
        mToTemple = 0;
        mExit = STORY_EXIT_MAIN_MENU;
        break;
    default:
        break;
    }
    // This must follow the switch, since GetFileName reads both temple indexes.
    mPanels = new StoryPanelList(theApp, GetFileName());
}

StoryScreen::~StoryScreen()
{
    mApp->FreeImageGroupCaches(GROUP_STORY);
    delete mContinueButton;
    delete mPanels;
}

void StoryScreen::AttachToManager(Quib::WidgetManager* theManager)
{
    Widget::AttachToManager(theManager);
    // The button is a widget of the manager in its own right, so it has to be added and removed
    // together with the screen.
    theManager->AddWidget(mContinueButton);
}

void StoryScreen::DetachFromManager(Quib::WidgetManager* theManager)
{
    Widget::DetachFromManager(theManager);
    theManager->RemoveWidget(mContinueButton);
}

void StoryScreen::Resize(int theX, int theY, int theWidth, int theHeight)
{
    Widget::Resize(theX, theY, theWidth, theHeight);
    Quib::Image* aComponents = mApp->GetImage(IMAGE_DIALOG_BUTTON_COMPONENTS);
    int32_t aButtonHeight = aComponents != nullptr ? aComponents->GetHeight() : 0;
    // The button is placed in the manager's coordinates, hence the screen's own offset. With theY
    // 0, a height of 600 and a button 40 high, its top is at 548, leaving 12 pixels below.
    mContinueButton->Resize(theX + 485, theY + theHeight - 12 - aButtonHeight, 150, aButtonHeight);
}

void StoryScreen::Update()
{
    // Without focus the panels and the music countdown stand still, and the story resumes where it
    // stopped.
    if (!mApp->mHasFocus)
        return;
    Widget::Update();
    // The countdown starts at 1, so the music begins on the first update with focus. The test for
    // more than 0 keeps it from starting again.
    if (mMusicCountdown > 0 && --mMusicCountdown == 0)
        PlayMusic(mApp, MUSIC_STORY, true);
    mPanels->Update();
    MarkDirty();
}

std::string StoryScreen::GetClosingLine() const
{
    if (mFromTemple == mToTemple)
        return "";
    if (mFromTemple == 9 && mToTemple == 0)
        return "WE WILL MEET AGAIN, TAVIAN!";
    return "A NEW TEMPLE IS OPEN!";
}

void StoryScreen::Draw(Quib::Graphics* g)
{
    g->DrawImage(mApp->GetImage(IMAGE_STORYBACKDROP), 0, 0);
    mPanels->Draw(g);
    // Panel time grows by 0.01 per update, so 600 updates are about six seconds of the scene.
    if (mUpdateCount > kClosingLineDelay && mFromTemple != mToTemple) {
        g->SetFont(mApp->GetFont(FONT_PRAITOR36));
        g->SetColor(Quib::Color::White);
        // The farewell is the longer text, so it starts further to the left.
        g->DrawString(GetClosingLine(), mFromTemple == 9 && mToTemple == 0 ? 60 : 120, 460);
    }
}

void StoryScreen::OnButtonRelease(int theId)
{
    if (theId != 1)
        return;
    switch (mExit) {
    case STORY_EXIT_MAIN_MENU:
        mApp->LeaveStoryToMainMenu();
        break;
    case STORY_EXIT_ISLAND_MAP:
        mApp->LeaveStoryToIslandMap();
        break;
    case STORY_EXIT_TEMPLE:
        mApp->LeaveStoryToTemple();
        break;
    }
}
