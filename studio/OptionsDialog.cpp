// The studio layer's options and credits dialogs.
#include "studio/OptionsDialog.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/Checkbox.h"
#include "framework/widgets/DialogButton.h"
#include "framework/widgets/Slider.h"
#include "framework/widgets/WidgetManager.h"
#include "studio/ZoApp.h"

// Runs the options dialog and draws the credits. The options constructor makes the controls from
// the application's current settings, Children lists them for attaching, ordering and deleting,
// and Resize places them in the manager's coordinates. Input comes back through the listener
// methods by control id: volumes and the hints setting go to ZoApp at once, while the other
// checkboxes just keep their state in the widget. The credits dialog has no controls of its own
// and draws a fixed table of centered lines.
const char* const ZoOptionsDialog::kDefaultLinkUrl = "https://tesselon.invalid/";
const char* const ZoOptionsDialog::kDefaultLinkText = "Visit Tesselon's Home";

namespace {

std::string Upper(std::string theText)
{
    // Works byte by byte. The cast is needed because toupper is undefined for negative values
    // other than EOF.
    for (char& c : theText)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return theText;
}

// theFormat must hold exactly one int conversion: "OptionsLinkText%d" with 3 gives
// "OptionsLinkText3". Results longer than 63 characters are cut.
std::string Numbered(const char* theFormat, int theIndex)
{
    char aKey[64];
    std::snprintf(aKey, sizeof(aKey), theFormat, theIndex);
    return aKey;
}

} // namespace

// The base is built before mInfo and mApp exist, so its arguments are read from theInfo.
ZoOptionsDialog::ZoOptionsDialog(const ZoOptionsInfo& theInfo)
    : Dialog(theInfo.mApp->GetImage(theInfo.mDialogImage), theInfo.mApp->GetImage(theInfo.mButtonImage), DIALOG_OPTIONS,
             true, "OPTIONS", "", "DONE", Quib::BUTTONS_FOOTER),
      mInfo(theInfo), mApp(theInfo.mApp)
{
    // Dated 100 updates back, so the first move of the effects slider passes the test for more
    // than 50 and is heard at once.
    mSampleStamp = mUpdateCount - 100;
    SetButtonFont(mApp->GetFont(mInfo.mButtonFont));
    SetHeaderFont(mApp->GetFont(mInfo.mHeaderFont));
    SetLinesFont(mApp->GetFont(mInfo.mLinesFont));

    Quib::Image* aButtonImage = mApp->GetImage(mInfo.mButtonImage);
    auto aMakeButton = [&](int theId, const std::string& theLabel) {
        auto* aButton = new Quib::DialogButton(aButtonImage, theId, this);
        aButton->mLabel = theLabel;
        aButton->SetFont(mApp->GetFont(mInfo.mButtonFont));
        return aButton;
    };
    // Otherwise the pointer stays null, and each use of this button has to check for it.
    if (mInfo.mShowResetHints)
        mResetHintsButton = aMakeButton(ID_RESET_HINTS, "RESET HINTS");
    mCreditsButton = aMakeButton(ID_CREDITS, "CREDITS");

    // The property decides the number of links; without it there is one, or none when mNoVenLink
    // is set.
    int aLinks = mApp->GetInteger("NumOptionsLinks", mApp->mNoVenLink ? 0 : 1);
    aLinks = std::clamp(aLinks, 0, 99); // a property must not make the dialog taller than any screen
    for (int i = 0; i < aLinks; ++i) {
        std::string aText = mApp->GetString(Numbered("OptionsLinkText%d", i), kDefaultLinkText);
        // The id carries the link's index, from which OnButtonRelease finds the matching URL. At
        // most 99 links keep the ids inside the range of 100 tested there.
        mLinkButtons.push_back(aMakeButton(ID_FIRST_LINK + i, Upper(aText)));
    }

    Quib::Image* aTrack = mApp->GetImage(mInfo.mSliderTrackImage);
    Quib::Image* aThumb = mApp->GetImage(mInfo.mSliderThumbImage);
    mMusicSlider = new Quib::Slider(aTrack, aThumb, ID_MUSIC, this);
    mMusicSlider->SetValue(mApp->GetMusicVolume());
    mSfxSlider = new Quib::Slider(aTrack, aThumb, ID_SFX, this);
    mSfxSlider->SetValue(mApp->GetSfxVolume());

    Quib::Image* aBox = mApp->GetImage(mInfo.mCheckboxImage);
    Quib::Image* aChecked = mApp->GetImage(mInfo.mCheckboxCheckedImage);
    mFullscreenCheckbox = new Quib::Checkbox(aBox, aChecked, ID_FULLSCREEN, this);
    m3DCheckbox = new Quib::Checkbox(aBox, aChecked, ID_3D, this);
    mCustomCursorsCheckbox = new Quib::Checkbox(aBox, aChecked, ID_CUSTOM_CURSORS, this);
    mHintsCheckbox = new Quib::Checkbox(aBox, aChecked, ID_HINTS, this);
    // Two boxes show the opposite of what the player might expect from the setting: fullscreen is
    // the negation of mIsWindowed, and the hints box is checked when hints are off.
    mFullscreenCheckbox->SetChecked(!mApp->mIsWindowed, true);
    m3DCheckbox->SetChecked(mApp->Is3DAccelerated(), false);
    mCustomCursorsCheckbox->SetChecked(mApp->mCustomCursorsEnabled, true);
    mHintsCheckbox->SetChecked(mApp->AreHintsDisabled(), true);

    // Made even when mDontUpdate is set; Resize then gives it no place and GetPreferredHeight no
    // row.
    mUpdateButton = aMakeButton(ID_UPDATE, "CHECK FOR UPDATES");
}

// Deletes what Children lists, so a new control has to be added there or it is neither freed nor
// attached.
ZoOptionsDialog::~ZoOptionsDialog()
{
    for (Quib::Widget* aChild : Children())
        delete aChild;
}

// The one list behind attaching, detaching, ordering and deleting. Apart from the optional reset
// button, everything in it exists once the constructor is done.
std::vector<Quib::Widget*> ZoOptionsDialog::Children() const
{
    std::vector<Quib::Widget*> aChildren = {mMusicSlider,           mSfxSlider,     mFullscreenCheckbox,
                                            mCustomCursorsCheckbox, mHintsCheckbox, m3DCheckbox};
    if (mResetHintsButton != nullptr)
        aChildren.push_back(mResetHintsButton);
    aChildren.push_back(mCreditsButton);
    aChildren.push_back(mUpdateButton);
    for (Quib::DialogButton* aButton : mLinkButtons)
        aChildren.push_back(aButton);
    return aChildren;
}

void ZoOptionsDialog::AttachToManager(Quib::WidgetManager* theManager)
{
    Dialog::AttachToManager(theManager);
    // The controls join the manager as widgets beside the dialog, not inside it, so they need
    // adding here and raising in OrderChanged.
    for (Quib::Widget* aChild : Children())
        theManager->AddWidget(aChild);
}

void ZoOptionsDialog::DetachFromManager(Quib::WidgetManager* theManager)
{
    Dialog::DetachFromManager(theManager);
    for (Quib::Widget* aChild : Children())
        theManager->RemoveWidget(aChild);
}

void ZoOptionsDialog::OrderChanged()
{
    Dialog::OrderChanged();
    // Without a manager there is no order to restore.
    if (mWidgetManager == nullptr)
        return;
    for (Quib::Widget* aChild : Children())
        mWidgetManager->PutInFront(aChild, this);
}

int ZoOptionsDialog::GetPreferredHeight(int theWidth)
{
    (void)theWidth;
    // Must agree with the rows in Resize, which are 36 apart. One link with the update row gives
    // 356 + 36 + 36 = 428.
    int aHeight = 356 + 36 * static_cast<int>(mLinkButtons.size());
    if (!mApp->mDontUpdate)
        aHeight += 36;
    return aHeight;
}

// Since the controls are placed in the manager's coordinates, each position adds the dialog's own
// x and y. Moving the dialog therefore has to go through here to take them along.
void ZoOptionsDialog::Resize(int theX, int theY, int theWidth, int theHeight)
{
    Dialog::Resize(theX, theY, theWidth, theHeight);
    const int x = theX;
    const int y = theY;
    const int w = theWidth;
    const int aLeft = mContentInsets[0];
    const int aRight = mContentInsets[2];
    Quib::Image* aBox = mApp->GetImage(mInfo.mCheckboxImage);
    Quib::Image* aButtonImage = mApp->GetImage(mInfo.mButtonImage);
    // A missing image gives a size of 0 instead of a crash; the control then has no area.
    const int cw = aBox != nullptr ? aBox->mWidth : 0;
    const int ch = aBox != nullptr ? aBox->mHeight : 0;
    const int bh = aButtonImage != nullptr ? aButtonImage->mHeight : 0;

    mMusicSlider->Resize(x + 152, y + 93, w - 224, 36);
    mSfxSlider->Resize(x + 152, y + 125, w - 224, 36);
    mFullscreenCheckbox->Resize(x + 64, y + 159, cw, ch);
    mCustomCursorsCheckbox->Resize(x + 192, y + 159, cw, ch);
    mHintsCheckbox->Resize(x + 64, y + 159 + ch, cw, ch);
    // Takes its place and size from the hints checkbox, which must therefore be placed first.
    m3DCheckbox->Layout(Quib::LAYOUT_SAME_LEFT | Quib::LAYOUT_BELOW | Quib::LAYOUT_SAME_WIDTH |
                            Quib::LAYOUT_SAME_HEIGHT,
                        mHintsCheckbox);

    const int aRowWidth = w - aLeft - aRight;
    if (mResetHintsButton != nullptr) {
        // Whole-number halves: an odd row width leaves one pixel free at the right.
        int aHalf = aRowWidth / 2;
        mResetHintsButton->Resize(x + aLeft, y + 248, aHalf, bh);
        mCreditsButton->Resize(x + aLeft + aHalf, y + 248, aHalf, bh);
    } else {
        mCreditsButton->Resize(x + aLeft, y + 248, aRowWidth, bh);
    }
    // The top of the row above the links, not of the first link. With the update row it becomes
    // 284 and the links start at 320; without it they start at 284.
    int aLinksTop = y + 248;
    if (!mApp->mDontUpdate) {
        mUpdateButton->Resize(x + aLeft, y + 284, aRowWidth, bh);
        aLinksTop = y + 284;
    }
    for (size_t i = 0; i < mLinkButtons.size(); ++i)
        mLinkButtons[i]->Resize(x + aLeft, aLinksTop + 36 * static_cast<int>(i + 1), aRowWidth, bh);
}

void ZoOptionsDialog::SetColor(int theIndex, const Quib::Color& theColor)
{
    Dialog::SetColor(theIndex, theColor);
    // Color 3 of the dialog is the label color of the buttons in it, their color 0; other indices
    // concern the dialog alone.
    if (theIndex != 3)
        return;
    if (mResetHintsButton != nullptr)
        mResetHintsButton->SetColor(0, theColor);
    mCreditsButton->SetColor(0, theColor);
    mUpdateButton->SetColor(0, theColor);
    for (Quib::DialogButton* aButton : mLinkButtons)
        aButton->SetColor(0, theColor);
}

void ZoOptionsDialog::Draw(Quib::Graphics* g)
{
    Dialog::Draw(g);
    EnsureFonts();
    g->SetFont(mLinesFont);
    g->SetColor(GetColor(1));
    g->DrawString("Music", 72, 117);
    g->DrawString("Sound Fx", 72, 149);
    const std::pair<Quib::Checkbox*, const char*> kLabels[] = {
        {mFullscreenCheckbox, "Fullscreen"},
        {mCustomCursorsCheckbox, "Custom Cursors"},
        {mHintsCheckbox, "Disable Hints and Tooltips"},
        {m3DCheckbox, "Hardware Acceleration"},
    };
    for (const auto& [aBox, aLabel] : kLabels)
        g->DrawString(aLabel, aBox->mX - mX + 32, aBox->mY - mY + 20);
}

// Does not pass the press on to Dialog::MouseDown, so the base's own handling does not run.
// MouseDrag does the same for drags.
void ZoOptionsDialog::MouseDown(int x, int y, int theClickCount)
{
    (void)x, (void)y, (void)theClickCount;
}

void ZoOptionsDialog::MouseDrag(int x, int y)
{
    (void)x, (void)y;
}

void ZoOptionsDialog::OnButtonPress(int theId)
{
    Dialog::OnButtonPress(theId);
    mApp->PlaySample(mInfo.mClickSound);
}

void ZoOptionsDialog::OnButtonRelease(int theId)
{
    Dialog::OnButtonRelease(theId);
    // The URL is looked up at the click by the same index as the label: the id ID_FIRST_LINK + 3
    // reads "OptionsLinkURL3".
    if (theId >= ID_FIRST_LINK && theId < ID_FIRST_LINK + 100) {
        mApp->OpenURL(mApp->GetString(Numbered("OptionsLinkURL%d", theId - ID_FIRST_LINK), kDefaultLinkUrl), false);
    } else if (theId == ID_UPDATE) {
        mApp->StartUpdateCheck();
    } else if (theId == ID_RESET_HINTS && mResetHintsButton != nullptr) {
        mApp->ResetHints();
        // Hints can be reset once per dialog; the half-transparent label below shows that the
        // button is spent.
        mResetHintsButton->SetDisabled(true);
        if (Quib::Color* aTheme = mApp->GetThemeColor(3)) {
            // A copy, because aTheme points at the application's shared color and changing its
            // alpha there would reach other users of it.
            Quib::Color aColor = *aTheme;
            aColor.mAlpha = 128;
            mResetHintsButton->SetColor(0, aColor);
        }
    } else if (theId == ID_CREDITS) {
        mApp->ShowCredits();
    }
}

void ZoOptionsDialog::OnSliderValueChanged(int theId, double theValue)
{
    if (theId == ID_MUSIC) {
        mApp->SetMusicVolume(theValue);
    } else if (theId == ID_SFX) {
        mApp->SetSfxVolume(theValue);
        // A drag sends many changes, so the sample plays only when more than 50 updates have
        // passed since the last one. The volume is set first, so the sample is heard at the new
        // level.
        if (mUpdateCount - mSampleStamp > 50) {
            mApp->PlaySample(mInfo.mSliderSound);
            mSampleStamp = mUpdateCount;
        }
    }
}

void ZoOptionsDialog::OnCheckboxToggled(int theId, bool theChecked)
{
    // Leaving fullscreen is refused when mForceFullscreen is set: the player gets a message and
    // the box is checked again. Other changes of this box need no action here.
    if (theId == ID_FULLSCREEN && !theChecked && mApp->mForceFullscreen) {
        mApp->DoDialog(DIALOG_NO_WINDOWED, true, "No Windowed Mode",
                       "Windowed mode is only available if your desktop is running in either 16 bit or 32 bit color "
                       "mode, which it is not.",
                       "OK", Quib::BUTTONS_FOOTER);
        mFullscreenCheckbox->SetChecked(true, true);
    } else if (theId == ID_HINTS) {
        // The box says "Disable", so checked is passed on as disabled without negation.
        mApp->SetHintsDisabled(theChecked);
    } else if (theId == ID_3D && theChecked) {
        // Checked only when turning acceleration on. Without support the box is cleared again; a
        // card that is merely not recommended gets a warning and the box stays checked.
        if (!mApp->Is3DSupported()) {
            m3DCheckbox->SetChecked(false, true);
            Quib::Dialog* aDialog = mApp->DoDialog(
                DIALOG_3D_MESSAGE, true, "Not supported",
                "Hardware Acceleration cannot be enabled on this computer.\nYour video card does not meet the minimum "
                "requirements for this game.",
                "OK", Quib::BUTTONS_FOOTER);
            mApp->CenterWidget(aDialog);
        } else if (!mApp->Is3DRecommended()) {
            Quib::Dialog* aDialog = mApp->DoDialog(
                DIALOG_3D_MESSAGE, true, "WARNING",
                "Your video card may not fully support this feature.\nIf you experience slower performance, please "
                "disable Hardware Acceleration.",
                "OK", Quib::BUTTONS_FOOTER);
            mApp->CenterWidget(aDialog);
        }
    }
}

// ---- Credits ---------------------------------------------------------------------------------------------

// The build names the home page (TESSELON_HOME_PAGE); one built without a home page names the
// libraries every game on this layer is built on instead.
#ifndef TESSELON_HOME_PAGE
#define TESSELON_HOME_PAGE ""
#endif
const char* const ZoCreditsDialog::kStudioLine =
    TESSELON_HOME_PAGE[0] != '\0' ? TESSELON_HOME_PAGE : "Made with SDL2, libpng, libjpeg, zlib and Tremor";

ZoCreditsDialog::ZoCreditsDialog(const ZoCreditsInfo& theInfo)
    : Dialog(theInfo.mApp->GetImage(theInfo.mDialogImage), theInfo.mApp->GetImage(theInfo.mButtonImage), DIALOG_CREDITS,
             true, "", "", "DONE", Quib::BUTTONS_FOOTER),
      mApp(theInfo.mApp), mInfo(theInfo)
{
    // Draw takes index 1 as the top from which it measures its lines, so changing it moves the
    // whole text.
    mContentInsets[0] = 36;
    mContentInsets[1] = 36;
    mContentInsets[2] = 36;
    mContentInsets[3] = 20;
    SetButtonFont(mApp->GetFont(mInfo.mButtonFont));
}

int ZoCreditsDialog::GetPreferredHeight(int theWidth)
{
    (void)theWidth;
    // With the top inset of 36 the last baseline falls at 36 + 254 = 290, which leaves 106 pixels
    // below it for the footer button.
    return 396;
}

void ZoCreditsDialog::Update()
{
    Dialog::Update();
    // Asks for a redraw at every update, not just after a change.
    MarkDirty();
}

void ZoCreditsDialog::OnButtonPress(int theId)
{
    Dialog::OnButtonPress(theId);
    mApp->PlaySample(mInfo.mClickSound);
}

void ZoCreditsDialog::Draw(Quib::Graphics* g)
{
    Dialog::Draw(g);
    const int T = mContentInsets[1];
    struct Line {
        int mBaseLine;
        int mFont;
        const Quib::Color* mColor;
        std::string mText;
    };
    // Baselines are 22 apart within a group and 40 apart between groups. The table reads mLines 0
    // to 6, so the info must supply seven entries, empty ones included. The colors are pointers
    // into mInfo, which outlives the table.
    const Line kLines[] = {
        {T + 20, mInfo.mHeadingFont, &mInfo.mHeadingColor, "Developed by"},
        {T + 42, mInfo.mNameFont, &mInfo.mNameColor, mInfo.mLines[0]},
        {T + 64, mInfo.mNameFont, &mInfo.mNameColor, mInfo.mLines[1]},
        {T + 86, mInfo.mNameFont, &mInfo.mNameColor, mInfo.mLines[2]},
        {T + 108, mInfo.mNameFont, &mInfo.mNameColor, kStudioLine},
        {T + 148, mInfo.mHeadingFont, &mInfo.mHeadingColor, "Many thanks to"},
        {T + 170, mInfo.mNameFont, &mInfo.mNameColor, mInfo.mLines[3]},
        {T + 192, mInfo.mNameFont, &mInfo.mNameColor, mInfo.mLines[4]},
        {T + 214, mInfo.mNameFont, &mInfo.mNameColor, mInfo.mLines[5]},
        {T + 254, mInfo.mLastLineFont, &mInfo.mLastLineColor, mInfo.mLines[6]},
    };
    for (const Line& aLine : kLines) {
        Quib::ImageFont* aFont = mApp->GetFont(aLine.mFont);
        // A skipped line leaves its gap, since the baselines are fixed and the lines below do not
        // move up.
        if (aLine.mText.empty() || aFont == nullptr)
            continue;
        g->SetFont(aFont);
        g->SetColor(*aLine.mColor);
        DrawCenteredText(g, aLine.mBaseLine, aLine.mText);
    }
}
