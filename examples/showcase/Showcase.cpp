// The framework showcase's application, its board and its dialog of controls.
#include "examples/showcase/Showcase.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "framework/graphics/Color.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/FontData.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/ImageLib.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/SysFont.h"
#include "framework/sound/BassMusicInterface.h"
#include "framework/sound/MusicInterface.h"
#include "framework/sound/SoundManager.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/Checkbox.h"
#include "framework/widgets/CheckboxListener.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/EditListener.h"
#include "framework/widgets/EditWidget.h"
#include "framework/widgets/HyperlinkWidget.h"
#include "framework/widgets/ListListener.h"
#include "framework/widgets/ListWidget.h"
#include "framework/widgets/ScrollbarWidget.h"
#include "framework/widgets/Slider.h"
#include "framework/widgets/SliderListener.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Audio.h"
#include "platform/Files.h"
#include "platform/MusicLibrary.h"
#include "platform/headless/HeadlessVideo.h"
#include "platform/headless/NullAudio.h"

namespace Examples {

namespace {

// The characters of the image font (no quotes or backslashes: the descriptor quotes each one).
const std::string kFontChars = " ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.,:!?-+/";

// Fills a 32-bit ARGB buffer row by row with theColorAt(x, y) and makes an image of it. The caller
// owns the result; the callers here keep it in mImages and hand plain pointers to the widgets, so
// an image has to outlive the widget that draws it.
template <class F>
std::unique_ptr<Quib::MemoryImage> PaintImage(Quib::QuibApp* theApp, int theWidth, int theHeight, F theColorAt)
{
    std::vector<uint32_t> aBits(static_cast<size_t>(theWidth) * theHeight);
    for (int y = 0; y < theHeight; ++y)
        for (int x = 0; x < theWidth; ++x)
            aBits[static_cast<size_t>(y) * theWidth + x] = theColorAt(x, y);
    auto anImage = std::make_unique<Quib::MemoryImage>(theApp);
    anImage->SetBits(aBits.data(), theWidth, theHeight);
    return anImage;
}

// A mono 16-bit PCM WAV file's bytes.
std::vector<uint8_t> WavBytes(const std::vector<int16_t>& theSamples, uint32_t theRate)
{
    std::vector<uint8_t> aFile;
    // Writes the low theBytes bytes of a value, lowest first, as WAV wants them: 22050 is 0x5622,
    // so four bytes come out as 22 56 00 00.
    auto aPut = [&aFile](uint32_t theValue, int theBytes) {
        for (int i = 0; i < theBytes; ++i)
            aFile.push_back(static_cast<uint8_t>(theValue >> (8 * i)));
    };
    auto aTag = [&aFile](const char* theTag) {
        for (int i = 0; i < 4; ++i)
            aFile.push_back(static_cast<uint8_t>(theTag[i]));
    };
    const uint32_t aDataSize = static_cast<uint32_t>(theSamples.size() * 2);
    aTag("RIFF");
    // The RIFF size counts what follows this field: 4 bytes for "WAVE", 24 for the whole fmt chunk
    // and 8 for the data chunk's header make 36, then the samples.
    aPut(36 + aDataSize, 4);
    aTag("WAVE");
    aTag("fmt ");
    aPut(16, 4);
    aPut(1, 2); // PCM
    aPut(1, 2); // mono
    aPut(theRate, 4);
    // Bytes a second, then bytes a frame: one channel of two bytes, so 22050 Hz gives 44100 and 2.
    aPut(theRate * 2, 4);
    aPut(2, 2);
    aPut(16, 2);
    aTag("data");
    aPut(aDataSize, 4);
    for (int16_t aSample : theSamples)
        aPut(static_cast<uint16_t>(aSample), 2);
    return aFile;
}

} // namespace

// The whole screen behind the dialog: tiles and the moving bar. It draws on every update.
class BoardWidget : public Quib::Widget {
public:
    explicit BoardWidget(Showcase* theApp) : mApp(theApp) { }

    // Paints back to front: background, tiles, bar, marker. ExpectedPixel works out the same
    // picture from the same constants, so a change to the layout or the order here has to be made
    // there too.
    void Draw(Quib::Graphics* g) override
    {
        g->SetColor(Quib::Color(static_cast<int32_t>(Showcase::kBackground)));
        g->FillRect(0, 0, mWidth, mHeight);
        for (int aRow = 0; aRow < Showcase::kRows; ++aRow) {
            for (int aColumn = 0; aColumn < Showcase::kColumns; ++aColumn) {
                uint32_t aColor = mApp->IsTileOn(aColumn, aRow) ? Showcase::kTileOn : Showcase::kTileOff;
                g->SetColor(Quib::Color(static_cast<int32_t>(aColor)));
                g->FillRect(Showcase::kBoardLeft + aColumn * (Showcase::kTileSize + Showcase::kTileGap),
                            Showcase::kBoardTop + aRow * (Showcase::kTileSize + Showcase::kTileGap),
                            Showcase::kTileSize, Showcase::kTileSize);
            }
        }
        g->SetColor(Quib::Color(static_cast<int32_t>(Showcase::kBarColor)));
        g->FillRect(0, Showcase::kBarTop, mWidth, Showcase::kBarHeight);
        g->SetColor(Quib::Color(static_cast<int32_t>(Showcase::kMarkerColor)));
        g->FillRect(mApp->MarkerX(), Showcase::kBarTop, Showcase::kMarkerWidth, Showcase::kBarHeight);
    }

    // The marker's place follows the update count, so the last picture is out of date after each
    // update.
    void Update() override { MarkDirty(); }

    void MouseDown(int x, int y, int theClickCount) override
    {
        // Counts other than 1 and 2 leave the tiles alone. The point arrives relative to the
        // widget, and adding mX and mY makes it the screen point ToggleTileAt expects.
        if (theClickCount == 1 || theClickCount == 2)
            mApp->ToggleTileAt(x + mX, y + mY);
        MarkDirty();
    }

private:
    Showcase* mApp;
};

// Hears every control but the buttons (the application hears those) and notes what they say.
class ControlListener : public Quib::CheckboxListener,
                        public Quib::SliderListener,
                        public Quib::EditListener,
                        public Quib::ListListener {
public:
    explicit ControlListener(Showcase* theApp) : mApp(theApp) { }

    void OnCheckboxToggled(int theId, bool isChecked) override
    {
        mApp->NoteEvent("Check(" + std::to_string(theId) + "," + (isChecked ? "1" : "0") + ")");
    }
    void OnSliderValueChanged(int theId, double theValue) override
    {
        // The value is not noted: it comes from the settings of the last run.
        mApp->NoteEvent("Slider(" + std::to_string(theId) + ")");
        mApp->SetMusicVolume(theValue);
    }
    void OnEditEnter(int theId, const std::string& theText) override
    {
        mApp->NoteEvent("Enter(" + std::to_string(theId) + "," + theText + ")");
    }
    void OnListClick(int theId, int theLineIndex, int theClickCount) override
    {
        mApp->NoteEvent("List(" + std::to_string(theId) + "," + std::to_string(theLineIndex) + "," +
                        std::to_string(theClickCount) + ")");
        // The line is selected here, in answer to the click, and the event above is noted whether
        // or not the list exists.
        if (mApp->GetList() != nullptr)
            mApp->GetList()->SetSelect(theLineIndex);
    }

private:
    Showcase* mApp;
};

// The tiles are kept row by row and start switched off. A theStopAfter of 0 or less lets the
// program run until something else ends it, see UpdateFrames.
Showcase::Showcase(int theStopAfter, bool theStayHere)
    : mTiles(kColumns * kRows, false), mStopAfter(theStopAfter), mStayHere(theStayHere)
{
    mProdName = "TesselonFramework";
    mTitle = "Tesselon (framework)";
    mRegKey = "Venmoor\\Tesselon";
    // Made before Init, since MakeControls hands this pointer to the edit field, check box, slider
    // and list.
    mListener = std::make_unique<ControlListener>(this);
}

// Takes things down in the reverse order of their use: the controls and the dialog draw with the
// fonts and report to the listener, so the fonts are deleted last. The board is taken out of the
// manager before it is deleted, or the manager would keep a dangling pointer.
Showcase::~Showcase()
{
    RemoveControls();
    KillDialog(kDialogId);
    FlushDeletedWidgets();
    if (mBoard != nullptr && mWidgetManager != nullptr)
        mWidgetManager->RemoveWidget(mBoard);
    delete mBoard;
    delete mImageFont;
    delete mSansSerif;
}

// Builds everything the run needs, in an order that matters: the board goes in first so that the
// dialog and controls lie above it, the scratch folder exists before the sound and font files are
// written, and both fonts are made before MakeControls uses them. When the base fails, none of
// this is made.
Quib::AppStatus Showcase::Init()
{
    Quib::AppStatus aStatus = QuibApp::Init();
    if (aStatus != Quib::AppStatus::Ok)
        return aStatus;
    mBoard = new BoardWidget(this);
    mBoard->Resize(0, 0, mWidth, mHeight);
    mWidgetManager->AddWidget(mBoard);
    Platform::MakeDirectories(kScratch);
    // Kept for LoadingThreadProc, which does not try to load files that were not written.
    mSoundsWritten = WriteSounds();
    // A failure does not stop the program: mImageFont is then not set, and MakeControls labels
    // with the system font instead.
    MakeImageFont();
    mSansSerif = new Quib::SysFont(this, "SansSerif", 10);
    MakeControls();
    return Quib::AppStatus::Ok;
}

// A short bell for clicks and half a second of a two-note chord for the music, 22050 Hz mono.
bool Showcase::WriteSounds()
{
    const double kPi = 3.14159265358979323846;
    // A twelfth of a second: 22050 / 12 is 1837 samples in whole numbers, about 83 ms.
    std::vector<int16_t> aClick(22050 / 12);
    for (size_t i = 0; i < aClick.size(); ++i) {
        double t = static_cast<double>(i) / 22050.0;
        // Falls in a straight line from 1 to almost 0, so the bell fades out instead of breaking
        // off.
        double anEnvelope = 1.0 - static_cast<double>(i) / static_cast<double>(aClick.size());
        aClick[i] = static_cast<int16_t>(12000.0 * anEnvelope * std::sin(2 * kPi * 880.0 * t));
    }
    // Whole periods of both notes fit the loop, so it joins without a click.
    std::vector<int16_t> aSong(kSongFrames);
    // Half a second holds 110 periods of the 220 Hz note and 165 of the 330 Hz one, so the last
    // sample leads into the first. Changing a pitch or kSongFrames has to keep both counts whole.
    // The peaks add up to 8000 at most, well inside 16 bits.
    for (size_t i = 0; i < aSong.size(); ++i) {
        double t = static_cast<double>(i) / 22050.0;
        aSong[i] =
            static_cast<int16_t>(5000.0 * std::sin(2 * kPi * 220.0 * t) + 3000.0 * std::sin(2 * kPi * 330.0 * t));
    }
    const std::string aFolder = kScratch;
    std::vector<uint8_t> aClickFile = WavBytes(aClick, 22050);
    std::vector<uint8_t> aSongFile = WavBytes(aSong, 22050);
    // The music is not written once the click has failed, and one failure makes the whole result
    // false, so neither file gets loaded.
    return Platform::WriteFileAtomic(aFolder + "/click.wav", aClickFile.data(), aClickFile.size()) &&
           Platform::WriteFileAtomic(aFolder + "/music.wav", aSongFile.data(), aSongFile.size());
}

// Draws the font's characters with the bold SansSerif system font onto a surface image, turns the
// coverage into the alpha of gold glyphs, and writes the sheet and its descriptor to the scratch
// folder; the image font then loads them as any font file.
bool Showcase::MakeImageFont()
{
    if (mDDInterface == nullptr)
        return false;
    Quib::SysFont aFace(this, "SansSerif", 13, 0, true);
    const int aHeight = aFace.GetHeight();
    const int anAscent = aFace.GetAscent();
    std::vector<int> aWidths;
    int aTotal = 0;
    for (char c : kFontChars) {
        // At least one pixel, so that no character gets an empty cell in the sheet, even if the
        // face reports no width for it.
        int aWidth = std::max(1, aFace.CharWidth(c));
        aWidths.push_back(aWidth);
        aTotal += aWidth;
    }
    if (aHeight <= 0 || aTotal <= 0)
        return false;
    Quib::DDImage aSheet(mDDInterface);
    // Opaque black under white text: after drawing, each colour channel of a pixel holds how much
    // of it the glyph covers.
    std::vector<uint32_t> aBlack(static_cast<size_t>(aTotal) * aHeight, 0xFF000000u);
    aSheet.SetBits(aBlack.data(), aTotal, aHeight);
    {
        Quib::Graphics g(&aSheet);
        g.SetFont(&aFace);
        g.SetColor(Quib::Color(255, 255, 255));
        int x = 0;
        // Each glyph starts where the widths before it end: widths of 4, 9 and 8 put the first
        // three at x = 0, 4 and 13. The descriptor gives the same widths in the same order, which
        // is how the font finds the cells again.
        for (size_t i = 0; i < kFontChars.size(); ++i) {
            g.DrawString(std::string(1, kFontChars[i]), x, anAscent - 1);
            x += aWidths[i];
        }
    }
    const uint32_t* aCoverage = aSheet.GetBits();
    // The sheet as a picture file: gold, with the coverage as alpha.
    ImageLib::Image aGlyphs;
    aGlyphs.mWidth = aTotal;
    aGlyphs.mHeight = aHeight;
    aGlyphs.mBits = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * static_cast<size_t>(aTotal) * aHeight));
    if (aGlyphs.mBits == nullptr)
        return false;
    // Takes the green channel as the coverage and moves it to the alpha byte over a fixed gold. A
    // half-covered pixel of 0xFF808080 becomes gold with alpha 0x80, and an uncovered black one
    // gets alpha 0.
    for (size_t i = 0; i < static_cast<size_t>(aTotal) * aHeight; ++i)
        aGlyphs.mBits[i] = (((aCoverage[i] >> 8) & 0xFFu) << 24) | (kImageFontTop & 0x00FFFFFFu);
    const std::string aFolder = kScratch;
    if (!ImageLib::WritePNGImage(aFolder + "/demofont.png", &aGlyphs))
        return false;
    std::string aChars;
    std::string aWidthList;
    // Builds two lists that run in step, one entry for each character: the quoted characters (' '
    // 'A' 'B' ...) and their widths. The descriptor pairs them by position, so they must keep the
    // same length and order.
    for (size_t i = 0; i < kFontChars.size(); ++i) {
        aChars += std::string(i == 0 ? "" : " ") + "'" + kFontChars[i] + "'";
        aWidthList += (i == 0 ? "" : " ") + std::to_string(aWidths[i]);
    }
    // The descriptor cuts the sheet into one row of cells, all aHeight tall and as wide as the
    // list says, then maps the characters to those cells and gives each its advance. The picture
    // is named without a folder, as it lies beside the descriptor.
    const std::string aDescriptor =
        "# made by the framework demonstration at start-up from the bold SansSerif system font\n"
        "SetDefaultPointSize 13;\n"
        "CreateLayer Main;\n"
        "LayerSetImage Main 'demofont.png';\n"
        "LayerSetPointSize Main 13;\n"
        "LayerSetAscent Main " +
        std::to_string(anAscent) +
        ";\n"
        "CreateHorzSpanRectList Cells (0, 0, 0, " +
        std::to_string(aHeight) + ") (" + aWidthList +
        ");\n"
        "LayerSetImageMap Main (" +
        aChars +
        ") Cells;\n"
        "LayerSetCharWidths Main (" +
        aChars + ") (" + aWidthList + ");\n";
    if (!Platform::WriteFileAtomic(aFolder + "/demofont.txt", aDescriptor))
        return false;
    auto* aFont = new Quib::ImageFont(this, aFolder + "/demofont.txt");
    // A descriptor that did not load leaves no half-made font behind: mImageFont is set only once
    // the font data is initialised.
    if (aFont->mFontData == nullptr || !aFont->mFontData->mInitialized) {
        delete aFont;
        return false;
    }
    mImageFont = aFont;
    return true;
}

// Makes the one dialog this program knows, with panel and button pictures painted on the spot, and
// returns null for other ids. The arguments are those MakeControls gives to DoDialog.
Quib::Dialog* Showcase::NewDialog(int theDialogId, bool isModal, const std::string& theDialogHeader,
                                  const std::string& theDialogLines, const std::string& theDialogFooter,
                                  int theButtonMode)
{
    if (theDialogId != kDialogId)
        return nullptr;
    // Nine-part panel: a light frame round the panel colour; buttons: a grey bevelled box.
    mImages.push_back(PaintImage(this, 30, 30, [](int x, int y) -> uint32_t {
        // A frame two pixels wide: in the 30 x 30 picture, columns and rows 0, 1, 28 and 29 are
        // edge.
        bool anEdge = x < 2 || y < 2 || x >= 28 || y >= 28;
        return anEdge ? 0xFF8CA0C8u : kPanelColor;
    }));
    // The plain pointer stays good when mImages grows with the next push: the vector moves its
    // owning pointers, not the images they own.
    Quib::Image* aPanel = mImages.back().get();
    mImages.push_back(PaintImage(this, 24, 22, [](int x, int y) -> uint32_t {
        bool anEdge = x < 1 || y < 1 || x >= 23 || y >= 21;
        return anEdge ? 0xFF101820u : 0xFF5A6E94u;
    }));
    Quib::Image* aButton = mImages.back().get();
    auto* aDialog = new Quib::Dialog(aPanel, aButton, theDialogId, isModal, theDialogHeader, theDialogLines,
                                     theDialogFooter, theButtonMode);
    if (mImageFont != nullptr)
        aDialog->SetHeaderFont(mImageFont);
    aDialog->Resize(kDialogX, kDialogY, kDialogWidth, kDialogHeight);
    return aDialog;
}

// Opens the dialog, then puts the controls over it. They are added to the widget manager beside
// the dialog, not inside it, so their positions are screen positions and they must be removed
// separately, which RemoveControls does.
void Showcase::MakeControls()
{
    DoDialog(kDialogId, false, "Framework Controls", "Every kind of control", "", Quib::BUTTONS_OK_CANCEL);
    // The cast gives both branches of the choice the same pointer type.
    Quib::Font* aLabelFont = mImageFont != nullptr ? static_cast<Quib::Font*>(mImageFont) : mSansSerif;
    const int x = kDialogX + 24;

    // The button and the link report to the application itself, through OnButtonRelease; the other
    // controls with events report to mListener.
    mSoundButton = new Quib::ButtonWidget(kSoundButtonId, this);
    mSoundButton->mLabel = "Play sound";
    mSoundButton->SetFont(aLabelFont);
    mSoundButton->Resize(x, 110, 110, 26);

    mLink = new Quib::HyperlinkWidget(kLinkId, this);
    mLink->mLabel = "A link";
    mLink->mOverColor = Quib::Color(255, 200, 80);
    mLink->Resize(x + 130, 114, 80, 18);

    mEdit = new Quib::EditWidget(kEditId, mListener.get());
    mEdit->SetFont(mSansSerif);
    mEdit->SetText("Tesselon");
    mEdit->Resize(x, 148, 150, 20);

    mImages.push_back(PaintImage(this, 14, 14, [](int px, int py) -> uint32_t {
        return px == 0 || py == 0 || px == 13 || py == 13 ? 0xFF000000u : kCheckEmpty;
    }));
    Quib::Image* anOff = mImages.back().get();
    mImages.push_back(PaintImage(this, 14, 14, [](int px, int py) -> uint32_t {
        if (px == 0 || py == 0 || px == 13 || py == 13)
            return 0xFF000000u;
        // The mark fills pixels 3 to 10 both ways, inside a one-pixel black border. CheckFrame
        // samples the pixel at (7, 7), so the mark has to keep covering that point.
        return px > 2 && px < 11 && py > 2 && py < 11 ? kCheckMark : kCheckEmpty;
    }));
    mCheckbox = new Quib::Checkbox(anOff, mImages.back().get(), kCheckboxId, mListener.get());
    mCheckbox->Resize(x + 170, 151, 14, 14);

    mImages.push_back(
        PaintImage(this, 9, 6, [](int px, int) -> uint32_t { return px < 3 || px >= 6 ? 0xFF1A2436u : 0xFF8090B0u; }));
    Quib::Image* aTrack = mImages.back().get();
    mImages.push_back(PaintImage(this, 10, 16, [](int, int) -> uint32_t { return 0xFFE0C040u; }));
    mSlider = new Quib::Slider(aTrack, mImages.back().get(), kSliderId, mListener.get());
    mSlider->Resize(x, 184, 220, 16);
    // Starts the handle at the volume in force, so that the control and the music agree before it
    // is first moved.
    mSlider->SetValue(mMusicVolume);

    mList = new Quib::ListWidget(kListId, aLabelFont, mListener.get());
    // The list and its bar point at each other: the bar reports scrolling to the list, and the
    // list holds the bar. That is why their order of deletion matters in RemoveControls.
    mScrollbar = new Quib::ScrollbarWidget(kScrollbarId, mList);
    mList->mScrollbar = mScrollbar;
    mList->Resize(x, 214, 210, 120);
    // The bar begins at x + 210, exactly where the 210-pixel list ends, and has the same top and
    // height.
    mScrollbar->ResizeScrollbar(x + 210, 214, 14, 120);
    for (const char* aLine : {"Amber", "Basalt", "Cobalt", "Dune", "Ember", "Fjord", "Garnet", "Harbour", "Indigo",
                              "Jade", "Kelp", "Lichen"})
        mList->AddLine(aLine, false);

    for (Quib::Widget* aWidget :
         std::initializer_list<Quib::Widget*>{mSoundButton, mLink, mEdit, mCheckbox, mSlider, mList, mScrollbar})
        mWidgetManager->AddWidget(aWidget);
}

// Takes every control out of the manager before deleting the first, so the manager never holds one
// that is gone. The pointers are cleared at the end, which makes a second call harmless and lets
// CheckFrame and the list listener see that the controls no longer exist.
void Showcase::RemoveControls()
{
    for (Quib::Widget* aWidget :
         std::initializer_list<Quib::Widget*>{mSoundButton, mLink, mEdit, mCheckbox, mSlider, mScrollbar, mList}) {
        // Controls are null when MakeControls has not run, for instance after a failed Init.
        if (aWidget != nullptr && mWidgetManager != nullptr)
            mWidgetManager->RemoveWidget(aWidget);
    }
    // The list goes before its bar: it may still talk to the bar.
    delete mList;
    delete mScrollbar;
    delete mSlider;
    delete mCheckbox;
    delete mEdit;
    delete mLink;
    delete mSoundButton;
    mList = nullptr;
    mScrollbar = nullptr;
    mSlider = nullptr;
    mCheckbox = nullptr;
    mEdit = nullptr;
    mLink = nullptr;
    mSoundButton = nullptr;
}

bool Showcase::ChangeDirHook(const char* theExeFolder)
{
    // With mStayHere set, the base's hook is not called and the working directory stays as it was.
    // That matters for paths relative to it.
    return mStayHere || QuibApp::ChangeDirHook(theExeFolder);
}

// Loads the click and then the music. Each of the two steps counts as done even when it was
// skipped, so the completed count still reaches the total of 2 announced at the start.
void Showcase::LoadingThreadProc()
{
    mNumLoadingThreadTasks = 2;
    if (mSoundsWritten && mSoundManager != nullptr)
        mSoundManager->LoadSound(kClickSound, std::string(kScratch) + "/click");
    ++mCompletedLoadingThreadTasks;
    if (mSoundsWritten && mMusicInterface != nullptr)
        mMusicInterface->LoadMusic(kSong, std::string(kScratch) + "/music.wav");
    ++mCompletedLoadingThreadTasks;
}

void Showcase::LoadingThreadCompleted()
{
    // The music starts here and not in the loading thread, so that the song is loaded by the time
    // it is asked for. The caller's callback comes last and finds it already started.
    if (mMusicInterface != nullptr)
        mMusicInterface->PlayMusic(kSong, 0, false);
    if (mWhenLoaded)
        mWhenLoaded();
}

void Showcase::UpdateFrames()
{
    QuibApp::UpdateFrames();
    // Headless, nothing pulls the mix: pull one update's worth so that music moves on with the
    // (virtual) clock and its loop can be seen.
    auto* aNull = dynamic_cast<Platform::NullAudioDevice*>(&Platform::GetAudioDevice());
    if (aNull != nullptr) {
        // A hundredth of a second of frames, with two samples to a frame for left and right.
        // Render counts frames, hence the half of the buffer's size.
        std::vector<int16_t> aMix(2 * (Platform::kMixRate / 100));
        aNull->Render(aMix.data(), aMix.size() / 2);
    }
    if (mMusicInterface != nullptr && mLoaded) {
        mMusicPlaying = mMusicInterface->IsPlaying(kSong);
        Quib::BassSongRecord aRecord;
        auto* aBass = dynamic_cast<Quib::BassMusicInterface*>(mMusicInterface);
        // More frames played than the song has means that it went past its end and began again.
        // The flag then stays set, even if the music stops later.
        if (aBass != nullptr && aBass->GetSongRecord(kSong, &aRecord) &&
            Platform::GetMusicChannelFramesPlayed(aRecord.mHStream) > kSongFrames)
            mMusicLooped = true;
    }
    // Notes the update at which loading was first seen to be complete; a negative value means not
    // yet. The stop below counts from there, so slow loading does not shorten the run: loaded at
    // update 40 with a stop after 100, it shuts down at update 140.
    if (mLoaded && mLoadedAtUpdate < 0)
        mLoadedAtUpdate = mUpdateCount;
    if (mStopAfter > 0 && mLoadedAtUpdate >= 0 && mUpdateCount - mLoadedAtUpdate >= mStopAfter)
        Shutdown();
}

void Showcase::PlayClick()
{
    PlaySample(kClickSound);
    // Counts the clicks asked for, whether or not the sound was loaded.
    ++mSoundsPlayed;
}

void Showcase::OnButtonRelease(int theId)
{
    switch (theId) {
    case kSoundButtonId:
        NoteEvent("Button(" + std::to_string(theId) + ")");
        PlayClick();
        break;
    case kLinkId:
        NoteEvent("Link(" + std::to_string(theId) + ")");
        break;
    // The dialog's own two buttons report with ids offset from the dialog's id. They are noted and
    // heard, but nothing here closes the dialog.
    case kDialogId + 2000:
    case kDialogId + 3000:
        NoteEvent("Dialog(" + std::to_string(theId) + ")");
        PlayClick();
        break;
    default:
        break;
    }
}

void Showcase::ToggleTileAt(int x, int y)
{
    int aStride = kTileSize + kTileGap;
    int aColumn = (x - kBoardLeft) / aStride;
    int aRow = (y - kBoardTop) / aStride;
    // The left and top edges need a test of their own, because integer division rounds towards
    // zero: a point 5 pixels left of the board would give column 0, not -1.
    if (x < kBoardLeft || y < kBoardTop || aColumn >= kColumns || aRow >= kRows)
        return;
    // The rest of the division tells tile from gap. With tiles of 40 and gaps of 4, say, an offset
    // of 42 is in column 0, but 42 % 44 is not below 40, so the click hits the gap and does
    // nothing.
    if ((x - kBoardLeft) % aStride >= kTileSize || (y - kBoardTop) % aStride >= kTileSize)
        return;
    mTiles[aRow * kColumns + aColumn] = !mTiles[aRow * kColumns + aColumn];
    NoteEvent("Tile(" + std::to_string(aColumn) + "," + std::to_string(aRow) + ")");
    PlayClick();
}

int Showcase::MarkerX() const
{
    // Two pixels to the right an update, wrapping early enough that the whole marker stays on the
    // screen. With a width of 640 and a marker of 40, update 299 gives 598 and update 300 starts
    // again at 0. The screen has to be wider than the marker.
    return (mUpdateCount * 2) % (mWidth - kMarkerWidth);
}

bool Showcase::IsInDialog(int x, int y)
{
    return x >= kDialogX && x < kDialogX + kDialogWidth && y >= kDialogY && y < kDialogY + kDialogHeight;
}

// Draws and presents once more with everything marked dirty, so that the frame shows the present
// state. CheckFrame compares with the current tiles and marker, and an older frame would differ
// from them.
void Showcase::DrawFinalFrame()
{
    WidgetsMarkAllDirty();
    WidgetsDrawScreen();
    DisplayRedraw(nullptr);
    DisplaySecureFrame();
}

// The colour the board should show at a point, or 0 where the dialog covers it and no single
// colour can be foretold. The bar is tested before the tiles because Draw paints it over them.
uint32_t Showcase::ExpectedPixel(int x, int y) const
{
    if (IsInDialog(x, y))
        return 0;
    if (y >= kBarTop && y < kBarTop + kBarHeight)
        return x >= MarkerX() && x < MarkerX() + kMarkerWidth ? kMarkerColor : kBarColor;
    int aStride = kTileSize + kTileGap;
    if (x >= kBoardLeft && y >= kBoardTop) {
        int aColumn = (x - kBoardLeft) / aStride;
        int aRow = (y - kBoardTop) / aStride;
        if (aColumn < kColumns && aRow < kRows && (x - kBoardLeft) % aStride < kTileSize &&
            (y - kBoardTop) % aStride < kTileSize)
            return IsTileOn(aColumn, aRow) ? kTileOn : kTileOff;
    }
    return kBackground;
}

// Compares a presented frame with the present state and returns the first difference as text, or
// an empty string when all agrees. The board is checked pixel by pixel; the dialog, whose text
// depends on the fonts, only by counts of telling colours and the middle of the check box.
std::string Showcase::CheckFrame(const Platform::PresentedFrame& theFrame) const
{
    char aText[160];
    if (theFrame.mWidth != mWidth || theFrame.mHeight != mHeight) {
        std::snprintf(aText, sizeof(aText), "frame is %d x %d, expected %d x %d", theFrame.mWidth, theFrame.mHeight,
                      mWidth, mHeight);
        return aText;
    }
    // Alpha is forced to opaque on both sides of the comparison, so only the colour counts.
    auto aPixel = [&theFrame](int x, int y) { return theFrame.At(x, y) | 0xFF000000u; };
    for (int y = 0; y < mHeight; ++y) {
        for (int x = 0; x < mWidth; ++x) {
            uint32_t anExpected = ExpectedPixel(x, y);
            if (anExpected == 0)
                continue;
            if ((anExpected | 0xFF000000u) != aPixel(x, y)) {
                std::snprintf(aText, sizeof(aText), "pixel (%d, %d) is %08X, expected %08X", x, y, aPixel(x, y),
                              anExpected);
                return aText;
            }
        }
    }
    // The dialog: mostly panel; the header in the image font's gold, the body line in the system
    // font's yellow; the check box as the state says.
    int aPanel = 0;
    int aGold = 0;
    int aYellow = 0;
    for (int y = kDialogY; y < kDialogY + kDialogHeight; ++y) {
        for (int x = kDialogX; x < kDialogX + kDialogWidth; ++x) {
            uint32_t aColor = aPixel(x, y);
            aPanel += aColor == kPanelColor;
            // Only pixels of the pure gold count, not the blended edges of glyphs. The top 60 rows
            // are taken because the button's label and the list may use the same font further
            // down.
            aGold += aColor == kImageFontTop && y < kDialogY + 60;
            aYellow += aColor == 0xFFFFFF00u && y < kDialogY + 90;
        }
    }
    if (aPanel < kDialogWidth * kDialogHeight / 3) {
        std::snprintf(aText, sizeof(aText), "the dialog shows %d panel pixels", aPanel);
        return aText;
    }
    // Without an image font the header has another font, so no gold is asked for.
    if (mImageFont != nullptr && aGold < 20) {
        std::snprintf(aText, sizeof(aText), "the dialog's header shows %d pixels of the image font", aGold);
        return aText;
    }
    if (aYellow < 10) {
        std::snprintf(aText, sizeof(aText), "the dialog's body line shows %d pixels of the system font", aYellow);
        return aText;
    }
    if (mCheckbox != nullptr) {
        // The control sits directly in the widget manager, so mX and mY are screen positions, and
        // 7 is the middle of its 14 pixels.
        uint32_t aMiddle = aPixel(mCheckbox->mX + 7, mCheckbox->mY + 7);
        uint32_t anExpected = mCheckbox->mChecked ? kCheckMark : kCheckEmpty;
        if (aMiddle != anExpected) {
            std::snprintf(aText, sizeof(aText), "the check box shows %08X, expected %08X", aMiddle, anExpected);
            return aText;
        }
    }
    return std::string();
}

} // namespace Examples
