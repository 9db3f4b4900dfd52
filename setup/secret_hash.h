// A member's secret kept as /etc/shadow keeps a password: a salted hash of
// libcrypt's preferred method (yescrypt on Debian), never the secret.
#pragma once

#include <string>
#include <string_view>

namespace zorvane::door {

// A fresh hash of secret with a random salt; empty when libcrypt cannot
// make one (no randomness, a secret with a NUL in it).
std::string makeSecretHash(std::string_view secret);

// Whether secret hashes to hash. Compared in constant time; a hash that
// libcrypt cannot read matches nothing.
bool secretMatches(std::string_view secret, const std::string& hash);

}  // namespace zorvane::door
