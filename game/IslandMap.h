// The island map: the tutorial cave and the nine temples, each open temple a click area; the
// temple under the pointer glows and fills the info panel; a newly opened temple is announced by
// dust, a divine light and an arrow; sea, smoke, lightning, gull cries and a flock of gulls live
// around it.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/graphics/Color.h"
#include "framework/graphics/Rect.h"
#include "framework/widgets/ButtonListener.h"
#include "game/ControlList.h"

namespace Quib {
class ButtonWidget;
class Image;
class MemoryImage;
class SoundInstance;
} // namespace Quib

class GameApp;
class GameButton;
class GullFlock;
class ParticleEmitter;
class TempleInfoPanel;

inline constexpr int32_t kTempleCount = 10;

// Top-left corner of each temple's picture; its effect point (dust, light, arrow, medal). The
// temples' colours are gTempleColors of the game statics.
extern const Quib::Point gTempleMapPositions[kTempleCount];
extern const Quib::Point gTempleEffectPositions[kTempleCount];
extern const char* const gTempleParticleNames[kTempleCount];

enum TempleState : int32_t {
    TEMPLE_LOCKED = 0,    // closed: no click area, no sprite
    TEMPLE_OPENING = 1,   // opened since the last visit: the opening effect runs
    TEMPLE_NEW = 2,       // open and never entered (also Jupiter's while closed)
    TEMPLE_VISITED = 3,   // entered, not all solved
    TEMPLE_COMPLETED = 4, // all solved
    TEMPLE_PERFECT = 5,   // all solved at the best known counts
};

class IslandMapScreen : public ScreenWithControls, public Quib::ButtonListener {
public:
    static constexpr int32_t kPanelDelay = 20;         // updates of rest before the panel changes
    static constexpr int32_t kChimeDelay = 50;         // updates of rest before the chime
    static constexpr double kOpeningSpriteDelay = 1.1; // seconds before an opening temple appears

    explicit IslandMapScreen(GameApp* theApp);
    ~IslandMapScreen() override;

    void Resize(int theX, int theY, int theWidth, int theHeight) override;
    void Update() override;
    void Draw(Quib::Graphics* g) override;
    // Tab moves no focus here.
    void KeyDown(int theKey) override;
    void KeyUp(int theKey) override;
    void MouseMove(int x, int y) override;
    void MouseDrag(int x, int y) override;
    void MouseDown(int x, int y, int theClickCount) override;
    void MouseUp(int x, int y, int theClickCount) override;
    void OnButtonPress(int theId) override;
    void OnButtonRelease(int theId) override;

    // The temple's picture: the left half before it is completed, the right half after.
    Quib::Rect GetTempleHalf(int32_t theTemple, bool theCompleted) const;

    GameApp* mApp;
    std::vector<Quib::ButtonWidget*> mTempleButtons; // owned; null where there is no click area
    std::vector<TempleState> mTempleStates;
    GameButton* mBackButton;     // owned
    TempleInfoPanel* mInfoPanel; // owned
    int32_t mPanelTemple = -1;
    int32_t mHoverTemple = -1;
    int32_t mHoverTicks = 0;
    bool mHasNewTemple = false;
    double mPulsePhase = 0.0;
    Quib::MemoryImage* mMapImage;                  // owned: sky, island, entered temples, sea and smoke
    std::vector<ParticleEmitter*> mOpeningEffects; // owned
    int32_t mSeaFrame = 0;
    int32_t mSmokeFrame = 0;
    double mFrameFade = 1.0; // 1 commits frame 0 at the first update
    int32_t mLightningBolt = 0;
    double mLightningTimer = 0.0; // > 0: seconds to the next strike; < 0: flash left
    double mTime = 0.0;
    int32_t mNextCryA = 0;
    int32_t mNextCryB = 0;
    int32_t mSurfToggle = 0;
    double mGlow[kTempleCount] = {};
    GullFlock* mGulls; // owned
    int32_t mCompletedCount = 0;

private:
    void DrawSeaAndSmoke(Quib::Graphics* g);
    // An instance of the sound, or null when none is free (or there is no sound).
    Quib::SoundInstance* CreateSound(int32_t theSound);
    void StartOpeningEffect(int32_t theTemple);
    void ClickTemple(int32_t theTemple);
};
