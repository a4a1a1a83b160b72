// The studio layer's title and loading screen.
#include "studio/TitleScreen.h"

#include <cmath>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/HyperlinkWidget.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/DebugOutput.h"
#include "studio/ZoApp.h"

namespace {
// The order follows the TitleImage enum, whose values index mTitleImages.
const char* const kTitleImageNames[3] = {"loadinggraphic", "loadingbar", "loadingbarempty"};
}

ZoTitleScreen::ZoTitleScreen(const ZoTitleScreenInfo& theInfo) : mInfo(theInfo), mApp(theInfo.mApp)
{
    mStatusFont = new Quib::ImageFont(mApp, mInfo.mStatusFontFile);
    mLinkFont = new Quib::ImageFont(mApp, mInfo.mLinkFontFile);
    mPlayLink = new Quib::HyperlinkWidget(1, this);
    mPlayLink->mUnderlineSize = 0;
    mPlayLink->SetFont(mLinkFont);
    mPlayLink->SetVisible(false);
    mPlayLink->mTextColor = mInfo.mLinkColor;
    mPlayLink->mOverColor = mInfo.mLinkOverColor;
    for (int i = 0; i < 3; ++i) {
        std::string aPath = std::string("DiVedudoziv\\images\\") + kTitleImageNames[i];
        mTitleImages[i] = mApp->LoadImageFile(aPath);
        if (mTitleImages[i] == nullptr) {
            mApp->ShowFatalError("Failed to load " + aPath);
            // With the flag set, Update never marks the screen as loaded. The break leaves the
            // remaining entries null, so Draw tests each picture before using it.
            mApp->mLoadingFailed = true;
            mApp->Shutdown();
            break;
        }
        bool aPalette = mTitleImages[i]->ConvertToPalette();
        Platform::DebugOutput(std::string(kTitleImageNames[i]) +
                              (aPalette ? " - PALLETIZED!\r\n" : " - 32 Bit Only\r\n"));
    }
    // Gives the link its label and place before the first frame. During construction this runs
    // ZoTitleScreen's own PlaceLink; an override in a derived class takes effect from the next
    // update.
    Update();
}

ZoTitleScreen::~ZoTitleScreen()
{
    delete mPlayLink;
    delete mStatusFont;
    delete mLinkFont;
    for (Quib::MemoryImage* anImage : mTitleImages)
        delete anImage;
}

void ZoTitleScreen::AttachToManager(Quib::WidgetManager* theManager)
{
    Widget::AttachToManager(theManager);
    // The link is a widget of its own beside this one, so DetachFromManager must take it out as
    // well before the destructor deletes it.
    theManager->AddWidget(mPlayLink);
}

void ZoTitleScreen::DetachFromManager(Quib::WidgetManager* theManager)
{
    Widget::DetachFromManager(theManager);
    theManager->RemoveWidget(mPlayLink);
}

void ZoTitleScreen::Update()
{
    Widget::Update();
    if (mLoaded) {
        // The fade waits while 100 updates count mFadeDelay down. Each later update takes 1.4 from
        // 255, so the bar is gone after 183 of them; max stops the value at 0, which also ends the
        // redraws.
        if (mFadeDelay == 0 && mBarAlpha > 0) {
            mBarAlpha = std::max(0.0, mBarAlpha - 1.4);
            MarkDirty();
        }
        if (mFadeDelay > 0)
            --mFadeDelay;
        mPlayLink->SetVisible(true);
    } else if (mUpdateCount % 4 == 0) {
        mProgress = mApp->GetLoadingThreadProgress();
        // Full progress alone is not enough: the thread must have completed and nothing may have
        // failed. With progress at 1.0 but mLoaded still false, Draw shows the full bar.
        if (mProgress == 1.0 && mApp->mLoadingThreadCompleted && !mApp->mLoadingFailed) {
            mPlayLink->SetVisible(true);
            mLoaded = true;
            mProgress = 1.0;
        }
        MarkDirty();
    }
    // The label comes first because PlaceLink measures it.
    mPlayLink->mLabel = "CLICK HERE TO PLAY!";
    PlaceLink();
}

void ZoTitleScreen::PlaceLink()
{
    int aWidth = mLinkFont->StringWidth(mPlayLink->mLabel);
    // A label 200 wide gives a link 208 wide, from x = 216 to 424, centred on 320.
    mPlayLink->Resize(320 - (aWidth + 8) / 2, mInfo.mLinkY, aWidth + 8, 46);
}

std::string ZoTitleScreen::GetStatusText()
{
    return "";
}

void ZoTitleScreen::Draw(Quib::Graphics* g)
{
    Quib::MemoryImage* aBackground = mTitleImages[IMAGE_BACKGROUND];
    Quib::MemoryImage* aBar = mTitleImages[IMAGE_BAR];
    Quib::MemoryImage* anEmpty = mTitleImages[IMAGE_BAR_EMPTY];
    if (aBackground != nullptr)
        g->DrawImage(aBackground, 0, 0);
    if (aBar != nullptr) {
        int x = (mWidth - aBar->mWidth) / 2;
        int y = mInfo.mBarY;
        if (mProgress < 1.0) {
            if (anEmpty != nullptr)
                g->DrawImage(anEmpty, x, y);
            if (mProgress > 0) {
                // Half progress gives 20 + 166 = 186 columns.
                int aFilled = 20 + static_cast<int>(332 * mProgress);
                g->DrawImage(aBar, x, y, Quib::Rect(0, 0, aFilled, aBar->mHeight));
                // A soft edge: sixteen columns fading from opaque.
                Quib::Graphics anEdge(*g);
                anEdge.SetColorizeImages(true);
                // Alpha follows a quarter of a cosine wave: 255 at i = 0, 180 at i = 8, 24 at i =
                // 15. The second test keeps the source columns inside the picture.
                for (int i = 0; i < 16 && aFilled + i < aBar->mWidth; ++i) {
                    anEdge.SetColor(Quib::Color(255, 255, 255, static_cast<int>(std::cos(i * 0.0981746875) * 255)));
                    anEdge.DrawImage(aBar, x + aFilled + i, y, Quib::Rect(aFilled + i, 0, 1, aBar->mHeight));
                }
            }
        } else if (mLoaded && mInfo.mFadeBar) {
            // Once alpha is 0 nothing is drawn here, not even the empty bar, so the background
            // shows.
            if (mBarAlpha > 0) {
                Quib::Graphics aFaded(*g);
                aFaded.SetColorizeImages(true);
                aFaded.SetColor(Quib::Color(255, 255, 255, static_cast<int>(mBarAlpha)));
                aFaded.DrawImage(aBar, x, y);
            }
        } else {
            g->DrawImage(aBar, x, y);
        }
    }
    std::string aStatus = GetStatusText();
    if (!aStatus.empty()) {
        g->SetFont(mStatusFont);
        g->SetColor(Quib::Color(255, 255, 255, 255));
        g->DrawString(aStatus, 320 - mStatusFont->StringWidth(aStatus) / 2, mInfo.mLinkY + 5);
    }
}

void ZoTitleScreen::OnButtonRelease(int theId)
{
    if (theId != 1)
        return;
    // Tested at the click, so the game is entered only when its folders accept files. For the
    // dialog below, ZoApp::OnButtonRelease sets mQuitRequested.
    if (mApp->WriteProbe()) {
        mApp->TitleScreenDone();
        return;
    }
    Quib::Dialog* aDialog = mApp->DoDialog(DIALOG_CANNOT_WRITE, true, "Sorry...",
                                           "This game cannot be run with a Guest or Limited User account.\nOnly "
                                           "the computer Administrator can grant access.",
                                           "QUIT", Quib::BUTTONS_FOOTER);
    mApp->CenterWidget(aDialog);
}
