#pragma once
// The framework's texts: the language index and the supported-language bits, the choice of
// the current language from the device, the two built-in tables and the lookup that joins
// them, the game's string and id-string callbacks, and the 8-bit and 16-bit getters.
// Getters return pointers into constant text, the game's text or one static buffer per
// function, overwritten by the next call (main thread only).
#include <functional>
#include <string>

// The framework's language index (the order of the general table's columns).
enum WyxLanguageIndex : int {
    WYX_LANG_EN = 0,
    WYX_LANG_FR = 1,
    WYX_LANG_IT = 2,
    WYX_LANG_DE = 3,
    WYX_LANG_ES = 4,
    WYX_LANG_JA = 5,
    WYX_LANG_PT = 6,
    WYX_LANG_RU = 7,
    WYX_LANG_KO = 8,
    WYX_LANG_ZH_HANT = 9,
    WYX_LANG_ZH_HANS = 10,
};
inline constexpr int kWyxLanguageCount = 11;

// The supported-language bits: a fixed order of their own, not the index order.
enum WyxLanguageBit : int {
    WYX_LANG_BIT_EN = 1,
    WYX_LANG_BIT_FR = 2,
    WYX_LANG_BIT_IT = 4,
    WYX_LANG_BIT_DE = 8,
    WYX_LANG_BIT_ES = 16,
    WYX_LANG_BIT_RU = 32,
    WYX_LANG_BIT_PT = 64,
    WYX_LANG_BIT_KO = 128,
    WYX_LANG_BIT_ZH_HANT = 256,
    WYX_LANG_BIT_ZH_HANS = 512,
    WYX_LANG_BIT_JA = 1024,
};

// The code and the supported-language bit of a language index (null / 0 outside 0..10).
const char* WyxLanguageCode(int index);
int WyxLanguageBitOf(int index);

extern int current_lang;             // 0 at load
extern int __wyx_c_language_support; // 0x1f at load (en, fr, it, de, es)

extern "C" {

const char* GetString8(int id);
const char* GetString(int id, int lang);
const char* Wyx_GetString(int id, int lang);
const unsigned short* GetString16(int id);
const char* GetStringUTF8(int id);
char* GetString8Upper(int id);
char* GetString8Lower(int id);
unsigned short* GetString16Upper(int id);
unsigned short* GetString16Lower(int id);
char* GetStringUTF8Upper(int id);
char* GetStringUTF8Lower(int id);

void cSetLang(const char* code);
// Indices outside 0..10 are refused (the current language stays as it is).
void setDefaultLanguageInGame(int index);
void addSupportLanguageInGame(int bits);
void removeSupportLanguage(int bits);
bool haveSupportLanguageInGame(int bits);
int getCurrentLang();
void c_update_language(float timeStep);
const char* __INTERNAL_WYX_getStringNotification(int id, int lang);

} // extern "C"

namespace WyxExtension {

// A number of the game's configuration-string table (1 to 80; the values are the game's).
enum ADS_ID : int {};

extern bool __wyx_is_set_language;
extern std::string __wyx_language_code;

void setLanguage(const char* code);
void updateLang(float timeStep);

namespace String {

using GetStringIdLangFunc = std::function<const char*(int id, int lang)>;
using GetIdFunc = std::function<const char*(int)>;

extern GetStringIdLangFunc __wyx_func_get_str_id_lang;
extern GetIdFunc __wyx_set_id_fu;

void setCallBackString(const GetStringIdLangFunc& func);
const char* INTERNAL_WYX_callbackGetStringID(int id, int lang);
void setCallbackGetID(const GetIdFunc& func);
const char* WYX_GET_ID(ADS_ID number);

} // namespace String
} // namespace WyxExtension
