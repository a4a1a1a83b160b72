// The mystery puzzle's unlock effect.
#include "game/UnlockEffect.h"

#include "framework/util/Random.h"
#include "game/GameApp.h"
#include "game/Particles.h"

namespace {

// Plays two particle effects near a given point, stepping them on each update until a frame count
// runs out and the widget hides itself. The emitters are made here from named library types and
// owned by the widget.
ParticleEmitter* MakeEmitter(GameApp* theApp, const char* theEmitter, const char* theParticle, int x, int y)
{
    ParticleLibrary* aLibrary = theApp->mParticles->mLibrary;
    return new ParticleEmitter(*theApp->mRandom, aLibrary->FindEmitterType(theEmitter),
                               aLibrary->FindParticleType(theParticle), Quib::Color::White, Vector3(x + 5, y - 20, 0.0),
                               gZeroVector);
}

} // namespace

UnlockEffectWidget::UnlockEffectWidget(GameApp* theApp, int theX, int theY)
    : mApp(theApp), mChainEmitter(MakeEmitter(theApp, "ShacklesBlownApart", "ChainLink", theX, theY)),
      mLockEmitter(MakeEmitter(theApp, "Lock", "Lock", theX, theY))
{
    // Clicks go through to the temple screen beneath.
    mMouseVisible = false;
    mHasHoles = true;
}

UnlockEffectWidget::~UnlockEffectWidget()
{
    delete mChainEmitter;
    delete mLockEmitter;
}

void UnlockEffectWidget::Update()
{
    Widget::Update();
    // Starting from 500, the first 499 updates step the emitters and the 500th hides the widget.
    if (--mFramesLeft == 0) {
        SetVisible(false);
        return;
    }
    // Updates after the end count on below zero and change nothing.
    if (mFramesLeft < 0)
        return;
    if (mChainEmitter->Update(*mApp->mRandom, 0.01))
        MarkDirty();
    if (mLockEmitter->Update(*mApp->mRandom, 0.01))
        MarkDirty();
}

void UnlockEffectWidget::Draw(Quib::Graphics* g)
{
    // Chains first, so the lock is painted over them.
    mChainEmitter->Draw(g, mApp->Is3DAccelerated());
    mLockEmitter->Draw(g, mApp->Is3DAccelerated());
}
