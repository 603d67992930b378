#include "core/EnumStrings.h"

#include <map>
#include <string>

#include "core/EnumTables.h"

namespace EnumStrings {

namespace {

// Written only by Init on the main thread during start-up, read-only after.
std::map<std::string, std::map<int, std::string>, std::less<>> namesByValue;
std::map<std::string, std::map<std::string, int, std::less<>>, std::less<>> valuesByName;

} // namespace

void Init() {
    for (const EnumTable* table = EnumTables::all; table->name; ++table) {
        auto& names = namesByValue[table->name];
        auto& values = valuesByName[table->name];
        // The first name of a value and the first value of a name win.
        for (const EnumItem* item = table->items; item->name; ++item) {
            names.try_emplace(item->value, item->name);
            values.try_emplace(item->name, item->value);
        }
    }
}

const char* GetString(const char* enumName, int value) {
    if (!enumName)
        return nullptr;
    const auto table = namesByValue.find(std::string_view(enumName));
    if (table == namesByValue.end())
        return nullptr;
    const auto entry = table->second.find(value);
    return entry == table->second.end() ? nullptr : entry->second.c_str();
}

int GetValue(const char* enumName, const char* name) {
    if (!enumName || !name)
        return -1;
    const auto table = valuesByName.find(std::string_view(enumName));
    if (table == valuesByName.end())
        return -1;
    const auto entry = table->second.find(std::string_view(name));
    return entry == table->second.end() ? -1 : entry->second;
}

} // namespace EnumStrings
