// Words and lists of the font descriptor language.
#include "framework/graphics/DataElement.h"

namespace Quib {

// Copies, frees and counts a tree of parsed values. Each list owns the elements below it, so
// deleting the root frees the whole tree.
DataElement::~DataElement() = default;

DataElement* SingleDataElement::Duplicate()
{
    return new SingleDataElement(*this);
}

ListDataElement::ListDataElement()
{
    mIsList = true;
}

ListDataElement::ListDataElement(const ListDataElement& theOther) : DataElement(theOther)
{
    mIsList = true;
    mElementVector.reserve(theOther.mElementVector.size());
    // Virtual Duplicate re-enters this constructor for nested lists; sharing the pointers instead
    // would make both lists delete them.
    for (DataElement* anElement : theOther.mElementVector)
        mElementVector.push_back(anElement->Duplicate());
}

ListDataElement::~ListDataElement()
{
    Clear();
}

DataElement* ListDataElement::Duplicate()
{
    return new ListDataElement(*this);
}

void ListDataElement::Clear()
{
    for (DataElement* anElement : mElementVector)
        delete anElement;
    mElementVector.clear();
}

size_t CountDataElements(const DataElement* theElement)
{
    if (theElement == nullptr)
        return 0;
    if (!theElement->mIsList)
        return 1;
    // Counts the list itself, so (a (b c)) gives 1 + 1 + (1 + 2) = 5.
    size_t aCount = 1;
    for (const DataElement* anElement : static_cast<const ListDataElement*>(theElement)->mElementVector)
        aCount += CountDataElements(anElement);
    return aCount;
}

} // namespace Quib
