// The key recogniser: terminal key sequences and their prefixes as tables.
#include "visit/key_recognizer.h"

#include <gtest/gtest.h>

#include "host/keys.h"

namespace zorvane::door {
namespace {

struct RecognizeCase {
    const char* name;
    std::string_view bytes;
    std::size_t length;
    int16_t code;
};

TEST(KeyRecognizer, RecognisesAsTable) {
    const RecognizeCase cases[] = {
        {"SS3 Up", "\x1bOA", 3, keys::kUp},
        {"SS3 Down", "\x1bOB", 3, keys::kDown},
        {"SS3 Right", "\x1bOC", 3, keys::kRight},
        {"SS3 Left", "\x1bOD", 3, keys::kLeft},
        {"SS3 Home", "\x1bOH", 3, keys::kHome},
        {"SS3 End", "\x1bOF", 3, keys::kEnd},
        {"CSI F End", "\x1b[F", 3, keys::kEnd},
        {"VT220 Home", "\x1b[1~", 4, keys::kHome},
        {"VT220 Ins", "\x1b[2~", 4, keys::kIns},
        {"VT220 Del", "\x1b[3~", 4, keys::kDel},
        {"VT220 End", "\x1b[4~", 4, keys::kEnd},
        {"only the first sequence is taken", "\x1b[3~\x1bOA", 4, keys::kDel},
        {"trailing keys are left in the buffer", "\x1bODxyz", 3, keys::kLeft},
        // The same codes the game's own decoder gives these letters.
        {"CSI A Up", "\x1b[A", 3, keys::kUp},
        {"CSI B Down", "\x1b[B", 3, keys::kDown},
        {"CSI C Right", "\x1b[C", 3, keys::kRight},
        {"CSI D Left", "\x1b[D", 3, keys::kLeft},
        {"CSI H Home", "\x1b[H", 3, keys::kHome},
        {"CSI K End", "\x1b[K", 3, keys::kEnd},
        {"CSI R Ins", "\x1b[R", 3, keys::kIns},
        {"CSI S Del", "\x1b[S", 3, keys::kDel},
        {"CSI letter outside the table", "\x1b[x", 0, 0},
        {"lower-case CSI", "\x1b[a", 0, 0},
        {"a modified arrow", "\x1b[1;5C", 0, 0},
        {"unknown VT220 key", "\x1b[5~", 0, 0},
        {"SS3 letter outside the table", "\x1bOx", 0, 0},
        {"lower-case SS3", "\x1boa", 0, 0},
        {"not at the start", "a\x1bOA", 0, 0},
        {"partial SS3", "\x1bO", 0, 0},
        {"partial VT220", "\x1b[3", 0, 0},
        {"lone ESC", "\x1b", 0, 0},
        {"empty", "", 0, 0},
    };
    for (const auto& c : cases) {
        const RecognizedKey got = recognizeExtendedKey(c.bytes);
        EXPECT_EQ(got.length, c.length) << c.name;
        EXPECT_EQ(got.code, c.code) << c.name;
    }
}

TEST(KeyRecognizer, PrefixesAsTable) {
    const struct {
        std::string_view bytes;
        bool prefix;
    } cases[] = {
        {"\x1b", true},     {"\x1bO", true},   {"\x1b[", true},   {"\x1b[1", true},
        {"\x1b[2", true},   {"\x1b[3", true},  {"\x1b[4", true},  {"", false},
        {"\x1b[3~", false},  // whole: recognised, not a prefix
        {"\x1bOA", false},  {"\x1b[5", false}, {"\x1b[A", false}, {"\x1bOx", false},
        {"\x1b[33", false}, {"O", false},      {"a", false},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (char ch : c.bytes) shown += ch == '\x1b' ? std::string("ESC") : std::string(1, ch);
        EXPECT_EQ(isExtendedKeyPrefix(c.bytes), c.prefix) << '"' << shown << '"';
    }
}

}  // namespace
}  // namespace zorvane::door
