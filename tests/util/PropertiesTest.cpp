// Tests of the properties file reader and the property store.
#include "framework/util/PropertiesParser.h"

#include "framework/util/Buffer.h"
#include "framework/util/Signature.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace {

std::string Section(const std::string& theBody)
{
    return "<Properties>\n" + theBody + "\n</Properties>\n";
}

// Property store ----------------------------------------------------------------------------------

TEST(PropertyStoreTest, GettersGiveDefaultsForMissingKeys)
{
    Quib::PropertyStore aStore;
    EXPECT_EQ(aStore.GetString("x"), "");
    EXPECT_EQ(aStore.GetStringDefault("x", "d"), "d");
    // Asking with both defaults shows that the answer is the argument and not a fixed value.
    EXPECT_TRUE(aStore.GetBoolean("x", true));
    EXPECT_FALSE(aStore.GetBoolean("x", false));
    EXPECT_EQ(aStore.GetInteger("x", 7), 7);
    EXPECT_EQ(aStore.GetInteger("x"), 0);
    EXPECT_EQ(aStore.GetDouble("x", 1.5), 1.5);
    EXPECT_TRUE(aStore.GetStringArray("x").empty());
}

TEST(PropertyStoreTest, SettersReplaceListsDoNot)
{
    Quib::PropertyStore aStore;
    aStore.SetString("s", "a");
    aStore.SetString("s", "b");
    aStore.SetBoolean("b", true);
    aStore.SetBoolean("b", false);
    aStore.SetInteger("i", 1);
    aStore.SetInteger("i", -2);
    aStore.SetDouble("d", 0.5);
    // The first list under a key stays. A second one is refused with false and is neither merged
    // nor swapped in, unlike the setters above, where the last value wins.
    EXPECT_TRUE(aStore.AddStringArray("l", {"x"}));
    EXPECT_FALSE(aStore.AddStringArray("l", {"y", "z"}));

    EXPECT_EQ(aStore.GetString("s"), "b");
    EXPECT_EQ(aStore.GetStringDefault("s", "d"), "b");
    EXPECT_FALSE(aStore.GetBoolean("b", true));
    EXPECT_EQ(aStore.GetInteger("i", 9), -2);
    EXPECT_EQ(aStore.GetDouble("d", 0.0), 0.5);
    EXPECT_EQ(aStore.GetStringArray("l"), std::vector<std::string>{"x"});
    // The kinds are kept apart: a string "i" is not the integer "i".
    EXPECT_EQ(aStore.GetString("i"), "");
}

// Parsing -----------------------------------------------------------------------------------------

TEST(PropertiesParserTest, ReadsEveryKind)
{
    Quib::PropertyStore aStore;
    Quib::PropertiesParser aParser(&aStore);
    ASSERT_TRUE(
        aParser.ParseText("<?xml version=\"1.0\"?>\n<!-- product settings -->\n" +
                          Section("<String id=\"ProdName\">Tesselon</String>\n"
                                  "<Boolean id=\"DefaultWindowed\">yes</Boolean>\n"
                                  "<Integer id=\"Mode\">0x10</Integer>\n"
                                  "<Double id=\"Scale\">-0.25</Double>\n"
                                  "<StringArray id=\"Servers\"><String>a</String><String>b</String></StringArray>")))
        << aParser.GetErrorText();
    EXPECT_FALSE(aParser.HasFailed());
    EXPECT_EQ(aParser.GetErrorText(), "");
    EXPECT_EQ(aStore.GetString("ProdName"), "Tesselon");
    EXPECT_TRUE(aStore.GetBoolean("DefaultWindowed", false));
    // Integers may be written in hexadecimal: 0x10 is 16.
    EXPECT_EQ(aStore.GetInteger("Mode"), 16);
    EXPECT_EQ(aStore.GetDouble("Scale", 0.0), -0.25);
    // The String elements inside an array need no id; their texts are collected in file order.
    EXPECT_EQ(aStore.GetStringArray("Servers"), (std::vector<std::string>{"a", "b"}));
}

TEST(PropertiesParserTest, BooleanWords)
{
    // Upper and lower case count as the same, and blanks around the word are ignored, as the last
    // row shows.
    const struct {
        const char* mText;
        bool mValue;
    } kCases[] = {
        {"1", true},  {"yes", true}, {"On", true},   {"True", true},   {"TRUE", true},
        {"0", false}, {"no", false}, {"OFF", false}, {"false", false}, {" off ", false},
    };
    for (const auto& aCase : kCases) {
        Quib::PropertyStore aStore;
        // The store starts with the opposite value, and the opposite is also the default below, so
        // a parse that stored nothing would fail the check.
        aStore.SetBoolean("b", !aCase.mValue);
        Quib::PropertiesParser aParser(&aStore);
        ASSERT_TRUE(aParser.ParseText(Section(std::string("<Boolean id=\"b\">") + aCase.mText + "</Boolean>")))
            << aCase.mText << ": " << aParser.GetErrorText();
        EXPECT_EQ(aStore.GetBoolean("b", !aCase.mValue), aCase.mValue) << aCase.mText;
    }
}

TEST(PropertiesParserTest, TextsAreCollapsedAndDecoded)
{
    Quib::PropertyStore aStore;
    Quib::PropertiesParser aParser(&aStore);
    ASSERT_TRUE(aParser.ParseText(Section("<String id=\"t\">\n    first line\n\t  second   line\n  </String>\n"
                                          "<String id=\"e\">&amp;&lt;&gt;&quot;&apos;&nbsp;&cr;</String>\n"
                                          "<String id=\"empty\"></String>\n"
                                          "<String>no id</String>\n"
                                          "<String id=\"split\">before<!-- c -->after</String>")))
        << aParser.GetErrorText();
    // Each run of blanks, tabs and line breaks became one space, and those at the ends are gone.
    EXPECT_EQ(aStore.GetString("t"), "first line second line");
    // Decoded characters are not collapsed: the space from &nbsp; and the line feed from &cr;
    // survive at the end of the text.
    EXPECT_EQ(aStore.GetString("e"), "&<>\"' \n");
    // An element without text still stores an empty string, so the key exists and the default is
    // not used.
    EXPECT_EQ(aStore.GetStringDefault("empty", "x"), "");
    // A missing id is no error; the value goes under the empty key.
    EXPECT_EQ(aStore.GetString(""), "no id");
    // The comment splits the text in two, and the later part replaces the earlier one.
    EXPECT_EQ(aStore.GetString("split"), "after");
}

TEST(PropertiesParserTest, RepeatedIdsAndSections)
{
    Quib::PropertyStore aStore;
    Quib::PropertiesParser aParser(&aStore);
    ASSERT_TRUE(aParser.ParseText(Section("<String id=\"s\">one</String><String id=\"s\">two</String>"
                                          "<StringArray id=\"l\"><String>first</String></StringArray>"
                                          "<StringArray id=\"l\"><String>second</String></StringArray>") +
                                  Section("<Integer id=\"i\">5</Integer>")))
        << aParser.GetErrorText();
    // Within one file a repeated string takes the last value, while a repeated list keeps the
    // first. The second Properties section adds to the same store.
    EXPECT_EQ(aStore.GetString("s"), "two");
    EXPECT_EQ(aStore.GetStringArray("l"), std::vector<std::string>{"first"});
    EXPECT_EQ(aStore.GetInteger("i"), 5);
}

TEST(PropertiesParserTest, FileValuesReplaceDefaultsOthersStay)
{
    Quib::PropertyStore aStore;
    // The defaults have to be in the store before the parse: strings from the file then replace
    // them, and ids the file does not mention keep their value.
    aStore.SetString("Title", "Default title");
    aStore.SetInteger("Width", 640);
    aStore.SetBoolean("Windowed", false);
    aStore.AddStringArray("Servers", {"default"});
    Quib::PropertiesParser aParser(&aStore);
    ASSERT_TRUE(aParser.ParseText(Section("<String id=\"Title\">Mosaic</String>"
                                          "<StringArray id=\"Servers\"><String>file</String></StringArray>")));
    EXPECT_EQ(aStore.GetString("Title"), "Mosaic");
    EXPECT_EQ(aStore.GetInteger("Width", 0), 640);
    EXPECT_FALSE(aStore.GetBoolean("Windowed", true));
    EXPECT_EQ(aStore.GetStringArray("Servers"), std::vector<std::string>{"default"}); // lists never replace
}

TEST(PropertiesParserTest, AFileEndingBeforeItsClosingTagKeepsWhatWasRead)
{
    Quib::PropertyStore aStore;
    Quib::PropertiesParser aParser(&aStore);
    // Input that ends between tags counts as success. The finished string is kept, but the array
    // never reached its closing tag, so it is not stored. Input that ends inside a tag is an
    // error, as a row in the error table shows.
    EXPECT_TRUE(aParser.ParseText("<Properties><String id=\"a\">x</String>\n<StringArray id=\"l\"><String>y</String>"));
    EXPECT_EQ(aStore.GetString("a"), "x");
    EXPECT_TRUE(aStore.GetStringArray("l").empty());

    Quib::PropertyStore anEmpty;
    Quib::PropertiesParser anEmptyParser(&anEmpty);
    EXPECT_TRUE(anEmptyParser.ParseText(""));
    EXPECT_TRUE(anEmpty.GetStringProperties().empty());
}

// One broken input and the full error text it must give. mName also becomes part of the test name,
// so it must be unique and hold just letters and digits.
struct ErrorCase {
    const char* mName;
    std::string mText;
    std::string mError;
};

// GoogleTest finds this function by its argument type and prints the short name for a row;
// otherwise it would fall back to dumping the bytes of the struct.
void PrintTo(const ErrorCase& theCase, std::ostream* theStream)
{
    *theStream << theCase.mName;
}

// Adds nothing to the base class; it gives the table a suite of its own, whose test runs once for
// each row.
class PropertiesErrorCases : public testing::TestWithParam<ErrorCase> { };

// A broken file gives its error with the line, and changes nothing in the store: not even the
// values that stand before the error.
TEST_P(PropertiesErrorCases, ErrorTextAndStoreUntouched)
{
    Quib::PropertyStore aStore;
    // The BooleanMaybe row sets this same id to a valid value before its error, so the old value
    // below proves that nothing was stored early.
    aStore.SetString("before", "default");
    Quib::PropertiesParser aParser(&aStore);
    EXPECT_FALSE(aParser.ParseText(GetParam().mText));
    EXPECT_TRUE(aParser.HasFailed());
    EXPECT_EQ(aParser.GetErrorText(), GetParam().mError);
    EXPECT_EQ(aStore.GetString("before"), "default");
    // The count catches strings stored under other ids; the checks after it do the same for
    // further kinds.
    EXPECT_EQ(aStore.GetStringProperties().size(), 1u);
    EXPECT_TRUE(aStore.GetBoolProperties().empty());
    EXPECT_TRUE(aStore.GetIntProperties().empty());
    EXPECT_TRUE(aStore.GetStringVectorProperties().empty());
}

const ErrorCase kErrorCases[] = {
    {"TopLevelSection", "<Settings>\n</Settings>", "Invalid Section 'Settings' on Line 1"},
    {"TopLevelText", "\n  stray words <Properties/>", "Element Not Expected 'stray words' on Line 2"},
    {"BooleanMaybe",
     "<Properties>\n<String id=\"before\">file</String>\n<Boolean id=\"b\">\nmaybe\n</Boolean>\n</Properties>",
     "Invalid Boolean Value: 'MAYBE' on Line 5"},
    {"IntegerNegativeHex", Section("<Integer id=\"i\">-0x10</Integer>"), "Invalid Integer Value: '-0x10' on Line 2"},
    {"IntegerWithSpace", Section("<Integer id=\"i\">1 2</Integer>"), "Invalid Integer Value: '1 2' on Line 2"},
    {"DoubleExponent", Section("\n<Double id=\"d\">2.5e3</Double>"), "Invalid Double Value: '2.5e3' on Line 3"},
    {"ChildInsideString", Section("<String id=\"s\">a <b>c</b></String>"), "Unexpected Section: 'b' on Line 2"},
    {"UnknownKind", Section("<Float id=\"f\">1</Float>"), "Invalid Section 'Float' on Line 2"},
    {"TextInSection", Section("<Integer id=\"i\">1</Integer> loose"), "Element Not Expected 'loose' on Line 3"},
    {"OtherChildInArray", Section("<StringArray id=\"l\"><String>a</String><Item>b</Item></StringArray>"),
     "Invalid Section 'Item' on Line 2"},
    {"TextInArray", Section("<StringArray id=\"l\">x<String>a</String></StringArray>"),
     "Element Not Expected 'x' on Line 2"},
    {"XMLMismatch", Section("<Integer id=\"i\">1</String>"), "End 'String' Doesn't Match Start 'Integer' on Line 2"},
    {"XMLUnexpectedEnd", "</Properties>", "Unexpected End on Line 1"},
    {"XMLIllegalCharacter", Section("<String id=\"s\">a\x02</String>"), "Illegal Character on Line 2"},
    {"XMLEndOfFileInTag", "<Properties>\n<String id=\"s\"", "Unexpected End of File on Line 2"},
};

// The table must stand above this line: objects like these in one source file are initialised in
// order, and ValuesIn copies the rows when it runs.
INSTANTIATE_TEST_SUITE_P(Table, PropertiesErrorCases, testing::ValuesIn(kErrorCases),
                         [](const testing::TestParamInfo<ErrorCase>& theInfo) {
                             // Names each test after its row; by default GoogleTest would number
                             // them.
                             return std::string(theInfo.param.mName);
                         });

TEST(PropertiesParserTest, AFileNameIsNamedInTheError)
{
    Quib::PropertyStore aStore;
    Quib::PropertiesParser aParser(&aStore);
    // The second argument just labels the error. The text itself is passed in, so no file of that
    // name has to exist.
    EXPECT_FALSE(aParser.ParseText("<Settings/>", "props.xml"));
    EXPECT_EQ(aParser.GetErrorText(), "Invalid Section 'Settings' on Line 1 in File 'props.xml'");

    // The parser can be used again; it starts clean.
    EXPECT_TRUE(aParser.ParseText(Section("<Integer id=\"i\">3</Integer>")));
    EXPECT_EQ(aParser.GetErrorText(), "");
    EXPECT_EQ(aStore.GetInteger("i"), 3);
}

TEST(PropertiesParserTest, ParseBufferReadsTheBuffersBytes)
{
    Quib::Buffer aBuffer;
    std::string aText = Section("<String id=\"s\">from buffer</String>");
    aBuffer.SetData(reinterpret_cast<const uint8_t*>(aText.data()), static_cast<int>(aText.size()));
    Quib::PropertyStore aStore;
    Quib::PropertiesParser aParser(&aStore);
    ASSERT_TRUE(aParser.ParseBuffer(aBuffer)) << aParser.GetErrorText();
    EXPECT_EQ(aStore.GetString("s"), "from buffer");

    // An empty buffer has a null data pointer; parsing it succeeds, just like parsing an empty
    // text.
    Quib::Buffer anEmpty;
    EXPECT_TRUE(aParser.ParseBuffer(anEmpty));

    Quib::Buffer aBad;
    std::string aBadText = "<Properties>\n<Boolean id=\"b\">maybe</Boolean>";
    aBad.SetData(reinterpret_cast<const uint8_t*>(aBadText.data()), static_cast<int>(aBadText.size()));
    // The missing closing tag plays no part here, because the wrong value is reported before the
    // end of the text is reached.
    EXPECT_FALSE(aParser.ParseBuffer(aBad));
    EXPECT_EQ(aParser.GetErrorText(), "Invalid Boolean Value: 'MAYBE' on Line 2"); // no file name
}

// Loading a file ----------------------------------------------------------------------------------

class LoadPropertiesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // This has to come first, because the paths used in these tests are relative.
        mDir.ChangeInto();
        std::filesystem::create_directory("properties");
    }

    // One test key pair for the suite: making one takes a moment.
    static const Quib::SignatureKeyPair& KeyPair()
    {
        // A static local is built on the first call and then shared, so signing and checking in
        // all tests use the same pair.
        static const Quib::SignatureKeyPair kKeyPair = [] {
            // The fixed seed gives the same random numbers on each run; keys made this way are fit
            // for tests only.
            std::mt19937_64 aRandom(20261217);
            return Quib::GenerateSignatureKeyPair([&aRandom] { return aRandom(); });
        }();
        return kKeyPair;
    }

    // Writes the text and, next to it under the same name plus .sig, a signature over exactly that
    // text. The two match until a test rewrites one of them.
    void WriteSigned(const std::string& theText)
    {
        TestSupport::WriteFileText("properties/partner.xml", theText);
        TestSupport::WriteFileText(
            "properties/partner.xml.sig",
            Quib::SignData(reinterpret_cast<const uint8_t*>(theText.data()), theText.size(), KeyPair()));
    }

    TestSupport::TempDir mDir;
    // Spelled with a backslash although the files are written with a forward slash, so loading
    // must cope with both. Error messages repeat the name as it was given.
    const std::string mName = "properties\\partner.xml";
};

TEST_F(LoadPropertiesTest, MissingFileIsFineUnlessRequired)
{
    Quib::PropertyStore aStore;
    aStore.SetString("ProdName", "default");
    // Starts with a text of its own, to show that a successful load empties the error string.
    std::string anError = "unset";
    // The two flags are whether the file is required and whether its signature is checked. An
    // absent optional file succeeds even with the check switched on.
    EXPECT_TRUE(Quib::LoadPropertiesFile(&aStore, mName, false, true, &anError, &KeyPair().mPublic));
    EXPECT_EQ(anError, "");
    EXPECT_EQ(aStore.GetString("ProdName"), "default");

    EXPECT_FALSE(Quib::LoadPropertiesFile(&aStore, mName, true, true, &anError, &KeyPair().mPublic));
    EXPECT_EQ(anError, "Unable to open properties file: properties\\partner.xml");
}

TEST_F(LoadPropertiesTest, SignedFileLoadsEditedFileIsRefused)
{
    const std::string aText = Section("<String id=\"ProdName\">Tesselon</String>");
    WriteSigned(aText);
    Quib::PropertyStore aStore;
    std::string anError;
    ASSERT_TRUE(Quib::LoadPropertiesFile(&aStore, mName, true, true, &anError, &KeyPair().mPublic)) << anError;
    EXPECT_EQ(aStore.GetString("ProdName"), "Tesselon");

    // White space may change; one letter may not.
    TestSupport::WriteFileText("properties/partner.xml", "  " + aText + "\n\n");
    // The signature file was not rewritten and still belongs to the first text, so this passes
    // only because the check ignores white space.
    EXPECT_TRUE(Quib::LoadPropertiesFile(&aStore, mName, true, true, &anError, &KeyPair().mPublic)) << anError;

    Quib::PropertyStore anOther;
    // One letter differs from the signed text, and the signature is again left as it was.
    TestSupport::WriteFileText("properties/partner.xml", Section("<String id=\"ProdName\">Tesselom</String>"));
    EXPECT_FALSE(Quib::LoadPropertiesFile(&anOther, mName, true, true, &anError, &KeyPair().mPublic));
    EXPECT_EQ(anError, "Signature check failed on 'properties\\partner.xml'");
    // The refused file is well formed, so the empty store shows that none of its values got in.
    EXPECT_TRUE(anOther.GetStringProperties().empty());

    // Without the check the same file loads.
    EXPECT_TRUE(Quib::LoadPropertiesFile(&anOther, mName, true, false, &anError));
    EXPECT_EQ(anOther.GetString("ProdName"), "Tesselom");
}

TEST_F(LoadPropertiesTest, ParseErrorIsReported)
{
    // The broken text is signed correctly, so the signature check passes and the error must come
    // from the parser.
    WriteSigned(Section("<Integer id=\"Mode\">ten</Integer>"));
    Quib::PropertyStore aStore;
    std::string anError;
    // Not being required excuses a missing file, not a broken one. The expected text also shows
    // that the parser's message carries no file name here.
    EXPECT_FALSE(Quib::LoadPropertiesFile(&aStore, mName, false, true, &anError, &KeyPair().mPublic));
    EXPECT_EQ(anError, "Invalid Integer Value: 'ten' on Line 2");
    EXPECT_TRUE(aStore.GetIntProperties().empty());
}

} // namespace
