#include "game/menus/MenuTexts.h"

#include "game/hostlink/GameGlobals.h"

namespace {

constexpr const wchar_t* kMainMenuEn[] = {L"PLAY GAME", L"HELP & OPTIONS", L"EXIT"};
constexpr const wchar_t* kMainMenuServiceEn[] = {L"PLAY GAME", L"LEADERBOARDS", L"ACHIEVEMENTS", L"HELP & OPTIONS",
                                                 L"EXIT"};
constexpr const wchar_t* kPlayGameEn[] = {L"ARCADE", L"ORIGINAL", L"ZORKY BOX", L"RECORDS", L"NAME REGISTER", L"EXIT"};
constexpr const wchar_t* kRuleSelectEn[] = {L"PLAY BY ARCADE RULES", L"WORK FOR 3 MINUTES", L"WORK FOR 5 MINUTES",
                                            L"WORK FOR 10 MINUTES", L"EXIT"};
constexpr const wchar_t* kBoxRowEn[] = {L"YOUR NAME", L"CABBIE", L"1-1", L"1-2", L"1-3", L"1-S", L"2-1",
                                        L"2-2",       L"2-3",    L"2-S", L"3-1", L"3-2", L"3-3", L"3-S",
                                        L"S-1",       L"S-2",    L"S-3", L"S-S", L"EXIT"};
constexpr const wchar_t* kExitConfirmEn[] = {L"Are you sure you want to exit?", L"Yes", L"No"};
constexpr const wchar_t* kShutdownButtonEn[] = {L"MORE INFO", L"OK"};
constexpr const wchar_t* kMiniGameNamesEn[] = {L"ZORKY JUMP",    L"ZORKY FLAG",    L"ZORKY BALLOONS", L"ZORKY BOWLING",
                                               L"ZORKY DRIFT",   L"ZORKY TURN",    L"ZORKY BOUND",    L"ZORKY ZIGZAG",
                                               L"ZORKY RUSH",    L"ZORKY JAM",     L"ZORKY POLE",     L"ZORKY ZIGZAG 2",
                                               L"ZORKY THROUGH", L"ZORKY PARKING", L"ZORKY PARTY",    L"ZORKY ATTACK"};

#define ZV_RULE_TAKE L"Take the customer to their", L"destination within the time", L"limit."
#define ZV_RULE_SEA \
    L"Without falling into the sea,", L"take the customer to their", L"destination within the time limit."
#define ZV_RULE_ALL L"Take all of the customers to", L"their destination within the", L"time limit."
constexpr const wchar_t* kMiniGameRulesEn[] = {
    L"Jump past the K POINT.",
    L"",
    L"",
    L"Run over the flag behind the",
    L"car within the time limit.",
    L"",
    L"Pop all the balloons within the",
    L"time limit.",
    L"",
    L"Knock down all the pins and",
    L"reach the goal within the time",
    L"limit.",
    L"Perform ZORKY DRIFTS to",
    L"earn a min. 10 COMBO within",
    L"the time limit.",
    ZV_RULE_TAKE,
    ZV_RULE_SEA,
    ZV_RULE_SEA,
    ZV_RULE_ALL,
    ZV_RULE_ALL,
    ZV_RULE_ALL,
    L"Take each party member to",
    L"their destination within the",
    L"time limit.",
    L"Perform ZORKY THROUGH to",
    L"earn a min. 20 COMBO within",
    L"the time limit.",
    ZV_RULE_TAKE,
    L"Pick up all 7 customers and",
    L"take them to their destination",
    L"within the time limit.",
    L"Complete the ARCADE course",
    L"within the time limit!",
    L"",
};
#undef ZV_RULE_TAKE
#undef ZV_RULE_SEA
#undef ZV_RULE_ALL

// Six lines of advice per mini-game (6 n .. 6 n + 5), shown over the Zorky Box menu.
constexpr const wchar_t* kMiniGameAdviceEn[] = {
    L"Build up speed on the run-up",
    L"and keep the taxi straight.",
    L"A ZORKY DASH just before the",
    L"ramp carries you further.",
    L"",
    L"",
    L"Keep your eyes on the flag.",
    L"Turn round quickly with a",
    L"ZORKY DRIFT and run it over",
    L"before the clock runs out.",
    L"",
    L"",
    L"Plan a route that passes",
    L"every balloon once.",
    L"Short hops and tight turns",
    L"save precious seconds.",
    L"",
    L"",
    L"Hit the pins at speed so they",
    L"all fall at once.",
    L"Then head straight for the",
    L"goal.",
    L"",
    L"",
    L"Start a ZORKY DRIFT, then",
    L"chain the next one before the",
    L"taxi straightens up.",
    L"Each drift in a row adds one",
    L"to the COMBO.",
    L"",
    L"Turn sharply with a ZORKY",
    L"DRIFT and watch the arrow.",
    L"The fastest way is rarely",
    L"the straightest one.",
    L"",
    L"",
    L"Watch the edges: a bounce",
    L"too far sends the taxi into",
    L"the sea.",
    L"Keep your speed down on the",
    L"narrow parts.",
    L"",
    L"Steer early through the zigzag",
    L"and never brake hard near the",
    L"edge.",
    L"Falling into the sea ends the",
    L"game at once.",
    L"",
    L"Every second counts.",
    L"Pick up the next customer",
    L"close to the last stop and",
    L"use ZORKY DASH on straight",
    L"roads.",
    L"",
    L"The streets are packed.",
    L"Weave through the traffic",
    L"and use the pavement when",
    L"the road is blocked.",
    L"",
    L"",
    L"Some customers stand on roofs",
    L"and poles.",
    L"Jump to them and land",
    L"softly to keep your time.",
    L"",
    L"",
    L"The second zigzag is tighter.",
    L"Slow down before each turn",
    L"and keep the taxi on the",
    L"road.",
    L"",
    L"",
    L"Squeeze between the cars with",
    L"a ZORKY THROUGH: each one in",
    L"a row adds to the COMBO.",
    L"Stay close, but don't touch.",
    L"",
    L"",
    L"Stop right inside the parking",
    L"space.",
    L"Brake gently on the way in:",
    L"sliding out costs time.",
    L"",
    L"",
    L"Seven customers, one taxi.",
    L"Pick them all up before you",
    L"drive to the destination.",
    L"Plan the order of pick-ups.",
    L"",
    L"",
    L"Remember the whole course.",
    L"Use every trick you have",
    L"learnt: ZORKY DASH, ZORKY",
    L"DRIFT and the short cuts.",
    L"",
    L"",
};

constexpr const wchar_t* kPauseEn[] = {L"RESUME GAME", L"HELP & OPTIONS", L"MAIN MENU", L"RETRY", L"PAUSE"};
constexpr const wchar_t* kYesNoEn[] = {L"Yes", L"No"};
constexpr const wchar_t* kQuitConfirmEn[] = {L"Are you sure you want to quit?", L"Any progress will be lost."};
constexpr const wchar_t* kRetryConfirmEn[] = {L"Are you sure you want to retry?", L"Any progress will be lost."};
constexpr const wchar_t* kBoxRetryEn[] = {L"Try again?"};
constexpr const wchar_t* kUnlockNoticeEn[] = {L"You're unbelievable!!", L"You've got a bike!!"};
constexpr const wchar_t* kUnlockPageEn[] = {
    L"Tricycle is now available!",      L"",
    L"You can change the car from",     L"character select.",
    L"DISPLAY SPEED is now available!", L"",
    L"You can set this from",           L"SPECIAL in Help & Options.",
    L"ARROW and DESTINATION MARK",      L"are now available!",
    L"You can set these from",          L"SPECIAL in Help & Options.",
    L"ANOTHER DAY is now available!",   L"",
    L"You can set this from",           L"SPECIAL in Help & Options.",
};
constexpr const wchar_t* kBoxCaptionEn[] = {L"RULE", L"RECORDS", L"TOTAL RECORDS", L"ENTRY", L"BIKE ON", L"BIKE OFF"};
constexpr const wchar_t* kDriverProfileEn[] = {L"age", L"sex", L"height", L"weight", L"blood type"};

constexpr MenuTextStore kMainMenuStore(kMainMenuEn);
constexpr MenuTextStore kMainMenuServiceStore(kMainMenuServiceEn);
constexpr MenuTextStore kPlayGameStore(kPlayGameEn);
constexpr MenuTextStore kRuleSelectStore(kRuleSelectEn);
constexpr MenuTextStore kBoxRowStore(kBoxRowEn);
constexpr MenuTextStore kExitConfirmStore(kExitConfirmEn);
constexpr MenuTextStore kShutdownButtonStore(kShutdownButtonEn);
constexpr MenuTextStore kMiniGameNameStore(kMiniGameNamesEn);
constexpr MenuTextStore kMiniGameRuleStore(kMiniGameRulesEn);
constexpr MenuTextStore kMiniGameAdviceStore(kMiniGameAdviceEn);
constexpr MenuTextStore kPauseStore(kPauseEn);
constexpr MenuTextStore kYesNoStore(kYesNoEn);
constexpr MenuTextStore kQuitConfirmStore(kQuitConfirmEn);
constexpr MenuTextStore kRetryConfirmStore(kRetryConfirmEn);
constexpr MenuTextStore kBoxRetryStore(kBoxRetryEn);
constexpr MenuTextStore kUnlockNoticeStore(kUnlockNoticeEn);
constexpr MenuTextStore kUnlockPageStore(kUnlockPageEn);
constexpr MenuTextStore kBoxCaptionStore(kBoxCaptionEn);
constexpr MenuTextStore kDriverProfileStore(kDriverProfileEn);

} // namespace

const MenuTextTable kMainMenuTexts = kMainMenuStore.table();
const MenuTextTable kMainMenuServiceTexts = kMainMenuServiceStore.table();
const MenuTextTable kPlayGameTexts = kPlayGameStore.table();
const MenuTextTable kRuleSelectTexts = kRuleSelectStore.table();
const MenuTextTable kBoxRowTexts = kBoxRowStore.table();
const MenuTextTable kExitConfirmTexts = kExitConfirmStore.table();
const MenuTextTable kShutdownButtonTexts = kShutdownButtonStore.table();
const MenuTextTable kMiniGameNames = kMiniGameNameStore.table();
const MenuTextTable kMiniGameRules = kMiniGameRuleStore.table();
const MenuTextTable kMiniGameAdvice = kMiniGameAdviceStore.table();
const MenuTextTable kPauseTexts = kPauseStore.table();
const MenuTextTable kYesNoTexts = kYesNoStore.table();
const MenuTextTable kQuitConfirmLines = kQuitConfirmStore.table();
const MenuTextTable kRetryConfirmLines = kRetryConfirmStore.table();
const MenuTextTable kBoxRetryLines = kBoxRetryStore.table();
const MenuTextTable kUnlockNoticeTexts = kUnlockNoticeStore.table();
const MenuTextTable kUnlockPageLines = kUnlockPageStore.table();
const MenuTextTable kBoxCaptionTexts = kBoxCaptionStore.table();
const MenuTextTable kDriverProfileLabels = kDriverProfileStore.table();

const wchar_t* const kDriverNames[4] = {L"ORVY", L"R.K.VAN", L"LUMA", L"NED"};

const wchar_t* MenuTextAt(const MenuTextTable& table, int t, int language) {
    if (t < 0 || t >= table.count || table.entries == nullptr) return L"";
    if (language < 0 || language >= kMenuTextLanguages) language = GAME_LANGUAGE_ENG;
    const wchar_t* text = table.entries[t * kMenuTextLanguages + language];
    return text != nullptr ? text : L"";
}

const wchar_t* MenuText(const MenuTextTable& table, int t) { return MenuTextAt(table, t, int(GameLanguageIndex)); }

const wchar_t* GradeLabel(int grade) {
    switch (grade) {
    case 999: return L"ZORKY";
    case 99: return L"AWESOME";
    case 0: return L"S";
    case 1: return L"A";
    case 2: return L"B";
    case 3: return L"C";
    case 4: return L"D";
    case 5: return L"E";
    case 6: return L"NON";
    default: return L"";
    }
}
