#pragma once
// The attachments panel of a record: up to four buttons (add, delete, save as, open) on the left,
// a read-only grid of the attachment rows and a progress bar that follows uploads. It is bound to
// the attachment dataset (_TBAnexo), whose InfoAnexo does the storage work; the panel adds the
// dialogs, the questions and the enabling of its buttons from the editing state of the record.
// While an upload runs, the window that holds the panel refuses to close.

#include "Skinnable.h"

#include <QFlags>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>

class QProgressBar;
class QPushButton;
class TMvClientDataSet;

namespace mv {
class GridColumn;
class GridControl;
class GridTableView;
namespace data {
class DataSource;
}
} // namespace mv

enum EAcoesAnexos : unsigned { aaAdicionar = 0x1, aaApagar = 0x2, aaSalvarComo = 0x4, aaAbrir = 0x8 };
Q_DECLARE_FLAGS(ESetOfAcoesAnexos, EAcoesAnexos)
Q_DECLARE_OPERATORS_FOR_FLAGS(ESetOfAcoesAnexos)

/// Raised once per grid column when the grid is built, so that the window can adjust it.
using TOnDrawGridColumn = std::function<void(const QString& pFieldName, mv::GridColumn* pColumn)>;
/// A double click in the grid; the sender is the grid's view.
using TTableViewDblClick = std::function<void(QObject* Sender)>;

class TMvAnexoGridColumnItem {
public:
    TMvAnexoGridColumnItem() = default;
    TMvAnexoGridColumnItem(const QString& pFieldName, int pWidth) : FWidth(pWidth) { setFieldName(pFieldName); }

    const QString& FieldName() const { return FFieldName; }
    /// Stored upper-cased.
    void setFieldName(const QString& value) { FFieldName = value.toUpper(); }
    int Width() const { return FWidth; }
    void setWidth(int value) { FWidth = value; }
    /// "FIELD (width)"; the item's class name for an empty field name.
    QString DisplayName() const;

private:
    QString FFieldName;
    int FWidth = 200;
};

class TMvAnexoGridColumnCollection {
public:
    /// Appends an item; the reference holds until the collection changes.
    TMvAnexoGridColumnItem& Add(const QString& pFieldName, int pColumnWidth);
    int Count() const { return int(FItems.size()); }
    const TMvAnexoGridColumnItem& GetItem(int pIndex) const { return FItems.at(pIndex); }
    void SetItem(int pIndex, const TMvAnexoGridColumnItem& pValue) { FItems[pIndex] = pValue; }
    void Clear() { FItems.clear(); }

private:
    QList<TMvAnexoGridColumnItem> FItems;
};

class TMvAnexo : public QFrame, public mv::SkinnableEditPanel {
    Q_OBJECT
public:
    explicit TMvAnexo(QWidget* AOwner = nullptr);
    ~TMvAnexo() override;

    inline static const QString MensagemErroConexao =
        QStringLiteral("Houve um problema com a conexão, por favor tentar novamente mais tarde!");

    ESetOfAcoesAnexos _Acoes() const { return FAcoes; }
    /// Rebuilds the buttons.
    void set_Acoes(ESetOfAcoesAnexos pValue);
    /// The open dialog's filter of "Adicionar", "Description|pattern|..." (empty: none).
    const QString& _Filtro() const { return FFiltro; }
    void set_Filtro(const QString& pValue) { FFiltro = pValue; }
    TMvClientDataSet* _TBAnexo() const { return FTBAnexo; }
    /// Binds the attachment rows: the grid shows them, the buttons follow the editing state of
    /// their master from now on, and InfoAnexo's progress events come to this panel.
    void set_TBAnexo(TMvClientDataSet* pValue);
    const TMvAnexoGridColumnCollection& _GridColumns() const { return FGridColumns; }
    /// Copies the columns and builds the grid's view again.
    void set_GridColumns(const TMvAnexoGridColumnCollection& pValue);
    TOnDrawGridColumn OnDrawGridColumn;
    TTableViewDblClick OnTableViewDblClick;

    /// Applies _TBAnexo again and builds the grid's view (raising OnDrawGridColumn); a window
    /// that sets the events after construction calls it.
    void Loaded();

    /// The panel maximised in a modal window titled with the application title, then put back.
    void ExibirEmTelaCheia();
    /// The attachment grid to a PDF file the user picks, with pTitulo as the report's title.
    void ExportarParaPDF(const QString& pTitulo);

    /// True while an upload runs.
    bool Enviando() const { return FEnviando; }

    QPushButton* ButtonAdicionarAnexo() const { return FButtonAdicionarAnexo; }
    QPushButton* ButtonApagarAnexo() const { return FButtonApagarAnexo; }
    QPushButton* ButtonSalvarComoAnexo() const { return FButtonSalvarComoAnexo; }
    QPushButton* ButtonAbrirAnexo() const { return FButtonAbrirAnexo; }
    QProgressBar* ProgressBar() const { return FProgressBar; }
    mv::GridControl* Grid() const { return FGrid; }
    mv::GridTableView* GridView() const { return FGridView; }
    QFrame* LeftPanel() const { return FLeftPanel; }
    QFrame* ContentPanel() const { return FContentPanel; }

    void setEditStylesBorderless() override;

    virtual void StateDataSourceStateChange();
    virtual void ButtonAdicionarAnexoClick();
    virtual void ButtonApagarAnexoClick();
    virtual void ButtonSalvarComoAnexoClick();
    virtual void ButtonAbrirAnexoClick();
    virtual void InfoAnexoStartProgressBar(QObject* Sender, bool& pContinueAction, qint64 AFileSize);
    virtual void InfoAnexoEndProgressBar(QObject* Sender);
    virtual void InfoAnexoUpdateProgressBar(QObject* Sender, int AProgress);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CriarBotoes();
    void CriarVisaoGrade();
    void AplicarTBAnexo();
    /// The configuration errors of the button handlers.
    void VerificarConfiguracao() const;
    /// Enables the panel again at the end of an action, whatever happened.
    template <class F>
    void ComPainelDesabilitado(F fn);
    void BloquearFechamento(bool pBloquear);

    QString FFiltro;
    QPointer<TMvClientDataSet> FTBAnexo;
    QPushButton* FButtonAdicionarAnexo = nullptr;
    QPushButton* FButtonApagarAnexo = nullptr;
    QPushButton* FButtonSalvarComoAnexo = nullptr;
    QPushButton* FButtonAbrirAnexo = nullptr;
    QProgressBar* FProgressBar = nullptr;
    QFrame* FLeftPanel = nullptr;
    QFrame* FContentPanel = nullptr;
    mv::GridControl* FGrid = nullptr;
    mv::GridTableView* FGridView = nullptr;
    mv::data::DataSource* FStateDataSource = nullptr;
    mv::data::DataSource* FInternalDataSource = nullptr;
    ESetOfAcoesAnexos FAcoes = aaAdicionar | aaApagar | aaSalvarComo | aaAbrir;
    TMvAnexoGridColumnCollection FGridColumns;
    /// Right shift that brings a file size into the progress bar's int range.
    int FEscalaProgresso = 0;
    bool FEnviando = false;
    QList<QPointer<QObject>> FVigiados;
};
