#include "game/SaveGameManager.h"

#include <climits>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>

#include "core/Compression.h"
#include "core/FormatString.h"
#include "core/JsonUtils.h"
#include "core/Lang.h"
#include "core/Log.h"
#include "core/OS.h"
#include "core/SavedBodies.h"
#include "core/SavedGameExceptions.h"
#include "game/Game.h"
#include "game/SaveGameExceptions.h"
#include "game/SaveSummary.h"
#include "ship/Player.h"

namespace SaveGameManager {

namespace {

const std::string saveFolder = "savefiles";
TaskGraph* decodeGraph = nullptr;

// The save's path in the user folder; empty for a name that leaves the
// folder, or holds a NUL, where the host would cut it short.
std::string SavePath(const std::string& name) {
    if (name.find('\0') != std::string::npos)
        return {};
    try {
        return FileSystem::JoinPathBelow(saveFolder, name);
    } catch (const std::invalid_argument&) {
        return {};
    }
}

// A temporary file a save leaves behind when it is interrupted before its rename.
bool IsLeftover(const std::string& fileName) {
    const auto mark = fileName.rfind(".tmp-");
    return mark != std::string::npos && fileName.size() - mark == 11;
}

// Frees a decoded save document off the main thread, and merges its freed
// blocks there, so that the next load's decode takes them in address order.
class FreeDocumentJob : public Job {
public:
    explicit FreeDocumentJob(nlohmann::json document) : m_document(std::move(document)) {}
    void OnRun() override {
        m_document = nullptr;
        OS::MergeFreedHeapBlocks();
    }
    void OnFinish() override {}

private:
    nlohmann::json m_document;
};

// A game is saved in normal space with a living player only.
void CheckSavable(Game& game) {
    if (game.IsHyperspace())
        throw CannotSaveInHyperspace();
    if (game.GetPlayer()->IsDead())
        throw CannotSaveDeadPlayer();
}

// A refusal as the player is told it: what it means for them, and under it
// what in the save is wrong, when the check said.
std::string Told(const std::string& refusal, const std::string& detail) {
    return detail.empty() ? refusal
                          : refusal + "\n" + FormatString(Lang::GAME_LOAD_WHAT_IS_WRONG, "what", detail);
}

} // namespace

void SetTaskGraph(TaskGraph* graph) {
    decodeGraph = graph;
}

TaskGraph* GetTaskGraph() {
    return decodeGraph;
}

void Init() {
    // Players keep their saves on another disk through a link.
    FileSystem::userFiles.FollowFolderLink(saveFolder);
    FileSystem::userFiles.MakeDirectory(saveFolder);
    if (!FileSystem::userFiles.Lookup(saveFolder).IsDir())
        throw CouldNotOpenFileException(saveFolder);
}

std::string FolderProblem() {
    return FileSystem::userFiles.FolderProblem(saveFolder);
}

std::string FolderProblemMessage() {
    const std::string problem = FolderProblem();
    return problem.empty() ? problem : FormatString(Lang::GAME_SAVE_FOLDER_UNUSABLE, "reason", problem);
}

std::string CouldNotOpenMessage(const std::string& path) {
    const std::string message = FolderProblemMessage();
    return message.empty() ? FormatString(Lang::COULD_NOT_OPEN_FILENAME, "path", path) : message;
}

std::string GetSaveDirectory() {
    return FileSystem::JoinPath(FileSystem::userFiles.GetRoot(), saveFolder);
}

int CurrentSaveVersion() {
    return 92;
}

JsonUtils::SaveFileLimits FileLimits() {
    // A world of 3000 fighting ships saves a 0.4 MB file holding a payload
    // of 6.4 MB and 481 000 values: twenty times as much still loads, and a
    // document at the bounds takes well under a gigabyte. The scripts' state
    // nests no deeper than its serializer's tables (two levels each) allow.
    return {size_t(128) << 20, size_t(8) << 20, 512};
}

bool CanLoadGame(const std::string& name) {
    const std::string path = SavePath(name);
    if (path.empty() || path == saveFolder)
        return false;
    try {
        FILE* file = FileSystem::userFiles.OpenReadStream(path);
        if (!file)
            return false;
        std::fclose(file);
        return true;
    } catch (const std::invalid_argument&) {
        return false;
    }
}

std::vector<FileSystem::FileInfo> ListSaves() {
    std::vector<FileSystem::FileInfo> saves;
    for (FileSystem::FileEnumerator files(FileSystem::userFiles, saveFolder); !files.Finished();
         files.Next()) {
        const FileSystem::FileInfo& file = files.Current();
        if (file.IsFile() && !IsLeftover(file.GetName()))
            saves.push_back(file);
    }
    return saves;
}

bool DeleteSave(const std::string& name) {
    const std::string path = SavePath(name);
    if (path.empty())
        return false;
    try {
        return FileSystem::userFiles.RemoveFile(path);
    } catch (const std::invalid_argument&) {
        return false;
    }
}

namespace {

nlohmann::json ReadSave(const std::string& name, TaskGraph* graph) {
    const std::string path = SavePath(name);
    if (path.empty() || path == saveFolder)
        return nullptr;
    return JsonUtils::LoadJsonSaveFile(path, FileSystem::userFiles, FileLimits(), graph);
}

} // namespace

nlohmann::json LoadGameToJson(const std::string& name) {
    return ReadSave(name, nullptr);
}

nlohmann::json LoadGameParts(const std::string& name, const nlohmann::json& pattern) {
    const std::string path = SavePath(name);
    if (path.empty() || path == saveFolder)
        return nullptr;
    return JsonUtils::LoadJsonSaveParts(path, FileSystem::userFiles, FileLimits(), pattern);
}

nlohmann::json ReadGame(const std::string& name) {
    Log::InfoPrintf("SaveGameManager::LoadGame('%s')\n", name.c_str());
    if (!CanLoadGame(name))
        throw CouldNotOpenFileException(name);
    nlohmann::json document = ReadSave(name, decodeGraph);
    if (!document.is_object())
        throw SavedGameCorruptException(
            "the file is no save document: it could not be decompressed or decoded within the save bounds, "
            "or holds no object",
            Lang::GAME_LOAD_NOT_A_SAVE);
    // What the list of saves knows to refuse is refused here, before a game
    // in progress is given up for it.
    SaveSummary::Check(document);
    return document;
}

Game* LoadGame(const std::string& name, const std::function<void(Job*)>& runInBackground) {
    return BuildGame(ReadGame(name), runInBackground);
}

Game* BuildGame(nlohmann::json document, const std::function<void(Job*)>& runInBackground) {
    if (!document.is_object())
        throw SavedGameCorruptException("the save document is no object");
    try {
        Game* game = new Game(document);
        runInBackground(new FreeDocumentJob(std::move(document)));
        return game;
    } catch (const nlohmann::json::type_error& e) {
        throw SavedGameCorruptException(e.what());
    } catch (const nlohmann::json::out_of_range& e) {
        throw SavedGameCorruptException(e.what());
    }
}

std::string LoadRefusal(const std::string& name) {
    const auto refused = [&name](const std::string& why) {
        Log::Info("SaveGameManager::LoadGame('{}') refused: {}\n", name, why);
    };
    try {
        throw;
    } catch (const SavedGameCorruptException& e) {
        refused(e.Reason());
        return Told(Lang::GAME_LOAD_CORRUPT, e.told.empty() ? e.detail : e.told);
    } catch (const SavedGameWrongVersionException& e) {
        refused(e.detail.empty() ? "its version or galaxy generator is not one this program has" : e.detail);
        return Told(Lang::GAME_LOAD_WRONG_VERSION, e.detail);
    } catch (const CouldNotOpenFileException&) {
        refused("the file cannot be opened");
        return FormatString(Lang::GAME_LOAD_CANNOT_OPEN, "filename", name);
    }
}

GameSave::GameSave(Game& game) {
    game.ToJson(document, bodies);
}

void SaveGame(const std::string& name, Game* game) {
    CheckSavable(*game);
    if (!IsUsableName(name))
        throw std::invalid_argument(name);
    const std::string path = SavePath(name);
    if (path.empty() || !FileSystem::userFiles.Lookup(saveFolder).IsDir())
        throw CouldNotOpenFileException(name);

    const GameSave save(*game);
    try {
        if (!JsonUtils::WriteJsonSaveFile(save.document, save.bodies, name, FileSystem::userFiles, path,
                                          FileLimits()))
            throw CouldNotWriteToFileException();
    } catch (const gzip::CompressionFailedException&) {
        throw CouldNotWriteToFileException();
    }
}

size_t MaxNameBytes() {
    return NAME_MAX;
}

bool IsUsableName(const std::string& name) {
    // A name the listing would hide as a leftover, or longer than a folder
    // holds, could be written but never found again.
    return FileSystem::IsValidFileName(name) && !IsLeftover(name) && name.size() <= MaxNameBytes();
}

std::string NameRefusal(const std::string& name) {
    if (name.size() > MaxNameBytes())
        return FormatString(Lang::GAME_SAVE_NAME_TOO_LONG, "most", std::to_string(MaxNameBytes()));
    // A character is one no file's name holds when a name of it alone is
    // refused; a blank or a full stop is refused only at the name's end.
    for (const char c : name) {
        if (c == ' ' || c == '.' || FileSystem::IsValidFileName(std::string(1, c)))
            continue;
        const std::string shown = static_cast<unsigned char>(c) < 0x20 ? fmt::format("U+{:04X}", int(c))
                                                                       : "'" + std::string(1, c) + "'";
        return FormatString(Lang::GAME_SAVE_NAME_BAD_CHARACTER, "character", shown);
    }
    return Lang::GAME_SAVE_INVALID_NAME;
}

nlohmann::json SaveToDocument(Game* game) {
    CheckSavable(*game);
    GameSave save(*game);
    std::vector<std::uint8_t> list;
    save.bodies.WriteCbor(nlohmann::detail::output_adapter<std::uint8_t>(list));
    save.document["space"]["bodies"] = nlohmann::json::from_cbor(list);
    return std::move(save.document);
}

std::string UnloadableText(const SavedGameUnloadableException& refusal) {
    if (const auto* value = dynamic_cast<const SavedGameUnsavableValueException*>(&refusal)) {
        FormatArgT<const char*> kind("kind", value->kind.c_str());
        FormatArgT<const char*> path("path", value->path.c_str());
        FormatArg* args[] = {&kind, &path};
        return FormatString(Lang::CANT_SAVE_SCRIPT_VALUE, 2, args);
    }
    const auto* tooLarge = dynamic_cast<const SavedGamePastBoundException*>(&refusal);
    if (!tooLarge)
        return Lang::CANT_SAVE_UNLOADABLE_STATE;
    using Bound = SavedGamePastBoundException::Bound;
    const auto text = [](const char* templ, const char* name, uint64_t number) {
        FormatArgT<uint64_t> arg(name, number);
        FormatArg* args[] = {&arg};
        return FormatString(templ, 1, args);
    };
    switch (tooLarge->bound) {
    case Bound::Bytes:
        return text(Lang::CANT_SAVE_TOO_LARGE, "size", tooLarge->limit >> 20);
    case Bound::Values:
        return text(Lang::CANT_SAVE_TOO_MANY_VALUES, "count", tooLarge->limit);
    case Bound::Nesting:
        break;
    }
    return text(Lang::CANT_SAVE_NESTED_TOO_DEEPLY, "depth", tooLarge->limit);
}

std::string SaveRefusal() {
    try {
        throw;
    } catch (const CannotSaveInHyperspace&) {
        return Lang::CANT_SAVE_IN_HYPERSPACE;
    } catch (const CannotSaveDeadPlayer&) {
        return Lang::CANT_SAVE_DEAD_PLAYER;
    } catch (const SavedGameUnloadableException& e) {
        return UnloadableText(e);
    }
}

} // namespace SaveGameManager
