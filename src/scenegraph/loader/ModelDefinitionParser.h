#pragma once

#include "core/FileSystem.h"
#include "scenegraph/loader/ModelDefinition.h"

#include <string>

namespace SceneGraph {

// A file is read with the version-2 grammar when its first nine bytes are
// "version 2" (letters in any case).
bool IsVersion2Definition(std::string_view text);

// Resolves a file name of a definition against the definition's folder.
// Throws ParseError for a name that climbs above the data root.
std::string ResolveDefinitionPath(const std::string& baseDirectory, const std::string& name);

// The version-2 grammar: problems go to the log as warnings that begin with
// their location; false when the parse stopped or no meshes were defined.
// The definition may be partly filled then.
bool ParseModelDefinitionV2(const FileSystem::FileData& file, ModelDefinition& def);

// The old grammar, one instruction per line. Every problem throws ParseError
// naming the line. Lives for one Parse and holds the file meanwhile.
class LineParser {
public:
    // Throws ParseError "Could not open" when the source yields nothing.
    LineParser(FileSystem::FileSource& source, const std::string& path, const std::string& baseDirectory);
    void Parse(ModelDefinition& def);

private:
    void ParseLine(std::string_view line);

    bool m_inMaterial = false;
    MaterialDefinition* m_material = nullptr; // index-stable only while no material is added
    ModelDefinition* m_def = nullptr;
    RefCountedPtr<FileSystem::FileData> m_file;
    std::string m_baseDirectory;
};

} // namespace SceneGraph
