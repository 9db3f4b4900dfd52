// Who may come in: salted secret hashes, the member list's addresses and
// networks, its faults named, and the terminal field.
#include "setup/member_admission.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>

#include "setup/member_list.h"
#include "setup/secret_hash.h"

namespace zorvane::door {
namespace {

in6_addr address(const char* text) {
    return parseAddressRange(text)->address;
}

TEST(SecretHash, AHashIsSaltedAndMatchesOnlyItsSecret) {
    const std::string hash = makeSecretHash("hunter2");
    ASSERT_FALSE(hash.empty());
    EXPECT_EQ(hash.find("hunter2"), std::string::npos);
    EXPECT_NE(makeSecretHash("hunter2"), hash);  // a new salt every time
    EXPECT_TRUE(secretMatches("hunter2", hash));
    for (const char* wrong : {"", "hunter", "hunter22", "Hunter2"})
        EXPECT_FALSE(secretMatches(wrong, hash)) << wrong;
    EXPECT_FALSE(secretMatches("hunter2", "$garbage$"));
    EXPECT_FALSE(secretMatches("hunter2", ""));
    EXPECT_TRUE(makeSecretHash(std::string("a\0b", 3)).empty());
}

TEST(MemberList, AddressesAndNetworks) {
    const struct {
        const char* range;
        const char* peer;
        bool inside;
    } cases[] = {
        {"192.0.2.7", "192.0.2.7", true},          {"192.0.2.7", "192.0.2.8", false},
        {"198.51.100.0/24", "198.51.100.9", true}, {"198.51.100.0/24", "198.51.101.9", false},
        {"0.0.0.0/0", "203.0.113.1", true},        {"2001:db8::/32", "2001:db8:1::5", true},
        {"2001:db8::/32", "2001:db9::5", false},   {"10.0.0.0/7", "11.255.0.1", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseAddressRange(c.range)->contains(address(c.peer)), c.inside)
            << c.range << " " << c.peer;
    for (const char* bad : {"", "host.example.org", "192.0.2.7/33", "2001:db8::/129", "1.2.3.4/",
                            "1.2.3.4/x", "::1/-1"})
        EXPECT_FALSE(parseAddressRange(bad)) << bad;
    EXPECT_EQ(addressText(address("192.0.2.7")), "192.0.2.7");
    EXPECT_EQ(addressText(address("2001:db8::1")), "2001:db8::1");
}

TEST(MemberList, SettingsFaultsNameTheirSectionAndKey) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "it names no member BBS"},
        {"Name = x\n", "line 1: expected [TAG]"},
        {"[A-B]\n", "line 1: a member's tag"},
        {"[TOOLONGTAG]\n", "a member's tag"},
        {"[ABC]\nAddresses = 1.2.3.4\n", "[ABC] has no Name"},
        {"[ABC]\nName = A\n", "[ABC] has neither a Secret nor Addresses"},
        {"[ABC]\nName = A\nSecret = hunter2\n", "[ABC] Secret must be the hash"},
        {"[ABC]\nName = A\nAddresses = bbs.example.org\n", "[ABC] Addresses: \"bbs.example.org\""},
        {"[ABC]\nName = A\nAddresses = 1.2.3.4\n[abc]\n", "[ABC] is named twice"},
        {"[ABC]\nName = " + std::string(41, 'n') + "\n", "[ABC] Name must be"},
        {"[ABC]\nName = A\nDashIsSpace = maybe\n", "[ABC] DashIsSpace must be yes or no"},
        {"[ABC]\nName = A\nPassword = x\n", "[ABC] Password is no setting"},
    };
    for (const auto& [content, message] : cases) {
        MemberList list;
        std::string error;
        EXPECT_FALSE(parseMemberList(content, list, error)) << content;
        EXPECT_NE(error.find(message), std::string::npos) << content << ": " << error;
    }
}

// One list, every way in and every refusal.
TEST(MemberAdmission, LetInAndRefusedAsTheListSays) {
    const std::string abc = makeSecretHash("abc-secret"), def = makeSecretHash("def-secret");
    const std::string content =
        "\xEF\xBB\xBF; the door server's members\n"
        "[ABC]\nName = Anna's Board\nSecret = " +
        abc +
        "\n"
        "DashIsSpace = yes\n\n"
        "[DEF]\r\nName = Dee's\r\nSecret = " +
        def +
        "\r\n"
        "Addresses = 198.51.100.0/24, 2001:db8::/32\r\n"
        "[GHI]\nName = Only by address\nAddresses = 192.0.2.7\n";
    MemberList list;
    std::string error;
    ASSERT_TRUE(parseMemberList(content, list, error)) << error;
    ASSERT_EQ(list.members.size(), 3u);

    const std::optional<in6_addr> inDef = address("198.51.100.20"), home = address("192.0.2.7"),
                                  stranger = address("203.0.113.5");
    const struct {
        const char* name;
        RloginHandshake handshake;
        std::optional<in6_addr> peer;
        Refusal refusal;
        std::string alias;
    } cases[] = {
        {"secret",
         {"abc-secret", "[ABC]Anna-Berg", "ansi/38400"},
         stranger,
         Refusal::None,
         "Anna Berg"},
        {"tag in any case", {"abc-secret", "[abc]Anna", ""}, stranger, Refusal::None, "Anna"},
        {"the names the other way round",
         {"[ABC]Anna", "abc-secret", ""},
         stranger,
         Refusal::None,
         "Anna"},
        {"secret and address", {"def-secret", "[DEF]Dee-Dee", ""}, inDef, Refusal::None, "Dee-Dee"},
        {"address alone", {"", "[GHI]Gus", ""}, home, Refusal::None, "Gus"},
        {"the right secret from a wrong address",
         {"def-secret", "[DEF]Dee", ""},
         stranger,
         Refusal::AddressNotAllowed,
         "Dee"},
        {"no address known", {"", "[GHI]Gus", ""}, std::nullopt, Refusal::AddressNotAllowed, "Gus"},
        {"wrong secret", {"guess", "[ABC]Anna", ""}, stranger, Refusal::WrongSecret, "Anna"},
        {"another member's secret",
         {"def-secret", "[ABC]Anna", ""},
         inDef,
         Refusal::OtherMembersSecret,
         "Anna"},
        {"unknown tag", {"abc-secret", "[XYZ]Anna", ""}, stranger, Refusal::UnknownTag, ""},
        {"no tag", {"abc-secret", "Anna", ""}, stranger, Refusal::Malformed, ""},
        {"empty tag", {"abc-secret", "[]Anna", ""}, stranger, Refusal::Malformed, ""},
        {"unclosed tag", {"abc-secret", "[ABCAnna", ""}, stranger, Refusal::Malformed, ""},
        {"no alias", {"abc-secret", "[ABC]", ""}, stranger, Refusal::Malformed, ""},
        {"an alias of control bytes only",
         {"abc-secret", "[ABC]\x1b\x07\x7f", ""},
         stranger,
         Refusal::Malformed,
         ""},
        {"a hostile alias is cleaned and cut",
         {"abc-secret", "[ABC]\x1b[2J" + std::string(60, 'x'), ""},
         stranger,
         Refusal::None,
         "[2J" + std::string(32, 'x')},
        {"C1 controls leave an alias too",
         {"abc-secret",
          "[ABC]Eve\x9b"
          "2J\xc2\x9d",
          ""},
         stranger,
         Refusal::None,
         "Eve2J\xc2"},
    };
    for (const auto& c : cases) {
        const Admission a = admitCaller(list, c.handshake, c.peer);
        EXPECT_EQ(a.refusal, c.refusal) << c.name;
        EXPECT_EQ(a.alias, c.alias) << c.name;
        EXPECT_EQ(a.member != nullptr, c.refusal == Refusal::None) << c.name;
        // The log names the address, never the secret.
        const std::string log = refusalLogText(a, "203.0.113.5");
        EXPECT_NE(log.find("203.0.113.5"), std::string::npos) << c.name;
        if (!c.handshake.clientUser.empty()) {
            EXPECT_EQ(log.find(c.handshake.clientUser), std::string::npos) << c.name << ": " << log;
        }
    }
    Admission other = admitCaller(list, {"def-secret", "[ABC]Anna", ""}, inDef);
    EXPECT_EQ(other.otherTag, "DEF");
    EXPECT_EQ(refusalLogText(other, "198.51.100.20"),
              "rlogin caller from 198.51.100.20 refused: tag [ABC] sent with the secret of [DEF]");
}

TEST(MemberAdmission, TheTerminalField) {
    EXPECT_EQ(parseRloginTerminal("ansi-bbs/38400").type, "ansi-bbs");
    EXPECT_EQ(parseRloginTerminal("xterm").type, "xterm");
    EXPECT_EQ(parseRloginTerminal("xtrn=ZORVANE").doorCode, "ZORVANE");
    EXPECT_EQ(parseRloginTerminal("XTRN=zv\x1b[1m").doorCode, "zv[1m");
    EXPECT_EQ(parseRloginTerminal("").type, "");
}

}  // namespace
}  // namespace zorvane::door
