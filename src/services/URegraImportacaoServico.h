#pragma once
// The service rule: the base checks, at least one row, the required columns, and every customer
// name resolved against the customer register. A name equal to one customer's, or the start of
// exactly one, resolves (in the data and in the sheet); one that starts several turns yellow
// with a list to pick from, one that starts none turns red. Empty names get the customer with
// the lowest code.

#include "DataPacket.h"
#include "UISpreadSheetCellAsComboBox.h"
#include "UISpreadSheetCellIcon.h"
#include "URegraImportacao.h"

#include <QColor>
#include <QPointer>
#include <optional>
#include <vector>

namespace mv::data {
class Provider;
}
namespace mv::net {
class ProviderConnection;
}

/// The names a yellow cell offers, for one sheet row.
class TClienteComboBox {
public:
    TClienteComboBox(int ARowIndex, QStringList AItems) : FRowIndex(ARowIndex), FComboBox(std::move(AItems)) {}
    /// ARow when this list serves it, else -1.
    int Row(int ARow) const { return ARow == FRowIndex ? FRowIndex : -1; }
    const QStringList& Items() const { return FComboBox; }

private:
    int FRowIndex;
    QStringList FComboBox;
};

class TRegraImportacaoServico : public TRegraImportacao, public ISpreadSheetCellIcon, public ISpreadSheetCellAsComboBox {
    Q_OBJECT
public:
    /// Windows colour values, low byte red: a name of no customer, and one of several.
    static QColor CorNaoCadastrado() { return QColor(0xFF, 0x5F, 0x68); }
    static QColor CorVariosClientes() { return QColor(0xF3, 0xEB, 0xA3); }

    /// ADspSistema: the system's provider connection (default: that of DMClient).
    explicit TRegraImportacaoServico(QObject* AOwner = nullptr, mv::net::ProviderConnection* ADspSistema = nullptr);
    ~TRegraImportacaoServico() override;

    std::shared_ptr<mv::data::DataSet> Validate(mv::data::DataSet& ALayoutDataSet, mv::sheet::Sheet& ASheet) override;
    void ApplyIcon(QPainter& ACanvas, const QRect& ARect) override;
    void ApplyComboBoxToCell(const mv::sheet::CellContext& ACell, TComboBoxProperties& ACustomProperties) override;

    /// The lists of the last customer check, while it has problems left.
    const std::optional<std::vector<TClienteComboBox>>& ClientesComboBox() const { return FClientesComboBox; }
    /// One column (the first by default) of a query on the system's generic query provider.
    QVariantList Consultar(const QString& ASql, const mv::data::Params& AParams = {}, int AColuna = 0) const;
    /// A text for LIKE ... ESCAPE '\': its wildcards and the escape itself taken literally.
    static QString EscaparLike(const QString& ATexto);

private:
    void ValidateClientes(mv::data::DataSet& ATabela, mv::sheet::Sheet& ASheet);
    void FillEmptyCliente(mv::data::DataSet& ATabela);

    std::shared_ptr<mv::data::Provider> FCdsCliente;
    std::optional<std::vector<TClienteComboBox>> FClientesComboBox;
};
