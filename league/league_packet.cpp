// Writing and strictly reading league packets: one spelling per packet, so
// anything a writer of ours would not produce is refused.
#include "league/league_packet.h"

#include <strings.h>

#include "host/caller_name.h"

namespace zorvane {

namespace {

constexpr std::string_view kMagic = "ZORVANE LEAGUE PACKET ";

const char* kindName(PacketKind kind) {
    return kind == PacketKind::Scores ? "scores" : "table";
}

PacketReading fault(std::string reason) {
    PacketReading reading;
    reading.fault = std::move(reason);
    return reading;
}

}  // namespace

std::string serialisePacket(const LeaguePacket& packet) {
    std::string body = std::string(kMagic) + std::to_string(kPacketVersion) + "\n";
    body += "League: " + packet.league + "\n";
    body += "Origin: " + formatFtnAddress(packet.origin) + "\n";
    body += "Sequence: " + std::to_string(packet.sequence) + "\n";
    body += std::string("Kind: ") + kindName(packet.kind) + "\n";
    for (const LeagueEntry& entry : packet.entries)
        body += "Entry: " + formatLeagueEntry(entry) + "\n";
    return sealLeagueText(std::move(body));
}

PacketReading parsePacket(std::string_view bytes) {
    if (bytes.size() > kMaxPacketSize) return fault("larger than 4096 bytes");
    LeagueLines head(bytes);
    std::optional<std::string_view> first = head.line();
    if (!first || first->substr(0, kMagic.size()) != kMagic) return fault("not a league packet");
    std::string_view version = first->substr(kMagic.size());
    if (version != std::to_string(kPacketVersion)) {
        // Only digits go into the log line: the rest of the file is a stranger's.
        bool digits = !version.empty() && version.size() <= 9 &&
                      version.find_first_not_of("0123456789") == std::string_view::npos;
        return fault(digits ? "version " + std::string(version) + " is not understood"
                            : "a version that is not understood");
    }
    std::optional<std::string_view> body = unsealLeagueText(bytes);
    if (!body) return fault("damaged: the checksum does not match");

    LeagueLines lines(*body);
    lines.line();
    PacketReading reading;
    LeaguePacket& p = reading.packet;
    std::optional<std::string_view> league = lines.value("League");
    std::optional<std::string_view> origin = lines.value("Origin");
    std::optional<std::string_view> sequence = lines.value("Sequence");
    std::optional<std::string_view> kind = lines.value("Kind");
    if (!league || !isLeagueText(*league, kMaxLeagueNameLength)) return fault("no league name");
    std::optional<FtnAddress> address = origin ? parseFtnAddress(*origin) : std::nullopt;
    if (!address) return fault("no origin address");
    std::optional<uint32_t> number = sequence ? parseSequence(*sequence) : std::nullopt;
    if (!number || *number == 0) return fault("no sequence number");
    if (!kind || (*kind != "scores" && *kind != "table")) return fault("no kind");
    p.league = std::string(*league);
    p.origin = *address;
    p.sequence = *number;
    p.kind = *kind == "scores" ? PacketKind::Scores : PacketKind::Table;

    while (std::optional<std::string_view> text = lines.value("Entry")) {
        std::optional<LeagueEntry> entry = parseLeagueEntry(*text);
        if (!entry) return fault("an entry that cannot be read");
        if (p.entries.size() == kLeaguePlaces) return fault("more than ten entries");
        // A member speaks for its own callers only.
        if (p.kind == PacketKind::Scores && entry->origin != p.origin)
            return fault("an entry of another system");
        if (!p.entries.empty() && entry->score > p.entries.back().score)
            return fault("entries out of order");
        // A member's names may come from an older door: what a terminal
        // would act on never travels on.
        for (std::string* text : {&entry->name, &entry->bbs})
            for (char& c : *text)
                if (isNameControl(static_cast<unsigned char>(c))) c = '?';
        p.entries.push_back(std::move(*entry));
    }
    if (!lines.atEnd()) return fault("a line that is not understood");
    reading.ok = true;
    return reading;
}

std::string addressInFileName(const FtnAddress& a) {
    return std::to_string(a.zone) + "-" + std::to_string(a.net) + "-" + std::to_string(a.node) +
           "-" + std::to_string(a.point);
}

std::string packetFileName(const FtnAddress& origin, uint32_t sequence) {
    return "zv" + addressInFileName(origin) + "-" + std::to_string(sequence) + ".zlp";
}

bool isPacketFileName(std::string_view name) {
    constexpr std::string_view kExtension = ".zlp";
    return name.size() > kExtension.size() && name[0] != '.' &&
           ::strncasecmp(name.data() + name.size() - kExtension.size(), kExtension.data(),
                         kExtension.size()) == 0;
}

}  // namespace zorvane
