#pragma once

#include <string>
#include <vector>

#include "LuaTestEnvironment.h"

// Tables of script expressions with their expected text, and of one-line
// scripts with the error each must raise at its own position.
class LuaValueTest : public LuaTest {
protected:
    struct Case {
        const char* expression;
        const char* expected;
    };

    void ExpectValues(const std::vector<Case>& cases) {
        for (const Case& c : cases)
            EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
    }

    // Each script raises an error that carries the script's location and the
    // expected text.
    void ExpectErrors(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            const std::string error = Run(c.expression);
            EXPECT_NE(error.find("test.lua:1: "), std::string::npos) << c.expression << " -> " << error;
            EXPECT_NE(error.find(c.expected), std::string::npos) << c.expression << " -> " << error;
        }
        EXPECT_TRUE(FatalMessages().empty());
    }
};
