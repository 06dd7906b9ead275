#pragma once
// The component layer's own texts (navigator, menus) in Portuguese and the program's icons, as
// the program shows them, while it lives; for tests that check captions and hints.

#include "Localizer.h"

class ProgramLook {
public:
    ProgramLook();
    ~ProgramLook();
    ProgramLook(const ProgramLook&) = delete;
    ProgramLook& operator=(const ProgramLook&) = delete;

private:
    mv::Localizer m_localizer;
};
