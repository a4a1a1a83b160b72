// Where a player's saves are: the one place that every writer and reader of a save asks (the
// profiles and the score file through the overlay it lays, the single-instance lock, the crash
// report, the web pages, the image dump), and the one reader of TESSELON_DATA_DIR.
#pragma once

#include <string>
#include <vector>

namespace Platform {

// The data folder named by TESSELON_DATA_DIR, as an absolute path (a relative one is taken from
// the working folder: ask before the program changes into its data folder), or as it is set when
// theAsSet (for messages); empty when it is not set.
std::string NamedDataFolder(bool theAsSet = false);

// thePath absolute with its links resolved as far as it exists, the rest appended as written
// ("." and ".." folded); a relative path is taken from the working folder.
std::string RealPath(const std::string& thePath);
// Whether theFolder is theOuter or a folder inside it, links resolved.
bool IsSameOrInside(const std::string& theFolder, const std::string& theOuter);

// The player's own folder for what a run writes beside its saves (crash reports, web pages, the
// image dump): UserDataFolder.
std::string PlayerSaveFolder();

// The folders whose single-instance lock a run holds: $XDG_RUNTIME_DIR when usable (the socket's
// folder), the player's own folder (made when missing), and the data folder named by
// TESSELON_DATA_DIR, which a run may write into; the working folder when none of them is there.
std::vector<std::string> SaveLockFolders();

// The files the game writes into the player's folder, relative to the data folder: the only ones
// that reads take from it (ReadFromOverlayOnly). Folders end with '/'; kSavedSuffixes are names
// ending so in the data folder itself (recorded demos).
extern const std::vector<std::string> kSavedPrefixes;
extern const std::vector<std::string> kSavedSuffixes;

// Lays theSaves over the working folder (the data folder) for everything the game writes, with
// the players (users/) read there alone, the settings (registry.txt) in theSettings and the music
// cache in theCache when given; only the files of kSavedPrefixes and kSavedSuffixes are read from
// there, every other file from the data folder.
void RouteSaves(const std::string& theSaves, const std::string& theSettings = "", const std::string& theCache = "");

} // namespace Platform
