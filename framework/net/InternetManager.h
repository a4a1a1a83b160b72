// The update check and the ads for other games that come with its answer: the answer is read,
// the ads' pictures are downloaded into "ads/", and the ads are kept between runs in "adlist.txt".
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "framework/net/HTTPTransfer.h"
#include "framework/net/MoreGamesAd.h"

namespace Quib {

// One ad, as an ad line gives it. A plain record, copied by value.
struct AdEntry {
    enum Kind : int32_t { KIND_NONE = 0, KIND_POPUP = 1, KIND_MORE = 2 };

    int32_t mKind = KIND_NONE;
    int32_t mPopupWidth = 0;
    int32_t mPopupHeight = 0;
    std::list<std::string> mFiles; // the picture first, its mouse-over picture second
    bool mValid = false;           // every file exists (set by validation, not stored)
    bool mIsNew = false;           // not shown yet
    bool mIsFiller = false;        // placed in the list to fill the more-games slots
    bool mIsFresh = false;         // first seen in this run's answer (not stored)
    std::string mUrl;              // "more": the page a click opens
    std::string mMoreKey;          // "more": two filler ads with one key are avoided

    // The ad line of "adlist.txt", without its line end: "more URL KEY | files | 1 0 ".
    std::string ToString() const;
    // mValid = at least one file, and every file exists (the application's demo-aware test).
    void UpdateValid();
};

// The file names an ad may have: "ads/" then names of letters, digits, '-', '_' and '.' (no part
// beginning with '.'), separated by '/', ending in ".png", ".jpg" or ".gif" (any case). Nothing
// downloaded can land anywhere else or be anything but a picture.
bool IsAllowedAdFile(const std::string& theName);

// theText with every byte but letters, digits, "-._~" and those of theKeep written as %XX: safe
// as a query value (or, keeping "/", as the path of an address).
std::string PercentEncode(const std::string& theText, const char* theKeep = "");

// "scheme://host:port" of theAddress, lower case, with the scheme's port when none is given and
// without any user part ("http://a@b/" is b's); empty when theAddress names no host.
std::string WebOrigin(const std::string& theAddress);
// Whether a page named by an update answer (the new version's page, a "more" ad's page) may be
// offered: a safe web address that is an https page or lies on the update server's own host
// (theUpdateAddress's origin). Anyone on the path of a plain http answer could name any other.
bool IsAllowedAnswerPage(const std::string& thePage, const std::string& theUpdateAddress);

// The update check's address on theServer ("https://host" or "http://host:port", no trailing
// '/'): theServer + "/win32updatecheck2.php?prod=P&ver=V&referid=R", the values percent-encoded.
// Empty when theServer is empty: no server is set.
std::string MakeUpdateCheckUrl(const std::string& theServer, const std::string& theProduct,
                               const std::string& theVersion, const std::string& theReferId);

// The application makes one (Part of its construction), loads the ad list in Init, and calls
// Update once per update step. The application's layer above starts the check; the update-check
// dialog polls GetUpdateCheckStatus and then reads IsUpToDate; the more-games screen asks
// GetMoreGamesAds. Main thread only; the transfers work on their own threads.
//
// The answer of a check is text lines: "1" (up to date) or "0" (a new version exists), then the
// address of the page that offers the new version, then ad lines (at most kMaxAdsPerAnswer are
// read). Its pages count only when IsAllowedAnswerPage allows them. An answer whose first line is
// anything but "0" or "1" is no answer (a portal's or a proxy's page): the check failed and the
// ads stay as they were. A new version with no usable page address is not offered.
class InternetManager {
public:
    static constexpr int32_t kNumAdTransfers = 4;
    static constexpr int64_t kMaxAnswerSize = 256 * 1024;
    static constexpr int64_t kMaxAdFileSize = 1024 * 1024;
    // What one answer may bring: the ad lines read from it (more are ignored), and the pictures
    // downloaded for it, in files and in bytes written (past either the rest are not fetched).
    static constexpr int32_t kMaxAdsPerAnswer = 32;
    static constexpr int32_t kMaxAdFilesPerAnswer = 32;
    static constexpr int64_t kMaxAdBytesPerAnswer = 8 * 1024 * 1024;

    // GetUpdateCheckStatus answers.
    enum { CHECK_IDLE = 0, CHECK_PENDING = 1, CHECK_DONE = 2, CHECK_FAILED = 3 };

    int32_t mNumAds = 4;
    HTTPTransfer mUpdateTransfer;
    std::array<HTTPTransfer, kNumAdTransfers> mAdTransfers;
    bool mResponseHandled = false;
    bool mIsUpToDate = true;
    bool mDownloadsEnabled = false;
    std::string mUpdateUrl;
    std::list<AdEntry> mAdList;
    std::list<AdEntry> mOldAdList;
    std::list<std::string> mDownloadQueue;
    // The last answer could not be used (its first line was not "0" or "1"), or it offered a new
    // version without a page to get it from.
    bool mResponseRejected = false;
    // StartUpdateCheck was given no address: no update server is set.
    bool mNoUpdateServer = false;
    // The ad pictures written since the last answer was processed, and their bytes.
    int32_t mAdFilesWritten = 0;
    int64_t mAdBytesWritten = 0;

    InternetManager();
    virtual ~InternetManager();
    InternetManager(const InternetManager&) = delete;
    InternetManager& operator=(const InternetManager&) = delete;

    // Starts the check with the complete address of the server's update-check script. An empty
    // address sends nothing: the check fails at once and mNoUpdateServer says why.
    void StartUpdateCheck(const std::string& theUrl);
    // CHECK_IDLE, CHECK_PENDING, CHECK_DONE, or CHECK_FAILED (the transfer failed, no server is
    // set, or the answer could not be used).
    int GetUpdateCheckStatus();
    // True unless a processed answer said a new version exists (and named its page).
    bool IsUpToDate();
    // The page of the new version from the processed answer; empty otherwise.
    std::string GetUpdateUrl();
    // Processes the answer, then drops from the download queue every file that exists.
    void PruneDownloadQueue();
    // Reads the finished answer once: true when it was read (or had been before).
    bool ProcessUpdateResponse();

    // Reads one ad line into a new entry of mAdList and queues its files. Lines that are not ads,
    // or that name a file IsAllowedAdFile refuses, or a "more" page that is not a web address,
    // are ignored; so is a fresh line's page that IsAllowedAnswerPage refuses.
    virtual void ParseAdLine(const std::string& theLine, bool theFresh);
    // "adlist.txt" through the application's demo-aware reading; false when it cannot be read.
    bool LoadAdList();
    // Writes "adlist.txt" through the application's demo-aware writing. With no ads it writes
    // nothing, except after an answer was processed: then the file is emptied, so that ads the
    // server withdrew do not return.
    bool SaveAdList();

    // One update step: hands finished downloads to disk and starts the next ones.
    void Update();

    // Fills theAds with mNumAds slots; true when all of them got an ad. Filled ads own their
    // pictures; a slot without one has null pictures.
    bool GetMoreGamesAds(std::vector<MoreGamesAd>* theAds, bool theAllowFresh);
    // Whether some valid ad of theKind is new (fresh ones count only with theAllowFresh).
    bool HasNewAd(int theKind, bool theAllowFresh);
    // Pop-up pages are never shown: a downloaded page is never opened. The ad that would have
    // been chosen is marked as shown, as if it had been.
    void ShowExitPopupAd();

    void ValidateAds();
    static const AdEntry* FindAdByFirstFile(const std::list<AdEntry>& theList, const AdEntry& theEntry);
    void RebalanceMoreAds();

protected:
    void FillMoreGamesAd(AdEntry& theEntry, std::vector<MoreGamesAd>* theAds, int* theCount);

private:
    void StartNextDownload(HTTPTransfer& theTransfer);
    void StoreDownload(const std::string& theName, const std::string& theBody);
    std::string UpdateCheckAddress() const { return mUpdateTransfer.mRelUrl; }
};

} // namespace Quib
