// libFuzzer target for the score-file loader: any bytes must load into a
// table whose names end inside their fields, that a rewrite and a reload
// leave unchanged, and that a new score can be placed in.
//
// Not built by default. With clang-14, from the top of the tree:
//   clang++-14 -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I. \
//     fuzz/score_table_fuzz.cpp files/score_table.cpp files/score_screen.cpp \
//     files/machine_config.cpp host/*.cpp terminal/*.cpp -o score_table_fuzz
//   ./score_table_fuzz -max_len=1100 -max_total_time=60
#include <cstdlib>
#include <cstring>

#include "files/score_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using zorvane::ScoreTable;
    ScoreTable table = zorvane::parseScoreTable(data, size);
    for (const auto& name : table.names)
        if (::strnlen(name, ScoreTable::kNameSize) >= ScoreTable::kNameSize) std::abort();

    zorvane::ScoreFileBytes image = zorvane::serialiseScoreTable(table);
    ScoreTable again = zorvane::parseScoreTable(image.data(), image.size());
    if (zorvane::serialiseScoreTable(again) != image) std::abort();

    int16_t score = size >= 2 ? static_cast<int16_t>(data[0] | (data[1] << 8)) : 0;
    int place = zorvane::placeScore(again, "Fuzz", score);
    if (place < 0 || place > ScoreTable::kPlaces) std::abort();
    if (place < ScoreTable::kPlaces &&
        (again.scores[place] != score || std::strcmp(again.names[place], "Fuzz") != 0))
        std::abort();
    return 0;
}
