// The update-check dialog: a moving progress strip while the check runs, then the follow-up.
#pragma once

#include <cstdint>

#include "framework/widgets/Dialog.h"

namespace Quib {

class Graphics;
class Image;
class InternetManager;

// Modal, with one button (id + 2000) labelled with the "DIALOG_BUTTON_CANCEL" string. Each update
// step it polls the check; when the check ends it opens, once, the follow-up dialog at
// (mX + 32, mY - 32): id + 10000 (yes/no) when a newer version exists, id + 20000 (one button)
// when the program is up to date, and id + 20000 with the "UPDATE_CHECK_FAILED_*" texts when the
// check failed (never the "up to date" texts; "UPDATE_CHECK_NO_SERVER_BODY" when no update server
// is set). Closing both is the application's business.
class UpdateCheckDialog : public Dialog {
public:
    // The check's states as GetUpdateCheckStatus reports them.
    enum { CHECK_IDLE = 0, CHECK_PENDING = 1, CHECK_FINISHED = 2, CHECK_FAILED = 3 };

    bool mUpdateCheckDone = false;
    Image* mProgressImage = nullptr;    // one tile of the strip, repeated every 32 pixels; not owned
    int32_t mProgressOffset = 0;        // 0..31: how far the tiles have moved left
    int32_t mProgressBottomMargin = 66; // from the bottom content edge up to the strip's top

    UpdateCheckDialog(Image* theComponentImage, Image* theButtonImage, Image* theProgressImage, int theId);

    void Draw(Graphics* g) override;
    void Update() override;
    // The dialog's height + 32 (room for the strip).
    int GetPreferredHeight(int theWidth) override;

    // The check as seen from here: the application's internet manager (without one the check
    // stays idle). Tests and other hosts may override these.
    virtual int GetUpdateCheckStatus();
    virtual bool IsUpToDate();
    virtual void PruneDownloadQueue();
    // The application's internet manager; null when there is none.
    InternetManager* GetInternetManager();
};

} // namespace Quib
