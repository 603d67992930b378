#pragma once

// Raised by save readers for malformed data.
struct SavedGameCorruptException {};
