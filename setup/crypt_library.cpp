// libcrypt by its soname, found when the door was built, never by a path
// from outside: the dynamic loader searches as it does for a linked library.
#include "setup/crypt_library.h"

#include <dlfcn.h>

namespace zorvane::door {

namespace {

struct Loaded {
    CryptLibrary library;
    bool ok = false;
    std::string error;
};

Loaded load() {
    Loaded l;
    // Kept loaded for the rest of the process: a door hashes a few times.
    void* handle = ::dlopen(ZORVANE_CRYPT_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        l.error = why != nullptr ? why : "cannot load " ZORVANE_CRYPT_SONAME;
        return l;
    }
    l.library.cryptR = reinterpret_cast<decltype(&::crypt_r)>(::dlsym(handle, "crypt_r"));
    l.library.gensaltRn =
        reinterpret_cast<decltype(&::crypt_gensalt_rn)>(::dlsym(handle, "crypt_gensalt_rn"));
    if (l.library.cryptR == nullptr || l.library.gensaltRn == nullptr) {
        l.error = ZORVANE_CRYPT_SONAME " has no crypt_r or crypt_gensalt_rn";
        return l;
    }
    l.ok = true;
    return l;
}

const Loaded& loaded() {
    static const Loaded once = load();
    return once;
}

}  // namespace

const CryptLibrary* cryptLibrary() {
    return loaded().ok ? &loaded().library : nullptr;
}

std::string cryptLoadError() {
    return loaded().error;
}

}  // namespace zorvane::door
