/*
 * Tests ImageVault, which seals picture bytes under its key into a four-byte marker, a nonce, the
 * cipher text and a tag, and opens them again. opened passes bytes without the marker through
 * unchanged and gives nullopt for marked bytes that fail to authenticate. picture reads a file
 * through readFileBytes, which refuses anything but regular files within a size limit, and opens
 * the file when a vault is given. The last test runs a Python peer script to check the format in
 * both directions.
 */
#include "core/store/image_vault.h"

#include "support/scratch.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

using quillory::Bytes;
using quillory::ImageVault;

namespace {

// Reads two hex digits per byte; an odd final digit is dropped, and a non-hex pair makes std::stoi
// throw.
Bytes fromHex(const std::string& hex) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// Writes lower-case hex, high nibble first, two digits per byte, so fromHex(toHex(b)) gives b
// back.
std::string toHex(const Bytes& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Copies decoded bytes into a zeroed fixed-size array such as a key or nonce; shorter input leaves
// the tail zero.
template <typename Array>
Array arrayFromHex(const std::string& hex) {
    const Bytes bytes = fromHex(hex);
    Array out{};
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return out;
}

// Builds a vault whose key has every byte set to fill, so vaultOf(7) and vaultOf(8) give a
// wrong-key pair.
ImageVault vaultOf(std::uint8_t fill) {
    ImageVault::Key key;
    key.fill(fill);
    return ImageVault(key);
}

// Deterministic bytes, i*7+3 wrapping at 256; the first byte is 3, so sample data never starts
// with the marker and reads as plain.
Bytes sample(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return bytes;
}

// The stream is a temporary, so it is flushed and closed at the end of this statement, before any
// test reads the file.
void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

// The published AES-256-GCM test cases (no additional data), in our file layout.
TEST(ImageVault, SealsKnownAnswers) {
    struct Case {
        const char* key;
        const char* nonce;
        const char* plain;
        const char* cipherAndTag;
    };
    const Case cases[] = {
        {"0000000000000000000000000000000000000000000000000000000000000000", "000000000000000000000000",
         "", "530f8afbc74536b9a963b4f1c4cb738b"},
        {"0000000000000000000000000000000000000000000000000000000000000000", "000000000000000000000000",
         "00000000000000000000000000000000",
         "cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919"},
        {"feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308", "cafebabefacedbaddecaf888",
         "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255",
         "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015adb094dac5d93471bdec1a502270e3cc6c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        const ImageVault vault(arrayFromHex<ImageVault::Key>(c.key));
        // sealedWithNonce takes the nonce from the caller so the output can be compared byte for
        // byte; sealed picks its own nonce.
        const Bytes sealed = vault.sealedWithNonce(fromHex(c.plain), arrayFromHex<ImageVault::Nonce>(c.nonce));
        // Expected layout: a fixed four-byte prefix, the nonce exactly as given, then the vector's
        // cipher text with its tag appended.
        EXPECT_EQ(toHex(sealed), "424e4b31" + std::string(c.nonce) + c.cipherAndTag);
        EXPECT_EQ(vault.opened(sealed), fromHex(c.plain));
    }
}

TEST(ImageVault, SealsWithAFreshNonceEachTime) {
    const ImageVault vault = vaultOf(7);
    const Bytes plain = sample(1000);
    const Bytes first = vault.sealed(plain);
    const Bytes second = vault.sealed(plain);
    // Sealing adds 32 bytes: a 4-byte marker, a 12-byte nonce (24 hex digits above) and a 16-byte
    // tag (the empty vector's 32 hex digits). So 1000 bytes become 1032, and empty input becomes
    // 32.
    ASSERT_EQ(first.size(), 1032u);
    EXPECT_TRUE(ImageVault::isSealed(first));
    // The same key and text still give different output, so the nonce changes on every call.
    EXPECT_NE(first, second);
    EXPECT_EQ(vault.opened(first), plain);
    EXPECT_EQ(vault.opened(second), plain);

    const Bytes empty = vault.sealed(Bytes{});
    EXPECT_EQ(empty.size(), 32u);
    EXPECT_EQ(vault.opened(empty), Bytes{});
}

TEST(ImageVault, OpensOnlyIntactFilesOfItsKey) {
    const ImageVault vault = vaultOf(7);
    const Bytes plain = sample(100);
    const Bytes sealed = vault.sealed(plain);

    // Unmarked bytes are a plain JPEG and pass unchanged.
    const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3};
    EXPECT_EQ(vault.opened(jpeg), jpeg);
    // Three bytes are too short to be the marker, so they also pass unchanged.
    EXPECT_EQ(vault.opened(Bytes{'B', 'N', 'K'}), (Bytes{'B', 'N', 'K'}));

    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> broken;
    // With 100 bytes sealed, offset 4 is in the nonce, 16 is the first cipher byte, 70 is mid
    // cipher text, and the last byte is in the tag; every flip must fail.
    for (std::size_t at : {std::size_t{4}, std::size_t{16}, std::size_t{70}, sealed.size() - 1}) {
        Bytes flipped = sealed;
        flipped[at] ^= 0x01;
        broken.push_back({"one flipped byte", flipped});
    }
    Bytes tooShort = {'B', 'N', 'K', '1'};
    // 31 bytes in all, one under the 32 bytes of an empty sealing.
    tooShort.resize(4 + 27, 0);
    broken.push_back({"marker and 27 bytes", tooShort});
    broken.push_back({"marker alone", Bytes{'B', 'N', 'K', '1'}});
    broken.push_back({"cut tag", Bytes(sealed.begin(), sealed.end() - 1)});
    for (const Case& c : broken) {
        SCOPED_TRACE(c.what);
        // Marked bytes that do not open give nullopt, never the raw bytes.
        EXPECT_EQ(vault.opened(c.bytes), std::nullopt);
    }
    // An intact file sealed under another key fails the same way.
    EXPECT_EQ(vaultOf(8).opened(sealed), std::nullopt);
}

TEST(ImageVault, RecognisesTheMarker) {
    // Bytes count as sealed when their first four bytes match the marker exactly, case included.
    // Anything may follow, and shorter input never matches.
    const std::pair<Bytes, bool> cases[] = {
        {{}, false},
        {{'B', 'N', 'K'}, false},
        {{'B', 'N', 'K', '1'}, true},
        {{'B', 'N', 'K', '2', 0}, false},
        {{'b', 'N', 'K', '1', 0}, false},
        {{'B', 'N', 'K', '1', 0, 0}, true},
    };
    for (const auto& [bytes, sealed] : cases) EXPECT_EQ(ImageVault::isSealed(bytes), sealed) << toHex(bytes);
}

TEST(ImageVault, ReadsPictureFiles) {
    quillory::testing::TempFolder dir;
    const ImageVault vault = vaultOf(1);
    const Bytes jpeg = sample(300);
    const Bytes sealed = vault.sealed(jpeg);
    writeFile(dir.path() / "plain.jpg", jpeg);
    writeFile(dir.path() / "sealed.jpg", sealed);

    // With a vault, sealed files open and plain files come back as written; with nullopt the
    // stored bytes are returned unopened.
    EXPECT_EQ(ImageVault::picture(dir.path() / "sealed.jpg", vault), jpeg);
    EXPECT_EQ(ImageVault::picture(dir.path() / "plain.jpg", vault), jpeg);
    EXPECT_EQ(ImageVault::picture(dir.path() / "sealed.jpg", std::nullopt), sealed);
    // A wrong key, a missing file and a folder all give nullopt.
    EXPECT_EQ(ImageVault::picture(dir.path() / "sealed.jpg", vaultOf(2)), std::nullopt);
    EXPECT_EQ(ImageVault::picture(dir.path() / "missing.jpg", vault), std::nullopt);
    EXPECT_EQ(ImageVault::picture(dir.path(), vault), std::nullopt);  // a folder
}

// Whatever lies in the folder is read as it is: links are not followed, a FIFO neither blocks
// nor is read, devices and oversized files are refused, and nothing is read past the size.
TEST(ImageVault, ReadsOnlyRegularFilesOfBoundedSize) {
    quillory::testing::TempFolder dir;
    const Bytes jpeg = sample(300);
    writeFile(dir.path() / "plain.jpg", jpeg);
    writeFile(dir.path() / "outside.jpg", jpeg);
    // The first link's target is a readable regular file in this same folder, so refusing it shows
    // that links are refused as such.
    std::filesystem::create_symlink(dir.path() / "outside.jpg", dir.path() / "link-outside.jpg");
    std::filesystem::create_symlink("/dev/zero", dir.path() / "link-zero.jpg");
    // With no writer, an ordinary blocking open for reading would wait; the read must fail
    // instead.
    ASSERT_EQ(::mkfifo((dir.path() / "fifo.jpg").c_str(), 0600), 0);

    struct Case {
        const char* name;
        std::filesystem::path path;
        std::size_t limit;
        std::optional<Bytes> read;
    };
    // The limit is inclusive: the 300-byte file passes at limit 300 and is refused at 299.
    const Case cases[] = {
        {"a regular file", dir.path() / "plain.jpg", quillory::pictureFileLimit, jpeg},
        {"a file at the limit", dir.path() / "plain.jpg", jpeg.size(), jpeg},
        {"a file over the limit", dir.path() / "plain.jpg", jpeg.size() - 1, std::nullopt},
        {"a link to a picture elsewhere", dir.path() / "link-outside.jpg", quillory::pictureFileLimit, std::nullopt},
        {"a link to an endless device", dir.path() / "link-zero.jpg", quillory::pictureFileLimit, std::nullopt},
        {"an endless device", "/dev/zero", quillory::pictureFileLimit, std::nullopt},
        {"a FIFO with no writer", dir.path() / "fifo.jpg", quillory::pictureFileLimit, std::nullopt},
        {"a folder", dir.path(), quillory::pictureFileLimit, std::nullopt},
    };
    for (const Case& row : cases) EXPECT_EQ(quillory::readFileBytes(row.path, row.limit), row.read) << row.name;
}

// Another implementation of the format opens what we seal, and we open what it seals.
TEST(ImageVault, InteroperatesWithPythonCryptography) {
    // The peer script is found under the source folder named by this variable; without it the test
    // fails rather than skips.
    const char* source = std::getenv("QUILLORY_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string peer = std::string(source) + "/tests/vault/aesgcm_peer.py";
    quillory::testing::TempFolder dir;
    const ImageVault vault = vaultOf(0x5A);
    // The key goes to the peer as hex on its command line.
    const std::string keyHex = toHex(Bytes(vault.key().begin(), vault.key().end()));
    const Bytes jpeg = sample(5000);

    writeFile(dir.path() / "ours", vault.sealed(jpeg));
    const std::string open = "/usr/bin/python3 " + peer + " open " + keyHex + " " + (dir.path() / "ours").string();
    FILE* pipe = popen(open.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    // The loop collects the peer's whole standard output in 4096-byte chunks until fread returns
    // 0.
    char buffer[4096];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    // pclose returns the peer's exit status; a nonzero one prints what the peer wrote.
    ASSERT_EQ(pclose(pipe), 0) << output;
    // The peer prints the opened bytes as hex followed by a newline.
    EXPECT_EQ(output, toHex(jpeg) + "\n");

    writeFile(dir.path() / "plain", jpeg);
    const std::string seal = "/usr/bin/python3 " + peer + " seal " + keyHex + " " + (dir.path() / "plain").string() +
                             " " + (dir.path() / "theirs").string();
    ASSERT_EQ(std::system(seal.c_str()), 0);
    const auto theirs = quillory::readFileBytes(dir.path() / "theirs");
    ASSERT_TRUE(theirs);
    // The peer's file carries the same 32-byte overhead, so its layout matches ours.
    EXPECT_EQ(theirs->size(), jpeg.size() + 32);
    EXPECT_EQ(vault.opened(*theirs), jpeg);
    // A key differing by one fill value refuses the peer's file.
    EXPECT_EQ(vaultOf(0x5B).opened(*theirs), std::nullopt);
}
