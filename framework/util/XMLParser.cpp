// A small pull parser for the XML-like text of the properties file.
#include "framework/util/XMLParser.h"

namespace Quib {

namespace {

bool IsXmlSpace(int theChar)
{
    return (theChar >= 9 && theChar <= 13) || theChar == 32;
}

bool HasTail(const std::string& theText, const char* theTail, size_t theTailLength)
{
    return theText.size() >= theTailLength &&
           theText.compare(theText.size() - theTailLength, theTailLength, theTail) == 0;
}

} // namespace

void XMLElement::Clear()
{
    mType = TYPE_NONE;
    mSection.clear();
    mValue.clear();
    mInstruction.clear();
    mAttributes.clear();
    mAttributeOrder.clear();
}

void XMLParser::SetStringSource(const std::string& theText)
{
    mBuffer.assign(theText.rbegin(), theText.rend());
    mSection.clear();
    mErrorText.clear();
    mLineNum = 1;
    mHasFailed = false;
}

int XMLParser::NextChar()
{
    if (mBuffer.empty())
        return -1;
    int aChar = static_cast<unsigned char>(mBuffer.back());
    mBuffer.pop_back();
    if (aChar == '\n')
        ++mLineNum;
    return aChar;
}

void XMLParser::PushBack(const std::string& theText)
{
    mBuffer.insert(mBuffer.end(), theText.rbegin(), theText.rend());
}

bool XMLParser::FailWith(const std::string& theErrorText)
{
    if (!mHasFailed) {
        mHasFailed = true;
        mErrorText = theErrorText;
    }
    return false;
}

bool XMLParser::AddAttribute(XMLElement* theElement, const std::string& theKey, const std::string& theValue)
{
    bool aNew = theElement->mAttributes.find(theKey) == theElement->mAttributes.end();
    theElement->mAttributes[theKey] = theValue;
    if (theKey != "/")
        theElement->mAttributeOrder.push_back(theKey);
    return aNew;
}

std::string XMLParser::DecodeEntities(const std::string& theText)
{
    std::string aResult;
    aResult.reserve(theText.size());
    for (size_t i = 0; i < theText.size(); ++i) {
        char aChar = theText[i];
        size_t anEnd;
        if (aChar != '&' || (anEnd = theText.find(';', i)) == std::string::npos) {
            aResult += aChar;
            continue;
        }
        std::string aName = theText.substr(i + 1, anEnd - i - 1);
        if (aName == "lt")
            aResult += '<';
        else if (aName == "gt")
            aResult += '>';
        else if (aName == "quot")
            aResult += '"';
        else if (aName == "apos")
            aResult += '\'';
        else if (aName == "nbsp")
            aResult += ' ';
        else if (aName == "cr")
            aResult += '\n';
        else
            aResult += '&'; // "amp", and an unknown name, which is lost with its ';'
        i = anEnd;
    }
    return aResult;
}

bool XMLParser::NextElement(XMLElement* theElement)
{
    while (!mHasFailed) {
        theElement->Clear();
        theElement->mSection = mSection;
        if (ReadElement(theElement))
            return true;
        // A comment nobody asked for is dropped: read on, the section is unchanged.
        if (mHasFailed || theElement->mType != XMLElement::TYPE_COMMENT)
            return false;
    }
    return false;
}

// Reads one element. True for an element to hand out; false at the end of the input, on an error,
// or for a comment that is to be dropped (its type tells).
bool XMLParser::ReadElement(XMLElement* theElement)
{
    int32_t& aType = theElement->mType;
    std::string& aName = theElement->mValue;
    bool anInQuote = false;
    bool aPendingSpace = false;
    bool anInAttributes = false;
    bool anAfterEquals = false;
    bool aQuoteClosed = false;
    std::string aKey;
    std::string aValue;
    std::string aLastKey;

    auto aCompleteAttribute = [&]() {
        AddAttribute(theElement, DecodeEntities(aKey), DecodeEntities(aValue));
        aKey.clear();
        aValue.clear();
        aLastKey.clear();
    };

    for (;;) {
        int aChar = NextChar();
        if (aChar < 0) {
            if (aType == XMLElement::TYPE_NONE)
                return false;
            return FailWith("Unexpected End of File");
        }
        char aByte = static_cast<char>(aChar);

        if (aType == XMLElement::TYPE_COMMENT) {
            theElement->mInstruction += aByte;
            if (aByte == '>' && HasTail(theElement->mInstruction, "-->", 3)) {
                theElement->mInstruction.resize(theElement->mInstruction.size() - 3);
                break;
            }
            continue;
        }
        if (aType == XMLElement::TYPE_INSTRUCTION) {
            // The target runs up to the first white space, which starts (and stays in) the body.
            std::string& aTarget =
                (theElement->mInstruction.empty() && !IsXmlSpace(aChar)) ? aName : theElement->mInstruction;
            aTarget += aByte;
            if (aByte == '>' && HasTail(aTarget, "?>", 2)) {
                aTarget.resize(aTarget.size() - 2);
                break;
            }
            continue;
        }

        if (aByte == '"') {
            anInQuote = !anInQuote;
            if (!anInQuote)
                aQuoteClosed = true;
            if (aType == XMLElement::TYPE_START || aType == XMLElement::TYPE_END)
                continue; // quotes only group within tags; in texts they are content
        } else if (anInQuote) {
            // Everything inside quotes is content: '<', '>' and white space included.
        } else if (aByte == '<') {
            if (aType == XMLElement::TYPE_TEXT) {
                PushBack("<");
                break;
            }
            if (aType == XMLElement::TYPE_NONE) {
                aType = XMLElement::TYPE_START;
                continue;
            }
            return FailWith("Unexpected '<'");
        } else if (aByte == '>') {
            if (aType == XMLElement::TYPE_NONE || aType == XMLElement::TYPE_TEXT)
                return FailWith("Unexpected '>'");
            if (aType == XMLElement::TYPE_START) {
                bool aSelfClosing = false;
                if (aKey == "/") {
                    aSelfClosing = true; // "<a />": the key stays pending and is stored below
                } else {
                    if (!aKey.empty()) {
                        aLastKey = DecodeEntities(aKey);
                        AddAttribute(theElement, aLastKey, DecodeEntities(aValue));
                        aKey.clear();
                        aValue.clear();
                    }
                    if (!aLastKey.empty()) {
                        // '/' right before '>' after a value ("<a b=c/>", "<a b="c"/>"): the value
                        // keeps what it had, decoded once, without the '/'.
                        std::string& aStored = theElement->mAttributes[aLastKey];
                        if (!aStored.empty() && aStored.back() == '/') {
                            aStored.pop_back();
                            aSelfClosing = true;
                        }
                    } else if (!aName.empty() && aName.back() == '/') {
                        aName.pop_back();
                        aSelfClosing = true;
                    }
                }
                if (aSelfClosing)
                    PushBack("</" + aName + ">");
                mSection = mSection.empty() ? aName : mSection + "/" + aName;
            } else {
                if (mSection.empty())
                    return FailWith("Unexpected End");
                size_t aSlash = mSection.rfind('/');
                std::string aLast = aSlash == std::string::npos ? mSection : mSection.substr(aSlash + 1);
                if (aName != aLast)
                    return FailWith("End '" + aName + "' Doesn't Match Start '" + aLast + "'");
                mSection.erase(aSlash == std::string::npos ? 0 : aSlash);
            }
            break;
        } else if (aByte == '/' && aType == XMLElement::TYPE_START && aName.empty()) {
            aType = XMLElement::TYPE_END;
            continue;
        } else if (aByte == '?' && aType == XMLElement::TYPE_START && aName.empty()) {
            aType = XMLElement::TYPE_INSTRUCTION;
            continue;
        } else if (IsXmlSpace(aChar)) {
            if (!aName.empty())
                aPendingSpace = true;
            // A comment needs white space after its "<!--"; without it, it is a tag named "!--...".
            if (aType == XMLElement::TYPE_START && aName == "!--")
                aType = XMLElement::TYPE_COMMENT;
            continue;
        } else if (aChar <= 32) {
            return FailWith("Illegal Character");
        }

        // A content byte.
        if (aType == XMLElement::TYPE_NONE)
            aType = XMLElement::TYPE_TEXT;
        if (aType == XMLElement::TYPE_TEXT || aType == XMLElement::TYPE_END) {
            if (aPendingSpace) {
                aName += ' ';
                aPendingSpace = false;
            }
            aName += aByte;
            continue;
        }

        // A start tag: the name, then key=value pairs separated by white space.
        if (aPendingSpace) {
            if (!anInAttributes) {
                anInAttributes = true; // the tag name has ended
                anAfterEquals = false;
            } else if (!anAfterEquals) {
                if (aByte != '=') { // (a space before '=' changes nothing)
                    aCompleteAttribute();
                    anAfterEquals = false;
                }
            } else if (!aValue.empty() || aQuoteClosed) { // (a space right after '=' neither)
                aCompleteAttribute();
                anAfterEquals = false;
            }
            aPendingSpace = false;
        }
        if (!anInAttributes) {
            aName += aByte;
        } else if (aByte == '=') {
            anAfterEquals = true; // never stored, even inside quotes
            aQuoteClosed = false;
        } else if (anAfterEquals) {
            aValue += aByte;
        } else {
            aKey += aByte;
        }
    }

    // The element is complete.
    if (!aKey.empty())
        AddAttribute(theElement, DecodeEntities(aKey), DecodeEntities(aValue));
    aName = DecodeEntities(aName);
    return aType != XMLElement::TYPE_COMMENT || mAllowComments;
}

std::string XMLParser::WithPlace(const std::string& theErrorText) const
{
    std::string aText = theErrorText;
    if (mLineNum >= 1)
        aText += " on Line " + std::to_string(mLineNum);
    if (!mFileName.empty())
        aText += " in File '" + mFileName + "'";
    return aText;
}

} // namespace Quib
