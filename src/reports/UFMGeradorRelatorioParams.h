#pragma once
// The dialog that asks for a stored report's parameters before it runs. A parameter's type is the
// prefix of its name (":ftDateInicio", ":ftStringNome", ":ftFloatValor" (a number), ":ftIntegerCodigo",
// any case): one editor per distinct name, captioned with the name less its prefix. A name with
// no known prefix gets no editor and no value.

#include "UFMDialogOkCancel.h"

#include <QDate>
#include <functional>

class QDateEdit;
class TMvClientDataSet;

namespace mv::data {
class DataSet;
}

class TFMGeradorRelatorioParams : public TFMDialogOkCancel {
    Q_OBJECT
public:
    explicit TFMGeradorRelatorioParams(QWidget* AOwner = nullptr);

    /// Today, for the date editors; tests replace it.
    inline static std::function<QDate()> Hoje = [] { return QDate::currentDate(); };

    /// The query text; set before the dialog is shown.
    QString vQuery;
    /// Only parses vQuery's parameters; never opened.
    TMvClientDataSet* CdsSql;
    /// One row (label, parametro) per distinct parameter, in query order; parametro upper case.
    mv::data::DataSet* FDMemTable1;

    /// The dialog's height for `pParametros` parameters: 205, plus 30 each while below 400.
    static int Altura(int pParametros);

    /// Gives each parameter of `pDestino` named in FDMemTable1 the value of its editor: a text as
    /// text, a number parameter's text as a float (an empty one as text), a date as a date (no time),
    /// a spin value as an integer. Names without an editor are left alone.
    void CopiarValores(mv::data::DataSet& pDestino) const;
    /// False, with a message and the focus on the box, when a number parameter's text is no number.
    bool ValoresValidos();

protected:
    void FormCreate() override;
    void FormShow() override;
};

/// The generator's use of the dialog: asks for the parameters of `pDados`'s command text with
/// the report's description; with Ok copies the values into its parameters and returns true, with
/// Cancel assigns nothing and returns false.
bool PerguntarParametros(mv::data::DataSet& pDados, const QString& pDescricao);
