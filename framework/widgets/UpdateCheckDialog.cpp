// The update-check dialog: a moving progress strip while the check runs, then the follow-up.
#include "framework/widgets/UpdateCheckDialog.h"

#include "framework/graphics/Graphics.h"
#include "framework/net/InternetManager.h"
#include "framework/widgets/ControlSupport.h"

namespace Quib {

namespace {
// Scrolls a tiled strip while polling an update check, and replaces the waiting with one follow-up
// dialog when the check ends. Update drives this: it moves the strip, reads the status, and on an
// end state sets mUpdateCheckDone before choosing the follow-up. The status, the up-to-date answer
// and the queue pruning go through methods that ask the application's internet manager and have
// fixed answers when there is none.
constexpr int kTileWidth = 32;
constexpr int kStripHeight = 16;

std::string AppString(const char* theKey)
{
    // The global host is used because these strings are arguments to the base constructor, when
    // the dialog is not yet built and cannot be used to look up its application.
    return gWidgetHost != nullptr ? gWidgetHost->GetString(theKey) : std::string();
}

// A failed check must not claim the program is up to date. Its texts can come from the
// properties like the others; these stand in when they do not.
std::string FailedString(WidgetHost* theApp, const char* theKey, const char* theDefault)
{
    std::string aText = theApp->GetString(theKey);
    return aText.empty() ? std::string(theDefault) : aText;
}
} // namespace

UpdateCheckDialog::UpdateCheckDialog(Image* theComponentImage, Image* theButtonImage, Image* theProgressImage,
                                     int theId)
    : Dialog(theComponentImage, theButtonImage, theId, true, AppString("UPDATE_CHECK_TITLE"),
             AppString("UPDATE_CHECK_BODY"), AppString("DIALOG_BUTTON_CANCEL"), BUTTONS_FOOTER),
      mProgressImage(theProgressImage)
{ }

InternetManager* UpdateCheckDialog::GetInternetManager()
{
    WidgetHost* anApp = AppOf(this);
    return anApp != nullptr ? anApp->GetInternetManager() : nullptr;
}

int UpdateCheckDialog::GetUpdateCheckStatus()
{
    InternetManager* aManager = GetInternetManager();
    return aManager != nullptr ? aManager->GetUpdateCheckStatus() : CHECK_IDLE;
}

bool UpdateCheckDialog::IsUpToDate()
{
    InternetManager* aManager = GetInternetManager();
    // No manager counts as up to date, so a missing manager cannot lead to the new-version dialog.
    return aManager == nullptr || aManager->IsUpToDate();
}

void UpdateCheckDialog::PruneDownloadQueue()
{
    if (InternetManager* aManager = GetInternetManager())
        aManager->PruneDownloadQueue();
}

int UpdateCheckDialog::GetPreferredHeight(int theWidth)
{
    return Dialog::GetPreferredHeight(theWidth) + 32;
}

void UpdateCheckDialog::Update()
{
    // This advances mUpdateCount, which paces the strip just below.
    Widget::Update();
    // One pixel every third update makes a full 32-pixel cycle take 96 updates. The wrap is not
    // visible because the tiles repeat at that same width.
    if (!mUpdateCheckDone && mUpdateCount % 3 == 0) {
        mProgressOffset = (mProgressOffset + 1) % kTileWidth;
        MarkDirty();
    }
    if (mUpdateCheckDone)
        return;
    const int aStatus = GetUpdateCheckStatus();
    const bool aFailed = aStatus == CHECK_FAILED;
    const bool aFinished = aStatus == CHECK_FINISHED;
    if (!aFailed && !aFinished)
        return;
    // Set before any dialog is opened, and even when no application is found, so later updates
    // neither poll again nor open a second follow-up.
    mUpdateCheckDone = true;
    // Pruning comes before the IsUpToDate question below, and a failed check leaves the queue
    // alone.
    if (aFinished)
        PruneDownloadQueue();
    WidgetHost* anApp = AppOf(this);
    if (anApp == nullptr)
        return;
    Dialog* aFollowUp = nullptr;
    if (aFinished && !IsUpToDate()) {
        aFollowUp = anApp->DoDialog(mId + 10000, true, anApp->GetString("NEW_VERSION_TITLE"),
                                    anApp->GetString("NEW_VERSION_BODY"), "", BUTTONS_YES_NO);
    } else if (aFinished) {
        aFollowUp =
            anApp->DoDialog(mId + 20000, true, anApp->GetString("UP_TO_DATE_TITLE"),
                            anApp->GetString("UP_TO_DATE_BODY"), anApp->GetString("DIALOG_BUTTON_OK"), BUTTONS_FOOTER);
    } else {
        // Without an update server nothing was asked: say so rather than blame the connection.
        InternetManager* aManager = GetInternetManager();
        const bool aNoServer = aManager != nullptr && aManager->mNoUpdateServer;
        aFollowUp = anApp->DoDialog(
            mId + 20000, true, FailedString(anApp, "UPDATE_CHECK_FAILED_TITLE", "Update Check Failed"),
            aNoServer ? FailedString(anApp, "UPDATE_CHECK_NO_SERVER_BODY",
                                     "No update server is set for this copy of the game, so nothing was asked.")
                      : FailedString(anApp, "UPDATE_CHECK_FAILED_BODY", "The update check could not be completed."),
            anApp->GetString("DIALOG_BUTTON_OK"), BUTTONS_FOOTER);
    }
    // The application may build no dialog for the id.
    if (aFollowUp != nullptr)
        aFollowUp->Move(mX + 32, mY - 32);
}

void UpdateCheckDialog::Draw(Graphics* g)
{
    Dialog::Draw(g);
    const int* c = mContentInsets;
    const int x = c[0] + 24;
    const int y = mHeight - mProgressBottomMargin - c[3];
    // The strip keeps 24 pixels clear of the content insets on both sides, hence 48.
    const int w = mWidth - c[0] - c[2] - 48;
    if (mProgressImage != nullptr) {
        // The clip is set on a copy, so the frame drawn afterwards through g is not cut by it.
        Graphics aStrip(*g);
        aStrip.ClipRect(x, y, w, kStripHeight);
        // The extra tiles cover the gap that the leftward shift opens at the right. With w = 200,
        // k runs from 0 to 7: 256 pixels of tiles, still 225 at the largest offset of 31.
        for (int k = 0; k <= w / kTileWidth + 1; ++k)
            aStrip.DrawImage(mProgressImage, x + kTileWidth * k - mProgressOffset, y);
    }
    g->SetColor(Color(0, 0, 0, 255));
    g->DrawRect(x - 1, y - 1, w + 1, 17);
}

} // namespace Quib
