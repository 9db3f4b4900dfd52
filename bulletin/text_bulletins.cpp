// Text, HTML and JSON from one table. Every name and BBS name goes through
// bulletin_text first, so none can add a line, a tag or a quote.
#include "bulletin/text_bulletins.h"

#include <cstdio>

#include "bulletin/bulletin_text.h"
#include "host/version.h"

namespace zorvane::door {

namespace {

// As wide as the screens' columns: a name never pushes the score along.
constexpr std::size_t kNameWidth = 35;
constexpr std::size_t kBbsWidth = 29;
constexpr const char* kNoScores = "No scores yet.";

std::string column(std::string_view cp437, std::size_t width) {
    std::string text = asciiText(cp437.substr(0, width));
    text.resize(width, ' ');
    return text;
}

std::string productTitle(const BulletinTable& table) {
    return std::string("Zorvane ") + kVersion + " - " + asciiText(table.title);
}

// The page's look: the score screen's colours (grey, white names, bright
// cyan scores, dark grey rules) on black, in the terminal's monospace.
constexpr const char* kStyle =
    "body{margin:0;padding:1rem;background:#000;color:#aaa;"
    "font-family:\"DejaVu Sans Mono\",Menlo,Consolas,monospace;line-height:1.4}\n"
    "main{max-width:46rem;margin:0 auto}\n"
    "h1{color:#fff;font-size:1.4rem;margin:0 0 .75rem}\n"
    "table{width:100%;border-collapse:collapse}\n"
    "caption{text-align:left;color:#fff;font-weight:bold;padding:0 0 .5rem}\n"
    "th,td{padding:.25rem .5rem;border-bottom:1px solid #555;text-align:left;"
    "vertical-align:top}\n"
    "thead th{color:#fff;border-bottom:2px solid #555}\n"
    "tbody th{color:#fff;font-weight:normal;overflow-wrap:anywhere}\n"
    ".place,.score{text-align:right;white-space:nowrap}\n"
    "td.score{color:#5ff}\n"
    "@media (max-width:32rem){body{padding:.5rem;font-size:.9rem}"
    "th,td{padding:.25rem .3rem}}\n";

}  // namespace

std::string plainBulletin(const BulletinTable& table) {
    std::string out = productTitle(table) + "\r\n\r\n";
    out += " #  " + column("Name", kNameWidth) + " ";
    if (table.hasBbs) out += column("BBS", kBbsWidth) + " ";
    out += " Score\r\n";
    out += "--  " + std::string(kNameWidth, '-') + " ";
    if (table.hasBbs) out += std::string(kBbsWidth, '-') + " ";
    out += "------\r\n";
    for (const BulletinPlace& place : table.places) {
        char number[8], score[16];
        std::snprintf(number, sizeof number, "%2d  ", place.place);
        std::snprintf(score, sizeof score, "%6d", place.score);
        out += number + column(place.name, kNameWidth) + " ";
        if (table.hasBbs) out += column(place.bbs, kBbsWidth) + " ";
        out += std::string(score) + "\r\n";
    }
    if (table.places.empty()) out += std::string(kNoScores) + "\r\n";
    return out;
}

std::string htmlBulletin(const BulletinTable& table) {
    const std::string title = htmlEscaped(unicodeText(table.title));
    std::string out =
        "<!DOCTYPE html>\n"
        "<html lang=\"en\">\n"
        "<head>\n"
        "<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>Zorvane: " +
        title + "</title>\n<style>\n" + kStyle +
        "</style>\n"
        "</head>\n"
        "<body>\n"
        "<main>\n"
        "<h1>Zorvane</h1>\n"
        "<table>\n"
        "<caption>" +
        title +
        "</caption>\n"
        "<thead><tr><th scope=\"col\" class=\"place\">Place</th><th scope=\"col\">Name</th>";
    if (table.hasBbs) out += "<th scope=\"col\">BBS</th>";
    out += "<th scope=\"col\" class=\"score\">Score</th></tr></thead>\n<tbody>\n";
    for (const BulletinPlace& place : table.places) {
        out += "<tr><td class=\"place\">" + std::to_string(place.place) +
               "</td><th scope=\"row\">" + htmlEscaped(unicodeText(place.name)) + "</th>";
        if (table.hasBbs) out += "<td>" + htmlEscaped(unicodeText(place.bbs)) + "</td>";
        out += "<td class=\"score\">" + std::to_string(place.score) + "</td></tr>\n";
    }
    if (table.places.empty())
        out += "<tr><td colspan=\"" + std::to_string(table.hasBbs ? 4 : 3) + "\">" + kNoScores +
               "</td></tr>\n";
    out += "</tbody>\n</table>\n<p>Zorvane " + std::string(kVersion) +
           "</p>\n</main>\n</body>\n</html>\n";
    return out;
}

std::string jsonBulletin(const BulletinTable& table) {
    std::string out = "{\n  \"table\": " + jsonQuoted(table.stem) +
                      ",\n  \"title\": " + jsonQuoted(unicodeText(table.title)) +
                      ",\n  \"places\": [";
    bool first = true;
    for (const BulletinPlace& place : table.places) {
        out += first ? "\n" : ",\n";
        first = false;
        out += "    {\"place\": " + std::to_string(place.place) +
               ", \"name\": " + jsonQuoted(unicodeText(place.name));
        if (table.hasBbs) out += ", \"bbs\": " + jsonQuoted(unicodeText(place.bbs));
        out += ", \"score\": " + std::to_string(place.score) + "}";
    }
    out += first ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

}  // namespace zorvane::door
