// Tokenizing a 1 MB definition text, and the same text's numbers read by the
// tokenizer and by strtof.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/ConfigParser.h"

using Config::Parser;

namespace {

// Builds whole records until the text reaches 1 MB, so it ends slightly above that. The counter is
// glued to the digits before it to vary their length: n = 5 gives 0.85 and 5.5e-1, n = 12 gives
// 0.812 and 12.5e-1.
std::string DefinitionText() {
    std::string text;
    unsigned n = 0;
    while (text.size() < (1u << 20)) {
        ++n;
        text += "material \"hull_" + std::to_string(n) + "\" {\n";
        text += "    diffuse 0.8" + std::to_string(n % 97) + " 0.75 -0.125 1.0\n";
        text += "    specular 0.35 0.35 " + std::to_string(n % 13) + ".5e-1 # glossy\n";
        text += "    shininess " + std::to_string(n % 200) + "\n    emissive 0 0 0\n}\n";
        text += "lod " + std::to_string(100 * n) + " { mesh 'parts/hull.obj' scale -1.5e2 }\n";
    }
    return text;
}

const std::string& Text() {
    // Built on first use and kept until the program ends, so every benchmark reads the same text.
    static const std::string text = DefinitionText();
    return text;
}

// The texts of the number tokens, in order.
const std::vector<std::string>& Numbers() {
    static const std::vector<std::string> numbers = [] {
        std::vector<std::string> out;
        Parser parser;
        // The text holds "# glossy" remarks, so the comment character is set before any token is
        // read.
        parser.commentChar = '#';
        parser.Init(Text());
        for (Parser::Token t = parser.Next(); t.type != Parser::Token::Eof; t = parser.Next())
            if (t.type == Parser::Token::Number)
                out.emplace_back(t.text);
        return out;
    }();
    return numbers;
}

void BM_TokenizeDefinitionText(benchmark::State& state) {
    const std::string& text = Text();
    size_t tokens = 0;
    for (auto _ : state) {
        // A new parser for each round starts at the beginning of the text again; its set-up is
        // part of the measured time.
        Parser parser;
        parser.commentChar = '#';
        parser.Init(text);
        size_t count = 0;
        for (Parser::Token t = parser.Next(); t.type != Parser::Token::Eof; t = parser.Next())
            ++count;
        // Adds up over all rounds, so the item count below is not multiplied by the iterations,
        // while the byte count is.
        tokens += count;
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(int64_t(tokens));
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
}
BENCHMARK(BM_TokenizeDefinitionText);

void BM_NumbersByTokenizer(benchmark::State& state) {
    const std::vector<std::string>& numbers = Numbers();
    Parser parser;
    for (auto _ : state) {
        float sum = 0;
        for (const std::string& n : numbers) {
            Parser::Token token;
            // Calls the tokenizer directly on one number's text, without Init or Next, so finding
            // the tokens in the document is left out of the time.
            Parser::DefaultTokenizer(parser, n, token);
            sum += token.number;
        }
        // Using the sum keeps the compiler from dropping the conversions as unused work.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * numbers.size()));
}
BENCHMARK(BM_NumbersByTokenizer);

void BM_NumbersByStrtof(benchmark::State& state) {
    const std::vector<std::string>& numbers = Numbers();
    for (auto _ : state) {
        float sum = 0;
        // The numbers are stored as std::string because strtof reads up to a terminating null.
        for (const std::string& n : numbers)
            sum += std::strtof(n.c_str(), nullptr);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * numbers.size()));
}
BENCHMARK(BM_NumbersByStrtof);

} // namespace
