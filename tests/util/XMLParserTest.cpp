// Tests of the pull parser for the properties file's XML.
#include "framework/util/XMLParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One line per element ("S:name [section] key=value ...", "E:name [section]", "T:text",
// "I:target|body", "C:body"), then "END" or "ERROR:text@line".
std::vector<std::string> Elements(const std::string& theText, bool theAllowComments = false)
{
    // A new parser for each call keeps open tags and errors of one text from reaching the next.
    Quib::XMLParser aParser;
    aParser.SetAllowComments(theAllowComments);
    aParser.SetStringSource(theText);
    std::vector<std::string> aLines;
    // One element object is reused for all calls; each successful call fills it again before it is
    // turned into a line.
    Quib::XMLElement anElement;
    // NextElement returns false both at the regular end and on an error, so the loop alone can't
    // tell them apart; HasFailed does that below.
    while (aParser.NextElement(&anElement)) {
        std::string aLine;
        switch (anElement.mType) {
        case Quib::XMLElement::TYPE_START:
            // For a start the section is the path of the enclosing elements, without the element
            // itself. For an end it includes the element: in "<P><S>" the start of S has section
            // P, its end has P/S.
            aLine = "S:" + anElement.mValue + " [" + anElement.mSection + "]";
            // Walking the order list instead of the map gives the keys as they stand in the text.
            // A key given twice is printed twice with the value the map holds last ("k=2 k=2"),
            // and a key that is only in the map isn't printed at all.
            for (const std::string& aKey : anElement.mAttributeOrder)
                aLine += " " + aKey + "=" + anElement.mAttributes[aKey];
            break;
        case Quib::XMLElement::TYPE_END:
            aLine = "E:" + anElement.mValue + " [" + anElement.mSection + "]";
            break;
        case Quib::XMLElement::TYPE_TEXT:
            aLine = "T:" + anElement.mValue;
            break;
        case Quib::XMLElement::TYPE_INSTRUCTION:
            // The target is in mValue and the rest in mInstruction, which keeps its leading space,
            // as in "I:xml| version=".
            aLine = "I:" + anElement.mValue + "|" + anElement.mInstruction;
            break;
        case Quib::XMLElement::TYPE_COMMENT:
            // A comment's text is in mInstruction, not in mValue as for plain text.
            aLine = "C:" + anElement.mInstruction;
            break;
        default:
            // An unforeseen type still adds a line, so the comparison fails visibly instead of
            // skipping the element.
            aLine = "?";
        }
        aLines.push_back(aLine);
    }
    // Elements read before the error stay in the list, so a case checks both what was delivered
    // and where parsing stopped.
    if (aParser.HasFailed())
        aLines.push_back("ERROR:" + aParser.GetErrorText() + "@" + std::to_string(aParser.GetLineNum()));
    else
        aLines.push_back("END");
    return aLines;
}

using Lines = std::vector<std::string>;

// One table row. The expected lines must be complete, including the closing "END" or "ERROR:"
// line, because the whole list is compared.
struct ParseCase {
    const char* mName;
    // A std::string rather than a character pointer, so that a text can contain a zero byte; such
    // a row must pass its length, as ByteZero does with 4 for '<', 'a', the zero and '>'.
    std::string mText;
    Lines mExpected;
};

// GoogleTest finds this function through the namespace of ParseCase, so it must stay beside the
// type. Failures then show the row's name instead of a dump of the object's bytes.
void PrintTo(const ParseCase& theCase, std::ostream* theStream)
{
    *theStream << theCase.mName;
}

class XMLParserCases : public testing::TestWithParam<ParseCase> { };

TEST_P(XMLParserCases, Elements)
{
    // Comments are left at their default of not allowed, so in this table they are skipped, yet
    // they still split text: "one<!-- c -->two" gives two text elements.
    EXPECT_EQ(Elements(GetParam().mText), GetParam().mExpected);
}

const ParseCase kParseCases[] = {
    {"AttributesAndCollapsedText",
     "<a b=\"1\" c=\"x y\">text  more</a>",
     {"S:a [] b=1 c=x y", "T:text more", "E:a [a]", "END"}},
    {"SectionsNest", "<P><S id=\"k\">v</S></P>", {"S:P []", "S:S [P] id=k", "T:v", "E:S [P/S]", "E:P [P]", "END"}},
    {"SelfClosingDirect", "<x><a/></x>", {"S:x []", "S:a [x]", "E:a [x/a]", "E:x [x]", "END"}},
    {"SelfClosingAfterSpace", "<a />", {"S:a []", "E:a [a]", "END"}},
    {"UnquotedValueThenSlash", "<a b=c/>", {"S:a [] b=c", "E:a [a]", "END"}},
    {"QuotedValueThenSlash", "<a b=\"c\"/>", {"S:a [] b=c", "E:a [a]", "END"}},
    {"ValueEndingInSlashClosesTheTag", "<a b=\"c/\" >", {"S:a [] b=c", "E:a [a]", "END"}},
    {"SingleQuotesStayInTheValue", "<a b='x'></a>", {"S:a [] b='x'", "E:a [a]", "END"}},
    {"EqualsInsideQuotesIsLost", "<a b=\"x=y\"></a>", {"S:a [] b=xy", "E:a [a]", "END"}},
    {"SpacesAroundEquals", "<a b = \"1\"  c= \"\" d></a>", {"S:a [] b=1 c= d=", "E:a [a]", "END"}},
    {"RepeatedKeyListedTwiceLastValueKept", "<a k=\"1\" k=\"2\"></a>", {"S:a [] k=2 k=2", "E:a [a]", "END"}},
    {"CommentWithSpaceIsSkipped", "<a><!-- note --></a>", {"S:a []", "E:a [a]", "END"}},
    {"CommentWithoutSpaceIsATag", "<!--x-->", {"S:!--x-- []", "END"}},
    {"CommentSplitsText", "<a>one<!-- c -->two</a>", {"S:a []", "T:one", "T:two", "E:a [a]", "END"}},
    {"ProcessingInstruction", "<?xml version=\"1.0\"?><a/>", {"I:xml| version=\"1.0\"", "S:a []", "E:a [a]", "END"}},
    {"InstructionWithoutBody", "<?xml?>", {"I:xml|", "END"}},
    {"Entities",
     "<a>a&lt;b&cr;c</a><b>a&x;b</b><c>a &amp b</c>",
     {"S:a []", "T:a<b\nc", "E:a [a]", "S:b []", "T:a&b", "E:b [b]", "S:c []", "T:a &amp b", "E:c [c]", "END"}},
    {"EntitiesInNamesAndAttributes",
     "<a&amp;b k&lt;=\"&quot;v&apos;&nbsp;\"/>",
     {"S:a&b [] k<=\"v' ", "E:a&b [a&amp;b]", "END"}},
    {"QuotedLessThanInText", "<a>say \"<b>\" now</a>", {"S:a []", "T:say \"<b>\" now", "E:a [a]", "END"}},
    {"QuotedControlCharacterIsContent", "<a b=\"\x01\"></a>", {"S:a [] b=\x01", "E:a [a]", "END"}},
    {"HighBytesAreContent", "<a>\xe4\xff</a>", {"S:a []", "T:\xe4\xff", "E:a [a]", "END"}},
    {"WhiteSpaceBetweenElementsIsNoText", "  \r\n\t<a>\n  x\n  y  \n</a>\n\n", {"S:a []", "T:x y", "E:a [a]", "END"}},
    {"OpenTagsAtTheEndAreNoError", "<a><b>", {"S:a []", "S:b [a]", "END"}},
    {"EmptyInput", "", {"END"}},
    // Errors, with the line the parser had reached.
    {"EndDoesNotMatch", "<a>\n</b>", {"S:a []", "ERROR:End 'b' Doesn't Match Start 'a'@2"}},
    {"EndWithNothingOpen", "</a>", {"ERROR:Unexpected End@1"}},
    {"ControlCharacter", "<a>\n\x01</a>", {"S:a []", "ERROR:Illegal Character@2"}},
    {"ByteZero", std::string("<a\0>", 4), {"ERROR:Illegal Character@1"}},
    {"LessThanInTag", "<a <b>", {"ERROR:Unexpected '<'@1"}},
    {"GreaterThanInText", "\n\nx>", {"ERROR:Unexpected '>'@3"}},
    {"GreaterThanFirst", ">", {"ERROR:Unexpected '>'@1"}},
    {"EndInsideTag", "<a>\n<b c=\"", {"S:a []", "ERROR:Unexpected End of File@2"}},
    {"EndInsideComment", "<!-- open", {"ERROR:Unexpected End of File@1"}},
    {"TextAtTheEnd", "<a></a>tail", {"S:a []", "E:a [a]", "ERROR:Unexpected End of File@1"}},
};

// The generator below turns row names into test names, so they must be unique and made of letters,
// digits and underscores; GoogleTest rejects others. A row then runs as
// Table/XMLParserCases.Elements/EmptyInput, for instance.
INSTANTIATE_TEST_SUITE_P(Table, XMLParserCases, testing::ValuesIn(kParseCases),
                         [](const testing::TestParamInfo<ParseCase>& theInfo) {
                             return std::string(theInfo.param.mName);
                         });

// With a space before the slash, the slash is taken as a key with an empty value, but it is kept
// out of the order list. The Elements helper prints only that list and so can't show this.
TEST(XMLParserTest, SpaceSlashLeavesAKeyInTheMapOnly)
{
    Quib::XMLParser aParser;
    aParser.SetStringSource("<a b=\"1\" />");
    Quib::XMLElement anElement;
    ASSERT_TRUE(aParser.NextElement(&anElement));
    EXPECT_EQ(anElement.mAttributes.size(), 2u);
    // Checked before the value is read, because operator[] on the map would itself insert a
    // missing "/" with an empty string and make the next check pass.
    EXPECT_EQ(anElement.mAttributes.count("/"), 1u);
    EXPECT_EQ(anElement.mAttributes["/"], "");
    EXPECT_EQ(anElement.mAttributeOrder, std::vector<std::string>{"b"});
    // The slash still closes the tag: the same tag yields an end as its second element.
    ASSERT_TRUE(aParser.NextElement(&anElement));
    EXPECT_EQ(anElement.mType, Quib::XMLElement::TYPE_END);
}

TEST(XMLParserTest, CommentsAreReturnedWhenAllowed)
{
    // The space after the opening "<!--" is dropped and the one before "-->" is kept, hence "note
    // " in the expected line.
    EXPECT_EQ(Elements("<a><!-- note --></a>", true), (Lines{"S:a []", "C:note ", "E:a [a]", "END"}));
}

TEST(XMLParserTest, AFailedParserStaysFailed)
{
    Quib::XMLParser aParser;
    // The first tag fails since nothing is open, while "<b>" after it would be valid. The second
    // call must therefore return false because of the stored failure, not for lack of input.
    aParser.SetStringSource("</a><b>");
    Quib::XMLElement anElement;
    EXPECT_FALSE(aParser.NextElement(&anElement));
    EXPECT_TRUE(aParser.HasFailed());
    EXPECT_FALSE(aParser.NextElement(&anElement));
    // The second call must not replace the text of the first error.
    EXPECT_EQ(aParser.GetErrorText(), "Unexpected End");

    // A new source starts afresh.
    aParser.SetStringSource("\n<b>");
    ASSERT_TRUE(aParser.NextElement(&anElement));
    EXPECT_FALSE(aParser.HasFailed());
    EXPECT_EQ(aParser.GetLineNum(), 2);
}

// The return value says whether the key was new to the map. A repeated key overwrites the value
// but is appended to the order list again; "/" counts as new and goes into the map only.
TEST(XMLParserTest, AddAttributeTellsNewKeys)
{
    Quib::XMLElement anElement;
    EXPECT_TRUE(Quib::XMLParser::AddAttribute(&anElement, "k", "1"));
    EXPECT_FALSE(Quib::XMLParser::AddAttribute(&anElement, "k", "2"));
    EXPECT_TRUE(Quib::XMLParser::AddAttribute(&anElement, "/", ""));
    EXPECT_EQ(anElement.mAttributes["k"], "2");
    EXPECT_EQ(anElement.mAttributeOrder, (std::vector<std::string>{"k", "k"}));
}

// An entity that isn't known becomes a plain "&" and its name is lost, so "a&x;b" gives "a&b".
// Without a semicolon nothing is replaced. Names are case-sensitive: "&LT;" counts as unknown.
TEST(XMLParserTest, DecodeEntitiesTable)
{
    const struct {
        const char* mText;
        const char* mExpected;
    } kCases[] = {
        {"&lt;&gt;&amp;&quot;&apos;&nbsp;&cr;", "<>&\"' \n"},
        {"a&x;b", "a&b"},
        {"a&b", "a&b"},
        {"&;", "&"},
        {"&amp;lt;", "&lt;"}, // decoded once only
        {"&#65;", "&"},       // no numeric references
        {"&LT;", "&"},
        {"", ""},
    };
    // The source text is added to the message because the rows have no names.
    for (const auto& aCase : kCases)
        EXPECT_EQ(Quib::XMLParser::DecodeEntities(aCase.mText), aCase.mExpected) << aCase.mText;
}

} // namespace
