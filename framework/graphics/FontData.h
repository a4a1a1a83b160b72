// Font descriptor files: the command language that builds the layers of a bitmap font, and the
// shared, reference-counted description it produces (also from the older image strip + metrics file).
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "framework/graphics/DataElement.h"
#include "framework/graphics/FontLayer.h"

namespace Quib {

class Image;
class GraphicsHost;

// Read once (a second load is refused), then read only. Shared by every ImageFont made from it
// or copied from one; the font that drops mRefCount to 0 deletes it.
//
// Every error of a descriptor is shown in the "FATAL ERROR" message box (which does not end the
// program) as mFontErrorHeader + text + " on " + mCurrentCommand, and fails the load. A file that
// cannot be read is reported too ("Unable to Open File"), so a missing font never shows up only
// as invisible text. A command whose text cannot be split into values is not executed at all.
class FontData {
public:
    bool mInitialized = false;
    int32_t mRefCount = 0;
    GraphicsHost* mApp = nullptr; // loads images and shows errors; null: errors are not shown
    int32_t mDefaultPointSize = 0;
    uint8_t mCharMap[256];                           // applied to every drawn or measured character; identity at start
    std::map<std::string, Image*> mImageMap;         // resolved path -> image, owned
    std::list<FontLayer> mFontLayerList;             // creation order, the order fonts use them in
    std::map<std::string, FontLayer*> mFontLayerMap; // upper-case name -> layer
    std::string mSourceFile;
    std::string mFontErrorHeader;                   // "Font Descriptor Error in " + file + "\r\n"
    std::string mCurrentCommand;                    // "Line N:\r\n\r\n" + the command being executed
    std::map<std::string, DataElement*> mDefineMap; // upper-case name -> value, owned

    FontData();
    FontData(const FontData&) = delete;
    FontData& operator=(const FontData&) = delete;
    virtual ~FontData();

    // Reads a descriptor file (through the platform file layer). False when already loaded
    // (silently), when the file cannot be read, or when a command failed.
    bool Load(GraphicsHost* theApp, const std::string& theFile);
    // As Load, on descriptor text already in memory; theSourceFile names it in error texts and
    // is the base of relative image paths.
    bool LoadText(GraphicsHost* theApp, const std::string& theText, const std::string& theSourceFile);
    // One unnamed layer from an image strip (not owned) and a metrics file: the space advance,
    // the ascent, then pairs of a character and its advance. Errors of the file are reported.
    bool LoadLegacy(Image* theImage, const std::string& theMetricsFile);

    // Whether some layer has a glyph sheet and a character with a cell and an advance: a
    // descriptor that is empty or lost its glyph lines reads without error yet draws nothing.
    bool HasGlyphs() const;

    // Parses and executes one command.
    bool HandleCommand(const std::string& theCommand);
    // Splits theText into values appended to theOut. thePos is shared by the recursive calls for
    // nested lists and may be null at the top. False after showing a syntax error.
    bool Tokenize(const std::string& theText, ListDataElement* theOut, bool theIsList, int32_t* thePos);
    // A copy of theList with quoted words unquoted and names replaced by their definitions.
    bool Dereference(DataElement* theList, ListDataElement* theOut);
    DataElement* FindDefine(const std::string& theName);
    // Stores theValue (now owned) under the upper-cased name, replacing an earlier value. A value
    // nested too deeply, or one that takes all definitions past their element limit, is refused
    // (deleted, "Value Too Large" shown) and the earlier value stays.
    bool SetDefine(const std::string& theName, DataElement* theValue);

    // Typed readers of command arguments; each false on a wrong form.
    bool DataToString(DataElement* theSource, std::string* theString);
    bool DataToStringVector(DataElement* theSource, std::vector<std::string>* theStrings);
    bool DataToIntVector(DataElement* theSource, std::vector<int>* theInts);
    bool DataToDoubleVector(DataElement* theSource, std::vector<double>* theDoubles);
    bool DataToList(DataElement* theSource, ListDataElement* theList);
    bool GetLayer(DataElement* theSource, FontLayer** theLayer);

    // Shows an error (when mApp is set).
    void Error(const std::string& theText);

    // A word's text as written; a list as "(" + its elements joined by ", " + ")".
    static std::string DataElementToText(const DataElement* theElement);
    // A literal: begins with a digit, '-', '+' or a quote character.
    static bool IsImmediateToken(const std::string& theToken);
    // Drops the first quote character of every run of the word's own quote character.
    static std::string UnquoteToken(const std::string& theToken);

private:
    size_t mDefinedElementCount = 0; // values in mDefineMap, nested ones included

    bool TokenizeFrom(const std::string& theText, ListDataElement* theOut, bool theIsList, int32_t* thePos,
                      int32_t theDepth);
    bool DereferenceList(const ListDataElement* theList, ListDataElement* theOut, size_t* theBudget);
    void ReportAlways(const std::string& theText);
};

} // namespace Quib
