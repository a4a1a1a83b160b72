// The particle system.
#pragma once

class GameApp;

// Stands in until the particle library is built.
class GameParticles {
public:
    explicit GameParticles(GameApp* theApp) : mApp(theApp) {}
    GameApp* mApp;
};
