// The gods: head scripts and sway, the scenes of each figure, speech bubbles and story portraits.
#include "game/Gods.h"

#include <algorithm>
#include <cmath>

#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/util/Random.h"
#include "framework/widgets/Widget.h"
#include "game/GameApp.h"
#include "game/ResourceTables.h"

// ---- Tables ---------------------------------------------------------------------------------------

// clang-format off
const GodFrameStep gGodFrameScripts[kGodScriptCount][kGodScriptLength] = {
    {{2, 10}, {0, 30}, {2, 10}, {3, 100}, {-1, 0}},
    {{2, 10}, {1, 30}, {-1, 0}},
    {{3, 20}, {1, 30}, {-1, 0}},
    {{2, 8}, {3, 20}, {2, 8}, {1, 100}, {-1, 0}},
    {{0, 30}, {1, 30}, {2, 10}, {-1, 0}},
};
// clang-format on

// Each god: the complaint when poked, the first welcome, the welcome back, six idle remarks. Every
// line must fit the bubble: at most five lines of 125 pixels in the speech font.
const char* const gGodSpeech[kGodCount * kSpeechLinesPerGod] = {
    // The Cyclops, teacher of the cave.
    "Careful! You'll have someone's eye out!",
    "Welcome to my cave, Tavian! I will teach you the art of the mosaic.",
    "Back again, Tavian? Good! Every visit makes you wiser.",
    "Shoot a tile in from the edge. It slides until something stops it.",
    "A tile stops in front of another tile. Build yourself a wall!",
    "A tile you don't need can be pulled out along a clear path.",
    "I have only one eye, but it never misses a wrong tile.",
    "Solve the puzzles in order. Each one teaches a new trick.",
    "Click on a puzzle to receive my wisdom.",
    // Flora.
    "Mind the petals! I only just finished arranging them.",
    "Welcome to my garden, Tavian! Let's see your mosaics bloom.",
    "Welcome back, Tavian! My flowers have been asking about you.",
    "Every mosaic you finish makes my garden a little brighter.",
    "Click on a mosaic and try to complete it.",
    "Complete a mosaic using the fewest moves for a gold medal.",
    "Stuck? Press UNDO.\nEven flowers grow crooked.",
    "Solve all the others, and the last mosaic will give up its secret.",
    "Patience, Tavian. No rose ever bloomed in a hurry.",
    // Cupid.
    "Ouch! Hands off the wings, please. They tickle!",
    "Hello, Tavian! I have a feeling you're going to love these puzzles.",
    "You came back! I knew it was true love.",
    "My arrows never miss. Can your tiles say the same?",
    "Every tile longs for its perfect place. Help them meet!",
    "A heart-shaped mosaic? Now that would be something!",
    "Don't tell Venus, but I peek at the pictures sometimes.",
    "Some tiles just need a little push in the right direction.",
    "Love is patient. So is a good mosaic maker.",
    // Neptune.
    "Do you poke every sea god you meet? Splash off!",
    "Ahoy, Tavian! Welcome to my temple by the waves.",
    "The tide brings you back, Tavian! Dive right in.",
    "Tiles glide like fish. Watch where they come to rest!",
    "Even the deepest ocean is filled one drop at a time.",
    "My trident has three points. Try more than one idea!",
    "Lost at sea? Sail back with UNDO and take another course.",
    "A calm mind solves more puzzles than a stormy one.",
    "These tiles smell a little fishy. Must be the sea air.",
    // Venus.
    "Please! A goddess needs her personal space.",
    "Welcome, Tavian. Beauty is made one tile at a time.",
    "How lovely to see you again, Tavian!",
    "A beautiful mosaic wastes no moves. Elegance is everything.",
    "Every picture here was born from the sea foam, just like me.",
    "Step back a little. Sometimes the answer is in the whole picture.",
    "Gold suits you, Tavian. Try for the fewest moves!",
    "My shell is comfy, but I'd rather watch you puzzle.",
    "True beauty lies in a well-placed tile.",
    // Bacchus.
    "Hey! You nearly made me spill my grape juice!",
    "Welcome to the party, Tavian! Grab a puzzle and have fun!",
    "Tavian! Back for another round? Splendid!",
    "A puzzle a day keeps the boredom away!",
    "Life is like a vine. It grows in surprising directions.",
    "Don't rush, Tavian. Good things ripen slowly.",
    "Have you tried these grapes? Oh, right. Puzzles first.",
    "When a puzzle gets tricky, I take a little snack break.",
    "The harvest is in and the puzzles are out. Enjoy!",
    // Vulcan.
    "Careful! The forge is hot, and so is my temper!",
    "Welcome to my forge, Tavian. Here we hammer out hard puzzles.",
    "Back at the anvil, Tavian? Let's get to work.",
    "Strike while the iron is hot, but think before you shoot.",
    "A good smith measures twice and hammers once.",
    "These tiles are tough. So are you, I hope.",
    "Clang! Clang! Sorry, was I too loud?",
    "Every great work is forged one blow at a time.",
    "Sparks fly when the right tile lands in place.",
    // Diana.
    "Shh! You'll scare away the deer!",
    "Welcome to my hunting grounds, Tavian. Aim carefully!",
    "Back on the trail, Tavian? Good hunting!",
    "A hunter waits for the perfect shot. So should you.",
    "Look at the board like an owl at night: see everything.",
    "One good shot is worth ten hasty ones.",
    "The moon is watching your moves, Tavian.",
    "Track every tile. Know where each one will stop.",
    "Quiet feet, steady hands, clever mind.",
    // Proserpina.
    "Hands off! I'm only up here for the spring, you know.",
    "Welcome, Tavian. My puzzles bloom even in the dark.",
    "Back again? Spring must have come early this year.",
    "Half the year below, half above. Think from both sides!",
    "Every seed must be placed just right before it grows.",
    "Don't eat the pomegranate seeds. Trust me on this one.",
    "Deep thoughts come from deep places.",
    "Winter is long, but every puzzle has its spring.",
    "The darkest puzzle hides the brightest picture.",
    // Jupiter.
    "Do not poke the king of the gods! Thunder is near!",
    "So, Tavian, you have reached my temple at last. Impressive!",
    "You return, Tavian. Olympus approves.",
    "My puzzles are the hardest on the island. Naturally.",
    "Thunder is just the sound of me thinking.",
    "Solve them all, and your name will shine among the stars.",
    "Even a god must plan his every move.",
    "Do not fear a hard puzzle. Fear only giving up.",
    "Few mortals come this far. Show me what you can do!",
};

// One offset per god, with the hero's last, indexed by StoryPanel's mSpeaker. StoryPanel::Draw
// adds the offset before DrawScene so that the face lands inside the 160 by 160 portrait. Flora's
// head, for example, is drawn at (10, 170), and her offset (0, -160) brings it to (10, 10). Moving
// a figure in DrawScene therefore means adjusting its entry here too.
const Quib::Point gStoryPortraitOffsets[kGodCount + 1] = {
    {-5, -50},   {0, -160},   {-15, -180}, {10, -210},  {-5, -210}, {-40, -190},
    {-15, -220}, {-35, -190}, {-45, -220}, {-50, -180}, {15, 5},
};

namespace {

// The next idle line, never the one just shown.
int32_t PickIdleLine(Quib::MersenneTwister& theRandom, int32_t theCurrent)
{
    // One random number serves both tries. If it lands on the current line, r + 1 gives the
    // following idle line, wrapping from the last back to the first, so no retry loop is needed.
    // The line after the current one is thus twice as likely as the others. When a welcome or the
    // complaint is current, nothing can collide and the first try stands.
    uint32_t r = theRandom.NextNumber();
    int32_t aLine = SPEECH_FIRST_IDLE + int32_t(r % SPEECH_IDLE_COUNT);
    if (aLine == theCurrent)
        aLine = SPEECH_FIRST_IDLE + int32_t((r + 1) % SPEECH_IDLE_COUNT);
    return aLine;
}

// Allows the hero as well as the gods, because the hero has a head, a scene and a portrait offset
// but no speeches. The speech bubble clamps more tightly, to kGodCount - 1, which keeps its index
// inside gGodSpeech.
int32_t ClampGodIndex(int32_t theIndex)
{
    return std::clamp(theIndex, 0, kHeroIndex);
}

} // namespace

// ---- Speech bubble --------------------------------------------------------------------------------

GodSpeechBubble::GodSpeechBubble(GameApp* theApp, int32_t theGodIndex, Quib::Widget* theOwner, int32_t theGreeting)
    : mApp(theApp), mGodIndex(std::clamp(theGodIndex, 0, kGodCount - 1)), mOwner(theOwner)
{
    Quib::MersenneTwister& aRandom = *mApp->mRandom;
    // Any greeting other than the two welcomes opens with a random idle remark.
    if (theGreeting == GREETING_FIRST_WELCOME)
        mLine = SPEECH_FIRST_WELCOME;
    else if (theGreeting == GREETING_WELCOME_BACK)
        mLine = SPEECH_WELCOME_BACK;
    else
        mLine = SPEECH_FIRST_IDLE + int32_t(aRandom.NextNumber() % SPEECH_IDLE_COUNT);
    // The follow-up is chosen in advance, so Update can switch lines at once and a complaint in
    // between does not lose it.
    mNextLine = PickIdleLine(aRandom, mLine);
}

// Picks the next line at random; it paints nothing. Update calls it after mLine has taken over
// mNextLine, so the comparison is with the line about to be shown.
void GodSpeechBubble::DrawNextLine()
{
    mNextLine = PickIdleLine(*mApp->mRandom, mLine);
}

// Opacity is derived from the phase alone: 128 updates of fade-in, a steady 255, then a fade-out
// that mirrors the fade-in. Phase 10 gives 20, and so does phase mDuration - 10; Touch relies on
// this symmetry. The result stays in 0 to 255 as long as the phase lies between 0 and mDuration,
// which Update ensures by resetting it once it runs over.
int32_t GodSpeechBubble::GetAlpha() const
{
    if (mPhase < 128)
        return 2 * mPhase;
    if (mDuration - mPhase < 128)
        return 2 * (mDuration - mPhase);
    return 255;
}

std::string GodSpeechBubble::GetText() const
{
    // Between lines, mLine already holds the coming line, so the pause has to be tested as well or
    // the text would be reported before it appears.
    if (mPause > 0 || mLine < 0)
        return "";
    return gGodSpeech[kSpeechLinesPerGod * mGodIndex + mLine];
}

// Runs one step of the cycle: pause, fade in, hold, fade out, next line. Lines are swapped when
// the opacity is zero, so the change of text is not seen. God::Update calls this once per update.
void GodSpeechBubble::Update()
{
    if (mPause > 0) {
        --mPause;
        return;
    }
    if (mLine == -1)
        return;
    // A touched bubble runs at double speed, so its fade-out from full brightness takes about 64
    // updates instead of 128.
    mPhase += mTouched ? 2 : 1;
    if (mPhase > mDuration) {
        // An untouched line gives way to the prepared one after a pause. A touched line gives way
        // to the complaint without a pause, and mNextLine is kept, so the remark that was due
        // follows once the complaint has run its course. Clearing mTouched lets the complaint play
        // at normal speed.
        if (!mTouched) {
            mLine = mNextLine;
            DrawNextLine();
            mPause = kPauseBetweenLines;
        } else {
            mLine = SPEECH_COMPLAINT;
            mPause = 0;
            mTouched = false;
        }
        mPhase = 0;
    }
    int32_t anAlpha = GetAlpha();
    // The bubble asks for a repaint when its opacity changes, so the steady middle of a line
    // causes no requests from here.
    if (anAlpha != mLastAlpha) {
        mLastAlpha = anAlpha;
        if (mOwner != nullptr)
            mOwner->MarkDirty();
    }
}

// Does not show the complaint itself: it sets mTouched and moves the phase to a point from which
// Update reaches the end sooner. A second touch during the complaint fades that out and starts it
// again.
void GodSpeechBubble::Touch()
{
    mTouched = true;
    if (mPause > 0) {
        // The complaint comes on the next update.
        mPause = 0;
        // With the phase at mDuration, the next step of 2 passes the end and takes the touched
        // branch in Update. Without this the hidden line would first have to play.
        mPhase = mDuration;
        return;
    }
    // The fade-out starts at the brightness shown now; a line already fading out is left alone.
    if (mPhase < 129)
        mPhase = mDuration - mPhase;
    else if (mPhase < mDuration - 128)
        mPhase = mDuration - 128;
}

void GodSpeechBubble::Draw(Quib::Graphics* g)
{
    if (mPause != 0 || mLine == -1)
        return;
    int32_t anAlpha = GetAlpha();
    // The Cyclops has his own bubble position; the other gods share one. The text area below is
    // measured from this corner, so both move together.
    int32_t aX = mGodIndex == 0 ? 30 : 2;
    int32_t aY = mGodIndex == 0 ? 70 : 50;
    // Tinting is needed while fading, and for the complaint even at full opacity, because of its
    // red colour. A normal line at 255 is drawn untinted.
    if (anAlpha < 255 || mLine == SPEECH_COMPLAINT) {
        g->SetColorizeImages(true);
        // The complaint is tinted red.
        g->SetColor(mLine == SPEECH_COMPLAINT ? Quib::Color(255, 128, 128, anAlpha)
                                              : Quib::Color(255, 255, 255, anAlpha));
    }
    g->DrawImage(mApp->GetImage(IMAGE_SPEECHBUBBLE), aX, aY);
    // The text is black in both cases. At full opacity tinting is switched off first, so the
    // complaint's red does not carry over to the letters.
    if (anAlpha == 255) {
        g->SetColorizeImages(false);
        g->SetColor(Quib::Color::Black);
    } else {
        g->SetColor(Quib::Color(0, 0, 0, anAlpha));
    }
    Quib::Font* aFont = mApp->GetFont(FONT_POSEIDON);
    // Wrapping and drawing the text go through the owner, so without an owner or a font the bubble
    // stays empty. Tinting must be switched off on this way out too, or later pictures would be
    // drawn faded.
    if (aFont == nullptr || mOwner == nullptr) {
        g->SetColorizeImages(false);
        return;
    }
    g->SetFont(aFont);
    // With a line spacing of 20 the normal step is 16. One line moves down 16 and two lines move
    // down 8. Four lines move up 8 and use a step of 15, and five move up 8 and use a step of 11.
    int32_t aLineSpacing = aFont->GetLineSpacing();
    int32_t aSpacing = aLineSpacing - 4;
    Quib::Rect anArea(aX + 20, aY + 24, 125, 120);
    const std::string aText = gGodSpeech[kSpeechLinesPerGod * mGodIndex + mLine];
    // Short texts sit lower in the bubble, long ones are packed tighter; three lines fit as they are.
    switch (CountWrappedLines(g, anArea, aText, aSpacing, 0, false)) {
    case 1:
        anArea.mY += aSpacing;
        break;
    case 2:
        anArea.mY += aSpacing / 2;
        break;
    case 4:
        // The shift uses the normal step, so it must come before aSpacing is replaced.
        anArea.mY -= aSpacing / 2;
        aSpacing = aLineSpacing - 5;
        break;
    case 5:
        anArea.mY += 12 - aLineSpacing;
        aSpacing = aLineSpacing - 9;
        break;
    default:
        break;
    }
    mOwner->DrawWrappedText(g, anArea, aText, aSpacing, 0);
    g->SetColorizeImages(false);
}

// ---- God --------------------------------------------------------------------------------------------

God::God(GameApp* theApp, int32_t theGodIndex, Quib::Widget* theOwner, int32_t theGreeting)
    : mApp(theApp), mGodIndex(ClampGodIndex(theGodIndex))
{
    // A bubble needs an owner to repaint and a god who has speeches. StoryPanel passes no owner,
    // so its figures are silent, and DrawScene takes the absence of a bubble as the sign to show
    // the Cyclops as a bare head.
    if (theOwner != nullptr && mGodIndex < kGodCount)
        mBubble = new GodSpeechBubble(theApp, mGodIndex, theOwner, theGreeting);
}

God::~God()
{
    delete mBubble;
}

// Starts a cross-fade from the old head to the new one. Asking for the frame already shown changes
// nothing; otherwise the fade would restart from a picture to itself.
void God::SetFrame(int32_t theFrame)
{
    if (theFrame == mFrame)
        return;
    mPreviousFrame = mFrame;
    mFrame = theFrame;
    mFade = 0;
}

// Advances everything that moves: tick, sway, head script, fade, flash and bubble. DrawScene only
// reads the results, so a figure stands still unless this is called regularly.
void God::Update(Quib::Widget* theWidget)
{
    ++mTick;
    // The head hangs on a damped spring that gets a nudge now and then.
    mSway += mSwaySpeed;
    // The pull back grows with the distance from upright, and the loss of one percent per update
    // makes the swing die down. One nudge rocks the head with a period of roughly 320 updates.
    // Nudges go one way; the spring supplies the return.
    mSwaySpeed -= 0.0004 * mSway;
    mSway *= 0.99;
    if (mApp->mRandom->NextNumber() % 300 == 0)
        mSwaySpeed += 0.0005;

    if (mScript != -1) {
        ++mScriptCounter;
        // Durations in the script table count pairs of updates, so {2, 10} holds frame 2 for 20
        // updates.
        if (mScriptCounter >= 2 * gGodFrameScripts[mScript][mScriptStep].mDuration) {
            ++mScriptStep;
            mScriptCounter = 0;
            int32_t aFrame = gGodFrameScripts[mScript][mScriptStep].mFrame;
            // A frame of -1 ends the script and brings the head back to frame 2. Every script
            // needs this closing entry, since nothing else stops mScriptStep from running past the
            // row.
            if (aFrame == -1) {
                mScript = -1;
                SetFrame(2);
            } else {
                SetFrame(aFrame);
            }
        }
    }
    // A fade takes 11 updates: ten steps reach 240 and the eleventh is capped at 255. The shortest
    // script step lasts 16 updates, so one fade is complete before the script asks for the next
    // frame.
    mFade = std::min(mFade + 24, 255);

    // While no script runs, one starts on average every 250 updates. A running script is not
    // interrupted. The step and counter are reset because they still hold values from the previous
    // script.
    if (Quib::RandomNumber() % 250 == 0 && mScript == -1) {
        mScript = Quib::RandomNumber() % kGodScriptCount;
        mScriptStep = 0;
        mScriptCounter = 0;
        SetFrame(gGodFrameScripts[mScript][0].mFrame);
    }

    if (theWidget != nullptr)
        theWidget->MarkDirty();

    // Jupiter alone throws a flash. mFlash is -1 while he waits and counts from 0 to 100 while the
    // flash flies. The throw is either steep, with an angle from 1.4 to 1.599, or flat, from 0.1
    // down to -0.099; the angle stays fixed for the whole flight.
    if (mGodIndex == 9) {
        if (mFlash == -1) {
            if (Quib::RandomNumber() % 400 == 0) {
                mFlash = 0;
                if (Quib::RandomNumber() % 2 == 0)
                    mFlashAngle = 1.4 + (Quib::RandomNumber() % 200) * 0.001;
                else
                    mFlashAngle = 0.1 - (Quib::RandomNumber() % 200) * 0.001;
            }
        } else if (++mFlash > 100) {
            mFlash = -1;
        }
    }

    if (mBubble != nullptr)
        mBubble->Update();
}

void God::Touch()
{
    if (mBubble != nullptr)
        mBubble->Touch();
}

Quib::Image* God::ImageFor(int32_t theImageId) const
{
    return mApp->GetImage(theImageId);
}

Quib::Image* God::HeadOf(int32_t theFrame) const
{
    // The clamp keeps a frame number outside 0 to 3 from asking for a head that does not exist.
    return mApp->GetComposedImage(mGodIndex, std::clamp(theFrame, 0, 3));
}

namespace {

// A picture at a place that may fall between pixels. At a whole pixel the plain blit draws the same
// picture as the filtered sub-pixel one, at a fraction of its cost.
void DrawAt(Quib::Graphics* g, Quib::Image* theImage, double x, double y, const Quib::Rect& theSource)
{
    // The test is made on the final position, with the translation of the graphics included. With
    // a whole translation, Cupid's height of 187.0 at tick 0 takes the plain blit, while 187.07 at
    // tick 1 needs the filtered one.
    double aScreenX = x + g->mTransX;
    double aScreenY = y + g->mTransY;
    if (aScreenX == std::floor(aScreenX) && aScreenY == std::floor(aScreenY))
        g->DrawImage(theImage, int32_t(std::floor(x)), int32_t(std::floor(y)), theSource);
    else
        g->DrawImageF(theImage, float(x), float(y), theSource);
}

// Draws the image turned by theAngle about (theCentreX, theCentreY) of itself; nothing without it.
// A turn that moves no corner by half a pixel is drawn as a plain blit: the picture is the same, and
// the software display's turned blit costs many times more (a god's head rests most of the time).
void DrawTurned(Quib::Graphics* g, Quib::Image* theImage, double x, double y, double theAngle, int32_t theCentreX,
                int32_t theCentreY, const Quib::Rect* theSource = nullptr)
{
    if (theImage == nullptr)
        return;
    // The turning centre is counted from the corner of the source rectangle, not of the whole
    // picture. This matters for pictures holding several rows, such as Jupiter's arm.
    const Quib::Rect aSource =
        theSource != nullptr ? *theSource : Quib::Rect(0, 0, theImage->GetWidth(), theImage->GetHeight());
    // The corner farthest from the centre moves the most, by about angle times distance. For a 120
    // by 160 picture turned about its middle that distance is 100, so an angle of 0.004 moves it
    // 0.4 pixels and is drawn plain, while 0.006 moves it 0.6 and is turned.
    double aReach = 0.0;
    for (int32_t aCornerX : {0, aSource.mWidth})
        for (int32_t aCornerY : {0, aSource.mHeight})
            aReach = std::max(aReach, std::hypot(double(aCornerX - theCentreX), double(aCornerY - theCentreY)));
    if (std::fabs(theAngle) * aReach < 0.5)
        DrawAt(g, theImage, x, y, aSource);
    else
        g->DrawImageRotatedF(theImage, float(x), float(y), theAngle, theCentreX, theCentreY, &aSource);
}

void DrawPlain(Quib::Graphics* g, Quib::Image* theImage, double x, double y)
{
    // Skipping a null picture here lets DrawScene pass on image lookups without checking them.
    if (theImage != nullptr)
        DrawAt(g, theImage, x, y, Quib::Rect(0, 0, theImage->GetWidth(), theImage->GetHeight()));
}

// The head turns by the sway about its middle.
void DrawHead(Quib::Graphics* g, Quib::Image* theHead, float x, float y, double theSway)
{
    // The head's size is read before DrawTurned can test for null, so callers must pass a real
    // picture; DrawFrame checks both heads first.
    DrawTurned(g, theHead, x, y, theSway, theHead->GetWidth() / 2, theHead->GetHeight() / 2);
}

// The slow, wandering swing of a second arm.
double LazySwing(double t)
{
    // The divisor drifts between 800 and 1600, so it cannot reach zero and the rhythm does not
    // repeat evenly. The angle stays within 0.075 radians either way.
    return 0.075 * std::sin(t / (1200.0 + 400.0 * std::sin(0.00125 * t)));
}

} // namespace

// During a fade the previous head is drawn solid and the current one over it at opacity mFade.
// Fading both would let the background shine through halfway. Both use the same sway, so their
// outlines stay together.
void God::DrawFrame(Quib::Graphics* g, float x, float y)
{
    Quib::Image* aCurrent = HeadOf(mFrame);
    if (aCurrent == nullptr)
        return;
    if (mFade >= 255) {
        DrawHead(g, aCurrent, x, y, mSway);
        return;
    }
    if (Quib::Image* aPrevious = HeadOf(mPreviousFrame))
        DrawHead(g, aPrevious, x, y, mSway);
    g->SetColorizeImages(true);
    g->SetColor(Quib::Color(255, 255, 255, mFade));
    DrawHead(g, aCurrent, x, y, mSway);
    g->SetColorizeImages(false);
}

// Composes the figure from back to front, so the order of the calls decides what covers what:
// Flora's and Diana's bodies are drawn over their heads, while in most scenes the head comes after
// the body. All motion is computed from mTick, so repeated draws between updates give the same
// picture.
void God::DrawScene(Quib::Graphics* g)
{
    const double t = mTick;
    const double aSwing = std::sin(0.01 * t);
    switch (mGodIndex) {
    case 0:
        if (mBubble != nullptr) {
            DrawTurned(g, ImageFor(IMAGE_CYCLOP_ARM1), 140, 280, 0.032 * aSwing, 7, 84);
            DrawTurned(g, ImageFor(IMAGE_CYCLOP_ARM2), -16, 244, -0.032 * aSwing, 118, 117);
            DrawPlain(g, ImageFor(IMAGE_CYCLOP_BODY), 40, 220);
            DrawFrame(g, 40.0f, float(221.0 + 2.0 * std::sin(0.005 * t)));
        } else {
            // The bare head is placed for the story portrait: (5, 50) plus the Cyclops's offset
            // (-5, -50) puts it exactly in the corner.
            DrawFrame(g, 5.0f, 50.0f);
        }
        break;
    case 1:
        DrawFrame(g, 10.0f, 170.0f);
        DrawTurned(g, ImageFor(IMAGE_FLORA_ARM1), 68, 286, 0.08 * aSwing, 0, 22);
        DrawPlain(g, ImageFor(IMAGE_FLORA_BODY), 10, 170);
        DrawTurned(g, ImageFor(IMAGE_FLORA_ARM2), 20, 302, 0.075 * std::sin(t / 300.0), 35, 4);
        break;
    case 2: {
        // The wings, body and head all take this y, so they rise and fall together by up to 7
        // pixels. The other bobbing scenes that share a y work the same way; a part given a fixed
        // height would come loose.
        double y = 187.0 + 7.0 * aSwing;
        if (Quib::Image* aWings = ImageFor(IMAGE_CUPID_WINGS)) {
            // Rows 1, 2, 1, 0 in turn, six updates each.
            int32_t aRow = (mTick / 6 + 1) % 4;
            // Ticks 0 to 5 give row 1, 6 to 11 row 2, 12 to 17 the value 3, which is folded back
            // to row 1, and 18 to 23 row 0. A full beat takes 24 updates, and the picture needs
            // just three rows.
            if (aRow == 3)
                aRow = 1;
            int32_t aRowHeight = aWings->GetHeight() / 3;
            g->SetColorizeImages(true);
            g->SetColor(Quib::Color::White);
            DrawAt(g, aWings, 10.0, y + 104.0, Quib::Rect(0, aRow * aRowHeight, aWings->GetWidth(), aRowHeight));
            g->SetColorizeImages(false);
        }
        DrawPlain(g, ImageFor(IMAGE_CUPID_BODY), 10, y);
        DrawFrame(g, 10.0f, float(y));
        break;
    }
    case 3: {
        double y = 187.0 + 7.0 * aSwing;
        DrawPlain(g, ImageFor(IMAGE_NEPTUNE_BODY), 0, y);
        // The arm's place is given relative to y, so its turning centre stays fixed to the bobbing
        // body.
        DrawTurned(g, ImageFor(IMAGE_NEPTUNE_ARM), 0, y + 65, 0.08 * aSwing, 77, 98);
        DrawFrame(g, 0.0f, float(y));
        break;
    }
    case 4: {
        double y = 221.0 + 2.0 * std::sin(0.0125 * t);
        DrawPlain(g, ImageFor(IMAGE_VENUS_SHELL), 10, y);
        DrawTurned(g, ImageFor(IMAGE_VENUS_ARM2), 24, y + 77, LazySwing(t), 34, 52);
        DrawTurned(g, ImageFor(IMAGE_VENUS_ARM1), 65, y + 121, 0.08 * aSwing, 3, 18);
        DrawPlain(g, ImageFor(IMAGE_VENUS_BODY), 10, y);
        DrawFrame(g, 10.0f, float(y));
        break;
    }
    case 5:
        DrawTurned(g, ImageFor(IMAGE_BACCHUS_ARM2), 20, 242, LazySwing(t), 85, 90);
        DrawTurned(g, ImageFor(IMAGE_BACCHUS_ARM1), 5, 180, 0.08 * aSwing, 120, 165);
        DrawPlain(g, ImageFor(IMAGE_BACCHUS_BODY), 5, 180);
        DrawFrame(g, 5.0f, 180.0f);
        break;
    case 6:
        DrawPlain(g, ImageFor(IMAGE_VULCAN_BODY), 10, 224);
        DrawTurned(g, ImageFor(IMAGE_VULCAN_ARM), 10, 365, 0.032 * aSwing, 100, 0);
        // Here the body is still and the head alone bobs, between 223 and 227.
        DrawFrame(g, 10.0f, float(225.0 + 2.0 * std::sin(0.005 * t)));
        break;
    case 7:
        DrawTurned(g, ImageFor(IMAGE_DIANE_ARM2), 38, 152, LazySwing(t), 53, 172);
        DrawTurned(g, ImageFor(IMAGE_DIANE_ARM1), 101, 325, 0.08 * aSwing, 3, 18);
        DrawFrame(g, 10.0f, 205.0f);
        DrawPlain(g, ImageFor(IMAGE_DIANE_BODY), 10, 205);
        break;
    case 8:
        DrawPlain(g, ImageFor(IMAGE_PROSERPINE_BODY), 0, 184);
        DrawFrame(g, 0.0f, 184.0f);
        DrawTurned(g, ImageFor(IMAGE_PROSERPINE_ARM1), 0, 184, 0.06 * std::sin(t / 130.0), 96, 176);
        break;
    case 9: {
        double y = 173.0 + 4.0 * std::sin(0.005 * t);
        if (Quib::Image* anArm = ImageFor(IMAGE_JUPITER_ARM1)) {
            // The upper row normally, the lower one (the hand thrown open) during a flash.
            int32_t aRowHeight = anArm->GetHeight() / 2;
            Quib::Rect aSource(0, mFlash >= 0 ? aRowHeight : 0, anArm->GetWidth(), aRowHeight);
            // The arm swings gently until a throw, then is held at the angle of the flash for as
            // long as it flies.
            double anAngle = mFlash >= 0 ? mFlashAngle : 0.08 * aSwing;
            DrawTurned(g, anArm, 123, y + 127, anAngle, 8, 23, &aSource);
        }
        if (mFlash >= 0) {
            // The flash moves 8 pixels per update along mFlashAngle - 0.75. The sine is subtracted
            // because screen y grows downwards: an angle of 1.5 sends it about 5.9 right and 5.5
            // up per update, while an angle of 0 sends it right and down.
            double a = mFlashAngle - 0.75;
            DrawTurned(g, ImageFor(IMAGE_JUPITER_FLASH), 123 + 8.0 * mFlash * std::cos(a),
                       y + 157 - 8.0 * mFlash * std::sin(a), mFlashAngle, 0, 0);
        }
        DrawTurned(g, ImageFor(IMAGE_JUPITER_ARM2), 2, y + 19, 0.1 * std::sin(t / 300.0), 97, 127);
        if (Quib::Image* aBody = ImageFor(IMAGE_JUPITER_BODY)) {
            DrawPlain(g, aBody, 0.0, y);
            // The body bobs; its row at the screen's bottom edge is repeated so no gap opens there.
            int32_t aHeight = mApp->mHeight;
            int32_t d = aHeight - int32_t(y);
            if (d > 0 && d < aBody->GetHeight())
                g->DrawImage(aBody, 0, aHeight - 1, Quib::Rect(0, d, aBody->GetWidth(), 1));
        }
        DrawFrame(g, 0.0f, float(y));
        break;
    }
    default:
        DrawPlain(g, ImageFor(IMAGE_STORYTAVIANSHOULDERS), 0, 0);
        DrawFrame(g, 0.0f, 0.0f);
        break;
    }
    // The bubble comes last so that no part of the figure covers it.
    if (mBubble != nullptr)
        mBubble->Draw(g);
}

// ---- Story panel ----------------------------------------------------------------------------------

StoryPanel::StoryPanel(GameApp* theApp, int32_t theSpeaker, int32_t theY, double theDelay, int32_t thePanelNumber)
    : mY(theY), mApp(theApp), mSpeaker(ClampGodIndex(theSpeaker)), mDelay(theDelay),
      mGod(new God(theApp, mSpeaker, nullptr, GREETING_IDLE)), mWorkImage(new Quib::MemoryImage(theApp)),
      mFrameImage(nullptr), mPanelNumber(thePanelNumber)
{
    // The scene is composed at 160 by 160 and later shrunk or stretched into a private copy of the
    // frame picture. The copy is needed because Draw clears and repaints it, which must not happen
    // to the shared picture. Without a frame picture mFrameImage stays null and the portrait is
    // left out, but the text bubble still appears.
    mWorkImage->Create(160, 160);
    if (Quib::Image* aFrame = theApp->GetImage(IMAGE_STORYFRAME))
        mFrameImage = theApp->CopyImage(aFrame);
}

StoryPanel::~StoryPanel()
{
    // The panel owns its god and both working pictures. Pictures obtained through GetImage are not
    // deleted here.
    delete mGod;
    delete mWorkImage;
    delete mFrameImage;
}

int32_t StoryPanel::GetFirstTextY() const
{
    // Centres one to three lines about mY + 63, with the 30 pixel step used in Draw: three lines
    // sit at 33, 63 and 93, two at 48 and 78, one at 63.
    int32_t aY = mY + 33;
    if (mLines.size() == 2)
        aY += 15;
    else if (mLines.size() == 1)
        aY += 30;
    return aY;
}

void StoryPanel::Draw(Quib::Graphics* g)
{
    if (mTime <= mDelay)
        return;
    // The panel reaches full opacity just under 0.5 after its delay (255 / 512), and the text
    // starts at 0.5, so the words come once the panel is solid.
    int32_t anAlpha = std::min(255, int32_t((mTime - mDelay) * 512.0));
    Quib::Image* aBackdrop = mApp->GetImage(IMAGE_STORYFRAMEBDROP);
    Quib::Image* aFrame = mApp->GetImage(IMAGE_STORYFRAME);
    if (mFrameImage != nullptr && aFrame != nullptr) {
        int32_t aFrameWidth = aFrame->GetWidth();
        int32_t aFrameHeight = aFrame->GetHeight();
        // Both pictures are composed afresh each time: a filtered stretch leaves some pixels a shade
        // short of opaque, and drawn over the last frame's they would build up draw by draw.
        {
            mWorkImage->ClearRect(Quib::Rect(0, 0, 160, 160));
            Quib::Graphics aWork(mWorkImage);
            if (aBackdrop != nullptr)
                aWork.DrawImageStretched(aBackdrop, Quib::Rect(0, 0, 160, 160),
                                         Quib::Rect(0, 0, aFrameWidth, aFrameHeight));
            // The backdrop is drawn before the translation and so fills the whole picture; the
            // offset shifts the figure alone.
            const Quib::Point& anOffset = gStoryPortraitOffsets[mSpeaker];
            aWork.Translate(anOffset.mX, anOffset.mY);
            mGod->DrawScene(&aWork);
        }
        {
            mFrameImage->ClearRect(Quib::Rect(0, 0, mFrameImage->GetWidth(), mFrameImage->GetHeight()));
            Quib::Graphics aFramed(mFrameImage);
            // The portrait is inset by one pixel on all sides and the frame is drawn over it
            // afterwards, so the frame covers the portrait's edges.
            aFramed.DrawImageStretched(mWorkImage, Quib::Rect(1, 1, aFrameWidth - 2, aFrameHeight - 2),
                                       Quib::Rect(0, 0, 160, 160));
            aFramed.DrawImage(aFrame, 0, 0);
        }
        if (anAlpha < 255) {
            g->SetColorizeImages(true);
            g->SetColor(Quib::Color(255, 255, 255, anAlpha));
        }
        // The hero stands on the right with his bubble on the left; the gods are the other way
        // round. The text centre below follows the same choice.
        g->DrawImage(mFrameImage, IsHero() ? 514 : 10, mY);
    }
    g->SetColorizeImages(true);
    // The bubble stops at 192, about three quarters opaque, so the background stays visible
    // through it even when the portrait is solid.
    g->SetColor(Quib::Color(255, 255, 255, std::min(anAlpha, 192)));
    if (IsHero())
        g->DrawImage(mApp->GetImage(IMAGE_BUBBLELEFT), 10, mY);
    else
        g->DrawImage(mApp->GetImage(IMAGE_BUBBLERIGHT), 128, mY);
    g->SetColorizeImages(false);

    if (mTime <= mDelay + 0.5)
        return;
    g->SetFont(mApp->GetFont(FONT_DIOGENES15));
    int32_t aTextY = GetFirstTextY();
    int32_t aTextX = IsHero() ? 240 : 396;
    // Lines appear one after another, 0.5 apart, each with its own fade. At s = 1.2 the first two
    // lines are solid and the third, with 0.2 left, has opacity 102. The loop can stop at the
    // first line whose time has not come, since later ones start later still.
    double s = mTime - mDelay - 0.5;
    for (const std::string& aLine : mLines) {
        if (s <= 0.0)
            break;
        DrawCentredText(aLine, g, aTextX, aTextY, std::min(255, int32_t(s * 512.0)));
        aTextY += 30;
        s -= 0.5;
    }
}

// The caller must set the font first, because both the measured width and the drawing depend on
// it. The colour is left changed on return. An odd width is rounded down when halved: 101 pixels
// start 50 to the left of x.
void DrawCentredText(const std::string& theText, Quib::Graphics* g, int32_t x, int32_t y, int32_t theAlpha)
{
    g->SetColor(Quib::Color(0, 0, 0, theAlpha));
    g->DrawString(theText, x - g->StringWidth(theText) / 2, y);
}
