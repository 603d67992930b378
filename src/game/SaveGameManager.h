#pragma once

// Saved games as files in the folder "savefiles" of the user folder: one
// file per save, named as the save, holding the save document as CBOR in one
// gzip member. Free functions whose only state is the task graph loads decode
// with; main thread only, except LoadGameToJson and LoadGameParts, which a
// worker may run.
//
// A name that leads out of the folder ("../x", "/x") names no file: it is
// treated as a missing save everywhere.

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/FileSystem.h"
#include "core/Job.h"
#include "core/JsonUtils.h"
#include "core/SavedBodies.h"

class Game;
class TaskGraph;
struct SavedGameUnloadableException;

namespace SaveGameManager {

// Makes the folder, which may be a symbolic link leading anywhere;
// CouldNotOpenFileException when it is not there afterwards.
void Init();
// Why the folder can hold no saves, naming it (a link that dangles or
// loops, a file in its place); empty when it can.
std::string FolderProblem();
// What the player is told wherever games are saved or listed while the
// folder can hold no saves: the reason, in the language in use; empty when
// it can.
std::string FolderProblemMessage();
// What the player is told when a save's file could not be opened at that
// full path: the folder's problem when it has one, else the path.
std::string CouldNotOpenMessage(const std::string& path);
// The graph whose workers decode a loaded save with the main thread (the
// graph's main thread), and read the summaries of saves; null, as at
// first: the main thread decodes alone, and no summaries are read.
void SetTaskGraph(TaskGraph* graph);
TaskGraph* GetTaskGraph();
// The folder's full host path.
std::string GetSaveDirectory();
int CurrentSaveVersion();
// The most a save file may hold: far above the save of a grown world, far
// below what would take the machine's memory or minutes to refuse. Loads
// refuse a file past them, and SaveGame writes none.
JsonUtils::SaveFileLimits FileLimits();

// Whether a save of that name can be opened for reading.
bool CanLoadGame(const std::string& name);
// The plain files directly in the folder, in sorted order; leftovers of an
// interrupted save (name.tmp-XXXXXX) are hidden.
std::vector<FileSystem::FileInfo> ListSaves();
// True only when a plain file was deleted.
bool DeleteSave(const std::string& name);
// The save's document; null for a missing, unreadable or undecodable file.
nlohmann::json LoadGameToJson(const std::string& name);
// The parts of the save's document the pattern names (core/JsonSelect.h),
// read without the rest of it; null for the files LoadGameToJson gives null
// for. Any thread.
nlohmann::json LoadGameParts(const std::string& name, const nlohmann::json& pattern);

// The first step of a load, which touches no game: logs the load and reads
// the save's document. CouldNotOpenFileException for a missing, unreadable
// or escaping name; SavedGameCorruptException for a file that is no save
// document (it could not be decompressed or decoded, or passes FileLimits).
nlohmann::json ReadGame(const std::string& name);
// Builds the game of a save, which becomes Cv::game: ReadGame, then
// BuildGame.
Game* LoadGame(const std::string& name, const std::function<void(Job*)>& runInBackground);
// Builds the game of a save's document, which becomes Cv::game.
// SavedGameCorruptException for a document that is no save document or a
// malformed one (null: the file was unreadable); SavedGameWrongVersionException
// for another version. The document of a built game, whose freeing takes
// about as long as its decoding, is handed over as a job that frees it: the
// caller runs it in the background (the job owns the document, so a job
// dropped unrun frees it as well).
Game* BuildGame(nlohmann::json document, const std::function<void(Job*)>& runInBackground);
// Called while the exception that refused a load of the named save is being
// handled: logs which check refused it and answers what the player is told,
// in the language in use. Any exception other than a load's refusals
// (CouldNotOpenFileException, SavedGameCorruptException,
// SavedGameWrongVersionException) is thrown on.
std::string LoadRefusal(const std::string& name);
// A game's save as it is made: its document, and the records of its bodies
// (most of a big world's save) kept as their CBOR bytes from the moment each
// is made, never as one whole document. Made while the game stands still;
// it checks nothing of the game (SaveGame does).
struct GameSave {
    explicit GameSave(Game& game);
    nlohmann::json document = nlohmann::json::object();
    SavedBodies bodies;
};
// Writes the game under the name, replacing an old save of that name whole:
// any failure leaves the old one as it was. CannotSaveInHyperspace,
// CannotSaveDeadPlayer, std::invalid_argument (an unusable name) and
// SavedGameUnloadableException (a state no load would take back: among them
// SavedGamePastBoundException, a file past FileLimits, found while it is
// written) leave no file; CouldNotOpenFileException without a save folder,
// CouldNotWriteToFileException when writing fails.
void SaveGame(const std::string& name, Game* game);
// The game's save document, whole, as a save file holds it, without
// writing anything: the game in progress, kept to be built again when the
// save loaded in its place is refused. Refused as SaveGame refuses a game
// (CannotSaveInHyperspace, CannotSaveDeadPlayer,
// SavedGameUnloadableException).
nlohmann::json SaveToDocument(Game* game);
// What the player is told of a save refused as one no load would take back.
std::string UnloadableText(const SavedGameUnloadableException& refusal);
// Called while the exception that refused to save the game as it stands
// (CannotSaveCurrentGameState, SavedGameUnloadableException) is being
// handled: answers what the player is told. Any other is thrown on.
std::string SaveRefusal();

// The most bytes a save's name holds: a file name's.
size_t MaxNameBytes();
// Whether SaveGame takes the name: a file's name, no longer than
// MaxNameBytes, that the listing shows.
bool IsUsableName(const std::string& name);
// Why a save's name that SaveGame refused is refused, as the player is told:
// too long, or the first character a file's name can't hold.
std::string NameRefusal(const std::string& name);

} // namespace SaveGameManager
