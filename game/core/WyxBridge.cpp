/*
 * Connects the game to the services framework in both directions. The configuration getter
 * registers itself at program load; SetupWyxExtensionOnce later registers the text, notification,
 * pause and sound callbacks. Pause changes come in through OnActiveGame, which drives the music
 * hook and the touch flag that IsTouchDisabled reports. Notification slots get their texts and
 * times on the first MakeNotification call. Wrappers that take an App pointer leave it unused,
 * because the framework functions they call need no object. The bridge keeps its state in globals
 * of the unnamed namespace, but also writes GameMode and GameLanguageIndex, which it shares with
 * the game.
 */
#include "game/core/WyxBridge.h"

#include <ctime>
#include <map>
#include <memory>

#include "framework/core/SaveFile.h"
#include "framework/core/Texts.h"
#include "framework/core/Utilities.h"
#include "framework/services/Ads.h"
#include "framework/services/Legal.h"
#include "framework/services/Notification.h"
#include "framework/services/WebLinks.h"
#include "game/engine/base/Log.h"
#include "game/hostlink/GameGlobals.h"
#include "game/hostlink/GameHostWords.h"
#include "platform/time/HostClock.h"

namespace {

// ---- Configuration strings ----------------------------------------------------------------
//
// The ad units, placements, service keys and store identifier belong to a deployment. The
// values below only have the forms the framework expects (lengths and alphabets); they
// name no real account.
constexpr const char* kAdUnitA = "00000000000000000000000000000a01";
constexpr const char* kAdUnitB = "00000000000000000000000000000a02";
constexpr const char* kAdUnitC = "00000000000000000000000000000a03";
constexpr const char* kAdUnitD = "00000000000000000000000000000a04";
constexpr const char* kAdUnitE = "00000000000000000000000000000a05";
constexpr const char* kAdUnitF = "00000000000000000000000000000a06";
constexpr const char* kServiceKey = "PlaceholderServiceKey0";              // 22 letters and digits
constexpr const char* kServiceId = "00000000-0000-0000-0000-000000000000"; // UUID form
constexpr const char* kStoreId = "000000000";                              // 9 digits
constexpr const char* kPlacementA = "1000001";                             // 7 digits
constexpr const char* kPlacementB = "1000002";
constexpr const char* kSdkKey =
    "placeholder-sdk-key_000000000000000000000000000000000000000000000000000000000000000000";

// Entries 1..80 (index 0 unused).
constexpr const char* kConfigTable[81] = {
    "",
    /* 1 */ kAdUnitA,
    kAdUnitA,
    kAdUnitA,
    kAdUnitB,
    kAdUnitA,
    kAdUnitA,
    kAdUnitA,
    kAdUnitB,
    /* 9 */ kAdUnitC,
    kAdUnitC,
    kAdUnitC,
    kAdUnitB,
    kAdUnitC,
    kAdUnitC,
    kAdUnitC,
    kAdUnitB,
    /* 17 */ kAdUnitD,
    kAdUnitE,
    "",
    kAdUnitD,
    kAdUnitE,
    "",
    kAdUnitF,
    kAdUnitF,
    /* 25 */ "",
    kAdUnitF,
    kAdUnitF,
    "",
    "",
    "",
    "",
    "",
    /* 33 */ "",
    kServiceKey,
    kServiceId,
    kStoreId,
    "",
    "",
    "",
    "2.0",
    /* 41 */ "",
    kPlacementA,
    kPlacementB,
    kPlacementA,
    kPlacementB,
    "",
    "",
    "",
    /* 49 */ "",
    "BAN",
    "",
    "",
    "BAN",
    "",
    "",
    "bannerads",
    /* 57 */ "",
    "",
    "bannerads",
    "",
    "",
    "prestitial",
    "interstitial",
    "interstitial",
    /* 65 */ "",
    "tabletPrestitial",
    "tabletInterstitial",
    "tabletInterstitial",
    "",
    "video",
    "video",
    "video",
    /* 73 */ "",
    "video",
    "video",
    "video",
    "",
    "",
    "",
    kSdkKey,
};
static_assert(sizeof(kConfigTable) / sizeof(kConfigTable[0]) == 81, "80 entries after the unused index 0");

// ---- Notification texts: ids 21..27 by the framework's language order -------------------

constexpr int kNotificationTexts = 7;
// Length of kNotificationByLanguage and the language bound in GetNotificationText; a further
// language slot needs both the number and a table pointer.
constexpr int kNotificationLanguages = 13;

// The position in the array is the text id minus 21, so all language arrays must keep the same
// order. These texts also stand in for the languages without an array of their own.
const char* const kEnglish[kNotificationTexts] = {
    "Double-tap the Drive gear for a boost! \U0001F695\U0001F4A8\U0001F4A8",
    "I can't believe it! Was that your best? I don't think so...",
    "Hey, taxi! Take me to the pizza parlour, and step on it! \U0001F355",
    "Come on, add your name to the Hall of Fame!",
    "Whoa-ho-ho, come on and tear up the road!",
    "Let's go make some money! \U0001F695\U0001F4A8",
    "You better pick someone up or you're gonna run out of time!",
};
const char* const kFrench[kNotificationTexts] = {
    "Touche deux fois la vitesse Drive pour un coup de boost ! \U0001F695\U0001F4A8\U0001F4A8",
    "Incroyable ! C'\u00e9tait ton meilleur score ? Je ne crois pas...",
    "H\u00e9, taxi ! Emm\u00e8ne-moi \u00e0 la pizzeria, et que \u00e7a saute ! \U0001F355",
    "Allez, inscris ton nom au Panth\u00e9on !",
    "Oh-oh-oh, viens faire br\u00fbler le bitume !",
    "Allons gagner un peu d'argent ! \U0001F695\U0001F4A8",
    "Tu ferais mieux de prendre quelqu'un, sinon tu vas manquer de temps !",
};
const char* const kItalian[kNotificationTexts] = {
    "Tocca due volte la marcia Drive per uno scatto! \U0001F695\U0001F4A8\U0001F4A8",
    "Non ci posso credere! Era il tuo meglio? Non credo...",
    "Ehi, taxi! Portami in pizzeria, e di corsa! \U0001F355",
    "Dai, aggiungi il tuo nome alla Hall of Fame!",
    "Uh-oh-oh, vieni a bruciare l'asfalto!",
    "Andiamo a fare un po' di soldi! \U0001F695\U0001F4A8",
    "Faresti meglio a caricare qualcuno o finirai il tempo!",
};
const char* const kGerman[kNotificationTexts] = {
    "Tippe zweimal auf den Drive-Gang f\u00fcr einen Boost! \U0001F695\U0001F4A8\U0001F4A8",
    "Nicht zu fassen! War das dein Bestes? Ich glaube nicht...",
    "Hey, Taxi! Bring mich zur Pizzeria, aber schnell! \U0001F355",
    "Los, trag deinen Namen in die Ruhmeshalle ein!",
    "Hoho, komm und heiz der Stra\u00dfe ein!",
    "Los, verdienen wir etwas Geld! \U0001F695\U0001F4A8",
    "Nimm lieber jemanden mit, sonst l\u00e4uft dir die Zeit davon!",
};
const char* const kSpanish[kNotificationTexts] = {
    "\u00a1Toca dos veces la marcha Drive para un acelerón! \U0001F695\U0001F4A8\U0001F4A8",
    "\u00a1No me lo puedo creer! \u00bfEso fue lo mejor que tienes? No lo creo...",
    "\u00a1Eh, taxi! \u00a1Ll\u00e9vame a la pizzer\u00eda, y r\u00e1pido! \U0001F355",
    "\u00a1Vamos, a\u00f1ade tu nombre al Sal\u00f3n de la Fama!",
    "\u00a1Uoh-oh-oh, ven a quemar el asfalto!",
    "\u00a1Vamos a ganar dinero! \U0001F695\U0001F4A8",
    "\u00a1M\u00e1s te vale recoger a alguien o te quedar\u00e1s sin tiempo!",
};
const char* const kPortuguese[kNotificationTexts] = {
    "Toque duas vezes na marcha Drive para um impulso! \U0001F695\U0001F4A8\U0001F4A8",
    "N\u00e3o acredito! Esse foi o seu melhor? Acho que n\u00e3o...",
    "Ei, t\u00e1xi! Leve-me \u00e0 pizzaria, e r\u00e1pido! \U0001F355",
    "Vamos, coloque seu nome no Hall da Fama!",
    "Uou-ho-ho, venha queimar o asfalto!",
    "Vamos ganhar um dinheiro! \U0001F695\U0001F4A8",
    "\u00c9 melhor pegar algu\u00e9m ou o seu tempo vai acabar!",
};
// Adjacent literals join into one string, so the commas mark where a text ends. A lost comma would
// merge two texts and leave the last pointer null without a compile error, as the array size is
// fixed.
const char* const kRussian[kNotificationTexts] = {
    "\u0414\u0432\u0430\u0436\u0434\u044b \u043a\u043e\u0441\u043d\u0438\u0441\u044c "
    "\u043f\u0435\u0440\u0435\u0434\u0430\u0447\u0438 Drive \u0434\u043b\u044f "
    "\u0443\u0441\u043a\u043e\u0440\u0435\u043d\u0438\u044f! \U0001F695\U0001F4A8\U0001F4A8",
    "\u041d\u0435 \u043c\u043e\u0433\u0443 \u043f\u043e\u0432\u0435\u0440\u0438\u0442\u044c! \u042d\u0442\u043e "
    "\u0442\u0432\u043e\u0439 \u043b\u0443\u0447\u0448\u0438\u0439 "
    "\u0440\u0435\u0437\u0443\u043b\u044c\u0442\u0430\u0442? \u041d\u0435 \u0434\u0443\u043c\u0430\u044e...",
    "\u042d\u0439, \u0442\u0430\u043a\u0441\u0438! \u0412\u0435\u0437\u0438 \u043c\u0435\u043d\u044f \u0432 "
    "\u043f\u0438\u0446\u0446\u0435\u0440\u0438\u044e, \u0434\u0430 "
    "\u043f\u043e\u0431\u044b\u0441\u0442\u0440\u0435\u0435! \U0001F355",
    "\u0414\u0430\u0432\u0430\u0439, \u0432\u043f\u0438\u0448\u0438 \u0441\u0432\u043e\u0451 \u0438\u043c\u044f \u0432 "
    "\u0417\u0430\u043b \u0441\u043b\u0430\u0432\u044b!",
    "\u041e\u0433\u043e-\u0433\u043e, \u0434\u0430\u0432\u0430\u0439, \u0437\u0430\u0436\u0433\u0438 \u043d\u0430 "
    "\u0434\u043e\u0440\u043e\u0433\u0435!",
    "\u041f\u043e\u0435\u0445\u0430\u043b\u0438 "
    "\u0437\u0430\u0440\u0430\u0431\u0430\u0442\u044b\u0432\u0430\u0442\u044c \u0434\u0435\u043d\u044c\u0433\u0438! "
    "\U0001F695\U0001F4A8",
    "\u041b\u0443\u0447\u0448\u0435 \u043f\u043e\u0434\u0431\u0435\u0440\u0438 "
    "\u043a\u043e\u0433\u043e-\u043d\u0438\u0431\u0443\u0434\u044c, \u0430 \u0442\u043e \u0432\u0440\u0435\u043c\u044f "
    "\u043a\u043e\u043d\u0447\u0438\u0442\u0441\u044f!",
};

// Framework language order: 0 English, 1 French, 2 Italian, 3 German, 4 Spanish, 5 the
// Japanese slot, 6 Portuguese, 7 Russian, 8..12 further slots; the Japanese slot and the
// further ones carry the English texts.
const char* const* const kNotificationByLanguage[kNotificationLanguages] = {
    kEnglish, kFrench,  kItalian, kGerman,  kSpanish, kEnglish, kPortuguese,
    kRussian, kEnglish, kEnglish, kEnglish, kEnglish, kEnglish,
};

// Id 21 is row 0 and id 27 is row 6. GetNotificationText subtracts this base and MakeNotification
// adds it, so both sides agree on the numbering.
constexpr int kFirstNotificationTextId = 21;

// ---- Notification schedule ---------------------------------------------------------------

constexpr int kNotificationSlots = 7;
// Days from today for the slot of the same index; runs parallel to g_hours, g_minutes and
// g_notificationTexts. Slot 3, for example, is 8 days ahead at 19:13. The zeros of slot 0 are not
// used for its date, which MakeNotification works out from the current time.
int32_t g_dayOffsets[kNotificationSlots] = {0, 2, 3, 8, 15, 27, 44};
int32_t g_hours[kNotificationSlots] = {0, 19, 19, 19, 19, 19, 19};
int32_t g_minutes[kNotificationSlots] = {0, 7, 9, 13, 17, 21, 21};
// Null until the first MakeNotification call fetches the texts.
const char* g_notificationTexts[kNotificationSlots] = {};
// Guards the one-time fill in MakeNotification; ResetWyxBridgeForTests clears it so that the next
// call fetches the texts again.
bool g_notificationSlotsFilled = false;

// ---- Game state ----------------------------------------------------------------------------

std::unique_ptr<WyxExtension::App> g_app;
// Set by the first SetupWyxExtensionOnce call, so that the callbacks are not registered twice.
bool g_setupDone = false;
// 1 from a change to inactive until the next change to active, both reported through OnActiveGame.
uint8_t g_touchDisabled = 0;
// Last state accepted by SetAdvState. It starts at 12 and cannot become 2, since that request is
// refused.
int g_advState = 12;
int g_textLanguage = 0;
int g_originalGameLanguage = 1;
// Both hooks are null until the shell installs them, so they are tested before a call.
MusicPauseResumeFunc g_musicBridge = nullptr;
ResetTouchFunc g_resetTouchBridge = nullptr;

// The wide texts the game asks for; each is built once and kept for the process.
constexpr int kWideTextIds[] = {664, 100012, 100027, 101022, 101029};
// A function-local static is built on first use. Map nodes do not move when others are added, so
// the pointers GetWideText has handed out stay valid as the cache grows.
std::map<int, std::wstring>& WideTextCache() {
    static std::map<int, std::wstring> cache;
    return cache;
}

constexpr const char* kMakerWebSiteURL = "https://www.example.com/";

// The framework keeps the getter of configuration strings from program load on.
struct RegisterConfigIdAtLoad {
    // Runs during static initialisation, before main. That is early enough for GetConfigId to
    // work, because kConfigTable is constexpr and needs no start-up code of its own.
    RegisterConfigIdAtLoad() { WyxExtension::String::setCallbackGetID(&GetConfigId); }
} g_registerConfigIdAtLoad;

// The format must hold exactly one int conversion, such as %d, to match the single value passed
// on.
void AdvLog(const char* module, const char* format, int value) {
    Quelm::Base::Log(module, Quelm::Base::LOG_TRACE, format, value);
}

// Announces the number of slots, then the function that dates them. The count must not exceed the
// lengths of the schedule arrays.
void RegisterNotifications() {
    WyxExtension::Notification::setNumberNotify(kNotificationSlots);
    WyxExtension::Notification::setNotificationParam("Zipvane", &MakeNotification);
}

void SetupWyxExtension() {
    WyxExtension::String::setCallBackString(&GetNotificationText);
    // Seven separate flags, one bit per call; together they make 127.
    for (int bit : {1, 2, 4, 8, 16, 32, 64}) addSupportLanguageInGame(bit);
    RegisterNotifications();
    WyxExtension::setWyxSaveFile("WyxSave.bin");
    WyxExtension::Ads::setRouterGridButton("zvc_router", "zvc");
    WyxExtension::loadKavoPagesForGame("", WyxExtension::LoadPagesFunc());
    WyxExtension::App::setActiveGameFunc(&OnActiveGame);
    WyxExtension::App::setFuncPlaySound(&OnPlaySound);
}

} // namespace

// ---- Callbacks -------------------------------------------------------------------------------

const char* GetConfigId(int index) {
    // Keeps index 0 and anything outside the table away from the array access. Blank entries
    // inside the range also give "", so a caller cannot tell an empty entry from a bad index.
    if (index < 1 || index > 80) return "";
    return kConfigTable[index];
}

// Picks the array by language, then the text by id. Id 24 with language 3 gives row 3 of kGerman,
// the Hall of Fame text. Both values are checked at both ends, so negative input gives "" as well.
const char* GetNotificationText(int textId, int language) {
    const int row = textId - kFirstNotificationTextId;
    if (row < 0 || row >= kNotificationTexts || language < 0 || language >= kNotificationLanguages) return "";
    return kNotificationByLanguage[language][row];
}

const char* MakeNotification(int* date, int slot) {
    namespace N = WyxExtension::Notification;
    // The fill waits for the first call. The flag is set before the texts are fetched, so a call
    // made from within the fill would not start it again.
    if (!g_notificationSlotsFilled) {
        g_notificationSlotsFilled = true;
        for (int i = 0; i < kNotificationSlots; ++i) g_notificationTexts[i] = GetString8(kFirstNotificationTextId + i);
        N::setParamForNotifyStruct(g_notificationTexts, g_dayOffsets, g_hours, g_minutes, nullptr);
    }
    // The upper bound is the framework's own slot count. The check comes after the fill, so a
    // first call with a null date still sets up the schedule.
    if (date == nullptr || slot < 0 || slot >= N::getNumberNotify()) return "";
    const N::NotificationStruct* entry = N::getwyxNotifyAtIdx(slot);
    if (entry == nullptr) return "";

    const time_t now = static_cast<time_t>(zvp::HostClock::UnixTime());
    std::tm local{};
    localtime_r(&now, &local);
    // tm counts years from 1900 and months from 0, so 125 and 0 become 2025 and 1.
    date[0] = local.tm_year + 1900;
    date[1] = local.tm_mon + 1;
    // Slot 0 falls one hour from now and ignores the stored day offset and time.
    if (slot == 0) {
        date[2] = local.tm_mday;
        date[3] = local.tm_hour + 1;
        date[4] = local.tm_min;
        date[5] = local.tm_sec;
    } else {
        // From 16:29 on, the later slots move one day further. With a day offset of 2 on the 10th,
        // 16:28 gives the 12th and 16:29 gives the 13th; the time of day stays that of the entry.
        const bool late = local.tm_hour > 16 || (local.tm_hour == 16 && local.tm_min >= 29);
        date[2] = local.tm_mday + entry->dayOffset + (late ? 1 : 0);
        date[3] = entry->hour;
        date[4] = entry->minute;
        date[5] = entry->second;
    }
    // The plain additions above can leave the calendar: 23:40 gives hour 24 in slot 0, and the
    // 30th plus 2 gives day 32. The date therefore goes through the framework's check before the
    // caller uses it.
    WyxExtension::check_valid_date(date);
    // The pointer belongs to the framework's entry; the caller must not free it.
    return entry->text.c_str();
}

// A report without a change is ignored and leaves music and touch alone. On a change the music
// follows the active flag first; touch is then re-enabled and its slots released, or blocked.
// Reason and mask play no part in the decision.
WyxExtension::App::DECIDE OnActiveGame(bool active, WyxExtension::App::REASON_PAUSE reason, unsigned mask,
                                       bool changed) {
    (void)reason;
    (void)mask;
    if (!changed) return WyxExtension::App::DECIDE_IGNORE;
    MusicPauseResume(active, 0);
    if (active) {
        g_touchDisabled = 0;
        if (g_resetTouchBridge != nullptr) g_resetTouchBridge();
    } else {
        g_touchDisabled = 1;
    }
    return WyxExtension::App::DECIDE_APPLY;
}

// Audio interruptions move the music alone and leave the touch flag as it is. The interruption
// kind reaches the hook as a number, whereas OnActiveGame passes 0.
void OnPlaySound(bool play, WyxExtension::App::AUDIO_INTERRUPT kind) { MusicPauseResume(play, static_cast<int>(kind)); }

// ---- Wrappers --------------------------------------------------------------------------------

WyxExtension::App* GetAppInstance() {
    // The bridge owns the object through g_app; callers get a plain pointer and must not delete
    // it.
    if (!g_app) g_app = std::make_unique<WyxExtension::App>();
    return g_app.get();
}

void SetupWyxExtensionOnce(WyxExtension::App* app) {
    (void)app;
    if (g_setupDone) return;
    // Set before the work starts, so a nested call during set-up returns at once.
    g_setupDone = true;
    SetupWyxExtension();
}

// The installed hooks, the App object and the wide text cache survive the reset, as do GameMode
// and GameLanguageIndex. Callbacks already registered with the framework are not withdrawn either.
void ResetWyxBridgeForTests() {
    g_setupDone = false;
    g_touchDisabled = 0;
    g_advState = 12;
    g_textLanguage = 0;
    g_originalGameLanguage = 1;
    g_notificationSlotsFilled = false;
    for (const char*& text : g_notificationTexts) text = nullptr;
}

void AppActiveGame(WyxExtension::App* app, bool active, int index) {
    (void)app;
    using App = WyxExtension::App;
    // Starting value for an index outside 0 to 3, which the default case leaves unchanged.
    App::REASON_PAUSE reason = App::PAUSE_GAME_SERVICE;
    switch (index) {
    case 0: reason = App::PAUSE_MUSIC_PICKER; break;
    case 1: reason = App::PAUSE_AGE_GATE; break;
    case 2: reason = App::PAUSE_GAME_SERVICE; break;
    case 3: reason = App::PAUSE_EXTERNAL_DIALOG; break;
    default: break;
    }
    App::activeGame(active, reason);
}

bool AppIsGamePause(WyxExtension::App* app) {
    (void)app;
    return WyxExtension::App::isGamePause();
}

bool AppPlayKavoLogo(WyxExtension::App* app) {
    (void)app;
    return WyxExtension::App::playKavoLogo();
}

bool AdsHaveInterstitialShown(WyxExtension::App* app) {
    (void)app;
    return WyxExtension::Ads::haveInterstitialShown();
}

bool IsTouchDisabled() { return g_touchDisabled != 0; }

// Without an installed hook the request is dropped, not kept for later.
void MusicPauseResume(bool resume, int kind) {
    if (g_musicBridge != nullptr) g_musicBridge(resume, kind);
}

void SetGameMode(int mode, int notify) {
    (void)notify;
    GameMode = mode;
}

// Repeating the current state, or asking for state 2, returns 0 with no side effect. State 3 also
// asks for notification permission, and state 5 just adds a log line. From the initial 12, a call
// with 3 returns 1 and a second call with 3 returns 0, so the permission request is not repeated.
int SetAdvState(int state) {
    if (state == g_advState) return 0;
    if (state == 2) return 0;
    if (state == 3) {
        WyxExtension::App::askUserNotificationPermission();
        Quelm::Base::Log("AdvManager", Quelm::Base::LOG_TRACE, "Show xpromo Interestitial ads!");
    } else if (state == 5) {
        Quelm::Base::Log("AdvManager", Quelm::Base::LOG_TRACE, "onTriggerCSRequest !");
    }
    AdvLog("AdvManager:", "State : %d", state);
    g_advState = state;
    return 1;
}

int GetAdvState() { return g_advState; }

bool CheckShutdownNotice(WyxExtension::App* app) {
    (void)app;
    const bool show = WyxExtension::shouldShowShutdown();
    // Recorded here, before the caller has drawn anything, so a caller that gets true must go on
    // to show the notice.
    if (show) WyxExtension::saveShowShutdown();
    return show;
}

// Width over height, for example 1.5 for 960 by 640; the casts keep the division from being done
// in integers. An unknown size gives 0, which callers must not divide by.
float GetScreenAspect() {
    int w = 0;
    int h = 0;
    WyxExtension::getScreenSize(&w, &h);
    if (w == 0 || h == 0) return 0.0f;
    return static_cast<float>(w) / static_cast<float>(h);
}

const char* GetText8(int id) { return GetString8(id); }

// The id list is checked first, so an unknown id is logged and adds nothing to the cache. A known
// id is converted on its first request and read from the cache afterwards. The cache owns the
// returned text.
const wchar_t* GetWideText(int id) {
    bool known = false;
    for (int candidate : kWideTextIds) known = known || candidate == id;
    if (!known) {
        Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "GetWideText: no slot for text %d", id);
        return L"";
    }
    auto& cache = WideTextCache();
    auto found = cache.find(id);
    if (found == cache.end()) {
        const unsigned short* text = GetString16(id);
        found = cache.emplace(id, Utf16ToWString(reinterpret_cast<const uint16_t*>(text))).first;
    }
    return found->second.c_str();
}

// Copies one wide character per 16-bit unit up to the terminating zero, which the input must have.
// Null gives an empty string.
std::wstring Utf16ToWString(const uint16_t* text) {
    std::wstring out;
    if (text == nullptr) return out;
    for (; *text != 0; ++text) out.push_back(static_cast<wchar_t>(*text));
    return out;
}

int GetSettingsRowOffset() { return 30; }

// Follows GameLanguageIndex, not the text language kept in g_textLanguage. Indices 2 to 6 give
// 0.8, index 11 gives 0.9 and the rest 1.0. A null pointer is ignored.
void GetLanguageTextScale(float* out) {
    if (out == nullptr) return;
    const int language = GameLanguageIndex;
    if (language >= 2 && language <= 6) {
        *out = 0.8f;
    } else if (language == 11) {
        *out = 0.9f;
    } else {
        *out = 1.0f;
    }
}

// The four languages run in English are stored as 0, so after a call with 9 GetTextLanguage
// returns 0. Other values are stored as given and leave GameLanguageIndex untouched.
void SetTextLanguage(int textLanguage) {
    if (textLanguage == 1 || (textLanguage >= 8 && textLanguage <= 10)) {
        GameLanguageIndex = GAME_LANGUAGE_ENG;
        g_textLanguage = 0;
        return;
    }
    g_textLanguage = textLanguage;
}

int GetTextLanguage() { return g_textLanguage; }

int DeriveGameLanguage() {
    g_originalGameLanguage = g_textLanguage == 1 ? 0 : 1;
    return 0;
}

int GetOriginalGameLanguage() { return g_originalGameLanguage; }

void OpenWebPage(WyxExtension::App* app, int pageType) {
    (void)app;
    if (pageType == 11) WyxExtension::showURL(kMakerWebSiteURL);
}

void EditAgeAndConsent(WyxExtension::App* app) {
    (void)app;
    WyxExtension::Legal::userIntentChangeBaseAds();
}

// A later call replaces the hook, and null removes it.
void SetMusicPauseResumeBridge(MusicPauseResumeFunc func) { g_musicBridge = func; }
void SetResetTouchBridge(ResetTouchFunc func) { g_resetTouchBridge = func; }
