// GrowArray<T>: the game's growable array (tile lists, move lists), kept on a std::vector.
#pragma once

#include <cstdint>
#include <vector>

// Capacity follows the game's rule (first append reserves 4, each overflow doubles) so that
// GetCapacity answers as the rest of the game expects; the storage itself is a vector.
template <typename T>
class GrowArray {
public:
    GrowArray() = default;

    void Add(const T& theValue)
    {
        if (static_cast<int32_t>(mItems.size()) >= mCapacity)
            mCapacity = mCapacity == 0 ? 4 : mCapacity * 2;
        mItems.push_back(theValue);
    }

    // The count becomes theSize; new elements are default-constructed. Without theKeep the
    // elements that stay are reset too.
    void SetSize(int32_t theSize, bool theKeep)
    {
        if (theSize < 0)
            theSize = 0;
        if (!theKeep)
            mItems.clear();
        mItems.resize(static_cast<size_t>(theSize));
        mCapacity = theSize;
    }

    void Clear() { mItems.clear(); }
    void RemoveAt(int32_t theIndex) { mItems.erase(mItems.begin() + theIndex); }
    void RemoveLast()
    {
        if (!mItems.empty())
            mItems.pop_back();
    }

    int32_t Count() const { return static_cast<int32_t>(mItems.size()); }
    int32_t GetCapacity() const { return mCapacity; }
    bool IsEmpty() const { return mItems.empty(); }

    T& operator[](int32_t theIndex) { return mItems[static_cast<size_t>(theIndex)]; }
    const T& operator[](int32_t theIndex) const { return mItems[static_cast<size_t>(theIndex)]; }
    T& Last() { return mItems.back(); }

    typename std::vector<T>::iterator begin() { return mItems.begin(); }
    typename std::vector<T>::iterator end() { return mItems.end(); }
    typename std::vector<T>::const_iterator begin() const { return mItems.begin(); }
    typename std::vector<T>::const_iterator end() const { return mItems.end(); }

private:
    std::vector<T> mItems;
    int32_t mCapacity = 0;
};
