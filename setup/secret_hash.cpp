// The member secret's hash through libcrypt (crypt_gensalt_rn, crypt_r).
#include "setup/secret_hash.h"

#include <crypt.h>

#include <cstring>
#include <memory>

#include "setup/crypt_library.h"

namespace zorvane::door {

namespace {

// crypt_data is some 32 KiB: on the heap, and wiped after use, since it
// held the secret.
struct Scratch {
    std::unique_ptr<crypt_data> data = std::make_unique<crypt_data>();
    ~Scratch() { ::explicit_bzero(data.get(), sizeof *data); }
};

}  // namespace

std::string makeSecretHash(std::string_view secret) {
    if (secret.find('\0') != std::string_view::npos) return {};
    const CryptLibrary* crypt = cryptLibrary();
    if (crypt == nullptr) return {};
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    // No prefix: the method libcrypt prefers; no random bytes given: it
    // takes them from the kernel.
    if (crypt->gensaltRn(nullptr, 0, nullptr, 0, salt, sizeof salt) == nullptr) return {};
    Scratch scratch;
    const std::string phrase(secret);
    const char* hash = crypt->cryptR(phrase.c_str(), salt, scratch.data.get());
    // A failed crypt_r gives a string starting with '*', never a hash.
    if (hash == nullptr || hash[0] != '$') return {};
    return hash;
}

bool secretMatches(std::string_view secret, const std::string& hash) {
    if (hash.empty() || hash[0] != '$' || secret.find('\0') != std::string_view::npos) return false;
    const CryptLibrary* crypt = cryptLibrary();
    if (crypt == nullptr) return false;
    Scratch scratch;
    const std::string phrase(secret);
    const char* computed = crypt->cryptR(phrase.c_str(), hash.c_str(), scratch.data.get());
    if (computed == nullptr || computed[0] == '*') return false;
    const std::size_t length = std::strlen(computed);
    if (length != hash.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < length; ++i)
        difference |= static_cast<unsigned char>(computed[i] ^ hash[i]);
    return difference == 0;
}

}  // namespace zorvane::door
