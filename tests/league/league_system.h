// One league system on scratch folders, as the league tests run it: Ann's
// BBS, a member, or the hub of Ann and Bo; its outbound and secure inbound,
// binkd's inbox of each member where asked, and the lines its runs log.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "files/file_names.h"
#include "files/score_table.h"
#include "league/league_commands.h"
#include "league/league_table.h"
#include "tests/support/temp_folder.h"

namespace zorvane::testing {

inline const FtnAddress kHub{21, 1, 100, 0};
inline const FtnAddress kAnn{21, 1, 101, 0};
inline const FtnAddress kBo{21, 1, 102, 0};

// Whether the hub reads each member's packets from the member's own inbox
// (made for Ann and Bo) or from the secure inbound.
enum class Inboxes { None, PerMember };

struct LeagueSystem {
    TempFolder folder;
    LeagueRun run;
    std::vector<std::string> logged;

    explicit LeagueSystem(bool hub, Inboxes inboxes = Inboxes::None) {
        LeagueSettings& s = run.settings;
        s.league = "Fruit League";
        s.hub = hub;
        s.address = hub ? kHub : kAnn;
        s.bbsName = hub ? "Hub BBS" : "Ann's BBS";
        if (hub) s.members = {kAnn, kBo};
        s.hubAddress = kHub;
        s.outbound = folder.file("outb");
        s.outboundZone = 21;
        s.secureInbound = folder.file("inb");
        std::filesystem::create_directory(s.outbound);
        std::filesystem::create_directory(s.secureInbound);
        if (inboxes == Inboxes::PerMember) {
            s.memberInboxes = folder.file("members");
            for (const FtnAddress& member : {kAnn, kBo})
                std::filesystem::create_directories(box(member));
        }
        run.dataDirectory = folder.dir();
        run.log = [this](std::string_view line) { logged.emplace_back(line); };
    }
    LeagueSystem(const LeagueSystem&) = delete;
    LeagueSystem& operator=(const LeagueSystem&) = delete;

    std::string inbound(const std::string& name) const {
        return run.settings.secureInbound + "/" + name;
    }
    // binkd's inbox of a member at the hub, ending in '/'.
    std::string box(const FtnAddress& member) const {
        return run.settings.memberInboxes + "/" + addressInFileName(member) + "/";
    }
    LeagueTable table() const {
        LeagueTable t;
        EXPECT_EQ(loadLeagueTable(leagueTablePath(run.dataDirectory), t), 0);
        return t;
    }
    // The BBS's own high-score table, which its export sends.
    void scores(const std::vector<std::pair<std::string, int16_t>>& entries) {
        ScoreTable t = defaultScoreTable();
        for (const auto& [name, score] : entries) placeScore(t, name, score);
        ASSERT_EQ(saveScoreTable(folder.file("ZORVANE.SCO"), t), 0);
    }
};

}  // namespace zorvane::testing
