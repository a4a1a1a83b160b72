// Reading font descriptor files: commands split into values, definitions, layers and the error box.
#include "framework/graphics/FontData.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/graphics/GraphicsHost.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/util/StringUtils.h"
#include "platform/Files.h"

namespace Quib {

namespace {

// theStrings read through theParse (ParseInt, ParseDouble) into theValues; false, theValues
// emptied, at the first that does not parse.
template <typename T>
bool ParseAll(const std::vector<std::string>& theStrings, bool (*theParse)(std::string, T*), std::vector<T>* theValues)
{
    // Values are appended, so DataToIntVector and DataToDoubleVector empty theValues before
    // calling. An empty list of strings succeeds and leaves no values.
    for (const std::string& aString : theStrings) {
        T aValue = 0;
        if (!theParse(aString, &aValue)) {
            theValues->clear();
            return false;
        }
        theValues->push_back(aValue);
    }
    return true;
}

// Limits on what a descriptor can build. Real fonts nest lists two or three deep and define a few
// hundred values; the limits keep a broken or hostile file from exhausting the stack or memory
// (a chain of definitions that each hold two copies of the one before doubles with every line).
constexpr int32_t kMaxListDepth = 64;
// SetDefine checks this against the running total in mDefinedElementCount, so redefining a name
// frees its old share first.
constexpr size_t kMaxDefinedElements = 1 << 16;      // all definitions together
// Dereference hands this out as one budget shared by the argument and its nested lists. Each
// element costs one, and a substituted definition also costs its own element count.
constexpr size_t kMaxDereferencedElements = 1 << 17; // one dereferenced argument

const char* const kInvalidParamType = "Invalid Paramater Type";
const char* const kListSizeMismatch = "List Size Mismatch";

// What a command's loops found wrong; reported once at its end.
struct CommandMarks {
    // HandleCommand looks at the marks only when the handler returns true, and a type mark is
    // reported ahead of a size mismatch. A handler that returns false has already reported its own
    // error.
    bool mInvalidType = false;
    bool mSizeMismatch = false;
};

using Args = std::vector<DataElement*>;
using CommandHandler = bool (*)(FontData& theData, Args& theArgs, CommandMarks& theMarks);

// Null for a list as well as for a null pointer. Callers that use the result without a test have
// already ruled out a list through mIsList.
SingleDataElement* AsSingle(DataElement* theElement)
{
    return theElement != nullptr && !theElement->mIsList ? static_cast<SingleDataElement*>(theElement) : nullptr;
}

// Depth of nested lists: a word 0, a list 1 + its deepest element.
int32_t DepthOf(const DataElement* theElement)
{
    // For example (a, (b)) has depth 2: the inner list is 1 + 0 and the outer one 1 + 1. An empty
    // list has depth 1.
    if (theElement == nullptr || !theElement->mIsList)
        return 0;
    int32_t aDepth = 0;
    for (const DataElement* anElement : static_cast<const ListDataElement*>(theElement)->mElementVector)
        aDepth = std::max(aDepth, DepthOf(anElement));
    return aDepth + 1;
}

// A double times 255, truncated toward zero and held within int32.
int32_t ChannelFromDouble(double theValue)
{
    // For example 0.5 gives 127.5 and so 127. The result is not held to 0..255: 2.0 gives 510. NaN
    // and out-of-range values are sorted out before the cast, because converting them to int32 is
    // undefined.
    const double aScaled = theValue * 255.0;
    if (std::isnan(aScaled))
        return 0;
    if (aScaled >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (aScaled <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(aScaled);
}

// Brings a sum of two int32 values, formed in 64 bits, back into range by saturating instead of
// wrapping.
int32_t ClampToInt32(int64_t theValue)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(theValue, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// A single integer argument: its written text through ParseInt, neither dereferenced nor unquoted.
bool ArgInt(DataElement* theElement, int* theValue)
{
    SingleDataElement* aWord = AsSingle(theElement);
    return aWord != nullptr && ParseInt(aWord->mString, theValue);
}

// The layer argument; a failure (already reported for an unknown name) marks the command.
FontLayer* ArgLayer(FontData& theData, DataElement* theElement, CommandMarks& theMarks)
{
    // GetLayer reports an unknown name itself but stays quiet for a list in place of a name, so
    // the mark is what reports the latter. The pointer returned belongs to mFontLayerList.
    FontLayer* aLayer = nullptr;
    if (!theData.GetLayer(theElement, &aLayer)) {
        theMarks.mInvalidType = true;
        return nullptr;
    }
    return aLayer;
}

// Reads a list of one-character strings; entries of another length are kept as they are and left
// for the caller to mark.
bool ArgStrings(FontData& theData, DataElement* theElement, std::vector<std::string>* theStrings,
                CommandMarks& theMarks)
{
    // Fails for an undefined name, for a list with another list inside and for a word that cannot
    // be dereferenced. Tags and kerning pairs come through here too, so entry length is checked by
    // the callers.
    if (!theData.DataToStringVector(theElement, theStrings)) {
        theMarks.mInvalidType = true;
        return false;
    }
    return true;
}

// The list may be written out or be the name of a defined list. One entry that is not an integer
// fails the whole list and leaves theInts empty.
bool ArgInts(FontData& theData, DataElement* theElement, std::vector<int>* theInts, CommandMarks& theMarks)
{
    if (!theData.DataToIntVector(theElement, theInts)) {
        theMarks.mInvalidType = true;
        return false;
    }
    return true;
}

// The character code of a one-character entry; false (and the mark) for any other length.
bool OneChar(const std::string& theEntry, uint8_t* theChar, CommandMarks& theMarks)
{
    // An empty entry fails here too, so reading its first character below is valid. The cast to
    // uint8_t turns a negative char into an index from 128 to 255 for the per-character tables.
    if (theEntry.size() != 1) {
        theMarks.mInvalidType = true;
        return false;
    }
    *theChar = static_cast<uint8_t>(theEntry[0]);
    return true;
}

// Layer, char list and int list of equal lengths: applies theApply to each good pair.
template <typename Apply>
bool CharIntCommand(FontData& theData, Args& theArgs, CommandMarks& theMarks, Apply theApply)
{
    // Returning true after a failure is deliberate: the mark is set, and HandleCommand turns it
    // into the report and the failed load.
    FontLayer* aLayer = ArgLayer(theData, theArgs[1], theMarks);
    if (aLayer == nullptr)
        return true;
    std::vector<std::string> aChars;
    std::vector<int> aValues;
    // Both arguments are read before either result is tested, so a problem in the second is
    // reported even when the first is bad.
    const bool aGotChars = ArgStrings(theData, theArgs[2], &aChars, theMarks);
    const bool aGotValues = ArgInts(theData, theArgs[3], &aValues, theMarks);
    if (!aGotChars || !aGotValues)
        return true;
    // A mismatch does not stop the work. With three characters and two values the first two pairs
    // are applied, and the command then fails with the size mismatch.
    if (aChars.size() != aValues.size())
        theMarks.mSizeMismatch = true;
    const size_t aCount = std::min(aChars.size(), aValues.size());
    for (size_t i = 0; i < aCount; ++i) {
        uint8_t aChar = 0;
        if (OneChar(aChars[i], &aChar, theMarks))
            theApply(*aLayer, aChar, aValues[i]);
    }
    return true;
}

// The arguments of a per-character list command: the layer, the characters and the list of their
// entries; bad types and a size mismatch are marked. Null when the command stops here, quietly.
FontLayer* CharListArgs(FontData& theData, Args& theArgs, CommandMarks& theMarks, std::vector<std::string>* theChars,
                        ListDataElement* theEntries)
{
    // Gathers what the image map and offset commands share. theEntries receives dereferenced
    // copies, so it stays valid whatever happens to the definitions afterwards.
    FontLayer* aLayer = ArgLayer(theData, theArgs[1], theMarks);
    if (aLayer == nullptr)
        return nullptr;
    const bool aGotChars = ArgStrings(theData, theArgs[2], theChars, theMarks);
    // DataToList gives no message for an undefined name, so the mark set here is what makes the
    // command fail. The list is read even when the characters were bad.
    if (!theData.DataToList(theArgs[3], theEntries)) {
        theMarks.mInvalidType = true;
        return nullptr;
    }
    if (!aGotChars)
        return nullptr;
    if (theChars->size() != theEntries->mElementVector.size())
        theMarks.mSizeMismatch = true;
    return aLayer;
}

// An entry of such a list as exactly theSize integers; false (and the mark) for anything else.
bool EntryInts(FontData& theData, DataElement* theEntry, size_t theSize, std::vector<int>* theInts,
               CommandMarks& theMarks)
{
    // The mIsList test has to come first: DataToIntVector would take a bare word for the name of a
    // definition and look it up. The size test comes last, once the integers are known.
    if (!theEntry->mIsList || !theData.DataToIntVector(theEntry, theInts) || theInts->size() != theSize) {
        theMarks.mInvalidType = true;
        return false;
    }
    return true;
}

// Layer and one int argument.
template <typename Apply>
bool LayerIntCommand(FontData& theData, Args& theArgs, CommandMarks& theMarks, Apply theApply)
{
    // theApply runs only after both the layer and the integer are known to be good, so a bad
    // argument leaves the layer unchanged.
    FontLayer* aLayer = ArgLayer(theData, theArgs[1], theMarks);
    if (aLayer == nullptr)
        return true;
    int aValue = 0;
    if (!ArgInt(theArgs[2], &aValue)) {
        theMarks.mInvalidType = true;
        return true;
    }
    theApply(*aLayer, aValue);
    return true;
}

// Takes exactly four numbers, as a list or the name of one. For example (1, 0.5, 0, 1) becomes
// 255, 127, 0, 255. Any other count marks the command and leaves the layer's color as it was;
// theMult picks which of the two colors is set.
bool LayerColorCommand(FontData& theData, Args& theArgs, CommandMarks& theMarks, bool theMult)
{
    FontLayer* aLayer = ArgLayer(theData, theArgs[1], theMarks);
    if (aLayer == nullptr)
        return true;
    std::vector<double> aValues;
    if (!theData.DataToDoubleVector(theArgs[2], &aValues) || aValues.size() != 4) {
        theMarks.mInvalidType = true;
        return true;
    }
    const Color aColor(ChannelFromDouble(aValues[0]), ChannelFromDouble(aValues[1]), ChannelFromDouble(aValues[2]),
                       ChannelFromDouble(aValues[3]));
    (theMult ? aLayer->mColorMult : aLayer->mColorAdd) = aColor;
    return true;
}

// Tags are stored in upper case and appended, so repeating the command for a layer adds to its
// tags and does not replace them.
bool LayerTagsCommand(FontData& theData, Args& theArgs, CommandMarks& theMarks, bool theRequired)
{
    FontLayer* aLayer = ArgLayer(theData, theArgs[1], theMarks);
    if (aLayer == nullptr)
        return true;
    std::vector<std::string> aTags;
    if (!ArgStrings(theData, theArgs[2], &aTags, theMarks))
        return true;
    for (const std::string& aTag : aTags)
        (theRequired ? aLayer->mRequiredTags : aLayer->mExcludedTags).push_back(UpperCase(aTag));
    return true;
}

// Appends a layer (a copy of theSource, or a new one) and names it unless the name is taken.
bool AddLayer(FontData& theData, DataElement* theName, const FontLayer* theSource, CommandMarks& theMarks)
{
    // The name is checked to be a word before a layer is added, so a list in its place adds
    // nothing.
    SingleDataElement* aName = AsSingle(theName);
    if (aName == nullptr) {
        theMarks.mInvalidType = true;
        return true;
    }
    // The layer goes into the list before its name is looked up. When the name is taken, the new
    // layer stays in the list without a map entry, the older layer keeps the name, and loading
    // goes on because no mark is set.
    if (theSource != nullptr)
        theData.mFontLayerList.push_back(*theSource);
    else
        theData.mFontLayerList.emplace_back(&theData);
    const std::string anUpper = UpperCase(aName->mString);
    if (theData.mFontLayerMap.count(anUpper) != 0) {
        theData.Error("Layer Already Exists");
        return true;
    }
    // The map holds a plain pointer into mFontLayerList, so the list's elements must stay at their
    // addresses while it grows. The key is upper case to match the lookup in GetLayer.
    theData.mFontLayerMap[anUpper] = &theData.mFontLayerList.back();
    return true;
}

// The commands -------------------------------------------------------------------------------------

bool CmdDefine(FontData& theData, Args& theArgs, CommandMarks& theMarks)
{
    // A name that starts with a digit, sign or quote is refused: DereferenceList would read such a
    // word as a value and not look it up.
    SingleDataElement* aName = AsSingle(theArgs[1]);
    if (aName == nullptr || FontData::IsImmediateToken(aName->mString)) {
        theMarks.mInvalidType = true;
        return true;
    }
    DataElement* aValue = nullptr;
    if (theArgs[2]->mIsList) {
        ListDataElement* aList = new ListDataElement();
        // The list is resolved now, so the definition keeps the values its names had at this
        // point; redefining one of those names later does not change it.
        if (!theData.Dereference(theArgs[2], aList)) {
            // Ownership passes to SetDefine only at the end, so the partly filled list has to be
            // freed here. Dereference has already reported the reason.
            delete aList;
            return false;
        }
        aValue = aList;
    } else {
        // A word naming a definition copies that definition. Any other word is kept as written,
        // quotes included, and an unknown name is no error here, unlike inside a list. Copying
        // first also makes defining a name as itself work, since SetDefine deletes the old value.
        DataElement* aDefined = theData.FindDefine(AsSingle(theArgs[2])->mString);
        aValue = aDefined != nullptr ? aDefined->Duplicate() : theArgs[2]->Duplicate();
    }
    return theData.SetDefine(aName->mString, aValue);
}

// Defines a list of rectangles laid side by side, one for each width. With (10, 0, 0, 16) and
// widths (5, 7) it stores (10, 0, 5, 16) and (15, 0, 7, 16): y and height come from the rectangle,
// the widths from the second list. The result has the form LayerSetImageMap expects for its
// rectangles.
bool CmdCreateHorzSpanRectList(FontData& theData, Args& theArgs, CommandMarks& theMarks)
{
    SingleDataElement* aName = AsSingle(theArgs[1]);
    std::vector<int> aRect, aWidths;
    if (aName == nullptr || !theData.DataToIntVector(theArgs[2], &aRect) || aRect.size() != 4 ||
        !theData.DataToIntVector(theArgs[3], &aWidths)) {
        theMarks.mInvalidType = true;
        return true;
    }
    ListDataElement* aList = new ListDataElement();
    // Summed in 64 bits because signed 32-bit overflow would be undefined.
    int64_t anX = aRect[0];
    for (int aWidth : aWidths) {
        ListDataElement* anEntry = new ListDataElement();
        // Positions past int32 wrap as the 32-bit sum would; the out-of-bounds check catches them.
        const int32_t aValues[4] = {static_cast<int32_t>(static_cast<uint32_t>(anX)), aRect[1], aWidth, aRect[3]};
        // The numbers are stored as words, like those of a written list, so DataToIntVector can
        // parse them back later.
        for (int32_t aValue : aValues)
            anEntry->mElementVector.push_back(new SingleDataElement(FormatString("%d", aValue)));
        aList->mElementVector.push_back(anEntry);
        anX += aWidth;
    }
    return theData.SetDefine(aName->mString, aList);
}

bool CmdSetDefaultPointSize(FontData& theData, Args& theArgs, CommandMarks& theMarks)
{
    int aValue = 0;
    if (!ArgInt(theArgs[1], &aValue))
        theMarks.mInvalidType = true;
    else
        theData.mDefaultPointSize = aValue;
    return true;
}

// Adds to the identity mapping set up by the constructor: characters not named keep their mapping,
// and a later entry for the same character replaces an earlier one.
bool CmdSetCharMap(FontData& theData, Args& theArgs, CommandMarks& theMarks)
{
    std::vector<std::string> aFrom, aTo;
    const bool aGotFrom = ArgStrings(theData, theArgs[1], &aFrom, theMarks);
    const bool aGotTo = ArgStrings(theData, theArgs[2], &aTo, theMarks);
    if (!aGotFrom || !aGotTo)
        return true;
    if (aFrom.size() != aTo.size())
        theMarks.mSizeMismatch = true;
    for (size_t i = 0; i < std::min(aFrom.size(), aTo.size()); ++i) {
        uint8_t aFromChar = 0, aToChar = 0;
        // Both sides are checked before the map is written, so a pair with one bad side changes
        // nothing.
        const bool aGoodFrom = OneChar(aFrom[i], &aFromChar, theMarks);
        if (OneChar(aTo[i], &aToChar, theMarks) && aGoodFrom)
            theData.mCharMap[aFromChar] = aToChar;
    }
    return true;
}

bool CmdCreateLayer(FontData& theData, Args& theArgs, CommandMarks& theMarks)
{
    return AddLayer(theData, theArgs[1], nullptr, theMarks);
}

bool CmdCreateLayerFrom(FontData& theData, Args& theArgs, CommandMarks& theMarks)
{
    // The arguments are the new name and then the source. The source is looked up first, so an
    // unknown source adds no layer. The copy is taken at this point; later commands on the source
    // do not reach it.
    FontLayer* aSource = ArgLayer(theData, theArgs[2], theMarks);
    if (aSource == nullptr)
        return true;
    return AddLayer(theData, theArgs[1], aSource, theMarks);
}

bool CmdLayerRequireTags(FontData& theData, Args& theArgs, CommandMarks& theMarks)
{
    return LayerTagsCommand(theData, theArgs, theMarks, true);
}

bool CmdLayerExcludeTags(FontData& theData, Args& theArgs, CommandMarks& theMarks)
{
    return LayerTagsCommand(theData, theArgs, theMarks, false);
}

bool CmdLayerPointRange(FontData& theData, Args& theArgs, CommandMarks& theMarks)
{
    FontLayer* aLayer = ArgLayer(theData, theArgs[1], theMarks);
    if (aLayer == nullptr)
        return true;
    // Both limits are parsed before either is stored, so a bad maximum leaves the old range whole.
    int aMin = 0, aMax = 0;
    if (!ArgInt(theArgs[2], &aMin) || !ArgInt(theArgs[3], &aMax)) {
        theMarks.mInvalidType = true;
        return true;
    }
    aLayer->mMinPointSize = aMin;
    aLayer->mMaxPointSize = aMax;
    return true;
}

bool CmdLayerSetPointSize(FontData& theData, Args& theArgs, CommandMarks& theMarks)
{
    return LayerIntCommand(theData, theArgs, theMarks, [](FontLayer& L, int v) { L.mPointSize = v; });
}

// Images are shared between layers through mImageMap, which owns them; the layer only points at
// one.
bool CmdLayerSetImage(FontData& theData, Args& theArgs, CommandMarks& theMarks)
{
    FontLayer* aLayer = ArgLayer(theData, theArgs[1], theMarks);
    if (aLayer == nullptr)
        return true;
    std::string aFile;
    // The word may be the name of a defined string or the file name itself, with or without
    // quotes.
    if (!theData.DataToString(theArgs[2], &aFile)) {
        theMarks.mInvalidType = true;
        return true;
    }
    // Relative names are resolved from the descriptor's own directory. The resolved path is the
    // cache key, so two spellings that resolve to the same path share one image.
    const std::string aPath = ResolvePath(aFile, DirectoryOf(theData.mSourceFile));
    auto aFound = theData.mImageMap.find(aPath);
    if (aFound != theData.mImageMap.end()) {
        aLayer->mImage = aFound->second;
        return true;
    }
    // Without a host nothing can be loaded, so a descriptor that sets an image not already in
    // mImageMap fails. In that case Error shows no message.
    MemoryImage* anImage = theData.mApp != nullptr ? theData.mApp->LoadImageFile(aPath) : nullptr;
    if (anImage == nullptr) {
        theData.Error("Failed to Load Image");
        return false;
    }
    // Done before the image enters the cache, so each loaded image is converted once however many
    // layers use it.
    anImage->ConvertToPalette();
    theData.mImageMap[aPath] = anImage;
    aLayer->mImage = anImage;
    return true;
}

bool CmdLayerSetDrawMode(FontData& theData, Args& theArgs, CommandMarks& theMarks)
{
    FontLayer* aLayer = ArgLayer(theData, theArgs[1], theMarks);
    if (aLayer == nullptr)
        return true;
    int aMode = 0;
    // The mode must be written as its number, and only these two values are accepted.
    if (!ArgInt(theArgs[2], &aMode) || (aMode != DRAW_NORMAL && aMode != DRAW_ADDITIVE)) {
        theMarks.mInvalidType = true;
        return true;
    }
    aLayer->mDrawMode = aMode;
    return true;
}

bool CmdLayerSetColorMult(FontData& theData, Args& theArgs, CommandMarks& theMarks)
{
    return LayerColorCommand(theData, theArgs, theMarks, true);
}

bool CmdLayerSetColorAdd(FontData& theData, Args& theArgs, CommandMarks& theMarks)
{
    return LayerColorCommand(theData, theArgs, theMarks, false);
}

bool CmdLayerSetAscent(FontData& theData, Args& theArgs, CommandMarks& theMarks)
{
    return LayerIntCommand(theData, theArgs, theMarks, [](FontLayer& L, int v) { L.mAscent = v; });
}

bool CmdLayerSetAscentPadding(FontData& theData, Args& theArgs, CommandMarks& theMarks)
{
    return LayerIntCommand(theData, theArgs, theMarks, [](FontLayer& L, int v) { L.mAscentPadding = v; });
}

bool CmdLayerSetLineSpacingOffset(FontData& theData, Args& theArgs, CommandMarks& theMarks)
{
    return LayerIntCommand(theData, theArgs, theMarks, [](FontLayer& L, int v) { L.mLineSpacingOffset = v; });
}

// The offset must be exactly two integers, x and then y; anything else leaves the old offset in
// place.
bool CmdLayerSetOffset(FontData& theData, Args& theArgs, CommandMarks& theMarks)
{
    FontLayer* aLayer = ArgLayer(theData, theArgs[1], theMarks);
    if (aLayer == nullptr)
        return true;
    std::vector<int> aValues;
    if (!theData.DataToIntVector(theArgs[2], &aValues) || aValues.size() != 2) {
        theMarks.mInvalidType = true;
        return true;
    }
    aLayer->mOffset = Point(aValues[0], aValues[1]);
    return true;
}

bool CmdLayerSetCharWidths(FontData& theData, Args& theArgs, CommandMarks& theMarks)
{
    return CharIntCommand(theData, theArgs, theMarks,
                          [](FontLayer& L, uint8_t c, int v) { L.mCharData[c].mWidth = v; });
}

bool CmdLayerSetSpacing(FontData& theData, Args& theArgs, CommandMarks& theMarks)
{
    return LayerIntCommand(theData, theArgs, theMarks, [](FontLayer& L, int v) { L.mSpacing = v; });
}

// Gives characters their rectangles on the layer's sheet and then works out the layer's height.
// LayerSetImage must come first, as the rectangles are checked against the image's size.
bool CmdLayerSetImageMap(FontData& theData, Args& theArgs, CommandMarks& theMarks)
{
    std::vector<std::string> aChars;
    ListDataElement aRects;
    FontLayer* aLayer = CharListArgs(theData, theArgs, theMarks, &aChars, &aRects);
    if (aLayer == nullptr)
        return true;
    if (aLayer->mImage == nullptr) {
        theData.Error("Layer image not set");
        return false;
    }
    // Kept in 64 bits so that comparing them with x + width and y + height cannot overflow. A
    // rectangle may touch the edge: on a sheet 128 wide, x 120 with width 8 passes and width 9
    // fails.
    const int64_t aWidth = aLayer->mImage->mWidth, aHeight = aLayer->mImage->mHeight;
    const size_t aCount = std::min(aChars.size(), aRects.mElementVector.size());
    for (size_t i = 0; i < aCount; ++i) {
        std::vector<int> aRect;
        // A malformed entry is marked and skipped while the rest are still applied; the command
        // fails at its end. An out-of-bounds rectangle stops it at once.
        if (!EntryInts(theData, aRects.mElementVector[i], 4, &aRect, theMarks))
            continue;
        // A negative width or height would reach outside the sheet as surely as a far corner.
        if (aRect[0] < 0 || aRect[1] < 0 || aRect[2] < 0 || aRect[3] < 0 || int64_t(aRect[0]) + aRect[2] > aWidth ||
            int64_t(aRect[1]) + aRect[3] > aHeight) {
            theData.Error("Image rectangle out of bounds");
            return false;
        }
        uint8_t aChar = 0;
        if (OneChar(aChars[i], &aChar, theMarks))
            aLayer->mCharData[aChar].mImageRect = Rect(aRect[0], aRect[1], aRect[2], aRect[3]);
    }
    // The height is the largest rectangle height plus y offset over the layer's characters: height
    // 16 with offset 2 counts as 18. Offsets are read as they stand now, so LayerSetCharOffsets
    // has to come before this command to affect the height. Starting from the lowest value keeps
    // the maximum right when the sums are negative.
    int64_t aTallest = std::numeric_limits<int64_t>::min();
    for (const CharData& aData : aLayer->mCharData)
        aTallest = std::max(aTallest, int64_t(aData.mImageRect.mHeight) + aData.mOffset.mY);
    aLayer->mHeight = ClampToInt32(aTallest);
    return true;
}

bool CmdLayerSetCharOffsets(FontData& theData, Args& theArgs, CommandMarks& theMarks)
{
    std::vector<std::string> aChars;
    ListDataElement anOffsets;
    FontLayer* aLayer = CharListArgs(theData, theArgs, theMarks, &aChars, &anOffsets);
    if (aLayer == nullptr)
        return true;
    // Only the common part of the two lists is applied; CharListArgs has already marked a
    // difference in length.
    const size_t aCount = std::min(aChars.size(), anOffsets.mElementVector.size());
    for (size_t i = 0; i < aCount; ++i) {
        std::vector<int> aPoint;
        if (!EntryInts(theData, anOffsets.mElementVector[i], 2, &aPoint, theMarks))
            continue;
        uint8_t aChar = 0;
        if (OneChar(aChars[i], &aChar, theMarks))
            aLayer->mCharData[aChar].mOffset = Point(aPoint[0], aPoint[1]);
    }
    return true;
}

// Each pair is a two-character string with one offset. For example "AV" with -2 sets entry V in
// the kerning table of A to -2; the pair VA is separate and stays as it was.
bool CmdLayerSetKerningPairs(FontData& theData, Args& theArgs, CommandMarks& theMarks)
{
    FontLayer* aLayer = ArgLayer(theData, theArgs[1], theMarks);
    if (aLayer == nullptr)
        return true;
    std::vector<std::string> aPairs;
    std::vector<int> aValues;
    const bool aGotPairs = ArgStrings(theData, theArgs[2], &aPairs, theMarks);
    const bool aGotValues = ArgInts(theData, theArgs[3], &aValues, theMarks);
    if (!aGotPairs || !aGotValues)
        return true;
    if (aPairs.size() != aValues.size())
        theMarks.mSizeMismatch = true;
    for (size_t i = 0; i < std::min(aPairs.size(), aValues.size()); ++i) {
        if (aPairs[i].size() != 2) {
            theMarks.mInvalidType = true;
            continue;
        }
        // The casts to uint8_t keep characters above 127 from becoming negative indexes. The
        // offset is stored as int8_t, so values from -128 to 127 are kept exactly.
        const uint8_t aFirst = static_cast<uint8_t>(aPairs[i][0]), aSecond = static_cast<uint8_t>(aPairs[i][1]);
        aLayer->mCharData[aFirst].mKerningOffsets[aSecond] = static_cast<int8_t>(aValues[i]);
    }
    return true;
}

bool CmdLayerSetBaseOrder(FontData& theData, Args& theArgs, CommandMarks& theMarks)
{
    return LayerIntCommand(theData, theArgs, theMarks, [](FontLayer& L, int v) { L.mBaseOrder = v; });
}

bool CmdLayerSetCharOrders(FontData& theData, Args& theArgs, CommandMarks& theMarks)
{
    return CharIntCommand(theData, theArgs, theMarks,
                          [](FontLayer& L, uint8_t c, int v) { L.mCharData[c].mOrder = v; });
}

struct CommandEntry {
    // Compared in upper case, so descriptors may write commands in any letter case.
    const char* mName;
    // HandleCommand demands exactly this count before calling the handler, which is why handlers
    // index theArgs without checking its size.
    size_t mCount; // element count, the command word included
    CommandHandler mHandler;
};

// A new command needs an entry whose count covers the command word and each argument its handler
// reads: Define with a name and a value is 3, so its handler may use theArgs[1] and theArgs[2].
const CommandEntry kCommands[] = {
    {"Define", 3, CmdDefine},
    {"CreateHorzSpanRectList", 4, CmdCreateHorzSpanRectList},
    {"SetDefaultPointSize", 2, CmdSetDefaultPointSize},
    {"SetCharMap", 3, CmdSetCharMap},
    {"CreateLayer", 2, CmdCreateLayer},
    {"CreateLayerFrom", 3, CmdCreateLayerFrom},
    {"LayerRequireTags", 3, CmdLayerRequireTags},
    {"LayerExcludeTags", 3, CmdLayerExcludeTags},
    {"LayerPointRange", 4, CmdLayerPointRange},
    {"LayerSetPointSize", 3, CmdLayerSetPointSize},
    {"LayerSetImage", 3, CmdLayerSetImage},
    {"LayerSetDrawMode", 3, CmdLayerSetDrawMode},
    {"LayerSetColorMult", 3, CmdLayerSetColorMult},
    {"LayerSetColorAdd", 3, CmdLayerSetColorAdd},
    {"LayerSetAscent", 3, CmdLayerSetAscent},
    {"LayerSetAscentPadding", 3, CmdLayerSetAscentPadding},
    {"LayerSetLineSpacingOffset", 3, CmdLayerSetLineSpacingOffset},
    {"LayerSetOffset", 3, CmdLayerSetOffset},
    {"LayerSetCharWidths", 4, CmdLayerSetCharWidths},
    {"LayerSetSpacing", 3, CmdLayerSetSpacing},
    {"LayerSetImageMap", 4, CmdLayerSetImageMap},
    {"LayerSetCharOffsets", 4, CmdLayerSetCharOffsets},
    {"LayerSetKerningPairs", 4, CmdLayerSetKerningPairs},
    {"LayerSetBaseOrder", 3, CmdLayerSetBaseOrder},
    {"LayerSetCharOrders", 4, CmdLayerSetCharOrders},
};

} // namespace

// Starts with each character mapped to itself, so only the exceptions need to be set later.
FontData::FontData()
{
    for (int i = 0; i < 256; ++i)
        mCharMap[i] = static_cast<uint8_t>(i);
}

// Takes ownership of theValue in both outcomes: it is stored on success and deleted on refusal, so
// the caller must not touch it afterwards. It must not be the element already stored under the
// name, since that one is deleted.
bool FontData::SetDefine(const std::string& theName, DataElement* theValue)
{
    const std::string anUpper = UpperCase(theName);
    auto anOld = mDefineMap.find(anUpper);
    // The old value's count is taken off before the new one is added. With 65000 elements in
    // total, replacing 500 by 900 gives 65400, which still fits under 65536.
    const size_t anOldCount = anOld != mDefineMap.end() ? CountDataElements(anOld->second) : 0;
    const size_t aNewCount = CountDataElements(theValue);
    // The depth is checked here as well as in TokenizeFrom because substitution can nest deeper
    // than any written text: each definition may wrap the one before it in another list.
    if (DepthOf(theValue) > kMaxListDepth || mDefinedElementCount - anOldCount + aNewCount > kMaxDefinedElements) {
        delete theValue;
        Error("Value Too Large");
        return false;
    }
    if (anOld != mDefineMap.end()) {
        delete anOld->second;
        anOld->second = theValue;
    } else {
        mDefineMap[anUpper] = theValue;
    }
    mDefinedElementCount = mDefinedElementCount - anOldCount + aNewCount;
    return true;
}

// Definitions and the images loaded by LayerSetImage are owned here. An image given to LoadLegacy
// is not in mImageMap, so it is not deleted and must outlive the font's use of it.
FontData::~FontData()
{
    for (auto& anEntry : mDefineMap)
        delete anEntry.second;
    for (auto& anEntry : mImageMap)
        delete anEntry.second;
}

bool FontData::Load(GraphicsHost* theApp, const std::string& theFile)
{
    // An object loads successfully only once.
    if (mInitialized)
        return false;
    // Descriptors are a few kilobytes; a file far larger is refused before it is read.
    constexpr size_t kMaxDescriptorSize = size_t(4) << 20;
    std::vector<uint8_t> aBytes;
    if (!Platform::ReadWholeFile(theFile, &aBytes, nullptr, kMaxDescriptorSize)) {
        // LoadText, which otherwise sets these fields, is not reached on this path. They must be
        // set before Error, which needs the host and the header; the command is cleared so that no
        // stale text is appended.
        mApp = theApp;
        mCurrentCommand.clear();
        mFontErrorHeader = "Font Descriptor Error in " + theFile + "\r\n";
        mSourceFile = theFile;
        Error("Unable to Open File");
        return false;
    }
    return LoadText(theApp, std::string(aBytes.begin(), aBytes.end()), theFile);
}

// Splits the text into commands at each ';' outside quotes and runs them one by one, stopping at
// the first that fails. Only comments, carriage returns and blanks at the start of lines are
// removed here; words and lists are left to Tokenize.
bool FontData::LoadText(GraphicsHost* theApp, const std::string& theText, const std::string& theSourceFile)
{
    if (mInitialized)
        return false;
    mApp = theApp;
    mCurrentCommand.clear();
    mFontErrorHeader = "Font Descriptor Error in " + theSourceFile + "\r\n";
    mSourceFile = theSourceFile;

    // Counts line feeds from zero; one is added for display.
    int32_t aLine = 0;
    bool anAtLineStart = true; // also right after the ';' of a command
    bool anInSingle = false, anInDouble = false;
    bool anOk = true;
    std::string aCommand;
    auto anExecute = [&]() {
        mCurrentCommand = FormatString("Line %d:\r\n\r\n", aLine + 1) + aCommand;
        anOk = HandleCommand(aCommand);
        aCommand.clear();
    };

    const size_t aSize = theText.size();
    for (size_t i = 0; i < aSize && anOk; ++i) {
        const char c = theText[i];
        // Dropping carriage returns here makes both kinds of line ending look the same to the rest
        // of the loop and to Tokenize, which does not treat them as separators.
        if (c == '\r')
            continue;
        // Applies to the later lines of an unfinished command too, so their indentation is dropped
        // and a '#' at their start begins a comment. Elsewhere in a line '#' is an ordinary
        // character.
        if (anAtLineStart) {
            if (c == ' ' || c == '\t')
                continue;
            if (c == '\n') {
                ++aLine;
                continue;
            }
            if (c == '#') {
                // The comment runs to the end of the line, its line feed included.
                const size_t anEnd = theText.find('\n', i);
                // A comment on the last line has no line feed to skip to. Leaving the loop still
                // lets the pending command run below.
                if (anEnd == std::string::npos)
                    break;
                ++aLine;
                // Set to the line feed itself; the loop's own increment then moves past it.
                i = anEnd;
                continue;
            }
            anAtLineStart = false;
        }
        // The line feed is kept in the command because Tokenize uses it to separate the last word
        // of one line from the first of the next.
        if (c == '\n') {
            ++aLine;
            aCommand += c;
            anAtLineStart = true;
            continue;
        }
        // This keeps an escaped quote from ending the string. Outside quotes a backslash is an
        // ordinary character here, so a ';' right after it still ends the command.
        if ((anInSingle || anInDouble) && c == '\\') {
            // Escapes keep both characters and toggle nothing.
            aCommand += c;
            // A carriage return after the backslash is left for the next turn of the loop, which
            // drops it.
            if (i + 1 < aSize && theText[i + 1] != '\r') {
                const char anEscaped = theText[++i];
                aCommand += anEscaped;
                if (anEscaped == '\n') {
                    ++aLine;
                    anAtLineStart = true;
                }
            }
            continue;
        }
        // A quote of one kind inside the other is plain text, so "it's" opens and closes only the
        // double quotes.
        if (c == '\'' && !anInDouble)
            anInSingle = !anInSingle;
        else if (c == '"' && !anInSingle)
            anInDouble = !anInDouble;
        else if (c == ';' && !anInSingle && !anInDouble) {
            // Stray semicolons give an empty command, which is skipped.
            if (!aCommand.empty())
                anExecute();
            anAtLineStart = true;
            continue;
        }
        aCommand += c;
    }
    // The last command may lack its ';'. An unclosed quote also ends up here, and Tokenize then
    // reports it.
    if (anOk && !aCommand.empty())
        anExecute();
    // After a failure the object stays uninitialized, but what the earlier commands defined or
    // created is not undone.
    mInitialized = anOk;
    return anOk;
}

// Looks for one character with an advance width and a rectangle with area, on a layer that has an
// image. A space with a width but no rectangle does not count.
bool FontData::HasGlyphs() const
{
    for (const FontLayer& aLayer : mFontLayerList) {
        if (aLayer.mImage == nullptr)
            continue;
        for (const CharData& aChar : aLayer.mCharData)
            if (aChar.mWidth > 0 && aChar.mImageRect.mWidth > 0 && aChar.mImageRect.mHeight > 0)
                return true;
    }
    return false;
}

// Builds a font of a single layer from an image and a plain metrics text: the width of the space,
// the ascent, then characters each followed by their width. Its errors go through ReportAlways,
// since this path sets no host and Error would stay silent without one.
bool FontData::LoadLegacy(Image* theImage, const std::string& theMetricsFile)
{
    if (mInitialized)
        return false;
    mFontErrorHeader = "Font Descriptor Error in " + theMetricsFile + "\r\n";
    // The layer made here has the empty name. If an earlier call added it and then failed on the
    // metrics, a further call ends here without a message.
    if (mFontLayerMap.count("") != 0)
        return false;
    std::vector<uint8_t> aBytes;
    if (theImage == nullptr || !Platform::ReadWholeFile(theMetricsFile, &aBytes)) {
        ReportAlways(theImage == nullptr ? "Failed to Load Image" : "Unable to Open File");
        return false;
    }
    mFontLayerList.emplace_back(this);
    FontLayer& aLayer = mFontLayerList.back();
    mFontLayerMap[""] = &aLayer;
    aLayer.mImage = theImage;
    aLayer.mHeight = theImage->mHeight;
    aLayer.mAscent = theImage->mHeight;
    mSourceFile = theMetricsFile;

    const std::string aText(aBytes.begin(), aBytes.end());
    size_t aPos = 0;
    auto aSkipSpace = [&]() {
        while (aPos < aText.size() && (aText[aPos] == ' ' || aText[aPos] == '\t' || aText[aPos] == '\n' ||
                                       aText[aPos] == '\r' || aText[aPos] == '\v' || aText[aPos] == '\f'))
            ++aPos;
    };
    // Reads digits up to the first other character, so "A12B7" gives 12 after the A and leaves the
    // B for the next turn. Without at least one digit it fails. A leading plus is removed before
    // ParseInt sees the number.
    auto aReadInt = [&](int* theValue) {
        aSkipSpace();
        const size_t aStart = aPos;
        if (aPos < aText.size() && (aText[aPos] == '-' || aText[aPos] == '+'))
            ++aPos;
        const size_t aDigits = aPos;
        while (aPos < aText.size() && aText[aPos] >= '0' && aText[aPos] <= '9')
            ++aPos;
        if (aPos == aDigits)
            return false;
        std::string aNumber = aText.substr(aStart, aPos - aStart);
        if (aNumber[0] == '+')
            aNumber.erase(0, 1);
        return ParseInt(aNumber, theValue);
    };

    int aSpaceWidth = 0, anAscent = 0;
    if (!aReadInt(&aSpaceWidth) || !aReadInt(&anAscent)) {
        ReportAlways("Invalid Metrics File");
        return false;
    }
    // The space has its own number at the head of the file because the loop below skips blanks and
    // so could not read it as a character.
    aLayer.mCharData[uint8_t(' ')].mWidth = aSpaceWidth;
    aLayer.mAscent = anAscent;
    // The left edge of the next character, which starts where the one before it ended: with A of
    // width 12 and B of width 7, A is at 0 and B at 12.
    int64_t anX = 0;
    for (;;) {
        aSkipSpace();
        if (aPos >= aText.size() || aText[aPos] == 0)
            break;
        // Takes exactly one byte, even a digit: "510" means the character 5 with width 10.
        const uint8_t aChar = static_cast<uint8_t>(aText[aPos++]);
        int aWidth = 0;
        if (!aReadInt(&aWidth)) {
            ReportAlways("Invalid Metrics File");
            return false;
        }
        CharData& aData = aLayer.mCharData[aChar];
        aData.mImageRect = Rect(static_cast<int32_t>(static_cast<uint32_t>(anX)), 0, aWidth, theImage->mHeight);
        aData.mWidth = aWidth;
        anX += aWidth;
    }
    // A letter of zero width borrows its other case when that one has a width, so an
    // upper-case-only font still draws lower-case text. The 32 is the distance between the cases
    // in ASCII. Both loops test widths and not the map, so the first does not affect the second.
    for (int c = 'A'; c <= 'Z'; ++c)
        if (aLayer.mCharData[c].mWidth == 0 && aLayer.mCharData[c + 32].mWidth != 0)
            mCharMap[c] = static_cast<uint8_t>(c + 32);
    for (int c = 'a'; c <= 'z'; ++c)
        if (aLayer.mCharData[c].mWidth == 0 && aLayer.mCharData[c - 32].mWidth != 0)
            mCharMap[c] = static_cast<uint8_t>(c - 32);
    mInitialized = true;
    return true;
}

// Runs one command: split it, find its table entry, check the count, call the handler and report
// its marks. Elements live in aList for the length of the call, so handlers must copy what they
// keep. False makes LoadText stop.
bool FontData::HandleCommand(const std::string& theCommand)
{
    ListDataElement aList;
    // A command that cannot be split is not executed on the part that was read.
    if (!Tokenize(theCommand, &aList, false, nullptr))
        return false;
    Args& anArgs = aList.mElementVector;
    // Text of nothing but separators is accepted and does nothing.
    if (anArgs.empty())
        return true;
    if (anArgs[0]->mIsList) {
        Error("Missing Command");
        return false;
    }
    const std::string aName = UpperCase(AsSingle(anArgs[0])->mString);
    const CommandEntry* anEntry = nullptr;
    for (const CommandEntry& aCandidate : kCommands)
        if (UpperCase(aCandidate.mName) == aName)
            anEntry = &aCandidate;
    if (anEntry == nullptr) {
        Error("Unknown Command");
        return false;
    }
    if (anArgs.size() != anEntry->mCount) {
        Error("Invalid Number of Parameters");
        return false;
    }
    CommandMarks aMarks;
    if (!anEntry->mHandler(*this, anArgs, aMarks))
        return false;
    // Checked only after the handler has run, so the good entries of a faulty list have already
    // been applied. At most one of the two messages is shown.
    if (aMarks.mInvalidType) {
        Error(kInvalidParamType);
        return false;
    }
    if (aMarks.mSizeMismatch) {
        Error(kListSizeMismatch);
        return false;
    }
    return true;
}

// Starts at depth 0, at *thePos when it is given and otherwise at the beginning of the text.
bool FontData::Tokenize(const std::string& theText, ListDataElement* theOut, bool theIsList, int32_t* thePos)
{
    int32_t aPos = 0;
    return TokenizeFrom(theText, theOut, theIsList, thePos != nullptr ? thePos : &aPos, 0);
}

// Reads words and lists into theOut until the text ends or, inside a list, until its ')'. Nested
// lists are read by recursion over the same position, so the outer call goes on right after the
// inner ')'.
bool FontData::TokenizeFrom(const std::string& theText, ListDataElement* theOut, bool theIsList, int32_t* thePos,
                            int32_t theDepth)
{
    int32_t& aPos = *thePos;
    const int32_t aSize = static_cast<int32_t>(std::min<size_t>(theText.size(), std::numeric_limits<int32_t>::max()));
    std::string aWord;
    bool anInSingle = false, anInDouble = false;
    auto aFlush = [&]() {
        // Empty words are not stored, so "a,,b" gives two elements. A quoted empty string still
        // counts, because its quotes are part of the word.
        if (!aWord.empty()) {
            theOut->mElementVector.push_back(new SingleDataElement(aWord));
            aWord.clear();
        }
    };
    while (aPos < aSize) {
        const char c = theText[aPos];
        // The escaped character joins the word with no special meaning and the backslash is
        // dropped. A backslash at the very end moves the position one past the size, which simply
        // ends the loop.
        if (c == '\\') {
            if (aPos + 1 < aSize)
                aWord += theText[aPos + 1];
            aPos += 2;
            continue;
        }
        ++aPos;
        if (anInSingle || anInDouble) {
            if (c == '\'' && anInSingle)
                anInSingle = false;
            else if (c == '"' && anInDouble)
                anInDouble = false;
            // Quotes stay in the word so that DereferenceList can tell a string from a name;
            // UnquoteToken removes them later. Separators and parentheses inside quotes are plain
            // text.
            aWord += c;
            continue;
        }
        switch (c) {
        case ' ':
        case '\t':
        case '\n':
        case ',':
            aFlush();
            break;
        case '\'':
            anInSingle = true;
            aWord += c;
            break;
        case '"':
            anInDouble = true;
            aWord += c;
            break;
        case '(': {
            // A word must be separated from a following list: "a (1)" is accepted, "a(1)" is not.
            if (!aWord.empty()) {
                Error("Unexpected List Start");
                return false;
            }
            if (theDepth >= kMaxListDepth) {
                Error("Lists Nested Too Deeply");
                return false;
            }
            ListDataElement* aList = new ListDataElement();
            // Attached to its parent before it is filled, so that a failure further in leaves it
            // reachable from theOut and not leaked.
            theOut->mElementVector.push_back(aList);
            if (!TokenizeFrom(theText, aList, true, thePos, theDepth + 1))
                return false;
            break;
        }
        case ')':
            // theIsList is false at the top level, where there is no open list for this ')' to
            // close.
            if (!theIsList) {
                Error("Unexpected List End");
                return false;
            }
            aFlush();
            return true;
        default:
            aWord += c;
            break;
        }
    }
    // Reaching the end of the text is right only outside quotes and at the top level. Quotes are
    // tested first, since an unclosed quote also swallows the ')' of its list.
    if (anInSingle) {
        Error("Unterminated Single Quotes");
        return false;
    }
    if (anInDouble) {
        Error("Unterminated Double Quotes");
        return false;
    }
    if (theIsList) {
        Error("Unterminated List");
        return false;
    }
    aFlush();
    return true;
}

// Makes a resolved copy of a list and leaves the source as it was. On failure theOut may hold the
// part already done, so callers must discard it. A source that is not a list fails without a
// message.
bool FontData::Dereference(DataElement* theList, ListDataElement* theOut)
{
    if (theList == nullptr || !theList->mIsList)
        return false;
    size_t aBudget = kMaxDereferencedElements;
    return DereferenceList(static_cast<ListDataElement*>(theList), theOut, &aBudget);
}

bool FontData::DereferenceList(const ListDataElement* theList, ListDataElement* theOut, size_t* theBudget)
{
    for (DataElement* anElement : theList->mElementVector) {
        // One element is charged at each step, whether word or list; a full budget is spent across
        // the whole nest and not per level.
        if (*theBudget == 0) {
            Error("Value Too Large");
            return false;
        }
        --*theBudget;
        if (anElement->mIsList) {
            ListDataElement* aList = new ListDataElement();
            theOut->mElementVector.push_back(aList);
            if (!DereferenceList(static_cast<ListDataElement*>(anElement), aList, theBudget))
                return false;
            continue;
        }
        const std::string& aWord = AsSingle(anElement)->mString;
        // A quoted word is a string: it loses its quotes and is not looked up. An empty word takes
        // this path too, which keeps the index below valid.
        if (aWord.empty() || aWord[0] == '\'' || aWord[0] == '"') {
            theOut->mElementVector.push_back(new SingleDataElement(UnquoteToken(aWord)));
        } else if (IsImmediateToken(aWord)) {
            theOut->mElementVector.push_back(new SingleDataElement(aWord));
        } else {
            DataElement* aDefined = FindDefine(aWord);
            if (aDefined == nullptr) {
                Error("Unable to Dereference \"" + aWord + "\"");
                return false;
            }
            // Charged before the copy is made, so an oversized substitution is refused without
            // using the memory.
            const size_t aCount = CountDataElements(aDefined);
            if (aCount > *theBudget) {
                Error("Value Too Large");
                return false;
            }
            *theBudget -= aCount;
            // The copy goes in as it stands, with no further lookup of its words. A definition
            // made from a list was already resolved when CmdDefine stored it.
            theOut->mElementVector.push_back(aDefined->Duplicate());
        }
    }
    return true;
}

// Names match in any letter case. The element stays owned by mDefineMap and is gone once the name
// is redefined, so callers that keep it must duplicate it.
DataElement* FontData::FindDefine(const std::string& theName)
{
    auto aFound = mDefineMap.find(UpperCase(theName));
    return aFound != mDefineMap.end() ? aFound->second : nullptr;
}

// A defined name gives its value; any other word is taken as the text itself, with no error. A
// definition that holds a list fails, and the caller marks it.
bool FontData::DataToString(DataElement* theSource, std::string* theString)
{
    SingleDataElement* aWord = AsSingle(theSource);
    if (aWord == nullptr)
        return false;
    DataElement* aDefined = FindDefine(aWord->mString);
    if (aDefined != nullptr) {
        if (aDefined->mIsList)
            return false;
        *theString = UnquoteToken(AsSingle(aDefined)->mString);
        return true;
    }
    *theString = UnquoteToken(aWord->mString);
    return true;
}

bool FontData::DataToStringVector(DataElement* theSource, std::vector<std::string>* theStrings)
{
    theStrings->clear();
    if (theSource == nullptr)
        return false;
    // Holds the resolved copy of a written list for as long as aList points at it.
    ListDataElement aDereferenced;
    const ListDataElement* aList = nullptr;
    if (theSource->mIsList) {
        if (!Dereference(theSource, &aDereferenced))
            return false;
        aList = &aDereferenced;
    } else {
        const std::string& aName = AsSingle(theSource)->mString;
        DataElement* aDefined = FindDefine(aName);
        // A single word has to be the name of a definition, so one string cannot stand in for a
        // list of one. The defined list is then read in place, without a copy.
        if (aDefined == nullptr) {
            Error("Unable to Dereference \"" + aName + "\"");
            return false;
        }
        if (!aDefined->mIsList)
            return false;
        aList = static_cast<ListDataElement*>(aDefined);
    }
    for (DataElement* anElement : aList->mElementVector) {
        // Only flat lists will do. The strings gathered so far are dropped so that a failure
        // leaves the result empty.
        if (anElement->mIsList) {
            theStrings->clear();
            return false;
        }
        theStrings->push_back(AsSingle(anElement)->mString);
    }
    return true;
}

bool FontData::DataToIntVector(DataElement* theSource, std::vector<int>* theInts)
{
    // Emptied first because ParseAll is not reached when the strings cannot be read, and old
    // values would remain.
    theInts->clear();
    std::vector<std::string> aStrings;
    return DataToStringVector(theSource, &aStrings) && ParseAll(aStrings, ParseInt, theInts);
}

bool FontData::DataToDoubleVector(DataElement* theSource, std::vector<double>* theDoubles)
{
    theDoubles->clear();
    std::vector<std::string> aStrings;
    return DataToStringVector(theSource, &aStrings) && ParseAll(aStrings, ParseDouble, theDoubles);
}

// Unlike DataToStringVector this allows nested lists and gives no message for an unknown name.
// theList receives copies in both cases, so it may be changed or freed without touching the
// definitions.
bool FontData::DataToList(DataElement* theSource, ListDataElement* theList)
{
    theList->Clear();
    if (theSource == nullptr)
        return false;
    if (theSource->mIsList)
        return Dereference(theSource, theList);
    DataElement* aDefined = FindDefine(AsSingle(theSource)->mString);
    if (aDefined == nullptr || !aDefined->mIsList)
        return false;
    for (DataElement* anElement : static_cast<ListDataElement*>(aDefined)->mElementVector)
        theList->mElementVector.push_back(anElement->Duplicate());
    return true;
}

// A list in place of a name fails without a message and an unknown name is reported; theLayer is
// written only on success.
bool FontData::GetLayer(DataElement* theSource, FontLayer** theLayer)
{
    SingleDataElement* aWord = AsSingle(theSource);
    if (aWord == nullptr)
        return false;
    auto aFound = mFontLayerMap.find(UpperCase(aWord->mString));
    if (aFound == mFontLayerMap.end()) {
        Error("Undefined Layer");
        return false;
    }
    *theLayer = aFound->second;
    return true;
}

// Without a host the failure is visible only through the callers' return values.
void FontData::Error(const std::string& theText)
{
    if (mApp != nullptr)
        ReportAlways(theText);
}

// Through the host's fatal-error box ("FATAL ERROR", error icon; it does not end the program).
// Without a host the default host shows the same box directly.
void FontData::ReportAlways(const std::string& theText)
{
    std::string aText = mFontErrorHeader + theText;
    if (!mCurrentCommand.empty())
        aText += " on " + mCurrentCommand;
    (mApp != nullptr ? mApp : GetNullGraphicsHost())->ShowFatalError(aText);
}

// The reverse of splitting, for display: a list comes out as (a, (1, 2)) and words keep their
// quotes. Null gives an empty string.
std::string FontData::DataElementToText(const DataElement* theElement)
{
    if (theElement == nullptr)
        return std::string();
    if (!theElement->mIsList)
        return static_cast<const SingleDataElement*>(theElement)->mString;
    std::string aText = "(";
    bool aFirst = true;
    for (const DataElement* anElement : static_cast<const ListDataElement*>(theElement)->mElementVector) {
        if (!aFirst)
            aText += ", ";
        aFirst = false;
        aText += DataElementToText(anElement);
    }
    return aText + ")";
}

// Decides by the first character whether a word stands for itself or is a name to look up. A
// number must start with a digit or sign: 0.5 is a value, while .5 would be looked up as a name.
bool FontData::IsImmediateToken(const std::string& theToken)
{
    if (theToken.empty())
        return false;
    const char c = theToken[0];
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '\'' || c == '"';
}

// Removes the kind of quote the word starts with, except one directly after another, so 'it''s'
// becomes it's. Quotes of the other kind stay, and a word that does not start with a quote is
// returned unchanged.
std::string FontData::UnquoteToken(const std::string& theToken)
{
    if (theToken.empty() || (theToken[0] != '\'' && theToken[0] != '"'))
        return theToken;
    const char q = theToken[0];
    std::string aResult;
    for (size_t i = 0; i < theToken.size(); ++i) {
        if (theToken[i] != q || (i > 0 && theToken[i - 1] == q))
            aResult += theToken[i];
    }
    return aResult;
}

} // namespace Quib
