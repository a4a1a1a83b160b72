// tesselon-sfxmaker: synthesises the game's sound effects from a parameter file.
//
//   tesselon-sfxmaker PARAMS OUTDIR
//
// PARAMS (assets/sounds/sounds.txt) describes each sound as layers of simple voices (tones, noise,
// plucked strings, bells) with envelopes, glides and filters; each sound is mixed, brought to its
// peak level and written as OUTDIR/<name>.wav, 16-bit mono PCM at 44100 Hz. Random parts come from
// a generator seeded per sound, so the same file always gives the same bytes.
//
// The file, one statement a line, '#' starting a comment:
//   sound "NAME"                 begins a sound; "end" closes it
//   seed N | peak DBFS | length SECONDS | tail SECONDS
//   layer KIND key value...     KIND: sine triangle square saw noise pluck bell
// Layer keys (times in seconds, frequencies in Hz or as notes such as C5 or F#4):
//   at T  len T  amp A  freq F [F2]  glide T  attack T  hold T  decay T
//   lowpass F [F2]  highpass F [F2]  bandpass F [F2]  q Q
//   vibrato RATE SEMITONES  fm RATIO INDEX  wobble RATE DEPTH  bright B
//   partials RATIO:AMP:DECAY...  notes N... step T  repeat N every T  jitter T  vary FACTOR
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ToolSupport.h"

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

[[noreturn]] void Fail(const std::string& theText)
{
    Tools::Fail("tesselon-sfxmaker", theText);
}

// Seeded per sound; the salt keeps the sounds' bytes as they have always been.
class Random : public Tools::Random {
public:
    explicit Random(uint64_t theSeed) : Tools::Random(theSeed, 0x1234567ull) { }
};

// A note name (C4 = 261.63 Hz, sharps '#', flats 'b') or a plain number, as a frequency.
double ParseFrequency(const std::string& theText)
{
    int aSemitone = 0;
    size_t i = 0;
    if (Tools::ParseNoteLetter(theText, &aSemitone, &i)) {
        const int anOctave = std::atoi(theText.c_str() + i);
        const int aMidi = (anOctave + 1) * 12 + aSemitone;
        return 440.0 * std::pow(2.0, (aMidi - 69) / 12.0);
    }
    char* anEnd = nullptr;
    const double aValue = std::strtod(theText.c_str(), &anEnd);
    if (anEnd == theText.c_str() || *anEnd != 0)
        Fail("not a frequency: " + theText);
    return aValue;
}

struct Partial {
    double mRatio, mAmp, mDecay;
};

struct Layer {
    std::string mKind;
    double mAt = 0, mLen = 0.2, mAmp = 1.0;
    double mFreq = 440, mFreq2 = -1, mGlide = -1;
    double mAttack = 0.002, mHold = 0, mDecay = 0;
    double mLowpass = 0, mLowpass2 = -1, mHighpass = 0, mHighpass2 = -1, mBandpass = 0, mBandpass2 = -1, mQ = 0.7;
    double mVibratoRate = 0, mVibratoDepth = 0, mFmRatio = 0, mFmIndex = 0, mWobbleRate = 0, mWobbleDepth = 0;
    double mBright = 1.3;
    std::vector<Partial> mPartials;
    std::vector<double> mNotes;
    double mStep = 0.1;
    int mRepeat = 1;
    double mEvery = 0, mJitter = 0, mVary = 0;
};

struct Sound {
    std::string mName;
    uint64_t mSeed = 1;
    double mPeakDb = -3.0;
    double mLength = 0;  // 0: as long as the layers
    double mTail = 0.02; // fade at the end
    std::vector<Layer> mLayers;
};

double Number(const std::vector<std::string>& theWords, size_t* theIndex, const std::string& theWhere)
{
    if (*theIndex + 1 >= theWords.size())
        Fail(theWhere + "a value is missing after " + theWords[*theIndex]);
    ++*theIndex;
    char* anEnd = nullptr;
    const double aValue = std::strtod(theWords[*theIndex].c_str(), &anEnd);
    if (*anEnd != 0)
        Fail(theWhere + "not a number: " + theWords[*theIndex]);
    return aValue;
}

// Reads an optional second value (the end of a sweep) when the next word is a number or note.
bool OptionalSecond(const std::vector<std::string>& theWords, size_t* theIndex, double* theValue)
{
    if (*theIndex + 1 >= theWords.size())
        return false;
    const std::string& aNext = theWords[*theIndex + 1];
    if (aNext.empty() || !(std::isdigit(static_cast<unsigned char>(aNext[0])) || (aNext[0] >= 'A' && aNext[0] <= 'G')))
        return false;
    ++*theIndex;
    *theValue = ParseFrequency(aNext);
    return true;
}

Layer ReadLayer(const std::vector<std::string>& theWords, const std::string& theWhere)
{
    static const char* const kKinds[] = {"sine", "triangle", "square", "saw", "noise", "pluck", "bell"};
    Layer aLayer;
    aLayer.mKind = theWords.size() > 1 ? theWords[1] : "";
    if (std::find(std::begin(kKinds), std::end(kKinds), aLayer.mKind) == std::end(kKinds))
        Fail(theWhere + "unknown layer kind " + aLayer.mKind);
    for (size_t i = 2; i < theWords.size(); ++i) {
        const std::string& k = theWords[i];
        if (k == "at")
            aLayer.mAt = Number(theWords, &i, theWhere);
        else if (k == "len")
            aLayer.mLen = Number(theWords, &i, theWhere);
        else if (k == "amp")
            aLayer.mAmp = Number(theWords, &i, theWhere);
        else if (k == "freq") {
            if (i + 1 >= theWords.size())
                Fail(theWhere + "freq needs a value");
            aLayer.mFreq = ParseFrequency(theWords[++i]);
            OptionalSecond(theWords, &i, &aLayer.mFreq2);
        } else if (k == "glide")
            aLayer.mGlide = Number(theWords, &i, theWhere);
        else if (k == "attack")
            aLayer.mAttack = Number(theWords, &i, theWhere);
        else if (k == "hold")
            aLayer.mHold = Number(theWords, &i, theWhere);
        else if (k == "decay")
            aLayer.mDecay = Number(theWords, &i, theWhere);
        else if (k == "lowpass") {
            aLayer.mLowpass = Number(theWords, &i, theWhere);
            OptionalSecond(theWords, &i, &aLayer.mLowpass2);
        } else if (k == "highpass") {
            aLayer.mHighpass = Number(theWords, &i, theWhere);
            OptionalSecond(theWords, &i, &aLayer.mHighpass2);
        } else if (k == "bandpass") {
            aLayer.mBandpass = Number(theWords, &i, theWhere);
            OptionalSecond(theWords, &i, &aLayer.mBandpass2);
        } else if (k == "q")
            aLayer.mQ = Number(theWords, &i, theWhere);
        else if (k == "vibrato") {
            aLayer.mVibratoRate = Number(theWords, &i, theWhere);
            aLayer.mVibratoDepth = Number(theWords, &i, theWhere);
        } else if (k == "fm") {
            aLayer.mFmRatio = Number(theWords, &i, theWhere);
            aLayer.mFmIndex = Number(theWords, &i, theWhere);
        } else if (k == "wobble") {
            aLayer.mWobbleRate = Number(theWords, &i, theWhere);
            aLayer.mWobbleDepth = Number(theWords, &i, theWhere);
        } else if (k == "bright")
            aLayer.mBright = Number(theWords, &i, theWhere);
        else if (k == "partials") {
            while (i + 1 < theWords.size() && theWords[i + 1].find(':') != std::string::npos) {
                Partial p{1, 1, 1};
                if (std::sscanf(theWords[++i].c_str(), "%lf:%lf:%lf", &p.mRatio, &p.mAmp, &p.mDecay) != 3)
                    Fail(theWhere + "a partial is ratio:amp:decay, not " + theWords[i]);
                aLayer.mPartials.push_back(p);
            }
        } else if (k == "notes") {
            while (i + 1 < theWords.size() && !theWords[i + 1].empty() && theWords[i + 1][0] >= 'A' &&
                   theWords[i + 1][0] <= 'G')
                aLayer.mNotes.push_back(ParseFrequency(theWords[++i]));
        } else if (k == "step")
            aLayer.mStep = Number(theWords, &i, theWhere);
        else if (k == "repeat")
            aLayer.mRepeat = static_cast<int>(Number(theWords, &i, theWhere));
        else if (k == "every")
            aLayer.mEvery = Number(theWords, &i, theWhere);
        else if (k == "jitter")
            aLayer.mJitter = Number(theWords, &i, theWhere);
        else if (k == "vary")
            aLayer.mVary = Number(theWords, &i, theWhere);
        else
            Fail(theWhere + "unknown layer key " + k);
    }
    if (aLayer.mLen <= 0 || aLayer.mRepeat < 1)
        Fail(theWhere + "a layer needs a length and at least one repeat");
    return aLayer;
}

std::vector<Sound> ReadParams(const std::string& thePath)
{
    std::ifstream anIn(thePath);
    if (!anIn)
        Fail("cannot read " + thePath);
    std::vector<Sound> aSounds;
    Sound* aCurrent = nullptr;
    std::string aLine;
    for (int aLineNo = 1; std::getline(anIn, aLine); ++aLineNo) {
        const std::string aWhere = thePath + ":" + std::to_string(aLineNo) + ": ";
        // A '#' inside the quoted name of a sound is not a comment.
        const size_t aQuote = aLine.find('"');
        const size_t aClose = aQuote == std::string::npos ? std::string::npos : aLine.find('"', aQuote + 1);
        const size_t aHash = aLine.find('#', aClose == std::string::npos ? 0 : aClose);
        if (aHash != std::string::npos)
            aLine.erase(aHash);
        std::istringstream aStream(aLine);
        std::string aFirst;
        if (!(aStream >> aFirst))
            continue;
        if (aFirst == "sound") {
            if (aCurrent != nullptr)
                Fail(aWhere + "sound inside a sound");
            if (aClose == std::string::npos || aClose <= aQuote + 1)
                Fail(aWhere + "a sound's name is quoted");
            aSounds.emplace_back();
            aSounds.back().mName = aLine.substr(aQuote + 1, aClose - aQuote - 1);
            aCurrent = &aSounds.back();
            continue;
        }
        if (aCurrent == nullptr)
            Fail(aWhere + "outside a sound");
        std::vector<std::string> aWords{aFirst};
        for (std::string w; aStream >> w;)
            aWords.push_back(w);
        size_t i = 0;
        if (aFirst == "end")
            aCurrent = nullptr;
        else if (aFirst == "seed")
            aCurrent->mSeed = static_cast<uint64_t>(Number(aWords, &i, aWhere));
        else if (aFirst == "peak")
            aCurrent->mPeakDb = Number(aWords, &i, aWhere);
        else if (aFirst == "length")
            aCurrent->mLength = Number(aWords, &i, aWhere);
        else if (aFirst == "tail")
            aCurrent->mTail = Number(aWords, &i, aWhere);
        else if (aFirst == "layer")
            aCurrent->mLayers.push_back(ReadLayer(aWords, aWhere));
        else
            Fail(aWhere + "unknown statement " + aFirst);
    }
    if (aCurrent != nullptr)
        Fail(thePath + ": the last sound has no end");
    return aSounds;
}

// A biquad filter (the usual cookbook forms), its coefficients set as it runs for sweeps.
class Biquad {
public:
    enum Kind { LOWPASS, HIGHPASS, BANDPASS };
    void Set(Kind theKind, double theFreq, double theQ)
    {
        const double w = 2 * kPi * std::clamp(theFreq, 10.0, kRate * 0.45) / kRate;
        const double c = std::cos(w), s = std::sin(w), alpha = s / (2 * theQ);
        double b0, b1, b2;
        if (theKind == LOWPASS)
            b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2;
        else if (theKind == HIGHPASS)
            b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2;
        else
            b0 = alpha, b1 = 0, b2 = -alpha;
        const double a0 = 1 + alpha;
        mB0 = b0 / a0, mB1 = b1 / a0, mB2 = b2 / a0, mA1 = -2 * c / a0, mA2 = (1 - alpha) / a0;
    }
    double Run(double x)
    {
        const double y = mB0 * x + mB1 * mX1 + mB2 * mX2 - mA1 * mY1 - mA2 * mY2;
        mX2 = mX1, mX1 = x, mY2 = mY1, mY1 = y;
        return y;
    }

private:
    double mB0 = 1, mB1 = 0, mB2 = 0, mA1 = 0, mA2 = 0, mX1 = 0, mX2 = 0, mY1 = 0, mY2 = 0;
};

// A value that wanders smoothly between random points rate times a second, in [0, 1].
class Wander {
public:
    Wander(Random* theRandom, double theRate)
        : mRandom(theRandom), mRate(theRate), mA(theRandom->Unit()), mB(theRandom->Unit())
    { }
    double At(double theTime)
    {
        const double aPos = theTime * mRate;
        while (aPos >= mIndex + 1) {
            mA = mB;
            mB = mRandom->Unit();
            ++mIndex;
        }
        const double f = aPos - mIndex;
        const double w = (1 - std::cos(f * kPi)) / 2;
        return mA + (mB - mA) * w;
    }

private:
    Random* mRandom;
    double mRate, mA, mB;
    int64_t mIndex = 0;
};

double Sweep(double theFrom, double theTo, double theFraction)
{
    if (theTo <= 0)
        return theFrom;
    return theFrom * std::pow(theTo / theFrom, std::clamp(theFraction, 0.0, 1.0));
}

// Renders one voice of a layer at theFreq, starting at sample theStart of theOut.
void RenderVoice(const Layer& L, double theFreq, size_t theStart, Random* theRandom, std::vector<double>* theOut)
{
    const size_t aCount = static_cast<size_t>(L.mLen * kRate);
    if (theStart + aCount > theOut->size())
        theOut->resize(theStart + aCount, 0.0);
    const double aGlide = L.mGlide > 0 ? L.mGlide : L.mLen;
    const double aFreq2 = L.mFreq2 > 0 ? theFreq * L.mFreq2 / L.mFreq : -1;
    Biquad aLow, aHigh, aBand;
    Wander aWobble(theRandom, std::max(0.1, L.mWobbleRate));
    double aPhase = theRandom->Unit() * (L.mKind == "sine" ? 0 : 1), aModPhase = 0;
    std::vector<double> aPartialPhase;
    for (size_t p = 0; p < L.mPartials.size(); ++p)
        aPartialPhase.push_back(0);
    for (size_t n = 0; n < aCount; ++n) {
        const double t = static_cast<double>(n) / kRate;
        const double aFraction = t / L.mLen;
        if (n % 32 == 0) {
            if (L.mLowpass > 0)
                aLow.Set(Biquad::LOWPASS, Sweep(L.mLowpass, L.mLowpass2, aFraction), 0.707);
            if (L.mHighpass > 0)
                aHigh.Set(Biquad::HIGHPASS, Sweep(L.mHighpass, L.mHighpass2, aFraction), 0.707);
            if (L.mBandpass > 0)
                aBand.Set(Biquad::BANDPASS, Sweep(L.mBandpass, L.mBandpass2, aFraction), L.mQ);
        }
        double f = Sweep(theFreq, aFreq2, t / aGlide);
        if (L.mVibratoRate > 0)
            f *= std::pow(2.0, L.mVibratoDepth / 12.0 * std::sin(2 * kPi * L.mVibratoRate * t));
        double x = 0;
        if (L.mKind == "noise") {
            x = theRandom->Signed();
        } else if (L.mKind == "pluck" || L.mKind == "bell") {
            // Additive: a plucked string's harmonics die faster the higher they are; a bell's
            // partials are the ones given.
            if (L.mKind == "pluck") {
                for (int k = 1; k <= 12 && k * f < kRate * 0.45; ++k) {
                    const double a = std::pow(k, -L.mBright) * std::sin(kPi * k * 0.27);
                    const double d = L.mDecay > 0 ? L.mDecay / (1 + 0.45 * (k - 1)) : 1e9;
                    x += a * std::exp(-t / d) * std::sin(2 * kPi * k * f * t);
                }
            } else {
                for (size_t p = 0; p < L.mPartials.size(); ++p) {
                    const Partial& P = L.mPartials[p];
                    const double d = L.mDecay > 0 ? L.mDecay * P.mDecay : 1e9;
                    if (P.mRatio * f < kRate * 0.45)
                        x += P.mAmp * std::exp(-t / d) * std::sin(2 * kPi * P.mRatio * f * t + p);
                }
            }
        } else {
            double aMod = 0;
            if (L.mFmRatio > 0) {
                aModPhase += L.mFmRatio * f / kRate;
                aModPhase -= std::floor(aModPhase);
                aMod = L.mFmIndex * std::sin(2 * kPi * aModPhase) * (L.mDecay > 0 ? std::exp(-t / L.mDecay) : 1);
            }
            aPhase += f / kRate;
            aPhase -= std::floor(aPhase);
            const double ph = aPhase + aMod / (2 * kPi);
            const double u = ph - std::floor(ph);
            if (L.mKind == "sine")
                x = std::sin(2 * kPi * u);
            else if (L.mKind == "triangle")
                x = 1 - 4 * std::fabs(u - 0.5);
            else if (L.mKind == "square")
                x = u < 0.5 ? 0.8 : -0.8;
            else {
                // Summed harmonics up to the Nyquist limit: a naive ramp would alias into a whine.
                for (int k = 1; k <= 40 && k * f < kRate * 0.45; ++k)
                    x += std::sin(2 * kPi * k * u) / k * (k % 2 ? 1 : -1) * 0.6;
            }
        }
        if (L.mLowpass > 0)
            x = aLow.Run(x);
        if (L.mHighpass > 0)
            x = aHigh.Run(x);
        if (L.mBandpass > 0)
            x = aBand.Run(x) * std::sqrt(L.mQ);
        // Envelope: a linear attack, a hold, then an exponential decay (plucks and bells carry
        // their own); a short fade at the very end keeps a cut tail from clicking.
        double e = L.mAttack > 0 ? std::min(1.0, t / L.mAttack) : 1.0;
        if (L.mDecay > 0 && t > L.mAttack + L.mHold && L.mKind != "pluck" && L.mKind != "bell")
            e *= std::exp(-(t - L.mAttack - L.mHold) / L.mDecay);
        const double aLeft = L.mLen - t;
        if (aLeft < 0.005)
            e *= aLeft / 0.005;
        if (L.mWobbleDepth > 0)
            e *= 1 - L.mWobbleDepth + L.mWobbleDepth * aWobble.At(t);
        (*theOut)[theStart + n] += L.mAmp * e * x;
    }
}

std::vector<double> RenderSound(const Sound& theSound)
{
    Random aRandom(theSound.mSeed);
    std::vector<double> aMix;
    for (const Layer& L : theSound.mLayers) {
        std::vector<double> aNotes = L.mNotes.empty() ? std::vector<double>{L.mFreq} : L.mNotes;
        for (int r = 0; r < L.mRepeat; ++r)
            for (size_t i = 0; i < aNotes.size(); ++i) {
                double aStart = L.mAt + r * L.mEvery + static_cast<double>(i) * L.mStep;
                if (L.mJitter > 0)
                    aStart = std::max(0.0, aStart + aRandom.Signed() * L.mJitter);
                double aFreq = aNotes[i];
                if (L.mVary > 0)
                    aFreq *= 1 + aRandom.Signed() * L.mVary;
                RenderVoice(L, aFreq, static_cast<size_t>(aStart * kRate), &aRandom, &aMix);
            }
    }
    if (theSound.mLength > 0)
        aMix.resize(static_cast<size_t>(theSound.mLength * kRate), 0.0);
    // Any offset the layers leave would thump on start and click at the end: a gentle DC blocker,
    // then a fade.
    double aX1 = 0, aY1 = 0;
    for (double& x : aMix) {
        const double y = x - aX1 + 0.9995 * aY1;
        aX1 = x;
        aY1 = y;
        x = y;
    }
    const size_t aFade = std::min(aMix.size() / 2, static_cast<size_t>(theSound.mTail * kRate));
    for (size_t n = 0; n < aFade; ++n)
        aMix[aMix.size() - 1 - n] *= static_cast<double>(n) / aFade;
    double aPeak = 0;
    for (double x : aMix)
        aPeak = std::max(aPeak, std::fabs(x));
    if (aPeak <= 0)
        Fail(theSound.mName + " is silent");
    const double aGain = std::pow(10.0, theSound.mPeakDb / 20.0) / aPeak;
    for (double& x : aMix)
        x *= aGain;
    return aMix;
}

void Put16(std::string* theOut, uint32_t theValue)
{
    theOut->push_back(static_cast<char>(theValue & 0xFF));
    theOut->push_back(static_cast<char>((theValue >> 8) & 0xFF));
}

void Put32(std::string* theOut, uint32_t theValue)
{
    Put16(theOut, theValue & 0xFFFF);
    Put16(theOut, theValue >> 16);
}

// The canonical 44-byte header and the samples: chunks of even size only, as the game's reader
// wants.
void WriteWav(const std::string& thePath, const std::vector<double>& theSamples)
{
    const uint32_t aData = static_cast<uint32_t>(theSamples.size() * 2);
    std::string aBytes = "RIFF";
    Put32(&aBytes, aData + 36);
    aBytes += "WAVEfmt ";
    Put32(&aBytes, 16);
    Put16(&aBytes, 1);
    Put16(&aBytes, 1);
    Put32(&aBytes, kRate);
    Put32(&aBytes, kRate * 2);
    Put16(&aBytes, 2);
    Put16(&aBytes, 16);
    aBytes += "data";
    Put32(&aBytes, aData);
    for (double x : theSamples) {
        const long v = std::lround(std::clamp(x, -1.0, 1.0) * 32767.0);
        Put16(&aBytes, static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(v))));
    }
    std::ofstream anOut(thePath, std::ios::binary);
    anOut.write(aBytes.data(), static_cast<std::streamsize>(aBytes.size()));
    if (!anOut.flush())
        Fail("cannot write " + thePath);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PARAMS OUTDIR\n", argv[0]);
        return 2;
    }
    const std::vector<Sound> aSounds = ReadParams(argv[1]);
    std::map<std::string, int> aSeen;
    for (const Sound& aSound : aSounds) {
        if (aSeen[aSound.mName]++ > 0)
            Fail("two sounds are named " + aSound.mName);
        WriteWav(std::string(argv[2]) + "/" + aSound.mName + ".wav", RenderSound(aSound));
    }
    return 0;
}
