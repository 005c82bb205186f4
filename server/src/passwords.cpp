#include "passwords.h"

#include <sodium.h>

#include <semaphore>

namespace tindral {

namespace {

// Each hash or check takes 64 MiB for a moment; two at a time bounds what a burst of sign-ins
// can take, whatever the number of connections.
std::counting_semaphore<2> hashing_slots(2);

struct Slot {
  Slot() { hashing_slots.acquire(); }
  ~Slot() { hashing_slots.release(); }
};

}  // namespace

std::optional<std::string> hash_password(std::string_view password) {
  const Slot slot;
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    return std::nullopt;
  }
  return std::string(out);
}

bool verify_password(std::string_view hash, std::string_view password) {
  const std::string terminated(hash);
  const Slot slot;
  return crypto_pwhash_str_verify(terminated.c_str(), password.data(), password.size()) == 0;
}

}  // namespace tindral
