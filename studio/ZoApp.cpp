// The studio application layer: pause counting, its dialogs, the update check, the write probe,
// the hint switch, the saved-game check, and the loaders of a game's resource lists.
#include "studio/ZoApp.h"

#include <cstdio>
#include <thread>

#include "framework/graphics/FontData.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/net/InternetManager.h"
#include "framework/sound/MusicInterface.h"
#include "framework/sound/SoundManager.h"
#include "framework/util/Buffer.h"
#include "framework/util/Random.h"
#include "framework/widgets/Checkbox.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/Widget.h"
#include "platform/DebugOutput.h"
#include "platform/Files.h"
#include "studio/OptionsDialog.h"

// ---- Saved-game check ----------------------------------------------------------------------------

ZoSaveCheck::ZoSaveCheck(ZoApp* theApp, int theExpected) : mApp(theApp), mExpected(theExpected) { }

// Compares only the first four bytes of the mode's save file with mExpected; the rest of the file
// is not examined. A file that is absent or cannot be read counts as invalid.
bool ZoSaveCheck::IsValidSave(int theMode)
{
    char aName[64];
    std::snprintf(aName, sizeof(aName), "Players//save%d.dat", theMode);
    if (!mApp->FileExists(aName))
        return false;
    Quib::Buffer aBuffer;
    if (!mApp->ReadBufferFromFile(aName, &aBuffer))
        return false;
    // Bytes missing from a short file read as 0.
    const uint8_t* aData = aBuffer.GetData();
    uint32_t aWord = 0;
    // The lowest byte comes first, whatever the machine's own byte order: a file holding just the
    // bytes 5 and 1 gives 5 + 256 = 261.
    for (int i = 0; i < 4 && i < aBuffer.GetByteSize(); ++i)
        aWord |= static_cast<uint32_t>(aData[i]) << (8 * i);
    return static_cast<int32_t>(aWord) == mExpected;
}

// ---- Construction ----------------------------------------------------------------------------------

ZoApp::ZoApp()
{
    mMusicVolume = 0.595;
    mSfxVolume = 0.85;
    mProdName = "RovuViriRuVudo";
    mTitle = "Rovu Viri Ru Vudo" + mProductVersion;
    mRegKey = "Venmoor\\RovuViriRuVudo";
    mAutoEnable3D = true;
    mRandom = new Quib::MersenneTwister();
}

ZoApp::~ZoApp()
{
    // The loading thread may still fill the lists: it must be done before they go.
    WaitForLoadingThread();
    delete mSaveCheck;
    // The cursor entries are cleared, not deleted: ApplyCursorImages takes its pictures from
    // mImages, and the next loop deletes those.
    for (Quib::Image*& aCursor : mCustomCursors)
        aCursor = nullptr;
    for (Quib::MemoryImage* anImage : mImages)
        delete anImage;
    mImages.clear();
    for (Quib::ImageFont* aFont : mFonts)
        delete aFont;
    mFonts.clear();
    delete mRandom;
}

Quib::AppStatus ZoApp::Init()
{
    // Created before the base Init, so it exists even when that fails; the destructor frees it
    // either way. The expected value is copied here, so a later change to mSaveCheckValue does not
    // reach the check.
    mSaveCheck = new ZoSaveCheck(this, mSaveCheckValue);
    Quib::AppStatus aStatus = QuibApp::Init();
    if (aStatus != Quib::AppStatus::Ok)
        return aStatus;
    mNoVenLink = GetBoolean("NoVenLink", false);
    return aStatus;
}

void ZoApp::SeedRandomSources(uint32_t theSeed)
{
    mRandom->Seed(theSeed);
    QuibApp::SeedRandomSources(theSeed);
}

void ZoApp::UpdateFrames()
{
    QuibApp::UpdateFrames();
    // OnButtonRelease only sets the flag. Shutting down here, after the base class has updated its
    // frames, keeps it out of the middle of a dialog's button handling.
    if (mQuitRequested)
        Shutdown();
}

void ZoApp::LoadingThreadCompleted()
{
    // Cursor ids recorded by the loading thread are turned into pictures only now.
    ApplyCursorImages();
    if (IsUpdateCheckDue())
        AskUpdateCheck();
}

// ---- Pause ---------------------------------------------------------------------------------------------

void ZoApp::Pause(bool theIsPaused)
{
    // Pauses nest: after two calls with true, one call with false leaves the count at 1 and the
    // game still paused. A false with nothing to undo is ignored, so the count cannot go below 0.
    if (mPausedCount == 0 && !theIsPaused)
        return;
    std::string aText = std::string("ZoApp::Pause(") + (theIsPaused ? "true" : "false") + "), mPausedCount was " +
                        std::to_string(mPausedCount) + ", ";
    bool aWasPaused = mPausedCount > 0;
    mPausedCount += theIsPaused ? 1 : -1;
    aText += "is now " + std::to_string(mPausedCount) + ".\n";
    Platform::DebugOutput(aText);
    // Called on each counted change, not just when the state flips. The old and new states are
    // both passed, so going from 1 to 2 can be told from a real start of the pause.
    HandlePaused(aWasPaused, mPausedCount > 0, mPausedCount);
}

// ---- Dialogs -------------------------------------------------------------------------------------------

void ZoApp::OnButtonRelease(int theId)
{
    // A dialog's id plus 2000 means yes or the single button, plus 3000 means no. The remainder
    // folds in the variants 10000 and 20000 higher, so 2000 + 10000 + DIALOG_UPDATE_WAIT is still
    // a yes, and anId keeps the 10000.
    int aRest = theId % 10000;
    if (aRest >= 2000 && aRest <= 2999) {
        int anId = theId - 2000;
        switch (anId) {
        case DIALOG_OPTIONS: {
            // The check boxes belong to the dialog, so their states must be read before
            // KillDialog. The cast also accepts a dialog that a game derives from ZoOptionsDialog.
            auto* anOptions = dynamic_cast<ZoOptionsDialog*>(GetDialog(DIALOG_OPTIONS));
            if (anOptions != nullptr) {
                bool aWindowed = !anOptions->mFullscreenCheckbox->mChecked;
                bool anIs3D = anOptions->m3DCheckbox->mChecked;
                SetScreenMode(aWindowed, anIs3D);
                SetCustomCursorsEnabled(anOptions->mCustomCursorsCheckbox->mChecked);
            }
            KillDialog(DIALOG_OPTIONS);
            break;
        }
        case DIALOG_QUIT:
            KillDialog(DIALOG_QUIT);
            mQuitRequested = true;
            break;
        case DIALOG_LEAVE_GAME:
            KillDialog(DIALOG_LEAVE_GAME);
            LeaveGame();
            break;
        case DIALOG_UPDATE_QUESTION:
            // No KillDialog is needed here, as StartUpdateCheck closes the question itself.
            StartUpdateCheck();
            break;
        case DIALOG_UPDATE_WAIT:
        case DIALOG_UPDATE_WAIT + 10000:
        case DIALOG_UPDATE_WAIT + 20000:
            KillDialogVariants(anId, true);
            break;
        case DIALOG_CANNOT_WRITE:
            KillDialog(DIALOG_CANNOT_WRITE);
            mQuitRequested = true;
            break;
        default:
            KillDialog(anId);
            break;
        }
    } else if (aRest >= 3000 && aRest <= 3999) {
        // A no just closes the dialog; nothing else is changed, whichever question was asked.
        int anId = theId - 3000;
        if (anId == DIALOG_UPDATE_WAIT || anId == DIALOG_UPDATE_WAIT + 10000 || anId == DIALOG_UPDATE_WAIT + 20000)
            KillDialogVariants(anId, false);
        else
            KillDialog(anId);
    }
}

void ZoApp::ShowQuitDialog()
{
    Quib::Dialog* aDialog =
        DoDialog(DIALOG_QUIT, true, "QUIT", "Are you sure you want to\nquit the game?", "", Quib::BUTTONS_YES_NO);
    CenterWidget(aDialog);
}

void ZoApp::AskUpdateCheck()
{
    // Recorded when the question is put, not when a check runs, so the time stands even if the
    // player answers no.
    RecordUpdateCheckTime();
    DoDialog(DIALOG_UPDATE_QUESTION, true, "Updates",
             "Do you want to check for updates to " + mProdName +
                 "?  New versions may offer new features and bug fixes.  This requires an active Internet "
                 "connection.",
             "", Quib::BUTTONS_YES_NO);
}

std::string ZoApp::UpdateCheckUrl() const
{
    return Quib::MakeUpdateCheckUrl(GetString("UpdateServer", ""), mProdName, mProductVersion, mReferId);
}

void ZoApp::StartUpdateCheck()
{
    // Both the question and a wait dialog from an earlier check are closed before the new wait
    // dialog opens, and that one is up before the request starts.
    KillDialog(DIALOG_UPDATE_QUESTION);
    KillDialog(DIALOG_UPDATE_WAIT);
    ShowUpdateCheckWaitDialog();
    // Without a server the check fails at once and the wait dialog says so.
    if (mInternetManager != nullptr)
        mInternetManager->StartUpdateCheck(UpdateCheckUrl());
}

void ZoApp::KillDialogVariants(int theId, bool theYes)
{
    // The three variants share one base id, so whichever was answered, all of them are closed.
    // Only a yes to the variant 10000 above the base goes on to open the update page and quit; a
    // yes to the others just closes them.
    int aBase = theId % 10000;
    KillDialog(aBase);
    KillDialog(aBase + 10000);
    KillDialog(aBase + 20000);
    if (theYes && theId == DIALOG_UPDATE_WAIT + 10000)
        OpenUpdateURLAndQuit();
}

void ZoApp::CenterWidget(Quib::Widget* theWidget)
{
    // Null is accepted, so the result of DoDialog can be passed on unchecked.
    if (theWidget == nullptr)
        return;
    int aWidth = theWidget->mWidth;
    int aHeight = theWidget->mHeight;
    // The size is kept and only the position changes. In a width of 640, a widget 301 wide is
    // placed at x = 320 - 150 = 170.
    theWidget->Resize(mWidth / 2 - aWidth / 2, mHeight / 2 - aHeight / 2, aWidth, aHeight);
}

// ---- Write probe and hints ---------------------------------------------------------------------------

bool ZoApp::WriteProbe()
{
    // Every folder the game writes into later must take a file, not only data/: a profile or a
    // score that cannot be saved would be lost silently.
    static const char* const kFolders[] = {"data", "users", "levels", "music"};
    // The first folder that refuses the empty file ends the probe with false. Missing folders are
    // created on the way.
    for (const char* aFolder : kFolders) {
        std::string aPath = std::string(aFolder) + "/writeprobe.txt";
        Platform::MakeDirectories(aFolder);
        if (!Platform::WriteFileAtomic(aPath, std::string()))
            return false;
        // The file in data/ stays on disk; in the other folders the probe cleans up after itself.
        if (std::string(aFolder) != "data")
            Platform::RemoveFile(aPath);
    }
    // The registry result is reported on its own: settings that cannot be kept are no reason to
    // refuse the game.
    if (!RegistryWriteString("WriteProbe", "Success"))
        Platform::DebugOutput("ZoApp::WriteProbe: the settings cannot be written\n");
    return true;
}

void ZoApp::SetHintsDisabled(bool theDisabled)
{
    RegistryWriteBoolean("HintsDisabled", theDisabled);
}

bool ZoApp::AreHintsDisabled()
{
    bool aValue = false;
    // With no stored value hints are enabled, so a first run shows them.
    if (!RegistryReadBoolean("HintsDisabled", &aValue))
        return false;
    return aValue;
}

// ---- Resource lists --------------------------------------------------------------------------------------

Quib::MemoryImage* ZoApp::LoadImageFile(const std::string& thePath)
{
    return QuibApp::LoadImageFile(thePath);
}

bool ZoApp::LoadListImage(const ZoImageEntry* theList, int theIndex)
{
    std::string aName = theList[theIndex].mFileName;
    // The slot must already exist: LoadImages sizes mImages before it calls this.
    mImages[theIndex] = LoadImageFile("images\\" + aName);
    if (mImages[theIndex] == nullptr) {
        ShowFatalError("Failed to load images\\" + aName);
        // This flag, not the return value, is what the title screen looks at to hold back the play
        // link.
        mLoadingFailed = true;
        return false;
    }
    return true;
}

bool ZoApp::LoadImages(const ZoImageEntry* theList, int theCount)
{
    // The list is kept by pointer because FreeImageGroupCaches reads its groups later, so it must
    // stay alive as long as the application uses it.
    mImageEntries = theList;
    mImageCount = theCount;
    // Starting with null in each slot lets GetImage answer null for a picture not loaded yet.
    mImages.assign(theCount, nullptr);
    for (int i = 0; i < theCount; ++i) {
        // Testing mShutdown before each picture lets a closing game stop the loading early. That
        // returns false without setting mLoadingFailed, since nothing went wrong.
        if (mShutdown || !LoadListImage(theList, i))
            return false;
        bool aPalette = mImages[i]->ConvertToPalette();
        Platform::DebugOutput(std::string(theList[i].mFileName) +
                              (aPalette ? " - PALLETIZED!\r\n" : " - 32 Bit Only\r\n"));
        AddLoadingProgress(1);
    }
    return true;
}

bool ZoApp::LoadSounds(const char* const* theNames, int theCount)
{
    if (mSoundManager == nullptr || !mSoundManager->IsInitialized()) {
        // Without working sound the whole share of progress is added at once; otherwise the bar
        // would stop short of full. The result is true, so the game can still start, silently.
        AddLoadingProgress(theCount);
        return true;
    }
    for (int i = 0; i < theCount; ++i) {
        if (mShutdown)
            return false;
        // The position in the list becomes the sound's id, so reordering the names changes which
        // sound an id plays.
        if (!mSoundManager->LoadSound(static_cast<unsigned int>(i), std::string("sounds\\") + theNames[i])) {
            ShowFatalError(std::string("Failed to load sounds\\") + theNames[i]);
            mLoadingFailed = true;
            return false;
        }
        AddLoadingProgress(1);
    }
    return true;
}

bool ZoApp::LoadFonts(const char* const* theFiles, int theCount)
{
    mFontCount = theCount;
    mFonts.assign(theCount, nullptr);
    bool anOk = true;
    // Unlike the picture and sound loaders, this one carries on after a failure, so one run
    // reports each faulty font; the result is false if at least one failed.
    for (int i = 0; i < theCount; ++i) {
        mFonts[i] = new Quib::ImageFont(this, theFiles[i]);
        const Quib::FontData* aData = mFonts[i]->mFontData;
        // A descriptor that failed has shown its own box; one that read without a letter (empty,
        // or cut before its glyphs) would only draw nothing.
        if (aData->mInitialized && !aData->HasGlyphs() && !mShutdown)
            ShowFatalError(std::string("Font Descriptor Error in ") + theFiles[i] + "\r\nThe font has no letters");
        // Both kinds of failure count here, including one whose box was held back because the game
        // is shutting down.
        if (!aData->mInitialized || !aData->HasGlyphs()) {
            mLoadingFailed = true;
            anOk = false;
        }
        AddLoadingProgress(1);
    }
    return anOk;
}

void ZoApp::LoadMusicList(const char* const* theFiles, int theCount)
{
    for (int i = 0; i < theCount; ++i) {
        // Progress is added even without a music interface, so the bar can still fill.
        if (mMusicInterface != nullptr)
            mMusicInterface->LoadMusic(i, theFiles[i]);
        AddLoadingProgress(1);
    }
}

void ZoApp::SetCursorImages(int thePointer, int theHand, int theDragging, int theText)
{
    // The order gives the cursor kinds 0 to 3 used by ApplyCursorImages. A negative id leaves that
    // kind's cursor as it is.
    mCursorImageIds = {thePointer, theHand, theDragging, theText};
    // The main thread reads the cursor pictures whenever the pointer moves: the loading thread
    // leaves them to LoadingThreadCompleted, which runs on the main thread after loading.
    if (std::this_thread::get_id() == mPrimaryThreadId)
        ApplyCursorImages();
}

void ZoApp::ApplyCursorImages()
{
    for (int aKind = 0; aKind < 4; ++aKind) {
        if (mCursorImageIds[aKind] >= 0)
            SetCursorImage(aKind, GetImage(mCursorImageIds[aKind]));
    }
}

void ZoApp::FreeImageGroupCaches(int theGroup)
{
    // Frees caches only; the pictures stay in mImages and GetImage still returns them. The two
    // bounds and the null test allow for a list that is not loaded or only partly loaded.
    for (int i = 0; i < mImageCount && i < static_cast<int>(mImages.size()); ++i) {
        if (mImageEntries[i].mGroup == theGroup && mImages[i] != nullptr)
            mImages[i]->FreeAllCaches();
    }
}

Quib::MemoryImage* ZoApp::GetImage(int theId) const
{
    // An id out of range gives null, as does a picture that failed to load, so callers must be
    // ready for it. The application keeps ownership of what is returned.
    if (theId < 0 || theId >= static_cast<int>(mImages.size()))
        return nullptr;
    return mImages[theId];
}

Quib::ImageFont* ZoApp::GetFont(int theId) const
{
    // The same range rule as GetImage. A font that failed to load is still returned here, since
    // LoadFonts keeps its object.
    if (theId < 0 || theId >= static_cast<int>(mFonts.size()))
        return nullptr;
    return mFonts[theId];
}
