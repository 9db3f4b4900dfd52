// Where a refused packet goes: the bad/ folder inside its inbound, which
// must be a real folder of this account's. The inbound is shared with the
// mailer's account and the member that sent the packet chose its name and
// bytes, so nothing is moved through a link or into another's folder.
#pragma once

#include <string>

namespace zorvane {

class BadFolder {
  public:
    // Makes <inbound>/bad when it is not there, and checks it.
    explicit BadFolder(const std::string& inbound);
    ~BadFolder();
    BadFolder(const BadFolder&) = delete;
    BadFolder& operator=(const BadFolder&) = delete;

    bool usable() const { return fd_ >= 0; }
    // Why it is not, for the log.
    const std::string& fault() const { return fault_; }

    // Renames <inbound>/name into the folder under its own name, or with
    // ".1", ".2" when that is taken: never over another file. 0 with where
    // set, or an errno value.
    int take(const std::string& name, std::string& where) const;

  private:
    std::string inbound_;
    std::string path_;
    std::string fault_;
    int fd_ = -1;
};

}  // namespace zorvane
