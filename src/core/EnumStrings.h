#pragma once

// Both directions between the values of the engine's enums and their names
// (the tables in core/EnumTables.h), for scripts, dumps and messages.
namespace EnumStrings {

// Builds the lookups; called once at start-up before any lookup. Calling it
// again changes nothing.
void Init();

// The name of `value` in the enum `enumName`, or null when the enum or the
// value has no entry. The text lives for the whole run.
const char* GetString(const char* enumName, int value);

// The value of `name` (case-sensitive) in the enum `enumName`, or -1 when the
// enum or the name has no entry (no entry has the value -1).
int GetValue(const char* enumName, const char* name);

} // namespace EnumStrings
