#pragma once
// Makes the register windows known by their class names, so that the main window's menu tree and
// tiles can open them. Called once at start-up, before the main window.

void RegistrarCadastros();
