#include "test_support.h"

#include <stdlib.h>

#include <stdexcept>

#include "crypto_util.h"

namespace tindral::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tindral-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace tindral::testing

namespace {

// libsodium must be initialised before any test draws random bytes.
const bool kSodiumReady = tindral::crypto_init();

}  // namespace
