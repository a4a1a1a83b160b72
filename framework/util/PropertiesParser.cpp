// Reader of properties files.
#include "framework/util/PropertiesParser.h"

#include "framework/util/Buffer.h"
#include "framework/util/Signature.h"
#include "framework/util/StringUtils.h"
#include "framework/util/XMLParser.h"
#include "platform/Files.h"

namespace Quib {

namespace {

// An element without an id attribute gives an empty string, so its value is stored under the empty
// key instead of being refused.
std::string IdOf(const XMLElement& theElement)
{
    auto anIt = theElement.mAttributes.find("id");
    return anIt == theElement.mAttributes.end() ? std::string() : anIt->second;
}

} // namespace

// A null store is accepted: the text is then parsed and its errors reported, but DoParse has
// nowhere to apply the values.
PropertiesParser::PropertiesParser(PropertyStore* theStore) : mStore(theStore) { }

PropertiesParser::~PropertiesParser() = default;

bool PropertiesParser::ParseBuffer(const Buffer& theBuffer)
{
    std::string aText;
    // The text is built from pointer and length, so a zero byte in the file does not end it early.
    // A buffer without data is parsed as an empty text.
    if (theBuffer.GetData() != nullptr)
        aText.assign(reinterpret_cast<const char*>(theBuffer.GetData()), static_cast<size_t>(theBuffer.GetByteSize()));
    return ParseText(aText);
}

// Resets everything an earlier parse left behind, so one parser can read several texts in turn.
// The failure flag has to be cleared because Fail ignores every message while it is set.
bool PropertiesParser::ParseText(const std::string& theText, const std::string& theFileName)
{
    mError.clear();
    mHasFailed = false;
    mScratch.Clear();
    mXMLParser = std::make_unique<XMLParser>();
    mXMLParser->SetStringSource(theText);
    mXMLParser->SetFileName(theFileName);
    return DoParse();
}

bool PropertiesParser::DoParse()
{
    // Setting the source may already have failed; then no element is asked for and the reader's
    // own error is picked up below.
    if (!mXMLParser->HasFailed()) {
        XMLElement anElement;
        while (mXMLParser->NextElement(&anElement)) {
            if (anElement.mType == XMLElement::TYPE_START) {
                // Only the outermost level is handled here. Several Properties sections may follow
                // one another, and all of them fill the same scratch store.
                if (anElement.mValue != "Properties") {
                    Fail("Invalid Section '" + anElement.mValue + "'");
                    break;
                }
                // False means either a recorded failure or a text that ended inside the section.
                // Both leave the loop, and mHasFailed tells them apart below.
                if (!ParseProperties())
                    break;
            } else if (anElement.mType == XMLElement::TYPE_TEXT) {
                Fail("Element Not Expected '" + anElement.mValue + "'");
                break;
            }
        }
    }
    // This has to come before the reader is released, because Fail asks it for the line and file
    // name. If an error was recorded above, that first one stays.
    if (mXMLParser->HasFailed())
        Fail(mXMLParser->GetErrorText());
    mXMLParser.reset();

    // A file that ends before its closing tags is no error: what was read counts.
    if (!mHasFailed && mStore != nullptr)
        mStore->Apply(mScratch);
    // Emptied after success and failure alike, so no value is carried into the next parse.
    mScratch.Clear();
    return !mHasFailed;
}

// Reads up to the end tag of the section and returns true only there. The helpers consume the end
// tags of the values themselves, so an end tag seen in this loop belongs to the section.
bool PropertiesParser::ParseProperties()
{
    XMLElement anElement;
    while (mXMLParser->NextElement(&anElement)) {
        if (anElement.mType == XMLElement::TYPE_END)
            return true;
        if (anElement.mType == XMLElement::TYPE_TEXT) {
            Fail("Element Not Expected '" + anElement.mValue + "'");
            return false;
        }
        if (anElement.mType != XMLElement::TYPE_START)
            continue;

        // The reference stays valid while the value is read, because the helpers below read into
        // elements of their own.
        const std::string& aKind = anElement.mValue;
        std::string anId = IdOf(anElement);
        if (aKind == "StringArray") {
            std::vector<std::string> anArray;
            if (!ParseStringArray(&anArray))
                return false;
            // The first list of an id stays; every other kind keeps its last value.
            mScratch.AddStringArray(anId, anArray);
            continue;
        }
        // The kind is checked before the content is read, so the error is reported at the opening
        // tag of the unknown element.
        if (aKind != "String" && aKind != "Boolean" && aKind != "Integer" && aKind != "Double") {
            Fail("Invalid Section '" + aKind + "'");
            return false;
        }

        std::string aText;
        // A value is stored only after its end tag was seen. If the text stops inside an element,
        // that value is dropped while the ones before it are kept.
        if (!ParseSingleElement(&aText))
            return false;
        if (aKind == "String") {
            mScratch.SetString(anId, aText);
        } else if (aKind == "Boolean") {
            // Upper-casing makes the words match in any case, and the error text then quotes the
            // upper-case form: maybe is reported as 'MAYBE'. An empty element is an error here,
            // not false.
            std::string anUpper = UpperCaseCopy(aText);
            if (anUpper == "1" || anUpper == "YES" || anUpper == "ON" || anUpper == "TRUE") {
                mScratch.SetBoolean(anId, true);
            } else if (anUpper == "0" || anUpper == "NO" || anUpper == "OFF" || anUpper == "FALSE") {
                mScratch.SetBoolean(anId, false);
            } else {
                Fail("Invalid Boolean Value: '" + anUpper + "'");
                return false;
            }
        } else if (aKind == "Integer") {
            // Left unset on purpose of the call below: it is read only after ParseInt has returned
            // true.
            int aValue;
            if (!ParseInt(aText, &aValue)) {
                Fail("Invalid Integer Value: '" + aText + "'");
                return false;
            }
            mScratch.SetInteger(anId, aValue);
        } else {
            double aValue;
            if (!ParseDouble(aText, &aValue)) {
                Fail("Invalid Double Value: '" + aText + "'");
                return false;
            }
            mScratch.SetDouble(anId, aValue);
        }
    }
    // The elements ran out before the end tag, through the end of the text or an error in the XML.
    // No failure is recorded here; DoParse asks the reader which it was.
    return false;
}

// Reads the content of one value up to and including its end tag. An element without text gives an
// empty string, and a nested element is an error.
bool PropertiesParser::ParseSingleElement(std::string* theValue)
{
    theValue->clear();
    XMLElement anElement;
    while (mXMLParser->NextElement(&anElement)) {
        switch (anElement.mType) {
        case XMLElement::TYPE_TEXT:
            *theValue = anElement.mValue; // the last text counts: a comment splits it
            break;
        case XMLElement::TYPE_END:
            return true;
        case XMLElement::TYPE_START:
            Fail("Unexpected Section: '" + anElement.mValue + "'");
            return false;
        default:
            break;
        }
    }
    return false;
}

// Collects the nested String elements in file order, duplicates included, until the end tag of the
// array. Any id on those inner elements is ignored, and an array without elements gives an empty
// list.
bool PropertiesParser::ParseStringArray(std::vector<std::string>* theArray)
{
    theArray->clear();
    XMLElement anElement;
    while (mXMLParser->NextElement(&anElement)) {
        switch (anElement.mType) {
        case XMLElement::TYPE_START: {
            if (anElement.mValue != "String") {
                Fail("Invalid Section '" + anElement.mValue + "'");
                return false;
            }
            std::string aText;
            if (!ParseSingleElement(&aText))
                return false;
            theArray->push_back(aText);
            break;
        }
        case XMLElement::TYPE_TEXT:
            Fail("Element Not Expected '" + anElement.mValue + "'");
            return false;
        case XMLElement::TYPE_END:
            return true;
        default:
            break;
        }
    }
    return false;
}

void PropertiesParser::Fail(const std::string& theErrorText)
{
    // DoParse may call this again with the reader's error after a more precise one was recorded,
    // so the later message must not replace the first.
    if (mHasFailed)
        return;
    mHasFailed = true;
    mError = mXMLParser != nullptr ? mXMLParser->WithPlace(theErrorText) : theErrorText;
}

bool ReadFileToBuffer(const std::string& theFileName, Buffer* theBuffer)
{
    std::vector<uint8_t> aData;
    if (!Platform::ReadWholeFile(theFileName, &aData))
        return false;
    return theBuffer->SetData(aData);
}

// The steps run in a fixed order: read, check the signature, parse. A file whose signature does
// not match is therefore not parsed at all, and theStore stays as it was.
bool LoadPropertiesFile(PropertyStore* theStore, const std::string& theFileName, bool theRequired, bool theCheckSig,
                        std::string* theError, const SignatureKey* theKey)
{
    std::string anError;
    bool anOk = true;
    Buffer aBuffer;
    if (!ReadFileToBuffer(theFileName, &aBuffer)) {
        // An optional file that cannot be read counts as success, and no signature is looked for
        // in that case.
        if (theRequired) {
            anError = "Unable to open properties file: " + theFileName;
            anOk = false;
        }
    } else if (theCheckSig && !(theKey != nullptr ? CheckDataSignature(aBuffer, theFileName, *theKey)
                                                  : CheckDataSignature(aBuffer, theFileName))) {
        anError = "Signature check failed on '" + theFileName + "'";
        anOk = false;
    } else {
        PropertiesParser aParser(theStore);
        if (!aParser.ParseBuffer(aBuffer)) {
            anError = aParser.GetErrorText();
            anOk = false;
        }
    }
    // Written on success too, where it becomes empty, so the caller finds no message from an
    // earlier load.
    if (theError != nullptr)
        *theError = anError;
    return anOk;
}

} // namespace Quib
