// The story screen: a short scene between stages of the game, read from a story file of speaker
// blocks, each shown as a framed portrait with its lines; CONTINUE leads on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/Widget.h"

class GameApp;
class GameButton;
class StoryPanel;

enum StoryKind : int32_t {
    STORY_INTRO = 0,           // before a player's first visit of the island
    STORY_TEMPLE_OPENED = 1,   // a temple has just opened
    STORY_TEMPLE_MASTERED = 2, // every puzzle of a temple at the best known count
    STORY_ENDING = 3,          // the farewell after the last temple
};

enum StoryExit : int32_t {
    STORY_EXIT_MAIN_MENU = 0,
    STORY_EXIT_ISLAND_MAP = 1,
    STORY_EXIT_TEMPLE = 2,
};

// One speaker block of a story file.
struct StoryBlock {
    int32_t mSpeaker = 0; // 0 to 9 by temple name, 10 the hero
    std::vector<std::string> mLines;
};

// What one story may hold: a screen shows three panels of three lines, and a story beyond these
// bounds is a damaged file, not a longer story.
constexpr size_t kMaxStorySpeakers = 8;
constexpr size_t kMaxStoryLines = 8; // of one speaker

// Story file text: lines (LF or CR LF ends, at most 254 characters; longer ones are cut and
// continue as the next line) up to the first empty line. "Name:" starts a block; the name matches
// the temple names in any letter case, anything else is the hero. Lines before the first speaker
// are ignored. Reading stops at the bounds above: theProblem (when given) then says which was
// passed, and the blocks read so far are the story.
std::vector<StoryBlock> ParseStoryText(const std::string& theText, std::string* theProblem = nullptr);
// The speaker index of a name (without the colon).
int32_t StorySpeakerIndex(const std::string& theName);
// "data/story/" + the two temple names + ".txt"; indexes outside 0..9 are taken as 0.
std::string StoryFileName(int32_t theFrom, int32_t theTo);

// The panels of one story, in file order.
class StoryPanelList {
public:
    static constexpr int32_t kFirstPanelY = 16;
    static constexpr int32_t kPanelPitch = 142;
    static constexpr int32_t kTwoPanelShift = 70;

    // A file that cannot be read gives no panels; one beyond the bounds gives the panels within
    // them, and an error naming the file is written out.
    StoryPanelList(GameApp* theApp, const std::string& theFileName);
    StoryPanelList(GameApp* theApp, const std::vector<StoryBlock>& theBlocks);
    ~StoryPanelList();
    StoryPanelList(const StoryPanelList&) = delete;
    StoryPanelList& operator=(const StoryPanelList&) = delete;

    // 0.01 seconds on; a panel's portrait moves once it has faded in.
    void Update();
    void Draw(Quib::Graphics* g);

    GameApp* mApp;
    std::vector<StoryPanel*> mPanels; // owned

private:
    void BuildParts(const std::vector<StoryBlock>& theBlocks);
};

class StoryScreen : public Quib::Widget, public Quib::ButtonListener {
public:
    static constexpr int32_t kClosingLineDelay = 600; // updates

    StoryScreen(GameApp* theApp, bool theAfterCompletion, int32_t theKind);
    ~StoryScreen() override;

    void AttachToManager(Quib::WidgetManager* theManager) override;
    void DetachFromManager(Quib::WidgetManager* theManager) override;
    void Resize(int theX, int theY, int theWidth, int theHeight) override;
    void Update() override;
    void Draw(Quib::Graphics* g) override;
    void OnButtonRelease(int theId) override;

    // The line shown at the bottom once the scene has played a while; "" when there is none.
    std::string GetClosingLine() const;
    std::string GetFileName() const { return StoryFileName(mFromTemple, mToTemple); }

    GameApp* mApp;
    GameButton* mContinueButton; // owned
    int32_t mMusicCountdown = 1;
    int32_t mFromTemple = 0;
    int32_t mToTemple = 9;
    StoryExit mExit;
    StoryPanelList* mPanels; // owned
};
