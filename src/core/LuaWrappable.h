#pragma once

// Common root of every engine object that can be handed to scripts. Script
// wrappers keep a LuaWrappable pointer and cast it to the class they want.
class LuaWrappable {
public:
    virtual ~LuaWrappable() = default;
};
