// Font descriptor files: the command language, its values, its errors with line numbers, the
// limits that keep a broken file harmless, and the older strip + metrics format.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/app/QuibApp.h"
#include "framework/graphics/FontData.h"
#include "framework/graphics/MemoryImage.h"
#include "platform/MessageBox.h"
#include "platform/headless/HeadlessMessageBoxes.h"
#include "tests/support/Golden.h"
#include "tests/support/TestSupport.h"

using namespace Quib;

namespace {

// The file name in here must be the one the fixture's Load passes, or Errors would no longer strip
// the header.
const std::string kHeader = "Font Descriptor Error in fonts/test.txt\r\n";

// The scope routes message boxes to mBoxes for the length of a test, so a reported error can be
// read back and no window opens. mBoxes is declared before mScope, so the scope ends while the
// boxes still exist.
class FontDescriptor : public ::testing::Test {
protected:
    QuibApp mApp;
    Platform::HeadlessMessageBoxes mBoxes;
    Platform::ScopedMessageBoxes mScope{&mBoxes};
    FontData mData;

    // The text comes from the test; the path only names it in error messages, and no such file has
    // to exist.
    bool Load(const std::string& theText) { return mData.LoadText(&mApp, theText, "fonts/test.txt"); }

    // The error texts shown, without the header and the command they name.
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> aTexts;
        for (const auto& aBox : mBoxes.ShownBoxes()) {
            std::string aText = aBox.mRequest.mText;
            // A text without the expected header is kept whole, so an unexpected message shows up
            // in the comparison.
            if (aText.compare(0, kHeader.size(), kHeader) == 0)
                aText.erase(0, kHeader.size());
            const size_t anOn = aText.find(" on Line ");
            if (anOn != std::string::npos)
                aText.erase(anOn);
            aTexts.push_back(aText);
        }
        return aTexts;
    }

    // Layers are filed under upper-case names, so "MAIN" finds what "createlayer main" made. A
    // missing name throws, which fails the test.
    FontLayer* Layer(const std::string& theName) { return mData.mFontLayerMap.at(theName); }

    // FindDefine takes the name in any case, unlike the direct look-up in Layer.
    std::string DefineText(const std::string& theName)
    {
        return FontData::DataElementToText(mData.FindDefine(theName));
    }
};

using Strings = std::vector<std::string>;

} // namespace

TEST_F(FontDescriptor, ErrorsAreShownInTheFatalErrorBoxWithTheirCommand)
{
    EXPECT_FALSE(Load("# a font\nCreateLayer Main;\nLayerSetAscent\n  Main\n  x;\nCreateLayer Never;"));
    const auto aBoxes = mBoxes.ShownBoxes();
    ASSERT_EQ(aBoxes.size(), 1u);
    EXPECT_EQ(aBoxes[0].mRequest.mCaption, "FATAL ERROR");
    EXPECT_EQ(aBoxes[0].mRequest.mIcon, Platform::MessageBoxIcon::Error);
    // The command over lines 3 to 5 names line 5; blanks at the start of its lines are dropped.
    EXPECT_EQ(aBoxes[0].mRequest.mText, kHeader + "Invalid Paramater Type on Line 5:\r\n\r\nLayerSetAscent\nMain\nx");
    EXPECT_FALSE(mData.mInitialized);
    EXPECT_EQ(mData.mFontLayerMap.count("NEVER"), 0u); // loading stopped at the failed command
}

struct CommandCase {
    const char* mName;
    const char* mText; // run after "CreateLayer Main;"
    // Kept apart from mErrors because the two can disagree: LayerTaken reports an error and the
    // load still succeeds.
    bool mOk;
    // In the order the boxes appeared.
    Strings mErrors;
};

class FontDescriptorCommands : public FontDescriptor, public ::testing::WithParamInterface<CommandCase> { };

TEST_P(FontDescriptorCommands, ResultAndErrors)
{
    const CommandCase& c = GetParam();
    // The command under test has no closing semicolon, so each row also relies on the end of the
    // text finishing the last command. The layer made first lets rows refer to Main.
    EXPECT_EQ(Load(std::string("CreateLayer Main;\n") + c.mText), c.mOk) << c.mText;
    EXPECT_EQ(Errors(), c.mErrors) << c.mText;
}

// Some rows expect two texts, because the inner failure is reported first and the command then
// rejects the parameter: an unknown layer gives "Undefined Layer" and after it "Invalid Paramater
// Type". In TypeBeforeMismatch the lists differ in length, 3 against 2, but 'ab' is not a single
// character and that is reported instead. The spelling "Paramater" is part of the texts and must
// match.
INSTANTIATE_TEST_SUITE_P(
    Table, FontDescriptorCommands,
    ::testing::Values(
        //          name                    command text                                   ok     errors
        CommandCase{"Empty", ", ,", true, {}}, CommandCase{"MissingCommand", "(a) b", false, {"Missing Command"}},
        CommandCase{"UnknownCommand", "LayerSetColour Main (1 1 1 1)", false, {"Unknown Command"}},
        CommandCase{"TooFewParameters", "LayerSetAscent Main", false, {"Invalid Number of Parameters"}},
        CommandCase{"TooManyParameters", "SetDefaultPointSize 1 2", false, {"Invalid Number of Parameters"}},
        CommandCase{"UndefinedLayer", "LayerSetAscent Nope 3", false, {"Undefined Layer", "Invalid Paramater Type"}},
        CommandCase{"LayerAsList", "LayerSetAscent (Main) 3", false, {"Invalid Paramater Type"}},
        CommandCase{"IntAsList", "LayerSetAscent Main (3)", false, {"Invalid Paramater Type"}},
        CommandCase{"DrawMode2", "LayerSetDrawMode Main 2", false, {"Invalid Paramater Type"}},
        CommandCase{"BareTagWord",
                    "LayerRequireTags Main BOLD",
                    false,
                    {"Unable to Dereference \"BOLD\"", "Invalid Paramater Type"}},
        CommandCase{"UnquotedTagInList",
                    "LayerRequireTags Main (bold)",
                    false,
                    {"Unable to Dereference \"bold\"", "Invalid Paramater Type"}},
        CommandCase{"QuotedTag", "LayerRequireTags Main ('bold')", true, {}},
        CommandCase{"LayerTaken", "createlayer main", true, {"Layer Already Exists"}},
        CommandCase{"SizeMismatch", "LayerSetCharWidths Main ('a' 'b') (1)", false, {"List Size Mismatch"}},
        CommandCase{"TypeBeforeMismatch",
                    "LayerSetCharWidths Main ('ab' 'c' 'd') (1 2)",
                    false,
                    {"Invalid Paramater Type"}},
        CommandCase{"ColorNeedsFour", "LayerSetColorMult Main (1 1 1)", false, {"Invalid Paramater Type"}},
        CommandCase{"OffsetNeedsTwo", "LayerSetOffset Main (1 2 3)", false, {"Invalid Paramater Type"}},
        CommandCase{"KerningPairNeedsTwo", "LayerSetKerningPairs Main ('A') (1)", false, {"Invalid Paramater Type"}},
        CommandCase{"DefineImmediateName", "Define 5 x", false, {"Invalid Paramater Type"}},
        CommandCase{"DefineUndefinedInList", "Define X (a)", false, {"Unable to Dereference \"a\""}},
        CommandCase{"ImageMapWithoutImage", "LayerSetImageMap Main ('A') ((0 0 1 1))", false, {"Layer image not set"}},
        CommandCase{"ImageNotFound", "LayerSetImage Main 'nothing-here.png'", false, {"Failed to Load Image"}},
        CommandCase{"HorzSpanNeedsFour", "CreateHorzSpanRectList D (0 0 1) (1)", false, {"Invalid Paramater Type"}},
        CommandCase{"ListEnd", "Define X a)", false, {"Unexpected List End"}},
        CommandCase{"ListStart", "Define X a(b)", false, {"Unexpected List Start"}},
        CommandCase{"UnterminatedList", "Define X (a", false, {"Unterminated List"}},
        CommandCase{"UnterminatedSingle", "Define X 'abc", false, {"Unterminated Single Quotes"}},
        CommandCase{"UnterminatedDouble", "Define X \"abc", false, {"Unterminated Double Quotes"}},
        CommandCase{"UnterminatedInNestedList", "Define X (('a)", false, {"Unterminated Single Quotes"}}),
    [](const ::testing::TestParamInfo<CommandCase>& theInfo) { return std::string(theInfo.param.mName); });

TEST_F(FontDescriptor, LayerCommandsSetTheirFields)
{
    // The commands mix upper and lower case and separate list values with commas or blanks, since
    // neither may make a difference. Red and Tags check that a defined name works where a list is
    // expected.
    ASSERT_TRUE(Load("createlayer main;\n"
                     "Define Red (1, 0, 0, 1);\n"
                     "LayerSetColorMult Main Red;\n"
                     "LayerSetColorAdd MAIN (0.5 -0.25 0 0.999);\n"
                     "Define Tags ('Bold' 'big');\n"
                     "LayerRequireTags Main Tags; LayerExcludeTags Main ('shadow');\n"
                     "LayerPointRange Main 10 14; LayerSetPointSize Main 12; SetDefaultPointSize 11;\n"
                     "LayerSetDrawMode Main 1; LayerSetAscent Main 9; LayerSetAscentPadding Main 2;\n"
                     "LayerSetLineSpacingOffset Main -1; LayerSetOffset Main (3, -4); LayerSetSpacing Main 1;\n"
                     "LayerSetCharWidths Main ('A' 'B') (7 8);\n"
                     "LayerSetCharOffsets Main ('A') ((1 2));\n"
                     "LayerSetKerningPairs Main ('AV' 'AB') (-3 200);\n"
                     "LayerSetBaseOrder Main 4; LayerSetCharOrders Main ('B') (-2);\n"
                     "SetCharMap ('a' 'b') ('A' 'B');\n"
                     "CreateLayerFrom Copy Main;\n"));
    EXPECT_TRUE(Errors().empty());
    const FontLayer& L = *Layer("MAIN");
    EXPECT_EQ(L.mColorMult, Color(255, 0, 0, 255));
    // Each value is multiplied by 255: 0.5 gives 127.5 and becomes 127, -0.25 gives -63.75 and
    // becomes -63, and 0.999 gives 254.7 and becomes 254.
    EXPECT_EQ(L.mColorAdd, Color(127, -63, 0, 254)); // truncated toward zero
    // Tags are stored in upper case, whatever case the file uses.
    EXPECT_EQ(L.mRequiredTags, (Strings{"BOLD", "BIG"}));
    EXPECT_EQ(L.mExcludedTags, (Strings{"SHADOW"}));
    EXPECT_EQ(L.mMinPointSize, 10);
    EXPECT_EQ(L.mMaxPointSize, 14);
    EXPECT_EQ(L.mPointSize, 12);
    EXPECT_EQ(mData.mDefaultPointSize, 11);
    EXPECT_EQ(L.mDrawMode, 1);
    EXPECT_EQ(L.mAscent, 9);
    EXPECT_EQ(L.mAscentPadding, 2);
    EXPECT_EQ(L.mLineSpacingOffset, -1);
    EXPECT_EQ(L.mOffset, Point(3, -4));
    EXPECT_EQ(L.mSpacing, 1);
    // The cast matters for the index: char may be signed, and codes above 127 would then index
    // before the array.
    EXPECT_EQ(L.mCharData[uint8_t('A')].mWidth, 7);
    EXPECT_EQ(L.mCharData[uint8_t('B')].mWidth, 8);
    EXPECT_EQ(L.mCharData[uint8_t('A')].mOffset, Point(1, 2));
    EXPECT_EQ(L.mCharData[uint8_t('A')].mKerningOffsets[uint8_t('V')], -3);
    // 200 does not fit into -128 to 127 and wraps to 200 - 256 = -56.
    EXPECT_EQ(L.mCharData[uint8_t('A')].mKerningOffsets[uint8_t('B')], -56); // stored as a signed 8-bit number
    EXPECT_EQ(L.mBaseOrder, 4);
    EXPECT_EQ(L.mCharData[uint8_t('B')].mOrder, -2);
    EXPECT_EQ(mData.mCharMap[uint8_t('a')], 'A');
    EXPECT_EQ(mData.mCharMap[uint8_t('b')], 'B');
    // A character the map does not mention stands for itself.
    EXPECT_EQ(mData.mCharMap[uint8_t('c')], 'c');
    // CreateLayerFrom came last, so the copy holds everything set on Main before it.
    const FontLayer& aCopy = *Layer("COPY");
    EXPECT_EQ(aCopy.mCharData[uint8_t('A')].mKerningOffsets[uint8_t('V')], -3);
    EXPECT_EQ(aCopy.mRequiredTags, L.mRequiredTags);
    EXPECT_EQ(mData.mFontLayerList.size(), 2u);
}

TEST_F(FontDescriptor, ATakenLayerNameStillAddsAnUnnamedLayer)
{
    ASSERT_TRUE(Load("CreateLayer Main; CreateLayer MAIN; CreateLayer Other"));
    // The second CreateLayer reports the taken name but still appends a layer. It gets no map
    // entry, so the list has three layers and the map two names.
    EXPECT_EQ(mData.mFontLayerList.size(), 3u);
    EXPECT_EQ(mData.mFontLayerMap.size(), 2u);
    // The name stays with the layer that had it first, so later commands for MAIN do not reach the
    // unnamed one.
    EXPECT_EQ(Layer("MAIN"), &mData.mFontLayerList.front());
}

TEST_F(FontDescriptor, GoodEntriesOfAListAreAppliedBesideBadOnes)
{
    EXPECT_FALSE(Load("CreateLayer Main; LayerSetCharWidths Main ('ab' 'c') (1 2)"));
    // 'ab' is refused, but 'c' still takes the width at its own position, 2. A failed load can
    // therefore leave part of a command applied.
    EXPECT_EQ(Layer("MAIN")->mCharData[uint8_t('c')].mWidth, 2);
}

TEST_F(FontDescriptor, HorizontalSpansAndDefinitionsAsText)
{
    ASSERT_TRUE(Load("CreateHorzSpanRectList Digits (0, 10, 99, 20) (5, 7, 6);\n"
                     "Define Word 'it''s';\n"
                     "Define Alias Word;\n"
                     "Define Nested ((1 2) 'x' Word);\n"
                     "Define Word 'replaced';"));
    // Each span starts where the one before ended: x is 0, then 0 + 5 = 5, then 5 + 7 = 12. The y
    // of 10 and the height of 20 come from the rectangle given, while its width of 99 is not used.
    EXPECT_EQ(DefineText("digits"), "((0, 10, 5, 20), (5, 10, 7, 20), (12, 10, 6, 20))");
    // Alias took its value when it was defined, so replacing Word later does not change it.
    EXPECT_EQ(DefineText("ALIAS"), "'it''s'");               // a copy, quotes kept
    EXPECT_EQ(DefineText("nested"), "((1, 2), x, 'it''s')"); // quoted words unquoted, names copied as stored
    EXPECT_EQ(DefineText("word"), "'replaced'");
    std::string aText;
    SingleDataElement anAlias("Alias");
    // Follows the name to its value and then unquotes it, which turns the doubled quote into a
    // single one.
    ASSERT_TRUE(mData.DataToString(&anAlias, &aText));
    EXPECT_EQ(aText, "it's");
    SingleDataElement aNested("Nested");
    EXPECT_FALSE(mData.DataToString(&aNested, &aText)); // a list is not a string
}

TEST_F(FontDescriptor, CommentsAndQuotesWhileReading)
{
    // A # starts a comment at the beginning of a line or after a blank, and the comment runs to
    // the end of that line, commands included. Inside a word, as in a#b, it is an ordinary
    // character. A semicolon within quotes does not end the command.
    ASSERT_TRUE(Load("  # a comment line; CreateLayer Hidden;\n"
                     "CreateLayer A; # CreateLayer B\n"
                     "CreateLayer C;\t  # the rest of this line too\n"
                     "Define Hash a#b;\n"
                     "Define Semi 'x;y';\n"
                     "Define Escaped \"a\\\"b\";\n"
                     "Define Multi 'one\n"
                     "   # dropped even inside quotes\n"
                     "   two'"));
    // Hidden and B stood in comments, which leaves only A and C.
    EXPECT_EQ(mData.mFontLayerMap.size(), 2u);
    EXPECT_EQ(mData.mFontLayerMap.count("A"), 1u);
    EXPECT_EQ(mData.mFontLayerMap.count("C"), 1u);
    EXPECT_EQ(DefineText("hash"), "a#b");
    EXPECT_EQ(DefineText("semi"), "'x;y'");
    std::string aText;
    SingleDataElement anEscaped("Escaped");
    ASSERT_TRUE(mData.DataToString(&anEscaped, &aText));
    EXPECT_EQ(aText, "ab"); // the escaped quote kept the string open and is lost by unquoting
    SingleDataElement aMulti("Multi");
    ASSERT_TRUE(mData.DataToString(&aMulti, &aText));
    // The blanks before "two" are dropped although they stand inside the quotes, and the comment
    // line disappears together with its line break.
    EXPECT_EQ(aText, "one\ntwo");
}

TEST(FontDescriptorTokens, UnquotingAndImmediateWords)
{
    // A word counts as immediate, a value and not a name to look up, when it starts with a quote,
    // a sign or a digit; "7up" shows that the rest of it does not matter. Inside quotes, two quote
    // marks of the same kind become one: in 'a'''b' the first two of the three inner marks merge
    // and the third stays, giving a''b.
    struct Case {
        const char* mWord;
        const char* mUnquoted;
        bool mImmediate;
    };
    // clang-format off
    const Case aCases[] = {
        // word                unquoted    immediate
        {"abc", "abc", false},
        {"\"abc\"", "abc", true},
        {"\"a\"\"b\"", "a\"b", true},
        {"'x'", "x", true},
        {"'a'''b'", "a''b", true},
        {"-5", "-5", true},
        {"+5", "+5", true},
        {"7up", "7up", true},
        {"", "", false},
    };
    // clang-format on
    for (const Case& c : aCases) {
        EXPECT_EQ(FontData::UnquoteToken(c.mWord), c.mUnquoted) << c.mWord;
        EXPECT_EQ(FontData::IsImmediateToken(c.mWord), c.mImmediate) << c.mWord;
    }
}

TEST_F(FontDescriptor, TokenizeSplitsWordsListsAndEscapes)
{
    ListDataElement aList;
    ASSERT_TRUE(mData.Tokenize("a,b\t(c (d)) 'e f' x\\ y \\(", &aList, false, nullptr));
    EXPECT_EQ(FontData::DataElementToText(&aList), "(a, b, (c, (d)), 'e f', x y, ()");
}

TEST_F(FontDescriptor, ACommandThatFailsToSplitChangesNothing)
{
    EXPECT_FALSE(Load("Define Keep 1; Define Keep (2 3"));
    EXPECT_EQ(Errors(), Strings{"Unterminated List"});
    // The second Define broke off at its open list before it could touch the value, so the first
    // one still holds.
    EXPECT_EQ(DefineText("keep"), "1");
    // The stray bracket comes after a complete CreateLayer, but a command is split in full before
    // it runs, so no layer is made.
    EXPECT_FALSE(mData.HandleCommand("CreateLayer X)"));
    EXPECT_EQ(mData.mFontLayerList.size(), 0u);
}

TEST_F(FontDescriptor, MissingFileIsReportedAndSecondLoadRefusedSilently)
{
    TestSupport::TempDir aDir;
    // The failure happens before there is a command, so the box holds just the header and the
    // reason, without a line number.
    EXPECT_FALSE(mData.Load(&mApp, aDir.File("absent.txt")));
    ASSERT_EQ(mBoxes.ShownBoxes().size(), 1u);
    EXPECT_EQ(mBoxes.ShownBoxes()[0].mRequest.mText,
              "Font Descriptor Error in " + aDir.File("absent.txt") + "\r\nUnable to Open File");

    FontData aLoaded;
    TestSupport::WriteFileText(aDir.File("ok.txt"), "CreateLayer Main;");
    EXPECT_TRUE(aLoaded.Load(&mApp, aDir.File("ok.txt")));
    EXPECT_TRUE(aLoaded.mInitialized);
    // Emptied so that the check at the end covers only the two refused loads.
    mBoxes.Clear();
    EXPECT_FALSE(aLoaded.Load(&mApp, aDir.File("ok.txt")));
    // Even a missing file brings up no box here: once loaded, the object refuses before it looks
    // at the path.
    EXPECT_FALSE(aLoaded.Load(&mApp, aDir.File("absent.txt")));
    EXPECT_TRUE(mBoxes.ShownBoxes().empty());
}

TEST_F(FontDescriptor, WithoutAnApplicationErrorsAreNotShown)
{
    FontData aData;
    // The boxes are still being collected, so the empty list shows that nothing was sent. Without
    // an application, the false result is the only sign of the error.
    EXPECT_FALSE(aData.LoadText(nullptr, "Bogus;", "x.txt"));
    EXPECT_TRUE(mBoxes.ShownBoxes().empty());
}

TEST_F(FontDescriptor, ImagesLoadOnceRelativeToTheDescriptorAndRectsStayInside)
{
    TestSupport::TempDir aDir;
    std::vector<uint32_t> aPixels(size_t(20) * 32, 0xFFFFFFFF);
    ASSERT_TRUE(TestSupport::WritePngArgb(aDir.File("sheet.png"), aPixels.data(), 20, 32));
    // Both layers name the same sheet to show that it is loaded once and shared. The offset of 3
    // given to B enters the layer's height further down.
    const std::string aPrelude = "CreateLayer Main; CreateLayer Other;\n"
                                 "LayerSetImage Main 'sheet.png'; LayerSetImage Other 'sheet.png';\n"
                                 "LayerSetCharOffsets Main ('B') ((0 3));\n";
    struct Case {
        const char* mMap;
        bool mOk;
        Strings mErrors;
    };
    // The sheet is 20 wide and 32 high. The good row fills its width with two cells of 10, and
    // each refused rectangle leaves it another way: a height of 40, a left edge of -1, or 15 + 6 =
    // 21 across.
    const Case aCases[] = {
        {"LayerSetImageMap Main ('A' 'B') ((0 0 10 20) (10 0 10 20))", true, {}},
        {"LayerSetImageMap Main ('A') ((0, 0, 10, 40))", false, {"Image rectangle out of bounds"}},
        {"LayerSetImageMap Main ('A') ((-1 0 5 5))", false, {"Image rectangle out of bounds"}},
        {"LayerSetImageMap Main ('A') ((15 0 6 5))", false, {"Image rectangle out of bounds"}},
        // A negative size reaches outside the sheet as well (the far corner alone would pass).
        {"LayerSetImageMap Main ('A') ((10 10 -5 5))", false, {"Image rectangle out of bounds"}},
        {"LayerSetImageMap Main ('A') ((0 0 5))", false, {"Invalid Paramater Type"}},
    };
    for (const Case& c : aCases) {
        // Each case collects in boxes of its own, so errors of earlier cases do not add up.
        Platform::HeadlessMessageBoxes aBoxes;
        Platform::ScopedMessageBoxes aScope(&aBoxes);
        FontData aData;
        // font.txt is never written. Its path only tells the loader in which folder to look for
        // sheet.png.
        EXPECT_EQ(aData.LoadText(&mApp, aPrelude + c.mMap, aDir.File("font.txt")), c.mOk) << c.mMap;
        Strings anErrors;
        for (const auto& aBox : aBoxes.ShownBoxes()) {
            const std::string& t = aBox.mRequest.mText;
            // Takes what stands between the header's line break, skipped by the + 2, and the line
            // number.
            const size_t aStart = t.find("\r\n") + 2;
            anErrors.push_back(t.substr(aStart, t.find(" on Line ") - aStart));
        }
        EXPECT_EQ(anErrors, c.mErrors) << c.mMap;
        // One image for two LayerSetImage commands, and it stays loaded even when the image map
        // after it is refused.
        EXPECT_EQ(aData.mImageMap.size(), 1u);
        const FontLayer& L = *aData.mFontLayerMap.at("MAIN");
        EXPECT_EQ(L.mImage, aData.mFontLayerMap.at("OTHER")->mImage);
        if (c.mOk) {
            EXPECT_EQ(L.mCharData[uint8_t('A')].mImageRect, Rect(0, 0, 10, 20));
            EXPECT_EQ(L.mCharData[uint8_t('B')].mImageRect, Rect(10, 0, 10, 20));
            // Both cells are 20 high, and B sits 3 lower: 20 + 3 = 23.
            EXPECT_EQ(L.mHeight, 23); // tallest cell plus its offset
        }
    }
}

TEST_F(FontDescriptor, NestingAndDefinitionSizeAreLimited)
{
    // Deep nesting is refused before it can exhaust the stack.
    EXPECT_FALSE(Load("Define X " + std::string(200, '(') + std::string(200, ')')));
    // The brackets balance, so the depth of 200 is the only thing to complain about.
    EXPECT_EQ(Errors(), Strings{"Lists Nested Too Deeply"});

    // Each definition doubling the one before would need 2^40 values by the last line.
    std::string aText = "Define D0 (1 2 3 4 5 6 7 8);\n";
    // Each name is replaced by its value as it is defined, so the size doubles with every line: D0
    // holds 8 values and D10 already 8 * 1024 = 8192.
    for (int i = 1; i <= 40; ++i)
        aText += "Define D" + std::to_string(i) + " (D" + std::to_string(i - 1) + " D" + std::to_string(i - 1) + ");\n";
    FontData aData;
    mBoxes.Clear();
    EXPECT_FALSE(aData.LoadText(&mApp, aText, "fonts/test.txt"));
    // One box means loading stopped at the first definition that was too large and did not go on
    // to report the ones after it.
    ASSERT_EQ(mBoxes.ShownBoxes().size(), 1u);
    EXPECT_NE(mBoxes.ShownBoxes()[0].mRequest.mText.find("Value Too Large"), std::string::npos);
    EXPECT_NE(aData.FindDefine("D10"), nullptr); // what fitted stays
}

TEST(FontDescriptorLegacy, StripAndMetricsFile)
{
    QuibApp anApp;
    TestSupport::TempDir aDir;
    MemoryImage aStrip(&anApp);
    // As wide as the two glyphs listed in the metrics together, 7 + 8 = 15.
    aStrip.Create(15, 16);
    // The first two numbers are the width of the space and the ascent; after them come pairs of a
    // character and its width. The two kinds of line ending show that either is accepted.
    TestSupport::WriteFileText(aDir.File("metrics.txt"), "5 12\nA 7\r\nB 8");
    FontData aData;
    ASSERT_TRUE(aData.LoadLegacy(&aStrip, aDir.File("metrics.txt")));
    const FontLayer& L = aData.mFontLayerList.front();
    EXPECT_EQ(aData.mFontLayerMap.count(""), 1u);
    EXPECT_EQ(L.mCharData[uint8_t(' ')].mWidth, 5);
    EXPECT_EQ(L.mAscent, 12);
    EXPECT_EQ(L.mHeight, 16);
    EXPECT_EQ(L.mCharData[uint8_t('A')].mImageRect, Rect(0, 0, 7, 16));
    // A glyph starts where the widths before it end, so B begins at x = 7. Its height is the whole
    // strip's.
    EXPECT_EQ(L.mCharData[uint8_t('B')].mImageRect, Rect(7, 0, 8, 16));
    EXPECT_EQ(L.mCharData[uint8_t('B')].mWidth, 8);
    // The strip has only capitals, so a small letter falls back to its capital. For c there is no
    // C in the metrics either, and it keeps standing for itself.
    EXPECT_EQ(aData.mCharMap[uint8_t('a')], 'A');
    EXPECT_EQ(aData.mCharMap[uint8_t('b')], 'B');
    EXPECT_EQ(aData.mCharMap[uint8_t('A')], 'A');
    EXPECT_EQ(aData.mCharMap[uint8_t('c')], 'c');
    // LoadLegacy is given no application, and the one the strip belongs to is not taken over.
    EXPECT_EQ(aData.mApp, nullptr);
    // As with descriptor files, an object that is already loaded refuses a second load.
    EXPECT_FALSE(aData.LoadLegacy(&aStrip, aDir.File("metrics.txt")));
}

TEST(FontDescriptorLegacy, MissingOrBrokenMetricsAreReported)
{
    Platform::HeadlessMessageBoxes aBoxes;
    Platform::ScopedMessageBoxes aScope(&aBoxes);
    TestSupport::TempDir aDir;
    MemoryImage aStrip(nullptr);
    aStrip.Create(8, 8);
    // The space width and the ascent are fine; the width of A is not a number.
    TestSupport::WriteFileText(aDir.File("bad.txt"), "5 12 A x");
    const std::string aCases[][2] = {{"absent.txt", "Unable to Open File"}, {"bad.txt", "Invalid Metrics File"}};
    for (const auto& c : aCases) {
        aBoxes.Clear();
        FontData aData;
        EXPECT_FALSE(aData.LoadLegacy(&aStrip, aDir.File(c[0])));
        EXPECT_FALSE(aData.mInitialized);
        // Here the box appears although no application is involved, unlike the errors of LoadText
        // with a null one.
        ASSERT_EQ(aBoxes.ShownBoxes().size(), 1u) << c[0];
        EXPECT_EQ(aBoxes.ShownBoxes()[0].mRequest.mText, "Font Descriptor Error in " + aDir.File(c[0]) + "\r\n" + c[1]);
    }
}
