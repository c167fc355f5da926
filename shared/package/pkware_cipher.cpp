/*
 * Implements the traditional ZIP stream cipher as three key words that Keys loads from a
 * TPkwareCipher, advances with each plaintext byte and stores back at the end of every call, so
 * successive Encrypt or Decrypt calls continue one stream. The constructor runs the password
 * through the same update; the 12-byte header must pass through the cipher before the entry's
 * data, as Header and DecryptHeader do.
 */
#include "shared/package/pkware_cipher.h"

#include <zlib.h>

#include <random>

namespace vantrel {

namespace {
// zlib's CRC-32 table: the cipher's key schedule is a CRC step.
const z_crc_t* CrcTable() {
  // The function-local static fetches zlib's table once, on first use.
  static const z_crc_t* table = get_crc_table();
  return table;
}

struct Keys {
  uint32_t k0, k1, k2;
  const z_crc_t* crc;

  explicit Keys(const TPkwareCipher::TState& s) : k0(s.keys[0]), k1(s.keys[1]), k2(s.keys[2]), crc(CrcTable()) {}
  TPkwareCipher::TState State() const { return {{k0, k1, k2}}; }

  // The keystream byte depends only on the low 16 bits of k2, with bit 1 forced on.
  uint8_t Mask() const {
    const uint32_t t = (k2 | 2) & 0xFFFF;
    return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
  }
  // Both directions update with the plaintext byte, never the ciphertext, which keeps the two key
  // streams equal.
  void Update(uint8_t plain) {
    k0 = static_cast<uint32_t>(crc[(k0 ^ plain) & 0xFF]) ^ (k0 >> 8);
    k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
    k2 = static_cast<uint32_t>(crc[(k2 ^ (k1 >> 24)) & 0xFF]) ^ (k2 >> 8);
  }
};
}  // namespace

TPkwareCipher::TPkwareCipher(const std::string& password) : state_{{0x12345678u, 0x23456789u, 0x34567890u}} {
  Keys keys(state_);
  for (const char c : password) keys.Update(static_cast<uint8_t>(c));
  state_ = keys.State();
}

void TPkwareCipher::Encrypt(uint8_t* data, size_t size) {
  Keys keys(state_);
  for (size_t i = 0; i < size; ++i) {
    const uint8_t plain = data[i];
    // The mask is taken before Update; swapping the two would give a stream Decrypt cannot undo.
    data[i] = plain ^ keys.Mask();
    keys.Update(plain);
  }
  state_ = keys.State();
}

// `in` and `out` may be the same buffer because in[i] is read before out[i] is written.
void TPkwareCipher::Decrypt(const uint8_t* in, uint8_t* out, size_t size) {
  Keys keys(state_);
  for (size_t i = 0; i < size; ++i) {
    const uint8_t plain = in[i] ^ keys.Mask();
    out[i] = plain;
    keys.Update(plain);
  }
  state_ = keys.State();
}

std::vector<uint8_t> TPkwareCipher::Header(uint8_t checkByte, uint32_t seed) {
  // The same seed gives the same header bytes, so output is reproducible for a given seed.
  std::mt19937 random(seed);
  std::vector<uint8_t> header(kHeaderSize);
  for (size_t i = 0; i + 1 < kHeaderSize; ++i) header[i] = static_cast<uint8_t>(random());
  header[kHeaderSize - 1] = checkByte;
  Encrypt(header.data(), header.size());
  return header;
}

bool TPkwareCipher::DecryptHeader(const uint8_t* header, uint8_t checkByte) {
  uint8_t plain[kHeaderSize];
  Decrypt(header, plain, kHeaderSize);
  // Only the last decrypted byte is compared; the other eleven are random.
  return plain[kHeaderSize - 1] == checkByte;
}

uint8_t PkwareCheckByte(uint16_t flags, uint32_t crc, uint16_t dosTime) {
  // With CRC 0xA1B2C3D4 the check byte is 0xA1; with flag bit 3 set and DOS time 0x5A10 it is
  // 0x5A.
  return (flags & 0x0008) ? static_cast<uint8_t>(dosTime >> 8) : static_cast<uint8_t>(crc >> 24);
}

}  // namespace vantrel
