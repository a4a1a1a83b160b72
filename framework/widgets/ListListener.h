// The receiver of list widget notifications.
#pragma once

namespace Quib {

class ListListener {
public:
    virtual ~ListListener() = default;

    // A line was clicked; theClickCount as the widget's MouseDown got it.
    virtual void OnListClick(int theId, int theLineIndex, int theClickCount)
    {
        (void)theId;
        (void)theLineIndex;
        (void)theClickCount;
    }
};

} // namespace Quib
