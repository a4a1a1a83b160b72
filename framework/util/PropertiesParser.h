// Reader of properties files: XML with <Properties> sections of <String>, <Boolean>, <Integer>,
// <Double> and <StringArray> values, each named by its id attribute.
//
//   <Properties>
//     <String id="ProdName">Tesselon</String>
//     <Boolean id="DefaultWindowed">yes</Boolean>
//     <Integer id="Mode">0x10</Integer>
//     <StringArray id="Servers"><String>a</String><String>b</String></StringArray>
//   </Properties>
//
// A file is read whole into a scratch store first and reaches the target store only when it had
// no error, so a broken file changes no setting. Values are taken as they stand; whoever uses one
// (a web address, a registry key name) checks it there.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/util/PropertyStore.h"

namespace Quib {

class Buffer;
class XMLParser;
struct SignatureKey;

class PropertiesParser {
public:
    // theStore receives the values; it is not owned.
    explicit PropertiesParser(PropertyStore* theStore);
    virtual ~PropertiesParser();
    PropertiesParser(const PropertiesParser&) = delete;
    PropertiesParser& operator=(const PropertiesParser&) = delete;

    // Parses the buffer's GetByteSize() bytes. True when the text had no error; otherwise the
    // store is unchanged and GetErrorText() says what was wrong, as in
    // "Invalid Boolean Value: 'MAYBE' on Line 12".
    bool ParseBuffer(const Buffer& theBuffer);
    // The same for a text. A non-empty theFileName is named in the error text:
    // "... on Line 12 in File 'name'".
    bool ParseText(const std::string& theText, const std::string& theFileName = std::string());

    std::string GetErrorText() const { return mError; }
    bool HasFailed() const { return mHasFailed; }

protected:
    bool DoParse();
    bool ParseProperties();
    bool ParseSingleElement(std::string* theValue);
    bool ParseStringArray(std::vector<std::string>* theArray);
    // Keeps the first failure only, completed with the line and the file name.
    void Fail(const std::string& theErrorText);

private:
    PropertyStore* mStore;
    PropertyStore mScratch; // the values read so far from the file being parsed
    std::unique_ptr<XMLParser> mXMLParser;
    std::string mError;
    bool mHasFailed = false;
};

// Reads a whole file into theBuffer through the platform file layer. A stand-in for the
// application's demo-aware file reading until the application object reads the properties.
bool ReadFileToBuffer(const std::string& theFileName, Buffer* theBuffer);

// Loads one properties file into theStore, the way the application does: a missing file is an
// error only with theRequired ("Unable to open properties file: NAME"; without theRequired the
// result is true and nothing changes); with theCheckSig the file's ".sig" must match ("Signature
// check failed on 'NAME'", checked with theKey, or the default key when it is null); then the
// parser's error text. False with the message in theError when anything failed.
bool LoadPropertiesFile(PropertyStore* theStore, const std::string& theFileName, bool theRequired, bool theCheckSig,
                        std::string* theError, const SignatureKey* theKey = nullptr);

} // namespace Quib
