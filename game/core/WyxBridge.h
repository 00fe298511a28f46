#pragma once
// The game's side of the services framework: the callbacks the framework calls (the
// configuration strings, the notification texts and dates, the pause decision, audio
// interruptions), the one-time set-up that registers them, the game's own pause reasons,
// and the small wrappers through which the rest of the game calls the framework.
#include <cstdint>
#include <string>

#include "framework/core/App.h"

// ---- Callbacks handed to the framework ---------------------------------------------------

// Entry index (1..80) of the configuration-string table; "" for any other index.
const char* GetConfigId(int index);
// The notification text of ids 21..27 in the framework's languages 0..12; "" otherwise.
const char* GetNotificationText(int textId, int language);
// Fills date (year, month, day, hour, minute, second) for the slot and returns its text;
// "" for a slot the framework does not have.
const char* MakeNotification(int* date, int slot);
WyxExtension::App::DECIDE OnActiveGame(bool active, WyxExtension::App::REASON_PAUSE reason, unsigned mask,
                                       bool changed);
void OnPlaySound(bool play, WyxExtension::App::AUDIO_INTERRUPT kind);

// ---- Game-side wrappers ------------------------------------------------------------------

// The process-wide App object, created on first use.
WyxExtension::App* GetAppInstance();
// The framework set-up, the first time only.
void SetupWyxExtensionOnce(WyxExtension::App* app);
// Tests: the bridge's own process-wide state back to program load (set-up not done, touches
// enabled, ads state 12, notification texts not yet fetched, text language 0), so that a
// test that registers with the framework finds it as a fresh process would, in any order.
void ResetWyxBridgeForTests();
// Game pause reasons by index: 0 music picker, 1 HTML page screen (age-gate bit),
// 2 game service, 3 external dialog, any other the game-service bit.
void AppActiveGame(WyxExtension::App* app, bool active, int index);
bool AppIsGamePause(WyxExtension::App* app);
bool AppPlayKavoLogo(WyxExtension::App* app);
bool AdsHaveInterstitialShown(WyxExtension::App* app);
bool IsTouchDisabled();
// Resumes or pauses the music through the view controller's bridge.
void MusicPauseResume(bool resume, int kind);
void SetGameMode(int mode, int notify);
// The ads state step: 1 when the state changed, else 0.
int SetAdvState(int state);
int GetAdvState();
// Whether the end-of-service notice is still to show; recorded as shown when it is.
bool CheckShutdownNotice(WyxExtension::App* app);
float GetScreenAspect();
const char* GetText8(int id);
// The framework text of one of the ids 664, 100012, 100027, 101022 and 101029, widened and
// kept for the process; any other id gives "" (and is logged).
const wchar_t* GetWideText(int id);
std::wstring Utf16ToWString(const uint16_t* text);
int GetSettingsRowOffset();
void GetLanguageTextScale(float* out);
// The text language; text languages 1, 8, 9 and 10 run the game in English.
void SetTextLanguage(int textLanguage);
int GetTextLanguage();
// The original game's own language index: 0 (Japanese) only for text language 1.
int DeriveGameLanguage();
int GetOriginalGameLanguage();
// Page type 11 opens the maker's web site; other page types do nothing.
void OpenWebPage(WyxExtension::App* app, int pageType);
// The settings' "Edit Withdraw": the framework's consent flow asks its age and consent
// questions again, as far as its rule for the player's region has any.
void EditAgeAndConsent(WyxExtension::App* app);

// ---- Hooks the shell installs ------------------------------------------------------------

// The view controller's music pause and resume (musicResume:/musicPause: with a kind), and
// the release of every touch slot; installed by the view controller, null until then.
using MusicPauseResumeFunc = void (*)(bool resume, int kind);
using ResetTouchFunc = void (*)();
void SetMusicPauseResumeBridge(MusicPauseResumeFunc func);
void SetResetTouchBridge(ResetTouchFunc func);
