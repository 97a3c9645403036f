/*
 * Checks the reading of a signed feed without any network: a body, a signature text and a key go
 * in, and a feed or an error comes out. Signatures come from a key pair made afresh with
 * libsodium, so the good case and the spoiled ones start from the same valid signature. The last
 * test covers the Base64 decoding of key texts alone.
 */
#include "ui/update/feed_signature.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include "base/base64.h"

namespace qm::ui::update {
namespace {

// The signature covers these exact bytes, including the line break and the spaces inside the raw
// string.
constexpr std::string_view kFeed =
    R"({"product": "Quillmere", "version": "1.4.0", "released": true, "date": "2026-03-01",
        "page": "https://example.test/1.4.0"})";

/// The eight points of small order, as encoded.
Bytes small_order_point(int index) {
  static constexpr std::string_view kPoints[] = {
      "0100000000000000000000000000000000000000000000000000000000000000",
      "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
      "0000000000000000000000000000000000000000000000000000000000000000",
      "0000000000000000000000000000000000000000000000000000000000000080",
      "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a",
      "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac03fa",
      "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05",
      "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc85",
  };
  Bytes bytes(kKeyBytes);
  for (std::size_t i = 0; i < kKeyBytes; ++i) {
    bytes[i] = static_cast<std::uint8_t>(std::stoi(std::string(kPoints[index].substr(2 * i, 2)), nullptr, 16));
  }
  return bytes;
}

// Each object has a key pair of its own, so a second `Signer()` gives a well-formed key that does
// not match the first one's signatures.
struct Signer {
  Bytes public_key = Bytes(crypto_sign_PUBLICKEYBYTES);
  Bytes secret_key = Bytes(crypto_sign_SECRETKEYBYTES);

  Signer() {
    // `sodium_init` returns 1 when the library is already set up, as with a second Signer, so only
    // a negative value is a failure.
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(public_key.data(), secret_key.data());
  }

  Bytes sign(std::string_view body) const {
    Bytes signature(crypto_sign_BYTES);
    crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(body.data()), body.size(),
                         secret_key.data());
    return signature;
  }

  /// A signature file as a maker might write it: a comment, carriage returns, the Base64 over two lines.
  std::string signature_text(std::string_view body) const {
    // The 64 signature bytes become 88 characters, split below into 40 and 48.
    const std::string base64 = base64_encode(sign(body));
    return "# signed for the test\r\n\r\n  " + base64.substr(0, 40) + "\r\n" + base64.substr(40) + "\r\n";
  }
};

std::string result_text(const Result<Feed, FeedError>& feed) { return feed ? "read" : feed_error_text(feed.error()); }

TEST(FeedSignature, ReadsOnlyTheBodyThatWasSigned) {
  const Signer signer;
  const std::string signature = signer.signature_text(kFeed);
  EXPECT_EQ(result_text(read_release_feed(kFeed, signature, signer.public_key)), "read");

  std::string changed(kFeed);
  // Turns the version into 2.4.0. The body is still valid JSON, so nothing but the signature can
  // refuse it.
  changed[changed.find("1.4.0")] = '2';
  EXPECT_EQ(result_text(read_release_feed(changed, signature, signer.public_key)),
            "the release feed's signature does not verify");
  EXPECT_EQ(result_text(read_release_feed(kFeed, signature, Signer().public_key)),
            "the release feed's signature does not verify");
}

TEST(FeedSignature, RefusesWhatIsNotASignature) {
  const Signer signer;
  const std::string base64 = base64_encode(signer.sign(kFeed));
  // 63 bytes encode to 84 characters without padding, so this text decodes well and fails only for
  // its length.
  const std::string short_one = base64_encode(ByteView(signer.sign(kFeed)).first(63));
  // In order: no text, one character replaced by "*" at the same length, a signature one byte
  // short, more Base64 after the padding, and a text of 4097 characters. All give the same error
  // as a wrong signature.
  for (const std::string& text : {std::string(), base64.substr(0, 84) + "*" + base64.substr(85), short_one,
                                  base64 + "AAAA", std::string(4097, 'A')}) {
    EXPECT_EQ(result_text(read_release_feed(kFeed, text, signer.public_key)),
              "the release feed's signature does not verify")
        << text;
  }
  // The signature itself is good here, so the missing key is the sole reason for the refusal.
  EXPECT_EQ(result_text(read_release_feed(kFeed, base64, std::nullopt)), "this build has no update key");
  // The signature does not fit these blanks either, yet the size is what gets reported, so it is
  // checked first.
  EXPECT_EQ(result_text(read_release_feed(std::string(kMaxFeedBytes + 1, ' '), base64, signer.public_key)),
            "the release feed is too large");
}

TEST(FeedSignature, RefusesSmallOrderPoints) {
  const Signer signer;
  // With R and the key both the identity and S zero the standard equation holds; only the strict check refuses it.
  Bytes forged = small_order_point(0);
  // Adds 32 zero bytes behind the point, which become S.
  forged.resize(kSignatureBytes);
  for (int point = 0; point < 8; ++point) {
    EXPECT_EQ(result_text(read_release_feed(kFeed, base64_encode(forged), small_order_point(point))),
              "the release feed's signature does not verify")
        << point;
    // The other half of the check: a real key and a real S, with only R replaced by the point.
    Bytes small_r = signer.sign(kFeed);
    const Bytes r = small_order_point(point);
    std::copy(r.begin(), r.end(), small_r.begin());
    EXPECT_EQ(result_text(read_release_feed(kFeed, base64_encode(small_r), signer.public_key)),
              "the release feed's signature does not verify")
        << point;
  }
}

TEST(KeyText, DecodesStrictBase64AfterTheComments) {
  // Four characters give three bytes: "AAEC" is 0, 1, 2. In the next case the line break and the
  // blank drop out, and "AAE=" gives 0, 1.
  EXPECT_EQ(decode_key_text("# key\n# of the maker\nAAEC\n"), (Bytes{0, 1, 2}));
  EXPECT_EQ(decode_key_text("AA\r\n E=\n"), (Bytes{0, 1}));
  EXPECT_EQ(decode_key_text("AA==\n"), (Bytes{0}));
  // Refused in turn: missing padding, too much padding, a character after the padding, the URL
  // alphabet, a data prefix, and a "#" behind the Base64, which does not start a comment there.
  for (const std::string_view bad : {"AAE", "A===", "AA=A", "AA-_", "data:;base64,AAEC", "AAEC#"}) {
    EXPECT_FALSE(decode_key_text(bad)) << bad;
  }
}

}  // namespace
}  // namespace qm::ui::update
