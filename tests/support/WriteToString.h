#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

// What a writer to a FILE* writes, as text.
inline std::string WriteToString(const std::function<void(FILE*)>& write) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&buffer, &size);
    write(f);
    fclose(f);
    std::string out(buffer, size);
    free(buffer);
    return out;
}
