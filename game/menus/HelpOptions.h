#pragma once
// The screens below "HELP & OPTIONS" and "RECORDS": help and options (front end and
// pause), settings with their rows, the how-to-play pages, the special options, the staff
// roll's node, the records menu and the record tables; and the system options they apply.
#include <cstdint>

// System options: sound output mode (0 stereo) and the sprite language (0 Japanese,
// 1 English).
extern int32_t SoundOutputMode;
// The SE-volume row's position, set by the front end's first frame. Kept as the game keeps
// it; the row itself is placed by the settings layout.
extern int32_t SeVolumeRowPosition;
extern int32_t SpriteLanguage;

// How-to-play pages.
constexpr int kHowToPlayLastPage = 4;
extern int32_t HowToPlayShowing;
extern int32_t HowToPlayPage;
extern int32_t HowToPlayPreviousPage;
extern int32_t HowToPlaySlideX;
extern int32_t HowToPlayTurnState;
// Replacement-texture slots of the page pictures and their rows (12 language rows each), for
// the iPad and the other devices: the pictures the boot loads.
constexpr int kHowToPlayPageSlotIPad = 185;
constexpr int kHowToPlayPageSlotOther = 190;
constexpr int kHowToPlayPageRowsIPad = 813;
constexpr int kHowToPlayPageRowsOther = 873;
int HowToPlayPageSlot(int page);
// The page pictures are five full screens of texels that a race never shows unless it is
// paused on them: a race releases them and the pages load them again when they are shown.
void LoadHowToPlayPictures();
void FreeHowToPlayPictures();
// One how-to-play page, slid x design units from the centre (its picture loaded first when
// it was released).
void DrawHowToPlayPage(int page, float x);

// Special values (0 off, 1 on) by row: display speed, arrow, destination mark, another
// day; and whether each changed on the special screen.
constexpr int kSpecialRowCount = 4;
extern int32_t SpecialValues[kSpecialRowCount];
extern int32_t SpecialChanged[kSpecialRowCount];
// The special group (option byte 15 bit) that opens each row.
extern const uint8_t kSpecialRowGroups[kSpecialRowCount];
void FlipSpecialValue(int row);

// The record table's rule cursor (Arcade and Original tabs).
extern int32_t RecordRule;

void InitSystemOptions();
void ApplySoundOutputMode();
void ApplySeVolume();
bool IsControllerConnected();
bool AdjustSettingValue(int path, int32_t* value, int maximum, int32_t* changed);
int RunHelpOptionList(int path, int count);
void TurnHowToPlayPage(int backwards);

void HelpAndOptionMenu();
void SettingsMenu();
void HowToPlayMenu();
void SpecialMenu();
void CreditsMenu();
void RecordsMenu();
void RecordTableMenu();
void SeVolumeRow(int32_t isSelected, int32_t index);
void SettingsOptionRows(int32_t isSelected, int32_t index);
void RecordTableRows(int32_t isSelected, int32_t index);
// The Zorky Box pages of a locked mask: each page shows games 2f and 2f + 1; the pages of
// games 12/13 and 14/15 are dropped when both their games are locked. Returns the count.
int RecordBoxPages(uint32_t lockedMask, int pages[8]);
