// tesselon-musicmaker: renders a piece of the game's music from note data with FluidSynth and a
// General MIDI SoundFont, levels it and encodes it as Ogg Vorbis.
//
//   tesselon-musicmaker SOUNDFONT NOTES OUT.ogg [-wav OUT.wav]
//
// A loop ("form loop") is rendered with its ringing tail folded back onto its start, so the last
// sample runs on into the first as the music would; a track ("form track") ends when its tail has
// died away, after a short fade. Both are brought to about -16 LUFS (ITU-R BS.1770 loudness) with
// peaks held at -3 dBFS by a look-ahead limiter, then encoded at 44100 Hz stereo. Timing and
// velocity humanisation come from a generator seeded in the file: the same inputs give the same
// bytes.
//
// The note language, one statement a line, '#' after a blank starting a comment:
//   form loop|track    tempo BPM    meter BEATS    humanize SECONDS VELOCITY    seed N
//   voice NAME [program P] [bank B] [drums] [volume V] [pan P] [reverb R] [chorus C]
//              [velocity V] [gate G] [transpose T]
//   pattern NAME STEP...           steps: a chord-tone index (0 = lowest; past the top it climbs
//                                  octaves) or r, each optionally with its own duration
//   phrase NAME ... end            a named run of tokens
//   play VOICE ... end             tokens appended to a voice
// Tokens:
//   D4q  F#3e.  Bb2h_q  C5et        a note with its duration (w h q e s; '.' dots it, 't' makes
//                                   it a triplet, '_' ties durations); without one, the last
//   D3+A3+F4h                       a chord
//   rq  rh.  rh.*8                  a rest, or several
//   n36e                            a drum or other note by MIDI number
//   !D4q                            an accented note
//   v80                             velocity of the following notes
//   x90   x40~100:4                 expression (CC 11) now, or a ramp over 4 beats
//   %NAME:D3+A3+D4e                 a pattern over a chord, each step an eighth
//   @NAME  @NAME+5  @NAME*2         a phrase, transposed, repeated
//   |                               a bar line, checked against the meter
#include <fluidsynth.h>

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

#include "OggVorbisWriter.h"
#include "ToolSupport.h"

namespace {

// The synth settings, the K-weighting coefficients, the limiter's window and release, the encoder
// and the WAV header all take their rate from here, so they change together. The 220-sample
// fade-in in Render is a plain count and does not follow it.
constexpr int kRate = 44100;
constexpr double kTargetLufs = -16.0;
// main aims the limiter 0.3 dB below this, at -3.3 dBFS, which is a sample value of about 0.684.
constexpr double kPeakDbfs = -3.0;
// Rendered past the last written beat, 308700 samples at this rate. A loop folds all of it back; a
// track searches it for the point where the sound has died away.
constexpr double kTailSeconds = 7.0;

// Errors leave through here, and as it does not return, callers carry on without a check:
// ParseDuration's default case, for one, can never reach the sum with an unset base.
[[noreturn]] void Fail(const std::string& theText)
{
    Tools::Fail("tesselon-musicmaker", theText);
}

// Humanisation's generator; the salt keeps the music's bytes as they have always been.
class Random : public Tools::Random {
public:
    explicit Random(uint64_t theSeed) : Tools::Random(theSeed, 0x5DEECE66Dull) { }
};

struct Voice {
    std::string mName;
    int mChannel = 0;
    int mProgram = 0, mBank = 0;
    bool mDrums = false;
    // Volume, pan, reverb and chorus go out as MIDI controller values before the first note.
    // mVelocity is only where each play block starts; v tokens move it from there.
    int mVolume = 100, mPan = 64, mReverb = 40, mChorus = 0, mVelocity = 80, mTranspose = 0;
    // The fraction of a melodic note's written length that sounds: a quarter at 0.95 is released
    // after 0.95 beats, though the next note still starts a full beat later. Drums ignore it.
    double mGate = 0.95;
};

// Times stay in beats until Render turns them into samples, so the tempo line may stand anywhere
// in the notes, even after the blocks it governs.
struct Note {
    double mStart, mLength; // beats
    int mKey, mVelocity, mChannel;
};

struct Control {
    double mAt; // beats
    int mChannel, mNumber, mValue;
};

// Reader fills this while it reads and Render takes it as const. The meter is used during reading,
// for bar lines, so it has to be set before the play blocks it applies to.
struct Piece {
    bool mLoop = true;
    double mTempo = 90;
    int mMeter = 4;
    double mHumanizeSeconds = 0;
    int mHumanizeVelocity = 0;
    uint64_t mSeed = 1;
    std::vector<Voice> mVoices;
    std::map<std::string, std::vector<std::string>> mPhrases;
    std::map<std::string, std::vector<std::string>> mPatterns;
    std::vector<Note> mNotes;
    std::vector<Control> mControls;
    // A later play block of the same voice carries on from here, and the largest value sets the
    // length of the piece, trailing rests included.
    std::map<std::string, double> mVoiceEnd; // beats written into each voice
};

// Duration letters after a note or rest: "q", "e.", "et", "h_q". Empty text keeps theLast.
double ParseDuration(const std::string& theText, double theLast, const std::string& theWhere)
{
    if (theText.empty())
        return theLast;
    // Parts joined by '_' add up: "h_q" is 2 + 1 = 3 beats.
    double aTotal = 0;
    std::istringstream aParts(theText);
    for (std::string aPart; std::getline(aParts, aPart, '_');) {
        if (aPart.empty())
            Fail(theWhere + "empty duration in " + theText);
        double aBase = 0;
        switch (aPart[0]) {
        case 'w':
            aBase = 4;
            break;
        case 'h':
            aBase = 2;
            break;
        case 'q':
            aBase = 1;
            break;
        case 'e':
            aBase = 0.5;
            break;
        case 's':
            aBase = 0.25;
            break;
        default:
            Fail(theWhere + "unknown duration " + aPart);
        }
        // Each dot adds half of what the one before added, so "q.." is 1 + 0.5 + 0.25 = 1.75
        // beats. A 't' scales the value gathered so far, which makes the order count: "e.t" is
        // 0.75 * 2 / 3 = 0.5.
        double aValue = aBase, aDot = aBase;
        for (size_t i = 1; i < aPart.size(); ++i) {
            if (aPart[i] == '.') {
                aDot /= 2;
                aValue += aDot;
            } else if (aPart[i] == 't') {
                aValue = aValue * 2 / 3;
            } else {
                Fail(theWhere + "unknown duration " + aPart);
            }
        }
        aTotal += aValue;
    }
    return aTotal;
}

// "F#4" -> 66; theRest gets what follows the octave (the duration).
int ParsePitch(const std::string& theText, std::string* theRest, const std::string& theWhere)
{
    // A MIDI number: "n36e" gives 36 and leaves "e" as the duration. Asking for a digit after the
    // 'n' sends other words on to the note-letter path and its error message.
    if (theText.size() >= 2 && theText[0] == 'n' && std::isdigit(static_cast<unsigned char>(theText[1]))) {
        size_t i = 1;
        while (i < theText.size() && std::isdigit(static_cast<unsigned char>(theText[i])))
            ++i;
        *theRest = theText.substr(i);
        return std::atoi(theText.substr(1, i - 1).c_str());
    }
    int aSemitone = 0;
    size_t i = 0;
    if (!Tools::ParseNoteLetter(theText, &aSemitone, &i))
        Fail(theWhere + "not a note: " + theText);
    const size_t aDigits = i;
    // Octaves may be negative: C-1 is MIDI key 0, the bottom of the range.
    if (i < theText.size() && theText[i] == '-')
        ++i;
    while (i < theText.size() && std::isdigit(static_cast<unsigned char>(theText[i])))
        ++i;
    if (i == aDigits)
        Fail(theWhere + "a note needs an octave: " + theText);
    const int anOctave = std::atoi(theText.substr(aDigits, i - aDigits).c_str());
    *theRest = theText.substr(i);
    // Octave 4 starts at (4 + 1) * 12 = 60, and F# adds 6, which gives 66. The range is not
    // checked here; AddNote does that after transposition.
    return (anOctave + 1) * 12 + aSemitone;
}

// Reads the notes in one pass, adding to mPiece line by line. A voice must be declared before its
// play block starts, and phrases and patterns before the block that uses them ends, since tokens
// are expanded at that "end". A phrase may name one defined after it, because names inside it are
// looked up only when it is played.
class Reader {
public:
    explicit Reader(const std::string& thePath) : mPath(thePath) { }

    Piece Read()
    {
        std::ifstream anIn(mPath);
        if (!anIn)
            Fail("cannot read " + mPath);
        std::string aLine;
        // Points at a value inside mPhrases; a std::map does not move its values, so it stays
        // good. At most one of aBlock and aPlayVoice is set, because lines inside a block are
        // collected before any statement is looked at, so blocks cannot nest.
        std::vector<std::string>* aBlock = nullptr; // the phrase being read
        std::string aPlayVoice;                     // or the voice being played
        std::vector<std::string> aPlayTokens;
        int aPlayLine = 0;
        for (int aLineNo = 1; std::getline(anIn, aLine); ++aLineNo) {
            // The prefix of every message while this line is handled; the helpers below read it
            // from the member instead of taking it as an argument.
            mWhere = mPath + ":" + std::to_string(aLineNo) + ": ";
            // A comment's '#' starts a line or follows a blank; after a letter it is a sharp.
            for (size_t i = 0; i < aLine.size(); ++i)
                if (aLine[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(aLine[i - 1])))) {
                    aLine.erase(i);
                    break;
                }
            std::istringstream aStream(aLine);
            std::vector<std::string> w;
            for (std::string s; aStream >> s;)
                w.push_back(s);
            if (w.empty())
                continue;
            if (w[0] == "end") {
                if (aBlock == nullptr && aPlayVoice.empty())
                    Fail(mWhere + "end without a block");
                if (!aPlayVoice.empty()) {
                    // The tokens run only now, at "end", so a mistake anywhere in the block is
                    // reported at the line of its play statement.
                    mWhere = mPath + ":" + std::to_string(aPlayLine) + ": ";
                    Play(aPlayVoice, aPlayTokens);
                }
                aBlock = nullptr;
                aPlayVoice.clear();
                aPlayTokens.clear();
                continue;
            }
            // Phrase tokens are stored as text and not parsed, so a bad one is found only when a
            // voice plays the phrase, and is reported at that play line.
            if (aBlock != nullptr) {
                aBlock->insert(aBlock->end(), w.begin(), w.end());
                continue;
            }
            if (!aPlayVoice.empty()) {
                aPlayTokens.insert(aPlayTokens.end(), w.begin(), w.end());
                continue;
            }
            if (w[0] == "form" && w.size() == 2 && (w[1] == "loop" || w[1] == "track"))
                mPiece.mLoop = w[1] == "loop";
            else if (w[0] == "tempo" && w.size() == 2)
                mPiece.mTempo = Number(w[1]);
            else if (w[0] == "meter" && w.size() == 2)
                mPiece.mMeter = static_cast<int>(Number(w[1]));
            else if (w[0] == "humanize" && w.size() == 3) {
                mPiece.mHumanizeSeconds = Number(w[1]);
                mPiece.mHumanizeVelocity = static_cast<int>(Number(w[2]));
            } else if (w[0] == "seed" && w.size() == 2)
                mPiece.mSeed = static_cast<uint64_t>(Number(w[1]));
            else if (w[0] == "output")
                ; // the build's business: the file this piece is written to
            else if (w[0] == "voice" && w.size() >= 2)
                AddVoice(w);
            else if (w[0] == "pattern" && w.size() >= 3)
                mPiece.mPatterns[w[1]] = std::vector<std::string>(w.begin() + 2, w.end());
            else if (w[0] == "phrase" && w.size() == 2) {
                // A phrase name can be used once, while a pattern line with a known name replaces
                // the old steps for the play blocks that end after it.
                if (mPiece.mPhrases.count(w[1]))
                    Fail(mWhere + "a second phrase " + w[1]);
                aBlock = &mPiece.mPhrases[w[1]];
            } else if (w[0] == "play" && w.size() == 2) {
                // Checked here because Play uses what FindVoice gives it without looking for null.
                if (FindVoice(w[1]) == nullptr)
                    Fail(mWhere + "no voice " + w[1]);
                aPlayVoice = w[1];
                aPlayLine = aLineNo;
            } else
                Fail(mWhere + "cannot read this line");
        }
        if (aBlock != nullptr || !aPlayVoice.empty())
            Fail(mPath + ": a block has no end");
        return mPiece;
    }

private:
    std::string mPath, mWhere;
    Piece mPiece;
    // How many calls of Run are active, so that a phrase that names itself ends in an error and
    // not in endless recursion.
    int mDepth = 0;

    double Number(const std::string& theText)
    {
        char* anEnd = nullptr;
        const double aValue = std::strtod(theText.c_str(), &anEnd);
        // The whole text has to be a number: "90x" fails at the 'x', and empty text fails because
        // nothing was read. A leading sign is accepted, which the "+5" of a transposed phrase
        // relies on.
        if (anEnd == theText.c_str() || *anEnd != 0)
            Fail(mWhere + "not a number: " + theText);
        return aValue;
    }

    // The pointer goes into a vector, so it holds only until AddVoice adds another voice. Play can
    // keep it throughout because no voice is added while tokens run.
    Voice* FindVoice(const std::string& theName)
    {
        for (Voice& v : mPiece.mVoices)
            if (v.mName == theName)
                return &v;
        return nullptr;
    }

    void AddVoice(const std::vector<std::string>& w)
    {
        if (FindVoice(w[1]) != nullptr)
            Fail(mWhere + "a second voice " + w[1]);
        Voice v;
        v.mName = w[1];
        for (size_t i = 2; i < w.size(); ++i) {
            if (w[i] == "drums") {
                v.mDrums = true;
                continue;
            }
            if (i + 1 >= w.size())
                Fail(mWhere + w[i] + " needs a value");
            // Steps onto the value first, so the key is the word before it; the two lines depend
            // on this order.
            const double x = Number(w[++i]);
            const std::string& k = w[i - 1];
            if (k == "program")
                v.mProgram = static_cast<int>(x);
            else if (k == "bank")
                v.mBank = static_cast<int>(x);
            else if (k == "volume")
                v.mVolume = static_cast<int>(x);
            else if (k == "pan")
                v.mPan = static_cast<int>(x);
            else if (k == "reverb")
                v.mReverb = static_cast<int>(x);
            else if (k == "chorus")
                v.mChorus = static_cast<int>(x);
            else if (k == "velocity")
                v.mVelocity = static_cast<int>(x);
            else if (k == "gate")
                v.mGate = x;
            else if (k == "transpose")
                v.mTranspose = static_cast<int>(x);
            else
                Fail(mWhere + "unknown voice key " + k);
        }
        // Melodic voices take the channels in order, around the drum channel.
        int aChannel = 0;
        // Nine melodic voices take channels 0 to 8, the tenth skips to 10 and the fifteenth gets
        // 15; one more would get 16 and fails. Drum voices do not count here: they all share
        // channel 9, and with it that channel's program and controllers.
        for (const Voice& o : mPiece.mVoices)
            if (!o.mDrums)
                aChannel = std::max(aChannel, o.mChannel + 1);
        if (aChannel == 9)
            aChannel = 10;
        v.mChannel = v.mDrums ? 9 : aChannel;
        if (v.mChannel > 15)
            Fail(mWhere + "more voices than MIDI channels");
        mPiece.mVoices.push_back(v);
    }

    // The running state of one play block. Phrases work on the same cursor through a pointer, so a
    // velocity or duration set inside a phrase still holds for the tokens after it.
    struct Cursor {
        double mAt = 0;
        double mDuration = 1;
        int mVelocity = 80;
    };

    void Play(const std::string& theVoice, const std::vector<std::string>& theTokens)
    {
        Voice* v = FindVoice(theVoice);
        Cursor c;
        // The first block of a voice finds no entry and gets 0. Position carries over between
        // blocks, but the duration goes back to one beat and the velocity to the voice's own.
        c.mAt = mPiece.mVoiceEnd[theVoice];
        c.mVelocity = v->mVelocity;
        // Bar lines are counted from where this block begins, not from the start of the piece.
        const double aBlockStart = c.mAt;
        Run(*v, theTokens, 0, &c, aBlockStart);
        mPiece.mVoiceEnd[theVoice] = c.mAt;
    }

    // Adds a note at the cursor without moving it, so that chord tones can share one start; the
    // caller moves on afterwards.
    void AddNote(const Voice& v, int theKey, double theLength, int theVelocity, Cursor* c)
    {
        // A drum key picks an instrument, not a pitch, so transposing it would change the sound
        // that is struck.
        const int aKey = theKey + (v.mDrums ? 0 : v.mTranspose);
        if (aKey < 0 || aKey > 127)
            Fail(mWhere + "a note out of the MIDI range");
        // The gate shortens only what sounds. Velocity stays at 1 or more because MIDI takes a
        // note-on of velocity 0 as a note-off; an accent on v120 asks for 138 and gets 127.
        mPiece.mNotes.push_back(
            {c->mAt, theLength * (v.mDrums ? 1.0 : v.mGate), aKey, std::clamp(theVelocity, 1, 127), v.mChannel});
    }

    // Works through tokens in order, telling them apart by their first character; whatever no
    // earlier test claims is read as a note or chord. Phrases are expanded by calling this again
    // with the shifts added up, so a phrase raised by 5 inside one raised by 2 sounds 7 higher.
    void Run(const Voice& v, const std::vector<std::string>& theTokens, int theTranspose, Cursor* c, double theStart)
    {
        // The matching decrement is at the end of the method. The only other way out is Fail,
        // which does not return, so the count stays true.
        if (++mDepth > 16)
            Fail(mWhere + "phrases nest too deeply");
        for (const std::string& t : theTokens) {
            if (t == "|") {
                const double aBars = (c->mAt - theStart) / mPiece.mMeter;
                // Compared with a small tolerance because triplet lengths are thirds of a beat,
                // which a double holds only approximately.
                if (std::fabs(aBars - std::round(aBars)) > 1e-6)
                    Fail(mWhere + "bar line " + std::to_string(aBars + 1) + " beats into a bar in voice " + v.mName);
                continue;
            }
            if (t[0] == 'v' && t.size() > 1 && std::isdigit(static_cast<unsigned char>(t[1]))) {
                c->mVelocity = static_cast<int>(Number(t.substr(1)));
                continue;
            }
            if (t[0] == 'x' && t.size() > 1) {
                const size_t aTilde = t.find('~');
                if (aTilde == std::string::npos) {
                    mPiece.mControls.push_back({c->mAt, v.mChannel, 11, static_cast<int>(Number(t.substr(1)))});
                } else {
                    const size_t aColon = t.find(':');
                    if (aColon == std::string::npos)
                        Fail(mWhere + "a ramp needs its length: " + t);
                    const double a = Number(t.substr(1, aTilde - 1)),
                                 b = Number(t.substr(aTilde + 1, aColon - aTilde - 1));
                    const double aBeats = Number(t.substr(aColon + 1));
                    // One controller event each eighth of a beat, with the tolerance keeping the
                    // end point in: x40~100:4 makes 33 events, and the one 2 beats in has 40 + 60
                    // * 2 / 4 = 70. The cursor stays where it is, so the ramp runs under the notes
                    // that follow.
                    for (double s = 0; s <= aBeats + 1e-9; s += 0.125)
                        mPiece.mControls.push_back(
                            {c->mAt + s, v.mChannel, 11, static_cast<int>(std::lround(a + (b - a) * s / aBeats))});
                }
                continue;
            }
            if (t[0] == 'r') {
                const size_t aStar = t.find('*');
                const int aTimes = aStar == std::string::npos ? 1 : static_cast<int>(Number(t.substr(aStar + 1)));
                // "rh.*8" reads "h." as 3 beats and moves on by 24. Only the length of a single
                // rest is remembered for the next token, and a bare "r" or "r*4" takes the last
                // duration.
                c->mDuration = ParseDuration(t.substr(1, aStar == std::string::npos ? std::string::npos : aStar - 1),
                                             c->mDuration, mWhere);
                c->mAt += c->mDuration * aTimes;
                continue;
            }
            if (t[0] == '@') {
                std::string aName = t.substr(1);
                int aShift = 0, aTimes = 1;
                // The repeat count is cut off before the shift is looked for, so @NAME+5*2 plays
                // the phrase twice, both times 5 semitones up.
                const size_t aStar = aName.find('*');
                if (aStar != std::string::npos) {
                    aTimes = static_cast<int>(Number(aName.substr(aStar + 1)));
                    aName.erase(aStar);
                }
                const size_t aSign = aName.find_first_of("+-");
                if (aSign != std::string::npos) {
                    aShift = static_cast<int>(Number(aName.substr(aSign)));
                    aName.erase(aSign);
                }
                if (mPiece.mPhrases.count(aName) == 0)
                    Fail(mWhere + "no phrase " + aName);
                for (int i = 0; i < aTimes; ++i) {
                    // Each pass counts its bar lines from its own start, so a phrase can be played
                    // from the middle of a bar and still be checked.
                    const double aPhraseStart = c->mAt;
                    Run(v, mPiece.mPhrases[aName], theTranspose + aShift, c, aPhraseStart);
                }
                continue;
            }
            if (t[0] == '%') {
                const size_t aColon = t.find(':');
                if (aColon == std::string::npos || mPiece.mPatterns.count(t.substr(1, aColon - 1)) == 0)
                    Fail(mWhere + "no such pattern: " + t);
                std::vector<int> aChord;
                std::string aRest;
                std::istringstream aTones(t.substr(aColon + 1));
                // Each tone overwrites aRest, so the duration after the last one counts. D3+A3+D4e
                // gives the keys 50, 57, 62 and a step of half a beat.
                for (std::string aTone; std::getline(aTones, aTone, '+');)
                    aChord.push_back(ParsePitch(aTone, &aRest, mWhere) + theTranspose);
                const double aStep = ParseDuration(aRest, c->mDuration, mWhere);
                c->mDuration = aStep;
                for (const std::string& s : mPiece.mPatterns[t.substr(1, aColon - 1)]) {
                    // Splits a step into its index, or r, and an optional duration: "2q" is tone 2
                    // for one beat. Without a duration the step lasts aStep.
                    size_t i = 0;
                    while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == 'r'))
                        ++i;
                    const double aLength = ParseDuration(s.substr(i), aStep, mWhere);
                    if (s[0] != 'r') {
                        const int k = std::atoi(s.substr(0, i).c_str());
                        const int n = static_cast<int>(aChord.size());
                        // Past the last tone the index wraps and climbs an octave: with 50, 57,
                        // 62, index 4 is tone 1 one octave up, 57 + 12 = 69. Tones are taken as
                        // written, not sorted, so a chord has to be written from the bottom up for
                        // index 0 to be the lowest.
                        AddNote(v, aChord[k % n] + 12 * (k / n), aLength, c->mVelocity, c);
                    }
                    c->mAt += aLength;
                }
                continue;
            }
            int aVelocity = c->mVelocity;
            std::string aText = t;
            if (aText[0] == '!') {
                // Raises a local copy, so the accent ends with this token, though it covers all
                // the notes of a chord.
                aVelocity += 18;
                aText.erase(0, 1);
            }
            std::vector<int> aKeys;
            std::string aRest;
            std::istringstream aParts(aText);
            for (std::string aPart; std::getline(aParts, aPart, '+');) {
                // Only the last tone may carry a duration; text left over from an earlier one, as
                // in D3q+A3, is an error.
                if (!aRest.empty())
                    Fail(mWhere + "a duration inside a chord: " + t);
                aKeys.push_back(ParsePitch(aPart, &aRest, mWhere) + (v.mDrums ? 0 : theTranspose));
            }
            // Set before the notes are added, since they all take their length from it, and kept
            // for later tokens that give none.
            c->mDuration = ParseDuration(aRest, c->mDuration, mWhere);
            for (int k : aKeys)
                AddNote(v, k, c->mDuration, aVelocity, c);
            c->mAt += c->mDuration;
        }
        --mDepth;
    }
};

// ---- Loudness (ITU-R BS.1770): K-weighting, 400 ms blocks, absolute and relative gates -------

struct Biquad {
    // Coefficients scaled so that a0 is 1. KWeighting fills the five by position, so their order
    // matters, and its assignment also puts the four history values back to zero.
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double Run(double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // The older values have to be shifted before the newer ones overwrite them. As the history
        // belongs to one signal, each channel needs filters of its own.
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

// The two K-weighting stages for the sample rate: a high shelf of +4 dB near 1.7 kHz and a high
// pass near 38 Hz, as the standard derives them.
void KWeighting(Biquad* theShelf, Biquad* theHighPass)
{
    const double f0 = 1681.974450955533, G = 3.999843853973347, Q = 0.7071752369554196;
    // K maps the corner frequency to the digital filter by the bilinear transform, which is how
    // the coefficients follow kRate.
    const double K = std::tan(M_PI * f0 / kRate), Vh = std::pow(10.0, G / 20.0), Vb = std::pow(Vh, 0.4996667741545416);
    const double a0 = 1.0 + K / Q + K * K;
    *theShelf = {(Vh + Vb * K / Q + K * K) / a0, 2.0 * (K * K - Vh) / a0, (Vh - Vb * K / Q + K * K) / a0,
                 2.0 * (K * K - 1.0) / a0, (1.0 - K / Q + K * K) / a0};
    const double f1 = 38.13547087602444, Q1 = 0.5003270373238773;
    const double K1 = std::tan(M_PI * f1 / kRate);
    const double a01 = 1.0 + K1 / Q1 + K1 * K1;
    *theHighPass = {1.0, -2.0, 1.0, 2.0 * (K1 * K1 - 1.0) / a01, (1.0 - K1 / Q1 + K1 * K1) / a01};
}

double IntegratedLoudness(const std::vector<float>& theLeft, const std::vector<float>& theRight)
{
    Biquad aShelf[2], aHigh[2];
    KWeighting(&aShelf[0], &aHigh[0]);
    KWeighting(&aShelf[1], &aHigh[1]);
    const size_t n = theLeft.size();
    std::vector<double> aPower(n);
    for (size_t i = 0; i < n; ++i) {
        // The shelf runs first and feeds the high pass. Left and right then add with equal weight,
        // as the standard has it for stereo.
        const double l = aHigh[0].Run(aShelf[0].Run(theLeft[i])), r = aHigh[1].Run(aShelf[1].Run(theRight[i]));
        aPower[i] = l * l + r * r;
    }
    // Blocks of 17640 samples start every 4410, so neighbours overlap by three quarters. Music
    // shorter than one block yields none and comes out as -70.
    const size_t aBlock = kRate * 4 / 10, aHop = aBlock / 4;
    std::vector<double> aBlocks;
    for (size_t s = 0; s + aBlock <= n; s += aHop) {
        double aSum = 0;
        for (size_t i = s; i < s + aBlock; ++i)
            aSum += aPower[i];
        aBlocks.push_back(aSum / aBlock);
    }
    // The floor keeps log10 away from zero: digital silence comes out near -200.7 and falls to the
    // absolute gate.
    auto Lufs = [](double p) { return -0.691 + 10 * std::log10(std::max(p, 1e-20)); };
    double aSum = 0;
    size_t aCount = 0;
    for (double p : aBlocks)
        if (Lufs(p) > -70)
            aSum += p, ++aCount;
    if (aCount == 0)
        return -70;
    // The second gate lies 10 LU below the mean of the blocks that passed the first: at a mean of
    // -18, blocks at -28 or below drop out. Power is averaged, not decibels, so quiet passages do
    // not drag the figure down.
    const double aRelative = Lufs(aSum / aCount) - 10;
    aSum = 0, aCount = 0;
    for (double p : aBlocks)
        if (Lufs(p) > -70 && Lufs(p) > aRelative)
            aSum += p, ++aCount;
    return aCount ? Lufs(aSum / aCount) : -70;
}

// A look-ahead peak limiter: the gain at each sample is the smallest any sample within the next
// 5 ms needs, smoothed over those 5 ms, and recovers over about 150 ms. A loop is limited as two
// copies end to end and the second kept, so its seam sees the state its own end leaves.
void Limit(std::vector<float>* theLeft, std::vector<float>* theRight, double theCeiling, bool theLoop)
{
    const size_t n = theLeft->size();
    const size_t aCopies = theLoop ? 2 : 1;
    const size_t m = n * aCopies;
    // 220 samples, 5 ms at 44100 Hz.
    const size_t w = kRate / 200;
    std::vector<double> aNeed(m, 1.0);
    for (size_t i = 0; i < m; ++i) {
        const double a = std::max(std::fabs((*theLeft)[i % n]), std::fabs((*theRight)[i % n]));
        // A sample at twice the ceiling needs a gain of 0.5; samples at or under it keep a need of
        // 1.
        if (a > theCeiling)
            aNeed[i] = theCeiling / a;
    }
    // The smallest need within [i, i + w), by a window of increasing needs walked backwards.
    std::vector<double> aMin(m, 1.0);
    std::vector<size_t> aQueue(m);
    size_t aHead = 0, aTail = 0;
    for (size_t k = m; k-- > 0;) {
        // An entry further ahead leaves the window sooner as k falls, so one that needs no less
        // gain reduction than k does can matter no more once k is in. Every index goes in once,
        // which bounds the queue at m and the whole pass at linear time.
        while (aTail > aHead && aNeed[aQueue[aTail - 1]] >= aNeed[k])
            --aTail;
        aQueue[aTail++] = k;
        // Drops entries that lie beyond the window. The queue cannot run empty, since k itself was
        // just added.
        while (aQueue[aHead] >= k + w)
            ++aHead;
        aMin[k] = aNeed[aQueue[aHead]];
    }
    // Each sample closes this share of the gap, so about 63% of it is closed after 0.15 s, or 6615
    // samples.
    const double aRelease = 1.0 - std::exp(-1.0 / (0.15 * kRate));
    double aSum = static_cast<double>(w), aGain = 1.0; // the window starts full of unity gains
    std::vector<double> aWindow(w, 1.0);
    for (size_t i = 0; i < m; ++i) {
        // aSum is kept as a running total: the entry that is w samples old goes out as the new one
        // comes in, in the same slot.
        aSum += aMin[i] - aWindow[i % w];
        aWindow[i % w] = aMin[i];
        // Two steps together hold the ceiling: aSmooth is never above what the loudest sample in
        // the window allows, and aGain drops to it at once but only creeps up towards it, so the
        // gain applied never exceeds the need.
        const double aSmooth = std::min(aSum / w, aMin[i]);
        aGain = aSmooth < aGain ? aSmooth : aGain + (aSmooth - aGain) * aRelease;
        // For a loop the first copy only brings sum and gain into the state they have at the seam.
        // Writing in place is fine because the needs were all worked out beforehand.
        if (i >= m - n) {
            (*theLeft)[i - (m - n)] *= static_cast<float>(aGain);
            (*theRight)[i - (m - n)] *= static_cast<float>(aGain);
        }
    }
}

// ---- Rendering ---------------------------------------------------------------------------------

void Render(const Piece& thePiece, const std::string& theSoundFont, std::vector<float>* theLeft,
            std::vector<float>* theRight)
{
    // Mutes FluidSynth's warning, info and debug messages; its errors still go to its default
    // logger.
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    fluid_settings_t* aSettings = new_fluid_settings();
    fluid_settings_setnum(aSettings, "synth.sample-rate", kRate);
    fluid_settings_setint(aSettings, "synth.polyphony", 256);
    fluid_settings_setint(aSettings, "synth.cpu-cores", 1);
    fluid_settings_setnum(aSettings, "synth.gain", 0.4);
    fluid_settings_setint(aSettings, "synth.reverb.active", 1);
    fluid_settings_setnum(aSettings, "synth.reverb.room-size", 0.72);
    fluid_settings_setnum(aSettings, "synth.reverb.damp", 0.35);
    fluid_settings_setnum(aSettings, "synth.reverb.width", 0.9);
    fluid_settings_setnum(aSettings, "synth.reverb.level", 0.8);
    fluid_settings_setint(aSettings, "synth.chorus.active", 1);
    fluid_synth_t* aSynth = new_fluid_synth(aSettings);
    // The last argument resets the presets on the channels, so the font is loaded before banks and
    // programs are chosen below.
    const int aFont = fluid_synth_sfload(aSynth, theSoundFont.c_str(), 1);
    if (aFont == FLUID_FAILED)
        Fail("cannot load the SoundFont " + theSoundFont);

    struct Event {
        int64_t mSample;
        // The note-off comes before a note-on at the same sample so that a repeated key is not
        // silenced the moment it is struck.
        int mOrder; // at one sample: controls, then note-offs, then note-ons
        // mKind is 1 for a note-on, 0 for a note-off and 2 for a controller. mA and mB hold key
        // and velocity, or controller number and value.
        int mKind, mChannel, mA, mB;
    };
    std::vector<Event> anEvents;
    // At 90 BPM a beat is 44100 * 60 / 90 = 29400 samples.
    const double aSamplesPerBeat = kRate * 60.0 / thePiece.mTempo;
    for (const Voice& v : thePiece.mVoices) {
        // SoundFonts keep percussion in bank 128, so a drum voice's own bank setting is not used.
        if (v.mDrums)
            fluid_synth_bank_select(aSynth, 9, 128);
        else {
            fluid_synth_bank_select(aSynth, v.mChannel, v.mBank);
            fluid_synth_program_change(aSynth, v.mChannel, v.mProgram);
        }
        if (v.mDrums)
            fluid_synth_program_change(aSynth, 9, v.mProgram);
        fluid_synth_cc(aSynth, v.mChannel, 7, v.mVolume);
        fluid_synth_cc(aSynth, v.mChannel, 10, v.mPan);
        fluid_synth_cc(aSynth, v.mChannel, 91, v.mReverb);
        fluid_synth_cc(aSynth, v.mChannel, 93, v.mChorus);
        // Expression starts fully open and stays there until an x token changes it.
        fluid_synth_cc(aSynth, v.mChannel, 11, 127);
    }
    Random aRandom(thePiece.mSeed);
    // Note-offs of a key wait for nothing, but a new note of the same key on the same channel must
    // not be cut by the old one's release: the old one ends where the new one begins.
    std::vector<Note> aNotes = thePiece.mNotes;
    // Random numbers are drawn in this order below, so notes that start together must keep the
    // order they were written in for the output to repeat.
    std::stable_sort(aNotes.begin(), aNotes.end(), [](const Note& a, const Note& b) { return a.mStart < b.mStart; });
    std::map<std::pair<int, int>, std::vector<size_t>> aByKey;
    for (size_t i = 0; i < aNotes.size(); ++i)
        aByKey[{aNotes[i].mChannel, aNotes[i].mKey}].push_back(i);
    for (auto& [aKey, anIndexes] : aByKey)
        for (size_t j = 0; j + 1 < anIndexes.size(); ++j) {
            Note& a = aNotes[anIndexes[j]];
            const Note& b = aNotes[anIndexes[j + 1]];
            // A note of 1 beat at beat 0 with the same key again at 0.5 is cut to 0.49 beats. Two
            // with the same start would give -0.01, so the inner max leaves the first one 0.01
            // beats.
            a.mLength = std::min(a.mLength, std::max(0.01, b.mStart - a.mStart - 0.01));
        }
    for (const Note& n : aNotes) {
        // Every note draws twice, once for time and once for velocity, even at beat 0 where the
        // time shift is then dropped. Skipping a draw would change all the notes after it.
        const double aJitter = thePiece.mHumanizeSeconds * aRandom.Signed() * kRate;
        const int64_t aOn =
            std::max<int64_t>(0, std::llround(n.mStart * aSamplesPerBeat + (n.mStart > 0 ? aJitter : 0)));
        // The end is not shifted with the start, so a late note is shorter, not later to finish.
        // It still lasts at least one sample, which keeps its note-off after its note-on.
        const int64_t aOff = std::max<int64_t>(aOn + 1, std::llround((n.mStart + n.mLength) * aSamplesPerBeat));
        const int aVelocity = std::clamp(
            n.mVelocity + static_cast<int>(std::lround(thePiece.mHumanizeVelocity * aRandom.Signed())), 1, 127);
        anEvents.push_back({aOn, 2, 1, n.mChannel, n.mKey, aVelocity});
        anEvents.push_back({aOff, 1, 0, n.mChannel, n.mKey, 0});
    }
    for (const Control& c : thePiece.mControls)
        anEvents.push_back(
            {std::llround(c.mAt * aSamplesPerBeat), 0, 2, c.mChannel, c.mNumber, std::clamp(c.mValue, 0, 127)});
    std::stable_sort(anEvents.begin(), anEvents.end(), [](const Event& a, const Event& b) {
        return a.mSample != b.mSample ? a.mSample < b.mSample : a.mOrder < b.mOrder;
    });

    // The written length is where the longest voice's cursor stopped, final rests included,
    // however long the last notes ring. 64 beats at 90 BPM make 1881600 samples.
    double aBeats = 0;
    for (const auto& [aName, anEnd] : thePiece.mVoiceEnd)
        aBeats = std::max(aBeats, anEnd);
    const int64_t aLength = std::llround(aBeats * aSamplesPerBeat);
    const int64_t aTotal = aLength + static_cast<int64_t>(kTailSeconds * kRate);
    theLeft->assign(static_cast<size_t>(aTotal), 0.0f);
    theRight->assign(static_cast<size_t>(aTotal), 0.0f);
    int64_t aDone = 0;
    size_t e = 0;
    while (aDone < aTotal) {
        // Sends everything that is due, so the next event lies after aDone and the block below has
        // at least one sample.
        while (e < anEvents.size() && anEvents[e].mSample <= aDone) {
            const Event& x = anEvents[e++];
            if (x.mKind == 1)
                fluid_synth_noteon(aSynth, x.mChannel, x.mA, x.mB);
            else if (x.mKind == 0)
                fluid_synth_noteoff(aSynth, x.mChannel, x.mA);
            else
                fluid_synth_cc(aSynth, x.mChannel, x.mA, x.mB);
        }
        // Blocks of up to 4096 samples are cut short at the next event, so notes and controllers
        // take effect at their own sample.
        int64_t aNext = std::min<int64_t>(aTotal, aDone + 4096);
        if (e < anEvents.size())
            aNext = std::min(aNext, anEvents[e].mSample);
        const int aCount = static_cast<int>(aNext - aDone);
        if (aCount > 0)
            fluid_synth_write_float(aSynth, aCount, theLeft->data() + aDone, 0, 1, theRight->data() + aDone, 0, 1);
        aDone = aNext;
    }
    // The synth goes first because it uses the settings, which have to outlive it.
    delete_fluid_synth(aSynth);
    delete_fluid_settings(aSettings);

    // The index is taken modulo the loop's length, so a tail longer than the loop wraps more than
    // once: with a 5 s loop, the last 2 s of the 7 s tail land on its start a second time. main
    // turns away a piece with no length, which would make the divisor zero.
    if (thePiece.mLoop) {
        // The tail that rings past the end sounds again over the start of the next pass.
        for (int64_t i = aLength; i < aTotal; ++i) {
            (*theLeft)[static_cast<size_t>((i - aLength) % aLength)] += (*theLeft)[static_cast<size_t>(i)];
            (*theRight)[static_cast<size_t>((i - aLength) % aLength)] += (*theRight)[static_cast<size_t>(i)];
        }
        theLeft->resize(static_cast<size_t>(aLength));
        theRight->resize(static_cast<size_t>(aLength));
    } else {
        // A track ends once its tail is 60 dB down, with a short fade and a breath of silence.
        double aPeak = 0;
        for (size_t i = 0; i < theLeft->size(); ++i)
            aPeak = std::max(
                {aPeak, std::fabs(static_cast<double>((*theLeft)[i])), std::fabs(static_cast<double>((*theRight)[i]))});
        // The search starts at the written end, so a final rest is kept even when the sound has
        // died away before it.
        size_t anEnd = static_cast<size_t>(aLength);
        for (size_t i = anEnd; i < theLeft->size(); ++i)
            if (std::max(std::fabs((*theLeft)[i]), std::fabs((*theRight)[i])) > aPeak * 0.001)
                anEnd = i + 1;
        const size_t aFade = kRate / 4;
        // Moved on by half a fade, so about half of the quarter-second fade falls after the last
        // sample above the threshold, as far as the rendered tail reaches.
        anEnd = std::min(theLeft->size(), anEnd + aFade / 2);
        // Counts back from the end, so the last sample before anEnd gets gain 0 and earlier ones
        // rise towards 1.
        for (size_t i = 0; i < aFade && i < anEnd; ++i) {
            const float g = static_cast<float>(i) / aFade;
            (*theLeft)[anEnd - 1 - i] *= g;
            (*theRight)[anEnd - 1 - i] *= g;
        }
        // About 5 ms of fade-in, so the track starts from zero without a click.
        for (size_t i = 0; i < 220 && i < anEnd; ++i) {
            const float g = static_cast<float>(i) / 220;
            (*theLeft)[i] *= g;
            (*theRight)[i] *= g;
        }
        theLeft->resize(anEnd + kRate);
        theRight->resize(anEnd + kRate);
    }
}

// ---- Output ------------------------------------------------------------------------------------

void WriteOgg(const std::string& thePath, const std::vector<float>& theLeft, const std::vector<float>& theRight,
              const std::string& theNote)
{
    FILE* aFile = std::fopen(thePath.c_str(), "wb");
    if (aFile == nullptr)
        Fail("cannot write " + thePath);
    Tools::OggVorbisSettings aSettings;
    aSettings.mChannels = 2;
    aSettings.mRate = kRate;
    aSettings.mQuality = 0.35f;
    // A fixed stream serial, where Ogg writers often pick a random one, so that the same music
    // gives the same bytes.
    aSettings.mSerial = 0x7E55E10;
    aSettings.mComment = theNote.c_str();
    aSettings.mChunk = 4096;
    // The encoder asks for the music piece by piece; the callback copies the requested range, left
    // into buffer 0 and right into buffer 1.
    const Tools::OggVorbisResult aResult = Tools::WriteOggVorbis(
        aFile, aSettings, static_cast<long>(theLeft.size()), [&](float** theBuffers, long theStart, long theCount) {
            std::copy_n(theLeft.data() + theStart, theCount, theBuffers[0]);
            std::copy_n(theRight.data() + theStart, theCount, theBuffers[1]);
        });
    if (aResult == Tools::OggVorbisResult::EncoderFailed)
        Fail("the Vorbis encoder does not start");
    // fclose writes out what is still buffered, so a full disk may show only here. It stands first
    // so that the file is closed whatever the encoder reported.
    if (std::fclose(aFile) != 0 || aResult != Tools::OggVorbisResult::Ok)
        Fail("cannot write " + thePath);
}

void WriteWav(const std::string& thePath, const std::vector<float>& theLeft, const std::vector<float>& theRight)
{
    std::string b = "RIFF";
    // Appends the low n bytes of v, lowest first, as WAV wants them whatever the byte order of the
    // machine.
    auto Put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    const uint32_t aData = static_cast<uint32_t>(theLeft.size() * 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36, plus the samples.
    Put(aData + 36, 4);
    b += "WAVEfmt ";
    // In order: format chunk size, PCM, two channels, sample rate, bytes per second (176400),
    // bytes per stereo frame and bits per sample.
    Put(16, 4), Put(1, 2), Put(2, 2), Put(kRate, 4), Put(kRate * 4, 4), Put(4, 2), Put(16, 2);
    b += "data";
    Put(aData, 4);
    for (size_t i = 0; i < theLeft.size(); ++i) {
        // Clamped before scaling so that no value overflows 16 bits. Going through int16_t keeps
        // the sign in two's complement: -1.0 becomes -32767, stored as 0x8001.
        Put(static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::clamp(theLeft[i], -1.0f, 1.0f) * 32767))), 2);
        Put(static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::clamp(theRight[i], -1.0f, 1.0f) * 32767))), 2);
    }
    std::ofstream anOut(thePath, std::ios::binary);
    anOut.write(b.data(), static_cast<std::streamsize>(b.size()));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && !(argc == 6 && std::string(argv[4]) == "-wav")) {
        std::fprintf(stderr, "usage: %s SOUNDFONT NOTES OUT.ogg [-wav OUT.wav]\n", argv[0]);
        return 2;
    }
    Reader aReader(argv[2]);
    const Piece aPiece = aReader.Read();
    double aLongest = 0, aShortest = 1e9;
    for (const Voice& v : aPiece.mVoices) {
        const auto it = aPiece.mVoiceEnd.find(v.mName);
        // A voice that is declared but never played counts as 0 beats long, so in a loop it trips
        // the check on equal lengths below.
        const double anEnd = it == aPiece.mVoiceEnd.end() ? 0 : it->second;
        aLongest = std::max(aLongest, anEnd);
        aShortest = std::min(aShortest, anEnd);
    }
    if (aLongest <= 0)
        Fail(std::string(argv[2]) + " has no notes");
    if (aPiece.mLoop && aShortest != aLongest)
        Fail(std::string(argv[2]) + ": the voices of a loop must all run its whole length");

    std::vector<float> aLeft, aRight;
    Render(aPiece, argv[1], &aLeft, &aRight);
    const double aLoudness = IntegratedLoudness(aLeft, aRight);
    // Music measured at -22 LUFS needs 6 dB, a factor of about 2. The gain goes on before the
    // limiter, since raising the level is what can push peaks over the ceiling.
    const float aGain = static_cast<float>(std::pow(10.0, (kTargetLufs - aLoudness) / 20.0));
    for (size_t i = 0; i < aLeft.size(); ++i) {
        aLeft[i] *= aGain;
        aRight[i] *= aGain;
    }
    Limit(&aLeft, &aRight, std::pow(10.0, (kPeakDbfs - 0.3) / 20.0), aPiece.mLoop);
    const std::string aSource = argv[2];
    // Keeps only the file name, so the comment in the Ogg file does not depend on the folder.
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, which takes the whole name.
    const std::string aNote = "made by tesselon-musicmaker from " + aSource.substr(aSource.rfind('/') + 1);
    WriteOgg(argv[3], aLeft, aRight, aNote);
    if (argc == 6)
        WriteWav(argv[5], aLeft, aRight);
    // The loudness shown is the one measured on the raw render, before gain and limiter.
    std::printf("%s: %.1f s, %.1f LUFS before levelling\n", argv[3], aLeft.size() / double(kRate), aLoudness);
    return 0;
}
