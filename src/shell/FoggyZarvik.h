#pragma once
// The program's own skin "FoggyZarvik", registered beside the standard ones so the skin gallery
// lists it and SetSkinName applies it by name.

void RegistrarSkinFoggyZarvik();
void RemoverSkinFoggyZarvik();
