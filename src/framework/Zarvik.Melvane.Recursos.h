#pragma once
// What every window shares: the two image lists and the layout look-and-feel. The application
// module installs its own at start-up; until then (and in tests) windows use lists built once
// from the same index tables.

namespace mv {
class ImageList;
class LookAndFeel;
} // namespace mv

struct TRecursosJanelas {
    mv::ImageList* ImageList16 = nullptr;
    mv::ImageList* ImageList32 = nullptr;
    mv::LookAndFeel* LayoutSkinLookAndFeel = nullptr;
};

/// Installs the shared resources (not owned); a null member keeps the built-in one.
void DefinirRecursosJanelas(const TRecursosJanelas& pRecursos);
/// The resources windows take now.
TRecursosJanelas RecursosJanelas();
