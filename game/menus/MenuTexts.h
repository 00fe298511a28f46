#pragma once
// The menus' text tables: twelve entries per text, one per game language index, so text
// t of a table is entry t x 12 + language. The tables carry the English texts; every other
// language reads the English entry through the same lookup until translations are
// supplied with the game's data.
#include <array>
#include <cstddef>
#include <cstdint>

constexpr int kMenuTextLanguages = 12;

struct MenuTextTable {
    const wchar_t* const* entries;
    int32_t count; // texts, not entries
};

template <size_t N>
struct MenuTextStore {
    std::array<const wchar_t*, N * kMenuTextLanguages> entries{};
    constexpr explicit MenuTextStore(const wchar_t* const (&english)[N]) {
        for (size_t t = 0; t < N; ++t) {
            for (size_t l = 0; l < kMenuTextLanguages; ++l) entries[t * kMenuTextLanguages + l] = english[t];
        }
    }
    constexpr MenuTextTable table() const { return {entries.data(), int32_t(N)}; }
};

// Text t of a table in a game language (outside 0-11: English); empty past the table.
const wchar_t* MenuTextAt(const MenuTextTable& table, int t, int language);
// The same in the current game language.
const wchar_t* MenuText(const MenuTextTable& table, int t);

// Main menu (variant 2: no game service), and variants 0 and 1 with the service entries.
extern const MenuTextTable kMainMenuTexts;
extern const MenuTextTable kMainMenuServiceTexts;
extern const MenuTextTable kPlayGameTexts;
extern const MenuTextTable kRuleSelectTexts;
extern const MenuTextTable kBoxRowTexts;
extern const MenuTextTable kExitConfirmTexts;
extern const MenuTextTable kShutdownButtonTexts;
extern const MenuTextTable kMiniGameNames;
// Three lines per mini-game (3 n .. 3 n + 2), empty lines as "".
extern const MenuTextTable kMiniGameRules;
// Six lines of advice per mini-game (6 n .. 6 n + 5), empty lines as "".
extern const MenuTextTable kMiniGameAdvice;
extern const MenuTextTable kPauseTexts;
extern const MenuTextTable kYesNoTexts;
extern const MenuTextTable kQuitConfirmLines;
extern const MenuTextTable kRetryConfirmLines;
extern const MenuTextTable kBoxRetryLines;
extern const MenuTextTable kUnlockNoticeTexts; // "You're unbelievable!!", "You've got a bike!!"
// Four lines per unlock page (4 n .. 4 n + 3).
extern const MenuTextTable kUnlockPageLines;
extern const MenuTextTable kBoxCaptionTexts; // "RULE", "RECORDS", "TOTAL RECORDS", "ENTRY", "BIKE ON", "BIKE OFF"
extern const MenuTextTable kDriverProfileLabels;

// Fixed labels: licence grades and drivers.
const wchar_t* GradeLabel(int grade);
extern const wchar_t* const kDriverNames[4];
