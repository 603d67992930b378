#pragma once

// Archives made with the zip tool for the zip source's tests.

#include <cstdlib>
#include <string>

#include "../support/TempFolder.h"

// Runs a shell command in the folder.
inline void RunIn(const TempFolder& folder, const std::string& command) {
    const std::string line = "cd '" + folder.Path().string() + "' && " + command;
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
}

// tree.zip: a/b/c.txt, a/b/d.txt and top.txt, without folder entries.
inline void MakeTreeArchive(const TempFolder& folder) {
    folder.Write("src/a/b/c.txt", "c contents");
    folder.Write("src/a/b/d.txt", std::string(5000, 'd'));
    folder.Write("src/top.txt", "top");
    RunIn(folder, "cd src && zip -q -r -D ../tree.zip a top.txt");
}
