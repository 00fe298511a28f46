/*
 * Defines the one shared hook table, its entries null until installed.
 */
#include "game/menus/MenuLinks.h"

MenuLinks g_MenuLinks;
