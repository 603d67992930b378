#include "core/Compression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <vector>

#include <zlib.h>

#include "../support/ByteString.h"
#include "../support/TempFolder.h"

namespace {

// Save-like text: repetitive but not trivially so.
std::string SampleText(size_t size) {
    std::string out;
    uint32_t x = 12345;
    while (out.size() < size) {
        x = x * 1103515245 + 12345;
        out += "{\"body\":" + std::to_string(x % 1000) + ",\"name\":\"ship" + std::to_string((x >> 8) % 97) +
               "\"}";
    }
    out.resize(size);
    return out;
}

void RunShell(const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::string Decompress(const std::string& member) {
    return gzip::DecompressGZip(member.data(), member.size());
}

// The payload as the streaming reader gives it, read in pieces of that size.
std::string ReadInPieces(const std::string& member, size_t piece, size_t limit = UINT32_MAX) {
    gzip::GZipReader reader(member.data(), member.size(), limit);
    std::string out, buffer(piece, '\0');
    while (const size_t got = reader.Read(buffer.data(), piece))
        out.append(buffer, 0, got);
    return out;
}

// The largest block operator new handed out on this thread while a probe was
// open: shows how much a call allocated for its result, whatever it did
// before throwing. zlib allocates its own state with malloc, unseen here.
thread_local bool probing = false;
thread_local size_t largestAllocation = 0;

struct AllocationProbe {
    AllocationProbe() {
        largestAllocation = 0;
        probing = true;
    }
    ~AllocationProbe() { probing = false; }
    size_t Largest() const { return largestAllocation; }
};

void* Allocate(size_t size) {
    if (probing)
        largestAllocation = std::max(largestAllocation, size);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

// Every unaligned form is replaced, so that no block goes from one allocator
// to the other's delete.
void* operator new(size_t size) {
    return Allocate(size);
}
void* operator new[](size_t size) {
    return Allocate(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

// Header CRC-16 and payload CRC-32 values computed independently with a
// bitwise CRC-32 (reflected polynomial 0xEDB88320) in Python:
// gzip_crc_model.py beside this file.
TEST(GZip, WritesTheMemberLayoutExactly) {
    const std::string empty = gzip::CompressGZip("", "save.json");
    const std::string header =
        Bytes({0x1f, 0x8b, 0x08, 0x0a, 0, 0, 0, 0, 0, 0xff}) + "save.json" + Bytes({0, 0xcf, 0x7f});
    ASSERT_GT(empty.size(), header.size() + 8);
    EXPECT_EQ(empty.substr(0, header.size()), header);
    EXPECT_EQ(empty.substr(empty.size() - 8), std::string(8, '\0'));
    EXPECT_EQ(Decompress(empty), "");

    const std::string hello = gzip::CompressGZip("hello", "_quicksave.json");
    EXPECT_EQ(hello.substr(10 + 16, 2), Bytes({0x7d, 0xaf}));
    EXPECT_EQ(hello.substr(hello.size() - 8), Bytes({0x86, 0xa6, 0x10, 0x36, 5, 0, 0, 0}));
    EXPECT_EQ(Decompress(hello), "hello");

    const std::string text = SampleText(300000);
    const std::string member = gzip::CompressGZip(text, "big.json");
    EXPECT_LT(member.size(), text.size() / 3);
    EXPECT_EQ(Decompress(member), text);
}

// The member written piece by piece is the one a single deflate call over
// the whole payload gives (how saves were compressed before they were
// streamed), however the payload is split: saves stay byte for byte alike.
TEST(GZip, WriterOutputDoesNotDependOnHowThePayloadIsSplit) {
    // Text that compresses well, then noise that does not: the member spans
    // several of the writer's 64 KiB output chunks.
    std::string payload = SampleText(300000);
    uint32_t x = 99;
    for (int i = 0; i < 200000; ++i) {
        x = x * 1664525 + 1013904223;
        payload += char(x >> 24);
    }
    z_stream stream{};
    ASSERT_EQ(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY),
              Z_OK);
    std::string deflated(deflateBound(&stream, uLong(payload.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(payload.data());
    stream.avail_in = uInt(payload.size());
    stream.next_out = reinterpret_cast<Bytef*>(deflated.data());
    stream.avail_out = uInt(deflated.size());
    ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    deflated.resize(stream.total_out);
    deflateEnd(&stream);
    const uint32_t crc =
        uint32_t(crc32(0, reinterpret_cast<const Bytef*>(payload.data()), uInt(payload.size())));
    std::string expected = Bytes({0x1f, 0x8b, 0x08, 0x0a, 0, 0, 0, 0, 0, 0xff}) + "save.json" +
                           Bytes({0, 0xcf, 0x7f}) + deflated;
    for (const uint32_t value : {crc, uint32_t(payload.size())})
        for (int i = 0; i < 4; ++i)
            expected += char((value >> (8 * i)) & 0xff);
    ASSERT_GT(expected.size(), 3u * 65536);

    for (const size_t piece : {size_t(1), size_t(7), size_t(4093), size_t(65536), payload.size()}) {
        std::string member;
        size_t largestChunk = 0;
        gzip::GZipWriter writer("save.json", [&](std::string_view chunk) {
            member.append(chunk);
            largestChunk = std::max(largestChunk, chunk.size());
        });
        for (size_t at = 0; at < payload.size(); at += piece)
            writer.Write(payload.data() + at, std::min(piece, payload.size() - at));
        writer.Finish();
        EXPECT_EQ(member, expected) << "pieces of " << piece;
        EXPECT_LE(largestChunk, 65536u) << "pieces of " << piece;
    }
    EXPECT_EQ(gzip::CompressGZip(payload, "save.json"), expected);
}

TEST(GZip, IsGZipNeedsEighteenBytes) {
    const std::string magic17 = Bytes({0x1f, 0x8b}) + std::string(15, 'x');
    EXPECT_FALSE(gzip::IsGZip(magic17.data(), magic17.size()));
    EXPECT_TRUE(gzip::IsGZip((magic17 + "x").data(), 18));
    EXPECT_FALSE(gzip::IsGZip(std::string(18, 'x').data(), 18));
}

TEST(GZip, TheGzipToolReadsOursAndWeReadItsMembers) {
    TempFolder folder;
    const std::string text = SampleText(100000);
    folder.Write("ours.gz", gzip::CompressGZip(text, "my save.json"));
    const std::string dir = folder.Path().string();
    // -N restores the stored name.
    RunShell("cd '" + dir + "' && gzip -dN ours.gz");
    EXPECT_EQ(folder.Read("my save.json"), text);

    folder.Write("plain", text);
    RunShell("cd '" + dir + "' && gzip -9 -c plain > plain.gz && gzip -n -c plain > noname.gz");
    for (const std::string name : {"plain.gz", "noname.gz"}) {
        const std::string member = folder.Read(name);
        ASSERT_TRUE(gzip::IsGZip(member.data(), member.size()));
        EXPECT_EQ(gzip::DecompressDeflateOrGZip(member.data(), member.size(), text.size()), text) << name;
    }

    // The same member given FEXTRA and FCOMMENT fields and no name.
    std::string member = folder.Read("noname.gz");
    member[3] = char(0x04 | 0x10);
    member.insert(10, Bytes({3, 0}) + "abc" + "a comment" + Bytes({0}));
    EXPECT_EQ(Decompress(member), text);
}

TEST(GZip, DamagedMembersThrow) {
    const std::string good = gzip::CompressGZip(SampleText(5000), "s.json");
    const size_t nameEnd = 10 + 6 + 1;
    struct Damage {
        const char* what;
        std::string member;
    };
    auto with = [&](size_t at, char value) {
        std::string m = good;
        m[at] = value;
        return m;
    };
    std::string noTerminator = good;
    noTerminator[3] = 0x08;
    for (size_t i = 10; i < noTerminator.size(); ++i)
        if (noTerminator[i] == 0)
            noTerminator[i] = 'x';
    std::string longExtra = good;
    longExtra[3] = 0x04;
    longExtra[10] = char(0xff);
    longExtra[11] = char(0xff);
    const Damage cases[] = {
        {"method", with(2, 7)},
        {"reserved flag", with(3, char(0x0a | 0x20))},
        {"header byte under its CRC", with(9, 3)},
        {"name terminator missing", noTerminator},
        {"extra field runs into the trailer", longExtra},
        {"payload CRC", with(good.size() - 8, char(good[good.size() - 8] ^ 1))},
        {"recorded length", with(good.size() - 4, char(good[good.size() - 4] ^ 1))},
        {"deflate data", with(nameEnd + 2 + 3, char(good[nameEnd + 5] ^ 0x55))},
        {"cut short", good.substr(0, good.size() - 30)},
        {"two different members", good + gzip::CompressGZip("other", "o.json")},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(Decompress(c.member), gzip::DecompressionFailedException) << c.what;
        EXPECT_THROW(ReadInPieces(c.member, 4096), gzip::DecompressionFailedException) << c.what;
    }

    // Two members with the same payload pass: the first one's data is checked
    // against the last trailer.
    const std::string twice = gzip::CompressGZip("same", "a") + gzip::CompressGZip("same", "b");
    EXPECT_EQ(Decompress(twice), "same");
    EXPECT_EQ(ReadInPieces(twice, 4096), "same");
}

TEST(GZip, TheReaderGivesThePayloadInPiecesWithoutHoldingIt) {
    const std::string text = SampleText(300000);
    const std::string member = gzip::CompressGZip(text, "s.json");
    for (const size_t piece : {size_t(1), size_t(7), size_t(65536), size_t(1) << 20})
        EXPECT_EQ(ReadInPieces(member, piece), text) << piece;
    EXPECT_EQ(ReadInPieces(gzip::CompressGZip("", "e.json"), 16), "");
    // The limit holds as for a whole decompression.
    EXPECT_THROW(ReadInPieces(member, 4096, text.size() - 1), gzip::DecompressionFailedException);

    // 16 MB read a piece at a time take no room of their size.
    const std::string zeros = gzip::CompressGZip(std::string(16 << 20, '\0'), "zeros");
    AllocationProbe probe;
    gzip::GZipReader reader(zeros.data(), zeros.size());
    std::vector<char> buffer(65536);
    size_t total = 0, nonZero = 0;
    while (const size_t got = reader.Read(buffer.data(), buffer.size())) {
        total += got;
        nonZero +=
            size_t(std::count_if(buffer.begin(), buffer.begin() + long(got), [](char c) { return c; }));
    }
    EXPECT_EQ(total, size_t(16) << 20);
    EXPECT_EQ(nonZero, 0u);
    EXPECT_LE(probe.Largest(), size_t(65536));
}

TEST(GZip, OutputIsBoundedByTheRecordedLength) {
    // 64 MB of zeros deflate to about 64 KB; the trailer claims 1 MB. Inflating
    // stops one byte past the claim: the result never grows beyond it.
    const uint32_t claimed = 1 << 20;
    std::string bomb = gzip::CompressGZip(std::string(64 << 20, '\0'), "bomb");
    for (int i = 0; i < 4; ++i)
        bomb[bomb.size() - 4 + i] = char((claimed >> (8 * i)) & 0xff);
    {
        AllocationProbe probe;
        EXPECT_THROW(Decompress(bomb), gzip::DecompressionFailedException);
        EXPECT_GT(probe.Largest(), 0u);
        EXPECT_LE(probe.Largest(), claimed + 2) << "allocated beyond the recorded length";
    }
    // A claimed length no deflate stream of this size could reach is refused
    // before any room is made for it.
    std::string huge = gzip::CompressGZip("tiny", "t");
    for (size_t i = huge.size() - 4; i < huge.size(); ++i)
        huge[i] = char(0xff);
    {
        AllocationProbe probe;
        EXPECT_THROW(Decompress(huge), gzip::DecompressionFailedException);
        EXPECT_EQ(probe.Largest(), 0u);
    }
    // The probe sees the result's room: a member that fits allocates it.
    const std::string member = gzip::CompressGZip(std::string(claimed, 'a'), "fits");
    AllocationProbe probe;
    EXPECT_EQ(Decompress(member).size(), claimed);
    EXPECT_GE(probe.Largest(), claimed);
    EXPECT_LE(probe.Largest(), claimed + 2);
}

TEST(LZ4, DecodesFramesMadeByTheTool) {
    TempFolder folder;
    const std::string text = SampleText(200000);
    folder.Write("plain", text);
    folder.Write("other", "second frame");
    folder.Write("empty", "");
    const std::string dir = folder.Path().string();
    RunShell("cd '" + dir +
             "' && lz4 -q -c plain > plain.lz4 && lz4 -q -c --content-size plain > sized.lz4 && " +
             "lz4 -q -c other > other.lz4 && lz4 -q -c empty > empty.lz4");

    const std::string frame = folder.Read("plain.lz4");
    ASSERT_TRUE(lz4::IsLZ4(frame.data(), frame.size()));
    EXPECT_EQ(lz4::DecompressLZ4(frame), text);
    EXPECT_EQ(lz4::DecompressLZ4(folder.Read("sized.lz4")), text);
    EXPECT_EQ(lz4::DecompressLZ4(frame + folder.Read("other.lz4")), text);
    EXPECT_EQ(lz4::DecompressLZ4(folder.Read("empty.lz4")), "");
    EXPECT_FALSE(lz4::IsLZ4("\x04\x22\x4d", 3));
    EXPECT_FALSE(lz4::IsLZ4(text.data(), text.size()));
}

TEST(LZ4, BadFramesThrowInsteadOfLooping) {
    TempFolder folder;
    folder.Write("plain", SampleText(200000));
    RunShell("cd '" + folder.Path().string() + "' && lz4 -q -c --content-size plain > sized.lz4");
    const std::string frame = folder.Read("sized.lz4");
    std::string smallerSize = frame;
    smallerSize[6] = char(smallerSize[6] ^ 0x40); // the recorded content size, bytes 6-13
    const std::pair<const char*, std::string> cases[] = {
        {"header only", frame.substr(0, 7)},
        {"cut in the middle", frame.substr(0, frame.size() / 2)},
        {"end mark missing", frame.substr(0, frame.size() - 4)},
        {"not a frame", std::string("\x04\x22\x4d\x18garbage", 11)},
        {"wrong content size", smallerSize},
    };
    for (const auto& [what, input] : cases)
        EXPECT_THROW(lz4::DecompressLZ4(input), lz4::DecompressionFailedException) << what;
}
