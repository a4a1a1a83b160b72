// Helpers the content tools share: a fatal error with the tool's name, a generator that gives the
// same numbers on every machine (so that the same inputs always make the same bytes), and the
// reading of note names.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace Tools {

[[noreturn]] inline void Fail(const char* theTool, const std::string& theText)
{
    std::fprintf(stderr, "%s: %s\n", theTool, theText.c_str());
    std::exit(1);
}

// xorshift64*. Each tool mixes its own salt into the seed so its streams stay as they were made.
class Random {
public:
    Random(uint64_t theSeed, uint64_t theSalt) : mState(theSeed * 0x9E3779B97F4A7C15ull + theSalt) { }
    uint64_t Next()
    {
        mState ^= mState >> 12;
        mState ^= mState << 25;
        mState ^= mState >> 27;
        return mState * 0x2545F4914F6CDD1Dull;
    }
    double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; } // [0, 1)
    double Signed() { return Unit() * 2.0 - 1.0; }                                   // [-1, 1)

private:
    uint64_t mState;
};

// The note name's letter (A..G) and its accidental ('#' up, 'b' down) at the start of theText, as
// semitones above C; theEnd gets the index after them. False when theText starts with no note
// letter.
inline bool ParseNoteLetter(const std::string& theText, int* theSemitone, size_t* theEnd)
{
    if (theText.empty() || theText[0] < 'A' || theText[0] > 'G')
        return false;
    static const int kSteps[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G from C
    int aSemitone = kSteps[theText[0] - 'A'];
    size_t i = 1;
    if (i < theText.size() && theText[i] == '#')
        ++aSemitone, ++i;
    else if (i < theText.size() && theText[i] == 'b')
        --aSemitone, ++i;
    *theSemitone = aSemitone;
    *theEnd = i;
    return true;
}

} // namespace Tools
