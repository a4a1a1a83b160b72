// The more-games button: the ad's picture, its mouse-over picture fading in, its page on a click.
#include "framework/widgets/MoreGamesButton.h"

#include "framework/graphics/Graphics.h"
#include "framework/net/MoreGamesAd.h"
#include "framework/widgets/ControlSupport.h"

namespace Quib {

// Gives the ad's two pictures to the base button, which draws them with a fade, and listens to
// itself, so a release comes back here and opens the ad's page. The picture pointers are taken
// once, at construction; the address is read at each click.
MoreGamesButton::MoreGamesButton(MoreGamesAd* theAd) : ButtonWidget(0, this), mAd(theAd)
{
    if (mAd == nullptr || mAd->mImage == nullptr) {
        mDisabled = true;
        return;
    }
    mButtonImage = mAd->mImage;
    mOverImage = mAd->mOverImage;
    mFadeInSpeed = 0.08;
    mFadeOutSpeed = 0.08;
    mWantsHandCursor = true;
}

void MoreGamesButton::Draw(Graphics* g)
{
    if (mAd != nullptr && mAd->mImage != nullptr) {
        ButtonWidget::Draw(g);
        return;
    }
    g->SetColor(Color(0, 0, 0, 255));
    g->FillRect(0, 0, mWidth, mHeight);
}

void MoreGamesButton::OnButtonRelease(int)
{
    if (mAd == nullptr || mWidgetManager == nullptr)
        return;
    // Without an application behind the manager, the click does nothing.
    if (WidgetHost* anApp = AppOf(this))
        anApp->OpenURL(mAd->mUrl, false);
}

} // namespace Quib
