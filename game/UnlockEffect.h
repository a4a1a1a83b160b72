// The chains breaking and the lock falling away over a mystery puzzle's slot when it unlocks: a
// full-window, click-through widget that runs two particle effects for five seconds.
#pragma once

#include <cstdint>

#include "framework/widgets/Widget.h"

class GameApp;
class ParticleEmitter;

class UnlockEffectWidget : public Quib::Widget {
public:
    static constexpr int32_t kFrames = 500;

    // theX, theY: the centre of the slot; the caller sizes the widget to the window.
    UnlockEffectWidget(GameApp* theApp, int theX, int theY);
    ~UnlockEffectWidget() override;

    void Update() override;
    void Draw(Quib::Graphics* g) override;

    GameApp* mApp;
    ParticleEmitter* mChainEmitter; // owned
    ParticleEmitter* mLockEmitter;  // owned
    int32_t mFramesLeft = kFrames;
};
