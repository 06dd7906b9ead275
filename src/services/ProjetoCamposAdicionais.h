#pragma once
// The service's ten configurable additional fields (CAMPO_ADICIONAL1 to 10), read from the
// settings row: which are shown, as what kind of editor, with which items, and the search
// fields they add. A field without a caption, or of type null, 3 or -1, is left out.

#include <QList>
#include <QString>
#include <QStringList>

namespace mv::data {
class DataSet;
}

struct TCampoAdicional {
    enum TTipo { Texto, Lista, Referencia };
    int Numero = 0;
    QString Coluna;
    QString Titulo;
    TTipo Tipo = Texto;
    /// The list box's lines, or the references of the group named in the setting.
    QStringList Itens;
};

/// The configured fields, in number order; `pCfg` is the settings row, `pReferencias` the
/// reference list (filtered here to the group a reference field names). The service column
/// of each gets the caption as display label; `pXCamposAdd` collects "COL," per field.
QList<TCampoAdicional> ConfigurarCamposAdicionais(mv::data::DataSet& pCfg, mv::data::DataSet* pReferencias,
                                                  mv::data::DataSet* pServico, QString& pXCamposAdd);

/// The services' search fields: the fixed ones, then the additional ones, without a trailing comma.
QString CamposPesquisaProjeto(const QString& pXCamposAdd);
