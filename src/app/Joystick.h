#pragma once

// One record per joystick seen, connected or not, identified across runs by
// its GUID; the settings section "Joystick.<GUID>" holds each axis's dead
// zone, response curve and half-axis mode.

#include <SDL.h>

#include <string>
#include <string_view>
#include <vector>

class IniConfig;

namespace Input {

struct JoystickAxisState {
    // After dead zone and curve: -1..1, or 0..1 in half-axis mode.
    float value = 0.0f;
    float deadzone = 0.1f;
    float curve = 1.0f;
    bool zeroToOne = false;
};

struct JoystickInfo {
    JoystickInfo() = default;
    // A record for an open device, with its axis settings from `config`.
    JoystickInfo(SDL_Joystick* device, IniConfig* config);

    // Null while the joystick is not connected.
    SDL_Joystick* joystick = nullptr;
    SDL_JoystickGUID guid{};
    std::string name;
    std::vector<bool> buttons;
    std::vector<int> hats;
    std::vector<JoystickAxisState> axes;
};

// The records; a record's index is the joystick number bindings store.
// Records are only ever appended.
std::vector<JoystickInfo>& GetJoysticks();

// Index of the first record with the GUID, or -1.
int JoystickFromGUID(SDL_JoystickGUID guid);
int JoystickFromGUIDString(const char* text);
// Record index of an SDL instance id, or -1 for a device we never opened.
int JoystickFromID(SDL_JoystickID id);
void SetJoystickInstanceIndex(SDL_JoystickID id, int index);

// `index` must be a record index.
std::string JoystickGUIDString(int index);
std::string JoystickName(int index);

// Writes the record's settings section; the file is saved by the caller.
void SaveJoystickConfig(int index, IniConfig* config);

// Opens every connected joystick, writes their sections, saves the settings
// and adds records for the joysticks known only from the settings.
void LoadJoysticks(IniConfig* config);

// Brings the records up to date with a joystick event (axis, hat, button,
// device added or removed).
void HandleJoystickEvent(const SDL_Event& event, IniConfig* config);

// Clears the button bits, hats and axis values of every record.
void ResetJoystickState();

// Shapes a raw axis reading by the state's dead zone and curve.
float JoystickAxisResponse(const JoystickAxisState& state, float x);

// Reads an axis response text such as "DZ0.10 CV1.00 Half".
void ParseJoystickAxisConfig(std::string_view text, JoystickAxisState& state);

} // namespace Input
