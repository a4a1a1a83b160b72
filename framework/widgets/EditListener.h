// The receiver of edit field notifications, and the field's three questions to its owner.
#pragma once

#include <string>

namespace Quib {

class EditListener {
public:
    virtual ~EditListener() = default;

    // Enter was pressed in the field.
    virtual void OnEditEnter(int theId, const std::string& theText)
    {
        (void)theId;
        (void)theText;
    }
    // May the field handle this key-down? A false answer drops the key.
    virtual bool AllowEditKey(int theId, int theKey)
    {
        (void)theId;
        (void)theKey;
        return true;
    }
    // May this character be inserted (typed or pasted)?
    virtual bool AllowEditChar(int theId, char theChar)
    {
        (void)theId;
        (void)theChar;
        return true;
    }
    // May the text become theNewText? A false answer undoes the edit.
    virtual bool AllowEditText(int theId, const std::string& theNewText)
    {
        (void)theId;
        (void)theNewText;
        return true;
    }
};

} // namespace Quib
