// The island map screen.
#include "game/IslandMap.h"

#include <algorithm>
#include <cmath>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/sound/SoundManager.h"
#include "framework/util/Random.h"
#include "framework/util/StringUtils.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/WidgetManager.h"
#include "game/GameApp.h"
#include "game/GameStatics.h"
#include "game/GameWidgets.h"
#include "game/Gulls.h"
#include "game/Particles.h"
#include "game/ResourceTables.h"
#include "game/TempleInfoPanel.h"
#include "puzzle/LevelData.h"
#include "puzzle/User.h"
#include "puzzle/UserManager.h"

// clang-format off
const Quib::Point gTempleMapPositions[kTempleCount] = {
    {300, 277}, {324, 339}, {213, 178}, {518, 187}, {524, 307},
    {353, 154}, {477, 82},  {377, 227}, {138, 69},  {267, 46},
};
// clang-format on

const Quib::Point gTempleEffectPositions[kTempleCount] = {
    {337, 317}, {370, 400}, {285, 238}, {593, 245}, {577, 373},
    {403, 199}, {512, 126}, {430, 292}, {183, 141}, {363, 117},
};

// Indexed by temple, like the position tables; StartOpeningEffect looks the name up in the
// particle library.
const char* const gTempleParticleNames[kTempleCount] = {
    "DustPuff", "DustPuff", "DustPuff", "DustPuff", "DustPuff",
    "DustPuff", "DustPuff", "DustPuff", "DustPuff", "DustPuff",
};

namespace {

constexpr int32_t kBackButtonId = 1;
// Temple i has button id 2 + i, so the temples take ids 2 to 11 when there are ten;
// OnButtonRelease subtracts this base to get the temple back.
constexpr int32_t kFirstTempleButtonId = 2;
constexpr int32_t kJupiter = 9;

} // namespace

// Builds the still picture of sky, map and known temples, and settles the state of each temple
// once from the current user's records. Without a user all counts are zero.
IslandMapScreen::IslandMapScreen(GameApp* theApp)
    : mApp(theApp), mTempleButtons(kTempleCount, nullptr), mTempleStates(kTempleCount, TEMPLE_LOCKED)
{
    // Counts down by 0.01 an update, so a start of 2.0 means about 200 updates before the first
    // bolt.
    mLightningTimer = RandomUnit(*mApp->mRandom) * 5.0;
    mBackButton = MakeButton(mApp, kBackButtonId, this, "", 1, mApp->GetImage(IMAGE_BACKTOMAINMENU), 3);

    User* aUser = mApp->mUserManager->GetCurrentUser();
    mCompletedCount = aUser != nullptr ? aUser->GetCompletedCount() : 0;
    // One more gull for about every seven puzzles solved.
    mGulls = new GullFlock(mApp, mCompletedCount * 30 / 200 + 10);
    mInfoPanel = new TempleInfoPanel(mApp, this);
    AddControl(mBackButton);
    AddControl(mInfoPanel);

    Quib::Image* aMap = mApp->GetImage(IMAGE_ISLANDMAP);
    Quib::Image* aSky = mApp->GetImage(IMAGE_ISLANDMAPSKY);
    int32_t aSkyHeight = aSky != nullptr ? aSky->GetHeight() : 0;
    mMapImage = new Quib::MemoryImage(mApp);
    // The sky sits on top of the map, so the heights add up. A missing map falls back to the
    // window's width, and a missing sky adds no height.
    mMapImage->Create(aMap != nullptr ? aMap->GetWidth() : mApp->mWidth,
                      aSkyHeight + (aMap != nullptr ? aMap->GetHeight() : 0));
    // Blitted whole every frame: the opaque path is the fast one.
    mMapImage->ForceTransparencyFlags(false, false);
    Quib::Graphics aComposer(mMapImage);
    aComposer.DrawImage(aSky, 0, 0);
    aComposer.DrawImage(aMap, 0, aSkyHeight);

    for (int32_t i = 0; i < kTempleCount; ++i) {
        mGlow[i] = 0.0;
        LevelRecords* aRecords = aUser != nullptr ? aUser->GetLevelRecords(i) : nullptr;
        int32_t aSolved = aRecords != nullptr ? aRecords->GetCompletedCount() : 0;
        int32_t aPerfect = aRecords != nullptr ? aRecords->GetMaxedCount() : 0;
        int32_t aCount = mApp->mLevelData->GetLevelPuzzleCount(gTempleNames[i]);
        // Jupiter's temple stands on the map even while closed, so a click can say what it asks.
        if (i != kJupiter && !mApp->IsTempleOpen(i)) {
            // No button is made, so the slot in mTempleButtons stays null; Update and Draw both
            // pass over such a temple.
            mTempleStates[size_t(i)] = TEMPLE_LOCKED;
            continue;
        }
        Quib::ButtonWidget* aButton = new Quib::ButtonWidget(kFirstTempleButtonId + i, this);
        // Draw paints the temples itself, so the button only serves as the area for hovering and
        // clicking.
        aButton->mSkipDraw = true;
        aButton->mWantsHandCursor = true;
        Quib::Rect aHalf = GetTempleHalf(i, false);
        aButton->Resize(gTempleMapPositions[i].mX, gTempleMapPositions[i].mY, aHalf.mWidth, aHalf.mHeight);
        mTempleButtons[size_t(i)] = aButton;
        AddControl(aButton);

        Quib::Image* aTemple = mApp->GetImage(IMAGE_TEMPLETUTORIAL + i);
        // Visited and finished temples are painted into the still picture. New and opening ones
        // are left out, because an opening temple has to stay hidden until mTime reaches
        // kOpeningSpriteDelay.
        if (aSolved < aCount) {
            if (aRecords != nullptr && aRecords->mVisited) {
                aComposer.DrawImage(aTemple, gTempleMapPositions[i].mX, gTempleMapPositions[i].mY, aHalf);
                mTempleStates[size_t(i)] = TEMPLE_VISITED;
            } else {
                mTempleStates[size_t(i)] = TEMPLE_NEW;
                mHasNewTemple = true;
                // The opening plays for temples 1 to 8 alone, and SetOpenShown records it for the
                // user, so that a later visit to the map can show the temple as merely new.
                if (i >= 1 && i <= 8 && (aRecords == nullptr || !aRecords->mOpenShown)) {
                    StartOpeningEffect(i);
                    mTempleStates[size_t(i)] = TEMPLE_OPENING;
                    if (aUser != nullptr)
                        aUser->SetOpenShown(i);
                    mApp->PlaySample(SOUND_TEMPLE_SCREEN);
                }
            }
        } else {
            aComposer.DrawImage(aTemple, gTempleMapPositions[i].mX, gTempleMapPositions[i].mY, GetTempleHalf(i, true));
            // Every puzzle is solved here; the temple is perfect once the maxed count reaches the
            // puzzle count too. With 12 puzzles, 11 maxed gives TEMPLE_COMPLETED.
            mTempleStates[size_t(i)] = aPerfect < aCount ? TEMPLE_COMPLETED : TEMPLE_PERFECT;
        }
    }
    // The two cries start on separate timers: a remainder of 42 puts the first one 392 updates
    // ahead.
    mNextCryA = mUpdateCount + 350 + int32_t(mApp->mRandom->NextNumber() % 100);
    mNextCryB = mUpdateCount + 400 + int32_t(mApp->mRandom->NextNumber() % 100);
}

IslandMapScreen::~IslandMapScreen()
{
    mApp->FreeImageGroupCaches(GROUP_ISLAND_MAP);
    delete mInfoPanel;
    delete mBackButton;
    delete mMapImage;
    // Locked temples have null slots, which delete accepts.
    for (Quib::ButtonWidget* aButton : mTempleButtons)
        delete aButton;
    for (ParticleEmitter* anEffect : mOpeningEffects)
        delete anEffect;
    delete mGulls;
}

// A temple picture holds two views side by side, the unfinished one on the left and the completed
// one on the right. For a picture 160 wide the completed half starts at x 80 and is 80 wide.
// Without a picture the result is a default Rect.
Quib::Rect IslandMapScreen::GetTempleHalf(int32_t theTemple, bool theCompleted) const
{
    Quib::Image* aTemple = mApp->GetImage(IMAGE_TEMPLETUTORIAL + theTemple);
    if (aTemple == nullptr)
        return Quib::Rect();
    int32_t aHalfWidth = aTemple->GetWidth() / 2;
    return Quib::Rect(theCompleted ? aHalfWidth : 0, 0, aHalfWidth, aTemple->GetHeight());
}

// Adds three emitters at the temple's effect point, in its colour at half opacity. They belong to
// mOpeningEffects until the destructor deletes them. Update moves them only while mHasNewTemple is
// set, so the caller has to set that flag as well.
void IslandMapScreen::StartOpeningEffect(int32_t theTemple)
{
    ParticleLibrary* aLibrary = mApp->mParticles->mLibrary;
    const ParticleType* aDust = aLibrary->FindParticleType(gTempleParticleNames[theTemple]);
    Quib::Color aColor = gTempleColors[theTemple];
    aColor.mAlpha = 128;
    Vector3 aPoint(gTempleEffectPositions[theTemple].mX, gTempleEffectPositions[theTemple].mY, 0.0);
    for (const char* anEmitter : {"Rumble", "PauseBloom", "PauseBloomUp"})
        mOpeningEffects.push_back(new ParticleEmitter(*mApp->mRandom, aLibrary->FindEmitterType(anEmitter), aDust,
                                                      aColor, aPoint, gZeroVector));
}

void IslandMapScreen::Resize(int theX, int theY, int theWidth, int theHeight)
{
    Widget::Resize(theX, theY, theWidth, theHeight);
    Quib::Image* aBack = mApp->GetImage(IMAGE_BACKTOMAINMENU);
    // The picture's top rim is empty, so the plaque may reach above the window.
    mBackButton->Resize(theX + 6, theY - 3, 125, aBack != nullptr ? aBack->GetHeight() : 0);
}

// Empty on purpose of the override: keys do nothing on this screen and the base class handler is
// not run.
void IslandMapScreen::KeyDown(int) { }

void IslandMapScreen::KeyUp(int) { }

// The gulls are not child widgets of this screen, so each mouse handler passes the pointer on to
// them by hand.
void IslandMapScreen::MouseMove(int x, int y)
{
    Widget::MouseMove(x, y);
    MarkDirty();
    mGulls->SetPointer(x, y);
}

void IslandMapScreen::MouseDrag(int x, int y)
{
    Widget::MouseDrag(x, y);
    mGulls->SetPointer(x, y);
}

void IslandMapScreen::MouseDown(int x, int y, int theClickCount)
{
    Widget::MouseDown(x, y, theClickCount);
    mGulls->PressPointer(x, y);
}

void IslandMapScreen::MouseUp(int x, int y, int theClickCount)
{
    Widget::MouseUp(x, y, theClickCount);
    mGulls->ReleasePointer(x, y);
}

// Without focus nothing below runs, so glow, timers, fades and gulls all stand still and resume
// where they stopped. Each update adds 0.01 to mTime.
void IslandMapScreen::Update()
{
    if (!mApp->mHasFocus)
        return;
    Widget::Update();
    mTime += 0.01;

    int32_t aHovered = -1;
    for (int32_t i = 0; i < kTempleCount; ++i) {
        Quib::ButtonWidget* aButton = mTempleButtons[size_t(i)];
        if (aButton == nullptr)
            continue;
        // Remembered so that a glow already resting at 0 or 1 asks for no redraw. A full change
        // takes about 50 updates at 0.02 each.
        double aGlow = mGlow[i];
        if (aButton->mIsOver) {
            mGlow[i] = std::min(1.0, mGlow[i] + 0.02);
            // Should two buttons both report the pointer, the lower temple index wins.
            if (aHovered == -1)
                aHovered = i;
        } else {
            mGlow[i] = std::max(0.0, mGlow[i] - 0.02);
        }
        if (mGlow[i] != aGlow)
            MarkDirty();
    }

    if (aHovered == mHoverTemple) {
        ++mHoverTicks;
        // Tested for equality, so the chime rings once per hover; the count starts again when the
        // pointer moves to another temple.
        if (aHovered != -1 && mHoverTicks == kChimeDelay) {
            // Each temple rings its own note: the cave seven semitones down, Jupiter two up.
            if (Quib::SoundInstance* aChime = CreateSound(SOUND_ISLAND_MOUSEOVER)) {
                aChime->AdjustPitch(aHovered - 7.0);
                aChime->Play(false, true);
            }
        }
    } else {
        mHoverTemple = aHovered;
        mHoverTicks = 0;
    }
    // The panel hides as soon as no temple is hovered, but shows only after more than kPanelDelay
    // updates on one temple. Going straight from one temple to another keeps the old panel up
    // until the new one has waited long enough.
    if (mHoverTemple != mPanelTemple && (mHoverTemple == -1 || mHoverTicks > kPanelDelay)) {
        mPanelTemple = mHoverTemple;
        if (mPanelTemple == -1)
            mInfoPanel->Hide();
        else
            mInfoPanel->Show(mPanelTemple);
    }

    if (mUpdateCount >= mNextCryA) {
        mNextCryA = mUpdateCount + 600 + int32_t(mApp->mRandom->NextNumber() % 5000);
        mApp->PlaySample(SOUND_SEAGULL_1);
    }
    if (mUpdateCount >= mNextCryB) {
        mNextCryB = mUpdateCount + 600 + int32_t(mApp->mRandom->NextNumber() % 3000);
        mApp->PlaySample(SOUND_SEAGULL_2);
    }

    if (mHasNewTemple) {
        // This step is a hundredth of pi, so the light behind new temples pulses once every 200
        // updates.
        mPulsePhase += 0.031415927;
        MarkDirty();
        bool isChanged = false;
        // The |= still calls Update on every emitter after one has reported a change; a
        // short-circuiting || would leave the rest frozen.
        for (ParticleEmitter* anEffect : mOpeningEffects)
            isChanged |= anEffect->Update(*mApp->mRandom, 0.01);
        if (isChanged)
            MarkDirty();
    }

    // A sea and smoke frame takes about 100 updates to fade in over the still picture.
    mFrameFade += 0.01;
    if (mFrameFade >= 1.0) {
        // The frame that has faded in becomes part of the still picture.
        Quib::Graphics aComposer(mMapImage);
        // Must come before the frame numbers advance: it paints the finished frame at full
        // strength, and the next frame then starts fading in over it from 0. With the steps
        // swapped the picture would jump.
        DrawSeaAndSmoke(&aComposer);
        mSeaFrame = (mSeaFrame + 1) % 4;
        mSmokeFrame = (mSmokeFrame + 1) % 3;
        mFrameFade = 0.0;
        // Reached after every fourth fade; the toggle lets the surf sound on every second sea
        // cycle, about 800 updates apart.
        if (mSeaFrame == 0) {
            mSurfToggle = 1 - mSurfToggle;
            if (mSurfToggle == 1)
                mApp->PlaySample(SOUND_OCEAN_SURF);
        }
    }

    // The sign of the timer is the state. Above zero it counts down to the next strike; at the
    // strike it is set to -0.1 and climbs back for about ten updates, during which Draw shows the
    // bolt; then a new wait is drawn.
    if (mLightningTimer > 0.0) {
        mLightningTimer -= 0.01;
        if (mLightningTimer <= 0.0) {
            mLightningTimer = -0.1;
            mLightningBolt = int32_t(mApp->mRandom->NextNumber() % 3);
            int32_t aThunder = mApp->mRandom->NextNumber() % 2 == 0 ? SOUND_LIGHTNING_2 : SOUND_LIGHTNING_1;
            if (Quib::SoundInstance* aSound = CreateSound(aThunder)) {
                aSound->SetBaseVolume(1.0 + RandomUnit(*mApp->mRandom));
                aSound->Play(false, true);
            }
        }
    } else {
        mLightningTimer += 0.01;
        if (mLightningTimer >= 0.0)
            mLightningTimer = RandomUnit(*mApp->mRandom) * 35.0;
    }

    MarkDirty();
    mGulls->Update();
}

// Gives an instance whose pitch or volume can be set before it plays, which PlaySample does not
// offer here. The result is null without a sound manager, so callers test it.
Quib::SoundInstance* IslandMapScreen::CreateSound(int32_t theSound)
{
    return mApp->mSoundManager != nullptr ? mApp->mSoundManager->CreateInstance(theSound) : nullptr;
}

// Draw uses this for the fading frame and Update for painting it into the still picture, so both
// land on the same spot.
void IslandMapScreen::DrawSeaAndSmoke(Quib::Graphics* g)
{
    if (Quib::Image* aSea = mApp->GetImage(IMAGE_ISLANDMAPSEA)) {
        // The four sea frames are stacked in one picture. For a height of 400 each is 100 high,
        // frame 2 starts at row 200, and the strip is drawn at y 380 so that it ends at 480.
        int32_t h = aSea->GetHeight() / 4;
        g->DrawImage(aSea, 0, 480 - h, Quib::Rect(0, mSeaFrame * h, aSea->GetWidth(), h));
    }
    if (Quib::Image* aSmoke = mApp->GetImage(IMAGE_ISLANDMAPSMOKE)) {
        // The smoke picture is cut the same way, into three frames.
        int32_t h = aSmoke->GetHeight() / 3;
        g->DrawImage(aSmoke, 454, 0, Quib::Rect(0, mSmokeFrame * h, aSmoke->GetWidth(), h));
    }
}

void IslandMapScreen::Draw(Quib::Graphics* g)
{
    g->DrawImage(mMapImage, 0, 0);
    // At a fade of 0.5 the opacity is 127. Colorizing is switched off again so that the temples
    // are not drawn tinted.
    if (mFrameFade > 0.0) {
        g->SetColorizeImages(true);
        g->SetColor(Quib::Color(255, 255, 255, int32_t(mFrameFade * 255.0)));
        DrawSeaAndSmoke(g);
        g->SetColorizeImages(false);
    }
    if (mLightningTimer < 0.0)
        g->DrawImage(mApp->GetImage(IMAGE_ISLANDMAPLIGHTNING1 + mLightningBolt), mLightningBolt == 0 ? 250 : 300, 0);

    for (int32_t i = 0; i < kTempleCount; ++i) {
        TempleState aState = mTempleStates[size_t(i)];
        // An opening temple stays hidden at first while its particles already play over the spot.
        if (aState == TEMPLE_LOCKED || (aState == TEMPLE_OPENING && mTime < kOpeningSpriteDelay))
            continue;
        bool isCompleted = aState == TEMPLE_COMPLETED || aState == TEMPLE_PERFECT;
        g->DrawImage(mApp->GetImage(IMAGE_TEMPLETUTORIAL + i), gTempleMapPositions[i].mX, gTempleMapPositions[i].mY,
                     GetTempleHalf(i, isCompleted));
        // Temple 0 gets no medal, even when perfect.
        if (aState == TEMPLE_PERFECT && i > 0)
            g->DrawImage(mApp->GetImage(IMAGE_MEDAL), gTempleEffectPositions[i].mX - 3,
                         gTempleEffectPositions[i].mY - 10);
    }

    // Maps the sine from -1..1 to 0..1.
    double aPulse = (std::sin(mPulsePhase) + 1.0) * 0.5;
    Quib::Image* aRightLight = mApp->GetImage(IMAGE_DIVINELIGHTRIGHT);
    Quib::Image* aLight = mApp->GetImage(IMAGE_DIVINELIGHT);
    Quib::Image* anArrow = mApp->GetImage(IMAGE_TEMPLEARROW);
    // A second pass, so that the lights and arrows lie over all the temple pictures and not just
    // the earlier ones.
    for (int32_t i = 0; i < kTempleCount; ++i) {
        const Quib::Point& aPoint = gTempleEffectPositions[i];
        g->SetDrawMode(Quib::DRAW_ADDITIVE);
        g->SetColorizeImages(true);
        // Full glow gives 0.4, an opacity of 102.
        double a = mGlow[i] * 0.4;
        if (a > 0.0 && aRightLight != nullptr) {
            g->SetColor(Quib::Color(255, 255, 255, int32_t(a * 255.0)));
            g->DrawImage(aRightLight, aPoint.mX - aRightLight->GetWidth() / 2, aPoint.mY - 105);
        }
        TempleState aState = mTempleStates[size_t(i)];
        // Jupiter's temple can be in state TEMPLE_NEW while still closed; the lock test keeps the
        // light and arrow off it until enough puzzles are solved.
        if ((aState == TEMPLE_OPENING || aState == TEMPLE_NEW) && !mApp->IsTempleLocked(mCompletedCount, i) &&
            aLight != nullptr) {
            // Runs between 0.2 and 0.6, an opacity of about 51 to 153, so the light never goes out
            // completely.
            a = aPulse * 0.4 + 0.2;
            g->SetColor(Quib::Color(255, 255, 255, int32_t(a * 255.0)));
            int32_t aX = aPoint.mX - aLight->GetWidth() / 2;
            if (mApp->Is3DAccelerated())
                g->DrawImageRotated(aLight, aX, aPoint.mY - 170, mUpdateCount * 0.001);
            else
                g->DrawImage(aLight, aX, aPoint.mY - 170);
            // The arrow is drawn as a plain picture, so the additive mode and the tint have to end
            // before it.
            g->SetDrawMode(Quib::DRAW_NORMAL);
            g->SetColorizeImages(false);
            // The arrow bobs diagonally towards the temple.
            int32_t b = int32_t(std::fabs(std::sin(mTime * 3.0)) * 24.0);
            // At b = 0 the arrow's right edge is 20 pixels left of the effect point and its top 80
            // above; b moves it up to 24 further both ways.
            if (anArrow != nullptr)
                g->DrawImage(anArrow, aPoint.mX - b - anArrow->GetWidth() - 20, aPoint.mY - b - 80);
        }
        // Needed for temples that skip the block above, and for the particles and gulls drawn
        // after the loop.
        g->SetDrawMode(Quib::DRAW_NORMAL);
        g->SetColorizeImages(false);
    }

    for (ParticleEmitter* anEffect : mOpeningEffects)
        anEffect->Draw(g, mApp->Is3DAccelerated());
    mGulls->Draw(g);
}

// The click sounds on press, but the action waits for OnButtonRelease.
void IslandMapScreen::OnButtonPress(int theId)
{
    if (theId >= kFirstTempleButtonId && theId < kFirstTempleButtonId + kTempleCount)
        mApp->PlaySample(SOUND_ISLAND_CLICK);
}

void IslandMapScreen::OnButtonRelease(int theId)
{
    if (theId == kBackButtonId)
        mApp->LeaveIslandMap();
    else if (theId >= kFirstTempleButtonId && theId < kFirstTempleButtonId + kTempleCount)
        ClickTemple(theId - kFirstTempleButtonId);
}

// Both refusals return before any state changes, so a closed or undefined temple leaves the
// current temple and last puzzle as they were.
void IslandMapScreen::ClickTemple(int32_t theTemple)
{
    if (mApp->IsTempleLocked(mCompletedCount, theTemple)) {
        int32_t aThreshold = mApp->GetTempleThreshold(theTemple);
        Quib::Dialog* aDialog;
        if (theTemple == kJupiter)
            aDialog = mApp->DoDialog(DIALOG_LOCKED_TEMPLE, true, "Temple of Jupiter",
                                     Quib::FormatString("Jupiter will not yet allow you\nto enter his temple.\n\n"
                                                        "Prove your worth by solving\nat least %d puzzles!",
                                                        aThreshold),
                                     "OK", 3);
        else
            aDialog = mApp->DoDialog(
                DIALOG_LOCKED_TEMPLE, true, "Temple Locked!",
                Quib::FormatString("You need to have solved %d puzzles before you can enter this temple.", aThreshold),
                "OK", 3);
        mApp->CenterWidget(aDialog);
        return;
    }
    if (!mApp->mLevelData->HasLevel(gTempleNames[theTemple])) {
        mApp->CenterWidget(mApp->DoDialog(DIALOG_LOCKED_TEMPLE, true, "Undefined!", gTempleNames[theTemple], "OK", 3));
        return;
    }
    // The last played puzzle belongs to the temple being left; entering the same temple again
    // keeps it.
    if (mApp->mCurrentTemple != theTemple)
        mApp->mLastPlayedPuzzle = -1;
    mApp->mCurrentTemple = theTemple;
    User* aUser = mApp->mUserManager->GetCurrentUser();
    if (aUser == nullptr)
        return;
    // The visit is recorded and both current levels are set before EnterTemple runs, and the
    // result of MarkVisited is handed on to it.
    bool isVisited = aUser->MarkVisited(theTemple);
    aUser->mCurrentLevel = theTemple;
    mApp->mLevelData->SetCurrentLevel(gTempleNames[theTemple]);
    mApp->EnterTemple(isVisited);
}
