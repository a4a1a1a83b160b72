// GraphicsHost: the few services images, fonts and the display ask of the application they serve,
// so that the drawing code stands below the application and runs without one.
#pragma once

#include <cstdint>
#include <string>

namespace Platform {
class RegistryStore;
}

namespace Quib {

class MemoryImage;

// What the 3D capability test needs of its application: whether to run at all, the video memory
// it wants, and where the cached results live.
struct Test3DSettings {
    bool mAutoEnable = false;  // turn 3D on when the test passes
    bool mTest = false;        // run the test even when 3D is not turned on by it
    int32_t mMinVidMemory = 6; // megabytes
    int32_t mRecommendedVidMemory = 14;
    std::string mRegistryKeyPath;                 // the application's key; empty: no cached results
    Platform::RegistryStore* mRegistry = nullptr; // where that key lives; not owned
};

// Every operation has a harmless default, so that a host offers only what it has; an image,
// font or display made without a host behaves as the defaults say. The application object is
// the one real host (QuibApp).
class GraphicsHost {
public:
    virtual ~GraphicsHost();

    // The image registry: every memory image made for the host is listed from its construction
    // to its destruction, so that the host can drop their caches together. Removal also drops
    // the image's 3D data; Remove3DData drops it alone.
    virtual void AddMemoryImage(MemoryImage* theImage);
    virtual void RemoveMemoryImage(MemoryImage* theImage);
    virtual void Remove3DData(MemoryImage* theImage);

    // The additive clamp table: 512 bytes, entry i = min(i, 255). The default is a table of the
    // graphics code's own with the same contents.
    virtual const uint8_t* GetAdditiveClampTable();

    // Loads an image file (with its alpha companion) into a new image the caller owns; null
    // when nothing loads. The default loads nothing.
    virtual MemoryImage* LoadImageFile(const std::string& thePath);

    // A fatal error text for the player ("FATAL ERROR" box); the program goes on. The default
    // shows the box itself.
    virtual void ShowFatalError(const std::string& theErrorText);

    // The display's questions: a minimised window draws no 3D scene; the 3D capability test's
    // settings, and the word that it ran.
    virtual bool IsMinimized();
    virtual Test3DSettings Get3DTestSettings();
    virtual void On3DTestDone();

    // Demos: while one plays back, the 3D test's verdict comes from the recording; a string kept
    // in step is recorded or replaced by the recorded one (the default leaves it alone).
    virtual bool IsPlayingDemo();
    virtual void DemoSyncString(std::string* theString);
};

// A shared host with every default: what images, fonts and displays made without one use.
GraphicsHost* GetNullGraphicsHost();

// The application's host while an application object lives (null otherwise): what a font made
// without a host registers the images it makes with.
extern GraphicsHost* gGraphicsHost;

} // namespace Quib
