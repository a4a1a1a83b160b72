// Bits: a set of cells of a board of at most 16 x 16, one bit per cell (index = row x 16 + column).
#pragma once

#include <bit>
#include <cstdint>

namespace PuzzleTools {

inline constexpr int kSide = 16;
inline constexpr int kCells = kSide * kSide;

inline constexpr int CellIndex(int theRow, int theCol)
{
    return theRow * kSide + theCol;
}
inline constexpr int RowOf(int theCell)
{
    return theCell / kSide;
}
inline constexpr int ColOf(int theCell)
{
    return theCell % kSide;
}

struct Bits {
    uint64_t w[4] = {0, 0, 0, 0};

    bool Test(int i) const { return (w[i >> 6] >> (i & 63)) & 1u; }
    void Set(int i) { w[i >> 6] |= uint64_t{1} << (i & 63); }
    void Reset(int i) { w[i >> 6] &= ~(uint64_t{1} << (i & 63)); }
    void Flip(int i) { w[i >> 6] ^= uint64_t{1} << (i & 63); }

    bool Any() const { return (w[0] | w[1] | w[2] | w[3]) != 0; }
    bool None() const { return !Any(); }
    int Count() const { return std::popcount(w[0]) + std::popcount(w[1]) + std::popcount(w[2]) + std::popcount(w[3]); }
    // The lowest set cell, or -1.
    int First() const
    {
        for (int k = 0; k < 4; k++)
            if (w[k])
                return k * 64 + std::countr_zero(w[k]);
        return -1;
    }
    bool Intersects(const Bits& o) const
    {
        return ((w[0] & o.w[0]) | (w[1] & o.w[1]) | (w[2] & o.w[2]) | (w[3] & o.w[3])) != 0;
    }

    Bits operator|(const Bits& o) const { return {{w[0] | o.w[0], w[1] | o.w[1], w[2] | o.w[2], w[3] | o.w[3]}}; }
    Bits operator&(const Bits& o) const { return {{w[0] & o.w[0], w[1] & o.w[1], w[2] & o.w[2], w[3] & o.w[3]}}; }
    Bits operator^(const Bits& o) const { return {{w[0] ^ o.w[0], w[1] ^ o.w[1], w[2] ^ o.w[2], w[3] ^ o.w[3]}}; }
    Bits operator~() const { return {{~w[0], ~w[1], ~w[2], ~w[3]}}; }
    Bits& operator|=(const Bits& o) { return *this = *this | o; }
    Bits& operator&=(const Bits& o) { return *this = *this & o; }
    Bits& operator^=(const Bits& o) { return *this = *this ^ o; }
    bool operator==(const Bits& o) const = default;

    // Whole-set shifts by one cell; cells pushed off the 16 x 16 square are dropped.
    Bits ShiftRight() const; // column + 1
    Bits ShiftLeft() const;  // column - 1
    Bits ShiftDown() const;  // row + 1
    Bits ShiftUp() const;    // row - 1
    // The set and its four neighbours.
    Bits Dilate() const { return *this | ShiftRight() | ShiftLeft() | ShiftDown() | ShiftUp(); }

    // Calls f(cell) for every set cell, lowest first.
    template <typename F>
    void ForEach(F f) const
    {
        for (int k = 0; k < 4; k++) {
            uint64_t v = w[k];
            while (v) {
                f(k * 64 + std::countr_zero(v));
                v &= v - 1;
            }
        }
    }
};

} // namespace PuzzleTools
