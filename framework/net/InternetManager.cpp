// The update check's answer, the ad lines, the ad list file and the downloads of ad pictures.
#include "framework/net/InternetManager.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "framework/graphics/ImageLib.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/net/NetHost.h"
#include "framework/util/Buffer.h"
#include "framework/util/Random.h"
#include "framework/util/StringUtils.h"
#include "platform/DebugOutput.h"
#include "platform/Files.h"
#include "platform/WebAddress.h"

namespace Quib {

namespace {

// Turns an update server's text answer into an up-to-date flag, a page address and a list of ads,
// and fetches the ads' pictures. StartUpdateCheck starts the transfer; once it is done,
// ProcessUpdateResponse reads it a single time, sets the previous ads aside in mOldAdList, and has
// ParseAdLine build the new entries and fill mDownloadQueue. Update then feeds that queue to the
// picture transfers and StoreDownload checks and writes what arrives. LoadAdList belongs before
// the answer is processed, because shown and filler marks are carried over from the list it loads.
// RebalanceMoreAds and GetMoreGamesAds choose among entries whose files exist.
const char* const kAdListFile = "adlist.txt";
const char* const kAdFolder = "ads/";

// Runs of spaces give no empty words, because a word is kept only when anEnd lies past aPos: "a
// b" gives "a" and "b". After the last word aPos becomes size + 1, which ends the loop.
std::vector<std::string> SplitAtSpaces(const std::string& theLine)
{
    std::vector<std::string> aWords;
    size_t aPos = 0;
    while (aPos < theLine.size()) {
        size_t aSpace = theLine.find(' ', aPos);
        size_t anEnd = aSpace == std::string::npos ? theLine.size() : aSpace;
        if (anEnd > aPos)
            aWords.push_back(theLine.substr(aPos, anEnd - aPos));
        aPos = anEnd + 1;
    }
    return aWords;
}

// The text's lines (split at '\n'), each without its trailing '\r' and spaces; empty lines left out.
std::vector<std::string> AnswerLines(const std::string& theText)
{
    std::vector<std::string> aLines;
    size_t aPos = 0;
    // The "<=" lets a text ending in '\n' go round once more with aPos equal to its size. substr
    // allows that position and gives an empty line, which is dropped.
    while (aPos <= theText.size()) {
        size_t anEnd = theText.find('\n', aPos);
        std::string aLine = theText.substr(aPos, anEnd == std::string::npos ? std::string::npos : anEnd - aPos);
        while (!aLine.empty() && (aLine.back() == '\r' || aLine.back() == ' '))
            aLine.pop_back();
        if (!aLine.empty())
            aLines.push_back(aLine);
        if (anEnd == std::string::npos)
            break;
        aPos = anEnd + 1;
    }
    return aLines;
}

// The extension includes its dot and is lower case: "ads/a.PNG" gives ".png". The last dot of the
// whole name counts, so "x.png/y" gives ".png/y", which matches none of the picture types.
std::string Extension(const std::string& theName)
{
    size_t aDot = theName.rfind('.');
    return aDot == std::string::npos ? std::string() : LowerCase(theName.substr(aDot));
}

// The picture in theBody decoded by the file name's extension; null when it is not one.
ImageLib::Image* DecodeAdPicture(const std::string& theName, const std::string& theBody)
{
    // Only the decoder that the extension names is tried; a PNG body under a ".jpg" name goes to
    // the JPEG decoder. The caller owns the returned picture.
    const auto* aData = reinterpret_cast<const uint8_t*>(theBody.data());
    std::string anExtension = Extension(theName);
    if (anExtension == ".png")
        return ImageLib::DecodePNGImage(aData, theBody.size());
    if (anExtension == ".jpg")
        return ImageLib::DecodeJPEGImage(aData, theBody.size());
    if (anExtension == ".gif")
        return ImageLib::DecodeGIFImage(aData, theBody.size());
    return nullptr;
}

// With a host set, its answer is used instead of the disk's, so every validity test and queue
// pruning here follows what the host reports.
bool AppFileExists(const std::string& thePath)
{
    return gNetHost != nullptr ? gNetHost->FileExists(thePath) : Platform::FileExists(thePath);
}

} // namespace

// ---- Names and addresses -------------------------------------------------------------------------

bool IsAllowedAdFile(const std::string& theName)
{
    // The folder test is case-sensitive, unlike the extension test: "Ads/a.png" is refused,
    // "ads/a.PNG" passes.
    if (theName.size() > 200 || theName.compare(0, std::strlen(kAdFolder), kAdFolder) != 0)
        return false;
    std::string anExtension = Extension(theName);
    if (anExtension != ".png" && anExtension != ".jpg" && anExtension != ".gif")
        return false;
    // The parts after "ads/" are checked one by one. "ads//a.png" fails on its empty part and
    // "ads/../a.png" on the part "..", so a name cannot climb out of the folder.
    size_t aPos = std::strlen(kAdFolder);
    while (aPos <= theName.size()) {
        size_t aSlash = theName.find('/', aPos);
        std::string aPart = theName.substr(aPos, aSlash == std::string::npos ? std::string::npos : aSlash - aPos);
        if (aPart.empty() || aPart[0] == '.')
            return false;
        // Only ASCII letters, digits and three marks pass, so a backslash, a colon, a space or any
        // byte above 127 refuses the name. A space would also break the ad line, which is split at
        // spaces.
        for (unsigned char c : aPart) {
            bool isOk = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '.';
            if (!isOk)
                return false;
        }
        if (aSlash == std::string::npos)
            break;
        aPos = aSlash + 1;
    }
    return true;
}

// Works byte by byte: "A b/c" becomes "A%20b%2Fc", or "A%20b/c" when theKeep is "/".
std::string PercentEncode(const std::string& theText, const char* theKeep)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string aResult;
    // The bytes must be unsigned: 0xC3 then gives the indexes 12 and 3, hence "%C3". As a negative
    // char, c >> 4 would index outside kHex.
    for (unsigned char c : theText) {
        // strchr also finds the terminating zero of theKeep, so without the test for 0 a zero byte
        // would be copied as it is instead of becoming "%00".
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~' || (c != 0 && std::strchr(theKeep, c) != nullptr)) {
            aResult += static_cast<char>(c);
        } else {
            aResult += '%';
            aResult += kHex[c >> 4];
            aResult += kHex[c & 15];
        }
    }
    return aResult;
}

std::string WebOrigin(const std::string& theAddress)
{
    // libcurl's own reading of the address: the host that a transfer would reach.
    CURLU* aUrl = curl_url();
    if (aUrl == nullptr)
        return std::string();
    std::string anOrigin;
    char* aScheme = nullptr;
    char* aHost = nullptr;
    char* aPort = nullptr;
    // No default scheme is asked for, so an address without a scheme fails here and the result
    // stays empty. Schemes that libcurl cannot transfer are still read.
    if (curl_url_set(aUrl, CURLUPART_URL, theAddress.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
        curl_url_get(aUrl, CURLUPART_SCHEME, &aScheme, 0) == CURLUE_OK &&
        curl_url_get(aUrl, CURLUPART_HOST, &aHost, 0) == CURLUE_OK && aHost[0] != 0) {
        // CURLU_DEFAULT_PORT fills in the scheme's own port, so an https address without a port
        // and one with ":443" give the same origin. When no port is known, the origin ends in its
        // colon.
        if (curl_url_get(aUrl, CURLUPART_PORT, &aPort, CURLU_DEFAULT_PORT) != CURLUE_OK)
            aPort = nullptr;
        anOrigin = LowerCase(aScheme) + "://" + LowerCase(aHost) + ":" + (aPort != nullptr ? aPort : "");
    }
    // The three strings were allocated by libcurl and must go back through curl_free, which
    // accepts the null of a part that was never read.
    curl_free(aScheme);
    curl_free(aHost);
    curl_free(aPort);
    curl_url_cleanup(aUrl);
    return anOrigin;
}

bool IsAllowedAnswerPage(const std::string& thePage, const std::string& theUpdateAddress)
{
    if (!Platform::IsSafeWebAddress(thePage))
        return false;
    const std::string anOrigin = WebOrigin(thePage);
    // An https page may be on any host. Any other page must match the update address in scheme,
    // host and port together. The test for empty matters: two addresses that WebOrigin cannot read
    // would otherwise compare as equal.
    return anOrigin.compare(0, 8, "https://") == 0 || (!anOrigin.empty() && anOrigin == WebOrigin(theUpdateAddress));
}

std::string MakeUpdateCheckUrl(const std::string& theServer, const std::string& theProduct,
                               const std::string& theVersion, const std::string& theReferId)
{
    // The empty result is what StartUpdateCheck takes as "no server set". The encoding turns a '&'
    // inside a value into "%26", so it cannot begin another parameter.
    if (theServer.empty())
        return std::string();
    return theServer + "/win32updatecheck2.php?prod=" + PercentEncode(theProduct) +
           "&ver=" + PercentEncode(theVersion) + "&referid=" + PercentEncode(theReferId);
}

// ---- AdEntry ---------------------------------------------------------------------------------------

std::string AdEntry::ToString() const
{
    // The layout must stay readable by ParseAdLine: three groups parted by a "|" with spaces
    // around it, as in "popup 300 250 | ads/a.png | 1 0 ". mIsFresh is not written, so an ad
    // loaded in a later run no longer counts as fresh.
    std::string aLine = mKind == KIND_POPUP ? FormatString("popup %d %d |", mPopupWidth, mPopupHeight)
                                            : "more " + mUrl + " " + mMoreKey + " |";
    for (const std::string& aFile : mFiles)
        aLine += " " + aFile;
    aLine += " | ";
    aLine += mIsNew ? "1 " : "0 ";
    aLine += mIsFiller ? "1 " : "0 ";
    return aLine;
}

void AdEntry::UpdateValid()
{
    // Worked out anew on each call, since files appear as downloads finish. The first missing file
    // ends the lookups, and an ad without files is never valid.
    mValid = !mFiles.empty();
    for (const std::string& aFile : mFiles)
        if (mValid && !AppFileExists(aFile))
            mValid = false;
}

// ---- InternetManager ----------------------------------------------------------------------------------

InternetManager::InternetManager()
{
    mUpdateTransfer.SetMaxSize(kMaxAnswerSize);
    for (HTTPTransfer& aTransfer : mAdTransfers)
        aTransfer.SetMaxSize(kMaxAdFileSize);
}

// Saving goes through gNetHost, so the host must still exist here, or the pointer must be null, in
// which case nothing is saved.
InternetManager::~InternetManager()
{
    SaveAdList();
}

void InternetManager::StartUpdateCheck(const std::string& theUrl)
{
    // Clearing this lets ProcessUpdateResponse read the next answer. Until then IsUpToDate says
    // true and GetUpdateUrl gives nothing, whatever the previous answer left in the fields.
    mResponseHandled = false;
    mResponseRejected = false;
    mNoUpdateServer = theUrl.empty();
    if (mNoUpdateServer) {
        Platform::DebugOutput("Update check: no update server is set, nothing was asked\r\n");
        mUpdateTransfer.Reset();
        return;
    }
    mUpdateTransfer.mBaseUrl.clear();
    // UpdateCheckAddress returns this field, which later serves as the base for the ad files'
    // addresses and as the origin that answer pages are compared with.
    mUpdateTransfer.mRelUrl = theUrl;
    mUpdateTransfer.Get(theUrl);
}

int InternetManager::GetUpdateCheckStatus()
{
    if (mNoUpdateServer)
        return CHECK_FAILED;
    mUpdateTransfer.UpdateStatus();
    switch (mUpdateTransfer.mResult.load()) {
    case TRANSFER_IDLE:
        return CHECK_IDLE;
    case TRANSFER_PENDING:
        return CHECK_PENDING;
    case TRANSFER_DONE:
        // Polling the status is thus enough to have the answer read. A transfer can succeed and
        // the check still fail, when the answer was rejected.
        ProcessUpdateResponse();
        return mResponseRejected ? CHECK_FAILED : CHECK_DONE;
    default:
        return CHECK_FAILED;
    }
}

bool InternetManager::IsUpToDate()
{
    // Without a finished answer the program counts as up to date. The same holds for a "0" answer
    // whose page was missing or refused, because mUpdateUrl is then empty.
    if (!ProcessUpdateResponse())
        return true;
    return mIsUpToDate || mUpdateUrl.empty();
}

std::string InternetManager::GetUpdateUrl()
{
    return ProcessUpdateResponse() ? mUpdateUrl : std::string();
}

void InternetManager::PruneDownloadQueue()
{
    // Processing comes first because it clears and refills the queue; pruning before it would be
    // undone.
    ProcessUpdateResponse();
    for (auto it = mDownloadQueue.begin(); it != mDownloadQueue.end();) {
        if (AppFileExists(*it))
            it = mDownloadQueue.erase(it);
        else
            ++it;
    }
}

bool InternetManager::ProcessUpdateResponse()
{
    // True means only that the answer was read, even if it was rejected; mResponseRejected tells
    // the two apart.
    if (mResponseHandled)
        return true;
    mUpdateTransfer.UpdateStatus();
    if (mUpdateTransfer.mResult != TRANSFER_DONE)
        return false;
    mResponseHandled = true;
    std::vector<std::string> aLines = AnswerLines(mUpdateTransfer.GetContent());
    // Only "0" or "1" is an answer; anything else (a portal's page, a proxy's error) leaves
    // everything as it was and counts as a failed check.
    if (aLines.empty() || (aLines[0] != "0" && aLines[0] != "1")) {
        Platform::DebugOutput("Update check: the answer is not one (its first line is not 0 or 1)\r\n");
        mResponseRejected = true;
        mIsUpToDate = true;
        mUpdateUrl.clear();
        return true;
    }
    // From here on Update fetches pictures, and SaveAdList may write an empty list.
    mDownloadsEnabled = true;
    // This must precede the parsing: ParseAdLine looks up each ad's earlier marks in mOldAdList,
    // and RebalanceMoreAds takes fillers from it.
    mOldAdList = mAdList;
    mAdList.clear();
    mDownloadQueue.clear();
    mAdFilesWritten = 0;
    mAdBytesWritten = 0;
    mIsUpToDate = aLines[0] == "1";
    mUpdateUrl.clear();
    // AnswerLines drops empty lines, so this is the second line that has text. An answer with ads
    // needs something here even when it begins with "1", or its first ad line is taken for the
    // page.
    if (aLines.size() > 1 && IsAllowedAnswerPage(aLines[1], UpdateCheckAddress()))
        mUpdateUrl = aLines[1];
    else if (aLines.size() > 1)
        Platform::DebugOutput("Update check: the new version's page is not an https page nor on the update server\r\n");
    // The limit counts lines, not accepted ads. With 40 lines anAdEnd is 34 and the last 6 are
    // ignored; with one line it is 1 and the loop below does not run.
    const size_t anAdEnd = std::min(aLines.size(), static_cast<size_t>(2 + kMaxAdsPerAnswer));
    if (aLines.size() > anAdEnd)
        Platform::DebugOutput(FormatString("Update check: %zu ad lines past the first %d ignored\r\n",
                                           aLines.size() - anAdEnd, kMaxAdsPerAnswer));
    for (size_t i = 2; i < anAdEnd; ++i)
        ParseAdLine(aLines[i], true);
    RebalanceMoreAds();
    // A new version without a page to get it from is not offered.
    if (!mIsUpToDate && mUpdateUrl.empty()) {
        Platform::DebugOutput("Update check: a new version was announced without a usable page\r\n");
        mResponseRejected = true;
    }
    return true;
}

void InternetManager::ParseAdLine(const std::string& theLine, bool theFresh)
{
    std::vector<std::string> aWords = SplitAtSpaces(theLine);
    if (aWords.size() < 2)
        return;
    AdEntry anEntry;
    size_t aFirst = 1;
    std::string aKeyword = LowerCase(aWords[0]);
    if (aKeyword == "popup") {
        anEntry.mKind = AdEntry::KIND_POPUP;
    } else if (aKeyword == "more") {
        anEntry.mKind = AdEntry::KIND_MORE;
    } else if (aWords[0][0] >= '0' && aWords[0][0] <= '9') {
        anEntry.mKind = AdEntry::KIND_POPUP; // a pop-up without its keyword
        // The leading number is itself the width, so the head begins at word 0 rather than after a
        // keyword.
        aFirst = 0;
    } else {
        return;
    }
    // Each "|" opens a new group: "popup 300 250 | ads/a.png ads/b.png | 1 0" gives {300, 250},
    // the two files and {1, 0}. Groups after the third are not used.
    std::vector<std::vector<std::string>> aGroups(1);
    for (size_t i = aFirst; i < aWords.size(); ++i) {
        if (aWords[i] == "|")
            aGroups.emplace_back();
        else
            aGroups.back().push_back(aWords[i]);
    }
    const std::vector<std::string>& aHead = aGroups[0];
    if (anEntry.mKind == AdEntry::KIND_POPUP) {
        anEntry.mPopupWidth = aHead.size() > 0 ? std::atoi(aHead[0].c_str()) : 0;
        anEntry.mPopupHeight = aHead.size() > 1 ? std::atoi(aHead[1].c_str()) : 0;
    } else {
        anEntry.mUrl = aHead.size() > 0 ? aHead[0] : std::string();
        anEntry.mMoreKey = aHead.size() > 1 ? aHead[1] : std::string();
        if (!Platform::IsSafeWebAddress(anEntry.mUrl))
            return;
        // This test needs the address given to StartUpdateCheck, which need not be set when
        // LoadAdList reads the stored lines, so it applies to fresh lines alone.
        if (theFresh && !IsAllowedAnswerPage(anEntry.mUrl, UpdateCheckAddress()))
            return;
    }
    std::vector<std::string> aFiles = aGroups.size() > 1 ? aGroups[1] : std::vector<std::string>();
    // All names are tested before the first one is queued, so a refused line leaves nothing behind
    // in mDownloadQueue.
    for (const std::string& aFile : aFiles)
        if (!IsAllowedAdFile(aFile))
            return;
    for (const std::string& aFile : aFiles) {
        anEntry.mFiles.push_back(aFile);
        if (std::find(mDownloadQueue.begin(), mDownloadQueue.end(), aFile) == mDownloadQueue.end())
            mDownloadQueue.push_back(aFile);
        // The first file identifies an ad. One found in the old list keeps its marks, so an ad
        // that was already shown does not become new when the server sends it again; an unknown
        // one starts as new.
        if (anEntry.mFiles.size() == 1) {
            anEntry.mIsNew = true;
            if (const AdEntry* anOld = FindAdByFirstFile(mOldAdList, anEntry)) {
                anEntry.mIsNew = anOld->mIsNew;
                anEntry.mIsFiller = anOld->mIsFiller;
                anEntry.mIsFresh = anOld->mIsFresh;
            } else {
                anEntry.mIsFresh = theFresh;
            }
        }
    }
    // Flags written in the line win over the marks set above; a missing flag leaves its mark
    // alone.
    if (aGroups.size() > 2) {
        const std::vector<std::string>& aFlags = aGroups[2];
        if (aFlags.size() > 0)
            anEntry.mIsNew = std::atoi(aFlags[0].c_str()) != 0;
        if (aFlags.size() > 1)
            anEntry.mIsFiller = std::atoi(aFlags[1].c_str()) != 0;
    }
    mAdList.push_back(anEntry);
}

bool InternetManager::LoadAdList()
{
    if (gNetHost == nullptr)
        return false;
    Buffer aBuffer;
    if (!gNetHost->ReadBufferFromFile(kAdListFile, &aBuffer))
        return false;
    std::string aText;
    if (aBuffer.GetByteSize() > 0)
        aText.assign(reinterpret_cast<const char*>(aBuffer.GetData()), static_cast<size_t>(aBuffer.GetByteSize()));
    // Parsing appends to mAdList and queues the files too, but Update fetches nothing until an
    // answer is processed, and that clears the queue first. Files of stored ads are therefore
    // downloaded only if the new answer names them.
    for (const std::string& aLine : AnswerLines(aText))
        ParseAdLine(aLine, false);
    RebalanceMoreAds();
    return true;
}

bool InternetManager::SaveAdList()
{
    if (gNetHost == nullptr)
        return false;
    // Without an answer an empty list may just mean that loading failed, so the stored file is
    // left as it is.
    if (mAdList.empty() && !mDownloadsEnabled)
        return true;
    // Pictures may have arrived since the last balancing, which changes the ads that are valid.
    RebalanceMoreAds();
    Buffer aBuffer;
    for (const AdEntry& anEntry : mAdList)
        aBuffer.WriteLine(anEntry.ToString());
    return gNetHost->WriteBufferToFile(kAdListFile, &aBuffer);
}

void InternetManager::ValidateAds()
{
    for (AdEntry& anEntry : mAdList)
        anEntry.UpdateValid();
}

// The result points into theList and holds only until that entry is erased.
const AdEntry* InternetManager::FindAdByFirstFile(const std::list<AdEntry>& theList, const AdEntry& theEntry)
{
    if (theEntry.mFiles.empty())
        return nullptr;
    for (const AdEntry& anEntry : theList)
        if (!anEntry.mFiles.empty() && anEntry.mFiles.front() == theEntry.mFiles.front())
            return &anEntry;
    return nullptr;
}

// Fills the list up to mNumAds with older ads marked as fillers. Say mNumAds is 4, one regular ad
// has key a, and the candidates have keys a, b, b, c. The first pass takes b and c, skipping
// repeated keys, which makes 3; the second ignores keys and takes a, which makes 4.
void InternetManager::RebalanceMoreAds()
{
    std::list<AdEntry> aCandidates;
    for (const AdEntry& anOld : mOldAdList) {
        if (anOld.mKind != AdEntry::KIND_MORE || FindAdByFirstFile(mAdList, anOld) != nullptr)
            continue;
        AdEntry aCopy = anOld;
        aCopy.UpdateValid();
        if (aCopy.mValid)
            aCandidates.push_back(aCopy);
    }
    std::vector<std::string> aKeys;
    int aCount = 0;
    for (auto it = mAdList.begin(); it != mAdList.end();) {
        if (it->mKind == AdEntry::KIND_MORE) {
            it->UpdateValid();
            if (it->mValid && it->mIsFiller)
                aCandidates.push_back(*it);
            // Fresh ads are not counted, so fillers are still added beside them for a caller of
            // GetMoreGamesAds that does not allow fresh ones.
            if (it->mValid && !it->mIsFiller && !it->mIsFresh) {
                aKeys.push_back(it->mMoreKey);
                ++aCount;
            }
        }
        // Every filler leaves the list on each call. The valid "more" ones were copied to
        // aCandidates just before and compete for a place again, so repeated calls do not pile up
        // fillers.
        if (it->mIsFiller)
            it = mAdList.erase(it);
        else
            ++it;
    }
    for (auto it = aCandidates.begin(); it != aCandidates.end() && aCount < mNumAds;) {
        if (std::find(aKeys.begin(), aKeys.end(), it->mMoreKey) != aKeys.end()) {
            ++it;
            continue;
        }
        aKeys.push_back(it->mMoreKey);
        it->mIsFiller = true;
        mAdList.push_back(*it);
        ++aCount;
        it = aCandidates.erase(it);
    }
    for (auto it = aCandidates.begin(); it != aCandidates.end() && aCount < mNumAds; ++it) {
        it->mIsFiller = true;
        mAdList.push_back(*it);
        ++aCount;
    }
}

bool InternetManager::GetMoreGamesAds(std::vector<MoreGamesAd>* theAds, bool theAllowFresh)
{
    // Destroys the slots of an earlier call along with their pictures, so pointers taken from them
    // end here.
    theAds->clear();
    theAds->resize(static_cast<size_t>(std::max(mNumAds, 0)));
    std::vector<AdEntry*> aGroups[4];
    for (AdEntry& anEntry : mAdList) {
        anEntry.UpdateValid();
        if (!anEntry.mValid)
            continue;
        // Groups are used in the order 0 to 3: new ads, shown regular ads, shown fillers, then
        // fresh ads. Without theAllowFresh a fresh ad is thus put last, not left out, and still
        // fills a slot that would stay empty.
        if (anEntry.mIsFresh && !theAllowFresh)
            aGroups[3].push_back(&anEntry);
        else if (anEntry.mIsNew)
            aGroups[0].push_back(&anEntry);
        else if (!anEntry.mIsFiller)
            aGroups[1].push_back(&anEntry);
        else
            aGroups[2].push_back(&anEntry);
    }
    int aCount = 0;
    for (std::vector<AdEntry*>& aGroup : aGroups) {
        if (aCount >= mNumAds)
            break;
        // A group that fits into mNumAds keeps the list's order and draws no random number. With 6
        // ads and 4 slots the loop calls rand 5 times; changing that count shifts every later
        // draw.
        if (static_cast<int>(aGroup.size()) > mNumAds) {
            // The shuffle of the C library's rand, as the standard library's random_shuffle did
            // it (rand follows the run's seed, so a demo replays the choice).
            for (size_t i = 1; i < aGroup.size(); ++i)
                std::swap(aGroup[i], aGroup[static_cast<size_t>(std::rand()) % (i + 1)]);
        }
        for (AdEntry* anEntry : aGroup) {
            if (aCount >= mNumAds)
                break;
            // aCount rises only when the pictures load, so an ad that fails leaves its slot to the
            // next one.
            FillMoreGamesAd(*anEntry, theAds, &aCount);
        }
    }
    return aCount == mNumAds;
}

void InternetManager::FillMoreGamesAd(AdEntry& theEntry, std::vector<MoreGamesAd>* theAds, int* theCount)
{
    if (theEntry.mFiles.empty() || gNetHost == nullptr)
        return;
    MoreGamesAd& aSlot = (*theAds)[static_cast<size_t>(*theCount)];
    aSlot.Clear();
    aSlot.mImage = gNetHost->LoadImageFile(theEntry.mFiles.front());
    if (theEntry.mFiles.size() >= 2)
        aSlot.mOverImage = gNetHost->LoadImageFile(*std::next(theEntry.mFiles.begin()));
    // An ad naming a second picture needs both. Clear deletes whichever one did load, and the ad
    // stays new because its mark changes only below.
    if (aSlot.mImage == nullptr || (theEntry.mFiles.size() >= 2 && aSlot.mOverImage == nullptr)) {
        aSlot.Clear();
        return;
    }
    aSlot.mUrl = theEntry.mUrl;
    theEntry.mIsNew = false;
    ++*theCount;
}

bool InternetManager::HasNewAd(int theKind, bool theAllowFresh)
{
    // Downloads may have finished since the last test, so validity is refreshed before it is read.
    ValidateAds();
    for (const AdEntry& anEntry : mAdList)
        if (anEntry.mKind == theKind && anEntry.mValid && anEntry.mIsNew && (theAllowFresh || !anEntry.mIsFresh))
            return true;
    return false;
}

void InternetManager::ShowExitPopupAd()
{
    ValidateAds();
    std::vector<AdEntry*> aPopups;
    for (AdEntry& anEntry : mAdList)
        if (anEntry.mKind == AdEntry::KIND_POPUP && anEntry.mValid)
            aPopups.push_back(&anEntry);
    if (aPopups.empty())
        return;
    AdEntry* aChosen = nullptr;
    for (AdEntry* anEntry : aPopups)
        if (aChosen == nullptr && anEntry->mIsNew)
            aChosen = anEntry;
    // Reached when no valid pop-up is new. The chosen one's mark is already off, but the draw
    // still takes a number from RandomNumber.
    if (aChosen == nullptr)
        aChosen = aPopups[static_cast<size_t>(RandomNumber()) % aPopups.size()];
    aChosen->mIsNew = false;
}

// ---- Downloads ------------------------------------------------------------------------------------------

void InternetManager::Update()
{
    if (!mDownloadsEnabled)
        return;
    for (HTTPTransfer& aTransfer : mAdTransfers) {
        aTransfer.UpdateStatus();
        // Read once, so that all tests below see the same value while the transfer's thread may be
        // changing it.
        int32_t aResult = aTransfer.mResult;
        if (aResult == TRANSFER_PENDING)
            continue;
        if (aResult == TRANSFER_DONE) {
            // The name and the body are taken before Reset. A failed file is not put back in the
            // queue, so it is not tried again for this answer.
            StoreDownload(aTransfer.mRelUrl, aTransfer.GetContent());
            aTransfer.Reset();
        } else if (aResult != TRANSFER_IDLE) {
            Platform::DebugOutput("Error on AdFile: " + aTransfer.mRelUrl + " (" + TransferResultName(aResult) +
                                  ")\r\n");
            aTransfer.Reset();
        }
        StartNextDownload(aTransfer);
    }
}

void InternetManager::StartNextDownload(HTTPTransfer& theTransfer)
{
    if (mDownloadQueue.empty())
        return;
    // Files still in transfer are not counted yet, so several can pass this test together;
    // StoreDownload therefore tests the limits again.
    if (mAdFilesWritten >= kMaxAdFilesPerAnswer || mAdBytesWritten >= kMaxAdBytesPerAnswer) {
        Platform::DebugOutput(
            FormatString("Ad files: %zu not fetched, this answer's share is used up\r\n", mDownloadQueue.size()));
        mDownloadQueue.clear();
        return;
    }
    std::string aName = mDownloadQueue.front();
    mDownloadQueue.pop_front();
    theTransfer.GetRelative(UpdateCheckAddress(), aName);
}

// A downloaded picture counts only when it is one: a name under "ads/" with a picture's
// extension, a body that decodes as that picture, and no file of that name yet (nothing is ever
// replaced), within the answer's share of files and bytes. It is written whole or not at all. During a demo's playback nothing is written: the
// recorded run's answers about the file stand in.
void InternetManager::StoreDownload(const std::string& theName, const std::string& theBody)
{
    if (!IsAllowedAdFile(theName)) {
        Platform::DebugOutput("Error on AdFile: " + theName + " (not a picture under ads/)\r\n");
        return;
    }
    // The decoded picture is only a test and is freed on return; what gets written is the body as
    // received.
    std::unique_ptr<ImageLib::Image> aPicture(DecodeAdPicture(theName, theBody));
    if (aPicture == nullptr) {
        Platform::DebugOutput("Error on AdFile: " + theName + " (not a readable picture)\r\n");
        return;
    }
    if (mAdFilesWritten >= kMaxAdFilesPerAnswer ||
        mAdBytesWritten + static_cast<int64_t>(theBody.size()) > kMaxAdBytesPerAnswer) {
        Platform::DebugOutput("Error on AdFile: " + theName + " (this answer's share of ad files is used up)\r\n");
        // Marks the share as used up, even if a smaller file would still fit: with 7.5 MB written,
        // a 0.75 MB picture is refused, and StartNextDownload then drops the rest of the queue.
        mAdBytesWritten = kMaxAdBytesPerAnswer;
        return;
    }
    // A played-back demo counts what the recorded run wrote, so that it fetches the same files.
    auto aCount = [&] {
        ++mAdFilesWritten;
        mAdBytesWritten += static_cast<int64_t>(theBody.size());
    };
    // This branch comes after all the checks, so a played-back run refuses and counts by the same
    // rules as one that writes.
    if (gNetHost != nullptr && gNetHost->IsPlayingDemo()) {
        aCount();
        Platform::DebugOutput("AdFile: " + theName + "\r\n");
        return;
    }
    Platform::MakeParentDirectories(theName);
    std::string anError;
    // A failed write returns before aCount, so it uses up none of the answer's share.
    if (!Platform::WriteNewFile(theName, theBody.data(), theBody.size(), &anError)) {
        Platform::DebugOutput("Error on AdFile: " + theName + " (" + anError + ")\r\n");
        return;
    }
    aCount();
    Platform::DebugOutput("AdFile: " + theName + "\r\n");
}

} // namespace Quib
