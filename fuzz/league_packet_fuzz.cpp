// libFuzzer target for the league's two readers, packets and ZORVANE.LEA:
// any bytes either fail with a reason or read as something that its own
// writing reads back as, and a merge of what they say keeps the table
// within its ten places and writable.
//
// Not built by default; see CMakeLists.txt here. Run, with the seed corpus
// of real packets and tables that fuzz/league_corpus.sh made (new finds go
// into the first, scratch folder):
//   mkdir -p /tmp/league-finds
//   BUILD-fuzz/league_packet_fuzz -max_len=5000 -max_total_time=600 \
//       /tmp/league-finds fuzz/corpus/league_packet_fuzz
#include <cstdlib>
#include <string>
#include <string_view>

#include "league/league_merge.h"
#include "league/league_packet.h"
#include "league/league_table.h"

namespace {

using namespace zorvane;

void check(std::string_view bytes) {
    PacketReading reading = parsePacket(bytes);
    if (reading.ok) {
        PacketReading again = parsePacket(serialisePacket(reading.packet));
        if (!again.ok || !(again.packet == reading.packet)) std::abort();
    } else if (reading.fault.empty()) {
        std::abort();
    }

    LeagueTable table, again;
    if (parseLeagueTable(bytes, table) &&
        (!parseLeagueTable(serialiseLeagueTable(table), again) || !(again == table)))
        std::abort();

    LeagueSettings hub;
    hub.league = "Fruit League";
    hub.address = {21, 1, 100, 0};
    hub.hub = true;
    hub.members = {{21, 1, 101, 0}, {21, 1, 102, 0}};
    LeagueSettings member = hub;
    member.hub = false;
    member.hubAddress = hub.address;
    for (const LeagueSettings& settings : {hub, member}) {
        LeagueTable merged;
        merged.league = "Fruit League";
        std::string text(bytes);
        // A clock past every seed's sequence number, so both sides of the
        // bound are reached.
        takePackets(merged, settings, {{"a.zlp", text}, {"b.zlp", text}}, 2'000'000'000u);
        if (merged.best.size() > kLeaguePlaces) std::abort();
        LeagueTable again;
        if (!parseLeagueTable(serialiseLeagueTable(merged), again) || !(again == merged))
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    check(bytes);
    // The check line stops almost every mutation at the door; sealed here,
    // the same bytes reach the readers' every line.
    check(sealLeagueText(std::string(bytes)));
    return 0;
}
