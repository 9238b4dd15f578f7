// The digest of a trace: the standard's test vectors, whole and in pieces.
#include "harness/sha256.h"

#include <gtest/gtest.h>

namespace {

TEST(Sha256, GivesTheStandardsDigestsWholeAndInPieces) {
    struct Vector {
        std::string bytes, digest;
    };
    const Vector vectors[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Vector& v : vectors) {
        SCOPED_TRACE(v.bytes.substr(0, 20));
        EXPECT_EQ(sha256Hex(v.bytes), v.digest);
        // Added in uneven pieces, as trace lines come, and again after a digest is taken.
        Sha256 digest;
        for (int round = 0; round < 2; ++round) {
            for (std::size_t at = 0, n = 1; at < v.bytes.size(); at += n, n = n * 3 + 1) {
                digest.add(std::string_view(v.bytes).substr(at, n));
            }
            EXPECT_EQ(digest.hex(), v.digest) << "round " << round;
        }
    }
}

}  // namespace
