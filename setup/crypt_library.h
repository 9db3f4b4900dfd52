// libcrypt, loaded the first time a member's secret is hashed or checked.
// Only a door server and --member-secret need it; every other start of the
// door skips mapping and relocating it.
#pragma once

#include <crypt.h>

#include <string>

namespace zorvane::door {

struct CryptLibrary {
    decltype(&::crypt_r) cryptR = nullptr;
    decltype(&::crypt_gensalt_rn) gensaltRn = nullptr;
};

// The loaded library, or nullptr when it cannot be loaded; then
// cryptLoadError() says why, for the sysop.
const CryptLibrary* cryptLibrary();
std::string cryptLoadError();

}  // namespace zorvane::door
