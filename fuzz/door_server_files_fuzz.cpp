// Fuzzes the door server's two text files: MEMBERS.INI either reads into
// members whose every field keeps its bounds or is refused with a reason,
// and ZORVANE.BBS either reads into tables that read back the same once
// written and take a new score, or is refused.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/bbs_score_table.h"
#include "setup/member_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(bytes), size);

    zorvane::door::MemberList members;
    std::string error;
    if (zorvane::door::parseMemberList(input, members, error)) {
        if (!error.empty() || members.members.empty() ||
            members.members.size() > zorvane::door::kMaxMemberBbses)
            __builtin_trap();
        for (const auto& m : members.members) {
            if (m.tag.empty() || m.tag.size() > zorvane::door::kMaxTagLength || m.name.empty() ||
                m.name.size() > zorvane::door::kMaxBbsNameLength ||
                (m.secretHash.empty() && m.addresses.empty()) || members.find(m.tag) != &m)
                __builtin_trap();
            for (const auto& range : m.addresses)
                if (range.prefix < 0 || range.prefix > 128) __builtin_trap();
        }
    } else if (error.empty()) {
        __builtin_trap();
    }

    zorvane::BbsTables tables;
    if (!zorvane::parseBbsTables(input, tables)) return 0;
    zorvane::BbsTables reread;
    if (!zorvane::parseBbsTables(zorvane::serialiseBbsTables(tables), reread) ||
        !(reread.tables == tables.tables))
        __builtin_trap();
    if (tables.tables.empty()) return 0;
    zorvane::BbsTable& first = tables.tables.front();
    const std::size_t place = zorvane::placeBbsScore(first, input.substr(0, 60), 100);
    if (place > zorvane::kBbsTablePlaces || first.best.size() > zorvane::kBbsTablePlaces)
        __builtin_trap();
    zorvane::BbsTables again;
    if (!zorvane::parseBbsTables(zorvane::serialiseBbsTables(tables), again) ||
        !(again.tables == tables.tables))
        __builtin_trap();
    return 0;
}
