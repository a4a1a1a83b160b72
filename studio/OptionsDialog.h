// The studio layer's options dialog (id 2): volume sliders, four check boxes, buttons for hints,
// credits, updates and web links; the game derives its own from it.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/widgets/CheckboxListener.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/SliderListener.h"

namespace Quib {
class Checkbox;
class DialogButton;
class Slider;
} // namespace Quib

class ZoApp;

struct ZoOptionsInfo {
    ZoApp* mApp = nullptr;
    int32_t mDialogImage = 0;
    int32_t mButtonImage = 0;
    int32_t mSliderTrackImage = 0;
    int32_t mSliderThumbImage = 0;
    int32_t mCheckboxImage = 0;
    int32_t mCheckboxCheckedImage = 0;
    int32_t mLinesFont = 0;
    int32_t mHeaderFont = 0;
    int32_t mButtonFont = 0;
    int32_t mSliderSound = 0;
    int32_t mClickSound = 0;
    bool mShowResetHints = false;
};

class ZoOptionsDialog : public Quib::Dialog, public Quib::SliderListener, public Quib::CheckboxListener {
public:
    enum ControlId : int32_t {
        ID_UPDATE = 0,
        ID_RESET_HINTS = 2,
        ID_CREDITS = 3,
        ID_MUSIC = 4,
        ID_SFX = 5,
        ID_FULLSCREEN = 6,
        ID_CUSTOM_CURSORS = 7,
        ID_HINTS = 8,
        ID_3D = 9,
        ID_FIRST_LINK = 100,
    };

    int32_t mSampleStamp = 0;
    ZoOptionsInfo mInfo;
    ZoApp* mApp = nullptr;
    Quib::Slider* mMusicSlider = nullptr; // the controls are owned
    Quib::Slider* mSfxSlider = nullptr;
    Quib::Checkbox* mFullscreenCheckbox = nullptr;
    Quib::Checkbox* m3DCheckbox = nullptr;
    Quib::Checkbox* mCustomCursorsCheckbox = nullptr;
    Quib::Checkbox* mHintsCheckbox = nullptr;
    Quib::DialogButton* mResetHintsButton = nullptr; // null unless asked for
    Quib::DialogButton* mCreditsButton = nullptr;
    Quib::DialogButton* mUpdateButton = nullptr;
    std::vector<Quib::DialogButton*> mLinkButtons;

    explicit ZoOptionsDialog(const ZoOptionsInfo& theInfo);
    ~ZoOptionsDialog() override;

    void AttachToManager(Quib::WidgetManager* theManager) override;
    void DetachFromManager(Quib::WidgetManager* theManager) override;
    void OrderChanged() override;
    void Resize(int theX, int theY, int theWidth, int theHeight) override;
    int GetPreferredHeight(int theWidth) override;
    void SetColor(int theIndex, const Quib::Color& theColor) override;
    void Draw(Quib::Graphics* g) override;
    // Cannot be dragged.
    void MouseDown(int x, int y, int theClickCount) override;
    void MouseDrag(int x, int y) override;
    void OnButtonPress(int theId) override;
    void OnButtonRelease(int theId) override;
    void OnSliderValueChanged(int theId, double theValue) override;
    void OnCheckboxToggled(int theId, bool theChecked) override;

    // The link buttons' address when the properties give none.
    static const char* const kDefaultLinkUrl;
    static const char* const kDefaultLinkText;

protected:
    // Every child control, in the order they join the manager.
    std::vector<Quib::Widget*> Children() const;
};

// The studio layer's credits dialog (id 3): two headed groups of names and a last line.
struct ZoCreditsInfo {
    ZoApp* mApp = nullptr;
    int32_t mDialogImage = 0;
    int32_t mButtonImage = 0;
    int32_t mHeadingFont = 0;
    int32_t mNameFont = 0;
    int32_t mLastLineFont = 0;
    int32_t mButtonFont = 0;
    Quib::Color mHeadingColor;
    Quib::Color mNameColor;
    Quib::Color mLastLineColor;
    std::string mLines[7];
    int32_t mClickSound = 0;
};

class ZoCreditsDialog : public Quib::Dialog {
public:
    ZoApp* mApp = nullptr;
    ZoCreditsInfo mInfo;

    explicit ZoCreditsDialog(const ZoCreditsInfo& theInfo);

    int GetPreferredHeight(int theWidth) override;
    void Update() override;
    void OnButtonPress(int theId) override;
    void Draw(Quib::Graphics* g) override;

    // The fixed line under the makers: the project's home page when the build names one, else the
    // libraries every game on this layer is built on.
    static const char* const kStudioLine;
};
