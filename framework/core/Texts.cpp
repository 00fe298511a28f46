/*
 * Keeps the current language and finds texts by id and language. GetString sends ids 21 to 27 to
 * the game's callback and looks up the others in the general table, then in the extended one.
 * Getters that take no language first call c_update_language, which adopts the device's language
 * once. Languages must therefore be added as supported before that first call, and one chosen by
 * hand earlier is replaced if the device's is supported. The upper and lower case getters change
 * static copies, so the tables are not written.
 */
#include "framework/core/Texts.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "framework/core/TextTables.h"
#include "framework/core/TextUtils.h"
#include "framework/core/Utilities.h"
#include "framework/core/WyxLog.h"

// Used as a column index without another check, so it must stay within 0 to 10; cSetLang and
// setDefaultLanguageInGame keep to that.
int current_lang = WYX_LANG_EN;
int __wyx_c_language_support = 0x1f;

namespace {

struct LanguageInfo {
    const char* code;
    int bit;
};
// Entries must stand in WyxLanguageIndex order, as they are found by position. The bit cannot be
// computed from the index: Japanese has index 5 but bit 1024.
constexpr LanguageInfo kLanguages[kWyxLanguageCount] = {
    {"en", WYX_LANG_BIT_EN},           {"fr", WYX_LANG_BIT_FR},           {"it", WYX_LANG_BIT_IT},
    {"de", WYX_LANG_BIT_DE},           {"es", WYX_LANG_BIT_ES},           {"ja", WYX_LANG_BIT_JA},
    {"pt", WYX_LANG_BIT_PT},           {"ru", WYX_LANG_BIT_RU},           {"ko", WYX_LANG_BIT_KO},
    {"zh-Hant", WYX_LANG_BIT_ZH_HANT}, {"zh-Hans", WYX_LANG_BIT_ZH_HANS},
};

constexpr float kFrameStep = 1.0f / 60.0f;

std::string g_upper8;
std::string g_lower8;

template <typename Unit>
void MapUnits(Unit* text, int (*fn)(int)) {
    if (text == nullptr) return;
    for (; *text; ++text) {
        // The C classification functions are defined for byte values only; wider units
        // (every non-Latin-1 character) pass through unchanged.
        const unsigned v = static_cast<unsigned>(*text);
        if (v < 256) *text = static_cast<Unit>(fn(static_cast<int>(v)));
    }
}

// Works on a copy in holder, so constant table text is not touched. The cast to unsigned char
// matters because the C functions do not accept negative values other than EOF.
char* CaseCopy(std::string& holder, const char* text, int (*fn)(int)) {
    holder = text ? text : "";
    for (char& c : holder) c = static_cast<char>(fn(static_cast<unsigned char>(c)));
    return holder.data();
}

} // namespace

const char* WyxLanguageCode(int index) {
    return index >= 0 && index < kWyxLanguageCount ? kLanguages[index].code : nullptr;
}

int WyxLanguageBitOf(int index) { return index >= 0 && index < kWyxLanguageCount ? kLanguages[index].bit : 0; }

namespace WyxExtension {

bool __wyx_is_set_language = false;

void setLanguage(const char* code) { cSetLang(code); }

// The flag is set even when the device's language was not accepted, so it is not tried again after
// more languages are added. The time step plays no part.
void updateLang(float) {
    if (__wyx_is_set_language) return;
    const std::string code = getLanguageCode();
    cSetLang(code.c_str());
    __wyx_is_set_language = true;
}

namespace String {

GetStringIdLangFunc __wyx_func_get_str_id_lang;
GetIdFunc __wyx_set_id_fu;

const TextRowA* FindRowA(int id) {
    const TextId* end = kTextIdsA + kTextIdsACount;
    // Needs the ids in ascending order. For an id that is absent, lower_bound stops at the next
    // greater id or at the end, hence both tests below.
    const TextId* it = std::lower_bound(kTextIdsA, end, id, [](const TextId& t, int v) { return t.id < v; });
    return it != end && it->id == id ? &kTextRowsA[it->row] : nullptr;
}

const TextRowB* FindRowB(int id) {
    const TextId* end = kTextIdsB + kTextIdsBCount;
    const TextId* it = std::lower_bound(kTextIdsB, end, id, [](const TextId& t, int v) { return t.id < v; });
    return it != end && it->id == id ? &kTextRowsB[it->row] : nullptr;
}

void setCallBackString(const GetStringIdLangFunc& func) { __wyx_func_get_str_id_lang = func; }

const char* INTERNAL_WYX_callbackGetStringID(int id, int lang) {
    // Calling an empty std::function would throw, so an unset callback answers null.
    if (!__wyx_func_get_str_id_lang) return nullptr;
    return __wyx_func_get_str_id_lang(id, lang);
}

void setCallbackGetID(const GetIdFunc& func) { __wyx_set_id_fu = func; }

// Never answers null: an unset callback, a null and an empty id all give "". The warning is logged
// only when a callback is set.
const char* WYX_GET_ID(ADS_ID number) {
    if (!__wyx_set_id_fu) return "";
    const char* answer = __wyx_set_id_fu(static_cast<int>(number));
    if (answer == nullptr || answer[0] == '\0') {
        INTERNAL_WYX_logError(" WARNING : the id string of ads id number %d is zero", static_cast<int>(number));
        return "";
    }
    return answer;
}

} // namespace String
} // namespace WyxExtension

extern "C" {

void c_update_language(float timeStep) { WyxExtension::updateLang(timeStep); }

void cSetLang(const char* code) {
    if (code == nullptr) return;
    int index = -1;
    static const int twoLetter[] = {WYX_LANG_EN, WYX_LANG_FR, WYX_LANG_IT, WYX_LANG_DE, WYX_LANG_ES,
                                    WYX_LANG_PT, WYX_LANG_RU, WYX_LANG_KO, WYX_LANG_JA};
    for (int i : twoLetter) {
        // Only two letters count, so "pt-BR" selects Portuguese. Chinese needs seven, since the
        // script decides: plain "zh" matches nothing and changes nothing.
        if (std::strncmp(code, kLanguages[i].code, 2) == 0) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        if (std::strncmp(code, "zh-Hant", 7) == 0)
            index = WYX_LANG_ZH_HANT;
        else if (std::strncmp(code, "zh-Hans", 7) == 0)
            index = WYX_LANG_ZH_HANS;
    }
    // With the bits at load, 0x1f, "ja-JP" finds index 5 but 0x1f & 1024 is 0, so the language
    // stays as it was.
    if (index >= 0 && (__wyx_c_language_support & kLanguages[index].bit) != 0) current_lang = index;
}

void setDefaultLanguageInGame(int index) {
    // Every getter indexes the tables' columns with the current language.
    if (index < 0 || index >= kWyxLanguageCount) {
        WyxExtension::INTERNAL_WYX_logError("language index %d is out of range", index);
        return;
    }
    // The supported-language bits are not asked here, unlike in cSetLang.
    current_lang = index;
}

void addSupportLanguageInGame(int bits) { __wyx_c_language_support |= bits; }

void removeSupportLanguage(int bits) {
    // All or nothing: with 0x1f set, removing 33 (English and Russian) changes nothing, because
    // Russian's 32 is not set. The current language stays even if its bit goes.
    if ((__wyx_c_language_support & bits) == bits) __wyx_c_language_support &= ~bits;
}

bool haveSupportLanguageInGame(int bits) { return (__wyx_c_language_support & bits) == bits; }

int getCurrentLang() {
    c_update_language(kFrameStep);
    return current_lang;
}

const char* __INTERNAL_WYX_getStringNotification(int id, int lang) {
    return WyxExtension::String::INTERNAL_WYX_callbackGetStringID(id, lang);
}

const char* Wyx_GetString(int id, int lang) {
    const WyxExtension::String::TextRowB* row = WyxExtension::String::FindRowB(id);
    if (row == nullptr) return "";
    // The range test comes first because it guards both the shift and the index. Languages 8 to 10
    // have no column in this table and read as English.
    if (lang >= 0 && lang < WyxExtension::String::kTableBLanguages && (row->languages & (1u << lang)) != 0 &&
        row->text[lang] != nullptr)
        return row->text[lang];
    return row->text[WYX_LANG_EN];
}

const char* GetString(int id, int lang) {
    // -1 and anything above 10 stand for the current language, so from here on lang is at most 10.
    if (lang == -1 || lang > 10) {
        c_update_language(kFrameStep);
        lang = current_lang;
    }
    if (id >= 21 && id <= 27) {
        const char* text = __INTERNAL_WYX_getStringNotification(id, lang);
        return text ? text : "";
    }
    if (const WyxExtension::String::TextRowA* row = WyxExtension::String::FindRowA(id)) {
        // Keeps a negative index away from the columns. For an id in the extended table the same
        // lang gives the English text instead.
        if (lang < -1) return "";
        const char* text = row->text[lang];
        // Only a null column falls back to English; an empty text is returned as it is.
        return text ? text : row->text[WYX_LANG_EN];
    }
    return Wyx_GetString(id, lang);
}

const char* GetString8(int id) {
    c_update_language(kFrameStep);
    return GetString(id, current_lang);
}

const unsigned short* GetString16(int id) {
    c_update_language(kFrameStep);
    return convertFrom8to16(GetString(id, current_lang));
}

// Goes from 8 to 16 bits and back, so it also overwrites str16_temp and with it the last
// GetString16 result.
const char* GetStringUTF8(int id) { return convertFrom16to8(GetString16(id)); }

// Upper and lower case have a buffer each, so one result of each can be held at once.
char* GetString8Upper(int id) { return CaseCopy(g_upper8, GetString8(id), toupper); }
char* GetString8Lower(int id) { return CaseCopy(g_lower8, GetString8(id), tolower); }

// Changes str16_temp in place, so a pointer kept from GetString16 or GetString16Lower now shows
// this text.
unsigned short* GetString16Upper(int id) {
    GetString16(id);
    MapUnits(str16_temp.data(), toupper);
    return reinterpret_cast<unsigned short*>(str16_temp.data());
}

unsigned short* GetString16Lower(int id) {
    GetString16(id);
    MapUnits(str16_temp.data(), tolower);
    return reinterpret_cast<unsigned short*>(str16_temp.data());
}

char* GetStringUTF8Upper(int id) {
    GetStringUTF8(id);
    // As unsigned char, bytes above 127 read as 128 to 255 instead of wrapping to huge values that
    // MapUnits would skip.
    MapUnits(reinterpret_cast<unsigned char*>(str8_temp.data()), toupper);
    return str8_temp.data();
}

char* GetStringUTF8Lower(int id) {
    GetStringUTF8(id);
    MapUnits(reinterpret_cast<unsigned char*>(str8_temp.data()), tolower);
    return str8_temp.data();
}

} // extern "C"
