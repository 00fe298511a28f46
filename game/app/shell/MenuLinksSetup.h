#pragma once
// Fills the menus' link table (MenuLinks) with the modules of the game that provide its
// entries. One place, called by the game host's initialisation: a module that lands later
// adds its lines here, and entries left empty keep their harmless default (nothing done,
// 0 answered).
void InstallMenuLinks();
