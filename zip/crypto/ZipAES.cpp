/*
 * Derives an AES entry's cipher key, HMAC key and verifier from the password, then decrypts in
 * counter mode while authenticating the ciphertext, the context carrying key stream and counter
 * across calls of any size.
 */
#include "zip/crypto/ZipAES.h"

#include <cstring>

#include "zip/crypto/SecureZero.h"

namespace zip {

TAesContext::~TAesContext() {
  Clear();
}

void TAesContext::Clear() {
  SecureZero(&Key, sizeof Key);
  Mac = THmacSha1();
  Counter = 0;
  SecureZero(KeyStream, sizeof KeyStream);
  // A position of AesBlockSize means no key-stream bytes are left over.
  KeyStreamPos = AesBlockSize;
  Strength = 0;
}

TAesResult AesInit(TAesContext& context, uint8_t strength, std::string_view password,
                   const uint8_t* salt, uint8_t verifier[AesVerifierLength]) {
  if (password.size() > AesMaxPasswordLength) return arPasswordTooLong;
  if (!AesStrengthSupported(strength)) return arBadStrength;
  const size_t keyLength = AesKeyLength(strength);
  // Sized for 32-byte keys; laid out as cipher key, HMAC key, then verifier, each key keyLength
  // bytes long.
  uint8_t derived[2 * 32 + AesVerifierLength];
  Pbkdf2HmacSha1(reinterpret_cast<const uint8_t*>(password.data()), password.size(), salt,
                 AesSaltLength(strength), AesIterations, derived,
                 2 * keyLength + AesVerifierLength);
  context.Clear();
  AesSetEncryptKey(context.Key, derived, keyLength);
  context.Mac.Begin(derived + keyLength, keyLength);
  context.Strength = strength;
  std::memcpy(verifier, derived + 2 * keyLength, AesVerifierLength);
  SecureZero(derived, sizeof derived);
  return arSuccess;
}

bool CheckAesHeader(TAesContext& context, uint8_t strength, std::string_view password,
                    const uint8_t* header) {
  // Cleared first and on failure: a failed check leaves no keys behind.
  uint8_t verifier[AesVerifierLength];
  context.Clear();
  if (AesInit(context, strength, password, header, verifier) != arSuccess) return false;
  // The header is the salt followed by the stored verifier.
  if (std::memcmp(verifier, header + AesSaltLength(strength), AesVerifierLength) == 0) return true;
  context.Clear();
  return false;
}

void AesDecrypt(TAesContext& context, uint8_t* buffer, size_t count) {
  // The MAC covers the encrypted bytes, so it is fed before they are decrypted.
  context.Mac.Data(buffer, count);
  // Rest of the key-stream block left by the previous call.
  while (count > 0 && context.KeyStreamPos < AesBlockSize) {
    *buffer++ ^= context.KeyStream[context.KeyStreamPos++];
    --count;
  }
  const size_t blocks = count / AesBlockSize;
  AesCtrXorBlocks(context.Key, context.Counter, buffer, blocks);
  buffer += blocks * AesBlockSize;
  count -= blocks * AesBlockSize;
  // A ragged tail takes one more counter block and keeps its unused bytes: calls of 5 then 20
  // bytes use block 1 for bytes 0 to 4, its 11 leftover bytes next, then block 2 for the last 9.
  if (count > 0) {
    uint8_t counterBlock[AesBlockSize];
    AesCounterBlock(++context.Counter, counterBlock);
    AesEncryptBlock(context.Key, counterBlock, context.KeyStream);
    context.KeyStreamPos = 0;
    while (count-- > 0) *buffer++ ^= context.KeyStream[context.KeyStreamPos++];
  }
}

void AesFinish(TAesContext& context, uint8_t code[AesAuthCodeLength]) {
  uint8_t full[THmacSha1::CodeSize];
  context.Mac.End(full);
  std::memcpy(code, full, AesAuthCodeLength);
  SecureZero(full, sizeof full);
}

bool AesCodeMatches(TAesContext& context, const uint8_t stored[AesAuthCodeLength]) {
  uint8_t code[AesAuthCodeLength];
  AesFinish(context, code);
  uint8_t difference = 0;
  // Every byte is compared, with no early exit.
  for (size_t i = 0; i < AesAuthCodeLength; ++i) difference |= code[i] ^ stored[i];
  return difference == 0;
}

}  // namespace zip
