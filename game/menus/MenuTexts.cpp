/*
 * Holds the English wording of the menus and looks up one text by number and language. The wording
 * passes through three layers: a plain English array, a constexpr store that repeats each string
 * for every language, and a small table of pointer and count that other files see. MenuText adds
 * the current language and hands over to MenuTextAt, which does the bounds checks and returns an
 * empty string where it finds no text. Texts are known only by their position, so the order within
 * an array must agree with the row and line numbers its users compute. Driver names and grade
 * labels bypass the language lookup.
 */
#include "game/menus/MenuTexts.h"

#include "game/hostlink/GameGlobals.h"

namespace {

constexpr const wchar_t* kMainMenuEn[] = {L"PLAY GAME", L"HELP & OPTIONS", L"EXIT"};
// The two service rows sit in the middle, so the later rows move: HELP & OPTIONS is text 1 in the
// short menu but 3 here, and EXIT is 2 there but 4 here. A row number is valid only for the
// variant it came from.
constexpr const wchar_t* kMainMenuServiceEn[] = {L"PLAY GAME", L"LEADERBOARDS", L"ACHIEVEMENTS", L"HELP & OPTIONS",
                                                 L"EXIT"};
constexpr const wchar_t* kPlayGameEn[] = {L"ARCADE", L"ORIGINAL", L"ZORKY BOX", L"RECORDS", L"NAME REGISTER", L"EXIT"};
constexpr const wchar_t* kRuleSelectEn[] = {L"PLAY BY ARCADE RULES", L"WORK FOR 3 MINUTES", L"WORK FOR 5 MINUTES",
                                            L"WORK FOR 10 MINUTES", L"EXIT"};
// Two rows come before the sixteen mini-games, so mini-game n has its label at n + 2: game 0 is
// "1-1" at 2, game 15 is "S-S" at 17, and EXIT follows at 18. ZorkyBoxSelection uses the same
// numbers for these rows.
constexpr const wchar_t* kBoxRowEn[] = {L"YOUR NAME", L"CABBIE", L"1-1", L"1-2", L"1-3", L"1-S", L"2-1",
                                        L"2-2",       L"2-3",    L"2-S", L"3-1", L"3-2", L"3-3", L"3-S",
                                        L"S-1",       L"S-2",    L"S-3", L"S-S", L"EXIT"};
// The question takes entry 0, which puts Yes at 1 and No at 2, one higher than in kYesNoEn.
constexpr const wchar_t* kExitConfirmEn[] = {L"Are you sure you want to exit?", L"Yes", L"No"};
constexpr const wchar_t* kShutdownButtonEn[] = {L"MORE INFO", L"OK"};
// Sixteen names in mini-game order; the rules and advice below are grouped by the same number, so
// a game added or moved here must be added or moved there as well.
constexpr const wchar_t* kMiniGameNamesEn[] = {L"ZORKY JUMP",    L"ZORKY FLAG",    L"ZORKY BALLOONS", L"ZORKY BOWLING",
                                               L"ZORKY DRIFT",   L"ZORKY TURN",    L"ZORKY BOUND",    L"ZORKY ZIGZAG",
                                               L"ZORKY RUSH",    L"ZORKY JAM",     L"ZORKY POLE",     L"ZORKY ZIGZAG 2",
                                               L"ZORKY THROUGH", L"ZORKY PARKING", L"ZORKY PARTY",    L"ZORKY ATTACK"};

// Each of these macros expands to three array elements, one whole rule, with the last comma left
// to the list. A macro with two or four lines would shift the rule of every later game.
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

// Six lines of advice per mini-game (6 n .. 6 n + 5), shown over the Zorky Box menu. The
// notice draws the game's picture over the left of lines 2-4, so those lines start to the
// right of it, at the smallest of the languages' text scales too.
#define ZV_BESIDE_PICTURE L"                          "
constexpr const wchar_t* kMiniGameAdviceEn[] = {
    L"Build up speed on the run-up",
    L"and keep the taxi straight.",
    ZV_BESIDE_PICTURE L"A ZORKY DASH just",
    ZV_BESIDE_PICTURE L"before the ramp carries",
    ZV_BESIDE_PICTURE L"you further.",
    L"",
    L"Keep your eyes on the flag.",
    L"Turn round quickly with a",
    ZV_BESIDE_PICTURE L"ZORKY DRIFT and run it",
    ZV_BESIDE_PICTURE L"over before the clock",
    ZV_BESIDE_PICTURE L"runs out.",
    L"",
    L"Plan a route that passes",
    L"every balloon once.",
    ZV_BESIDE_PICTURE L"Short hops and tight",
    ZV_BESIDE_PICTURE L"turns save precious",
    ZV_BESIDE_PICTURE L"seconds.",
    L"",
    L"Hit the pins at speed so they",
    L"all fall at once.",
    ZV_BESIDE_PICTURE L"Then head straight",
    ZV_BESIDE_PICTURE L"for the goal.",
    L"",
    L"",
    L"Start a ZORKY DRIFT, then",
    L"chain the next one before the",
    ZV_BESIDE_PICTURE L"taxi straightens up.",
    ZV_BESIDE_PICTURE L"Each drift in a row",
    ZV_BESIDE_PICTURE L"adds one to the COMBO.",
    L"",
    L"Turn sharply with a ZORKY",
    L"DRIFT and watch the arrow.",
    ZV_BESIDE_PICTURE L"The fastest way is",
    ZV_BESIDE_PICTURE L"rarely the straightest",
    ZV_BESIDE_PICTURE L"one.",
    L"",
    L"Watch the edges: a bounce",
    L"too far sends the taxi into",
    ZV_BESIDE_PICTURE L"the sea. Keep your",
    ZV_BESIDE_PICTURE L"speed down on the",
    ZV_BESIDE_PICTURE L"narrow parts.",
    L"",
    L"Steer early through the zigzag",
    L"and never brake hard near the",
    ZV_BESIDE_PICTURE L"edge. Falling into",
    ZV_BESIDE_PICTURE L"the sea ends the game",
    ZV_BESIDE_PICTURE L"at once.",
    L"",
    L"Every second counts.",
    L"Pick up the next customer",
    ZV_BESIDE_PICTURE L"close to the last stop",
    ZV_BESIDE_PICTURE L"and use ZORKY DASH on",
    ZV_BESIDE_PICTURE L"straight roads.",
    L"",
    L"The streets are packed.",
    L"Weave through the traffic",
    ZV_BESIDE_PICTURE L"and use the pavement",
    ZV_BESIDE_PICTURE L"when the road is",
    ZV_BESIDE_PICTURE L"blocked.",
    L"",
    L"Some customers stand on roofs",
    L"and poles.",
    ZV_BESIDE_PICTURE L"Jump to them and land",
    ZV_BESIDE_PICTURE L"softly to keep your",
    ZV_BESIDE_PICTURE L"time.",
    L"",
    L"The second zigzag is tighter.",
    L"Slow down before each turn",
    ZV_BESIDE_PICTURE L"and keep the taxi on",
    ZV_BESIDE_PICTURE L"the road.",
    L"",
    L"",
    L"Squeeze between the cars with",
    L"a ZORKY THROUGH: each one in",
    ZV_BESIDE_PICTURE L"a row adds to the",
    ZV_BESIDE_PICTURE L"COMBO. Stay close, but",
    ZV_BESIDE_PICTURE L"don't touch.",
    L"",
    L"Stop right inside the parking",
    L"space.",
    ZV_BESIDE_PICTURE L"Brake gently on the",
    ZV_BESIDE_PICTURE L"way in: sliding out",
    ZV_BESIDE_PICTURE L"costs time.",
    L"",
    L"Seven customers, one taxi.",
    L"Pick them all up before you",
    ZV_BESIDE_PICTURE L"drive to the",
    ZV_BESIDE_PICTURE L"destination. Plan the",
    ZV_BESIDE_PICTURE L"order of pick-ups.",
    L"",
    L"Remember the whole course.",
    L"Use every trick you have",
    ZV_BESIDE_PICTURE L"learnt: ZORKY DASH,",
    ZV_BESIDE_PICTURE L"ZORKY DRIFT and the",
    ZV_BESIDE_PICTURE L"short cuts.",
    L"",
};
#undef ZV_BESIDE_PICTURE

constexpr const wchar_t* kPauseEn[] = {L"RESUME GAME", L"HELP & OPTIONS", L"MAIN MENU", L"RETRY", L"PAUSE"};
// No is entry 1, the same index that DeleteNameDialog and SkipEntryDialog set on the path to open
// with No selected.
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
// BIKE ON is 4 and BIKE OFF is 5, so an on flag of 0 or 1 cannot simply be added to 4.
constexpr const wchar_t* kBoxCaptionEn[] = {L"RULE", L"RECORDS", L"TOTAL RECORDS", L"ENTRY", L"BIKE ON", L"BIKE OFF"};
constexpr const wchar_t* kDriverProfileEn[] = {L"age", L"sex", L"height", L"weight", L"blood type"};

// The stores must be objects with static lifetime, because table() returns a pointer into the
// store's own array; taken from a temporary, it would dangle. The text count is deduced from the
// English array: three texts here give 36 pointers and a count of 3.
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

// A namespace-scope const is normally private to its file; the extern declarations in the header
// are what let other files link to these. The initialisers are constant expressions, so the tables
// are filled before any dynamic initialiser runs.
const MenuTextTable kMainMenuTexts = kMainMenuStore.table();
const MenuTextTable kMainMenuServiceTexts = kMainMenuServiceStore.table();
const MenuTextTable kPlayGameTexts = kPlayGameStore.table();
const MenuTextTable kRuleSelectTexts = kRuleSelectStore.table();
const MenuTextTable kBoxRowTexts = kBoxRowStore.table();
const MenuTextTable kExitConfirmTexts = kExitConfirmStore.table();
const MenuTextTable kShutdownButtonTexts = kShutdownButtonStore.table();
const MenuTextTable kMiniGameNames = kMiniGameNameStore.table();
// The count is in lines here, 48 rather than 16, so MenuTextAt checks a line number and not a
// mini-game number.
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

// Read by direct index with no bounds check, so the caller must keep the driver number within 0-3.
const wchar_t* const kDriverNames[4] = {L"ORVY", L"R.K.VAN", L"LUMA", L"NED"};

// The result is never null, which callers rely on: Format in NameRegister.cpp reads through the
// pointer without testing it.
const wchar_t* MenuTextAt(const MenuTextTable& table, int t, int language) {
    if (t < 0 || t >= table.count || table.entries == nullptr) return L"";
    // Without this a bad language would still land inside the array but on another text: language
    // 12 of text t is entry 0 of text t + 1.
    if (language < 0 || language >= kMenuTextLanguages) language = GAME_LANGUAGE_ENG;
    // Text 2 in language 5 is entry 2 x 12 + 5 = 29.
    const wchar_t* text = table.entries[t * kMenuTextLanguages + language];
    return text != nullptr ? text : L"";
}

// The language is read on each call, so a change shows at the next lookup; a pointer kept from
// before stays in the old language.
const wchar_t* MenuText(const MenuTextTable& table, int t) { return MenuTextAt(table, t, int(GameLanguageIndex)); }

// Grades 0-6 run from S down to NON, while 99 and 999 are special values above that run, so a
// larger number does not mean a worse grade throughout. Any other value, such as 7 or -1, gives an
// empty label.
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
