#pragma once

class IniConfig;

// The texture sizes, octave counts and delays of gas giants, from
// "configs/GasGiants.ini". Read once at start-up on the main thread and
// read-only afterwards.
struct GasGiantConfig {
    struct Level {
        int cpuSize = 0; // edge of one face made on the workers
        int gpuSize = 0; // edge of one face made on the graphics card
        int octaves = 0; // noise octaves of the graphics card's faces
    };
    int textureSizeSmall = 16;
    Level levels[5];
    float cpuDelayTime = 60.0f;
    float gpuDelayTime = 5.0f;

    // The values of a settings file, clamped and raised to powers of two. A
    // missing "texture_size_N" key or token warns naming it and takes the
    // built-in value, so no face is ever of size 0.
    static GasGiantConfig FromIni(const IniConfig& ini);
    // The built-in value of every key.
    static GasGiantConfig BuiltIn();
    // The level of a planet detail setting, kept within 0..4.
    const Level& ForDetail(int detail) const;
};
