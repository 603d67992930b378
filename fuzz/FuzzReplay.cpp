// The main of a libFuzzer target built in the test flavour, where it runs as
// a ctest test under the test flavour's sanitizers: the target's entry
// function over every file of the seed folders (or files) named, in name
// order, and then over a fixed number of inputs of a fixed-seed generator,
// the same on every run.
//   <target> [-generated=N] [-max_len=N] [seed folder or file]...
// LLVMFuzzerInitialize runs first, as libFuzzer runs it (it may write the
// seeds), and FuzzReplayEnd, when the target has one, last. Fails (non-zero
// status) when a path cannot be read; a finding ends it as it would end the
// fuzzer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Called after the last input, where a target ends what its initialisation
// started (libFuzzer has no such call: its runs end with exit).
extern "C" void FuzzReplayEnd() __attribute__((weak));

namespace {

void RunInput(const std::string& bytes) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

bool RunFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    RunInput(std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()));
    return true;
}

bool RunSeeds(const std::filesystem::path& path) {
    if (!std::filesystem::is_directory(path))
        return RunFile(path);
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files)
        if (!RunFile(file))
            return false;
    return true;
}

unsigned long Option(const std::string& argument, const std::string& name, unsigned long value) {
    const std::string prefix = "-" + name + "=";
    return argument.compare(0, prefix.size(), prefix) == 0 ? std::stoul(argument.substr(prefix.size()))
                                                           : value;
}

} // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    unsigned long generated = 0, maxLength = 256;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument[0] == '-') {
            generated = Option(argument, "generated", generated);
            maxLength = std::max(1ul, Option(argument, "max_len", maxLength));
        } else if (!RunSeeds(argument)) {
            std::fprintf(stderr, "cannot read the seed input %s\n", argv[i]);
            return 1;
        }
    }
    std::mt19937 random(20240611);
    for (unsigned long i = 0; i < generated; ++i) {
        std::string bytes(random() % (maxLength + 1), '\0');
        for (char& c : bytes)
            c = char(random());
        RunInput(bytes);
    }
    std::printf("%lu generated inputs run\n", generated);
    if (FuzzReplayEnd)
        FuzzReplayEnd();
    return 0;
}
