/*
 * Holds one record per known joystick and keeps it current from SDL events, with the axis settings
 * that shape raw positions into values. LoadJoysticks opens the devices present, saves their
 * settings and then adds records without a device for GUIDs found only in the settings. Bindings
 * refer to a record by its index in joysticks, so records are appended and kept after a device
 * goes; instanceIndex translates SDL's instance ids to those indexes. Axis motion runs through
 * ConnectedRecord and JoystickAxisResponse into the value that the manager reads at dispatch.
 */
#include "app/Joystick.h"

#include "core/IniConfig.h"
#include "core/Log.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <regex>

namespace Input {

namespace {

// Appending may move the records, so a pointer or reference into this vector must not be kept
// across OpenAddedDevice or LoadJoysticks.
std::vector<JoystickInfo> joysticks;
// Record index by SDL instance id; -1 for ids of devices we never opened.
std::vector<int> instanceIndex;

const std::string sectionPrefix = "Joystick.";

std::string GuidString(const SDL_JoystickGUID& guid) {
    // Room for 32 hex digits, two for each of the 16 GUID bytes, plus the terminating zero.
    char text[33];
    SDL_JoystickGetGUIDString(guid, text, sizeof(text));
    return text;
}

// The connected record an event's instance id leads to, or null.
JoystickInfo* ConnectedRecord(SDL_JoystickID id) {
    int index = JoystickFromID(id);
    // An unplugged record has a null joystick, so late events for it are dropped.
    if (index < 0 || size_t(index) >= joysticks.size() || !joysticks[index].joystick)
        return nullptr;
    return &joysticks[index];
}

// The number at the front of `text`, as a 32-bit int.
template <typename T>
std::optional<T> LeadingNumber(std::string_view text) {
    T value{};
    // Text after the number is ignored, so "1.2.3" read as float gives 1.2; a leading space or
    // plus sign, or a value out of range for T, gives nullopt.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc())
        return std::nullopt;
    return value;
}

void OpenAddedDevice(int deviceIndex, IniConfig* config) {
    SDL_Joystick* device = SDL_JoystickOpen(deviceIndex);
    if (!device) {
        Log::WarningPrintf("SDL_JoystickOpen(%i): %s\n", deviceIndex, SDL_GetError());
        return;
    }
    SDL_JoystickID id = SDL_JoystickInstanceID(device);
    int index = JoystickFromGUID(SDL_JoystickGetGUID(device));
    if (index < 0) {
        SetJoystickInstanceIndex(id, int(joysticks.size()));
        joysticks.emplace_back(device, config);
        return;
    }
    // A joystick seen before keeps its record, settings and axis count.
    JoystickInfo& record = joysticks[index];
    record.joystick = device;
    // SDL reports a failed count as a negative number, which would turn into a huge size without
    // the max.
    record.buttons.resize(std::max(SDL_JoystickNumButtons(device), 0), false);
    record.hats.resize(std::max(SDL_JoystickNumHats(device), 0), 0);
    SetJoystickInstanceIndex(id, index);
}

// Gives a joystick that is not plugged in a record and an index from its settings; when the device
// is added later, OpenAddedDevice finds the record by GUID and attaches to it.
void AddAbsentJoystick(const std::string& guidText, IniConfig* config) {
    const std::string section = sectionPrefix + guidText;
    auto& keys = config->Section(section);
    JoystickInfo record;
    record.name = keys["Name"];
    record.guid = SDL_JoystickGetGUIDFromString(guidText.c_str());
    // The number of keys is the limit for axis numbers: a section with Name, Axis0 and Axis7 has 3
    // keys, so Axis0 is read and Axis7 is refused with a warning.
    record.axes.resize(keys.size());
    for (const auto& [key, value] : keys) {
        if (key.rfind("Axis", 0) != 0)
            continue;
        auto axis = LeadingNumber<int>(std::string_view(key).substr(4));
        if (!axis || *axis < 0 || size_t(*axis) >= record.axes.size()) {
            Log::Warning("Ignoring joystick setting {} in section {}: no such axis", key, section);
            continue;
        }
        ParseJoystickAxisConfig(value, record.axes[*axis]);
    }
    joysticks.push_back(std::move(record));
}

} // namespace

JoystickInfo::JoystickInfo(SDL_Joystick* device, IniConfig* config)
    : joystick(device), guid(SDL_JoystickGetGUID(device)) {
    // SDL may return null for the name, and a std::string must not be assigned null.
    if (const char* deviceName = SDL_JoystickName(device))
        name = deviceName;
    axes.resize(std::max(SDL_JoystickNumAxes(device), 0));
    buttons.resize(std::max(SDL_JoystickNumButtons(device), 0), false);
    hats.resize(std::max(SDL_JoystickNumHats(device), 0), 0);

    const std::string guidText = GuidString(guid);
    Log::Info("Found joystick '{}' (GUID: {})\n", name, guidText);
    Log::Info("  - {} axes, {} buttons, {} hats\n", axes.size(), buttons.size(), hats.size());

    const std::string section = sectionPrefix + guidText;
    for (size_t i = 0; i < axes.size(); i++) {
        const std::string key = "Axis" + std::to_string(i);
        if (!config->HasEntry(section, key))
            continue;
        JoystickAxisState& axis = axes[i];
        ParseJoystickAxisConfig(config->String(section, key, ""), axis);
        Log::Info("  - axis {}: deadzone {:.2f}, curve: {:.2f}, half-axis mode: {}\n", i, axis.deadzone,
                  axis.curve, axis.zeroToOne);
    }
}

std::vector<JoystickInfo>& GetJoysticks() {
    return joysticks;
}

int JoystickFromGUID(SDL_JoystickGUID guid) {
    for (size_t i = 0; i < joysticks.size(); i++) {
        if (std::equal(std::begin(guid.data), std::end(guid.data), std::begin(joysticks[i].guid.data)))
            return int(i);
    }
    return -1;
}

int JoystickFromGUIDString(const char* text) {
    return JoystickFromGUID(SDL_JoystickGetGUIDFromString(text));
}

int JoystickFromID(SDL_JoystickID id) {
    if (id < 0 || size_t(id) >= instanceIndex.size())
        return -1;
    return instanceIndex[id];
}

void SetJoystickInstanceIndex(SDL_JoystickID id, int index) {
    if (id < 0)
        return;
    // Gaps are filled with -1: id 3 in an empty table makes four entries, of which 0 to 2 lead
    // nowhere.
    if (size_t(id) >= instanceIndex.size())
        instanceIndex.resize(size_t(id) + 1, -1);
    instanceIndex[id] = index;
}

std::string JoystickGUIDString(int index) {
    // at() throws std::out_of_range for an index without a record; -1 from a failed lookup becomes
    // a huge unsigned index and throws too.
    return GuidString(joysticks.at(index).guid);
}

std::string JoystickName(int index) {
    return joysticks.at(index).name;
}

void SaveJoystickConfig(int index, IniConfig* config) {
    if (index < 0 || size_t(index) >= joysticks.size())
        return;
    const JoystickInfo& record = joysticks[index];
    const std::string section = sectionPrefix + GuidString(record.guid);
    config->SetString(section, "Name", record.name);
    for (size_t j = 0; j < record.axes.size(); j++) {
        const JoystickAxisState& axis = record.axes[j];
        // Written in the form ParseJoystickAxisConfig reads: deadzone 0.1, curve 2 and zeroToOne
        // give "DZ0.10 CV2.00 Half". Two decimals are kept, so 0.123 comes back as 0.12.
        config->SetString(
            section, "Axis" + std::to_string(j),
            fmt::format("DZ{:.2f} CV{:.2f}{}", axis.deadzone, axis.curve, axis.zeroToOne ? " Half" : ""));
    }
}

void LoadJoysticks(IniConfig* config) {
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    Log::InfoPrintf("Initializing joystick subsystem.\n");

    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; i++) {
        SDL_Joystick* device = SDL_JoystickOpen(i);
        if (!device) {
            Log::WarningPrintf("SDL_JoystickOpen(%i): %s\n", i, SDL_GetError());
            continue;
        }
        // Opening an open device gives its handle again: keep its record.
        auto known = std::find_if(joysticks.begin(), joysticks.end(),
                                  [device](const JoystickInfo& r) { return r.joystick == device; });
        if (known != joysticks.end()) {
            // Opening an open device again raises its reference count, so this close only takes
            // back the extra open.
            SDL_JoystickClose(device);
            continue;
        }
        SetJoystickInstanceIndex(SDL_JoystickInstanceID(device), int(joysticks.size()));
        joysticks.emplace_back(device, config);
    }

    // The constructor has already read the stored settings, so this writes them back and adds the
    // defaults of axes without an entry.
    for (size_t i = 0; i < joysticks.size(); i++)
        SaveJoystickConfig(int(i), config);
    config->Save();

    std::vector<std::string> guidTexts;
    for (const auto& [section, keys] : config->Sections()) {
        if (section.rfind(sectionPrefix, 0) == 0)
            guidTexts.push_back(section.substr(sectionPrefix.size()));
    }
    for (const std::string& guidText : guidTexts) {
        if (JoystickFromGUIDString(guidText.c_str()) < 0)
            AddAbsentJoystick(guidText, config);
    }
}

void HandleJoystickEvent(const SDL_Event& event, IniConfig* config) {
    switch (event.type) {
    case SDL_JOYAXISMOTION: {
        JoystickInfo* record = ConnectedRecord(event.jaxis.which);
        // A device may come back with more axes than its record has.
        if (!record || event.jaxis.axis >= record->axes.size())
            return;
        // SDL's range is lopsided: -32768 is set to -1 by hand, since dividing it by 32767 would
        // fall just below -1.
        const float x = event.jaxis.value == -32768 ? -1.0f : event.jaxis.value / 32767.0f;
        JoystickAxisState& axis = record->axes[event.jaxis.axis];
        // Half-axis mode maps a rest position of -1 to 0 and full travel at 1 to 1, with the
        // middle at 0.5. Otherwise the sign is flipped, so a stick pushed up, which SDL reports as
        // negative, gives a positive value.
        if (axis.zeroToOne)
            axis.value = JoystickAxisResponse(axis, std::fabs((x + 1.0f) * 0.5f));
        else
            axis.value = JoystickAxisResponse(axis, -x);
        return;
    }
    case SDL_JOYHATMOTION: {
        JoystickInfo* record = ConnectedRecord(event.jhat.which);
        if (record && event.jhat.hat < record->hats.size())
            record->hats[event.jhat.hat] = event.jhat.value;
        return;
    }
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
        JoystickInfo* record = ConnectedRecord(event.jbutton.which);
        if (record && event.jbutton.button < record->buttons.size())
            record->buttons[event.jbutton.button] = event.jbutton.state == SDL_PRESSED;
        return;
    }
    case SDL_JOYDEVICEADDED:
        // For this event SDL puts a device index in which, not the instance id that the other
        // joystick events carry.
        OpenAddedDevice(event.jdevice.which, config);
        return;
    case SDL_JOYDEVICEREMOVED: {
        // The handle stays open and the record keeps its state.
        if (JoystickInfo* record = ConnectedRecord(event.jdevice.which))
            record->joystick = nullptr;
        return;
    }
    default:
        return;
    }
}

void ResetJoystickState() {
    for (JoystickInfo& record : joysticks) {
        std::fill(record.buttons.begin(), record.buttons.end(), false);
        std::fill(record.hats.begin(), record.hats.end(), 0);
        for (JoystickAxisState& axis : record.axes)
            axis.value = 0.0f;
    }
}

// Cuts the dead zone, stretches the rest to start at 0, bends it by curve and puts the sign back.
// With deadzone 0.2, x 0.6 gives t 0.5; curve 2 then yields 0.25, curve 0.5 yields 0.75 and curve
// 1 leaves 0.5. A curve of 0 enters no branch and gives 0 throughout.
float JoystickAxisResponse(const JoystickAxisState& state, float x) {
    const float sign = x < 0.0f ? -1.0f : 1.0f;
    const float a = std::fabs(x);
    // A dead zone of 1 or more leaves no live range at all; a negative one
    // counts as none.
    const float deadzone = std::max(state.deadzone, 0.0f);
    if (a < deadzone || deadzone >= 1.0f)
        return 0.0f;
    const float t = (1.0f / (1.0f - deadzone)) * (a - deadzone);

    const float c = state.curve;
    float r = 0.0f;
    if (c >= 1.0f) {
        r = float(std::pow(double(t), double(c)));
    } else if (c > 0.0f) {
        const float exponent = 1.0f / c;
        r = 1.0f - float(std::pow(double(1.0f - t), double(exponent)));
    } else if (c < 0.0f) {
        // A negative curve bends both halves around the middle, with -curve as exponent: for -2, t
        // 0.25 gives 0.125, 0.5 stays 0.5 and 0.75 gives 0.875.
        const float u = 2.0f * t;
        if (u < 1.0f) {
            r = float(std::pow(double(u), double(-c))) * 0.5f;
        } else {
            const float w = 2.0f * (t - 0.5f);
            r = (1.0f - float(std::pow(double(1.0f - w), double(-c)))) * 0.5f + 0.5f;
        }
    }
    return sign * r;
}

void ParseJoystickAxisConfig(std::string_view text, JoystickAxisState& state) {
    static const std::regex responseRe("DZ([\\d\\.]+)\\s*(?:CV(-?[\\d\\.]+))?\\s*(Half)?",
                                       std::regex::ECMAScript | std::regex::icase);
    // Reset even when the text turns out unusable; the settings themselves then stay as they were.
    state.value = 0.0f;
    std::cmatch m;
    if (!std::regex_search(text.data(), text.data() + text.size(), m, responseRe))
        return;

    auto deadzone = LeadingNumber<float>(std::string_view(m[1].first, m[1].length()));
    // A missing CV part means curve 1 and a missing Half means the full axis: "DZ0.15" gives
    // deadzone 0.15, curve 1 and zeroToOne false.
    std::optional<float> curve = 1.0f;
    if (m[2].matched)
        curve = LeadingNumber<float>(std::string_view(m[2].first, m[2].length()));
    if (!deadzone || !curve) {
        // A number that is no number (".") or too large keeps the old settings.
        Log::Warning("Ignoring joystick axis setting with a bad number: '{}'", text);
        return;
    }
    state.deadzone = *deadzone;
    state.curve = *curve;
    state.zeroToOne = m[3].matched;
}

} // namespace Input
