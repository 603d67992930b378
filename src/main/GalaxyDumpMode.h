#pragma once

#include <map>
#include <string>

struct CommandLine;

// The galaxy-dump mode: starts the application headless, writes the text dump
// of the sectors around the centre to the file ("-" for standard output) and
// shuts down. Answers the exit status: 0, or 1 when the output could not be
// opened or written.
int RunGalaxyDump(const CommandLine& commandLine);
