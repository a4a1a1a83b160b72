// A small pull parser for the XML-like text of the properties file.
//
// It reads a subset of XML with rules of its own: attribute values in double quotes only (single
// quotes are ordinary characters and stay in the value), no numeric entities, comments only with
// white space after "<!--", self-closing tags recognised by a '/' before the '>'. White space in
// texts and end-tag names is collapsed: leading and trailing runs go, inner runs become one space.
// Errors are short texts; the owner adds the line number (GetLineNum) and the file name.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Quib {

// One element as NextElement returns it. The caller owns it.
struct XMLElement {
    enum Type : int32_t {
        TYPE_NONE = 0,
        TYPE_START = 1,
        TYPE_END = 2,
        TYPE_TEXT = 3,
        TYPE_INSTRUCTION = 4,
        TYPE_COMMENT = 5,
    };

    int32_t mType = TYPE_NONE;
    // The open tags when the element began, joined with '/': for a start tag the path of its
    // parent, for an end tag the path including the element that ends.
    std::string mSection;
    std::string mValue;       // tag name, text, or an instruction's target
    std::string mInstruction; // body of an instruction (with its leading space) or a comment
    std::map<std::string, std::string> mAttributes;
    // Keys in the order they were added, a repeated key once per occurrence; never "/".
    std::vector<std::string> mAttributeOrder;

    void Clear();
};

class XMLParser {
public:
    XMLParser() = default;
    virtual ~XMLParser() = default;
    XMLParser(const XMLParser&) = delete;
    XMLParser& operator=(const XMLParser&) = delete;

    // Makes theText the input and starts afresh at line 1.
    void SetStringSource(const std::string& theText);

    // Reads the next element into theElement. False at the end of the input (HasFailed() false) or
    // on an error (HasFailed() true, GetErrorText() set); once failed it stays failed. Comments are
    // skipped unless SetAllowComments(true).
    bool NextElement(XMLElement* theElement);

    bool HasFailed() const { return mHasFailed; }
    std::string GetErrorText() const { return mErrorText; }
    // Empty for a text source unless the owner names the text for its error messages.
    std::string GetFileName() const { return mFileName; }
    void SetFileName(const std::string& theFileName) { mFileName = theFileName; }
    int32_t GetLineNum() const { return mLineNum; }
    // theErrorText completed with where the reading stands, as the owners of a parser report
    // their first failure: " on Line N" (once a line was read) and " in File 'name'" (when named).
    std::string WithPlace(const std::string& theErrorText) const;
    void SetAllowComments(bool theAllow) { mAllowComments = theAllow; }

    // Stores theValue under theKey; true when the key was new. The key goes to mAttributeOrder on
    // every call, except the key "/" (left by a tag written "<a />"), which only goes to the map.
    static bool AddAttribute(XMLElement* theElement, const std::string& theKey, const std::string& theValue);

    // Replaces &lt; &amp; &gt; &quot; &apos; &nbsp; (a plain space) and &cr; (a line feed). An
    // unknown name between '&' and ';' leaves a lone '&'; an '&' without a later ';' stays.
    static std::string DecodeEntities(const std::string& theText);

private:
    // The next input byte, or -1 at the end.
    int NextChar();
    void PushBack(const std::string& theText);
    bool FailWith(const std::string& theErrorText);
    bool ReadElement(XMLElement* theElement);

    std::string mFileName;
    std::string mErrorText;
    int32_t mLineNum = 0;
    bool mHasFailed = false;
    bool mAllowComments = false;
    // Pending input in reverse order: the last byte is the next one, so pushing back is an append.
    std::vector<char> mBuffer;
    std::string mSection;
};

} // namespace Quib
