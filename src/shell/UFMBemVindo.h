#pragma once
// The welcome screen: a board of tiles opening the main windows by class name, in three groups,
// laid out large or compact by the window's size. At most one is open; "Menu" reopens it.

#include "UFMMdiChild.h"

#include <QUrl>
#include <functional>

namespace mv {
class TileBoard;
}

/// The administrators' guard of "Empresa" and "Configurações": 1 lets the window open, 0 raises
/// "Somente usuários administradores podem acessar esta área.", any other value opens nothing.
bool VerificarAdministrador(int pAdm);
/// Whether a window class is for administrators only.
bool SomenteAdministrador(const QString& pNomeClasse);

class TFMBemVindo : public TFMMdiChild {
    Q_OBJECT
public:
    explicit TFMBemVindo(QWidget* AOwner = nullptr);
    ~TFMBemVindo() override;

    mv::TileBoard* dxTile;

    /// The one open welcome screen, or null.
    static TFMBemVindo* Instancia();

    /// The vendor's site (ZM_SITE_URL, else the vendor's address); the site tile's text.
    static QString EnderecoSite();
    /// Opens an address in the default browser; tests replace it. Returns the one replaced.
    using TAbridorSite = std::function<void(const QUrl&)>;
    static TAbridorSite DefinirAbridorSite(TAbridorSite pAbridor);

    /// The tile's click: opens its window, the site or the exit.
    void dxTileClick(const QString& pTile);
    /// True while the board shows its compact layout.
    bool Compacto() const { return m_compacto; }

protected:
    void FormCreate() override;
    void resizeEvent(QResizeEvent* event) override;
    void FormResize();

private:
    int FAdm = 0;
    bool m_compacto = false;
    bool m_ajustado = false;
};
