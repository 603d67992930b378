#pragma once

#include "app/CvGlobals.h"
#include "app/GameConfig.h"
#include "core/FileSystem.h"
#include "graphics/Texture.h"

#include <GL/glew.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The settings a gas-giant test changes, kept in a scratch folder and made
// the game's for the object's life, with the planets' detail at its lowest.
class GasGiantTestSettings {
public:
    GasGiantTestSettings(const std::string& name, int gpuJobs)
        : m_folder(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(m_folder);
        m_source = std::make_unique<FileSystem::FileSourceFS>(m_folder.string());
        m_config = std::make_unique<GameConfig>(*m_source, "config.ini", GameConfig::OverrideMap());
        m_config->SetInt("EnableGPUJobs", gpuJobs);
        Cv::config = m_config.get();
        Cv::detail.planets = 0;
    }
    ~GasGiantTestSettings() {
        Cv::config = nullptr;
        std::filesystem::remove_all(m_folder);
    }
    GasGiantTestSettings(const GasGiantTestSettings&) = delete;
    GasGiantTestSettings& operator=(const GasGiantTestSettings&) = delete;

    GameConfig* Config() { return m_config.get(); }

private:
    std::filesystem::path m_folder;
    std::unique_ptr<FileSystem::FileSourceFS> m_source;
    std::unique_ptr<GameConfig> m_config;
};

// The RGBA texels of one mip level of one face of a cube texture.
inline std::vector<uint32_t> ReadCubeLevel(Graphics::Texture* texture, int face, int level) {
    const int n = std::max(int(texture->GetDescriptor().dataSize.x) >> level, 1);
    std::vector<uint32_t> texels(size_t(n) * n);
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture->GetTextureID());
    glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return texels;
}
