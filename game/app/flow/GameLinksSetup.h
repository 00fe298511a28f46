#pragma once
// Fills the link table of the floors below the flow (GameLinks, game/core/GameLinks.h) with
// the flow's own functions: the demo and replay, the title screen, the loaders, the
// expansion-slot scan, and the menus' device table for the device profile. Called by the
// shell before the device profile is built and by the boot; calling it again changes nothing.
void InstallGameLinks();
