// The values a font descriptor command is parsed into: words and parenthesised lists of values.
#pragma once

#include <string>
#include <vector>

namespace Quib {

class DataElement {
public:
    bool mIsList = false;

    DataElement() = default;
    DataElement(const DataElement&) = default;
    DataElement& operator=(const DataElement&) = delete;
    virtual ~DataElement();

    // A deep copy, owned by the caller.
    virtual DataElement* Duplicate() = 0;
};

// A word or a quoted string; a quoted string keeps its quote characters until it is unquoted.
class SingleDataElement : public DataElement {
public:
    std::string mString;

    SingleDataElement() = default;
    explicit SingleDataElement(const std::string& theString) : mString(theString) { }
    DataElement* Duplicate() override;
};

// A parenthesised list; owns its elements, copying copies every one of them.
class ListDataElement : public DataElement {
public:
    std::vector<DataElement*> mElementVector;

    ListDataElement();
    ListDataElement(const ListDataElement& theOther);
    ~ListDataElement() override;
    DataElement* Duplicate() override;

    // Deletes every element and empties the list.
    void Clear();
};

// Number of values in theElement, nested ones included (a word counts 1, a list 1 + its content).
size_t CountDataElements(const DataElement* theElement);

} // namespace Quib
