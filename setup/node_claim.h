// A node held for the length of a visit: an flock'd lock file per node, so
// many zorvane processes started without a BBS (socat, systemd) never share
// one. The kernel lets go of the lock when the process dies, however.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace zorvane::door {

class NodeClaim {
  public:
    enum class Failure { AllBusy, NoLockFile };
    // Takes the lowest node from 1 to maxNodes that no one holds. nullopt,
    // with a one-line message and why (when asked), when all are held or no
    // lock file can be made.
    static std::optional<NodeClaim> claimLowest(const std::string& dir, int maxNodes,
                                                std::string& error, Failure* why = nullptr);
    // Takes this node's lock if it is free: a node the BBS named is used
    // either way, but held so that an automatic claim passes it by.
    static NodeClaim claimGiven(const std::string& dir, int node);

    NodeClaim(NodeClaim&& other) noexcept;
    NodeClaim& operator=(NodeClaim&& other) noexcept;
    NodeClaim(const NodeClaim&) = delete;
    NodeClaim& operator=(const NodeClaim&) = delete;
    ~NodeClaim();

    int node() const { return node_; }
    bool held() const { return fd_ >= 0; }

    // Puts the caller's name in the held lock file, for --who; the file is
    // emptied again when the claim ends, so only a door that was killed
    // leaves a name behind. Nothing when the node is not held.
    void nameCaller(const std::string& name);

  private:
    NodeClaim(int node, int fd, std::string dir) : node_(node), fd_(fd), dir_(std::move(dir)) {}

    int node_;
    int fd_;
    std::string dir_;  // where the hint is
};

// The name a claim put in the node's lock file (from its open descriptor),
// "" when none.
std::string callerInLockFile(int fd);

}  // namespace zorvane::door
