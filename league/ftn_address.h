// A FidoNet-style address, zone:net/node or zone:net/node.point, as league
// settings, packets and the league table write it.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace zorvane {

struct FtnAddress {
    int zone = 0;
    int net = 0;
    int node = 0;
    int point = 0;
    auto operator<=>(const FtnAddress&) const = default;
};

// Strict: decimal numbers without signs or blanks, zone 1 or more, every
// part below 65536 (BinkleyTerm outbound names carry them in four hex
// digits). No "@domain": a league lives in one network.
std::optional<FtnAddress> parseFtnAddress(std::string_view text);
// "21:1/100", or "21:1/100.5" for a point.
std::string formatFtnAddress(const FtnAddress& address);

}  // namespace zorvane
