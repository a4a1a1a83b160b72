// The plan of the game's puzzles: reader, difficulty ramp and stable uuids.
#include "tools/puzzles/Plan.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "framework/util/MD5.h"

namespace PuzzleTools {

namespace {

// Turns the text of the plan into a list of puzzles, each with the parameters its generation
// needs. ParsePlan works in two passes: the first reads lines and sets each generated puzzle aside
// with its overrides, the second goes level by level, when the number of puzzles in each is known,
// and fills in file name, ramp, score goal and seed. The ramp and goal functions depend on nothing
// but temple, place and count, and overrides are applied after them so that they win. Easing and
// uuid making stand apart from the parser, for the code that runs the generator.
std::string Trim(const std::string& theText)
{
    size_t a = theText.find_first_not_of(" \t");
    size_t b = theText.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : theText.substr(a, b - a + 1);
}

} // namespace

// Looks the key up in a table of int members, then tries the two keys that don't fit it. Values
// are stored as they come, without a range check, and a later call for the same key replaces the
// earlier value. When false is returned, theParams is unchanged.
bool ApplyOverride(const std::string& theKey, int theValue, GenerateParams* theParams)
{
    struct Field {
        const char* mName;
        // A pointer to member lets one loop serve all the int fields; a new int key needs only a
        // new row in kFields.
        int GenerateParams::*mField;
    };
    static const Field kFields[] = {
        {"tmin", &GenerateParams::mTargetsMin}, {"tmax", &GenerateParams::mTargetsMax},
        {"xmin", &GenerateParams::mExtraMin},   {"xmax", &GenerateParams::mExtraMax},
        {"holes", &GenerateParams::mHoles},     {"bouncers", &GenerateParams::mBouncers},
        {"sticky", &GenerateParams::mSticky},   {"placed", &GenerateParams::mPlaced},
        {"loose", &GenerateParams::mLoose},     {"iterations", &GenerateParams::mIterations},
    };
    for (const Field& aField : kFields)
        if (theKey == aField.mName) {
            theParams->*aField.mField = theValue;
            return true;
        }
    // Sets both ends of the range, so extra=2 asks for exactly 2. Since pairs apply from left to
    // right, "extra=2 xmax=4" gives 2 to 4, while "xmax=4 extra=2" gives 2 to 2.
    if (theKey == "extra") {
        theParams->mExtraMin = theParams->mExtraMax = theValue;
        return true;
    }
    // The seed is 64 bits wide and so can't be a row of the int table.
    if (theKey == "seed") {
        theParams->mSeed = static_cast<uint64_t>(theValue);
        return true;
    }
    return false;
}

// Works from two measures: t, the temple, and p, the place within it from 0 to 1. Targets and
// togetherness grow smoothly with both, the extra moves come from a table, and the special cells
// follow a cycle of six places. Fields not set here keep the defaults of GenerateParams, the seed
// among them; ParsePlan sets that one afterwards.
GenerateParams RampFor(int theTemple, int theIndex, int theCount)
{
    GenerateParams aParams;
    // Keeps t inside the rows of kExtra; its row 0 is a filler that lets t be used directly as the
    // index.
    int t = std::clamp(theTemple, 1, 9);
    // In a temple with a single puzzle this is true for index 0, so that puzzle is the mystery
    // one, with p at 0.
    bool aMystery = theIndex == theCount - 1;
    // The test for one puzzle avoids dividing 0 by 0, which would make p a NaN and spoil every
    // figure derived from it.
    double p = theCount > 1 ? static_cast<double>(theIndex) / (theCount - 1) : 0.0;
    // Temple 1 starts at 8, giving 8 to 12 targets; the last puzzle of temple 9 has 8 + 17.6 + 4 =
    // 29.6, rounded to 30, giving 30 to 34.
    int aLow = static_cast<int>(std::lround(8 + 2.2 * (t - 1) + 4 * p));
    aParams.mTargetsMin = aLow;
    aParams.mTargetsMax = aLow + 4;
    // Moves beyond one per target: two for each temporary tile (placed, then pulled). Each
    // temple's ramp: {first third, middle third, last third, mystery}, as {min, max} pairs.
    static const int kExtra[10][4][2] = {
        {},
        {{0, 0}, {0, 2}, {2, 2}, {2, 4}}, // Flora
        {{0, 2}, {2, 2}, {2, 2}, {2, 4}}, // Cupid
        {{2, 2}, {2, 2}, {2, 4}, {4, 4}}, // Neptune
        {{2, 2}, {2, 4}, {2, 4}, {4, 6}}, // Venus
        {{2, 4}, {2, 4}, {4, 4}, {4, 6}}, // Bacchus
        {{2, 4}, {4, 4}, {4, 6}, {6, 6}}, // Vulcan
        {{4, 4}, {4, 6}, {4, 6}, {6, 8}}, // Diana
        {{4, 6}, {4, 6}, {6, 6}, {6, 8}}, // Proserpina
        {{4, 6}, {6, 6}, {6, 8}, {8, 8}}, // Jupiter
    };
    // With 11 puzzles p is index / 10: index 3 gives 0.9 and so column 0, index 4 gives 1.2 and
    // column 1, index 7 gives 2.1 and column 2. Index 10 is the mystery puzzle and takes column 3.
    int aThird = aMystery ? 3 : std::min(2, static_cast<int>(p * 3.0));
    aParams.mExtraMin = kExtra[t][aThird][0];
    aParams.mExtraMax = kExtra[t][aThird][1];
    // Both divisions drop the remainder. The first puzzle of temple 5 has an extra maximum of 4
    // and gets 1 + 2 + 2 = 5 holes. Half the extra maximum is the number of temporary tiles that
    // range allows, at two moves each.
    aParams.mHoles = 1 + t / 2 + aParams.mExtraMax / 2;
    // How much the targets should lean on each other (a shot that stops against a target, a
    // target in another's lane): from none at the start of the game to a lot at its end.
    aParams.mTogetherness = std::min(1.0, 0.1 + 0.11 * (t - 1) + 0.1 * p);
    // The special cells come in one temple at a time and then stay in the mix.
    int k = theIndex % 6;
    // k is the place in a cycle of six, so temple 3 has loose tiles at indices 2, 5, 8, 11 and so
    // on. The four conditions are spread so that from temple 6 on each k matches at least one of
    // them; changing one set of places can leave a puzzle with no special cells.
    if (t >= 3 && (k == 2 || k == 5))
        aParams.mLoose = t >= 5 ? 2 : 1;
    if (t >= 4 && (k == 1 || k == 4))
        aParams.mPlaced = t >= 6 ? 2 : 1;
    if (t >= 6 && (k == 0 || k == 3 || k == 4))
        aParams.mBouncers = t >= 8 ? 2 : 1;
    if (t >= 7 && (k == 1 || k == 3 || k == 5))
        aParams.mSticky = t >= 8 ? 3 : 2;
    // The mystery puzzle gets every kind its temple has reached, whatever its k. std::max keeps a
    // higher count that the cycle already gave: in temple 9 a loose count of 2 stays 2.
    if (aMystery && t >= 3) {
        aParams.mLoose = std::max(aParams.mLoose, 1);
        aParams.mPlaced = std::max(aParams.mPlaced, t >= 4 ? 1 : 0);
        aParams.mBouncers = std::max(aParams.mBouncers, t >= 6 ? 1 : 0);
        aParams.mSticky = std::max(aParams.mSticky, t >= 7 ? 2 : 0);
    }
    return aParams;
}

// Runs in a straight line from kFrom to kTo over the temple, and the last puzzle gets 0.6 on top.
// In temple 3 with six puzzles, index 2 has p = 0.4 and a goal of 1.8 + 0.8 * 0.4 = 2.12, and
// index 5 has 2.6 + 0.6 = 3.2. Each temple starts below the end of the one before it, so the goals
// overlap.
double ScoreGoalFor(int theTemple, int theIndex, int theCount)
{
    double p = theCount > 1 ? static_cast<double>(theIndex) / (theCount - 1) : 0.0;
    static const double kFrom[10] = {0, 0.3, 1.2, 1.8, 2.3, 2.8, 3.3, 3.8, 4.3, 4.8};
    static const double kTo[10] = {0, 1.5, 2.0, 2.6, 3.2, 3.8, 4.3, 4.8, 5.3, 6.0};
    int t = std::clamp(theTemple, 1, 9);
    double aGoal = kFrom[t] + (kTo[t] - kFrom[t]) * p;
    return theIndex == theCount - 1 ? aGoal + 0.6 : aGoal;
}

// Expects the puzzle's original parameters at each step, not the result of an earlier step,
// because the amounts taken off already grow with theStep. The score goal and the upper end of the
// extra moves stay as they are.
GenerateParams Eased(const GenerateParams& theParams, int theStep)
{
    GenerateParams aParams = theParams;
    // A different seed for each step, so that a retry doesn't start from the same one as the
    // attempt that failed.
    aParams.mSeed += static_cast<uint64_t>(theStep) * 7919;
    aParams.mExtraMin = std::max(0, aParams.mExtraMin - 2 * theStep);
    aParams.mHoles += 2 * theStep;
    // The lower end falls twice as fast as the upper, which widens the range: 30 to 34 becomes 26
    // to 32 at step 2 and 22 to 30 at step 3. The upper end is computed from the new lower end and
    // stays at least 2 above it, so 8 to 12 becomes 6 to 8 at step 3.
    if (theStep >= 2) {
        aParams.mTargetsMin = std::max(6, aParams.mTargetsMin - 4 * (theStep - 1));
        aParams.mTargetsMax = std::max(aParams.mTargetsMin + 2, aParams.mTargetsMax - 2 * (theStep - 1));
    }
    if (theStep >= 3) {
        aParams.mBouncers = std::min(aParams.mBouncers, 1);
        aParams.mSticky = std::min(aParams.mSticky, 1);
        aParams.mPlaced = std::min(aParams.mPlaced, 1);
        aParams.mLoose = std::min(aParams.mLoose, 1);
    }
    return aParams;
}

// Formats the 16 bytes of the text's MD5 digest as lower-case hex in groups of 8, 4, 4, 4 and 12
// digits, the form that IsUuidText in the proofs accepts. Changing the text, even by one
// character, gives the puzzle another identity.
std::string StableUuid(const std::string& theSeedText)
{
    std::array<uint8_t, 16> aBytes =
        Quib::MD5Digest(reinterpret_cast<const uint8_t*>(theSeedText.data()), theSeedText.size());
    // Only the upper four bits are replaced: 0xAB becomes 0x4B. In the next line the upper two
    // bits are, so 0xFF becomes 0xBF.
    aBytes[6] = static_cast<uint8_t>((aBytes[6] & 0x0F) | 0x40); // version 4 layout
    aBytes[8] = static_cast<uint8_t>((aBytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    // 32 digits, 4 dashes and the closing zero take 37 characters.
    char aText[40];
    std::snprintf(aText, sizeof aText, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  aBytes[0], aBytes[1], aBytes[2], aBytes[3], aBytes[4], aBytes[5], aBytes[6], aBytes[7], aBytes[8],
                  aBytes[9], aBytes[10], aBytes[11], aBytes[12], aBytes[13], aBytes[14], aBytes[15]);
    return aText;
}

// Stops at the first bad line with its number in theError. The result is built in a local plan and
// moved out at the end, so *thePlan is untouched on failure.
bool ParsePlan(const std::string& theText, Plan* thePlan, std::string* theError)
{
    Plan aPlan;
    std::istringstream aStream(theText);
    std::string aLine, aLevel;
    // aTemple and aLevel carry the current section from line to line; aTemple is 0 inside a level
    // of hand-made puzzles, which decides what kinds of line are allowed there.
    int aTemple = 0, aLineNo = 0;
    // Temple puzzles are collected first: the ramp needs each temple's count.
    struct Pending {
        // An index and not a pointer, because mPuzzles still grows while lines are read and may
        // move its elements.
        size_t mIndex;
        int mTemple;
        std::vector<std::pair<std::string, int>> mOverrides;
    };
    std::vector<Pending> aPending;
    auto Fail = [&](const std::string& theReason) {
        *theError = "plan line " + std::to_string(aLineNo) + ": " + theReason;
        return false;
    };
    while (std::getline(aStream, aLine)) {
        aLineNo++;
        // getline leaves the '\r' of a Windows line ending, and Trim strips only spaces and tabs.
        // Left in, it would make a blank line look filled and become part of a title.
        if (!aLine.empty() && aLine.back() == '\r')
            aLine.pop_back();
        std::string aText = Trim(aLine);
        if (aText.empty() || aText[0] == '#')
            continue;
        std::istringstream aWords(aText);
        std::string aWord;
        aWords >> aWord;
        if (aWord == "level" || aWord == "temple") {
            // If the name is missing, the read fails and aLevel keeps the previous section's name,
            // which the duplicate test below then refuses.
            aWords >> aLevel;
            aTemple = 0;
            if (aWord == "temple" && !(aWords >> aTemple))
                return Fail("a temple needs its index");
            // Names have to be unique because the second pass gathers a level's puzzles by
            // comparing names; two sections with one name would be counted as one.
            if (aLevel.empty() || std::find(aPlan.mLevels.begin(), aPlan.mLevels.end(), aLevel) != aPlan.mLevels.end())
                return Fail("a level needs a name of its own");
            aPlan.mLevels.push_back(aLevel);
        } else if (aWord == "file") {
            if (aLevel.empty() || aTemple != 0)
                return Fail("a file belongs to a level of hand-made puzzles");
            PlannedPuzzle aPuzzle;
            aPuzzle.mLevel = aLevel;
            aWords >> aPuzzle.mFile;
            aPlan.mPuzzles.push_back(aPuzzle);
        } else {
            std::string aFile;
            if (aWord == "make") {
                // A generated puzzle with a file name of its own inside a level of hand-made ones.
                if (aLevel.empty() || aTemple != 0)
                    return Fail("make belongs to a level of hand-made puzzles");
                // Replaces aWord by the picture name, so that the code below reads a make line and
                // a temple's picture line alike: "make tut09.txt eye The Eye" leaves "eye" in
                // aWord and the title still to be read.
                aWords >> aFile >> aWord;
            } else if (aTemple == 0) {
                return Fail("a picture line belongs to a temple");
            }
            PlannedPuzzle aPuzzle;
            aPuzzle.mFile = aFile;
            aPuzzle.mLevel = aLevel;
            aPuzzle.mGenerated = true;
            aPuzzle.mPicture = aWord;
            std::string aRest;
            std::getline(aWords, aRest);
            std::string anOverrides;
            size_t aBar = aRest.find('|');
            if (aBar != std::string::npos) {
                anOverrides = aRest.substr(aBar + 1);
                aRest = aRest.substr(0, aBar);
            }
            aPuzzle.mTitle = Trim(aRest);
            if (aPuzzle.mTitle.empty() || aPuzzle.mTitle.find('#') != std::string::npos)
                return Fail("a puzzle needs a title without '#'");
            // The index is the current size, which is the place this puzzle takes when it is
            // pushed at the end of the branch. The two pushes must stay together.
            Pending aPendingOne{aPlan.mPuzzles.size(), aTemple == 0 ? 1 : aTemple, {}};
            std::istringstream aPairs(anOverrides);
            std::string aPair;
            while (aPairs >> aPair) {
                size_t anEquals = aPair.find('=');
                if (anEquals == std::string::npos)
                    return Fail("expected key=value, not \"" + aPair + "\"");
                aPendingOne.mOverrides.push_back({aPair.substr(0, anEquals), std::atoi(aPair.c_str() + anEquals + 1)});
                // The key is tried on a scratch object so that an unknown one is reported with its
                // line number. The second pass can then ignore the result of ApplyOverride.
                GenerateParams aCheck;
                if (!ApplyOverride(aPendingOne.mOverrides.back().first, 0, &aCheck))
                    return Fail("unknown key \"" + aPendingOne.mOverrides.back().first + "\"");
            }
            aPending.push_back(aPendingOne);
            aPlan.mPuzzles.push_back(aPuzzle);
        }
    }
    // File names, ramps and seeds once every temple's count is known.
    for (const std::string& aName : aPlan.mLevels) {
        // Holds generated puzzles only, in plan order; files listed by hand don't count towards
        // the ramp. The pointers stay valid because aPending no longer grows.
        std::vector<Pending*> aMembers;
        for (Pending& p : aPending)
            if (aPlan.mPuzzles[p.mIndex].mLevel == aName)
                aMembers.push_back(&p);
        int aCount = static_cast<int>(aMembers.size());
        for (int i = 0; i < aCount; i++) {
            PlannedPuzzle& aPuzzle = aPlan.mPuzzles[aMembers[static_cast<size_t>(i)]->mIndex];
            int aTempleIndex = aMembers[static_cast<size_t>(i)]->mTemple;
            // Only a make line has given a file name by now, so a filled mFile tells the two kinds
            // apart.
            bool aNamed = !aPuzzle.mFile.empty();
            // The fifth puzzle of Flora becomes flora05.txt. The number is the place in the
            // temple, so a line inserted in the plan renames the puzzles after it, and with the
            // name their seeds change too.
            if (!aNamed) {
                std::string aLower = aName;
                for (char& ch : aLower)
                    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                char aFileName[64];
                std::snprintf(aFileName, sizeof aFileName, "%s%02d.txt", aLower.c_str(), i + 1);
                aPuzzle.mFile = aFileName;
            }
            const char* aFile = aPuzzle.mFile.c_str();
            // A puzzle made inside a hand-made level takes Flora's first ramp, then its overrides.
            aPuzzle.mTemple = aNamed ? 0 : aTempleIndex;
            // Index 0 of a pretended count of 2 gives the plain start of temple 1: 8 to 12
            // targets, no extra moves, one hole. A count of 1 would make it a mystery puzzle.
            aPuzzle.mParams = aNamed ? RampFor(1, 0, 2) : RampFor(aTempleIndex, i, aCount);
            aPuzzle.mScoreGoal = aNamed ? ScoreGoalFor(1, 0, 2) : ScoreGoalFor(aTempleIndex, i, aCount);
            aPuzzle.mParams.mScoreGoal = aPuzzle.mScoreGoal;
            std::array<uint8_t, 16> aDigest =
                Quib::MD5Digest(reinterpret_cast<const uint8_t*>(aFile), std::strlen(aFile));
            aPuzzle.mParams.mSeed = 0;
            // Packs the first eight digest bytes into the seed, the first one highest. The seed
            // thus depends on the file name alone and not on other lines of the plan, as long as
            // the name stays.
            for (int b = 0; b < 8; b++)
                aPuzzle.mParams.mSeed = (aPuzzle.mParams.mSeed << 8) | aDigest[static_cast<size_t>(b)];
            // Last, so that a seed or range from the plan replaces the computed one.
            for (const auto& [aKey, aValue] : aMembers[static_cast<size_t>(i)]->mOverrides)
                ApplyOverride(aKey, aValue, &aPuzzle.mParams);
        }
    }
    *thePlan = std::move(aPlan);
    return true;
}

} // namespace PuzzleTools
