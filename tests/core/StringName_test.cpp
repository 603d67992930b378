#include "core/StringName.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {
// Runs f on a new thread, so it sees a fresh intern table of its own.
template <typename F>
void OnFreshThread(F f) {
    std::thread(f).join();
}
} // namespace

TEST(StringName, HashIsFnv1a) {
    // Reference hashes from a Python FNV-1a script.
    struct Case {
        const char* text;
        uint32_t hash;
    };
    const Case cases[] = {
        {"a", 0xe40c292c},
        {"abc", 0x1a47e90b},
        {"0123456789abcde", 0x06bb3989},
        {"0123456789abcdef", 0x87bc333d},
        {"PropertyName_LongerThan15", 0x12025954},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringName::Hash(c.text), c.hash) << c.text;
        const StringName n(c.text);
        EXPECT_EQ(n.hash(), c.hash);
        EXPECT_EQ(n.sv(), c.text);
        EXPECT_STREQ(n.c_str(), c.text);
    }
    const StringName empty("");
    EXPECT_EQ(empty.hash(), 0u);
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_STREQ(empty.c_str(), "");
    EXPECT_EQ(StringName("some other text", 1234).hash(), 1234u); // a given hash is kept
}

TEST(StringName, ShortNamesInlineLongNamesShareOneBuffer) {
    OnFreshThread([] {
        auto& table = StringName::GetInternTable();
        {
            const StringName a("0123456789abcde"); // 15 bytes
            EXPECT_EQ(table.Count(), 0u);
            EXPECT_EQ(a.GetSharedCount(), 0);

            StringName b("0123456789abcdef"); // 16 bytes
            EXPECT_EQ(table.Count(), 1u);
            EXPECT_EQ(b.GetSharedCount(), 1);
            StringName c(std::string("0123456789abcdef"));
            EXPECT_EQ(c.c_str(), b.c_str());
            EXPECT_EQ(b.GetSharedCount(), 2);

            b = b; // self-assignment keeps the count
            EXPECT_EQ(c.GetSharedCount(), 2);
            StringName d = std::move(b);
            EXPECT_TRUE(b.empty());
            EXPECT_EQ(d.GetSharedCount(), 2);
            b = d;
            EXPECT_EQ(d.GetSharedCount(), 3);
            b.Release();
            EXPECT_EQ(d.GetSharedCount(), 2);

            table.Sweep(true); // still referenced: kept
            EXPECT_EQ(table.Count(), 1u);
        }
        table.Sweep(true);
        EXPECT_EQ(table.Count(), 0u);
        // A new name with the same text makes a fresh entry.
        const StringName again("0123456789abcdef");
        EXPECT_EQ(again.GetSharedCount(), 1);
        EXPECT_EQ(table.Count(), 1u);
    });
}

TEST(StringName, CollidingLongTextsKeepTheirOwnCharacters) {
    // Both hash to 0xe3c37724 (found with a Python birthday search; checked
    // by vector_hash_model.py beside this file).
    const char* first = "collision_name_399890";
    const char* second = "collision_name_1007040";
    ASSERT_EQ(StringName::Hash(first), 0xe3c37724u);
    ASSERT_EQ(StringName::Hash(second), 0xe3c37724u);
    OnFreshThread([&] {
        const StringName a(first);
        const StringName b(second);
        EXPECT_STREQ(a.c_str(), first);
        EXPECT_STREQ(b.c_str(), second);
        EXPECT_FALSE(a == b);
        EXPECT_TRUE(a == StringName(first));
        EXPECT_TRUE(b == StringName(second));
        EXPECT_EQ(StringName::GetInternTable().Count(), 1u); // one entry per hash
    });
}

TEST(StringName, TableGrowsAfter14746Entries) {
    OnFreshThread([] {
        auto& table = StringName::GetInternTable();
        std::vector<StringName> names;
        names.reserve(14747);
        for (int i = 0; i < 14746; ++i)
            names.emplace_back("a long enough name " + std::to_string(i));
        EXPECT_EQ(table.Count(), 14746u);
        EXPECT_EQ(table.Capacity(), 16384u);
        names.emplace_back("one more long name");
        EXPECT_EQ(table.Capacity(), 32768u);
        EXPECT_EQ(table.Count(), 14747u);
        // Every name is still found after the rehash: a copy shares its buffer.
        for (size_t i = 0; i < names.size(); i += 997) {
            const StringName again(std::string(names[i].sv()));
            EXPECT_EQ(again.c_str(), names[i].c_str());
        }
        names.clear();
        table.Sweep(true);
        // Entries shifted back into slots already passed wait for a later sweep.
        for (int i = 0; i < 4 && table.Count() != 0; ++i)
            table.Sweep(true);
        EXPECT_EQ(table.Count(), 0u);
    });
}
